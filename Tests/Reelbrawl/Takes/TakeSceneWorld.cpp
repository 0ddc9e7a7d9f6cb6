/*
 * Builds a small world from a JSON map and code-spawned props, then plays a fixed script on it,
 * one engine step per scene frame. OpenScene must come first; ShootScene then starts a take, runs
 * StepScene for each frame and wraps. StepScene makes the frame's changes, steps the engine and
 * notes whether the recorder sampled it, at what time and with which tracks. TrackOf, SampledIn
 * and SampleTimeFrom answer from those notes, so tests can compare the recorded take with what
 * happened on each frame.
 */
#include "TakeSceneWorld.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLSliceDebris.h"
#include "Takes/RBLRecordedSound.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"

#include "Physics/PhysicsModule.h"

#include "Render/ParticleEmitter.h"
#include "Render/ParticleLODLevel.h"
#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/ProceduralMeshComponent.h"
#include "Render/RenderModule.h"

#include "Audio/AudioModule.h"
#include "Audio/SoundAssets.h"
#include "Audio/SoundWave.h"

#include "World/AssetRegistry.h"
#include "World/InstancedStaticMeshComponent.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include <cmath>

namespace
{
// The names matter: Walker and Floor are looked up by name. The floor cube is 10 units thick at
// this scale and centred at -5, so its top lies at Z 0, where the walker stands.
constexpr const char* SceneJson = R"({
    "version": 1,
    "gameMode": "RBLGameMode",
    "actors": [
        {"class": "StaticMeshActor", "name": "Floor", "location": [0, 0, -5], "scale": [20, 20, 0.1],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0]},
        {"class": "RBLEnemy", "name": "Walker", "location": [600, 0, 0], "rotation": [0, 180, 0],
         "properties": {"WeaponType": "None"}}
    ]
})";

constexpr const char* CubePath = "/Engine/BasicShapes/Cube.Cube";
constexpr const char* SpherePath = "/Engine/BasicShapes/Sphere.Sphere";
constexpr const char* StuntPath = "/Game/RBL/Characters/SK_RBL_Stunt.SK_RBL_Stunt";

// The film speed for each scene frame. Tests choose their windows by these limits, so moving one
// also changes expected counts and the film length: frames 100 to 199, for example, add 50/90 s
// instead of 100/90.
float ScaleAt(int Frame)
{
    return Frame < 100 ? 1.f : Frame < 200 ? 0.5f : Frame < 300 ? 0.25f : 1.f;
}

// One emitter that fires a single burst and ends, so the system completes during the scene. Born
// at frame 50, its particles live 0.3 s, about 27 frames at full speed, and are gone before the
// slowdown at frame 100.
UParticleSystem* MakeBurst()
{
    UParticleSystem* System = FAssetRegistry::CreateAsset<UParticleSystem>("/Game/Test/FX/P_TakeBurst.P_TakeBurst");
    UParticleLODLevel* Level = System->AddEmitter(FName("Burst"))->GetLODLevel(0);
    Level->RequiredModule->EmitterDuration = 0.2f;
    Level->RequiredModule->EmitterLoops = 1;
    // No steady rate: with one, particles of different ages would overlap and the end would no
    // longer follow from the burst alone.
    Level->SpawnModule->Rate = {0.f, 0.f};
    Level->SpawnModule->BurstList.push_back({12, -1, 0.f});
    Level->AddModule<UParticleModuleLifetime>()->Lifetime = {0.3f, 0.3f};
    Level->AddModule<UParticleModuleVelocity>()->StartVelocityRadial = {100.f, 200.f};
    return System;
}

ATakeTestPiece* SpawnPiece(UWorld& World, const char* Name, const FVector& Location)
{
    FActorSpawnParameters Params;
    Params.Name = FName(Name);
    // Spawns even where something overlaps, so the placement of the props cannot make one fail to
    // appear.
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    return World.SpawnActor<ATakeTestPiece>(Location, FRotator(0.0, 0.0, 0.0), Params);
}

