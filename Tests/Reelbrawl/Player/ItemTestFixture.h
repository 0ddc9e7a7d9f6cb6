#pragma once

#include "PawnTestFixture.h"

#include "Player/RBLWeapon.h"

#include "Core/Transform.h"
#include "Core/Vector.h"

#include <string>
#include <vector>

class AActor;
class ARBLWeaponPickup;
struct FRBLTakeSound;

// A small stage for items: a floor at height 0 (40 m by 20 m), a wall 12 m ahead, the mark at the
// origin facing +X, a low table 3 m ahead, two breakable crates, a barrel, a knife on the floor
// and a gunman 6 m ahead (his capsule's centre 92 cm up, standing on the floor). A take can be rolled with the time
// scale held; frames run at 60 Hz.
class FItemTest : public FPawnTest
{
protected:
    void OpenItemStage();
    // Opens the stage, rolls a take (phase Action) and holds the time scale at Scale.
    void RollTake(float Scale = 1.f);
    // A placed actor by its map name.
    AActor* Piece(const std::string& Name) const;
    ARBLWeaponPickup* Item(const std::string& Name) const;
    // A free item of the throw pool (launched by the test directly).
    ARBLWeaponPickup* FreeThrowItem() const;
    // Steps until Done or MaxFrames; the frames stepped.
    template <class F> int32_t StepUntil(F Done, int32_t MaxFrames)
    {
        int32_t Frames = 0;
        while (!Done() && Frames < MaxFrames)
        {
            Game().Step(1);
            ++Frames;
        }
        return Frames;
    }
    const std::vector<FRBLTakeSound>& Sounds() const;
    void ClearSounds();
    // Noted sounds of this object.
    int32_t CountSounds(const class USoundBase* Sound) const;
};

class FItemVRTest : public FItemTest
{
protected:
    bool UseHeadset() const override { return true; }
};
