// The recorder's rules component by component: what each new key, copied slice section and emitter
// state adds to the byte estimate the sampler thins its frames by, and what counts as shown.
#include "TakeSceneWorld.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLShellPool.h"
#include "SceneFlow/RBLGameMode.h"
#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLSliceDebris.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"

#include "Render/ParticleEmitter.h"
#include "Render/ParticleLODLevel.h"
#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/ProceduralMeshComponent.h"

#include "World/AssetRegistry.h"
#include "World/InstancedStaticMeshComponent.h"
#include "World/Material.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/SkeletalMeshComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// Fixture for the recorder tests: each test opens the shared scene, changes its actors and hands
// them to the take cache, either one component at a time through RecordComponent or the whole
// world through RecordFrame. Results are read back from the cache's take data, so the two helpers
// reduce it to a byte difference and a newest-track lookup. Times are passed in by hand in both
// routes, which lets a test name the exact key it expects.
class TakeRecorderRules : public FTakeSceneTest
{
protected:
    // What recording Component alone adds to the estimate (a new track's first key).
    int64_t BytesOf(UPrimitiveComponent* Component)
    {
        // A reference, not a copy: BytesUsed is read again after the recording, and the difference
        // is the cost.
        FRBLTakeData& Take = Cache()->GetTakeData();
        const int64_t Before = Take.BytesUsed;
        // The time is 0.5 on every call, so a second call for the same component measures what a
        // change adds and not what passing time adds. A first call also includes whatever starting
        // the track costs, such as a slice's copied sections.
        Cache()->RecordComponent(Component, 0.5f, false);
        return Take.BytesUsed - Before;
    }
    // The last track of Component, or null.
    const FRBLTakeTrack* LastTrackOf(const UPrimitiveComponent* Component) const
    {
        // The pointer handed back points into this vector. Recording that starts another track can
        // move the elements, so look the track up again after such a call instead of keeping the
        // pointer.
        const std::vector<FRBLTakeTrack>& Tracks = Cache()->GetTakeData().Tracks;
        // The walk runs backwards because one component can own several tracks: a slice that is
        // cut again ends its old track and starts another. The newest one is the one still being
        // written.
        for (auto Track = Tracks.rbegin(); Track != Tracks.rend(); ++Track)
        {
            if (Track->Component.Get() == Component)
            {
                // Turns the reverse iterator into a plain pointer to the element.
                return &*Track;
            }
        }
        return nullptr;
    }
};

// Expected sizes are built from counts read off the live components, so the test holds for any
// mesh or skeleton the scene uses; the fixed costs are written out as numbers.
TEST_F(TakeRecorderRules, EachKeyCountsItsArraysByTheTable)
{
    OpenScene();
    GameMode()->StartTake();
    const int64_t Slots = Still->Mesh->GetNumMaterials();
    // With zero slots the 40-byte term would vanish and the equalities below would pass without
    // testing it. With one slot a plain mesh key comes to 144 + 40 = 184 bytes.
    ASSERT_GE(Slots, 1) << "the cube has a material slot, so the 40 bytes a slot count";

    // A plain mesh: 144 + 40 a material slot.
    EXPECT_EQ(BytesOf(Still->Mesh), 144 + 40 * Slots);

    // Instances: 48 each (2 here).
    ASSERT_EQ(Rubble->GetInstanceCount(), 2);
    // Two instances and one slot would give 144 + 96 + 40 = 280 bytes.
    EXPECT_EQ(BytesOf(Rubble), 144 + 48 * 2 + 40 * Rubble->GetNumMaterials());

    // A skinned body: 48 a bone and 1 a bone-visibility state.
    const int64_t Bones = WalkerBody->GetNumBones();
    const int64_t BodyBytes = BytesOf(WalkerBody);
    // The body's track is the last one because the call above has just started it. The pointer is
    // good only until another track is added, so it is used up before the next BytesOf.
    const FRBLTakeTrack* Body = &Cache()->GetTakeData().Tracks.back();
    ASSERT_EQ(static_cast<int64_t>(Body->Keys.back().Bones.size()), Bones);
    // The visibility count is taken from the recorded key itself, so this part checks that the
    // states are charged at one byte each, not how many there should be. A body of 20 bones, 20
    // states and one slot would cost 144 + 960 + 20 + 40 = 1164 bytes.
    const int64_t Visibility = static_cast<int64_t>(Body->Keys.back().BoneVisibility.size());
    EXPECT_EQ(BodyBytes, 144 + 48 * Bones + Visibility + 40 * WalkerBody->GetNumMaterials());

    // A dynamic material: 36 a scalar, 48 a vector parameter, on top of its slot.
    UMaterialInterface* Base = Mover->Mesh->GetMaterial(0);
    // The dynamic material is created from this one, so the slot must already hold a material.
    ASSERT_NE(Base, nullptr);
    UMaterialInstanceDynamic* Paint = UMaterialInstanceDynamic::Create(Base, Mover);
    Paint->SetScalarParameterValue("Opacity", 0.5f);
    Paint->SetScalarParameterValue("Intensity", 2.f);
    Paint->SetVectorParameterValue("Color", FLinearColor(0.9f, 0.2f, 0.1f, 1.f));
    Mover->Mesh->SetMaterial(0, Paint);
    // With one slot the sum is 144 + 40 + 72 + 48 = 304 bytes: the two scalars add 72 and the one
    // vector 48. The material must be set before this first recording, or the key would not carry
    // its parameters.
    EXPECT_EQ(BytesOf(Mover->Mesh), 144 + 40 * Mover->Mesh->GetNumMaterials() + 36 * 2 + 48 * 1);

    // A second key of the same track counts again; an unchanged one counts nothing.
    Flipper->SetActorLocation(Flipper->GetActorLocation() + FVector(5.0, 0.0, 0.0));
    // Serves as the yardstick for the later key. For a plain mesh, starting the track costs
    // nothing beyond the key, which is why the two can be compared for equality.
    const int64_t FirstKey = BytesOf(Flipper->Mesh);
    // Neither the mesh nor the time differs from the call before, so no key is written and the
    // estimate stays where it was.
    EXPECT_EQ(BytesOf(Flipper->Mesh), 0);
    Flipper->SetActorLocation(Flipper->GetActorLocation() + FVector(5.0, 0.0, 0.0));
    EXPECT_EQ(BytesOf(Flipper->Mesh), FirstKey);
}

