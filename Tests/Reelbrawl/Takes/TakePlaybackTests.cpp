// Take playback: the bake of the lead double, replay mode, seeking, replay sounds, the costume
// rules and a take saved and read back in a fresh world.
#include "TakeSceneWorld.h"

#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLConsoleVariables.h"
#include "SceneFlow/RBLGameMode.h"
#include "Takes/RBLCachedPose.h"
#include "Takes/RBLLeadDouble.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"

#include "Render/ParticleEmitter.h"
#include "Render/ParticleEmitterInstance.h"
#include "Render/ParticleLODLevel.h"
#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/PoseableMeshComponent.h"

#include "Audio/AudioComponent.h"
#include "Audio/SoundWave.h"

#include "World/AssetRegistry.h"
#include "World/InstancedStaticMeshComponent.h"
#include "World/Material.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/ConsoleManager.h"
#include "Core/RandomStream.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

// Shoots a small scene, replays it through the take cache and compares what the proxies show with
// what was recorded. The usual order is open, shoot, EnsureCrew, SetPlayback(true), then SeekTo,
// because playback is refused while nothing is recorded or no lead double exists, and seeks do
// nothing while playback is off. A seek picks one key per track and puts it on that track's proxy;
// the tests then read the proxy, ask VerifyTakeSeek or compare hashes of the scene. Several tests
// overwrite recorded samples, keys or particle states in place, to reach cases the scene itself
// does not produce.
class TakePlayback : public FTakeSceneTest
{
protected:
    // The scene shot and wrapped, the crew made, replay on.
    void ShootAndReplay()
    {
        OpenScene();
        ShootScene();
        // A failed ASSERT leaves this helper only, not the test that called it, so a caller still
        // runs on after a shoot that went wrong.
        ASSERT_TRUE(Cache()->IsTakeComplete());
        GameMode()->EnsureCrew();
        ASSERT_TRUE(GameMode()->LeadDouble.IsValid());
        // The test does not call BakeLeadDouble itself: by the time playback is on, the take has
        // been baked.
        Cache()->SetPlayback(true);
        ASSERT_TRUE(Cache()->GetTakeData().bPlaybackOn);
    }

    // The time of the last recorded frame. FrameTimes must not be empty, so call it only with a
    // take recorded or loaded.
    float FilmLength() const { return Cache()->GetTakeData().FrameTimes.back(); }

    // The hash after a seek to each time, in the order given.
    std::vector<uint32_t> HashesAt(const std::vector<float>& Times)
    {
        std::vector<uint32_t> Hashes;
        for (const float Time : Times)
        {
            // Playback must be on. With it off the seek is ignored, and every entry would be the
            // hash of the same unmoved scene.
            Cache()->SeekTo(Time);
            Hashes.push_back(Cache()->HashSceneState());
        }
        return Hashes;
    }
};

// Playback is refused for two separate reasons, each tried alone: no take, then a whole take but
// no lead double. A refusal is silent and leaves the flag false, so callers have to read
// bPlaybackOn to know.
TEST_F(TakePlayback, ReplayNeedsABakedTake)
{
    OpenScene();
    ARBLTakeCache& TakeCache = *Cache();
    TakeCache.SetPlayback(true);
    EXPECT_FALSE(TakeCache.GetTakeData().bPlaybackOn) << "nothing recorded";
    ShootScene();
    // No lead double yet: the take cannot be baked, replay stays off and seeks do nothing.
    ASSERT_FALSE(GameMode()->LeadDouble.IsValid());
    TakeCache.SetPlayback(true);
    EXPECT_FALSE(TakeCache.GetTakeData().bPlaybackOn);
    TakeCache.SeekTo(1.f);
    // A refused seek does not store its time either: after SeekTo(1) the playhead is still 0.
    EXPECT_EQ(TakeCache.GetTakeData().Playhead, 0.f);
    EXPECT_TRUE(TakeCache.Proxies.empty());
}

TEST_F(TakePlayback, ReplayHidesTheLiveSceneAndShowsProxies)
{
    ShootAndReplay();
    ARBLTakeCache& TakeCache = *Cache();
    const FRBLTakeData& Take = TakeCache.GetTakeData();
    EXPECT_TRUE(Take.bLeadBaked);
    // The baked double is a held track with one key per lead sample.
    const auto Lead = std::find_if(Take.Tracks.begin(), Take.Tracks.end(),
                                   [this](const FRBLTakeTrack& Track)
                                   { return Track.Component.Get() == GameMode()->LeadDouble->Body; });
    // The lead's track is found by the component it recorded, the double's body, and not by a
    // position in Tracks.
    ASSERT_NE(Lead, Take.Tracks.end());
    EXPECT_TRUE(Lead->bHeld);
    // One key per sample means that seeking to a sample's film time shows exactly that sample,
    // which the lead double test further down relies on.
    EXPECT_EQ(Lead->Keys.size(), GameMode()->TakeLog.LeadTrack.size());
    ASSERT_NE(Lead->Proxy, nullptr);
    // Only scene captures draw the proxy, so it does not appear in the ordinary view of the game.
    EXPECT_TRUE(Lead->Proxy->bVisibleInSceneCaptureOnly);
    EXPECT_TRUE(GameMode()->LeadDouble->IsHidden());

    // Live recordable actors are hidden, without tick and collision; every enabled track has a
    // proxy owned by the take cache, hidden until the first seek.
    EXPECT_TRUE(Still->IsHidden());
    EXPECT_FALSE(Still->IsActorTickEnabled());
    EXPECT_FALSE(Walker->GetActorEnableCollision());
    for (const FRBLTakeTrack& Track : Take.Tracks)
    {
        if (!Track.bEnabled)
        {
            continue;
        }
        ASSERT_NE(Track.Proxy, nullptr);
        // Ownership by the cache keeps the proxies apart from the live actors, which are hidden as
        // a whole during playback.
        EXPECT_EQ(Track.Proxy->GetOwner(), &TakeCache);
        EXPECT_FALSE(Track.Proxy->IsVisible());
        EXPECT_FALSE(Track.Proxy->IsCollisionEnabled());
    }
    // The proxy's class follows the recorded component: instanced meshes replay on an instanced
    // mesh, a skinned body on a cached pose, an effect on a particle component. Code that casts a
    // proxy depends on this pairing.
    EXPECT_NE(dynamic_cast<UInstancedStaticMeshComponent*>(TrackOf(Rubble)->Proxy), nullptr);
    EXPECT_NE(dynamic_cast<URBLCachedPose*>(TrackOf(WalkerBody)->Proxy), nullptr);
    EXPECT_NE(dynamic_cast<UParticleSystemComponent*>(TrackOf(Burst)->Proxy), nullptr);

    // Off again: the live scene as it was, proxies hidden.
    Still->SetActorHiddenInGame(false);
    // The actor was shown by hand just above, so the way back has to set the saved state; flipping
    // the present one would hide it. The second call finds playback already off and must change
    // nothing.
    TakeCache.SetPlayback(false);
    TakeCache.SetPlayback(false);
    EXPECT_FALSE(Still->IsHidden());
    EXPECT_TRUE(Still->IsActorTickEnabled());
    EXPECT_TRUE(Walker->GetActorEnableCollision());
    // The list is emptied on the way back, so a later replay starts by saving the states afresh.
    EXPECT_TRUE(Take.HiddenActors.empty());
}

