/*
 * Builds a small film take by hand and compares takes field by field. OpenStage must run first: it
 * loads the stage and finds the crates and game objects that BuildSampleTake then fills with
 * computed keys, logs, edits and cameras. CaptureLive copies that state out of the game mode and
 * take cache into one FLiveTake. Two such copies go to ExpectSameTake, which checks a take that
 * was read back, or to ExpectUntouched, which checks that nothing changed between the captures.
 * The small helpers at the top make keys and snapshots or compare one kind of record.
 */
#include "TakeTestWorld.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLRecordedSound.h"
#include "Takes/RBLTakeCache.h"

#include "Physics/PhysicsModule.h"

#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/ProceduralMeshComponent.h"
#include "Render/RenderModule.h"

#include "Audio/SoundWave.h"

#include "World/AssetRegistry.h"
#include "World/InstancedStaticMeshComponent.h"
#include "World/Material.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/SkeletalMesh.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/FileUtil.h"

#include <cmath>

namespace
{
// OpenStage looks the crates up by these names, and BuildSampleTake finds the cube mesh by the
// path used here, so a change to either has to be made in both places.
constexpr const char* StageJson = R"({
    "version": 1,
    "gameMode": "RBLGameMode",
    "actors": [
        {"class": "StaticMeshActor", "name": "Floor", "location": [0, 0, -5], "scale": [20, 20, 0.1],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0]},
        {"class": "StaticMeshActor", "name": "CrateA", "location": [300, 0, 50],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "StaticMeshActor", "name": "CrateB", "location": [300, 200, 50],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "StaticMeshActor", "name": "CrateC", "location": [300, -200, 50],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}}
    ]
})";

// One frame at 90 frames per second; frame 9 of a take therefore falls at film time 0.1.
constexpr float FrameSeconds = 1.f / 90.f;

// Makes the particle template of the sample take. At 300 particles per second a frame of 1/90 s
// adds 3.3 on average, so particles are alive within the first frames. With a lifetime of 2 s,
// which is 180 frames, none of them dies in a shorter take.
UParticleSystem* MakeSparks()
{
    UParticleSystem* System = FAssetRegistry::CreateAsset<UParticleSystem>("/Game/Test/FX/P_TakeSparks.P_TakeSparks");
    UParticleLODLevel* Level = System->AddEmitter(FName("Sparks"))->GetLODLevel(0);
    Level->RequiredModule->EmitterDuration = 1.f;
    Level->SpawnModule->Rate = {300.f, 300.f};
    Level->AddModule<UParticleModuleLifetime>()->Lifetime = {2.f, 2.f};
    Level->AddModule<UParticleModuleVelocity>()->StartVelocity = {FVector(-60.0, -60.0, 20.0),
                                                                  FVector(60.0, 60.0, 120.0)};
    // A second emitter that stays empty: only emitters with live particles are snapshotted.
    UParticleLODLevel* Quiet = System->AddEmitter(FName("Quiet"))->GetLODLevel(0);
    // With a rate of 0 this emitter has no live particles, so SnapshotParticles has an emitter to
    // skip.
    Quiet->SpawnModule->Rate = {0.f, 0.f};
    return System;
}

// Copies the state of the emitters that have live particles. The result has no emitters when
// nothing is alive, and BuildSampleTake then gives the key no particle state.
FRBLParticleSnapshot SnapshotParticles(const UParticleSystemComponent& Component)
{
    FRBLParticleSnapshot Snapshot;
    for (const auto& Instance : Component.EmitterInstances)
    {
        // An emitter instance can be null as well as empty. Skipping means that a position in
        // Snapshot.Emitters need not match the emitter's place in the component, which is why
        // EmitterIndex is stored with each state.
        if (!Instance || Instance->ActiveParticles <= 0)
        {
            continue;
        }
        FRBLEmitterState State;
        State.EmitterIndex = Instance->EmitterIndex;
        State.ActiveParticles = Instance->ActiveParticles;
        State.ParticleStride = Instance->ParticleStride;
        State.MaxActiveParticles = Instance->MaxActiveParticles;
        State.LODIndex = Instance->CurrentLODLevelIndex;
        State.bEnabled = Instance->bEnabled;
        State.LastDeltaTime = Instance->LastDeltaTime;
        State.Location = Instance->Location;
        State.EmitterToSimulation = Instance->EmitterToSimulation;
        State.SimulationToWorld = Instance->SimulationToWorld;
        State.ParticleBounds = Instance->ParticleBounds;
        // The particle bytes and their indices are copied whole, so the snapshot keeps this
        // frame's particles when the component ticks on.
        State.ParticleData = Instance->ParticleData;
        State.ParticleIndices = Instance->ParticleIndices;
        Snapshot.Emitters.push_back(std::move(State));
    }
    return Snapshot;
}

// Makes a key from the component's current world transform, narrowed to single precision. The key
// is marked visible whatever the component says; a caller that wants a hidden key clears the flag
// afterwards, and adds materials, instances or particle state itself.
FRBLTakeKey KeyOf(const UPrimitiveComponent& Component, float Time)
{
    FRBLTakeKey Key;
    Key.Time = Time;
    Key.Transform = FTransform3f(Component.GetComponentTransform());
    Key.bVisible = true;
    return Key;
}

