/*
 * Sets up a small stage with a floor and a player start, puts riders and cars on it, and drives a
 * take frame by frame so that tests can read the results. OpenStage comes first, then riders, then
 * the cars that seat them, then RollTake; rounds and sound counts need the running game mode. A
 * failed ASSERT in a helper returns from that helper alone, so the calling test carries on.
 */
#include "VehicleTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLVehicle.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"

#include "Physics/PhysicsModule.h"

#include "World/World.h"

FGameTestOptions FVehicleTest::MakeOptions() const
{
    FGameTestOptions Options;
    Options.FixedDeltaSeconds = 1.0 / 60.0;
    Options.CommandLine = "-RBLNoLogos";
    Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
    return Options;
}

void FVehicleTest::OpenStage()
{
    // The 100 cm cube scaled to 0.1 is 10 cm thick, so its centre at Z -5 puts the floor's top at
    // Z 0.
    const std::string Json = "{\"version\": 1, \"gameMode\": \"RBLGameMode\", \"gravityZ\": -980, \"actors\": ["
                             "{\"class\": \"StaticMeshActor\", \"name\": \"Floor\", \"location\": [0, 0, -5],"
                             " \"scale\": [100, 100, 0.1], \"components\": {\"StaticMeshComponent0\":"
                             " {\"StaticMesh\": \"/Engine/BasicShapes/Cube.Cube\"}}},"
                             "{\"class\": \"PlayerStart\", \"name\": \"Start\", \"location\": [-600, 0, 30]}]}";
    ASSERT_TRUE(Game().OpenMapJson(Json, "/Game/Test/L_CarStage")) << Game().GetLastError();
    ASSERT_TRUE(GetWorld()->GetLoadReport().IsClean()) << "skipped: " << GetWorld()->GetLoadReport().Skipped.front();
    // A gunman far off keeps the take from ending as soon as it starts.
    SpawnRider(FVector(4500.0, -4500.0, 0.0), false);
}

// Call this before SpawnCar: a car has its occupants by the time that returns, so a later rider is
// missed.
ARBLEnemy* FVehicleTest::SpawnRider(const FVector& At, bool bSeated, float Yaw)
{
    ARBLEnemy* Enemy = GetWorld()->SpawnActor<ARBLEnemy>(At, FRotator(0.0, Yaw, 0.0));
    if (Enemy)
    {
        Enemy->bSeated = bSeated;
    }
    return Enemy;
}

ARBLVehicle* FVehicleTest::SpawnCar(const FTestCar& Car)
{
    const FTransform Where(FRotator(0.0, Car.Yaw, 0.0), Car.At);
    // Spawning is deferred so that the fields and the kit are in place when FinishSpawning runs.
    ARBLVehicle* Vehicle = GetWorld()->SpawnActorDeferred<ARBLVehicle>(StaticClass<ARBLVehicle>(), Where);
    if (!Vehicle)
    {
        return nullptr;
    }
    Vehicle->Speed = Car.Speed;
    Vehicle->Distance = Car.Distance;
    Vehicle->bEscapeFails = Car.bEscapeFails;
    Vehicle->bStartWhenHot = Car.bStartWhenHot;
    Vehicle->StartDelay = Car.StartDelay;
    Vehicle->bStopsForObstacles = Car.bStopsForObstacles;
    // A plain car skips the circuit fields too, so CircuitWidth and CircuitLeadIn in the spec have
    // no effect without a model.
    if (!Car.Model.empty())
    {
        Vehicle->BuildFromKit(Car.Model, Car.Paint);
        Vehicle->CircuitWidth = Car.CircuitWidth;
        Vehicle->CircuitLeadIn = Car.CircuitLeadIn;
    }
    Vehicle->FinishSpawning(Where);
    return Vehicle;
}

void FVehicleTest::RollTake(float Scale)
{
    // The first frame runs the scene start, which must be done before StartTake.
    Game().Step(1);
    ASSERT_NE(GameMode(), nullptr);
    ASSERT_TRUE(GameMode()->bSceneStarted);
    GameMode()->StartTake();
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
    // At 0.5, stepping 3.9 s of frames gives 1.95 s of scene time.
    Time()->ForcedTimeScale = Scale;
    Game().Step(1); // the dilation reaches the registered actors
}

void FVehicleTest::FireLeadRound(const FVector& From, const FVector& To, int32_t Damage)
{
    ARBLPlayerPawn* Lead = RBLGetPlayerPawn(GetWorld());
    ASSERT_TRUE(
        GameMode()->FireProjectile(From, (To - From).GetSafeNormal(), 30000.f, Damage, Lead, true, false, false));
}

void FVehicleTest::StepUntilRoundsLand()
{
    // Checks before stepping, so with no live round no frame runs. Reaching 60 frames ends the
    // wait without a failure.
    for (int Frame = 0; Frame < 60; ++Frame)
    {
        bool bAny = false;
        for (const TWeakObjectPtr<ARBLProjectile>& Round : GameMode()->Projectiles)
        {
            // IsValid is tested first because the weak pointer may be stale.
            bAny = bAny || (Round.IsValid() && Round->bActive && Round->bFromPlayer);
        }
        if (!bAny)
        {
            return;
        }
        Game().Step(1);
    }
}

int32_t FVehicleTest::SoundsNoted(const USoundBase* Sound) const
{
    // The count covers the take so far, so compare readings before and after an event.
    int32_t Count = 0;
    for (const FRBLTakeSound& Noted : GameMode()->TakeCache->GetTakeData().Sounds)
    {
        Count += Noted.Sound == Sound ? 1 : 0;
    }
    return Count;
}

ARBLGameMode* FVehicleTest::GameMode() const
{
    return GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
}

URBLTimeSubsystem* FVehicleTest::Time() const
{
    return URBLTimeSubsystem::Get(GetWorld());
}