// Keys are held, not blended. A track shows its last key at or before the playhead, and ShownKey
// is that key's index, or -1 while the playhead is before the first one.
TEST_F(TakePlayback, ASeekShowsTheLastKeyAtOrBeforeTheTime)
{
    ShootAndReplay();
    ARBLTakeCache& TakeCache = *Cache();
    // The local name hides the fixture's member, hence this->Mover for the actor and plain Mover
    // for its track.
    const FRBLTakeTrack& Mover = *TrackOf(this->Mover->Mesh);
    // Two neighbouring keys after the first are needed: the first key could be shown by default
    // and would prove less.
    ASSERT_GE(Mover.Keys.size(), 3u);
    const FRBLTakeKey& Second = Mover.Keys[1];
    const FRBLTakeKey& Third = Mover.Keys[2];
    // Exactly on a key, between two keys, and before the first key of a later track.
    TakeCache.SeekTo(Second.Time);
    EXPECT_EQ(Mover.ShownKey, 1);
    // An exact comparison of floating point values is right here, since the key's number is copied
    // to the proxy without any arithmetic.
    EXPECT_EQ(Mover.Proxy->GetComponentLocation().X, Second.Transform.Translation.X);
    // With keys at 1.0 and 1.1 this seeks to 1.05, and key 1 must stay up until 1.1 is reached.
    TakeCache.SeekTo(0.5f * (Second.Time + Third.Time));
    EXPECT_EQ(Mover.ShownKey, 1) << "no interpolation";
    TakeCache.SeekTo(Third.Time);
    EXPECT_EQ(Mover.Proxy->GetComponentLocation().X, Third.Transform.Translation.X);
    const FRBLTakeTrack& Late = *TrackOf(this->Late->Mesh);
    // One millisecond before the first key is still before the track begins, so its proxy stays
    // hidden although other tracks are showing.
    TakeCache.SeekTo(Late.Keys[0].Time - 0.001f);
    EXPECT_EQ(Late.ShownKey, -1);
    EXPECT_FALSE(Late.Proxy->IsVisible());
    TakeCache.SeekTo(Late.Keys[0].Time);
    EXPECT_TRUE(Late.Proxy->IsVisible());
    TakeCache.SeekTo(Late.Keys[1].Time);
    EXPECT_FALSE(Late.Proxy->IsVisible()) << "the hidden key hides it";

    // Every proxy shows exactly its key, and the seek played no sound.
    for (const float Time : {0.f, 0.7f, 1.55f, 2.f, FilmLength()})
    {
        // The times take in both ends of the film, where an off by one in the key search would
        // show first.
        TakeCache.SeekTo(Time);
        std::string Message;
        EXPECT_TRUE(TakeCache.VerifyTakeSeek(Time, Message)) << Time << ": " << Message;
    }
    // A proxy moved by hand is found out.
    TakeCache.SeekTo(2.f);
    // No seek follows the nudge, so the check compares the proxy as it now stands with the key for
    // 2 seconds. A nudge of a single unit is already outside its tolerance.
    TrackOf(Still->Mesh)->Proxy->AddWorldOffset(FVector(0.0, 0.0, 1.0));
    std::string Message;
    EXPECT_FALSE(TakeCache.VerifyTakeSeek(2.f, Message));
    EXPECT_EQ(Message, "transform mismatch");
}

// What a seek shows may depend on the time alone, not on the seeks before it. The same 64 times
// are hashed once on a walk through every frame and once in random order, and each pair has to
// agree.
TEST_F(TakePlayback, SeeksInAnyOrderGiveTheStraightReplaysScene)
{
    ShootAndReplay();
    ARBLTakeCache& TakeCache = *Cache();
    const float Length = FilmLength();
    // The fixed seed gives the same times on each run, so a failure can be repeated.
    FRandomStream Random(2718);
    std::vector<float> Times(64);
    for (float& Time : Times)
    {
        // The range reaches 0.1 s past both ends, so times before the first frame and after the
        // last can be drawn too.
        Time = Random.FRandRange(-0.1f, Length + 0.1f);
    }

    // The straight replay: every frame in order, hashed at each of the times on the way.
    std::vector<float> Sorted = Times;
    std::sort(Sorted.begin(), Sorted.end());
    std::vector<uint32_t> Straight;
    {
        size_t Next = 0;
        const std::vector<float>& Frames = TakeCache.GetTakeData().FrameTimes;
        // One round more than there are frames. The extra round has no frame to seek to and only
        // collects the times after the last frame; the limit of Length + 1 lies above the largest
        // possible draw, Length + 0.1.
        for (size_t Frame = 0; Frame <= Frames.size() && Next < Sorted.size(); ++Frame)
        {
            const float Until = Frame < Frames.size() ? Frames[Frame] : Length + 1.f;
            // Times strictly before the frame are hashed first, then the frame itself is sought.
            // With frames 0, 0.1, 0.2 and times -0.05, 0.1, 0.25, the round of frame 0 takes
            // -0.05, that of 0.2 takes 0.1, and the extra round takes 0.25. A time equal to a
            // frame therefore waits for the next round, and the film never runs backwards.
            while (Next < Sorted.size() && Sorted[Next] < Until)
            {
                TakeCache.SeekTo(Sorted[Next++]);
                Straight.push_back(TakeCache.HashSceneState());
            }
            if (Frame < Frames.size())
            {
                TakeCache.SeekTo(Frames[Frame]);
            }
        }
    }
    ASSERT_EQ(Straight.size(), Sorted.size());

    // Random order, after switching replay off and on.
    TakeCache.SetPlayback(false);
    // Switching off and on makes the second pass start from a replay just begun, not from where
    // the straight pass ended.
    TakeCache.SetPlayback(true);
    const std::vector<uint32_t> Shuffled = HashesAt(Times);
    for (size_t Index = 0; Index < Times.size(); ++Index)
    {
        // The rank of a time in the sorted list is the index of its hash in Straight. Should two
        // times be equal, lower_bound names the first of them, and both have the same hash.
        const size_t InOrder =
            static_cast<size_t>(std::lower_bound(Sorted.begin(), Sorted.end(), Times[Index]) - Sorted.begin());
        EXPECT_EQ(Shuffled[Index], Straight[InOrder]) << "seek to " << Times[Index];
    }
    // Scenes differ over the take; the same seek twice touches nothing and hashes the same.
    EXPECT_NE(HashesAt({0.1f})[0], HashesAt({Length})[0]);
    TakeCache.SeekTo(1.3f);
    const uint32_t Once = TakeCache.HashSceneState();
    std::vector<int32_t> Shown;
    for (const FRBLTakeTrack& Track : TakeCache.GetTakeData().Tracks)
    {
        Shown.push_back(Track.ShownKey);
    }
    // An equal hash alone would also fit a proxy written again with the same values. The revision
    // serves to tell the two apart.
    const uint32_t Revision = TrackOf(Walker->FindComponentByClass<USkeletalMeshComponent>())->Proxy->GetRevision();
    TakeCache.SeekTo(1.3f);
    EXPECT_EQ(TakeCache.HashSceneState(), Once);
    EXPECT_EQ(TrackOf(Walker->FindComponentByClass<USkeletalMeshComponent>())->Proxy->GetRevision(), Revision)
        << "a seek to the same time touches no proxy";
    // Hiding one proxy changes the hash.
    TrackOf(Still->Mesh)->Proxy->SetVisibility(false);
    // Nothing was sought in between, so the hash has to come from what the proxies show and not
    // merely from the playhead or the key indices.
    EXPECT_NE(TakeCache.HashSceneState(), Once);
}