// The walk: the body moves 1 cm a frame and every bone sways a little with the frame.
void PoseWalker(USkeletalMeshComponent& Body, int Frame)
{
    // Starts from the reference pose each time, so the sway depends on the frame number alone and
    // does not add up over frames.
    std::vector<FTransform> Pose = Body.GetSkeletalMeshAsset()->GetRefSkeleton().ComputeComponentSpaceRefPose();
    const double Swing = 6.0 * std::sin(0.15 * Frame);
    // Bone 0, the root, keeps its place. Odd bones move by Swing and even ones by its opposite; as
    // these are component-space transforms, a parent's shift is not passed on to its children.
    for (size_t Bone = 1; Bone < Pose.size(); ++Bone)
    {
        Pose[Bone].AddToTranslation(FVector(Bone % 2 ? Swing : -Swing, 0.0, 0.0));
    }
    Body.SetComponentSpaceTransforms(Pose);
}
} // namespace

ATakeTestPiece::ATakeTestPiece()
{
    Mesh = CreateDefaultSubobject<UStaticMeshComponent>("Mesh");
    SetRootComponent(Mesh);
    Mesh->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>(CubePath));
    // Without collision the props and the walker passing among them cannot push or block one
    // another, so positions follow the script.
    Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
}

// Starts physics, rendering, audio and then the game module, in that order. Rendering runs in mode
// None and audio on the offline device, so the tests need neither a window nor a sound card.
FGameTestOptions FTakeSceneTest::MakeOptions() const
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
                              [] { FAudioModule::Startup(EAudioDeviceKind::Offline); }, &FReelbrawlModule::Startup};
    return Options;
}

ARBLGameMode* FTakeSceneTest::GameMode() const
{
    return GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
}

// Null while there is no world or no game mode of this class, so it can be called before a map is
// open. OpenScene asserts that both exist.
ARBLTakeCache* FTakeSceneTest::Cache() const
{
    return GameMode() ? GameMode()->TakeCache.Get() : nullptr;
}

void FTakeSceneTest::OpenScene()
{
    ASSERT_TRUE(Game().OpenMapJson(SceneJson, "/Game/Test/L_TakeScene")) << Game().GetLastError();
    Game().Step(1);
    ASSERT_NE(GameMode(), nullptr);
    ASSERT_NE(Cache(), nullptr);
    UWorld& World = *GetWorld();

    FSoundStandInDesc BangSound;
    BangSound.Kind = ESoundStandInKind::NoiseBurst;
    BangSound.Duration = 2.f;
    Bang = FSoundAssets::RegisterStandIn("/Game/Test/Sounds/S_SceneBang.S_SceneBang", BangSound);
    ASSERT_NE(Bang, nullptr);
    BurstTemplate = MakeBurst();
    Still = SpawnPiece(World, "Still", FVector(300.0, -300.0, 50.0));
    Mover = SpawnPiece(World, "Mover", FVector(300.0, -150.0, 50.0));
    MoverStart = Mover->GetActorLocation();
    Flipper = SpawnPiece(World, "Flipper", FVector(300.0, 0.0, 50.0));
    // The same rotation that StepScene sets again at frame 60. The two must stay equal, or that
    // move would add a key.
    Flipper->SetActorRotation(FRotator(0.0, 30.0, 0.0));
    Swapper = SpawnPiece(World, "Swapper", FVector(300.0, 150.0, 50.0));
    Doomed = SpawnPiece(World, "Doomed", FVector(300.0, 300.0, 50.0));
    // Kept apart from the actor, because the tests look up its track after the actor has been
    // destroyed.
    DoomedMesh = Doomed->Mesh;
    Late = SpawnPiece(World, "Late", FVector(450.0, 300.0, 50.0));
    // Hidden through the actor, while Heap's mesh is hidden through the component. The scene
    // covers both ways.
    Late->SetActorHiddenInGame(true);
    Heap = SpawnPiece(World, "Heap", FVector(450.0, -300.0, 0.0));
    Heap->Mesh->SetVisibility(false);
    Rubble = NewObject<UInstancedStaticMeshComponent>(Heap, FName("Rubble"));
    Rubble->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>(CubePath));
    Rubble->SetupAttachment(Heap->GetRootComponent());
    Heap->AddInstanceComponent(Rubble);
    // Registered only after mesh, attachment and owner are set, so the component enters the world
    // complete.
    Rubble->RegisterComponent();
    Rubble->AddInstance(FTransform(FVector(0.0, 0.0, 0.0)));
    Rubble->AddInstance(FTransform(FVector(0.0, 60.0, 0.0)));

    Walker = dynamic_cast<ARBLEnemy*>(World.FindActorByName(FName("Walker")));
    ASSERT_NE(Walker, nullptr);
    WalkerBody = Walker->Body;
    ASSERT_NE(WalkerBody, nullptr);
    WalkerBody->SetSkeletalMesh(FAssetRegistry::Find<USkeletalMesh>(StuntPath));
    ASSERT_NE(WalkerBody->GetSkeletalMeshAsset(), nullptr);
    // The tests index bone 3 in the recorded keys, so a mesh with too few bones has to stop the
    // scene here.
    ASSERT_GT(WalkerBody->GetNumBones(), 10);
}

