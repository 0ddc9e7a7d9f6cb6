/*
 * Builds a small stage from map JSON, opens it in a headless game and drives it frame by frame for
 * the cast tests. OpenStage has to succeed before the other helpers are used, since they reach
 * through its world, game mode and pawn. Input is scripted on the pawn and takes effect as frames
 * are stepped, so a press is one call, a step, then a second call that clears it.
 */
#include "CastTestFixture.h"

#include "Cast/RBLDrone.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"

#include "Physics/PhysicsModule.h"

#include "World/ActorIterator.h"
#include "World/PhysicsTypes.h"

#include "Core/StringUtil.h"

FGameTestOptions FCastTest::MakeOptions() const
{
    FGameTestOptions Options;
    Options.CommandLine = "-RBLNoLogos " + GetSwitches();
    Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
    return Options;
}

// A failed ASSERT returns from this helper only, so the calling test runs on unless it checks for
// the failure itself.
void FCastTest::OpenStage(const std::string& Actors)
{
    // The cube is 100 units wide, so a Z scale of 0.1 makes it 10 thick; centred at -5, its top
    // lies at 0. The comma is added only when Actors has content, as a trailing one would break
    // the JSON.
    const std::string Json = R"({ "version": 1, "gameMode": "RBLGameMode", "actors": [
        { "class": "StaticMeshActor", "name": "Floor", "location": [0, 0, -5], "scale": [60, 30, 0.1],
          "components": { "StaticMeshComponent0": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } },
        { "class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0] })" +
                             std::string(Actors.empty() ? "" : ",\n") + Actors + "] }";
    ASSERT_TRUE(Game().OpenMapJson(Json, "/Game/Test/L_CastStage")) << Game().GetLastError();
    ASSERT_TRUE(GetWorld()->GetLoadReport().IsClean()) << GetWorld()->GetLoadReport().Skipped.front();
    Game().Step(1);
    ASSERT_NE(GameMode(), nullptr);
    ASSERT_NE(Pawn(), nullptr);
    ASSERT_TRUE(GameMode()->bSceneStarted);
}

std::string FCastTest::EnemyJson(const std::string& Name, const FVector& Location, double Yaw,
                                 const std::string& Properties)
{
    // Location is the point on the floor: Z 0 is written as 92. Name and Properties go in
    // unescaped, so a quote in Name would break the JSON.
    return FStringUtil::Printf(R"({ "class": "RBLEnemy", "name": "%s", "location": [%g, %g, %g],
        "rotation": [0, %g, 0], "properties": { "DisplayName": "%s"%s%s } })",
                               Name.c_str(), Location.X, Location.Y, Location.Z + 92.0, Yaw, Name.c_str(),
                               Properties.empty() ? "" : ", ", Properties.c_str());
}

void FCastTest::HoldFullMotion()
{
    // The world is looked up each frame: a test may open another stage while this holds.
    Game().SetBeforeFrame(
        [this](int64_t)
        {
            if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(GetWorld()))
            {
                Time->PulseMotion(0.1f, 1.f);
            }
        });
}

void FCastTest::RollTake()
{
    // The pulse must already be in place when the frames below are stepped.
    HoldFullMotion();
    Pawn()->SetScriptedInput(false, false, true, false, FVector::ZeroVector);
    Game().Step(1);
    Pawn()->SetScriptedInput(false, false, false, false, FVector::ZeroVector);
    Game().Step(1);
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
}

void FCastTest::StartAction()
{
    GameMode()->NotifyActionStarted();
    ASSERT_TRUE(GameMode()->bActionStarted);
}

ARBLGameMode* FCastTest::GameMode() const
{
    return GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
}

ARBLPlayerPawn* FCastTest::Pawn() const
{
    return RBLGetPlayerPawn(GetWorld());
}

ARBLEnemy* FCastTest::Enemy(const std::string& Name) const
{
    // Null when there is no world, no actor of that name, or one of another class.
    return GetWorld() ? Cast<ARBLEnemy>(GetWorld()->FindActorByName(FName(Name))) : nullptr;
}

ARBLDrone* FCastTest::Drone(const std::string& Name) const
{
    return GetWorld() ? Cast<ARBLDrone>(GetWorld()->FindActorByName(FName(Name))) : nullptr;
}

FHitResult FCastTest::HitAt(const ARBLEnemy& Target, FName Bone)
{
    FHitResult Hit;
    Hit.bBlockingHit = true;
    Hit.BoneName = Bone;
    Hit.ImpactPoint = Target.Body->GetBoneLocation(Bone);
    Hit.Location = Hit.ImpactPoint;
    return Hit;
}

int32_t FCastTest::RoundsFrom(const AActor* Shooter) const
{
    int32_t Count = 0;
    for (TActorIterator<ARBLProjectile> It(GetWorld()); It; ++It)
    {
        // A round that is still in the world but no longer active is not counted.
        Count += It->bActive && It->Instigator.Get() == Shooter ? 1 : 0;
    }
    return Count;
}

void FCastTest::LeadShoot(const FVector& Point, int HoldFrames)
{
    ARBLPlayerPawn* Lead = Pawn();
    Lead->SetScriptedInput(false, false, false, true, Point);
    Game().Step(HoldFrames);
    Lead->SetScriptedInput(true, false, false, true, Point);
    Game().Step(1);
    Lead->SetScriptedInput(false, false, false, true, Point);
    // Gives up silently after 180 frames, so a test must check the effect of the shot itself. If
    // no round is in flight after the trigger frame, no further frame is stepped.
    for (int Frame = 0; Frame < 180 && RoundsFrom(Lead) > 0; ++Frame)
    {
        Game().Step(1);
    }
}