// Covers the two costs that depend on copied buffers. The slice is measured through its track, the
// emitter state by calling RecordParticleState directly with the test's own list and counter.
TEST_F(TakeRecorderRules, ASliceCountsItsSectionsAndAnEmitterStateItsBuffers)
{
    OpenScene();
    GameMode()->StartTake();
    // A slice of 4 vertices and 6 indices: 152 a vertex and 4 an index, once, when its track starts.
    FActorSpawnParameters Params;
    // AlwaysSpawn keeps an overlap at the chosen spot from refusing the actor, which would leave a
    // null pointer and end the test.
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    auto* Slice = GetWorld()->SpawnActor<ARBLSliceDebris>(FVector(200.0, 0.0, 20.0), FRotator(0.0, 0.0, 0.0), Params);
    ASSERT_NE(Slice, nullptr);
    Slice->Mesh->CreateMeshSection(0, {FVector(0, 0, 0), FVector(30, 0, 0), FVector(0, 30, 0), FVector(30, 30, 0)},
                                   {0, 1, 2, 2, 1, 3}, {}, {}, {}, {}, false);
    // The sections cost 152 * 4 + 4 * 6 = 632 bytes; with one material slot the first key adds
    // 184, which makes 816.
    const int64_t SliceBytes = BytesOf(Slice->Mesh);
    const int64_t SliceKey = 144 + 40 * Slice->Mesh->GetNumMaterials();
    EXPECT_EQ(SliceBytes, 152 * 4 + 4 * 6 + SliceKey);
    // The move is needed to get a second key at all, since an unchanged slice would add zero and
    // say nothing about the sections.
    Slice->SetActorLocation(FVector(210.0, 0.0, 20.0));
    EXPECT_EQ(BytesOf(Slice->Mesh), SliceKey) << "later keys do not copy the sections again";

    // An emitter state: 432 + its particle buffer + its instance payload + 2 an index.
    UParticleSystemComponent* Burst =
        FParticleSpawn::SpawnEmitterAtLocation(GetWorld(), BurstTemplate, FVector(500.0, 0.0, 100.0));
    ASSERT_NE(Burst, nullptr);
    Game().Step(2);
    // The burst needs a step or two to emit. With no live particle there would be no emitter state
    // to measure.
    ASSERT_GT(Burst->GetNumActiveParticles(), 0);
    std::vector<FRBLParticleSnapshot> Snapshots;
    // Starts at 7 instead of 0 to show that the call adds to the counter it is given and does not
    // overwrite it.
    int64_t Bytes = 7;
    ASSERT_EQ(Cache()->RecordParticleState(Burst, Snapshots, Bytes), 0);
    ASSERT_EQ(Snapshots.size(), 1u);
    ASSERT_EQ(Snapshots[0].Emitters.size(), 1u);
    const FRBLEmitterState& State = Snapshots[0].Emitters[0];
    // Without indices the 2-byte term would be zero and go untested. Twelve of them, for instance,
    // add 24 bytes.
    ASSERT_GT(State.ParticleIndices.size(), 0u);
    // The copied buffer is sized by MaxActiveParticles and not by the number alive, so a sparse
    // emitter costs as much here as a full one.
    EXPECT_EQ(State.ParticleData.size(), static_cast<size_t>(State.ParticleStride) * State.MaxActiveParticles);
    EXPECT_EQ(Bytes, 7 + 432 + static_cast<int64_t>(State.ParticleData.size()) +
                         static_cast<int64_t>(State.InstanceData.size()) +
                         2 * static_cast<int64_t>(State.ParticleIndices.size()));
}

