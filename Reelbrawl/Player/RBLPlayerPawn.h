#pragma once

#include "Player/RBLPawnInput.h"

#include "World/Pawn.h"

#include "Core/Color.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <cstdint>
#include <string>

// The lead: the player's body in the scene, in VR or at a flat screen. Ticks in the pre-physics
// group after the game mode and keeps real time (it is not registered with the time subsystem).
// Each frame it polls its controller into Input, which the game mode reads in its phase handlers;
// automated play drives it through SetScriptedInput instead.
class ARBLPlayerPawn : public APawn
{
public:
    using Super = APawn;

    ARBLPlayerPawn();

    void Tick(float DeltaSeconds) override;

    // Fills Input from the controller's keys (or the scripted buttons) with one-frame press edges,
    // updates PointingHand and releases bTriggerLatch once no trigger is held.
    void PollControllers(float DeltaSeconds);
    // Automated play's buttons for this frame: the right trigger, right grip and start input, and
    // a world point to aim at. From the first call on the pawn stays scripted.
    void SetScriptedInput(bool bTrigger, bool bGrip, bool bStart, bool bAim, const FVector& AimPoint);

    // Puts the lead on its mark for a take.
    void ResetForTake(const FTransform& Mark);
    // Shows logo 1 (studio) or 2 (game) at the opacity; 0 hides the logo.
    void ShowLogo(int32_t Logo, float Opacity);
    // Raises the clapperboard with its line, take number, colour and hint.
    void ShowSlate(const std::string& Line, int32_t Take, const FColor& LineColour, bool bNoClap,
                   const std::string& Hint);
    // The point the cast aims at: the view point 28 cm lower.
    FVector GetTargetPoint() const;

    // ---- input state ----
    FRBLPawnInput Input;
    // A trigger press has been used up; cleared by polling once neither trigger is held.
    bool bTriggerLatch = false;
    bool bScriptedInput = false;
    bool bScriptedTrigger = false;
    bool bScriptedGrip = false;
    bool bScriptedStart = false;
    bool bScriptedAim = false;
    FVector ScriptedAimPoint = FVector::ZeroVector;
    int32_t PointingHand = 1; // 0 left, 1 right
    bool bVRPlay = false;

    // ---- HUD surfaces ----
    float SlateTime = -1.f; // seconds since the slate was shown; -1: no slate (writing -1 hides it)

private:
    // Raw buttons as polled last frame: left trigger, right trigger, left grip, right grip, start,
    // lower button, reset key.
    bool bPrevRaw[7] = {};
};