// Passes when both are the same object. An expected material that is not dynamic has to come back
// as that very object. A dynamic one may come back as a different instance, but its direct parent
// must be the first non-dynamic material up the expected chain.
void ExpectSameMaterial(const UMaterialInterface* Expected, const UMaterialInterface* Actual, const char* Where)
{
    if (Expected == Actual)
    {
        return;
    }
    const auto* ExpectedDynamic = dynamic_cast<const UMaterialInstanceDynamic*>(Expected);
    // A null Expected also lands here, because the cast of null gives null; it then fails, since
    // the equal case has already returned.
    if (!ExpectedDynamic)
    {
        EXPECT_EQ(Expected, Actual) << Where;
        return;
    }
    const auto* ActualDynamic = dynamic_cast<const UMaterialInstanceDynamic*>(Actual);
    ASSERT_NE(ActualDynamic, nullptr) << Where << ": a dynamic material reads back as a dynamic material";
    const UMaterialInterface* ExpectedBase = ExpectedDynamic;
    // Walks up through dynamic parents. For Tint the steps are Tint, Paint, Material, so the
    // material read back must have Material as its direct parent, not Paint.
    while (const auto* D = dynamic_cast<const UMaterialInstanceDynamic*>(ExpectedBase))
    {
        ExpectedBase = D->GetParent();
    }
    EXPECT_EQ(ActualDynamic->GetParent(), ExpectedBase) << Where;
}

// Compares with exact equality and no tolerance, unlike the camera transforms in ExpectSameSetup.
void ExpectSameTransform(const FTransform& A, const FTransform& B, const char* Where)
{
    EXPECT_EQ(A.Rotation, B.Rotation) << Where;
    EXPECT_EQ(A.Translation, B.Translation) << Where;
    EXPECT_EQ(A.Scale3D, B.Scale3D) << Where;
}

// Location and rotation may differ by a tiny tolerance, while the other fields must match exactly.
// The trace adds the camera's index to a failure message, since the fields alone would not tell
// which camera differs.
void ExpectSameSetup(const FRBLCameraSetup& A, const FRBLCameraSetup& B, size_t Index)
{
    SCOPED_TRACE(testing::Message() << "camera " << Index);
    EXPECT_EQ(A.ShotKind, B.ShotKind);
    EXPECT_TRUE(A.Transform.GetLocation().Equals(B.Transform.GetLocation(), 1e-6));
    EXPECT_TRUE(A.Transform.GetRotation().Equals(B.Transform.GetRotation(), 1e-9));
    EXPECT_EQ(A.RigMode, B.RigMode);
    EXPECT_EQ(A.FollowMode, B.FollowMode);
    EXPECT_EQ(A.FollowBlend, B.FollowBlend);
    EXPECT_EQ(A.FieldOfView, B.FieldOfView);
    EXPECT_EQ(A.ZoomMinFov, B.ZoomMinFov);
    EXPECT_EQ(A.ZoomMaxFov, B.ZoomMaxFov);
    EXPECT_EQ(A.ShakeAmount, B.ShakeAmount);
    EXPECT_EQ(A.PushIn, B.PushIn);
    EXPECT_EQ(A.OrbitRadius, B.OrbitRadius);
    EXPECT_EQ(A.OrbitHeight, B.OrbitHeight);
    EXPECT_EQ(A.OrbitSpeed, B.OrbitSpeed);
    EXPECT_EQ(A.OrbitPhase, B.OrbitPhase);
}

// A is the expected state and B the one under test. The two are not interchangeable, because B
// must also have no instance data whatever A holds.
void ExpectSameEmitter(const FRBLEmitterState& A, const FRBLEmitterState& B)
{
    EXPECT_EQ(A.EmitterIndex, B.EmitterIndex);
    EXPECT_EQ(A.ActiveParticles, B.ActiveParticles);
    EXPECT_EQ(A.ParticleStride, B.ParticleStride);
    EXPECT_EQ(A.MaxActiveParticles, B.MaxActiveParticles);
    EXPECT_EQ(A.LODIndex, B.LODIndex);
    EXPECT_EQ(A.bEnabled, B.bEnabled);
    EXPECT_EQ(A.LastDeltaTime, B.LastDeltaTime);
    EXPECT_EQ(A.Location, B.Location);
    EXPECT_EQ(A.EmitterToSimulation, B.EmitterToSimulation);
    EXPECT_EQ(A.SimulationToWorld, B.SimulationToWorld);
    EXPECT_EQ(A.ParticleBounds, B.ParticleBounds);
    // Whether the bounds are valid is checked as a field of its own, in addition to comparing the
    // boxes.
    EXPECT_EQ(A.ParticleBounds.bIsValid, B.ParticleBounds.bIsValid);
    EXPECT_EQ(A.ParticleData, B.ParticleData);
    EXPECT_EQ(A.ParticleIndices, B.ParticleIndices);
    EXPECT_TRUE(B.InstanceData.empty());
}

void ExpectSameSection(const FProcMeshSection& A, const FProcMeshSection& B)
{
    // The sizes must match before the loop, which indexes B with A's count. A failed ASSERT leaves
    // this helper only; the caller carries on with its next section.
    ASSERT_EQ(A.ProcVertexBuffer.size(), B.ProcVertexBuffer.size());
    for (size_t I = 0; I < A.ProcVertexBuffer.size(); ++I)
    {
        const FProcMeshVertex& VA = A.ProcVertexBuffer[I];
        const FProcMeshVertex& VB = B.ProcVertexBuffer[I];
        EXPECT_EQ(VA.Position, VB.Position);
        EXPECT_EQ(VA.Normal, VB.Normal);
        EXPECT_EQ(VA.Tangent.TangentX, VB.Tangent.TangentX);
        EXPECT_EQ(VA.Tangent.bFlipTangentY, VB.Tangent.bFlipTangentY);
        EXPECT_EQ(VA.Color, VB.Color);
        EXPECT_EQ(VA.UV0, VB.UV0);
        EXPECT_EQ(VA.UV1, VB.UV1);
        EXPECT_EQ(VA.UV2, VB.UV2);
        EXPECT_EQ(VA.UV3, VB.UV3);
    }
    EXPECT_EQ(A.ProcIndexBuffer, B.ProcIndexBuffer);
    EXPECT_EQ(A.SectionLocalBox, B.SectionLocalBox);
    EXPECT_EQ(A.SectionLocalBox.bIsValid, B.SectionLocalBox.bIsValid);
    EXPECT_EQ(A.bEnableCollision, B.bEnableCollision);
    EXPECT_EQ(A.bSectionVisible, B.bSectionVisible);
}

