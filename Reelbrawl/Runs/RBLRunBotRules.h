#pragma once

#include "Locations/RBLPlanEnums.h"
#include "Player/RBLWeapon.h"

#include "Core/Vector.h"

#include <array>
#include <cstdint>
#include <optional>

// The run bot's small rules, free of the world: how it ranks targets and
// pickups, when a car, door, glint or upper-level moment is worth a screenshot, where it shoots a
// car, and its two shooting sequences (the skylight and the shut door).

// A pickup's worth to the bot: the sniper rifle leads when hard targets are about; 0 for no gun.
int32_t RBLRunBotGunScore(ERBLWeapon Kind, bool bHardTargets);
// The target's rank, lowest first: a boss counts as 170 cm away, armour only when nobody else is
// left; in single precision, as the bot compares them.
float RBLRunBotTargetScore(bool bBoss, bool bArmored, double DistanceSquared);
// Whether a sniper's glint of that world X scale shows large enough at that distance.
bool RBLRunBotGlintShows(double GlintScaleX, double Distance);
// "Stairs" for an enemy on an atrium's upper level, "Gangway" for one across the towers' gangway,
// null otherwise.
const char* RBLRunBotUpperLevelWord(ERBLSetShape Shape, const FVector& BoundsMax, const FVector& Root);

// What the bot reads of a car for its screenshots and its aim.
struct FRBLBotCarView
{
    bool bStopped = false;
    bool bWrecked = false;
    bool bDisturbed = false;
    int32_t BrokenPanels = 0;
    int32_t ShatteredPanes = 0;
    int32_t Passes = 0;   // passes completed on its circuit
    double OffsetY = 0.0; // car Y - head Y
};

// The car's moment not yet taken this take (1 pass, 2 panel, 4 wreck, 8 stopped, 16 second pass),
// the first that applies; 0 for none.
int32_t RBLRunBotCarEvent(const FRBLBotCarView& Car, int32_t TakenBits);
// The word of an event bit ("CarPass" ...); empty for none.
const char* RBLRunBotCarEventWord(int32_t Bit);
// Whether the bot may shoot at the car: not wrecked, not a stopped car already stripped of panels.
bool RBLRunBotCarShootable(const FRBLBotCarView& Car);
// Where the bot shoots a car from the head's side: the driver's window while the body is whole,
// then the engine block.
FVector RBLRunBotCarPoint(const FVector& Location, const FVector& Forward, const FVector& Right, const FVector& Head,
                          bool bPanelBroken);
// Whether a door at DoorRoot is worth its screenshot with a fighter at Fighter.
bool RBLRunBotDoorMoment(bool bBroken, float OpenFraction, float ActionTime, const FVector& DoorRoot,
                         const FVector& Fighter);

// Whether the trigger is released while the action has started and the hold-fire seconds run.
bool RBLRunBotHoldsFire(float HoldSeconds, bool bActionStarted, float ActionTime, bool bFirearm);
// The line of fire stays blocked by a bystander: sets BlockedSince on the first blocked tick and
// tells whether the bot still holds its fire (it fires regardless after 7 s).
bool RBLRunBotHoldForBystander(float& BlockedSince, float ActionTime);
// The entrance the edit's door tour faces at that edit time with Hold seconds on each of Count
// entrances; -1 once the tour is over (or without one).
int32_t RBLRunBotTourIndex(float BotTimer, float HoldSeconds, int32_t Count);

// One of the bot's timed shooting sequences: its take key, state and the time it entered it.
struct FRBLBotSequence
{
    int32_t Key = -1;
    int32_t State = 0;
    float StateTime = 0.f;

    // A new take key starts over at state 0; in state 0 the clock waits for a gun in hand.
    void Begin(int32_t TakeKey, float ActionTime, bool bFirearm);
    void Enter(int32_t NextState, float ActionTime);
    bool After(float ActionTime, float Seconds) const { return ActionTime - StateTime > Seconds; }
};

// What a sequence step asks of the aim: nothing, its look point, or its target.
enum class ERBLBotLook : uint8_t
{
    None,
    Look,
    Target
};

struct FRBLBotSequenceStep
{
    ERBLBotLook Aim = ERBLBotLook::None;
    const char* Shot = nullptr; // screenshot suffix taken on this step
};

// The skylight with a gun in hand: look up (shot), shoot panes until three are broken or none is
// left, look up (shot), look down at the fall (shot). Look in state 3 is the fall's point.
FRBLBotSequenceStep RBLRunBotSkylightStep(FRBLBotSequence& Sequence, float ActionTime, int32_t Broken,
                                          bool bIntactLeft);
// The shut door with a gun in hand: aim ahead of it (shot), shoot it until broken or 10 s, aim
// ahead again (shot). bDone is set when the setup's door is done.
FRBLBotSequenceStep RBLRunBotShutDoorStep(FRBLBotSequence& Sequence, float ActionTime, bool bDoorBroken, bool& bDone);

// The bot's aims with a gun in hand, in their order of precedence.
enum ERBLBotGunAim : int32_t
{
    RBLBotAimShutDoor,
    RBLBotAimShutDoorLook,
    RBLBotAimPane,
    RBLBotAimSkyLook,
    RBLBotAimStairs,
    RBLBotAimDoor,
    RBLBotAimCar,
    RBLBotAimBarrel,
    RBLBotAimTarget,
    RBLBotAimCount
};
using FRBLBotGunAims = std::array<std::optional<FVector>, RBLBotAimCount>;
// The first aim there is, and whether the bot fires at it (not at a look point); -1 for none.
int32_t RBLRunBotGunAim(const FRBLBotGunAims& Aims, bool& bOutFires);
