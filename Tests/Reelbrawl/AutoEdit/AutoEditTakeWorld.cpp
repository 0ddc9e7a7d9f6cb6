/*
 * Builds and shoots the scripted take that the AutoEdit tests share, and compares edit plans.
 * OpenStage loads the map and finds the cast, ShootTake then plays the kills, the entrance and the
 * shot frame by frame through the real game mode, and ShootAndEnterCutting runs both and switches
 * the phase. The steps must come in that order, because ShootTake uses the cast pointers that
 * OpenStage fills. The plan comparison stands apart from the fixture and is exact, with no
 * tolerance.
 */
#include "AutoEditTakeWorld.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLEditPlan.h"
#include "Takes/RBLTakeCache.h"

#include "Player/RBLPlayerPawn.h"

#include "Physics/PhysicsModule.h"

#include "Render/RenderModule.h"

#include "Audio/AudioModule.h"

#include "World/AssetRegistry.h"
#include "World/SkeletalMesh.h"
#include "World/World.h"

#include <cstring>

namespace
{
// The cube is 100 cm wide, so the floor's top lies at Z 0 and the wall fills Y 50 to 70, from X
// -600 to 1500. The enemies' yaws turn them toward the lead at the origin: Alpha, at (300, -300),
// needs 135 degrees.
constexpr const char* StageJson = R"({
    "version": 1,
    "gameMode": "RBLGameMode",
    "actors": [
        {"class": "StaticMeshActor", "name": "Floor", "location": [0, 0, -5], "scale": [40, 40, 0.1],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "StaticMeshActor", "name": "Wall", "location": [450, 60, 200], "scale": [21, 0.2, 4],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0]},
        {"class": "RBLEnemy", "name": "Alpha", "location": [300, -300, 92], "rotation": [0, 135, 0],
         "properties": {"WeaponType": "None"}},
        {"class": "RBLEnemy", "name": "Bravo", "location": [500, 0, 92], "rotation": [0, 180, 0],
         "properties": {"WeaponType": "None"}},
        {"class": "RBLEnemy", "name": "Charlie", "location": [600, -150, 92], "rotation": [0, 165, 0],
         "properties": {"WeaponType": "None"}}
    ]
})";

constexpr const char* StuntPath = "/Game/RBL/Characters/SK_RBL_Stunt.SK_RBL_Stunt";

// Standing in the reference pose, or lying flat: every bone brought down to 15 cm above the floor.
void Pose(USkeletalMeshComponent& Body, bool bLying)
{
    // Starts from a fresh reference pose on every call, so flattening never builds up from frame
    // to frame.
    std::vector<FTransform> Bones = Body.GetSkeletalMeshAsset()->GetRefSkeleton().ComputeComponentSpaceRefPose();
    if (bLying)
    {
        // Bones are in component space, so the floor lies below zero by the component's height: at
        // a height of 90 cm it is -90, and the bones go to -75. X and Y are kept.
        const double Floor = -Body.GetComponentLocation().Z;
        for (FTransform& Bone : Bones)
        {
            FVector At = Bone.GetTranslation();
            At.Z = Floor + 15.0;
            Bone.SetTranslation(At);
        }
    }
    Body.SetComponentSpaceTransforms(Bones);
}

void ExpectSameSetup(const FRBLCameraSetup& A, const FRBLCameraSetup& B)
{
    EXPECT_EQ(A.ShotKind, B.ShotKind);
    EXPECT_EQ(A.Transform.GetLocation(), B.Transform.GetLocation());
    EXPECT_EQ(A.Transform.GetRotation().X, B.Transform.GetRotation().X);
    EXPECT_EQ(A.Transform.GetRotation().Y, B.Transform.GetRotation().Y);
    EXPECT_EQ(A.Transform.GetRotation().Z, B.Transform.GetRotation().Z);
    EXPECT_EQ(A.Transform.GetRotation().W, B.Transform.GetRotation().W);
    EXPECT_EQ(A.RigMode, B.RigMode);
    EXPECT_EQ(A.FollowMode, B.FollowMode);
    EXPECT_EQ(A.FollowBlend, B.FollowBlend);
    EXPECT_EQ(A.FieldOfView, B.FieldOfView);
    // Compares eight floats in a row starting at ZoomMinFov, so those fields must stay adjacent in
    // the struct. Being bitwise, it tells 0 from -0, unlike the comparisons above.
    EXPECT_EQ(std::memcmp(&A.ZoomMinFov, &B.ZoomMinFov, 8 * sizeof(float)), 0) << "the eight motion values";
}
} // namespace

