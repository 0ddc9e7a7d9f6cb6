// Take recording: the scripted scene shot through the game mode, and the sampler's rules.
#include "TakeSceneWorld.h"

#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"
#include "SetPieces/RBLSliceDebris.h"
#include "Takes/RBLRecordedSound.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"
#include "Takes/RBLTakePayload.h"

#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"

#include "Audio/SoundWave.h"

#include "World/InstancedStaticMeshComponent.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
// The smallest film time between two samples, one frame at full speed. The spacing checks multiply
// it by 0.999 because the difference of two stored float times can round to slightly less than the
// interval.
constexpr float Interval = 1.f / 90.f;

// Separates the keys that show something from the hidden key that ends a track, so the burst's
// visible keys can be compared with the frames that had live particles.
int VisibleKeys(const FRBLTakeTrack& Track)
{
    return static_cast<int>(
        std::count_if(Track.Keys.begin(), Track.Keys.end(), [](const FRBLTakeKey& Key) { return Key.bVisible; }));
}
} // namespace

// Adds nothing to the scene fixture. It gives these tests a suite name of their own while they
// share the scene's actors and helpers.
class TakeRecording : public FTakeSceneTest
{
};

// Shoots the whole scene once, then reads the finished tracks. Expected counts and times come from
// what StepScene noted after each engine frame, not from fixed sample numbers, because at reduced
// speed rounding decides which frames are sampled.
TEST_F(TakeRecording, TheScriptedSceneGetsTheKeysTheRulesGive)
{
    OpenScene();
    ShootScene();
    const ARBLTakeCache& TakeCache = *Cache();
    const FRBLTakeData& Take = TakeCache.GetTakeData();
    const int Frames = static_cast<int>(Take.FrameTimes.size());

    // Frames follow film time: the first at 0, then never closer than the interval; at scale 0.5
    // every other engine frame, at 0.25 every fourth. The wrap takes one last frame.
    ASSERT_TRUE(Take.bComplete);
    EXPECT_FALSE(Take.bRecording);
    EXPECT_EQ(Take.FrameTimes.front(), 0.f);
    // SampledIn leaves out its upper bound, so the + 1 is what brings in the wrap step, which ran
    // as frame SceneFrames.
    EXPECT_EQ(Frames, SampledIn(0, SceneFrames + 1));
    // The loop stops one short of the last frame: the wrap frame is taken whatever time has
    // passed, so the final gap may be smaller than the interval.
    for (int Index = 1; Index + 1 < Frames; ++Index)
    {
        EXPECT_GE(Take.FrameTimes[Index] - Take.FrameTimes[Index - 1], Interval * 0.999f) << "frame " << Index;
    }
    // Each window lies inside one time scale and keeps clear of the changes at 100, 200 and 300.
    // Frames 110 to 189 are 80 engine frames at 0.5, so 40 samples; 210 to 289 at 0.25 give 20.
    // The tolerance of 1 covers a window that opens between two samples.
    EXPECT_EQ(SampledIn(10, 100), 90);
    EXPECT_NEAR(SampledIn(110, 190), 40, 1);
    EXPECT_NEAR(SampledIn(210, 290), 20, 1);
    EXPECT_EQ(SampledIn(310, 450), 140);
    EXPECT_TRUE(Sampled[SceneFrames]) << "the wrap frame";

    // A prop that never moves has one key; one moved to where it stands adds none.
    ASSERT_NE(TrackOf(Still->Mesh), nullptr);
    EXPECT_EQ(TrackOf(Still->Mesh)->Keys.size(), 1u);
    ASSERT_NE(TrackOf(Flipper->Mesh), nullptr);
    EXPECT_EQ(TrackOf(Flipper->Mesh)->Keys.size(), 1u);

    // The mover adds a key at every sampled frame of its motion.
    ASSERT_NE(TrackOf(Mover->Mesh), nullptr);
    // Frames 320 to 339 run at full speed, so this is the first key plus 20 more, 21 in all.
    EXPECT_EQ(static_cast<int>(TrackOf(Mover->Mesh)->Keys.size()), 1 + SampledIn(320, 340));
    // The last move is at frame 339: 3 * (339 - 319) = 60 units from the start. The comparison is
    // exact, so the key must hold the position without loss beyond the cast to float.
    EXPECT_EQ(TrackOf(Mover->Mesh)->Keys.back().Transform.Translation.X, static_cast<float>(MoverStart.X + 60.0));

    // The swapped mesh ends its cube track with a hidden key and starts a sphere track.
    const FRBLTakeTrack* Cube = TrackOf(Swapper->Mesh, 0);
    // The cache's index holds one track for a component at a time. StepScene keeps the earlier
    // numbers as well, which is how both the cube track (0) and the sphere track (1) can be found
    // for one component.
    const FRBLTakeTrack* Sphere = TrackOf(Swapper->Mesh, 1);
    ASSERT_NE(Cube, nullptr);
    ASSERT_NE(Sphere, nullptr);
    ASSERT_EQ(Cube->Keys.size(), 2u);
    EXPECT_FALSE(Cube->Keys[1].bVisible);
    // Both tracks must change over in the same sampled frame. A gap between these two times would
    // show neither mesh, an overlap both.
    EXPECT_EQ(Cube->Keys[1].Time, SampleTimeFrom(150));
    EXPECT_EQ(Sphere->Keys.size(), 1u);
    EXPECT_EQ(Sphere->Keys[0].Time, SampleTimeFrom(150));
    EXPECT_NE(Cube->Asset, Sphere->Asset);

    // A destroyed actor's track ends with one hidden key at the next sampled frame.
    const FRBLTakeTrack* Gone = TrackOf(DoomedMesh);
    ASSERT_NE(Gone, nullptr);
    ASSERT_EQ(Gone->Keys.size(), 2u);
    EXPECT_FALSE(Gone->Keys[1].bVisible);
    // Frame 200 is where quarter speed begins, so the destruction may fall between samples.
    // SampleTimeFrom gives the first sampled frame at or after it.
    EXPECT_EQ(Gone->Keys[1].Time, SampleTimeFrom(200));

    // Hidden at the start: no track until it shows; hidden again: one hidden key, then nothing.
    const FRBLTakeTrack* LateTrack = TrackOf(Late->Mesh);
    ASSERT_NE(LateTrack, nullptr);
    ASSERT_EQ(LateTrack->Keys.size(), 2u);
    EXPECT_EQ(LateTrack->Keys[0].Time, SampleTimeFrom(120));
    EXPECT_TRUE(LateTrack->Keys[0].bVisible);
    EXPECT_EQ(LateTrack->Keys[1].Time, SampleTimeFrom(300));
    EXPECT_FALSE(LateTrack->Keys[1].bVisible);
    // Visibility is judged for each component: Heap's own mesh is hidden, yet Rubble on the same
    // actor has a track, checked next.
    EXPECT_EQ(TrackOf(Heap->Mesh), nullptr) << "an invisible component never starts a track";

    // Instanced meshes and skinned bodies add a key at every sampled frame while visible.
    const FRBLTakeTrack* RubbleTrack = TrackOf(Rubble);
    ASSERT_NE(RubbleTrack, nullptr);
    EXPECT_TRUE(RubbleTrack->bInstanced);
    EXPECT_EQ(static_cast<int>(RubbleTrack->Keys.size()), Frames);
    EXPECT_EQ(RubbleTrack->Keys.front().Instances.size(), 2u);
    // The third instance is added at frame 100, so the first key has two and the last has three.
    // Each key carries its own instance list.
    EXPECT_EQ(RubbleTrack->Keys.back().Instances.size(), 3u);
    // Instance 0 was moved to this place at frame 250. The value is relative to the component: the
    // actor stands at (450, -300, 0) and none of that offset appears here.
    EXPECT_EQ(RubbleTrack->Keys.back().Instances[0].Translation, FVector3f(10.f, 0.f, 20.f));
    const FRBLTakeTrack* Body = TrackOf(WalkerBody);
    ASSERT_NE(Body, nullptr);
    EXPECT_TRUE(Body->bEnemyBody);
    EXPECT_FALSE(Body->bHeld);
    EXPECT_EQ(static_cast<int>(Body->Keys.size()), Frames);
    EXPECT_EQ(static_cast<int>(Body->Keys.back().Bones.size()), WalkerBody->GetNumBones());
    // Bone 3 has an odd index and sways by 6 * sin(0.15 * Frame): about 0.90 at frame 1 and 1.77
    // at frame 2, so the two poses must differ.
    EXPECT_NE(Body->Keys[1].Bones[3], Body->Keys[2].Bones[3]) << "the walk moves the bones";
    // Key 0 comes from scene frame 0, where StepScene puts the walker at X = 600 - 0.
    EXPECT_FLOAT_EQ(Body->Keys[0].Transform.Translation.X, 600.f);

    // The burst: a key with a particle snapshot at every sampled frame with live particles, then one
    // hidden key.
    const FRBLTakeTrack* BurstTrack = TrackOf(Burst);
    ASSERT_NE(BurstTrack, nullptr);
    EXPECT_EQ(BurstTrack->Asset, BurstTemplate);
    int LiveSamples = 0;
    // Counts the frames that were both sampled and had live particles after the step. The bound is
    // inclusive because the wrap frame has an entry too.
    for (int Frame = 0; Frame <= SceneFrames; ++Frame)
    {
        LiveSamples += Sampled[Frame] && BurstLive[Frame] ? 1 : 0;
    }
    // Guards the equalities that follow: with no live samples they could hold without testing
    // anything.
    EXPECT_GT(LiveSamples, 10);
    EXPECT_EQ(VisibleKeys(*BurstTrack), LiveSamples);
    ASSERT_EQ(static_cast<int>(BurstTrack->Keys.size()), LiveSamples + 1);
    EXPECT_FALSE(BurstTrack->Keys.back().bVisible);
    EXPECT_EQ(static_cast<int>(BurstTrack->ParticleSnapshots.size()), LiveSamples);
    for (int Key = 0; Key < LiveSamples; ++Key)
    {
        // ParticleState is an index into the track's ParticleSnapshots. Visible keys use the
        // snapshots in order, one each, so key 5 points at snapshot 5.
        EXPECT_EQ(BurstTrack->Keys[Key].ParticleState, Key);
        ASSERT_EQ(BurstTrack->ParticleSnapshots[Key].Emitters.size(), 1u);
        EXPECT_TRUE(RBLIsEmitterStateValid(BurstTrack->ParticleSnapshots[Key].Emitters[0], BurstTemplate));
    }

    // The slice keeps its sections; destroyed, it ends with a hidden key.
    const FRBLTakeTrack* Slice = TrackOf(DebrisMesh);
    ASSERT_NE(Slice, nullptr);
    ASSERT_EQ(Slice->Sections.size(), 1u);
    // The debris mesh was built at frame 10 from a single triangle, hence three vertices. The
    // track holds its own sections, so they can still be read here, after the actor's destruction
    // at frame 240.
    EXPECT_EQ(Slice->Sections[0].ProcVertexBuffer.size(), 3u);
    ASSERT_EQ(Slice->Keys.size(), 2u);
    EXPECT_EQ(Slice->Keys[0].Time, SampleTimeFrom(10));
    EXPECT_EQ(Slice->Keys[1].Time, SampleTimeFrom(240));
    EXPECT_TRUE(TakeCache.HasOrphanSliceTrack());

    // Sounds in Action are noted with their film time; the one after the wrap is not. The sound is
    // retained once.
    ASSERT_EQ(Take.Sounds.size(), 2u);
    EXPECT_EQ(Take.Sounds[0].Sound, Bang);
    EXPECT_FLOAT_EQ(Take.Sounds[0].Volume, 0.8f);
    EXPECT_FLOAT_EQ(Take.Sounds[0].Pitch, 1.2f);
    // Frame 30 at full speed is 30/90 s. The tolerance of 0.02 s is a little under two engine
    // frames.
    EXPECT_NEAR(Take.Sounds[0].Time, 30.f / 90.f, 0.02f);
    EXPECT_GT(Take.Sounds[1].Time, Take.Sounds[0].Time);
    EXPECT_EQ(std::count(TakeCache.Retained.begin(), TakeCache.Retained.end(), Bang), 1);

    // The take log moved into TakeLog with the film length.
    const ARBLGameMode& GM = *GameMode();
    EXPECT_GE(GM.TakeLog.LeadTrack.size(), 2u);
    EXPECT_EQ(GM.TakeLog.LeadTrack.front().FilmTime, 0.f);
    EXPECT_TRUE(GM.LiveLog.LeadTrack.empty());
    EXPECT_EQ(GM.TakeLog.FilmLength, GM.FilmTime);
    // The four spans of the scene: 100 frames at 1, 100 at 0.5, 100 at 0.25 and 150 at 1, together
    // 325/90, about 3.61 s.
    EXPECT_NEAR(GM.FilmTime, 100.f / 90.f + 50.f / 90.f + 25.f / 90.f + 150.f / 90.f, 0.03f);

    // The byte estimate counts every key, section and emitter state.
    EXPECT_GT(Take.BytesUsed, static_cast<int64_t>(Frames) * (144 + 48 * WalkerBody->GetNumBones()));
    EXPECT_FALSE(Take.bOverflow);
}

