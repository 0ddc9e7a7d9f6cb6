#include "SceneFlow/RBLGameMode.h"

// Generated locations and runs are not built yet: every level is a hand-made scene at row 0 of
// the scene table, with no slate text and no one-weapon rule.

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