// The bytes alone must be enough to replay the take. Equal hashes in both worlds also mean that
// the hash cannot rest on anything that differs between them, such as object addresses.
TEST_F(TakePlayback, ATakeSavedAndReadInAFreshWorldReplaysTheSame)
{
    ShootAndReplay();
    const float Length = FilmLength();
    std::vector<float> Sheet;
    for (int Point = 0; Point < 16; ++Point)
    {
        // Sixteen times spread evenly from the start to the end of the film. A film of 6 s gives
        // 0, 0.4, 0.8 and so on up to 6.
        Sheet.push_back(Length * static_cast<float>(Point) / 15.f);
    }
    const std::vector<uint32_t> Expected = HashesAt(Sheet);
    const size_t Tracks = Cache()->GetTakeData().Tracks.size();
    std::vector<uint8_t> Bytes;
    ASSERT_TRUE(Cache()->SaveTakeToBytes(Bytes));

    // A fresh world of the same level: nothing recorded there, the take read from the bytes.
    OpenScene();
    // Taken after the second OpenScene, because a reference from before would belong to the old
    // world.
    ARBLTakeCache& Fresh = *Cache();
    ASSERT_TRUE(Fresh.LoadTakeFromBytes(Bytes));
    EXPECT_TRUE(Fresh.IsTakeComplete());
    EXPECT_EQ(Fresh.GetTakeData().Tracks.size(), Tracks);
    EXPECT_EQ(Fresh.Proxies.size(), Fresh.GetTakeData().Tracks.size()) << "a baked take builds its proxies at load";
    // The test makes no crew in this world. The take was baked before it was saved, so playback
    // comes on without a lead double here.
    Fresh.SetPlayback(true);
    ASSERT_TRUE(Fresh.GetTakeData().bPlaybackOn);
    EXPECT_EQ(HashesAt(Sheet), Expected);

    // Trailing bytes are refused.
    Bytes.push_back(0);
    // The same bytes loaded a moment ago; one byte left over after a complete take is enough for
    // the loader to report failure.
    EXPECT_FALSE(Fresh.LoadTakeFromBytes(Bytes));
}

// The range is open at From and closed at To. A caller that steps the film and passes each end as
// the next start thus plays every sound once: a sound at 1.0 belongs to the step from 0.9 to 1.0,
// not to the one from 1.0 to 1.1.
TEST_F(TakePlayback, SoundsPlayForTheFilmTimeThatPasses)
{
    ShootAndReplay();
    ARBLTakeCache& TakeCache = *Cache();
    const FRBLTakeSound& First = TakeCache.GetTakeData().Sounds[0];
    // The window runs for a second after the first sound, so the check also counts on no other
    // sound falling inside it.
    TakeCache.PlaySoundsBetween(First.Time, First.Time + 1.f);
    EXPECT_TRUE(TakeCache.PlayingSounds.empty()) << "a sound at exactly From does not play";
    // An empty range plays nothing, which is what a paused film asks for.
    TakeCache.PlaySoundsBetween(0.f, 0.f);
    EXPECT_TRUE(TakeCache.PlayingSounds.empty());
    TakeCache.PlaySoundsBetween(0.f, First.Time);
    ASSERT_EQ(TakeCache.PlayingSounds.size(), 1u) << "a sound at exactly To plays";
    EXPECT_TRUE(TakeCache.PlayingSounds[0]->IsPlaying());
    std::string Message;
    TakeCache.SeekTo(0.2f);
    // The check fails whenever a sound is still listed as playing, whoever started it, and SeekTo
    // does not stop running sounds. Call StopSounds before verifying a seek.
    EXPECT_FALSE(TakeCache.VerifyTakeSeek(0.2f, Message));
    EXPECT_EQ(Message, "seek emitted audio");
    TakeCache.StopSounds();
    EXPECT_TRUE(TakeCache.PlayingSounds.empty());
    // The text of the failure above is still in the string and would be printed if the next check
    // failed.
    Message.clear();
    EXPECT_TRUE(TakeCache.VerifyTakeSeek(0.2f, Message)) << Message;

    // A sound that stopped playing is no longer listed at the next call.
    TakeCache.PlaySoundsBetween(0.f, First.Time);
    ASSERT_EQ(TakeCache.PlayingSounds.size(), 1u);
    TakeCache.PlayingSounds[0]->Stop();
    // From equals To, so nothing new can start and an empty list afterwards must come from
    // clearing out the stopped sound.
    TakeCache.PlaySoundsBetween(First.Time, First.Time);
    EXPECT_TRUE(TakeCache.PlayingSounds.empty());
}

