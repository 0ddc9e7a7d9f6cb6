/*
 * Gathers the game mode's state into the text shown to the player. DrawHud has GetHudState copy
 * the current values into a plain state, passes that to RBLComposeHudLines for the wording, and
 * hands the resulting lines and the hand hints to the pawn. ShowMessage only stores a text, its
 * time and its colour, which appear when the next state is gathered.
 */
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLHudLines.h"

#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponTables.h"

namespace
{
const FColor White(255, 255, 255, 255);

// The weapon in the right hand, else the left's; "BARE HANDS" when both are empty.
std::string WeaponWord(const ARBLPlayerPawn& Pawn)
{
    const ERBLWeapon Right = Pawn.Hands[1].WeaponKind;
    return RBLWeaponDisplayName(Right != ERBLWeapon::None ? Right : Pawn.Hands[0].WeaponKind);
}
} // namespace

// There is a single message slot: a new text replaces the old one at once, however much time that
// had left.
void ARBLGameMode::ShowMessage(const std::string& Text, float Seconds, const FColor& Color)
{
    MessageText = Text;
    MessageSeconds = Seconds;
    MessageColor = Color;
}

// Pawn may be null; the VR flag, hearts and weapon word then keep the state's defaults. Fields
// tied to a phase are filled only in that phase, so the edit count is not worked out during
// action.
FRBLHudState ARBLGameMode::GetHudState(const ARBLPlayerPawn* Pawn) const
{
    FRBLHudState State;
    State.Phase = Phase;
    State.PhaseTimer = PhaseTimer;
    State.MessageText = MessageText;
    State.MessageColor = MessageColor;
    State.MessageSeconds = MessageSeconds;
    State.HintText = HintText;
    State.HintSeconds = HintSeconds;
    State.CutReason = CutReason;
    State.TakeNumber = TakeNumber;
    State.FilmTime = FilmTime;
    State.FilmSeconds = FilmSeconds;
    State.LastTakeNumber = LastTakeNumber;
    State.LastTakeSeconds = LastTakeSeconds;
    State.LastTakeKills = LastTakeKills;
    State.LastTakeEdits = LastTakeEdits;
    State.LevelKind = LevelKind;
    State.bGeneratedLevel = bGeneratedLevel;
    State.bMakingRunMovie = bRenderingRunClip;
    State.SetupResultText = RunWrapText;
    if (Pawn)
    {
        State.bVRPlay = Pawn->bVRPlay;
        State.Hearts = Pawn->HeartsLeft;
        State.MaxHearts = Pawn->MaxHealth;
        State.WeaponWord = WeaponWord(*Pawn);
    }
    switch (Phase)
    {
    case ERBLPhase::Action:
        State.RoundsText = GetRoundsText();
        State.RunHudLine = bGeneratedLevel ? GetRunHudLine() : std::string();
        break;
    case ERBLPhase::Edit:
        State.EditsUsed = CountEditsUsed();
        State.EditBudget = GetEditBudget();
        break;
    case ERBLPhase::Wrapped:
        State.RunHudLine = bGeneratedLevel ? GetRunHudLine() : std::string();
        break;
    default:
        break;
    }
    return State;
}

void ARBLGameMode::DrawHud(ARBLPlayerPawn* Pawn)
{
    // Set before the early return below, so the flag is brought up to date in the logo phase too.
    Pawn->bHidePanel = Phase == ERBLPhase::Edit;
    if (Phase == ERBLPhase::Logos)
    {
        // The old texts must be overwritten with empty ones, since returning alone would leave
        // them on the pawn.
        Pawn->SetHudText(std::string(), std::string(), White);
        Pawn->SetStatusText(std::string());
        return;
    }
    Pawn->HudHeight = 0.f;
    FRBLHudState State = GetHudState(Pawn);
    if (Phase == ERBLPhase::Cutting)
    {
        State.PostProductionStatus = GetPostProductionStatus(Pawn, State.PostProductionStatusLine);
    }
    const FRBLHudLines Lines = RBLComposeHudLines(State);
    Pawn->HudHeight = Lines.HudHeight;
    Pawn->SetHudText(Lines.Main, Lines.Sub, Lines.Color);
    Pawn->SetStatusText(Lines.Status);
    std::vector<FRBLHintLine> Hints;
    bool bKeepHints = false;
    CollectHandHints(Pawn, Hints, bKeepHints);
    Pawn->SetHints(Hints, bKeepHints);
}
