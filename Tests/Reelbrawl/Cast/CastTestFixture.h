#pragma once

#include "Support/GameTestWorld.h"

#include "World/Name.h"

#include "Core/Vector.h"

#include <string>

class AActor;
class ARBLDrone;
class ARBLEnemy;
class ARBLGameMode;
class ARBLPlayerPawn;
struct FHitResult;

// A headless game on a stage built for the test: a 60 m by 30 m floor with its top at z 0, the
// lead's start at the origin facing +X, and the actors the test gives (map-file JSON objects).
// Scripted input as automated play gives it; the motion can be held at full so scene time runs
// at full speed.
class FCastTest : public FGameTestFixture
{
public:
    // An enemy standing on the floor, as a map-file object.
    static std::string EnemyJson(const std::string& Name, const FVector& Location, double Yaw,
                                 const std::string& Properties);

protected:
    FGameTestOptions MakeOptions() const override;
    // Extra switches on the game's command line.
    virtual std::string GetSwitches() const { return ""; }

    // Opens the stage with the given actors (a comma-separated list of JSON objects) and runs its
    // first frame; asserts both.
    void OpenStage(const std::string& Actors);
    // From the slate into ACTION at full motion (asserts the phase).
    void RollTake();
    // The game mode's action-started flag, as a shot of the lead would set it.
    void StartAction();
    // Scene time runs at full speed from now on.
    void HoldFullMotion();
    // Steps until Condition holds, at most MaxSeconds of world time; true when it held.
    template <class F> bool StepUntil(F&& Condition, double MaxSeconds)
    {
        const int Frames = static_cast<int>(MaxSeconds / Game().GetFixedDeltaSeconds()) + 1;
        for (int Frame = 0; Frame < Frames; ++Frame)
        {
            if (Condition())
            {
                return true;
            }
            Game().Step(1);
        }
        return Condition();
    }

    ARBLGameMode* GameMode() const;
    ARBLPlayerPawn* Pawn() const;
    ARBLEnemy* Enemy(const std::string& Name) const;
    ARBLDrone* Drone(const std::string& Name) const;
    // A round's hit on a bone of the enemy (impact at the bone).
    static FHitResult HitAt(const ARBLEnemy& Target, FName Bone);
    // One pull of the lead's trigger with the aim on Point, then the frames until its round has
    // landed (in scene time, which a hit-stop slows). The aim is held HoldFrames first: the
    // pistol's 0.2 s between shots may run at 0.4 x real time while the scene is slow.
    void LeadShoot(const FVector& Point, int HoldFrames = 45);
    // Rounds in flight fired by Shooter.
    int32_t RoundsFrom(const AActor* Shooter) const;
};
