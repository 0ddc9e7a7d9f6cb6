#pragma once

#include "PawnTestFixture.h"

#include "Player/RBLWeapon.h"

#include "Core/Vector.h"

#include <cstdint>
#include <vector>

class ARBLProjectile;
class ARBLShellPool;
struct FRBLTakeSound;

// The combat test stage ("/Game/RBL/Maps/L_CombatStage": a floor, a 2 cm wall 40 m ahead of the
// mark, a back wall, a gun table, a target dummy and a gunman) with a take rolled and the time scale
// forced, so tests fire the lead's guns in live play. Frames run at 60 Hz.
class FCombatTest : public FPawnTest
{
protected:
    // Opens the stage, rolls a take (phase Action, recording) and holds the time scale at Scale.
    void RollTake(float Scale = 1.f);
    // Holds the scene's time scale (the cutting room's forced scale, which wins over the rest).
    void ForceTimeScale(float Scale);

    std::vector<ARBLProjectile*> FlyingRounds() const;
    ARBLShellPool* Shells() const;
    int32_t FlyingCasings() const;
    const std::vector<FRBLTakeSound>& Sounds() const;
    // Shot events logged in this take.
    int32_t ShotsLogged() const;
    // Clears the noted sounds.
    void ClearSounds();
};

// The same in VR play.
class FCombatVRTest : public FCombatTest
{
protected:
    bool UseHeadset() const override { return true; }
};