// Compares two keys exactly, order included: material slots and their parameters are matched by
// position, so the same parameters in another order count as a difference.
void ExpectSameKey(const FRBLTakeKey& A, const FRBLTakeKey& B)
{
    EXPECT_EQ(A.Time, B.Time);
    EXPECT_EQ(A.Transform, B.Transform);
    EXPECT_EQ(A.bVisible, B.bVisible);
    EXPECT_EQ(A.Bones, B.Bones);
    EXPECT_EQ(A.Instances, B.Instances);
    EXPECT_EQ(A.BoneVisibility, B.BoneVisibility);
    // This is an index into the track's ParticleSnapshots, not the particles themselves;
    // ExpectSameTake compares the snapshots separately.
    EXPECT_EQ(A.ParticleState, B.ParticleState);
    ASSERT_EQ(A.Materials.size(), B.Materials.size());
    for (size_t M = 0; M < A.Materials.size(); ++M)
    {
        ExpectSameMaterial(A.Materials[M].Material, B.Materials[M].Material, "material slot");
        ASSERT_EQ(A.Materials[M].Scalars.size(), B.Materials[M].Scalars.size());
        for (size_t P = 0; P < A.Materials[M].Scalars.size(); ++P)
        {
            EXPECT_EQ(A.Materials[M].Scalars[P].ParameterName, B.Materials[M].Scalars[P].ParameterName);
            EXPECT_EQ(A.Materials[M].Scalars[P].ParameterValue, B.Materials[M].Scalars[P].ParameterValue);
        }
        ASSERT_EQ(A.Materials[M].Vectors.size(), B.Materials[M].Vectors.size());
        for (size_t P = 0; P < A.Materials[M].Vectors.size(); ++P)
        {
            EXPECT_EQ(A.Materials[M].Vectors[P].ParameterName, B.Materials[M].Vectors[P].ParameterName);
            EXPECT_EQ(A.Materials[M].Vectors[P].ParameterValue, B.Materials[M].Vectors[P].ParameterValue);
        }
    }
}
} // namespace

// Lists the modules that a take test starts: physics, then rendering, then the game. The render
// module needs the lambda because its Startup takes parameters, here the mode None.
FGameTestOptions FTakeTest::MakeOptions() const
{
    FGameTestOptions Options;
    Options.CommandLine = "-RBLNoLogos";
    Options.ModuleStartups = {&FPhysicsModule::Startup,
                              []
                              {
                                  FRenderStartupParams Params;
                                  Params.Mode = ERenderMode::None;
                                  FRenderModule::Startup(Params);
                              },
                              &FReelbrawlModule::Startup};
    return Options;
}

// Opens the stage, runs one frame and looks up the crates. A failed ASSERT returns from this
// method only, so a test has to check for a fatal failure before it goes on to BuildSampleTake,
// which uses the game mode, cache and crates without testing them.
void FTakeTest::OpenStage(const char* PackagePath)
{
    ASSERT_TRUE(Game().OpenMapJson(StageJson, PackagePath)) << Game().GetLastError();
    Game().Step(1);
    ASSERT_NE(GameMode(), nullptr);
    ASSERT_NE(Cache(), nullptr);
    // Cleared first, so that opening a second stage does not keep pointers to the crates of the
    // previous one.
    Crates.clear();
    // The order matters: BuildSampleTake gives Crates[0], [1] and [2] different materials and
    // extra components.
    for (const char* Name : {"CrateA", "CrateB", "CrateC"})
    {
        Crates.push_back(dynamic_cast<AStaticMeshActor*>(GetWorld()->FindActorByName(FName(Name))));
        ASSERT_NE(Crates.back(), nullptr) << Name;
    }
}

// Null when there is no world, which Cache relies on to return null in its turn.
ARBLGameMode* FTakeTest::GameMode() const
{
    return GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
}

ARBLTakeCache* FTakeTest::Cache() const
{
    return GameMode() ? GameMode()->TakeCache.Get() : nullptr;
}

