/*
 * Writes an account of play to the log by comparing the game's state at the end of a frame with
 * what was remembered from earlier frames, so a line appears on a change and not on every frame.
 * Constructing the object hooks it into the engine's end-of-frame callbacks, and destroying it
 * unhooks it. The frame handler gathers timing, then follows level, phase, cast, take end and lead
 * in that order. The closing summary reads the timing totals gathered on the way.
 */
#include "GameStateLog.h"

#include "World/EngineHooks.h"
#include "World/Pawn.h"
#include "World/PlayerController.h"
#include "World/World.h"

#include "Core/Log.h"
#include "Core/PlatformTime.h"
#include "Core/StringUtil.h"

#if __has_include("SceneFlow/RBLGameMode.h")
#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLGameMode.h"
// Without the game's headers the log still covers frame timing, level changes and the pawn's final
// place; the phase, cast and lead parts are compiled out.
#define RBL_HAS_GAME_MODE 1
#endif

#include <algorithm>
#include <iterator>

namespace
{
void Note(const std::string& Line)
{
    FLog::Write(ELogLevel::Info, "Game", Line);
}

#ifdef RBL_HAS_GAME_MODE
std::string NameOf(const ARBLSceneActor& Piece)
{
    return Piece.DisplayName.empty() ? Piece.GetName() : Piece.DisplayName;
}

// Its text on one line: the game's texts break lines with "\n".
std::string OneLine(std::string Text)
{
    std::replace(Text.begin(), Text.end(), '\n', ' ');
    return Text;
}
#endif
} // namespace

// The phase number is the index, so the names must stay in the order of the phase values: 2 gives
// "ACTION", while 9 or more gives "?".
const char* RBLPhaseNameForLog(uint8_t Phase)
{
    static const char* const Names[] = {"LOGOS",   "SLATE",   "ACTION", "FAILED",  "EDIT",
                                        "WRAPPED", "CUTTING", "MENU",   "PRACTICE"};
    return Phase < std::size(Names) ? Names[Phase] : "?";
}

FGameStateLog::FGameStateLog()
{
    // The callback holds this object's address, so the hook must be removed before the object goes
    // away.
    FrameHook = FEngineHooks::AddEndFrameCallback([this](UWorld* World, float) { OnEndFrame(World); });
}

FGameStateLog::~FGameStateLog()
{
    FEngineHooks::RemoveCallback(FrameHook);
}

void FGameStateLog::OnEndFrame(UWorld* World)
{
    const double Now = FPlatformTime::Seconds();
    ++Frames;
    // The first frame has no earlier end to measure from, so it is counted but adds no time.
    if (LastFrameEnd >= 0.0)
    {
        FrameSecondsTotal += Now - LastFrameEnd;
        SlowestFrameSeconds = std::max(SlowestFrameSeconds, Now - LastFrameEnd);
    }
    LastFrameEnd = Now;
    // A frame without a world still counts towards the timing.
    if (!World)
    {
        return;
    }
    // A new level starts from values that mean "nothing seen yet"; otherwise its cast and hearts
    // would be compared with those of the level before. 0xFF matches no named phase, so the first
    // phase gets its line.
    if (World != LastWorld)
    {
        LastWorld = World;
        LastPhase = 0xFF;
        LastTakeEnd = 0;
        LastHearts = -1;
        LastHeld[0] = LastHeld[1] = 0;
        Cast.clear();
        Note("level " + World->GetPackagePath() + " is playing");
    }
#ifdef RBL_HAS_GAME_MODE
    const ARBLGameMode* GameMode = World->GetAuthGameMode<ARBLGameMode>();
    if (!GameMode)
    {
        return;
    }
    const uint8_t Phase = static_cast<uint8_t>(GameMode->Phase);
    if (Phase != LastPhase)
    {
        if (GameMode->Phase == ERBLPhase::Action)
        {
            // The count restarts on entering the phase, before NoteTheCast runs in the same frame,
            // so a kill noticed in that frame is number 1.
            TakeKills = 0;
        }
        if (GameMode->Phase == ERBLPhase::Wrapped)
        {
            Note(FStringUtil::Printf("take %d wraps: %d kills in %.1f s of film", GameMode->TakeNumber, GameMode->Kills,
                                     GameMode->FilmTime));
        }
        // A take that ends in the failed card or, called by the director, in the edit: its reason.
        const bool bCutFromAction = LastPhase == static_cast<uint8_t>(ERBLPhase::Action) &&
                                    (GameMode->Phase == ERBLPhase::Failed || GameMode->Phase == ERBLPhase::Edit);
        if (bCutFromAction)
        {
            Note(FStringUtil::Printf("CUT! take %d: %s", GameMode->TakeNumber,
                                     GameMode->CutReason.empty() ? "no reason given"
                                                                 : OneLine(GameMode->CutReason).c_str()));
        }
        // Updated only after the cut test above, which needs the phase being left.
        LastPhase = Phase;
        Note(
            FStringUtil::Printf("phase %s at %.2f s of game time", RBLPhaseNameForLog(Phase), World->GetTimeSeconds()));
    }
    NoteTheCast(*World);
    if (GameMode->TakeEndKind != LastTakeEnd)
    {
        LastTakeEnd = GameMode->TakeEndKind;
        if (LastTakeEnd == 1)
        {
            Note(FStringUtil::Printf("THAT'S THE SHOT! take %d", GameMode->TakeNumber));
        }
    }
    if (const auto* Lead = dynamic_cast<const ARBLPlayerPawn*>(
            World->GetFirstPlayerController() ? World->GetFirstPlayerController()->GetPawn() : nullptr))
    {
        // Hearts regained change the remembered value without a line; a drop from 3 to 2 writes
        // one.
        if (LastHearts >= 0 && Lead->HeartsLeft < LastHearts)
        {
            Note(FStringUtil::Printf("the lead is hit: hearts %d of %d", Lead->HeartsLeft, Lead->MaxHealth));
        }
        LastHearts = Lead->HeartsLeft;
        for (int32_t Hand = 0; Hand < 2; ++Hand)
        {
            const ERBLWeapon Kind = Lead->Hands[Hand].WeaponKind;
            if (static_cast<uint8_t>(Kind) != LastHeld[Hand] && Kind != ERBLWeapon::None)
            {
                Note(FStringUtil::Printf("the lead takes the %s in the %s hand", RBLWeaponDisplayName(Kind),
                                         Hand == 0 ? "left" : "right"));
            }
            // An emptied hand is remembered too, so taking up the same weapon again is announced.
            LastHeld[Hand] = static_cast<uint8_t>(Kind);
        }
    }
#endif
}