// Runs three kinds of component through the same cycle of empty, filled and, for two of them,
// empty again. An empty one must not start a track, but one that becomes empty must close its
// track with a hidden key.
TEST_F(TakeRecorderRules, AMeshWithNothingToShowStartsNoTrackAndEndsOne)
{
    OpenScene();
    ARBLTakeCache& TakeCache = *Cache();
    float Time = 0.f;
    // Records Component once more; whether its last key (if any) is visible.
    auto Record = [&](UPrimitiveComponent* Component)
    {
        // Time moves on by 0.1 at every call, so successive keys of a component get rising times.
        Time += 0.1f;
        TakeCache.RecordComponent(Component, Time, false);
        const FRBLTakeTrack* Track = LastTrackOf(Component);
        // False means either no track or a hidden last key. The checks on LastTrackOf beside the
        // calls tell the two apart.
        return Track && !Track->Keys.empty() && Track->Keys.back().bVisible;
    };

    // Instances: none, then one, then none again.
    auto* Pile = NewObject<UInstancedStaticMeshComponent>(Heap, FName("Pile"));
    Pile->SetStaticMesh(Rubble->GetStaticMesh());
    Heap->AddInstanceComponent(Pile);
    Pile->RegisterComponent();
    EXPECT_FALSE(Record(Pile));
    EXPECT_EQ(LastTrackOf(Pile), nullptr) << "no instances: no track";
    Pile->AddInstance(FTransform(FVector(0.0, 0.0, 10.0)));
    EXPECT_TRUE(Record(Pile));
    Pile->ClearInstances();
    EXPECT_FALSE(Record(Pile));
    // One key showing the single instance and one hidden key closing the track; the recording made
    // before any instance existed left nothing behind.
    EXPECT_EQ(LastTrackOf(Pile)->Keys.size(), 2u);

    // A slice whose only section was cleared shows nothing; with vertices again it does.
    FActorSpawnParameters Params;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    auto* Slice = GetWorld()->SpawnActor<ARBLSliceDebris>(FVector(200.0, 0.0, 20.0), FRotator(0.0, 0.0, 0.0), Params);
    ASSERT_NE(Slice, nullptr);
    const std::vector<FVector> Triangle = {FVector(0, 0, 0), FVector(30, 0, 0), FVector(0, 30, 0)};
    Slice->Mesh->CreateMeshSection(0, Triangle, {0, 1, 2}, {}, {}, {}, {}, false);
    // Clearing keeps the section's entry, so the number of sections stays 1. Whether there is
    // something to show has to be judged by the vertices in the sections.
    Slice->Mesh->ClearMeshSection(0);
    ASSERT_EQ(Slice->Mesh->GetNumSections(), 1) << "a cleared section stays as an empty entry";
    EXPECT_FALSE(Record(Slice->Mesh));
    EXPECT_EQ(LastTrackOf(Slice->Mesh), nullptr);
    Slice->Mesh->CreateMeshSection(0, Triangle, {0, 1, 2}, {}, {}, {}, {}, false);
    EXPECT_TRUE(Record(Slice->Mesh));

    // A particle system with no live particle, then live ones, then none once the burst is over.
    UParticleSystemComponent* Burst = FParticleSpawn::SpawnEmitterAtLocation(
        GetWorld(), BurstTemplate, FVector(500.0, 0.0, 100.0), FRotator(0.0, 0.0, 0.0), FVector::OneVector, false);
    ASSERT_NE(Burst, nullptr);
    // The component has just been spawned and has not been stepped, so it exists with nothing
    // alive. It is read again after the burst is over and therefore has to outlive its own
    // particles.
    ASSERT_EQ(Burst->GetNumActiveParticles(), 0);
    EXPECT_FALSE(Record(Burst));
    EXPECT_EQ(LastTrackOf(Burst), nullptr);
    Game().Step(2);
    ASSERT_GT(Burst->GetNumActiveParticles(), 0);
    EXPECT_TRUE(Record(Burst));
    // Long enough for every particle of the burst to die, which the next assertion confirms before
    // the hidden key is expected.
    Game().Step(60);
    ASSERT_EQ(Burst->GetNumActiveParticles(), 0);
    EXPECT_FALSE(Record(Burst));
}

// Three cases that a check on the transform alone would miss or get wrong. Components are recorded
// directly, so no take has to be started.
TEST_F(TakeRecorderRules, WhatChangesWithoutMovingStillAddsKeys)
{
    OpenScene();
    ARBLTakeCache& TakeCache = *Cache();
    // A standing body adds a key at every sample, unchanged or not.
    TakeCache.RecordComponent(WalkerBody, 0.1f, false);
    // Nothing about the body differs from the sample before except the time, yet a key is added. A
    // plain mesh treated the same way would add none.
    TakeCache.RecordComponent(WalkerBody, 0.2f, false);
    ASSERT_NE(LastTrackOf(WalkerBody), nullptr);
    EXPECT_EQ(LastTrackOf(WalkerBody)->Keys.size(), 2u);
    // The mark belongs to the track and is set for the enemy's skinned body; the carried mesh at
    // the end of the test shows that having the enemy as owner is not enough.
    EXPECT_TRUE(LastTrackOf(WalkerBody)->bEnemyBody);

    // A dynamic material's parameters change without the mesh noticing: each change is a key.
    UMaterialInstanceDynamic* Glow = UMaterialInstanceDynamic::Create(Still->Mesh->GetMaterial(0), Still);
    Glow->SetScalarParameterValue("Intensity", 1.f);
    Still->Mesh->SetMaterial(0, Glow);
    TakeCache.RecordComponent(Still->Mesh, 0.1f, false);
    // The value is set on the material and no function of the mesh is called. The recorder can
    // find the change only by comparing parameters with those in the last key.
    Glow->SetScalarParameterValue("Intensity", 3.f);
    TakeCache.RecordComponent(Still->Mesh, 0.2f, false);
    const FRBLTakeTrack* Lit = LastTrackOf(Still->Mesh);
    ASSERT_NE(Lit, nullptr);
    ASSERT_EQ(Lit->Keys.size(), 2u);
    ASSERT_EQ(Lit->Keys[1].Materials[0].Scalars.size(), 1u);
    // The second key holds the value as it was when sampled, 3, and not the 1 the first recording
    // saw.
    EXPECT_EQ(Lit->Keys[1].Materials[0].Scalars[0].ParameterValue, 3.f);

    // Another mesh an enemy carries is not his body.
    auto* Carried = NewObject<UStaticMeshComponent>(Walker, FName("Carried"));
    Carried->SetStaticMesh(Still->Mesh->GetStaticMesh());
    Walker->AddInstanceComponent(Carried);
    Carried->RegisterComponent();
    TakeCache.RecordComponent(Carried, 0.1f, false);
    ASSERT_NE(LastTrackOf(Carried), nullptr);
    EXPECT_FALSE(LastTrackOf(Carried)->bEnemyBody);
}