// Fills the take cache and game mode as if a take of Frames frames had been shot, edited and
// wrapped. Needs a successful OpenStage. The tracks are laid out as 0 to 2 the crates, 3 the
// instanced rubble, 4 the slice, 5 the enemy body and 6 the sparks. Frames must be large enough
// for a particle to be alive at some frame, or the check after the loop fails.
void FTakeTest::BuildSampleTake(int Frames)
{
    ARBLGameMode& GM = *GameMode();
    ARBLTakeCache& TakeCache = *Cache();
    UWorld* World = GetWorld();

    Material = FAssetRegistry::CreateAsset<UMaterial>("/Game/Test/Materials/M_TakeTest.M_TakeTest");
    Bang = FAssetRegistry::CreateAsset<USoundWave>("/Game/Test/Sounds/S_TakeBang.S_TakeBang");
    Sparks = MakeSparks();
    USkeletalMesh* Body = FAssetRegistry::CreateAsset<USkeletalMesh>("/Game/Test/Characters/SK_TakeBody.SK_TakeBody");
    UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube");
    ASSERT_NE(Cube, nullptr);

    // The dynamic material a crate wears, and one made from it.
    UMaterialInstanceDynamic* Paint = UMaterialInstanceDynamic::Create(Material, Crates[0]);
    Paint->SetScalarParameterValue("Opacity", 0.5f);
    Paint->SetVectorParameterValue("Color", FLinearColor(0.9f, 0.2f, 0.1f, 1.f));
    // Made from another dynamic material on purpose: it gives a chain two levels deep for
    // ExpectSameMaterial to follow.
    UMaterialInstanceDynamic* Tint = UMaterialInstanceDynamic::Create(Paint, Crates[1]);

    // An instanced mesh and a procedural slice on the crates.
    auto* Instanced = NewObject<UInstancedStaticMeshComponent>(Crates[2], FName("Rubble"));
    Instanced->SetStaticMesh(Cube);
    Crates[2]->AddInstanceComponent(Instanced);
    Instanced->RegisterComponent();
    auto* Slice = NewObject<UProceduralMeshComponent>(Crates[1], FName("Slice"));
    Crates[1]->AddInstanceComponent(Slice);
    Slice->RegisterComponent();
    // A single triangle, with the other vertex arrays left empty; the section is copied into the
    // slice's track below.
    Slice->CreateMeshSection(0, {FVector(0, 0, 0), FVector(30, 0, 0), FVector(0, 30, 10)}, {0, 1, 2}, {}, {}, {}, {},
                             true);

    SparksComponent = FParticleSpawn::SpawnEmitterAtLocation(World, Sparks, FVector(250.0, 50.0, 80.0),
                                                             FRotator(0.0, 0.0, 0.0), FVector::OneVector, false);
    ASSERT_NE(SparksComponent, nullptr);

    TakeCache.StartRecording();
    GM.Phase = ERBLPhase::Action;
    GM.LiveLog.Reset();
    // A reference into the cache, not a copy, so what is added here becomes the cache's own take.
    FRBLTakeData& Take = TakeCache.GetTakeData();

    // Returns a reference into Take.Tracks. Adding another track can move the earlier ones in
    // memory, so each returned reference is finished with before the next call, and the frame loop
    // goes through indices instead.
    auto AddTrack = [&Take](UPrimitiveComponent* Component, UObject* Asset) -> FRBLTakeTrack&
    {
        FRBLTakeTrack& Track = Take.Tracks.emplace_back();
        Track.Component = Component;
        Track.Asset = Asset;
        Track.bCastShadow = true;
        return Track;
    };
    for (AStaticMeshActor* Crate : Crates)
    {
        AddTrack(Crate->GetStaticMeshComponent(), Cube);
    }
    Take.Tracks[1].bHeld = true;
    FRBLTakeTrack& RubbleTrack = AddTrack(Instanced, Cube);
    RubbleTrack.bInstanced = true;
    FRBLTakeTrack& SliceTrack = AddTrack(Slice, StaticClass<UProceduralMeshComponent>()->GetDefaultObject());
    // The track gets its own copy of the section, so later changes to the component do not reach
    // it.
    SliceTrack.Sections.push_back(*Slice->GetProcMeshSection(0));
    FRBLTakeTrack& BodyTrack = AddTrack(nullptr, Body); // a body whose component is gone
    BodyTrack.bEnemyBody = true;
    BodyTrack.bCastShadow = false;
    // Read before the track is added, when the size is still 6, which is then the index of the new
    // track.
    const int32_t SparksTrackIndex = static_cast<int32_t>(Take.Tracks.size());
    FRBLTakeTrack& SparksTrack = AddTrack(SparksComponent, Sparks);
    SparksTrack.bEnabled = false;
    // These follow from the order of the AddTrack calls above: three crates, then rubble, slice
    // and body. A track inserted earlier would shift them.
    const int32_t RubbleIndex = 3, SliceIndex = 4, BodyIndex = 5;

    for (int Frame = 0; Frame < Frames; ++Frame)
    {
        const float Time = Frame * FrameSeconds;
        // Keeps the last frame's time after the loop, which becomes the film length: 10 frames end
        // at 9/90, or 0.1 s.
        GM.FilmTime = Time;
        // The particles move on; the world itself is not stepped, so nothing else changes the take.
        SparksComponent->TickComponent(FrameSeconds, LEVELTICK_All, nullptr);
        for (size_t C = 0; C < Crates.size(); ++C)
        {
            // The steps add up, and the rise grows with the frame: after frames 0 to 3 a crate is
            // 0 + 0.25 + 0.5 + 0.75 = 1.5 higher. The move comes before the key is made, so even
            // the first key differs from the stage: CrateA starts at X 300 and is keyed at 303.
            Crates[C]->SetActorLocation(Crates[C]->GetActorLocation() + FVector(3.0 + C, -1.5 * C, 0.25 * Frame));
            FRBLTakeKey Key = KeyOf(*Crates[C]->GetStaticMeshComponent(), Time);
            FRBLMaterialSnapshot Slot;
            // The three crates cover three cases: a dynamic material, a dynamic material made from
            // another one, and a plain material, which gets no parameters.
            Slot.Material = C == 0 ? static_cast<UMaterialInterface*>(Paint)
                                   : (C == 1 ? static_cast<UMaterialInterface*>(Tint) : Material);
            if (C < 2)
            {
                // The changing values go into the key only; Paint itself keeps the opacity of 0.5
                // set above. At frame 10 the key holds 0.6.
                Slot.Scalars.push_back({FName("Opacity"), 0.5f + 0.01f * Frame});
                Slot.Vectors.push_back({FName("Color"), FLinearColor(0.9f, 0.2f, 0.01f * Frame, 1.f)});
            }
            Key.Materials.push_back(Slot);
            Take.Tracks[C].Keys.push_back(std::move(Key));
        }
        // Keyed on every fourth frame with one more instance each time, so this track has fewer
        // keys than the take has frames and their instance counts differ. Frame 8 gives 3
        // instances, at X 0, 10 and 20.
        if (Frame % 4 == 0)
        {
            FRBLTakeKey Key = KeyOf(*Instanced, Time);
            for (int I = 0; I <= Frame / 4; ++I)
            {
                Key.Instances.push_back(FTransform3f(FTransform(FVector(10.0 * I, 2.0 * Frame, 0.0))));
            }
            Take.Tracks[RubbleIndex].Keys.push_back(std::move(Key));
        }
        // Only the first and last frames are keyed, visible at first and hidden at the end. In a
        // take of one frame these are the same frame, and the single key is visible.
        if (Frame == 0 || Frame == Frames - 1)
        {
            FRBLTakeKey Key = KeyOf(*Slice, Time);
            Key.bVisible = Frame == 0;
            Take.Tracks[SliceIndex].Keys.push_back(std::move(Key));
        }
        {
            // Filled in by hand because this track has no component for KeyOf to read. The bones
            // are 20 apart and rise by 0.1 a frame, so bone 2 is at about 41 on frame 10. Bone 3
            // alone has a visibility value of 1; the others have 0.
            FRBLTakeKey Key;
            Key.Time = Time;
            Key.Transform =
                FTransform3f(FTransform(FRotator(0.0, 2.0 * Frame, 0.0), FVector(500.0, 10.0 * Frame, 0.0)));
            Key.bVisible = true;
            for (int Bone = 0; Bone < 5; ++Bone)
            {
                Key.Bones.push_back(FTransform3f(FTransform(FVector(0.0, 0.0, 20.0 * Bone + 0.1f * Frame))));
                Key.BoneVisibility.push_back(static_cast<uint8_t>(Bone == 3 ? 1 : 0));
            }
            Take.Tracks[BodyIndex].Keys.push_back(std::move(Key));
        }
        {
            FRBLTakeTrack& Track = Take.Tracks[static_cast<size_t>(SparksTrackIndex)];
            FRBLTakeKey Key = KeyOf(*SparksComponent, Time);
            FRBLParticleSnapshot Snapshot = SnapshotParticles(*SparksComponent);
            // A frame without live particles stores no snapshot, and its key keeps the default
            // ParticleState.
            if (!Snapshot.Emitters.empty())
            {
                // The size is read before the snapshot is added, so it is the index that the
                // snapshot is about to get; swapping the two lines would point one past it.
                Key.ParticleState = static_cast<int32_t>(Track.ParticleSnapshots.size());
                Track.ParticleSnapshots.push_back(std::move(Snapshot));
            }
            Track.Keys.push_back(std::move(Key));
        }
        Take.FrameTimes.push_back(Time);

        GM.RecordLeadSample(nullptr);
        // The sample just recorded is overwritten with values worked out from the frame number, so
        // samples of different frames can be told apart. This needs RecordLeadSample to have
        // appended one, as back() on an empty track is undefined.
        GM.LiveLog.LeadTrack.back().Head = FVector(0.0, 1.0 * Frame, 170.0);
        GM.LiveLog.LeadTrack.back().HandState = {static_cast<uint8_t>(Frame % 5), 1};
        GM.LiveLog.LeadTrack.back().HandWeapon = {0, 1};
        GM.LiveLog.LeadTrack.back().HandRotation[1] = FQuat(FRotator(10.0, 20.0 * Frame, 0.0));
        // Frames 2, 8, 14 and so on get a sound and a shot. The shot's flag is true on frames 2
        // and 14 and false on 8 and 20, so both values occur once the take is long enough.
        if (Frame % 6 == 2)
        {
            RBLPlaySoundAtLocationRecorded(World, Bang, FVector(300.0, 10.0 * Frame, 40.0), 0.8f, 1.1f);
            GM.LogShot(FVector(0.0, 20.0, 150.0), FVector(1.0, 0.0, 0.0), Frame % 12 == 2);
        }
        // Integer division: a take of 11 frames gets both events at frame 5. They name crates as
        // their actors, which ExpectSameTake requires to be absent from the take under test.
        if (Frame == Frames / 2)
        {
            GM.LogTakeEvent(2, Crates[0], FVector(1.0, 0.0, 0.0), FVector::ZeroVector, 0);
            GM.LogTakeEvent(4, Crates[1], FVector(0.0, 1.0, 0.0), FVector(0.0, -1.0, 0.0), 5);
        }
    }
    // Without a snapshot the particle comparisons would loop over nothing and pass, so the sample
    // must contain at least one.
    ASSERT_GE(Take.Tracks[static_cast<size_t>(SparksTrackIndex)].ParticleSnapshots.size(), 1u);

    // The wrap: the take is whole and its log becomes the take log.
    Take.bRecording = false;
    Take.bComplete = true;
    GM.Phase = ERBLPhase::Wrapped;
    // Copied before LiveLog is reset below, or the take log would be empty. The film length is set
    // on the copy.
    GM.TakeLog = GM.LiveLog;
    GM.TakeLog.FilmLength = GM.FilmTime;
    GM.LiveLog.Reset();
    GM.bLastTakeValid = true;
    // The take number, kills and edits have different values, 3, 2 and 1, so swapping two of them
    // shows up in a comparison.
    GM.LastTakeNumber = 3;
    GM.LastTakeSeconds = GM.FilmTime;
    GM.LastTakeKills = 2;
    GM.LastTakeEdits = 1;
    GM.StartMark = FTransform(FRotator(0.0, 90.0, 0.0), FVector(12.0, -7.0, 0.5));

    // The edit and its cameras.
    GM.Cuts = {{0.05f, 0}, {0.1f, 2}, {0.1f, 1}, {0.2f, 7}};
    // The cuts above include two at the same time, 0.1, whose order has to survive, and one that
    // names camera 7 although the list ends up with four cameras. They are compared entry by
    // entry, as are these speed changes.
    GM.SpeedChanges = {{0.0f, 1.f}, {0.15f, 0.25f}};
    // The first effect is marked as already fired and refers to the sparks track; the second is
    // not fired and has -1 for its track. ExpectSameTake wants the fired mark cleared in the take
    // under test.
    GM.Effects = {{0.12f, 3, FVector(250.0, 50.0, 80.0), 1, SparksTrackIndex},
                  {0.2f, 6, FVector(1.0, 2.0, 3.0), 0, -1}};
    GM.Look = 2;
    GM.BaseSpeed = 0.5f;
    GM.EnsureCrew();
    // The fourth camera below takes index 3, which is right only when the crew has exactly three.
    ASSERT_EQ(GM.Cameras.size(), 3u);
    FActorSpawnParameters Params;
    // Makes the spawn go ahead even when something is in the way.
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    ARBLMovieCamera* Drone =
        World->SpawnActor<ARBLMovieCamera>(FVector(0.0, 0.0, 300.0), FRotator(0.0, 0.0, 0.0), Params);
    ASSERT_NE(Drone, nullptr);
    // Must equal the camera's position in GM.Cameras, as ExpectSameTake checks for each camera.
    Drone->CameraIndex = 3;
    GM.Cameras.emplace_back(Drone);
    for (size_t Index = 0; Index < GM.Cameras.size(); ++Index)
    {
        // Starts from the camera's own setup, so fields not set below keep their values. Several
        // others depend on the index, such as fields of view of 40, 50, 60 and 70, so that cameras
        // in the wrong order are noticed. RigMode is 1 for the fourth camera alone.
        FRBLCameraSetup Setup = GM.Cameras[Index]->GetSetup();
        Setup.ShotKind = static_cast<uint8_t>(Index + 1);
        Setup.Transform = FTransform(FRotator(-10.0, 30.0 * Index, 0.0), FVector(100.0 * Index, -50.0, 160.0));
        Setup.FollowMode = static_cast<int32_t>(Index % 4);
        Setup.FieldOfView = 40.f + 10.f * Index;
        Setup.RigMode = Index == 3 ? 1 : 0;
        Setup.ZoomMinFov = 20.f;
        Setup.ZoomMaxFov = 60.f + Index;
        Setup.ShakeAmount = 0.3f;
        Setup.PushIn = 0.05f * Index;
        Setup.OrbitRadius = 400.f + Index;
        Setup.OrbitHeight = 200.f;
        Setup.OrbitSpeed = -12.f;
        Setup.OrbitPhase = 45.f;
        GM.Cameras[Index]->SetSetup(Setup);
    }
}