FGameTestOptions FAutoEditTakeTest::MakeOptions() const
{
    FGameTestOptions Options;
    Options.CommandLine = "-RBLNoLogos";
    Options.ModuleStartups = {&FPhysicsModule::Startup, [] { FAudioModule::Startup(EAudioDeviceKind::Offline); },
                              &FReelbrawlModule::Startup};
    if (StartsRenderer())
    {
        // Inserting at begin() + 1 starts the renderer after physics and before audio and the game
        // module.
        Options.ModuleStartups.insert(Options.ModuleStartups.begin() + 1,
                                      []
                                      {
                                          FRenderStartupParams Params;
                                          Params.Mode = ERenderMode::None;
                                          FRenderModule::Startup(Params);
                                      });
    }
    return Options;
}

ARBLGameMode* FAutoEditTakeTest::GameMode() const
{
    return GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
}

ARBLTakeCache* FAutoEditTakeTest::Cache() const
{
    return GameMode() ? GameMode()->TakeCache.Get() : nullptr;
}

void FAutoEditTakeTest::OpenStage()
{
    ASSERT_TRUE(Game().OpenMapJson(StageJson, "/Game/Test/L_AutoEditStage")) << Game().GetLastError();
    Game().Step(1);
    ASSERT_NE(GameMode(), nullptr);
    ASSERT_NE(Cache(), nullptr);
    const char* Names[3] = {"Alpha", "Bravo", "Charlie"};
    for (size_t Index = 0; Index < Cast.size(); ++Index)
    {
        // The cast gives null both for a missing actor and for one of another class, so the assert
        // below covers both.
        Cast[Index] = dynamic_cast<ARBLEnemy*>(GetWorld()->FindActorByName(FName(Names[Index])));
        ASSERT_NE(Cast[Index], nullptr) << Names[Index];
        Cast[Index]->Body->SetSkeletalMesh(FAssetRegistry::Find<USkeletalMesh>(StuntPath));
        // Pose reads the skeleton through this asset without a null check, so a mesh that was not
        // found has to stop the test here.
        ASSERT_NE(Cast[Index]->Body->GetSkeletalMeshAsset(), nullptr);
    }
}

void FAutoEditTakeTest::ShootTake()
{
    ARBLGameMode& GM = *GameMode();
    GM.StartTake();
    ASSERT_EQ(GM.Phase, ERBLPhase::Action);
    for (ARBLEnemy* Enemy : Cast)
    {
        // With the actors and their bodies not ticking, their own behaviour cannot move or animate
        // them away from what the loop sets.
        Enemy->SetActorTickEnabled(false);
        Enemy->Body->SetComponentTickEnabled(false);
    }
    Cast[2]->SetActorHiddenInGame(true);
    URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(GetWorld());
    ASSERT_NE(Time, nullptr);
    for (int Frame = 0; Frame < TakeFrames; ++Frame)
    {
        // Set again before every step, so that 450 frames at 90 per second remain a take of 5 s.
        Time->ForcedTimeScale = 1.f;
        if (Frame == CharlieEntersFrame)
        {
            Cast[2]->SetActorHiddenInGame(false);
        }
        if (Frame == AlphaKillFrame)
        {
            // The kill is reported before the step of the same frame in which the body first lies
            // down, so the logged kill and the recorded pose agree.
            GM.NotifyEnemyKilled(Cast[0]);
        }
        if (Frame == BravoKillFrame)
        {
            GM.NotifyEnemyKilled(Cast[1]);
        }
        if (Frame == ShotFrame)
        {
            const ARBLPlayerPawn* Lead = RBLGetPlayerPawn(GetWorld());
            GM.LogShot(Lead->GetHeadLocation(), FVector(1.0, 0.0, 0.0), false);
        }
        for (size_t Index = 0; Index < Cast.size(); ++Index)
        {
            // The location is set before the pose, because Pose works out the floor from the
            // body's current height.
            Cast[Index]->SetActorLocation(Marks[Index]);
            // The kill frame itself counts as down: Alpha stands through frame 179 and lies from
            // 180 on. Charlie, index 2, stays standing.
            const bool bDown = (Index == 0 && Frame >= AlphaKillFrame) || (Index == 1 && Frame >= BravoKillFrame);
            Pose(*Cast[Index]->Body, bDown);
        }
        Game().Step(1);
        ASSERT_EQ(GM.Phase, ERBLPhase::Action) << "the take runs to its wrap, frame " << Frame;
    }
    // Charlie is never killed, so the script ends the take itself; the phase and the cache are
    // checked one step later.
    GM.WrapTake();
    Game().Step(1);
    ASSERT_EQ(GM.Phase, ERBLPhase::Wrapped);
    ASSERT_TRUE(Cache()->IsTakeComplete());
}