TEST_F(TakePlayback, TheMarkerSuitReplaysInCostume)
{
    OpenScene();
    ARBLTakeCache& TakeCache = *Cache();
    ASSERT_NE(TakeCache.SuitMesh, nullptr);
    ASSERT_NE(TakeCache.CostumeMesh, nullptr);
    ASSERT_NE(TakeCache.CostumeCloth, nullptr);
    // The scene's stunt body has to start in the marker suit, or nothing would be swapped in the
    // replay at the end.
    ASSERT_EQ(WalkerBody->GetSkeletalMeshAsset(), TakeCache.SuitMesh);
    EXPECT_TRUE(TakeCache.UseFilmCostume());
    // The suit the take cache knows is the one the stunt body wears.
    ASSERT_FALSE(TakeCache.SuitMesh->Materials.empty());
    EXPECT_EQ(TakeCache.SuitMesh->Materials[0].MaterialInterface, TakeCache.SuitMaterial);
    EXPECT_NE(TakeCache.CostumeMesh->Materials[0].MaterialInterface, TakeCache.SuitMaterial);

    std::vector<int32_t> Map;
    EXPECT_EQ(TakeCache.ChooseCostumeMesh(TakeCache.SuitMesh, Map, false), TakeCache.CostumeMesh);
    // The map has one entry per bone of the costume, not of the suit, so it is indexed by the
    // bones of the mesh that is shown.
    EXPECT_EQ(static_cast<int32_t>(Map.size()), TakeCache.CostumeMesh->GetRefSkeleton().GetNum());
    // The last argument chooses the civilian body in place of the usual costume.
    EXPECT_EQ(TakeCache.ChooseCostumeMesh(TakeCache.SuitMesh, Map, true), TakeCache.CivilianMesh);
    // A mesh that is not the marker suit comes back as it is. The map still held entries from the
    // call before, so the function has to clear it.
    EXPECT_EQ(TakeCache.ChooseCostumeMesh(TakeCache.CostumeMesh, Map, false), TakeCache.CostumeMesh);
    EXPECT_TRUE(Map.empty()) << "only the marker suit is swapped";

    // A costume with a bone the stunt body lacks falls back to the stunt body.
    USkeletalMesh* Odd = FAssetRegistry::CreateAsset<USkeletalMesh>("/Game/Test/Characters/SK_Odd.SK_Odd");
    // The copied skeleton differs from the real costume by the one bone added next, so that bone
    // alone causes the fallback.
    Odd->GetRefSkeleton() = TakeCache.CostumeMesh->GetRefSkeleton();
    Odd->GetRefSkeleton().AddBone(FName("tail_01"), 0, FTransform::Identity);
    USkeletalMesh* Costume = TakeCache.CostumeMesh;
    TakeCache.CostumeMesh = Odd;
    // Without a source for every costume bone the body could not be posed, so the suit is
    // returned, with an empty map to say that no remapping is needed.
    EXPECT_EQ(TakeCache.ChooseCostumeMesh(TakeCache.SuitMesh, Map, false), TakeCache.SuitMesh);
    EXPECT_TRUE(Map.empty());
    // The real costume has to be back before the replay below, which expects the walker to wear
    // it.
    TakeCache.CostumeMesh = Costume;

    // With "rbl.FilmCostume" 0 the set is replayed as it was shot.
    ASSERT_TRUE(FConsoleManager::Get().SetByName(RBLCVar::FilmCostume, "0"));
    // The variable is read when asked, so a change counts at once, without opening the scene
    // again. It is set back to 1 below, since the replay at the end needs the costume.
    EXPECT_FALSE(TakeCache.UseFilmCostume());
    EXPECT_EQ(TakeCache.ChooseCostumeMesh(TakeCache.SuitMesh, Map, false), TakeCache.SuitMesh);
    ASSERT_TRUE(FConsoleManager::Get().SetByName(RBLCVar::FilmCostume, "1"));

    // The replay: the walker's body shows the costume body, posed through the bone map.
    ShootScene();
    GameMode()->EnsureCrew();
    TakeCache.SetPlayback(true);
    const FRBLTakeTrack& Body = *TrackOf(WalkerBody);
    EXPECT_TRUE(Body.bCostumeSwapped);
    auto* Pose = dynamic_cast<URBLCachedPose*>(Body.Proxy);
    ASSERT_NE(Pose, nullptr);
    EXPECT_EQ(Pose->GetSkeletalMeshAsset(), TakeCache.CostumeMesh);
    TakeCache.SeekTo(1.f);
    std::string Message;
    // The check has to allow for the swap: the keys hold the suit's bones, while the proxy poses
    // the costume's.
    EXPECT_TRUE(TakeCache.VerifyTakeSeek(1.f, Message)) << Message;
}

TEST_F(TakePlayback, TheCostumeClothReplacesTheSuitMaterials)
{
    OpenScene();
    ARBLTakeCache& TakeCache = *Cache();
    ASSERT_NE(TakeCache.CivilianSuit, nullptr);
    UMaterial* Paint = FAssetRegistry::CreateAsset<UMaterial>("/Game/Test/Materials/M_Paint.M_Paint");
    // An instance whose parent is the marker suit. The rule has to look through to the parent,
    // since the instance itself is a different object from SuitMaterial.
    UMaterialInstanceDynamic* LiveSuit = UMaterialInstanceDynamic::Create(TakeCache.SuitMaterial, Flipper);
    // The override gives the instance a state of its own, yet the proxy must end up with the plain
    // cloth, without the half opacity.
    LiveSuit->SetScalarParameterValue("Opacity", 0.5f);
    // Props (meshes that are not swapped) wearing each material, and what their proxies wear.
    struct FCase
    {
        const char* What;
        ATakeTestPiece* Piece;
        UMaterialInterface* Worn;
        // What the proxy's first slot must hold. The objects themselves are compared, so a copy of
        // the cloth would not pass.
        UMaterialInterface* InCostume;
    };
    const FCase Cases[] = {
        {"the marker suit", Still, TakeCache.SuitMaterial, TakeCache.CostumeCloth},
        {"the civilian suit", Mover, TakeCache.CivilianSuit, TakeCache.CostumeCloth},
        {"a live marker suit", Flipper, LiveSuit, TakeCache.CostumeCloth},
        {"another material", Swapper, Paint, Paint},
    };
    for (const FCase& Case : Cases)
    {
        // The materials go on before the shoot, because the replay takes them from the recorded
        // keys and not from the live meshes.
        Case.Piece->Mesh->SetMaterial(0, Case.Worn);
    }
    ShootScene();
    GameMode()->EnsureCrew();
    TakeCache.SetPlayback(true);
    TakeCache.SeekTo(0.5f);
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(TrackOf(Case.Piece->Mesh)->Proxy->GetMaterial(0), Case.InCostume) << Case.What;
    }

    // With "rbl.FilmCostume" 0 the suits are replayed as they were worn.
    ASSERT_TRUE(FConsoleManager::Get().SetByName(RBLCVar::FilmCostume, "0"));
    TakeCache.SetPlayback(false);
    // Playback is restarted because the playhead already stands at 0.5, and a second seek to the
    // same time would leave the old cloth on the proxies.
    TakeCache.SetPlayback(true);
    TakeCache.SeekTo(0.5f);
    EXPECT_EQ(TrackOf(Still->Mesh)->Proxy->GetMaterial(0), TakeCache.SuitMaterial);
    EXPECT_EQ(TrackOf(Mover->Mesh)->Proxy->GetMaterial(0), TakeCache.CivilianSuit);
    ASSERT_TRUE(FConsoleManager::Get().SetByName(RBLCVar::FilmCostume, "1"));
}