// Shoots the same kind of long take twice, first in a built scene and then in a generated one, and
// compares how many of 90 engine frames become samples.
TEST_F(TakeRecorderRules, ALongGeneratedTakeKeepsItsFramesAThirtiethOfAFilmSecondApart)
{
    OpenScene();
    ARBLGameMode& GM = *GameMode();
    // Only a generated location thins a long take.
    GM.FilmSeconds = 80.f;
    GM.StartTake();
    for (int Frame = 0; Frame < 90; ++Frame)
    {
        StepScene(Frame);
    }
    EXPECT_EQ(SampledIn(0, 90), 90) << "a long take of a built scene";
    // Set before StartTake, so the second take runs as a generated one from its first frame.
    // FilmSeconds keeps its 80 from above.
    GM.bGeneratedLevel = true;
    GM.StartTake();
    // At time scale 0.5 (scene frames 100 to 199) a film thirtieth is six engine frames.
    for (int Frame = 100; Frame < 190; ++Frame)
    {
        StepScene(Frame);
    }
    const std::vector<float>& Frames = Cache()->GetTakeData().FrameTimes;
    // Ninety engine frames at one sample in six give 90 / 6 = 15. The margin of one allows for
    // where the first sample falls.
    EXPECT_NEAR(SampledIn(100, 190), 15, 1);
    // Begins at 2 so that the gap between the first two samples is left out of the check; from the
    // second sample on, the spacing has to hold.
    for (size_t Index = 2; Index < Frames.size(); ++Index)
    {
        // The factor 0.999 leaves room for float rounding: a gap of 0.03330 passes although a
        // thirtieth is 0.03333.
        EXPECT_GE(Frames[Index] - Frames[Index - 1], (1.f / 30.f) * 0.999f) << "frame " << Index;
    }
}

// Checks the two reasons for refusing to save, then a take that satisfies both conditions. A
// refusal must also leave the output empty.
TEST_F(TakeRecorderRules, OnlyAWholeTakeWithTwoLeadSamplesIsSaved)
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
    // Filled beforehand so that the empty check proves the refused save cleared the buffer, and
    // not just that nothing was written to it.
    std::vector<uint8_t> Bytes{1, 2, 3};
    EXPECT_FALSE(Cache()->SaveTakeToBytes(Bytes)) << "a cut take";
    EXPECT_TRUE(Bytes.empty());

    ShootScene();
    ASSERT_TRUE(Cache()->IsTakeComplete());
    ASSERT_GT(GM.TakeLog.LeadTrack.size(), 2u);
    // The take was complete a moment ago and stays so; cutting the lead track down to one entry
    // isolates that condition.
    GM.TakeLog.LeadTrack.resize(1);
    Bytes = {1, 2, 3};
    EXPECT_FALSE(Cache()->SaveTakeToBytes(Bytes)) << "one lead sample";
    EXPECT_TRUE(Bytes.empty());
    // Pushing a vector's own element is allowed by the standard even when the vector has to grow.
    // The copy then gets a film time of its own, so the two samples are not identical.
    GM.TakeLog.LeadTrack.push_back(GM.TakeLog.LeadTrack.front());
    GM.TakeLog.LeadTrack.back().FilmTime = 0.5f;
    // The same take is accepted once a second lead sample is there, so the count is looked at on
    // each save and the earlier refusal leaves no lasting mark.
    EXPECT_TRUE(Cache()->SaveTakeToBytes(Bytes)) << "two";
    EXPECT_FALSE(Bytes.empty());
}

// The actors are tested as spawned, with no flag set by the test, so the answer has to come from
// what kind of actor each one is.
TEST_F(TakeRecorderRules, RoundsShellsDoorsAndDebrisAreRecordedWhateverTheirFlags)
{
    OpenScene();
    FActorSpawnParameters Params;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    UWorld& World = *GetWorld();
    const AActor* Always[] = {
        World.SpawnActor<ARBLProjectile>(FVector(0.0, 0.0, 100.0), FRotator(0.0, 0.0, 0.0), Params),
        World.SpawnActor<ARBLShellPool>(FVector(0.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), Params),
        World.SpawnActor<ARBLDoor>(FVector(800.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), Params),
        World.SpawnActor<ARBLSliceDebris>(FVector(200.0, 0.0, 20.0), FRotator(0.0, 0.0, 0.0), Params),
    };
    for (const AActor* Actor : Always)
    {
        ASSERT_NE(Actor, nullptr);
        EXPECT_TRUE(ARBLTakeCache::IsRecordableOwner(Actor)) << Actor->GetName();
    }
}

// The shortest take tried here: one frame, the wrap, and one more frame. The frame stepped after
// WrapTake still counts, which is what brings the total to two.
TEST_F(TakeRecorderRules, AWrapOnTheSecondFrameIsAWholeTake)
{
    OpenScene();
    ARBLGameMode& GM = *GameMode();
    GM.StartTake();
    StepScene(0);
    GM.WrapTake();
    StepScene(1);
    EXPECT_EQ(Cache()->GetTakeData().FrameTimes.size(), 2u);
    EXPECT_TRUE(Cache()->IsTakeComplete());
}

// Puts one unrelated tag on two meshes, one the recorder normally skips and one it normally
// records, and expects both to be treated as if the tag were not there.
TEST_F(TakeRecorderRules, OnlyTheHeldTagMakesAHeldTrack)
{
    OpenScene();
    GameMode()->StartTake();
    // Another tag neither records a mesh nobody records nor makes a recorded one held.
    AActor* Floor = GetWorld()->FindActorByName(FName("Floor"));
    ASSERT_NE(Floor, nullptr);
    auto* FloorMesh = dynamic_cast<UPrimitiveComponent*>(Floor->GetRootComponent());
    ASSERT_NE(FloorMesh, nullptr);
    FloorMesh->ComponentTags.push_back(FName("RBLPostEffect"));
    Still->Mesh->ComponentTags.push_back(FName("RBLPostEffect"));
    // Both tags are in place before this first frame, so a wrong reading of them would show in the
    // tracks it starts.
    Cache()->RecordFrame(0.f);
    EXPECT_EQ(LastTrackOf(FloorMesh), nullptr);
    ASSERT_NE(LastTrackOf(Still->Mesh), nullptr);
    EXPECT_FALSE(LastTrackOf(Still->Mesh)->bHeld);
}