// Frames should be passed in rising order from 0: later events use what earlier ones made, as when
// frame 240 destroys the debris spawned at frame 10. All changes are made before the engine step,
// so that frame's sample already contains them.
void FTakeSceneTest::StepScene(int Frame)
{
    UWorld& World = *GetWorld();
    ARBLGameMode& GM = *GameMode();
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(&World))
    {
        Time->ForcedTimeScale = ScaleAt(Frame);
    }
    if (Frame >= 320 && Frame < 340)
    {
        // Moves 3 units a frame, from 3 at frame 320 to 60 at frame 339, measured from the stored
        // start so errors do not build up.
        Mover->SetActorLocation(MoverStart + FVector(3.0 * (Frame - 319), 0.0, 0.0));
    }
    if (Frame == 60)
    {
        // Moved to where it stands: the component changes, what it shows does not.
        Flipper->SetActorLocationAndRotation(Flipper->GetActorLocation(), FRotator(0.0, 30.0, 0.0));
    }
    if (Frame == 150)
    {
        Swapper->Mesh->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>(SpherePath));
    }
    if (Frame == 200)
    {
        Doomed->Destroy();
    }
    if (Frame == 120)
    {
        Late->SetActorHiddenInGame(false);
    }
    if (Frame == 300)
    {
        Late->SetActorHiddenInGame(true);
    }
    if (Frame == 100)
    {
        Rubble->AddInstance(FTransform(FVector(0.0, 120.0, 0.0)));
    }
    if (Frame == 250)
    {
        Rubble->UpdateInstanceTransform(0, FTransform(FVector(10.0, 0.0, 20.0)));
    }
    if (Frame == 50)
    {
        Burst = FParticleSpawn::SpawnEmitterAtLocation(&World, BurstTemplate, FVector(500.0, 0.0, 100.0));
        // A second handle that can be asked whether the component still exists. Burst itself
        // serves as the key for finding the track.
        BurstAlive = Burst;
    }
    if (Frame == 10)
    {
        FActorSpawnParameters Params;
        Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
        Debris = World.SpawnActor<ARBLSliceDebris>(FVector(200.0, 0.0, 20.0), FRotator(0.0, 0.0, 0.0), Params);
        Debris->Mesh->CreateMeshSection(0, {FVector(0, 0, 0), FVector(30, 0, 0), FVector(0, 30, 10)}, {0, 1, 2}, {}, {},
                                        {}, {}, false);
        DebrisMesh = Debris->Mesh;
    }
    if (Frame == 240)
    {
        Debris->Destroy();
    }
    if (Frame == 30 || Frame == 400)
    {
        RBLPlaySoundAtLocationRecorded(&World, Bang, FVector(100.0, 0.0, 50.0), 0.8f, 1.2f);
    }
    Walker->SetActorLocation(FVector(600.0 - Frame, 0.0, 0.0));
    PoseWalker(*WalkerBody, Frame);

    // The recorder does not report its samples directly; a longer FrameTimes after the step is the
    // sign that this frame was taken.
    const size_t Before = Cache()->GetTakeData().FrameTimes.size();
    Game().Step(1);
    const FRBLTakeData& Data = Cache()->GetTakeData();
    if (static_cast<int>(Sampled.size()) <= Frame)
    {
        // Frames that were skipped by the caller keep the defaults: not sampled, time -1, no live
        // particles.
        Sampled.resize(static_cast<size_t>(Frame) + 1, false);
        SampleTimes.resize(static_cast<size_t>(Frame) + 1, -1.f);
        BurstLive.resize(static_cast<size_t>(Frame) + 1, false);
    }
    Sampled[static_cast<size_t>(Frame)] = Data.FrameTimes.size() > Before;
    SampleTimes[static_cast<size_t>(Frame)] = Sampled[static_cast<size_t>(Frame)] ? Data.FrameTimes.back() : -1.f;
    BurstLive[static_cast<size_t>(Frame)] = BurstAlive.IsValid() && BurstAlive->GetNumActiveParticles() > 0;
    // Has to run after every step. Once a component is destroyed its weak pointer gives null, and
    // its track number could no longer be learned from the cache.
    for (const auto& [Weak, Index] : Data.TrackIndex)
    {
        if (const UPrimitiveComponent* Component = Weak.Get())
        {
            std::vector<int32_t>& Ids = TrackIds[Component];
            // Adds a number only when it differs from the latest. A component whose mesh is
            // swapped gets a second track, and its list grows from one entry to two.
            if (Ids.empty() || Ids.back() != Index)
            {
                Ids.push_back(Index);
            }
        }
    }
    (void)GM;
}