TEST_F(TakePlayback, TheLeadDoubleFollowsTheSamplesItIsGiven)
{
    OpenScene();
    ARBLGameMode& GM = *GameMode();
    ShootScene();
    // Samples written over the recorded ones, with a lean and a crouch the still lead of this
    // scene never makes: the right hand gripping a pistol, the left open.
    ASSERT_GE(GM.TakeLog.LeadTrack.size(), 10u);
    // The samples are placed around the start mark, so the double stands where the scene puts the
    // lead.
    const FVector Mark = GM.StartMark.GetLocation();
    for (size_t Index = 0; Index < GM.TakeLog.LeadTrack.size(); ++Index)
    {
        // The samples must be changed before playback is switched on, because the bake turns them
        // into keys. FilmTime is left as recorded, so the seeks below still find them.
        FRBLLeadSample& Sample = GM.TakeLog.LeadTrack[Index];
        const double Step = static_cast<double>(Index);
        // The head moves 0.5 cm forward per sample and bobs between about 156 and 164 cm. At
        // sample 31 the sine of 1.55 is almost 1, which gives the top of the rise.
        Sample.Head = Mark + FVector(0.5 * Step, 0.0, 160.0 + 4.0 * std::sin(0.05 * Step));
        Sample.ViewYaw = static_cast<float>(0.2 * Step);
        // Index 0 is the left hand and index 1 the right, in all four hand arrays; the bone checks
        // below pair them the same way.
        Sample.HandWeapon = {0, 1};
        Sample.HandState = {0, 1};
        Sample.HandLocation = {Sample.Head + FVector(30.0, -22.0, -45.0), Sample.Head + FVector(40.0, 20.0, -30.0)};
        // The left hand keeps a fixed rotation while the right turns with the view, 0.2 degrees a
        // sample, so sample 100 is at 20 degrees.
        Sample.HandRotation = {FQuat::Identity, FQuat(FRotator(0.0, Sample.ViewYaw, 0.0))};
    }
    GM.EnsureCrew();
    Cache()->SetPlayback(true);
    const FRBLTakeData& Take = Cache()->GetTakeData();
    const auto Lead =
        std::find_if(Take.Tracks.begin(), Take.Tracks.end(),
                     [&GM](const FRBLTakeTrack& Track) { return Track.Component.Get() == GM.LeadDouble->Body; });
    ASSERT_NE(Lead, Take.Tracks.end());
    auto* Proxy = dynamic_cast<URBLCachedPose*>(Lead->Proxy);
    ASSERT_NE(Proxy, nullptr);
    ASSERT_FALSE(Lead->bCostumeSwapped) << "the lead is no marker suit";
    // Every seventh sample, from 1, 8, 15 on, keeps the number of seeks down and still covers the
    // whole motion.
    for (size_t Index = 1; Index < GM.TakeLog.LeadTrack.size(); Index += 7)
    {
        const FRBLLeadSample& Sample = GM.TakeLog.LeadTrack[Index];
        Cache()->SeekTo(Sample.FilmTime);
        const FVector Right = Proxy->GetBoneLocation(FName("hand_r"));
        const FVector Left = Proxy->GetBoneLocation(FName("hand_l"));
        // The hands are held to 1 cm, closer than the head below: they must reach their recorded
        // places whatever the spine does.
        EXPECT_LT(FVector::Dist(Right, Sample.HandLocation[1]), 1.0) << "sample " << Index;
        EXPECT_LT(FVector::Dist(Left, Sample.HandLocation[0]), 1.0) << "sample " << Index;
        // The spine leans toward the recorded head (the neck points 17 cm below it) and the head bone
        // stands just under the eyes.
        const FVector Spine = Proxy->GetBoneLocation(FName("spine_01"));
        const FVector Neck = Proxy->GetBoneLocation(FName("neck_01"));
        // The direction from the base of the spine to the point 17 cm under the recorded head,
        // where the neck is meant to lie on the line.
        const FVector Toward = (Sample.Head - FVector(0.0, 0.0, 17.0) - Spine).GetSafeNormal();
        // Both vectors have length 1, so the product is the cosine of the angle between them. A
        // value above 0.99999 allows about a quarter of a degree.
        EXPECT_GT(FVector::DotProduct((Neck - Spine).GetSafeNormal(), Toward), 0.99999) << "sample " << Index;
        const FVector Head = Proxy->GetBoneLocation(FName("head"));
        EXPECT_LT(FVector::Dist(Head, Sample.Head - FVector(0.0, 0.0, 9.0)), 6.0) << "sample " << Index;
    }
    // Seeks move the proxy and not the double itself, which still stands at the last sample it was
    // given in the bake.
    EXPECT_EQ(GM.LeadDouble->GetHeadLocation(), GM.TakeLog.LeadTrack.back().Head);
}

TEST_F(TakePlayback, SubjectsAreTheEnemyBodiesWithTheirPelvisAndHead)
{
    ShootAndReplay();
    ARBLTakeCache& TakeCache = *Cache();
    // The list starts with a stale entry to show that the call replaces its contents. A subject is
    // an index into Tracks, so a leftover 99 would point at the wrong track.
    std::vector<int32_t> Subjects{99};
    ASSERT_EQ(TakeCache.GetCameraSubjects(Subjects), 1);
    const int32_t Body = Subjects[0];
    EXPECT_EQ(&TakeCache.GetTakeData().Tracks[static_cast<size_t>(Body)], TrackOf(WalkerBody));

    // The pelvis and head of the key at the time, in the world.
    const FRBLTakeTrack& Track = *TrackOf(WalkerBody);
    // A reference into the track, not a copy: the edit of the same key near the end of the test
    // shows through it.
    const FRBLTakeKey& Key = Track.Keys[40];
    FVector Pelvis, Head;
    ASSERT_TRUE(TakeCache.GetSubjectPoint(Body, Key.Time, Pelvis, Head));
    const USkeletalMesh* Mesh = WalkerBody->GetSkeletalMeshAsset();
    const int32_t PelvisBone = Mesh->GetRefSkeleton().FindBoneIndex(FName("pelvis"));
    // Bones are stored relative to the component, in the order of the mesh's skeleton. The key's
    // own transform alone takes them into the world, with no walk up the parent bones.
    const FVector3f& Local = Key.Bones[static_cast<size_t>(PelvisBone)].Translation;
    EXPECT_TRUE(Pelvis.Equals(Key.Transform.ToTransform().TransformPosition(FVector(Local.X, Local.Y, Local.Z)), 1e-3));
    // The two points have to be different bones. Were the pelvis returned for both, the height
    // between them would be 0.
    EXPECT_GT(Head.Z, Pelvis.Z + 40.0);
    EXPECT_FALSE(TakeCache.GetSubjectPoint(Body, -1.f, Pelvis, Head)) << "before the first key";
    // Both bad indices lie just outside the valid range, -1 and the number of tracks, and must be
    // refused before the array is read.
    EXPECT_FALSE(TakeCache.GetSubjectPoint(-1, 1.f, Pelvis, Head));
    EXPECT_FALSE(
        TakeCache.GetSubjectPoint(static_cast<int32_t>(TakeCache.GetTakeData().Tracks.size()), 1.f, Pelvis, Head));
    // A track without a head bone (a prop): its origin, the head 65 cm above.
    const FRBLTakeTrack* Prop = TrackOf(Still->Mesh);
    // TrackOf returns a pointer into the Tracks vector, so the distance from its first element is
    // the track's index.
    const int32_t PropIndex = static_cast<int32_t>(Prop - TakeCache.GetTakeData().Tracks.data());
    ASSERT_TRUE(TakeCache.GetSubjectPoint(PropIndex, 1.f, Pelvis, Head));
    EXPECT_EQ(Head, Pelvis + FVector(0.0, 0.0, 65.0));

    // The action centre: the body's first bone at the playhead, 75 cm up; the fallback once the
    // body rose too far from where it started.
    TakeCache.SeekTo(Key.Time);
    const FVector3f& Root = Key.Bones[0].Translation;
    const FVector Expected = Key.Transform.ToTransform().TransformPosition(FVector(Root.X, Root.Y, Root.Z));
    const FVector Fallback(1.0, 2.0, 3.0);
    EXPECT_TRUE(TakeCache.GetTakeBounds(Fallback).Equals(Expected + FVector(0.0, 0.0, 75.0), 1e-3));
    FRBLTakeTrack& Lifted = TakeCache.GetTakeData().Tracks[static_cast<size_t>(Body)];
    const FRBLTakeKey Saved = Lifted.Keys[40];
    // This one key is raised while the start of the track stays where it was, so the distance
    // between them grows by 221. No new seek is made: the centre is worked out from the keys, not
    // from the proxy.
    Lifted.Keys[40].Transform.Translation.Z += 221.f;
    EXPECT_EQ(TakeCache.GetTakeBounds(Fallback), Fallback);
    Lifted.Keys[40] = Saved;
}