// Follows three meshes whose shown content changes: one loses its mesh, one gets new geometry, and
// one changes while hidden. The first two need a hidden key at the moment of the change, the last
// needs none.
TEST_F(TakeRecorderRules, AMeshThatLosesItsAssetOrGeometryEndsItsTrack)
{
    OpenScene();
    ARBLTakeCache& TakeCache = *Cache();
    GameMode()->StartTake();
    FActorSpawnParameters Params;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    auto* Slice = GetWorld()->SpawnActor<ARBLSliceDebris>(FVector(200.0, 0.0, 20.0), FRotator(0.0, 0.0, 0.0), Params);
    ASSERT_NE(Slice, nullptr);
    Slice->Mesh->CreateMeshSection(0, {FVector(0, 0, 0), FVector(30, 0, 0), FVector(0, 30, 0)}, {0, 1, 2}, {}, {}, {},
                                   {}, false);
    TakeCache.RecordFrame(0.f);
    const FRBLTakeTrack* First = LastTrackOf(Slice->Mesh);
    ASSERT_NE(First, nullptr);
    // Kept as an index because the next frame starts a track for the recut slice, which can move
    // the vector and leave the pointer dangling.
    const size_t FirstIndex = static_cast<size_t>(First - TakeCache.GetTakeData().Tracks.data());

    // The mesh taken away: a hidden key, the replay shows nothing there.
    Swapper->Mesh->SetStaticMesh(nullptr);
    // The slice cut again: its old track ends and a new one keeps the new geometry.
    Slice->Mesh->CreateMeshSection(0, {FVector(0, 0, 0), FVector(20, 0, 0), FVector(0, 20, 0), FVector(20, 20, 0)},
                                   {0, 1, 2, 2, 1, 3}, {}, {}, {}, {}, false);
    TakeCache.RecordFrame(0.1f);
    const FRBLTakeTrack* Emptied = LastTrackOf(Swapper->Mesh);
    ASSERT_NE(Emptied, nullptr);
    // A visible key at 0 and the hidden one at 0.1.
    ASSERT_EQ(Emptied->Keys.size(), 2u);
    EXPECT_FALSE(Emptied->Keys[1].bVisible);
    EXPECT_EQ(Emptied->Keys[1].Time, 0.1f);
    // Looked up by index, since a search by component would now find the newer track of the same
    // slice.
    const FRBLTakeTrack& Old = TakeCache.GetTakeData().Tracks[FirstIndex];
    ASSERT_EQ(Old.Keys.size(), 2u);
    EXPECT_FALSE(Old.Keys[1].bVisible);
    const FRBLTakeTrack* Recut = LastTrackOf(Slice->Mesh);
    // Compares addresses within one vector; no track is added between the two lookups, so both
    // stay valid.
    ASSERT_NE(Recut, &Old);
    ASSERT_EQ(Recut->Sections.size(), 1u);
    // Four vertices belong to the second cut. A track still holding the first cut would have
    // three.
    EXPECT_EQ(Recut->Sections[0].ProcVertexBuffer.size(), 4u);

    // A hidden mesh that changes its mesh ends nothing more: its track already ended hidden.
    Late->SetActorHiddenInGame(false);
    TakeCache.RecordFrame(0.2f);
    Late->SetActorHiddenInGame(true);
    TakeCache.RecordFrame(0.3f);
    UStaticMesh* Sphere = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Sphere.Sphere");
    ASSERT_NE(Sphere, nullptr);
    Late->Mesh->SetStaticMesh(Sphere);
    TakeCache.RecordFrame(0.4f);
    const FRBLTakeTrack* LateTrack = LastTrackOf(Late->Mesh);
    ASSERT_NE(LateTrack, nullptr);
    // Shown at 0.2 and hidden at 0.3. The frame at 0.4 sees a different mesh on a hidden actor and
    // adds nothing.
    EXPECT_EQ(LateTrack->Keys.size(), 2u);
}

