#pragma once

#include "PawnTestFixture.h"

#include "Core/Vector.h"

#include <string>

class ARBLEnemy;
class USoundBase;

// A bare stage for hand-to-hand fights: a 40 m by 20 m floor with its top at z 0, the lead's mark
// at the origin facing +X, and the actors a test gives (map-file JSON objects). In VR play the
// right controller is placed by the test, the left one points away; frames run at 60 Hz and a
// rolled take holds the time scale at 1.
class FMeleeTest : public FPawnTest
{
public:
    // An enemy standing on the floor at (X, Y) facing Yaw, as a map-file object.
    static std::string EnemyJson(const std::string& Name, double X, double Y, double Yaw,
                                 const std::string& Properties);

protected:
    void TearDown() override;
    // Opens the stage with the actors and runs its first frame.
    void OpenStage(const std::string& Actors);
    // Opens the stage and rolls a take (phase Action, time at full speed).
    void RollTake(const std::string& Actors);
    ARBLEnemy* Enemy(const std::string& Name) const;
    // Recorded sounds of this take that are Sound (null counts none).
    int32_t CountSounds(const USoundBase* Sound) const;
    void ClearSounds();

    // VR only: the right hand's grip point moved to a world point (the controller is placed and
    // then nudged until the pawn's grip point lands there), aim along Direction; one frame steps.
    void PlaceRightGripAt(const FVector& Point, const FVector& Direction = FVector(1.0, 0.0, 0.0));
    void HoldRightGrip(bool bHeld);
    void PutLeftAside();
};

class FMeleeVRTest : public FMeleeTest
{
protected:
    bool UseHeadset() const override { return true; }
};