// Needs no world: it compares plain key structs. Each row changes one thing in a copy of Last and
// states whether the sampler may drop the result as a repeat.
TEST(TakeKeys, AKeyIsDroppedOnlyWhenNothingOfItChanged)
{
    FRBLTakeKey Last;
    Last.bVisible = true;
    // With pitch and yaw both set, all four quaternion components are nonzero, so negating any
    // single one really changes the rotation.
    Last.Transform = FTransform3f(FTransform(FRotator(10.0, 30.0, 0.0), FVector(1.0, 2.0, 3.0)));
    // Two slots, so that a case can remove one, or alter the second while the first still matches.
    Last.Materials.resize(2);
    struct FCase
    {
        const char* What;
        std::function<void(FRBLTakeKey&)> Change;
        bool bUnchanged;
    };
    // The time is not part of the comparison, or a resting prop would gain a key at every sample.
    // The other material's pointer is just a distinct address, so the comparison must look at its
    // value and not follow it.
    const FCase Cases[] = {
        {"the same key", [](FRBLTakeKey&) {}, true},
        {"a later time only", [](FRBLTakeKey& K) { K.Time += 1.f; }, true},
        {"the rotation negated",
         [](FRBLTakeKey& K)
         {
             // A quaternion and its negative describe the same rotation, so flipping all four
             // signs must count as unchanged.
             K.Transform.RotationX = -K.Transform.RotationX;
             K.Transform.RotationY = -K.Transform.RotationY;
             K.Transform.RotationZ = -K.Transform.RotationZ;
             K.Transform.RotationW = -K.Transform.RotationW;
         },
         true},
        {"one rotation component negated", [](FRBLTakeKey& K) { K.Transform.RotationW = -K.Transform.RotationW; },
         false},
        {"a translation one float off",
         [](FRBLTakeKey& K) { K.Transform.Translation.X = std::nextafter(K.Transform.Translation.X, 10.f); }, false},
        {"a scale changed", [](FRBLTakeKey& K) { K.Transform.Scale3D.Z = 2.f; }, false},
        {"hidden", [](FRBLTakeKey& K) { K.bVisible = false; }, false},
        {"a bone", [](FRBLTakeKey& K) { K.Bones.emplace_back(); }, false},
        {"an instance", [](FRBLTakeKey& K) { K.Instances.emplace_back(); }, false},
        {"a material slot fewer", [](FRBLTakeKey& K) { K.Materials.pop_back(); }, false},
        {"another material",
         [](FRBLTakeKey& K) { K.Materials[1].Material = reinterpret_cast<UMaterialInterface*>(&K); }, false},
        {"a live parameter",
         [](FRBLTakeKey& K) {
             K.Materials[0].Scalars.push_back({FName("Opacity"), 0.5f});
         },
         false},
        {"a live colour",
         [](FRBLTakeKey& K) {
             // The change sits in the second slot and in the vector list, so a comparison that
             // stops at the first slot or at the scalars would miss it.
             K.Materials[1].Vectors.push_back({FName("Color"), FLinearColor(1.f, 0.f, 0.f, 1.f)});
         },
         false},
    };
    for (const FCase& Case : Cases)
    {
        FRBLTakeKey Key = Last;
        Case.Change(Key);
        EXPECT_EQ(RBLIsTakeKeyUnchanged(Key, Last), Case.bUnchanged) << Case.What;
    }
    // Each rotation component on its own: one float off, or the only one not negated.
    for (int Component = 0; Component < 4; ++Component)
    {
        SCOPED_TRACE(Component);
        // Returns a reference so that the component can be assigned through the call; without the
        // explicit float& the lambda would return a copy.
        auto Part = [Component](FTransform3f& T) -> float& {
            return Component == 0   ? T.RotationX
                   : Component == 1 ? T.RotationY
                   : Component == 2 ? T.RotationZ
                                    : T.RotationW;
        };
        FRBLTakeKey Off = Last;
        // Components of a unit quaternion lie between -1 and 1, so stepping toward 2 moves each of
        // them up by the smallest possible amount.
        Part(Off.Transform) = std::nextafter(Part(Off.Transform), 2.f);
        EXPECT_FALSE(RBLIsTakeKeyUnchanged(Off, Last)) << "one float off";
        FRBLTakeKey Negated = Last;
        Negated.Transform.RotationX = -Negated.Transform.RotationX;
        Negated.Transform.RotationY = -Negated.Transform.RotationY;
        Negated.Transform.RotationZ = -Negated.Transform.RotationZ;
        Negated.Transform.RotationW = -Negated.Transform.RotationW;
        // Puts one component back after all four were negated. The result matches neither the
        // rotation nor its full negative.
        Part(Negated.Transform) = Part(Last.Transform);
        EXPECT_FALSE(RBLIsTakeKeyUnchanged(Negated, Last)) << "all but this one negated";
    }
}