// The recorder passes over an actor none of whose components changed since its last look: each
// kind of change brings it back into the frame it happens in.
TEST_F(TakeRecorderRules, AnActorLeftStillIsRecordedAgainOnceItChanges)
{
    OpenScene();
    ARBLTakeCache& TakeCache = *Cache();
    GameMode()->StartTake();
    // Left untracked before the first frame so that it has no track yet; a track appearing later
    // can then only come from turning it back on.
    Swapper->bTracked = false;
    // Filled in by one case's change and read by that case's check. The lambdas capture the
    // variable by reference, so they see the component once it exists.
    UStaticMeshComponent* Added = nullptr;
    TakeCache.RecordFrame(0.f);
    // The second frame finds nothing changed, so the recorder has settled into passing these
    // actors over before the changes are made.
    TakeCache.RecordFrame(0.1f);
    ASSERT_EQ(LastTrackOf(Swapper->Mesh), nullptr);
    ASSERT_EQ(LastTrackOf(Late->Mesh), nullptr);

    // Pairs a change with the check that it was recorded. The two are kept apart because all
    // changes are made first and one shared frame then has to pick them all up.
    struct FCase
    {
        const char* Name;
        std::function<void()> Change;
        std::function<bool()> IsRecorded;
    };
    // Null when there is no track or no key, so a missing recording fails its case by name instead
    // of crashing the test.
    const auto LastKey = [this](const UPrimitiveComponent* Component) -> const FRBLTakeKey*
    {
        const FRBLTakeTrack* Track = LastTrackOf(Component);
        return Track && !Track->Keys.empty() ? &Track->Keys.back() : nullptr;
    };
    // Each case works on a different actor, so one change cannot bring another case's actor back
    // into view. Times are compared exactly because the frame is recorded with the same float
    // literal, 0.2.
    const std::vector<FCase> Cases = {
        {"moved", [this] { Still->SetActorLocation(Still->GetActorLocation() + FVector(5.0, 0.0, 0.0)); },
         [&] { return LastKey(Still->Mesh) && LastKey(Still->Mesh)->Time == 0.2f; }},
        {"shown", [this] { Late->SetActorHiddenInGame(false); },
         [&] { return LastKey(Late->Mesh) && LastKey(Late->Mesh)->bVisible; }},
        {"tracked again", [this] { Swapper->bTracked = true; },
         [&] { return LastKey(Swapper->Mesh) && LastKey(Swapper->Mesh)->Time == 0.2f; }},
        {"a mesh added",
         [&]
         {
             Added = NewObject<UStaticMeshComponent>(Mover);
             Added->SetupAttachment(Mover->GetRootComponent());
             Added->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube"));
             Mover->AddInstanceComponent(Added);
             Added->RegisterComponent();
         },
         [&] { return LastKey(Added) && LastKey(Added)->Time == 0.2f; }},
        {"unregistered", [this] { Flipper->Mesh->UnregisterComponent(); },
         [&] { return LastKey(Flipper->Mesh) && !LastKey(Flipper->Mesh)->bVisible; }},
    };
    for (const FCase& Case : Cases)
    {
        Case.Change();
    }
    // One frame for all five changes: a recorder that noticed a change a frame late would fail
    // here.
    TakeCache.RecordFrame(0.2f);
    for (const FCase& Case : Cases)
    {
        EXPECT_TRUE(Case.IsRecorded()) << Case.Name;
    }
    // Nothing changed after that: the next frame adds no key to the still ones.
    const FRBLTakeTrack* StillTrack = LastTrackOf(Still->Mesh);
    ASSERT_NE(StillTrack, nullptr);
    const size_t Keys = StillTrack->Keys.size();
    TakeCache.RecordFrame(0.3f);
    // The track is looked up again instead of reusing the pointer, which would be stale if the
    // frame had added a track.
    EXPECT_EQ(LastTrackOf(Still->Mesh)->Keys.size(), Keys);
}

// What the recorder knows of an actor is kept by the actor's place in the world's list: an actor
// that moves up into a freed place is not taken for the one that was there, even when their
// change counts match.
TEST_F(TakeRecorderRules, AnActorMovedUpTheListIsNotTakenForTheOneBefore)
{
    // The setup makes two actors look alike to a recorder that compares change counts alone: First
    // is moved once before it goes, and Second is moved once after it has taken over the place.
    OpenScene();
    ARBLTakeCache& TakeCache = *Cache();
    GameMode()->StartTake();
    FActorSpawnParameters Params;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    auto* First = GetWorld()->SpawnActor<ATakeTestPiece>(FVector(0.0, 600.0, 50.0), FRotator(0.0, 0.0, 0.0), Params);
    auto* Second = GetWorld()->SpawnActor<ATakeTestPiece>(FVector(0.0, 700.0, 50.0), FRotator(0.0, 0.0, 0.0), Params);
    ASSERT_TRUE(First && Second);
    // Puts First one move ahead. If both start at a count of n, First is now at n + 1, and Second
    // reaches the same n + 1 with its own move further down.
    First->SetActorLocation(FVector(0.0, 650.0, 50.0));
    TakeCache.RecordFrame(0.f);
    TakeCache.RecordFrame(0.1f);
    // Read before Destroy, since First must not be touched once its memory has been released.
    const uint32_t FirstSeen = First->GetComponentsRevision();
    First->Destroy();
    // Destroying alone may leave the entry in the list; freeing the destroyed actors is the step
    // that lets Second move up before the next frame.
    GetWorld()->FreeDestroyedActors();
    Second->SetActorLocation(FVector(0.0, 750.0, 50.0));
    ASSERT_EQ(Second->GetComponentsRevision(), FirstSeen) << "the case shown: the counts match";
    TakeCache.RecordFrame(0.2f);
    const FRBLTakeTrack* Track = LastTrackOf(Second->Mesh);
    ASSERT_NE(Track, nullptr);
    // One key from the frame at 0 and one from 0.2. At 0.1 Second had not moved, so there is none
    // for it.
    ASSERT_EQ(Track->Keys.size(), 2u);
    EXPECT_EQ(Track->Keys[1].Time, 0.2f);
    EXPECT_EQ(Track->Keys[1].Transform.Translation.Y, 750.f);
}