// Copies the take, log, edit, cameras and take figures as they are now, for comparison with a
// later capture. Records are copied, but assets, materials and actors are still the same objects,
// which lets ExpectUntouched compare them by address. The game mode and cache must exist.
FLiveTake FTakeTest::CaptureLive() const
{
    FLiveTake Live;
    const ARBLGameMode& GM = *GameMode();
    const ARBLTakeCache& TakeCache = *Cache();
    Live.Data = TakeCache.GetTakeData();
    Live.Log = GM.TakeLog;
    Live.Edit.Cuts = GM.Cuts;
    Live.Edit.SpeedChanges = GM.SpeedChanges;
    Live.Edit.Effects = GM.Effects;
    Live.Edit.Look = GM.Look;
    Live.Edit.BaseSpeed = GM.BaseSpeed;
    for (const auto& Camera : GM.Cameras)
    {
        Live.CameraActors.push_back(Camera.Get());
        // A camera that is gone is kept as a null entry with a default setup, so both lists stay
        // in step with GM.Cameras.
        Live.CameraSetups.push_back(Camera.IsValid() ? Camera->GetSetup() : FRBLCameraSetup());
    }
    Live.ActionArea = GM.StartMark;
    Live.bStatsValid = GM.bLastTakeValid;
    Live.TakeNumber = GM.LastTakeNumber;
    Live.Seconds = GM.LastTakeSeconds;
    Live.Kills = GM.LastTakeKills;
    Live.EditsUsed = GM.LastTakeEdits;
    Live.Retained.assign(TakeCache.Retained.begin(), TakeCache.Retained.end());
    return Live;
}