// Sets the byte count by hand in three stages instead of recording that much data. The stages
// share one take, so each starts where the former left off.
TEST_F(TakeRecording, ALowBudgetThinsTheFramesAndAFullOneStopsThem)
{
    OpenScene();
    ARBLGameMode& GM = *GameMode();
    GM.StartTake();
    // A live, writable reference: the recorder reads the counts set here, and the sizes read later
    // are the recorder's own.
    FRBLTakeData& Take = Cache()->GetTakeData();
    // Just past half the budget: a frame every 2/90 film seconds at most.
    Take.BytesUsed = RBLTakeByteBudget * 51 / 100;
    for (int Frame = 0; Frame < 90; ++Frame)
    {
        StepScene(Frame);
    }
    const size_t AtSixty = Take.FrameTimes.size();
    // 90 engine frames at full speed with every second one taken give 45.
    EXPECT_NEAR(static_cast<double>(AtSixty), 45.0, 1.0);
    for (size_t Index = 1; Index < AtSixty; ++Index)
    {
        EXPECT_GE(Take.FrameTimes[Index] - Take.FrameTimes[Index - 1], 2.f * Interval * 0.999f);
    }
    // 95 %: every 16/90.
    Take.BytesUsed = RBLTakeByteBudget * 95 / 100;
    // Frames 90 to 249 cover 10 + 50 + 12.5 = 72.5 ninetieths of film time, enough for about four
    // samples at this spacing.
    for (int Frame = 90; Frame < 250; ++Frame)
    {
        StepScene(Frame);
    }
    // Starts one past the first frame of this stage, because the gap before that frame reaches
    // back into the former spacing.
    for (size_t Index = AtSixty + 1; Index < Take.FrameTimes.size(); ++Index)
    {
        EXPECT_GE(Take.FrameTimes[Index] - Take.FrameTimes[Index - 1], 16.f * Interval * 0.999f);
    }
    EXPECT_GT(Take.FrameTimes.size(), AtSixty);

    // Past the budget: the frame that finds it full is the last, and the take never completes.
    Take.BytesUsed = RBLTakeByteBudget + 1;
    for (int Frame = 250; Frame < 300; ++Frame)
    {
        StepScene(Frame);
    }
    EXPECT_TRUE(Take.bOverflow);
    const size_t AtOverflow = Take.FrameTimes.size();
    // These 30 frames run at full speed, 30/90 s of film. Even the widest spacing above, 16/90,
    // would add a frame, so an unchanged count shows that sampling has stopped.
    for (int Frame = 300; Frame < 330; ++Frame)
    {
        StepScene(Frame);
    }
    EXPECT_EQ(Take.FrameTimes.size(), AtOverflow);
    GM.WrapTake();
    StepScene(330);
    EXPECT_FALSE(Take.bRecording);
    EXPECT_FALSE(Take.bComplete);
    // Filled beforehand so the test can tell that a refused save empties the output, instead of
    // leaving old bytes in it.
    std::vector<uint8_t> Bytes{1, 2, 3};
    EXPECT_FALSE(Cache()->SaveTakeToBytes(Bytes));
    EXPECT_TRUE(Bytes.empty());
}