// A dynamic material's parameters change without any change the component counts: an actor
// showing one is never passed over, whatever its other components.
TEST_F(TakeRecorderRules, AStillActorWithLiveParametersIsAlwaysLookedAt)
{
    OpenScene();
    ARBLTakeCache& TakeCache = *Cache();
    GameMode()->StartTake();
    FActorSpawnParameters Params;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    auto* Piece = GetWorld()->SpawnActor<ATakeTestPiece>(FVector(0.0, 600.0, 50.0), FRotator(0.0, 0.0, 0.0), Params);
    ASSERT_NE(Piece, nullptr);
    UMaterialInstanceDynamic* Glow = UMaterialInstanceDynamic::Create(Piece->Mesh->GetMaterial(0), Piece);
    ASSERT_NE(Glow, nullptr);
    // Set before the first frame, so the recorder meets the live material from its first look at
    // the actor.
    Piece->Mesh->SetMaterial(0, Glow);
    // A still mesh after the painted one, so that the last component the walk sees has settled.
    auto* Cap = NewObject<UStaticMeshComponent>(Piece);
    Cap->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube"));
    Cap->SetupAttachment(Piece->GetRootComponent());
    Piece->AddInstanceComponent(Cap);
    // Registered after the painted mesh. A recorder that let the last component decide for the
    // whole actor would settle on this still cap and miss the material.
    ASSERT_TRUE(Cap->RegisterComponent());
    TakeCache.RecordFrame(0.f);
    // Gives the recorder a frame without any change, after which an actor without live parameters
    // would be passed over.
    TakeCache.RecordFrame(0.1f);
    const uint32_t Before = Piece->GetComponentsRevision();
    Glow->SetScalarParameterValue("Intensity", 3.f);
    // Guards the setup: if setting a parameter did raise the count, the key below would prove
    // nothing about materials.
    ASSERT_EQ(Piece->GetComponentsRevision(), Before) << "the case shown: nothing counted";
    TakeCache.RecordFrame(0.2f);
    const FRBLTakeTrack* Track = LastTrackOf(Piece->Mesh);
    ASSERT_NE(Track, nullptr);
    ASSERT_FALSE(Track->Keys.empty());
    const FRBLTakeKey& Last = Track->Keys.back();
    EXPECT_EQ(Last.Time, 0.2f);
    ASSERT_EQ(Last.Materials.size(), 1u);
    ASSERT_EQ(Last.Materials[0].Scalars.size(), 1u);
    EXPECT_EQ(Last.Materials[0].Scalars[0].ParameterValue, 3.f);
}

// Sets the byte count by hand to the budget and then one above it, to pin down on which side of
// the limit the overflow begins.
TEST_F(TakeRecorderRules, AFrameThatLeavesTheBudgetFullIsNotAnOverflow)
{
    OpenScene();
    ARBLTakeCache& TakeCache = *Cache();
    GameMode()->StartTake();
    // Nothing on the stage adds a key: the body and the heap of instances are out of sight.
    Walker->SetActorHiddenInGame(true);
    Heap->SetActorHiddenInGame(true);
    TakeCache.RecordFrame(0.f);
    // The first frames use up the opening keys of everything in the scene, so the frames after
    // them cost nothing and BytesUsed stays where the test puts it.
    TakeCache.RecordFrame(0.1f);
    FRBLTakeData& Take = TakeCache.GetTakeData();
    Take.BytesUsed = RBLTakeByteBudget;
    TakeCache.RecordFrame(0.2f);
    // Confirms that the frame added no bytes. One key more would have gone over the budget and
    // made the next check fail for another reason.
    ASSERT_EQ(Take.BytesUsed, RBLTakeByteBudget);
    EXPECT_FALSE(Take.bOverflow);
    Take.BytesUsed = RBLTakeByteBudget + 1;
    // This frame adds no bytes either; being one byte over when it is recorded is enough to raise
    // the flag.
    TakeCache.RecordFrame(0.3f);
    EXPECT_TRUE(Take.bOverflow);
    const size_t Frames = Take.FrameTimes.size();
    TakeCache.RecordFrame(0.4f);
    EXPECT_EQ(Take.FrameTimes.size(), Frames) << "no frame once over";
}

// Records one mesh at four times, hidden for the middle two. All of it has to land in a single
// track, with the repeated hidden sample adding no key.
TEST_F(TakeRecorderRules, AMeshShownAgainAfterHidingGoesOnShowing)
{
    OpenScene();
    ARBLTakeCache& TakeCache = *Cache();
    TakeCache.RecordComponent(Still->Mesh, 0.1f, false);
    Still->SetActorHiddenInGame(true);
    TakeCache.RecordComponent(Still->Mesh, 0.2f, false);
    TakeCache.RecordComponent(Still->Mesh, 0.3f, false);
    Still->SetActorHiddenInGame(false);
    TakeCache.RecordComponent(Still->Mesh, 0.4f, false);
    const FRBLTakeTrack* Track = LastTrackOf(Still->Mesh);
    ASSERT_NE(Track, nullptr);
    // The keys lie at 0.1, 0.2 and 0.4. The sample at 0.3 found the mesh hidden as before and left
    // no key.
    ASSERT_EQ(Track->Keys.size(), 3u) << "shown, hidden once, shown again";
    EXPECT_FALSE(Track->Keys[1].bVisible);
    EXPECT_TRUE(Track->Keys[2].bVisible);
    EXPECT_EQ(Track->Keys[2].Time, 0.4f);
}

TEST_F(TakeRecorderRules, ASnapshotKeepsOnlyEmittersWithLiveParticles)
{
    OpenScene();
    // Two emitters: a burst of 12 living 0.3 s and a single spark living 0.05 s.
    UParticleSystem* System = FAssetRegistry::CreateAsset<UParticleSystem>("/Game/Test/FX/P_TwoBursts.P_TwoBursts");
    // Both emitters are set up alike except for name, count and lifetime. The continuous rate is
    // zero, so the burst is their one source of particles and nothing new appears once it has
    // fired.
    for (const auto& [Name, Count, Life] : {std::tuple{"Long", 12, 0.3f}, std::tuple{"Spark", 1, 0.05f}})
    {
        UParticleLODLevel* Level = System->AddEmitter(FName(Name))->GetLODLevel(0);
        Level->RequiredModule->EmitterDuration = 0.2f;
        Level->RequiredModule->EmitterLoops = 1;
        Level->SpawnModule->Rate = {0.f, 0.f};
        Level->SpawnModule->BurstList.push_back({Count, -1, 0.f});
        Level->AddModule<UParticleModuleLifetime>()->Lifetime = {Life, Life};
    }
    UParticleSystemComponent* Effect = FParticleSpawn::SpawnEmitterAtLocation(
        GetWorld(), System, FVector(500.0, 0.0, 100.0), FRotator(0.0, 0.0, 0.0), FVector::OneVector, false);
    ASSERT_NE(Effect, nullptr);
    Game().Step(2);
    ASSERT_EQ(Effect->EmitterInstances.size(), 2u);
    // Shows that the spark did live before it is expected to be gone; otherwise an emitter that
    // never fired would pass just as well.
    ASSERT_GT(Effect->EmitterInstances[1]->ActiveParticles, 0);
    Game().Step(12); // the spark is out, the burst lives on
    ASSERT_GT(Effect->EmitterInstances[0]->ActiveParticles, 0);
    ASSERT_EQ(Effect->EmitterInstances[1]->ActiveParticles, 0);
    // The dead emitter still has its particle buffer, so a recorder that looked at the buffer
    // instead of ActiveParticles would keep it.
    ASSERT_FALSE(Effect->EmitterInstances[1]->ParticleData.empty());
    std::vector<FRBLParticleSnapshot> Snapshots;
    int64_t Bytes = 0;
    Cache()->RecordParticleState(Effect, Snapshots, Bytes);
    ASSERT_EQ(Snapshots.size(), 1u);
    ASSERT_EQ(Snapshots[0].Emitters.size(), 1u);
    // The state names its emitter by index within the component, here 0 for the long burst, so it
    // can be matched up although the other emitter was left out.
    EXPECT_EQ(Snapshots[0].Emitters[0].EmitterIndex, 0);
}

