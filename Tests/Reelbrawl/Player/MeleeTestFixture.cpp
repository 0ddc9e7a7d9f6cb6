/*
 * Builds small fight scenes from map JSON and steers the simulated controllers in them. OpenStage
 * loads the scene and runs its first frame; RollTake builds on that, starts the take and fixes the
 * time scale. Enemy lookups and sound counts then read the world and the take cache of that stage,
 * so they come after it. The grip helpers write headset poses and keys and need VR play.
 */
#include "MeleeTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"
#include "Takes/RBLTakeSound.h"

#include "Render/PoseableMeshComponent.h"

#include "XR/SimulatedXRDevice.h"

#include "World/SceneComponent.h"
#include "World/World.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

// Properties is spliced in as bare JSON members without braces. The comma before it is written
// only when it is not empty, since a trailing comma would break the JSON.
std::string FMeleeTest::EnemyJson(const std::string& Name, double X, double Y, double Yaw,
                                  const std::string& Properties)
{
    return FStringUtil::Printf(R"({ "class": "RBLEnemy", "name": "%s", "location": [%g, %g, 92],
        "rotation": [0, %g, 0], "properties": { "DisplayName": "%s"%s%s } })",
                               Name.c_str(), X, Y, Yaw, Name.c_str(), Properties.empty() ? "" : ", ",
                               Properties.c_str());
}

void FMeleeTest::TearDown()
{
    if (Headset())
    {
        // Keys go up before the base teardown, and two frames run so the game can see the release.
        Headset()->ReleaseAllKeys();
        Game().Step(2);
    }
    FPawnTest::TearDown();
}

void FMeleeTest::OpenStage(const std::string& Actors)
{
    if (Headset())
    {
        for (const EControllerHand Hand : {EControllerHand::Left, EControllerHand::Right})
        {
            // Poses are set before the map opens so its first frame already has them. The right
            // aim at (35, 20, 125) puts its grip at (30, 20, 120).
            const FVector At(35.0, Hand == EControllerHand::Left ? -20.0 : 20.0, 125.0);
            Headset()->SetControllerPose(Hand, EXRControllerPose::Aim, FQuat::Identity, At);
            Headset()->SetControllerPose(Hand, EXRControllerPose::Grip, FQuat::Identity, At - FVector(5.0, 0.0, 5.0));
        }
    }
    const std::string Json = R"({ "version": 1, "gameMode": "RBLGameMode", "gravityZ": -980, "actors": [
        { "class": "StaticMeshActor", "name": "Floor", "location": [0, 0, -5], "scale": [40, 20, 0.1],
          "components": { "StaticMeshComponent0": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } },
        { "class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0] })" +
                             std::string(Actors.empty() ? "" : ",\n") + Actors + "] }";
    ASSERT_TRUE(Game().OpenMapJson(Json, "/Game/Test/L_MeleeStage")) << Game().GetLastError();
    ASSERT_TRUE(GetWorld()->GetLoadReport().IsClean()) << GetWorld()->GetLoadReport().Skipped.front();
    Game().Step(1);
    ASSERT_NE(GameMode(), nullptr);
    ASSERT_NE(Pawn(), nullptr);
}

void FMeleeTest::RollTake(const std::string& Actors)
{
    OpenStage(Actors);
    GameMode()->StartTake();
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
    Time()->ForcedTimeScale = 1.f;
    Game().Step(2);
}

ARBLEnemy* FMeleeTest::Enemy(const std::string& Name) const
{
    return GetWorld() ? Cast<ARBLEnemy>(GetWorld()->FindActorByName(FName(Name))) : nullptr;
}

int32_t FMeleeTest::CountSounds(const USoundBase* Sound) const
{
    int32_t Count = 0;
    for (const FRBLTakeSound& Noted : GameMode()->TakeCache->GetTakeData().Sounds)
    {
        // Without the null check a null Sound would match notes that have no sound.
        Count += Sound && Noted.Sound == Sound ? 1 : 0;
    }
    return Count;
}

void FMeleeTest::ClearSounds()
{
    GameMode()->TakeCache->GetTakeData().Sounds.clear();
}

void FMeleeTest::PlaceRightGripAt(const FVector& Point, const FVector& Direction)
{
    const FQuat Facing = Direction.ToOrientationQuat();
    FVector Target = Point;
    // Closed loop: each pass adds the remaining miss to the target. If Point.X is 50 and the grip
    // lands at 47, the next pass aims at 53. Between one and three frames step, and the loop ends
    // after the third pass even if the miss is still 0.5 or more.
    for (int32_t Pass = 0; Pass < 3; ++Pass)
    {
        // Controller poses are relative to VROrigin, which is read again each pass because the
        // step may have moved it.
        const FTransform Origin = Pawn()->VROrigin->GetComponentTransform();
        const FVector Local = Origin.InverseTransformPosition(Target);
        const FQuat LocalFacing = Origin.InverseTransformRotation(Facing);
        Headset()->SetControllerPose(EControllerHand::Right, EXRControllerPose::Grip, LocalFacing, Local);
        Headset()->SetControllerPose(EControllerHand::Right, EXRControllerPose::Aim, LocalFacing,
                                     Local + LocalFacing.RotateVector(FVector(5.0, 0.0, 5.0)));
        Game().Step(1);
        // A hand holding a body is drawn on the body until its next frame starts: measure the hand
        // where that frame puts it back.
        FRBLHandRig& Right = Pawn()->Hands[1];
        if (Right.bPosedOnBody && !Right.bTrackedHand)
        {
            Right.HandMesh->SetRelativeTransform(Right.RestTransform);
        }
        const FVector Off = Point - Pawn()->GetHandGripPoint(1);
        if (Off.Size() < 0.5)
        {
            return;
        }
        Target += Off;
    }
}

void FMeleeTest::HoldRightGrip(bool bHeld)
{
    Headset()->SetKeyState("OculusTouch_Right_Grip_Click", bHeld, bHeld ? 1.f : 0.f);
}

void FMeleeTest::PutLeftAside()
{
    // Aim keeps the same offset from the grip as for the right hand: (5, 0, 5) turned to face -Y
    // is (0, -5, 5).
    const FQuat Facing = FVector(0.0, -1.0, 0.0).ToOrientationQuat();
    Headset()->SetControllerPose(EControllerHand::Left, EXRControllerPose::Grip, Facing, FVector(20.0, -30.0, 110.0));
    Headset()->SetControllerPose(EControllerHand::Left, EXRControllerPose::Aim, Facing, FVector(20.0, -35.0, 115.0));
    Game().Step(1);
}