TEST_F(TakeRecording, ACutTakeStopsRecordingIncomplete)
{
    OpenScene();
    ARBLGameMode& GM = *GameMode();
    GM.StartTake();
    for (int Frame = 0; Frame < 20; ++Frame)
    {
        StepScene(Frame);
    }
    GM.FailTake("test", nullptr);
    StepScene(20);
    const FRBLTakeData& Take = Cache()->GetTakeData();
    EXPECT_FALSE(Take.bRecording);
    EXPECT_FALSE(Take.bComplete);
    const size_t Recorded = Take.FrameTimes.size();
    // Frames 0 to 19 ran at full speed and were each sampled. The step after FailTake added none.
    EXPECT_EQ(Recorded, 20u) << "no frame in Failed";
    StepScene(21);
    EXPECT_EQ(Take.FrameTimes.size(), Recorded);
    RBLPlaySoundAtLocationRecorded(GetWorld(), Bang, FVector::ZeroVector, 1.f, 1.f);
    EXPECT_TRUE(Take.Sounds.empty()) << "heard, not noted";
}

// The wrap comes before the first engine step, so the only frame taken is the wrap frame itself,
// and one frame is not enough for a complete take.
TEST_F(TakeRecording, AWrapAfterOneFrameIsIncomplete)
{
    OpenScene();
    ARBLGameMode& GM = *GameMode();
    GM.StartTake();
    GM.WrapTake();
    StepScene(0);
    EXPECT_EQ(Cache()->GetTakeData().FrameTimes.size(), 1u);
    EXPECT_FALSE(Cache()->IsTakeComplete());
}