// An effect track is simulated in advance in steps of a sixtieth of a second, and its keys are
// timed from the start time passed in, here 1.
TEST_F(TakeRecorderRules, AnEffectThatEndsAtOnceStillGetsThreeSteps)
{
    OpenScene();
    ARBLTakeCache& TakeCache = *Cache();
    UParticleSystem* Empty = FAssetRegistry::CreateAsset<UParticleSystem>("/Game/Test/FX/P_Nothing.P_Nothing");
    const int32_t Index = TakeCache.AddEffectTrack(Empty, FVector(0.0, 0.0, 50.0), 1.f);
    // Checked before the cast: a negative index turned into size_t would become a huge one.
    ASSERT_GE(Index, 0);
    const FRBLTakeTrack& Track = TakeCache.GetTakeData().Tracks[static_cast<size_t>(Index)];
    ASSERT_EQ(Track.Keys.size(), 4u) << "steps 0, 1 and 2, then the closing key";
    // Step 2 falls at 1 + 2/60, about 1.0333, and the closing key one step later at 1.05.
    EXPECT_FLOAT_EQ(Track.Keys[2].Time, 1.f + 2.f / 60.f);
    EXPECT_FLOAT_EQ(Track.Keys[3].Time, 1.f + 3.f / 60.f);

    // Step 0 is the effect as placed, before it has run: the burst comes with the first step.
    const int32_t Burst = TakeCache.AddEffectTrack(BurstTemplate, FVector(0.0, 0.0, 50.0), 1.f);
    // A fresh reference for the new track. The earlier one may dangle, since adding this track can
    // move the vector, and it is not used past this point.
    const FRBLTakeTrack& Placed = TakeCache.GetTakeData().Tracks[static_cast<size_t>(Burst)];
    ASSERT_GE(Placed.Keys.size(), 3u);
    EXPECT_FALSE(Placed.Keys[0].bVisible);
    EXPECT_TRUE(Placed.Keys[1].bVisible);
}

// Tries to release tracks by indices that must be refused, then releases real effect tracks and
// checks that the byte count falls by exactly what they cost.
TEST_F(TakeRecorderRules, OnlyAnEnabledEffectTrackIsReleased)
{
    OpenScene();
    ARBLTakeCache& TakeCache = *Cache();
    TakeCache.RecordComponent(Still->Mesh, 0.1f, false);
    const int32_t Effect = TakeCache.AddEffectTrack(BurstTemplate, FVector(0.0, 0.0, 50.0), 1.f);
    // The recorded mesh holds place 0, so the effect gets place 1. The indices in the loop below
    // rely on this.
    ASSERT_EQ(Effect, 1);
    const FRBLTakeData& Take = TakeCache.GetTakeData();
    const int64_t Bytes = Take.BytesUsed;
    const size_t Keys = Take.Tracks[1].Keys.size();
    // Copied before the release, to have the track's cost at hand for the final sum.
    const int64_t EffectBytes = Take.Tracks[1].TrackBytes;
    ASSERT_GT(EffectBytes, 0);
    // One index below the range, one just past its end, and one that is valid but belongs to a
    // recorded mesh.
    for (const int32_t Index : {-1, 2, 0})
    {
        SCOPED_TRACE(Index);
        TakeCache.RemoveEffectTrack(Index);
        EXPECT_EQ(Take.BytesUsed, Bytes);
        EXPECT_EQ(Take.Tracks[0].Keys.size(), 1u) << "a recorded track is no effect";
        EXPECT_TRUE(Take.Tracks[0].bEnabled);
        EXPECT_EQ(Take.Tracks[1].Keys.size(), Keys);
    }
    TakeCache.RemoveEffectTracks();
    // The keys are gone but the entry stays in the list, so later indices do not shift: the next
    // effect gets 2, not 1.
    EXPECT_TRUE(Take.Tracks[1].Keys.empty());
    // A released track gets no proxy again when the proxies are built for a new effect.
    ASSERT_EQ(TakeCache.AddEffectTrack(BurstTemplate, FVector(0.0, 0.0, 50.0), 2.f), 2);
    EXPECT_EQ(Take.Tracks[1].Proxy, nullptr);
    EXPECT_NE(Take.Tracks[2].Proxy, nullptr);
    TakeCache.RemoveEffectTrack(2);
    EXPECT_EQ(Take.Tracks[0].Keys.size(), 1u);
    // The second effect has given back all it added, so the total differs from the starting count
    // by the first effect's bytes alone.
    EXPECT_EQ(Take.BytesUsed, Bytes - EffectBytes);
}
} // namespace