// A recorded emitter state is copied into the proxy's own buffers, so its sizes and slots have to
// fit them. Each row breaks one rule or touches its limit; a refused state must leave the instance
// with no live particles.
TEST_F(TakePlayback, AnEmitterStateThatDoesNotFitItsInstanceIsSkipped)
{
    ShootAndReplay();
    ARBLTakeCache& TakeCache = *Cache();
    std::vector<FRBLTakeTrack>& Tracks = TakeCache.GetTakeData().Tracks;
    // The index is taken from TrackOf's pointer, and the track itself from the writable vector,
    // because the rows below change it.
    FRBLTakeTrack& Track = Tracks[static_cast<size_t>(TrackOf(Burst) - Tracks.data())];
    auto* Proxy = dynamic_cast<UParticleSystemComponent*>(Track.Proxy);
    ASSERT_NE(Proxy, nullptr);
    ASSERT_EQ(Proxy->EmitterInstances.size(), 1u);
    const FParticleEmitterInstance& Instance = *Proxy->EmitterInstances[0];
    const FRBLTakeKey& Key = Track.Keys[2];
    ASSERT_TRUE(Key.bVisible);
    ASSERT_GE(Key.ParticleState, 0);
    // A reference into the stored snapshot, so what a row changes here is what the next seek
    // reads.
    FRBLEmitterState& State = Track.ParticleSnapshots[static_cast<size_t>(Key.ParticleState)].Emitters[0];
    const FRBLEmitterState Recorded = State;
    // At least two live particles, so that the recorded count cannot be mistaken for the zero of a
    // refusal.
    ASSERT_GT(Recorded.ActiveParticles, 1);
    // The rows for more and less room are measured from this equality. If the instance were
    // larger, Max + 1 would fit and the row would prove nothing.
    ASSERT_EQ(Instance.MaxActiveParticles, Recorded.MaxActiveParticles);

    // A state resized to Max particles, with its buffers to match.
    auto Sized = [&Recorded](int32_t Max, int32_t Stride)
    {
        FRBLEmitterState Out = Recorded;
        Out.MaxActiveParticles = Max;
        Out.ParticleStride = Stride;
        // The buffer holds Max times Stride bytes. Ten particles of 64 bytes need 640, and a state
        // whose buffer is any shorter is refused.
        Out.ParticleData.assign(static_cast<size_t>(Max) * static_cast<size_t>(Stride), 0);
        Out.ParticleIndices.resize(static_cast<size_t>(Max));
        // Every slot inside the instance's room, so only the rule a row names is broken.
        for (int32_t Slot = 0; Slot < Max; ++Slot)
        {
            // For an instance with room for 10, a state of 11 gets the slots 0 to 9 and then 0
            // again, so no slot is out of range.
            Out.ParticleIndices[static_cast<size_t>(Slot)] = static_cast<uint16_t>(Slot % Recorded.MaxActiveParticles);
        }
        return Out;
    };
    const int32_t Max = Recorded.MaxActiveParticles;
    const int32_t Stride = Recorded.ParticleStride;
    struct FCase
    {
        const char* What;
        std::function<void(FRBLEmitterState&)> Change;
        int32_t Shown; // the instance's live particles after the seek
    };
    const FCase Cases[] = {
        {"as recorded", [](FRBLEmitterState&) {}, Recorded.ActiveParticles},
        {"no emitter -1", [](FRBLEmitterState& S) { S.EmitterIndex = -1; }, 0},
        {"no emitter past the last", [](FRBLEmitterState& S) { S.EmitterIndex = 1; }, 0},
        {"another stride", [&](FRBLEmitterState& S) { S = Sized(Max, Stride + 4); }, 0},
        {"more room than the instance", [&](FRBLEmitterState& S) { S = Sized(Max + 1, Stride); }, 0},
        {"less room than the instance",
         [&](FRBLEmitterState& S)
         {
             // A smaller state is accepted as long as it agrees with itself, so the live count is
             // lowered along with the room.
             S = Sized(Max - 1, Stride);
             S.ActiveParticles = Max - 1;
         },
         Max - 1},
        {"all of its room live", [&](FRBLEmitterState& S) { S.ActiveParticles = Max; }, Max},
        {"more live than its room", [&](FRBLEmitterState& S) { S.ActiveParticles = Max + 1; }, 0},
        {"a negative live count", [](FRBLEmitterState& S) { S.ActiveParticles = -1; }, 0},
        {"none live", [](FRBLEmitterState& S) { S.ActiveParticles = 0; }, 0},
        {"a byte short", [](FRBLEmitterState& S) { S.ParticleData.pop_back(); }, 0},
        {"an index short", [](FRBLEmitterState& S) { S.ParticleIndices.pop_back(); }, 0},
        {"the last slot", [&](FRBLEmitterState& S) { S.ParticleIndices.back() = static_cast<uint16_t>(Max - 1); },
         Recorded.ActiveParticles},
        {"a slot past the room", [&](FRBLEmitterState& S) { S.ParticleIndices.front() = static_cast<uint16_t>(Max); },
         0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        State = Recorded;
        Case.Change(State);
        TakeCache.SeekTo(Key.Time);
        // The key counts as shown even when its emitter state is refused; only the particles are
        // left out.
        EXPECT_EQ(Track.ShownKey, 2);
        EXPECT_EQ(Instance.ActiveParticles, Case.Shown);
        TakeCache.SeekTo(Track.Keys[1].Time); // another key, so the next seek applies again
        // Live particles before every row show that a 0 in the next one comes from the refusal and
        // was not left over.
        ASSERT_GT(Instance.ActiveParticles, 0);
    }
    State = Recorded;
}

// A bake needs a complete take, and asking again must not add the lead's keys a second time.
TEST_F(TakePlayback, TheBakeIsOncePerWholeTake)
{
    OpenScene();
    ARBLGameMode& GM = *GameMode();
    // The crew is made first here, so a missing double cannot be the reason why the cut take is
    // not baked.
    GM.EnsureCrew();
    GM.StartTake();
    for (int Frame = 0; Frame < 20; ++Frame)
    {
        StepScene(Frame);
    }
    GM.FailTake("test", nullptr);
    StepScene(20);
    Cache()->BakeLeadDouble();
    EXPECT_FALSE(Cache()->GetTakeData().bLeadBaked) << "a cut take is not baked";

    ShootScene();
    ARBLTakeCache& TakeCache = *Cache();
    TakeCache.BakeLeadDouble();
    TakeCache.BakeLeadDouble();
    const FRBLTakeData& Take = TakeCache.GetTakeData();
    EXPECT_TRUE(Take.bLeadBaked);
    const auto Lead =
        std::find_if(Take.Tracks.begin(), Take.Tracks.end(),
                     [&GM](const FRBLTakeTrack& Track) { return Track.Component.Get() == GM.LeadDouble->Body; });
    ASSERT_NE(Lead, Take.Tracks.end());
    // A second or third bake that added keys would make this count a multiple of the samples.
    EXPECT_EQ(Lead->Keys.size(), GM.TakeLog.LeadTrack.size()) << "one key a lead sample, however often asked";
}

// Two tracks on one component are the hard case for putting things back. If each track saved the
// state as it hid the component, the second would save it as already hidden, and the effect would
// stay hidden after the replay.
TEST_F(TakePlayback, ReplayOffGivesBackWhatItHid)
{
    // A looping effect whose template changes mid-take has two tracks on one component.
    UParticleSystemComponent* Loop = nullptr;
    OpenScene();
    UParticleSystem* Other = FAssetRegistry::CreateAsset<UParticleSystem>("/Game/Test/FX/P_Loop.P_Loop");
    UParticleLODLevel* Level = Other->AddEmitter(FName("Loop"))->GetLODLevel(0);
    Level->RequiredModule->EmitterDuration = 1.f;
    // Zero loops means without end, so the effect is still running when its template changes.
    Level->RequiredModule->EmitterLoops = 0;
    // Thirty particles a second that live for half a second keep about 15 alive at a time.
    Level->SpawnModule->Rate = {30.f, 30.f};
    Level->AddModule<UParticleModuleLifetime>()->Lifetime = {0.5f, 0.5f};
    ShootScene(
        [&](int Frame)
        {
            if (Frame == 20)
            {
                Loop = FParticleSpawn::SpawnEmitterAtLocation(GetWorld(), Other, FVector(0.0, 200.0, 100.0),
                                                              FRotator(0.0, 0.0, 0.0), FVector::OneVector, false);
            }
            if (Frame == 200)
            {
                // The same component goes on with another template, which closes its first track
                // and opens a second.
                Loop->SetTemplate(BurstTemplate);
                Loop->ActivateSystem();
            }
        });
    ASSERT_NE(Loop, nullptr);
    ASSERT_NE(TrackOf(Loop, 1), nullptr) << "a track for each template";
    ASSERT_TRUE(Loop->IsVisible());
    // Read before playback starts, since the component must get back its own tick setting,
    // whichever it was.
    const bool bTicked = Loop->IsComponentTickEnabled();
    ARBLGameMode& GM = *GameMode();
    GM.EnsureCrew();
    ARBLLeadDouble& Double = *GM.LeadDouble;
    // Collision is on beforehand, so finding it off later can only come from switching playback
    // on.
    ASSERT_TRUE(Double.GetActorEnableCollision());
    ARBLTakeCache& TakeCache = *Cache();
    TakeCache.SetPlayback(true);
    ASSERT_TRUE(TakeCache.GetTakeData().bPlaybackOn);
    EXPECT_FALSE(Loop->IsVisible());
    EXPECT_FALSE(Double.GetActorEnableCollision()) << "the double is put away with the live scene";
    TakeCache.SetPlayback(false);
    EXPECT_TRUE(Loop->IsVisible());
    EXPECT_EQ(Loop->IsComponentTickEnabled(), bTicked);
    EXPECT_TRUE(Double.GetActorEnableCollision());
}

// The proxy's emitter needs room for the largest state recorded on its track, or such a state
// would be refused at the seek. The recording is enlarged before playback starts, so that the
// proxy is made with the larger size.
TEST_F(TakePlayback, AProxyGrowsToTheLargestRecordedEmitter)
{
    OpenScene();
    ShootScene();
    ARBLTakeCache& TakeCache = *Cache();
    std::vector<FRBLTakeTrack>& Tracks = TakeCache.GetTakeData().Tracks;
    FRBLTakeTrack& Track = Tracks[static_cast<size_t>(TrackOf(Burst) - Tracks.data())];
    const FRBLTakeKey& Key = Track.Keys[2];
    ASSERT_GE(Key.ParticleState, 0);
    FRBLParticleSnapshot& Snapshot = Track.ParticleSnapshots[static_cast<size_t>(Key.ParticleState)];
    ASSERT_EQ(Snapshot.Emitters.size(), 1u);
    // The live emitter had grown past what a fresh one holds; states naming no emitter are left.
    FRBLEmitterState& State = Snapshot.Emitters[0];
    // Five more than the recorded room and all of them live, so the state fits only if the
    // instance has really grown.
    const int32_t Max = State.MaxActiveParticles + 5;
    State.MaxActiveParticles = Max;
    State.ActiveParticles = Max;
    // Both buffers grow with the count. A state whose buffers do not match its numbers would be
    // skipped, and the test would fail for the wrong reason.
    State.ParticleData.resize(static_cast<size_t>(Max) * static_cast<size_t>(State.ParticleStride));
    State.ParticleIndices.resize(static_cast<size_t>(Max));
    for (int32_t Slot = 0; Slot < Max; ++Slot)
    {
        State.ParticleIndices[static_cast<size_t>(Slot)] = static_cast<uint16_t>(Slot);
    }
    for (const int32_t Missing : {-1, 1})
    {
        FRBLEmitterState Stray = State;
        Stray.EmitterIndex = Missing;
        Snapshot.Emitters.push_back(Stray);
    }
    GameMode()->EnsureCrew();
    TakeCache.SetPlayback(true);
    auto* Proxy = dynamic_cast<UParticleSystemComponent*>(Track.Proxy);
    ASSERT_NE(Proxy, nullptr);
    ASSERT_EQ(Proxy->EmitterInstances.size(), 1u);
    EXPECT_EQ(Proxy->EmitterInstances[0]->MaxActiveParticles, Max);
    TakeCache.SeekTo(Key.Time);
    EXPECT_EQ(Proxy->EmitterInstances[0]->ActiveParticles, Max);
}

// An instance with a single scalar or a single colour must count as changed, each without the help
// of the other.
TEST_F(TakePlayback, ALiveScalarOrColourAloneReplaysOnItsOwnInstance)
{
    OpenScene();
    UMaterialInterface* Base = Still->Mesh->GetMaterial(0);
    ASSERT_NE(Base, nullptr);
    UMaterialInstanceDynamic* Faded = UMaterialInstanceDynamic::Create(Base, Still);
    Faded->SetScalarParameterValue("Opacity", 0.25f);
    Still->Mesh->SetMaterial(0, Faded);
    UMaterialInstanceDynamic* Tinted = UMaterialInstanceDynamic::Create(Base, Mover);
    Tinted->SetVectorParameterValue("Color", FLinearColor(0.1f, 0.8f, 0.2f, 1.f));
    Mover->Mesh->SetMaterial(0, Tinted);
    ShootScene();
    GameMode()->EnsureCrew();
    Cache()->SetPlayback(true);
    Cache()->SeekTo(0.5f);
    auto* Shown = dynamic_cast<UMaterialInstanceDynamic*>(TrackOf(Still->Mesh)->Proxy->GetMaterial(0));
    ASSERT_NE(Shown, nullptr) << "a scalar alone";
    // The proxy wears an instance of its own, so a later change to the live one cannot alter the
    // replay.
    EXPECT_NE(Shown, Faded);
    // Exactly one override: the copy must not bring in values the live instance never set.
    ASSERT_EQ(Shown->GetOverrides().Scalars.size(), 1u);
    EXPECT_EQ(Shown->GetOverrides().Scalars[0].second, 0.25f);
    Shown = dynamic_cast<UMaterialInstanceDynamic*>(TrackOf(Mover->Mesh)->Proxy->GetMaterial(0));
    ASSERT_NE(Shown, nullptr) << "a colour alone";
    EXPECT_NE(Shown, Tinted);
    ASSERT_EQ(Shown->GetOverrides().Vectors.size(), 1u);
    EXPECT_EQ(Shown->GetOverrides().Vectors[0].second, FLinearColor(0.1f, 0.8f, 0.2f, 1.f));
}

// A key that names no snapshot is treated differently from a state that does not fit: the
// particles stay as they are instead of being cleared.
TEST_F(TakePlayback, AKeyNamingNoSnapshotLeavesTheParticlesAsTheyWere)
{
    ShootAndReplay();
    ARBLTakeCache& TakeCache = *Cache();
    std::vector<FRBLTakeTrack>& Tracks = TakeCache.GetTakeData().Tracks;
    FRBLTakeTrack& Track = Tracks[static_cast<size_t>(TrackOf(Burst) - Tracks.data())];
    auto* Proxy = dynamic_cast<UParticleSystemComponent*>(Track.Proxy);
    ASSERT_NE(Proxy, nullptr);
    TakeCache.SeekTo(Track.Keys[1].Time);
    const int32_t Shown = Proxy->EmitterInstances[0]->ActiveParticles;
    ASSERT_GT(Shown, 0);
    // The two values just outside the valid indices: -1, and the number of snapshots, which is one
    // past the last.
    for (const int32_t Bad : {-1, static_cast<int32_t>(Track.ParticleSnapshots.size())})
    {
        SCOPED_TRACE(Bad);
        Track.Keys[2].ParticleState = Bad;
        TakeCache.SeekTo(Track.Keys[2].Time);
        EXPECT_EQ(Track.ShownKey, 2);
        EXPECT_EQ(Proxy->EmitterInstances[0]->ActiveParticles, Shown);
        // Back to key 1, so that the next round's seek changes keys again and is not passed over
        // as already shown.
        TakeCache.SeekTo(Track.Keys[1].Time);
    }
}

// The switch "RBLFilmSuits" on the command line.
class TakePlaybackInSuits : public TakePlayback
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options = TakePlayback::MakeOptions();
        // Added to the options of the parent fixture. The leading space keeps the switch apart
        // from anything already on the line.
        Options.CommandLine += " -RBLFilmSuits";
        return Options;
    }
};

