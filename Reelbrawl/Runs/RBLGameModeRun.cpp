#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLSceneTable.h"
#include "SceneFlow/RBLStatics.h"

#include "Player/RBLPlayerPawn.h"

#include "World/World.h"

#include "Core/StringUtil.h"

// The run flow is not built yet: a generated location plays outside a run (RBLGameModeLocation.cpp),
// with no one-weapon rule, no run tools, no entrance schedule and no run lines on the HUD.

void ARBLGameMode::PickSceneFromMap()
{
    const UWorld* World = GetWorld();
    SceneIndex = RBLPickSceneIndex(World ? World->GetMapName() : std::string());
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        Pawn->SceneNumber = SceneIndex + 1;
    }
}

std::string ARBLGameMode::GetSlateText() const
{
    const FRBLSceneInfo& Row = RBLGetSceneInfo(SceneIndex);
    return FStringUtil::Printf("%s\nTime only moves when you move.\n%s", Row.Title, Row.Brief);
}

uint8_t ARBLGameMode::GetSetupOnlyWeapon() const
{
    return 0;
}

void ARBLGameMode::RestockOnlyWeapon() {}

std::string ARBLGameMode::GetRoundsText() const
{
    if (RBLGetSceneInfo(SceneIndex).Rounds > 0)
    {
        return FStringUtil::Printf("   ROUNDS %d", RoundsLeft);
    }
    if (BossPhase > 0)
    {
        return FStringUtil::Printf("   BOSS PHASE %d", BossPhase + 1);
    }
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

void ARBLGameMode::ReportSetupResult() {}
