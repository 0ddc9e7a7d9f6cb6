#include "GameStateLog.h"

#include "World/EngineHooks.h"
#include "World/Pawn.h"
#include "World/PlayerController.h"
#include "World/World.h"

#include "Core/Log.h"
#include "Core/StringUtil.h"

#if __has_include("SceneFlow/RBLGameMode.h")
#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"
#define RBL_HAS_GAME_MODE 1
#endif

#include <iterator>

const char* RBLPhaseNameForLog(uint8_t Phase)
{
    static const char* const Names[] = {"LOGOS",   "SLATE",   "ACTION", "FAILED",  "EDIT",
                                        "WRAPPED", "CUTTING", "MENU",   "PRACTICE"};
    return Phase < std::size(Names) ? Names[Phase] : "?";
}

FGameStateLog::FGameStateLog()
{
    FrameHook = FEngineHooks::AddEndFrameCallback([this](UWorld* World, float) { OnEndFrame(World); });
}

FGameStateLog::~FGameStateLog()
{
    FEngineHooks::RemoveCallback(FrameHook);
}

void FGameStateLog::OnEndFrame(UWorld* World)
{
    if (!World)
    {
        return;
    }
    if (World != LastWorld)
    {
        LastWorld = World;
        LastPhase = 0xFF;
        FLog::Write(ELogLevel::Info, "Game", "level " + World->GetPackagePath() + " is playing");
    }
#ifdef RBL_HAS_GAME_MODE
    if (const ARBLGameMode* GameMode = World->GetAuthGameMode<ARBLGameMode>())
    {
        const uint8_t Phase = static_cast<uint8_t>(GameMode->Phase);
        if (Phase != LastPhase)
        {
            LastPhase = Phase;
            FLog::Write(ELogLevel::Info, "Game",
                        FStringUtil::Printf("phase %s at %.2f s of game time", RBLPhaseNameForLog(Phase),
                                            World->GetTimeSeconds()));
        }
    }
#endif
}

void FGameStateLog::WriteFinalState(const UWorld* World) const
{
    const APlayerController* Controller = World ? World->GetFirstPlayerController() : nullptr;
    const APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
    if (!Pawn)
    {
        return;
    }
    const FVector Location = Pawn->GetActorLocation();
    float Pitch = 0.f;
#ifdef RBL_HAS_GAME_MODE
    if (const auto* Lead = dynamic_cast<const ARBLPlayerPawn*>(Pawn))
    {
        Pitch = Lead->ViewPitch;
    }
#endif
    FLog::Write(ELogLevel::Info, "Game",
                FStringUtil::Printf("the lead ends at (%.0f, %.0f, %.0f) cm facing yaw %.1f, view pitch %.1f degrees",
                                    Location.X, Location.Y, Location.Z, Pawn->GetActorRotation().Yaw, Pitch));
}