TEST_F(TakeRecording, OwnersAndAssetsDecideWhatIsRecorded)
{
    OpenScene();
    EXPECT_TRUE(ARBLTakeCache::IsRecordableOwner(Still));
    EXPECT_TRUE(ARBLTakeCache::IsRecordableOwner(Walker));
    EXPECT_FALSE(ARBLTakeCache::IsRecordableOwner(nullptr));
    // Stays off for the rest of the test; the last check relies on it when it looks for a track of
    // Still.
    Still->bTracked = false;
    EXPECT_FALSE(ARBLTakeCache::IsRecordableOwner(Still));
    AActor* Floor = GetWorld()->FindActorByName(FName("Floor"));
    EXPECT_FALSE(ARBLTakeCache::IsRecordableOwner(Floor));

    EXPECT_EQ(ARBLTakeCache::GetComponentAsset(Still->Mesh), Still->Mesh->GetStaticMesh());
    EXPECT_EQ(ARBLTakeCache::GetComponentAsset(Rubble), Rubble->GetStaticMesh());
    EXPECT_EQ(ARBLTakeCache::GetComponentAsset(WalkerBody), WalkerBody->GetSkeletalMeshAsset());
    EXPECT_EQ(ARBLTakeCache::GetComponentAsset(nullptr), nullptr);
    // Whether the enemy's root is no primitive at all or a primitive without a mesh, the answer
    // must be null.
    EXPECT_EQ(ARBLTakeCache::GetComponentAsset(Walker->GetRootComponent() != nullptr
                                                   ? dynamic_cast<UPrimitiveComponent*>(Walker->GetRootComponent())
                                                   : nullptr),
              nullptr);

    // A held component is recorded whatever its owner, as a held track; the floor is not.
    GameMode()->StartTake();
    Floor->GetRootComponent()->ComponentTags.push_back(FName("RBLRecordHeld"));
    Game().Step(1);
    const FRBLTakeData& Take = Cache()->GetTakeData();
    // Searches the tracks directly because TrackOf would find nothing: its table is filled by
    // StepScene, and this test steps the engine itself.
    const auto Held = std::find_if(Take.Tracks.begin(), Take.Tracks.end(),
                                   [Floor](const FRBLTakeTrack& Track)
                                   { return Track.Component.Get() == Floor->GetRootComponent(); });
    ASSERT_NE(Held, Take.Tracks.end());
    EXPECT_TRUE(Held->bHeld);
    const auto Untracked =
        std::find_if(Take.Tracks.begin(), Take.Tracks.end(),
                     [this](const FRBLTakeTrack& Track) { return Track.Component.Get() == Still->Mesh; });
    EXPECT_EQ(Untracked, Take.Tracks.end()) << "bTracked false: not recorded";
}