TEST_F(TakePlaybackInSuits, TheSwitchKeepsTheMarkerSuitsInTheFilm)
{
    OpenScene();
    ARBLTakeCache& TakeCache = *Cache();
    ASSERT_NE(TakeCache.CostumeMesh, nullptr);
    // The console variable is not touched here, and the costume mesh is present, so the switch
    // alone turns the costume off.
    EXPECT_FALSE(TakeCache.UseFilmCostume());
    // The map starts with an entry, so finding it empty proves that the call cleared it.
    std::vector<int32_t> Map{1};
    EXPECT_EQ(TakeCache.ChooseCostumeMesh(TakeCache.SuitMesh, Map, false), TakeCache.SuitMesh);
    EXPECT_TRUE(Map.empty());
}

// A live material made by an actor that is destroyed mid-take, on a mesh that later wears another:
// the wearer keeps it while it wears it, the take keeps it for replay, and a new take lets it go.
TEST_F(TakePlayback, ALiveMaterialReplaysAfterTheActorThatMadeItIsGone)
{
    OpenScene();
    UMaterialInterface* Base = Still->Mesh->GetMaterial(0);
    ASSERT_NE(Base, nullptr);
    // The doomed actor is the outer of the instance, so once that actor is gone the instance lives
    // only as long as something else holds it.
    UMaterialInstanceDynamic* Paint = UMaterialInstanceDynamic::Create(Base, Doomed);
    const FLinearColor Green(0.1f, 0.8f, 0.2f, 1.f);
    Paint->SetVectorParameterValue("Color", Green);
    Still->Mesh->SetMaterial(0, Paint);
    // A weak pointer does not keep the material alive, so the test can watch it without changing
    // the outcome.
    const TWeakObjectPtr<UMaterialInstanceDynamic> WeakPaint(Paint);
    ShootScene(
        [&](int Frame)
        {
            // Frame 250 lies between the end of the maker at 200 and the change of material at
            // 300, when the wearer is still using the instance.
            if (Frame == 250)
            {
                ASSERT_TRUE(WeakPaint.IsValid()) << "worn after its maker went at frame 200";
                EXPECT_EQ(Still->Mesh->GetMaterial(0), Paint);
            }
            if (Frame == 300)
            {
                Still->Mesh->SetMaterial(0, Base);
            }
        });
    // By now the maker is gone and the mesh wears the base again, so the recording is what keeps
    // the instance.
    ASSERT_TRUE(WeakPaint.IsValid()) << "the take keeps what it recorded";
    GameMode()->EnsureCrew();
    Cache()->SetPlayback(true);
    const FRBLTakeTrack& Track = *TrackOf(Still->Mesh);
    ASSERT_NE(Track.Proxy, nullptr);
    // One frame while the maker still existed and one after it went: the replay has to look the
    // same at both.
    for (const int Frame : {100, 250})
    {
        SCOPED_TRACE(Frame);
        Cache()->SeekTo(SampleTimeFrom(Frame));
        auto* Shown = dynamic_cast<UMaterialInstanceDynamic*>(Track.Proxy->GetMaterial(0));
        ASSERT_NE(Shown, nullptr);
        EXPECT_EQ(Shown->GetParent(), Base);
        EXPECT_EQ(Shown->GetVectorParameterValue("Color"), Green);
    }
    Cache()->SeekTo(SampleTimeFrom(350));
    // After the change at frame 300 the recorded material is the plain base, so the proxy shows
    // that very object and no instance of it.
    EXPECT_EQ(Track.Proxy->GetMaterial(0), Base);

    Cache()->StartRecording();
    // The weak pointer is read only after the game has run one more frame with the old take
    // dropped.
    Game().Step(1);
    EXPECT_FALSE(WeakPaint.IsValid()) << "nothing holds it once a new take starts";
}