// Needs a world with a game mode, which OnEndFrame has checked before calling.
void FGameStateLog::NoteTheCast(const UWorld& World)
{
#ifdef RBL_HAS_GAME_MODE
    const ARBLGameMode* GameMode = World.GetAuthGameMode<ARBLGameMode>();
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : GameMode->Enemies)
    {
        const ARBLEnemy* Enemy = Weak.Get();
        if (!Enemy)
        {
            continue;
        }
        // An enemy seen for the first time is stored as it stands and reported only on later
        // changes.
        const auto [It, bNew] = Cast.try_emplace(Enemy, FCastState{Enemy->Health, Enemy->bAlive});
        FCastState& Was = It->second;
        // Only what happens in a take: the take's reset gives health and life back unannounced.
        if (!bNew && GameMode->Phase == ERBLPhase::Action)
        {
            // A killing blow skips this line and gets only the "is down" one.
            if (Enemy->Health < Was.Health && Enemy->bAlive)
            {
                Note(FStringUtil::Printf("%s is hit: health %d of %d", NameOf(*Enemy).c_str(), Enemy->Health,
                                         Enemy->MaxHealth));
            }
            if (Was.bAlive && !Enemy->bAlive)
            {
                Note(FStringUtil::Printf("%s is down: kill %d of take %d", NameOf(*Enemy).c_str(), ++TakeKills,
                                         GameMode->TakeNumber));
            }
        }
        // Done in every phase, so the next take is compared with the restored health.
        Was = {Enemy->Health, Enemy->bAlive};
    }
#else
    (void)World;
#endif
}

void FGameStateLog::WriteFinalState(const UWorld* World) const
{
    // Frames are timed end to end, so 3 frames give 2 intervals; the floor of 1 avoids dividing by
    // zero after 0 or 1 frames.
    const int64_t Timed = std::max<int64_t>(Frames - 1, 1);
    Note(FStringUtil::Printf("%lld frames; frame time %.1f ms on average, %.1f ms at the slowest",
                             static_cast<long long>(Frames), 1000.0 * FrameSecondsTotal / double(Timed),
                             1000.0 * SlowestFrameSeconds));
    const APlayerController* Controller = World ? World->GetFirstPlayerController() : nullptr;
    const APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
    if (!Pawn)
    {
        return;
    }
    const FVector Location = Pawn->GetActorLocation();
    // Stays 0 when the pawn is not the game's own player pawn.
    float Pitch = 0.f;
#ifdef RBL_HAS_GAME_MODE
    if (const auto* Lead = dynamic_cast<const ARBLPlayerPawn*>(Pawn))
    {
        Pitch = Lead->ViewPitch;
    }
#endif
    Note(FStringUtil::Printf("the lead ends at (%.0f, %.0f, %.0f) cm facing yaw %.1f, view pitch %.1f degrees",
                             Location.X, Location.Y, Location.Z, Pawn->GetActorRotation().Yaw, Pitch));
}