// No take is started, so the effect is the only track and the total byte count can be compared
// with that track's own.
TEST_F(TakeRecording, EffectTracksSimulateUntilTheSystemCompletes)
{
    OpenScene();
    ARBLTakeCache& TakeCache = *Cache();
    // A burst of 0.3 s particles: live for about 18 steps of 1/60 s, then complete.
    const int32_t Index = TakeCache.AddEffectTrack(BurstTemplate, FVector(10.0, 20.0, 30.0), 2.f);
    ASSERT_GE(Index, 0);
    EXPECT_EQ(TakeCache.AddEffectTrack(nullptr, FVector::ZeroVector, 0.f), -1);
    // The reference stays valid to the end of the test because no track is added after this point
    // and removal leaves the entry in place.
    const FRBLTakeTrack& Track = TakeCache.GetTakeData().Tracks[static_cast<size_t>(Index)];
    EXPECT_TRUE(Track.bEffect);
    EXPECT_EQ(Track.Asset, BurstTemplate);
    // Makes the indexing from the end below valid. Some 18 live steps plus the two hidden keys
    // stay well under the upper limit of 40.
    ASSERT_GE(Track.Keys.size(), 4u);
    EXPECT_LT(Track.Keys.size(), 40u);
    EXPECT_FLOAT_EQ(Track.Keys[0].Time, 2.f);
    EXPECT_FLOAT_EQ(Track.Keys[1].Time, 2.f + 1.f / 60.f);
    EXPECT_FALSE(Track.Keys.back().bVisible);
    EXPECT_FALSE(Track.Keys[Track.Keys.size() - 2].bVisible) << "the last step has no particles left";
    EXPECT_EQ(Track.Keys[0].Transform.Translation, FVector3f(10.f, 20.f, 30.f));
    EXPECT_GT(Track.TrackBytes, 0);
    EXPECT_NE(Track.Proxy, nullptr) << "proxies are rebuilt";
    EXPECT_EQ(TakeCache.GetTakeData().BytesUsed, Track.TrackBytes);

    // Released: keys, snapshots and proxy go; the place stays; twice does nothing more.
    const size_t Proxies = TakeCache.Proxies.size();
    TakeCache.RemoveEffectTrack(Index);
    EXPECT_FALSE(Track.bEnabled);
    EXPECT_TRUE(Track.Keys.empty());
    EXPECT_EQ(Track.Proxy, nullptr);
    EXPECT_EQ(TakeCache.Proxies.size(), Proxies - 1);
    EXPECT_EQ(TakeCache.GetTakeData().BytesUsed, 0);
    // A second removal must not subtract the bytes again, which would take the total below 0.
    TakeCache.RemoveEffectTrack(Index);
    EXPECT_EQ(TakeCache.GetTakeData().BytesUsed, 0);
    // The emptied entry remains, so the indices held for other tracks keep their meaning.
    EXPECT_EQ(TakeCache.GetTakeData().Tracks.size(), static_cast<size_t>(Index) + 1);
}