// Expected is the original and Actual the take under test; the order matters. Besides matching
// Expected, Actual must be in the state of a take not yet shown: no proxies, no swapped costumes,
// no shown key, no event actors and no fired effects. bReadBack adds the check of the retained
// objects.
void ExpectSameTake(const FLiveTake& Expected, const FLiveTake& Actual, bool bReadBack)
{
    const FRBLTakeData& A = Expected.Data;
    const FRBLTakeData& B = Actual.Data;
    EXPECT_EQ(A.bLeadBaked, B.bLeadBaked);
    EXPECT_EQ(A.FrameTimes, B.FrameTimes);
    // Here and below, list sizes are asserted before the loops because these index Actual with
    // Expected's counts.
    ASSERT_EQ(A.Tracks.size(), B.Tracks.size());
    for (size_t T = 0; T < A.Tracks.size(); ++T)
    {
        SCOPED_TRACE(testing::Message() << "track " << T);
        const FRBLTakeTrack& TA = A.Tracks[T];
        const FRBLTakeTrack& TB = B.Tracks[T];
        EXPECT_EQ(TA.Component.Get(), TB.Component.Get());
        EXPECT_EQ(TA.Asset, TB.Asset);
        EXPECT_EQ(TB.Proxy, nullptr);
        EXPECT_EQ(TA.bHeld, TB.bHeld);
        EXPECT_EQ(TA.bInstanced, TB.bInstanced);
        EXPECT_EQ(TA.bEnemyBody, TB.bEnemyBody);
        EXPECT_EQ(TA.bCastShadow, TB.bCastShadow);
        EXPECT_EQ(TA.bEffect, TB.bEffect);
        EXPECT_EQ(TA.bEnabled, TB.bEnabled);
        EXPECT_FALSE(TB.bCostumeSwapped);
        EXPECT_EQ(TB.ShownKey, INT_MIN);
        ASSERT_EQ(TA.Sections.size(), TB.Sections.size());
        for (size_t S = 0; S < TA.Sections.size(); ++S)
        {
            ExpectSameSection(TA.Sections[S], TB.Sections[S]);
        }
        ASSERT_EQ(TA.Keys.size(), TB.Keys.size());
        for (size_t K = 0; K < TA.Keys.size(); ++K)
        {
            SCOPED_TRACE(testing::Message() << "key " << K);
            ExpectSameKey(TA.Keys[K], TB.Keys[K]);
        }
        // Snapshots are compared by position, since the keys refer to them by index.
        ASSERT_EQ(TA.ParticleSnapshots.size(), TB.ParticleSnapshots.size());
        for (size_t P = 0; P < TA.ParticleSnapshots.size(); ++P)
        {
            ASSERT_EQ(TA.ParticleSnapshots[P].Emitters.size(), TB.ParticleSnapshots[P].Emitters.size());
            for (size_t E = 0; E < TA.ParticleSnapshots[P].Emitters.size(); ++E)
            {
                ExpectSameEmitter(TA.ParticleSnapshots[P].Emitters[E], TB.ParticleSnapshots[P].Emitters[E]);
            }
        }
    }
    ASSERT_EQ(A.Sounds.size(), B.Sounds.size());
    for (size_t S = 0; S < A.Sounds.size(); ++S)
    {
        EXPECT_EQ(A.Sounds[S].Time, B.Sounds[S].Time);
        EXPECT_EQ(A.Sounds[S].Sound, B.Sounds[S].Sound);
        EXPECT_EQ(A.Sounds[S].Location, B.Sounds[S].Location);
        EXPECT_EQ(A.Sounds[S].Volume, B.Sounds[S].Volume);
        EXPECT_EQ(A.Sounds[S].Pitch, B.Sounds[S].Pitch);
    }

    EXPECT_EQ(Expected.Log.FilmLength, Actual.Log.FilmLength);
    ASSERT_EQ(Expected.Log.LeadTrack.size(), Actual.Log.LeadTrack.size());
    for (size_t L = 0; L < Expected.Log.LeadTrack.size(); ++L)
    {
        const FRBLLeadSample& SA = Expected.Log.LeadTrack[L];
        const FRBLLeadSample& SB = Actual.Log.LeadTrack[L];
        EXPECT_EQ(SA.FilmTime, SB.FilmTime);
        EXPECT_EQ(SA.TimeScale, SB.TimeScale);
        EXPECT_EQ(SA.Head, SB.Head);
        EXPECT_EQ(SA.ViewYaw, SB.ViewYaw);
        EXPECT_EQ(SA.HandLocation, SB.HandLocation);
        EXPECT_EQ(SA.HandRotation, SB.HandRotation);
        EXPECT_EQ(SA.HandWeapon, SB.HandWeapon);
        EXPECT_EQ(SA.HandState, SB.HandState);
    }
    ASSERT_EQ(Expected.Log.Events.size(), Actual.Log.Events.size());
    for (size_t E = 0; E < Expected.Log.Events.size(); ++E)
    {
        const FRBLTakeEvent& EA = Expected.Log.Events[E];
        const FRBLTakeEvent& EB = Actual.Log.Events[E];
        EXPECT_EQ(EA.Kind, EB.Kind);
        EXPECT_EQ(EA.FilmTime, EB.FilmTime);
        EXPECT_EQ(EA.PointA, EB.PointA);
        EXPECT_EQ(EA.PointB, EB.PointB);
        EXPECT_EQ(EA.bFlag, EB.bFlag);
        EXPECT_EQ(EA.Value, EB.Value);
        // Asked of Actual alone: Expected may still name an actor, as the two events of the sample
        // take do.
        EXPECT_FALSE(EB.Actor.IsValid());
    }

    ASSERT_EQ(Expected.Edit.Cuts.size(), Actual.Edit.Cuts.size());
    for (size_t C = 0; C < Expected.Edit.Cuts.size(); ++C)
    {
        EXPECT_EQ(Expected.Edit.Cuts[C].Time, Actual.Edit.Cuts[C].Time);
        EXPECT_EQ(Expected.Edit.Cuts[C].Camera, Actual.Edit.Cuts[C].Camera);
    }
    ASSERT_EQ(Expected.Edit.SpeedChanges.size(), Actual.Edit.SpeedChanges.size());
    for (size_t C = 0; C < Expected.Edit.SpeedChanges.size(); ++C)
    {
        EXPECT_EQ(Expected.Edit.SpeedChanges[C].Time, Actual.Edit.SpeedChanges[C].Time);
        EXPECT_EQ(Expected.Edit.SpeedChanges[C].Speed, Actual.Edit.SpeedChanges[C].Speed);
    }
    ASSERT_EQ(Expected.Edit.Effects.size(), Actual.Edit.Effects.size());
    for (size_t C = 0; C < Expected.Edit.Effects.size(); ++C)
    {
        const FRBLFilmEffect& FA = Expected.Edit.Effects[C];
        const FRBLFilmEffect& FB = Actual.Edit.Effects[C];
        EXPECT_EQ(FA.Time, FB.Time);
        EXPECT_EQ(FA.Kind, FB.Kind);
        EXPECT_EQ(FA.Location, FB.Location);
        EXPECT_EQ(FA.TrackIndex, FB.TrackIndex);
        // Must be 0 even where Expected has a fired effect, such as the first one of the sample
        // take.
        EXPECT_EQ(FB.bFired, 0);
    }
    EXPECT_EQ(Expected.Edit.Look, Actual.Edit.Look);
    EXPECT_EQ(Expected.Edit.BaseSpeed, Actual.Edit.BaseSpeed);

    ASSERT_EQ(Expected.CameraSetups.size(), Actual.CameraSetups.size());
    for (size_t C = 0; C < Expected.CameraSetups.size(); ++C)
    {
        ExpectSameSetup(Expected.CameraSetups[C], Actual.CameraSetups[C], C);
        // Asserted before the next line reads the camera's index through this pointer.
        ASSERT_NE(Actual.CameraActors[C], nullptr);
        EXPECT_EQ(Actual.CameraActors[C]->CameraIndex, static_cast<int32_t>(C));
    }
    ExpectSameTransform(Expected.ActionArea, Actual.ActionArea, "action area");
    // Does not look at Expected, so a capture without valid figures fails here even when both
    // sides agree.
    EXPECT_TRUE(Actual.bStatsValid);
    EXPECT_EQ(Expected.TakeNumber, Actual.TakeNumber);
    EXPECT_EQ(Expected.Seconds, Actual.Seconds);
    EXPECT_EQ(Expected.Kills, Actual.Kills);
    EXPECT_EQ(Expected.EditsUsed, Actual.EditsUsed);

    if (!bReadBack)
    {
        return;
    }
    // Every object the read take refers to is retained.
    auto IsRetained = [&Actual](const UObject* Object)
    { return !Object || std::find(Actual.Retained.begin(), Actual.Retained.end(), Object) != Actual.Retained.end(); };
    // Checks track assets, key materials and sounds. A null reference counts as retained, since
    // there is nothing to hold; the tracks' components are not asked about.
    for (const FRBLTakeTrack& Track : B.Tracks)
    {
        EXPECT_TRUE(IsRetained(Track.Asset));
        for (const FRBLTakeKey& Key : Track.Keys)
        {
            for (const FRBLMaterialSnapshot& Slot : Key.Materials)
            {
                EXPECT_TRUE(IsRetained(Slot.Material));
            }
        }
    }
    for (const FRBLTakeSound& Sound : B.Sounds)
    {
        EXPECT_TRUE(IsRetained(Sound.Sound));
    }
}

