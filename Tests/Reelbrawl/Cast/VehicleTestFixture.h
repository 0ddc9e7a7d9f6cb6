#pragma once

#include "Support/GameTestWorld.h"

#include "Core/Vector.h"

#include <cstdint>
#include <string>

class ARBLEnemy;
class ARBLGameMode;
class ARBLVehicle;
class URBLTimeSubsystem;
class USoundBase;

// How a test car is spawned: the set builder's way (deferred, built from the kit before BeginPlay).
struct FTestCar
{
    std::string Model = "Sedan"; // empty: a plain car
    FVector At = FVector::ZeroVector;
    float Yaw = 0.f;
    int32_t Paint = 0;
    float Speed = 1000.f;
    float Distance = 4500.f;
    float CircuitWidth = 0.f;
    float CircuitLeadIn = 0.f;
    bool bEscapeFails = false;
    bool bStartWhenHot = false;
    float StartDelay = 0.f;
    bool bStopsForObstacles = false;
};

// A headless game with physics and the game module on a flat stage 100 m square (floor top at Z 0)
// with the game mode, a player start at (-600, 0) and a gunman far off at (4500, -4500) who keeps
// the take running; frames run at 60 Hz. Tests place cars and
// riders before the first frame (the scene start collects them), then roll a take.
class FVehicleTest : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override;
    void OpenStage();

    ARBLEnemy* SpawnRider(const FVector& At, bool bSeated = true, float Yaw = 0.f);
    ARBLVehicle* SpawnCar(const FTestCar& Car);
    // Runs the scene start, rolls a take (phase Action, recording) and holds the time scale at Scale.
    void RollTake(float Scale = 1.f);
    // The lead fires one round from From at To (the game mode's pool, as the lead's guns do).
    void FireLeadRound(const FVector& From, const FVector& To, int32_t Damage = 1);
    // Frames until the lead's rounds have all landed (at most a second); the riders' rounds fly on.
    void StepUntilRoundsLand();
    // Times the sound was noted into the take.
    int32_t SoundsNoted(const USoundBase* Sound) const;

    ARBLGameMode* GameMode() const;
    URBLTimeSubsystem* Time() const;
};