// Extra runs before the frame's own script, so a test can add changes that the same sample sees.
void FTakeSceneTest::ShootScene(const std::function<void(int Frame)>& Extra)
{
    ARBLGameMode& GM = *GameMode();
    GM.StartTake();
    ASSERT_EQ(GM.Phase, ERBLPhase::Action);
    for (int Frame = 0; Frame < SceneFrames; ++Frame)
    {
        if (Extra)
        {
            Extra(Frame);
        }
        StepScene(Frame);
        ASSERT_EQ(GM.Phase, ERBLPhase::Action) << "the take runs to its wrap, frame " << Frame;
    }
    GM.WrapTake();
    // The wrap frame goes through StepScene as well, so it gets an entry in Sampled like any other
    // frame.
    StepScene(SceneFrames);
    ASSERT_EQ(GM.Phase, ERBLPhase::Wrapped);
    RBLPlaySoundAtLocationRecorded(GetWorld(), Bang, FVector(100.0, 0.0, 50.0), 1.f, 1.f);
    // Steps the engine without noting anything. If the recorder took a frame here, the total would
    // exceed the noted samples and the frame count test would fail.
    Game().Step(1);
}

// Nth counts a component's tracks from 0 in the order they appeared. An unknown component or an
// Nth out of range gives null. The pointer leads into the cache's track list, so it holds only
// until that list grows.
const FRBLTakeTrack* FTakeSceneTest::TrackOf(const UPrimitiveComponent* Component, int Nth) const
{
    const auto Found = TrackIds.find(Component);
    if (Found == TrackIds.end() || Nth < 0 || Nth >= static_cast<int>(Found->second.size()))
    {
        return nullptr;
    }
    return &Cache()->GetTakeData().Tracks[static_cast<size_t>(Found->second[static_cast<size_t>(Nth)])];
}

// Counts sampled frames from First up to but not including Last, and stops at the last frame that
// was run.
int FTakeSceneTest::SampledIn(int First, int Last) const
{
    int Count = 0;
    for (int Frame = First; Frame < Last && Frame < static_cast<int>(Sampled.size()); ++Frame)
    {
        Count += Sampled[static_cast<size_t>(Frame)] ? 1 : 0;
    }
    return Count;
}

// The time at which a change made in the given frame first reaches the recording. If frame 200
// falls between samples and 202 is the next one taken, the result is the time of 202. With no
// later sample it is -1, which no film time can equal, as they start at 0.
float FTakeSceneTest::SampleTimeFrom(int Frame) const
{
    for (int F = Frame; F < static_cast<int>(Sampled.size()); ++F)
    {
        if (Sampled[static_cast<size_t>(F)])
        {
            return SampleTimes[static_cast<size_t>(F)];
        }
    }
    return -1.f;
}