void FAutoEditTakeTest::ShootAndEnterCutting()
{
    OpenStage();
    // A failed ASSERT returns only from the function it is in, so the caller has to look for it
    // before going on with null pointers.
    if (HasFatalFailure())
    {
        return;
    }
    ShootTake();
    if (HasFatalFailure())
    {
        return;
    }
    GameMode()->Phase = ERBLPhase::Cutting;
}

void ExpectSamePlan(const FRBLEditPlan& Expected, const FRBLEditPlan& Actual)
{
    EXPECT_EQ(Expected.Side, Actual.Side);
    // The sizes are asserted before each loop because the loops index both plans by the expected
    // count.
    ASSERT_EQ(Expected.Setups.size(), Actual.Setups.size());
    for (size_t Index = 0; Index < Expected.Setups.size(); ++Index)
    {
        // ExpectSameSetup prints no index of its own; the trace adds it to each of its failures.
        SCOPED_TRACE(Index);
        ExpectSameSetup(Expected.Setups[Index], Actual.Setups[Index]);
    }
    ASSERT_EQ(Expected.Cuts.size(), Actual.Cuts.size());
    for (size_t Index = 0; Index < Expected.Cuts.size(); ++Index)
    {
        EXPECT_EQ(Expected.Cuts[Index].Time, Actual.Cuts[Index].Time) << Index;
        EXPECT_EQ(Expected.Cuts[Index].Camera, Actual.Cuts[Index].Camera) << Index;
    }
    ASSERT_EQ(Expected.Ramps.size(), Actual.Ramps.size());
    for (size_t Index = 0; Index < Expected.Ramps.size(); ++Index)
    {
        EXPECT_EQ(Expected.Ramps[Index].Start, Actual.Ramps[Index].Start) << Index;
        EXPECT_EQ(Expected.Ramps[Index].End, Actual.Ramps[Index].End) << Index;
        EXPECT_EQ(Expected.Ramps[Index].Speed, Actual.Ramps[Index].Speed) << Index;
    }
    ASSERT_EQ(Expected.Shots.size(), Actual.Shots.size());
    for (size_t Index = 0; Index < Expected.Shots.size(); ++Index)
    {
        EXPECT_EQ(Expected.Shots[Index].Start, Actual.Shots[Index].Start) << Index;
        EXPECT_EQ(Expected.Shots[Index].End, Actual.Shots[Index].End) << Index;
        EXPECT_EQ(Expected.Shots[Index].Camera, Actual.Shots[Index].Camera) << Index;
        EXPECT_EQ(Expected.Shots[Index].Label, Actual.Shots[Index].Label) << Index;
        EXPECT_EQ(Expected.Shots[Index].Coverage, Actual.Shots[Index].Coverage) << Index;
    }
}