// Checks identity first, by comparing addresses, and then leaves the values to ExpectSameTake. As
// that function wants tracks without a proxy or shown key, both captures have to be made while the
// take is not being shown.
void ExpectUntouched(const FLiveTake& Before, const FLiveTake& After)
{
    // Same records, and the very same objects: no camera spawned or destroyed, no object swapped.
    EXPECT_EQ(Before.Data.bComplete, After.Data.bComplete);
    EXPECT_EQ(Before.Data.bRecording, After.Data.bRecording);
    ASSERT_EQ(Before.Data.Tracks.size(), After.Data.Tracks.size());
    for (size_t T = 0; T < Before.Data.Tracks.size(); ++T)
    {
        // The smaller key count keeps the loop inside both lists; a difference in the counts is
        // reported later by ExpectSameTake.
        for (size_t K = 0; K < std::min(Before.Data.Tracks[T].Keys.size(), After.Data.Tracks[T].Keys.size()); ++K)
        {
            for (size_t M = 0; M < Before.Data.Tracks[T].Keys[K].Materials.size(); ++M)
            {
                // Compared by address because ExpectSameMaterial would also accept a different
                // dynamic instance with the right parent.
                EXPECT_EQ(Before.Data.Tracks[T].Keys[K].Materials[M].Material,
                          After.Data.Tracks[T].Keys[K].Materials[M].Material);
            }
        }
    }
    EXPECT_EQ(Before.CameraActors, After.CameraActors);
    EXPECT_EQ(Before.Retained, After.Retained);
    EXPECT_EQ(Before.bStatsValid, After.bStatsValid);
    ASSERT_EQ(Before.Log.Events.size(), After.Log.Events.size());
    ASSERT_EQ(Before.Edit.Effects.size(), After.Edit.Effects.size());
    // The rest field by field, once the fields a read leaves out are matched up.
    FLiveTake Expected = Before;
    // Both sides are copied, so the changes below do not touch the captures passed in.
    FLiveTake Copy = After;
    for (size_t E = 0; E < Expected.Log.Events.size(); ++E)
    {
        // The actors are compared here and then cleared on both sides, because ExpectSameTake
        // fails on any event that still has one.
        EXPECT_EQ(Expected.Log.Events[E].Actor, Copy.Log.Events[E].Actor);
        Expected.Log.Events[E].Actor = nullptr;
        Copy.Log.Events[E].Actor = nullptr;
    }
    for (size_t E = 0; E < Expected.Edit.Effects.size(); ++E)
    {
        // The same treatment for the fired marks: compared as they are, then set to the 0 that
        // ExpectSameTake demands.
        EXPECT_EQ(Expected.Edit.Effects[E].bFired, Copy.Edit.Effects[E].bFired);
        Expected.Edit.Effects[E].bFired = 0;
        Copy.Edit.Effects[E].bFired = 0;
    }
    // The real values were compared above; ExpectSameTake insists on true, so a capture without
    // valid figures would fail otherwise.
    Copy.bStatsValid = true;
    ExpectSameTake(Expected, Copy, false);
}

// Creates the folder inside the test's temporary directory and returns its path, without a slash
// at the end.
std::string MakeTestFolder(const FGameTestWorld& Game, const char* Name)
{
    const std::string Folder = Game.GetTempDir() + "/" + Name;
    FFileUtil::MakeDirectory(Folder, true);
    return Folder;
}