TEST_F(TakeRecording, LongGeneratedTakesSampleThirtyTimesASecond)
{
    OpenScene();
    ARBLGameMode& GM = *GameMode();
    GM.bGeneratedLevel = true;
    GM.FilmSeconds = 80.f;
    GM.StartTake();
    for (int Frame = 0; Frame < 90; ++Frame)
    {
        StepScene(Frame);
    }
    // One second of film at full speed: every third of the 90 frames is taken, which makes 30.
    EXPECT_EQ(SampledIn(0, 90), 30);
    // 75 s or less: 90 a second again (at the scene's time scale: 1 until frame 100, then 0.5).
    GM.FilmSeconds = 75.f;
    for (int Frame = 90; Frame < 180; ++Frame)
    {
        StepScene(Frame);
    }
    EXPECT_EQ(SampledIn(90, 100), 10);
    EXPECT_NEAR(SampledIn(100, 180), 40, 1);
}

TEST_F(TakeRecording, TheEditsSpeedIsTheLatestChangeAtOrBeforeTheTime)
{
    OpenScene();
    ARBLGameMode& GM = *GameMode();
    GM.BaseSpeed = 0.5f;
    EXPECT_EQ(GM.GetSpeedAt(3.f), 0.5f) << "no changes: the base speed";
    // Each entry is a time and a speed. The list is deliberately out of order and has two entries
    // at 2 s, so the lookup can rely neither on sorting nor on unique times. At 1.9 only the entry
    // at 1 s applies, giving 4.
    GM.SpeedChanges = {{2.f, 0.25f}, {1.f, 4.f}, {2.f, 2.f}};
    EXPECT_EQ(GM.GetSpeedAt(0.5f), 0.5f);
    EXPECT_EQ(GM.GetSpeedAt(1.f), 4.f);
    EXPECT_EQ(GM.GetSpeedAt(1.9f), 4.f);
    EXPECT_EQ(GM.GetSpeedAt(2.f), 2.f) << "among equal times the one added last";
    EXPECT_EQ(GM.GetSpeedAt(100.f), 2.f);
}
