#pragma once

#include "Runs/RBLRunBotRules.h"

#include "Core/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

// What the run bot remembers for the life of the process, across level changes: the phase it saw
// last, the once-per-take screenshots, the edit-first visits, the killers of the setup and the
// locations it has cleared. Tests that play one scenario after another reset it.
struct FRBLRunBotMemory
{
    int32_t LastPhase = -1;
    float HoldEditSeconds = 0.f;
    bool bHoldFireRead = false;
    float HoldFireSeconds = 0.f;
    int32_t EditFirstKey = -1;
    bool bEditFirst = false;
    std::vector<std::string> KillerNames;
    int32_t EngageKey = -1;
    int32_t FightShotKey = -1;
    float EngageTime = 0.f;
    int32_t DoorTourIndex = -1;
    int32_t LocationsCleared = 0;
    bool bPostVisited = false;
    bool bTimelineShotTaken = false;
    // read once per process: -1 unread
    int8_t bImmortal = -1;
    int8_t bShootCars = -1;
    int8_t bShootDoors = -1;
    int8_t bShootStairs = -1;
    int8_t bShootSkylight = -1;
    int8_t bShootShutDoors = -1;
    // take keys of the once-per-take screenshots
    int32_t UpperShotKey = -1;
    int32_t ShieldShotKey = -1;
    int32_t DoorShotKey = -1;
    // car moments of the take: its key, the event bits taken, the action time of the last shot
    int32_t CarKey = -1;
    int32_t CarBits = 0;
    float CarShotTime = -10.f;
    FRBLBotSequence Skylight;
    FRBLBotSequence ShutDoor;
    int32_t ShutDoorDone = -1; // location x 100 + setup whose shut door was shot
    // since when (action time, -1 none) the line of fire to the target is blocked in this take
    int32_t BlockedKey = -1;
    float BlockedSince = -1.f;
    std::vector<std::string> ShotQueue; // screenshots asked for while another was still pending

    void Reset();
};

// The scripted buttons and aim of one bot step.
struct FRBLBotInput
{
    bool bTrigger = false;
    bool bGrip = false;
    bool bStart = false;
    bool bAim = false;
    FVector AimPoint = FVector::ZeroVector;

    void AimAt(const FVector& Point)
    {
        bAim = true;
        AimPoint = Point;
    }
};

FRBLRunBotMemory& RBLGetRunBotMemory();
// A switch of the command line read once per process, at its first use (Cached: -1 unread).
bool RBLRunBotReadOnce(int8_t& Cached, const char* Name);
// Requests the oldest screenshot that had to wait, once the renderer has taken the one before.
void RBLFlushRunBotScreenshots();
void RBLResetRunBotMemory();
// The button of the draft item the bot takes: 720 + the option clamped into the offer.
int32_t RBLRunBotPickIndex(int32_t Option, int32_t OfferSize);
// The planted answer the bot plays in the edit: (location + setup + attempts) modulo the answers,
// without the attempts on an edit-first visit; -1 without answers.
int32_t RBLRunBotAnswer(int32_t Location, int32_t Setup, int32_t Attempts, bool bEditFirst, int32_t Answers);
