#include "SceneFlow/RBLGameMode.h"

// Generated locations and runs are not built yet: every level is a hand-made scene at row 0 of
// the scene table, with no slate text, no one-weapon rule, no round limit, no run tools, no
// entrance schedule and no run lines on the HUD.

bool ARBLGameMode::StartGeneratedLevel()
{
    return false;
}

void ARBLGameMode::BeginGeneratedLocation() {}

void ARBLGameMode::PickSceneFromMap() {}

std::string ARBLGameMode::GetSlateText() const
{
    return std::string();
}

uint8_t ARBLGameMode::GetSetupOnlyWeapon() const
{
    return 0;
}

void ARBLGameMode::RestockOnlyWeapon() {}

std::string ARBLGameMode::GetRoundsText() const
{
    return std::string();
}

std::string ARBLGameMode::GetRunHudLine() const
{
    return std::string();
}

int32_t ARBLGameMode::CountRunEditsUsed(bool* bOutSquibUsed) const
{
    if (bOutSquibUsed)
    {
        *bOutSquibUsed = false;
    }
    return 0;
}

bool ARBLGameMode::ApplyArmedTool(ARBLSceneActor* Actor)
{
    (void)Actor;
    return false;
}

bool ARBLGameMode::CanArmedToolTarget(ARBLSceneActor* Actor) const
{
    (void)Actor;
    return false;
}

bool ARBLGameMode::SetToolApplied(uint8_t Tool, ARBLSceneActor* Target, bool bApplied)
{
    (void)Tool;
    (void)Target;
    (void)bApplied;
    return false;
}

void ARBLGameMode::ClearAllTools() {}

void ARBLGameMode::ResetEntranceSchedule() {}

void ARBLGameMode::UpdateEntranceReadouts() {}

void ARBLGameMode::ReportSetupResult() {}
