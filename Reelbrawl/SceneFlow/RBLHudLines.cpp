/*
 * Turns a snapshot of the game mode's state into the texts, colour and height of the HUD.
 * RBLComposeHudLines starts from default lines and each phase fills in only what it needs, so a
 * field a phase leaves alone is empty, white or zero. It keeps nothing between calls, and messages
 * and hints show only while the seconds passed in are above zero.
 */
#include "SceneFlow/RBLHudLines.h"

#include "SceneFlow/RBLTakeRules.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

namespace
{
const FColor White(255, 255, 255, 255);
const FColor Amber(255, 176, 32, 255);
const FColor Red(255, 48, 40, 255);

constexpr const char* FilledStar = "\xE2\x98\x85 "; // U+2605 and a space
constexpr const char* HollowStar = "\xE2\x98\x86 "; // U+2606 and a space

constexpr float EditHeightVR = -15.f;
constexpr float EditHeightVRGenerated = -58.f;
constexpr float EditHeightFlat = -10.f;
constexpr float CuttingHeightVR = 78.f;
constexpr float CuttingHeightFlat = 84.f;

// The default also answers for Scene and MainMenu, so a new practice level needs a case of its own
// or it will be called a batting cage.
const char* PracticeWord(ERBLLevelKind Kind)
{
    switch (Kind)
    {
    case ERBLLevelKind::Dojo:
        return "DOJO";
    case ERBLLevelKind::ShootingRange:
        return "SHOOTING RANGE";
    default:
        return "BATTING CAGE";
    }
}

// Live play shows the message line while it lasts, in its colour.
void ShowMessageAsMain(const FRBLHudState& State, FRBLHudLines& Out)
{
    if (State.MessageSeconds > 0.f)
    {
        Out.Main = State.MessageText;
        Out.Color = State.MessageColor;
    }
}
} // namespace

std::string RBLWrapStars(int32_t Edits)
{
    // One edit leaves 2 filled stars and three leave none. The clamp holds five edits at 0 instead
    // of -2.
    const int32_t Filled = FMath::Clamp(3 - Edits, 0, 3);
    std::string Stars;
    for (int32_t Index = 0; Index < 3; ++Index)
    {
        Stars += Index < Filled ? FilledStar : HollowStar;
    }
    return Stars;
}

FRBLHudLines RBLComposeHudLines(const FRBLHudState& State)
{
    FRBLHudLines Out;
    switch (State.Phase)
    {
    case ERBLPhase::Logos:
        // Returns the default lines, so the texts are empty.
        break;
    case ERBLPhase::Slate:
        Out.Status = "ROLL CAMERA";
        break;
    case ERBLPhase::Action:
        ShowMessageAsMain(State, Out);
        Out.Status = FStringUtil::Printf("TAKE %d   HEARTS %d/%d   FILM %ds   %s", State.TakeNumber, State.Hearts,
                                         State.MaxHearts, RBLFilmSecondsLeft(State.FilmSeconds, State.FilmTime),
                                         State.WeaponWord.c_str());
        // Added without a separator because the rounds text brings its own leading spaces.
        Out.Status += State.RoundsText;
        if (State.bGeneratedLevel)
        {
            Out.Status += State.RunHudLine;
        }
        break;
    case ERBLPhase::Failed:
        Out.Main = "CUT!";
        Out.Sub = FStringUtil::Printf("Take %d failed\n%s\n\nStepping into the edit...", State.TakeNumber,
                                      State.CutReason.c_str());
        Out.Color = Red;
        Out.Status = "TAKE FAILED";
        break;
    case ERBLPhase::Edit:
        Out.Main = "DIRECTOR'S EDIT";
        if (State.bGeneratedLevel)
        {
            // In a generated level the budget is shown as what remains, held at zero: 5 used of 3
            // reads as 0 left.
            Out.Sub = FStringUtil::Printf("%d used here   |   %d left in the run   |   Undo / Reset beside you",
                                          State.EditsUsed, FMath::Max(State.EditBudget - State.EditsUsed, 0));
        }
        else
        {
            Out.Sub = FStringUtil::Printf("%d / %d edits   |   Point to select   |   Undo / Reset beside you",
                                          State.EditsUsed, State.EditBudget);
        }
        if (State.HintSeconds > 0.f)
        {
            // The hint goes below the edit counts instead of replacing them. This is where the
            // reason for a cut take appears after the failed card.
            Out.Sub += "\n\n" + State.HintText;
        }
        Out.Color = Amber;
        Out.Status = FStringUtil::Printf("EDIT   %d / %d used", State.EditsUsed, State.EditBudget);
        // Flat play is decided first, so the lower height for generated levels applies only in VR.
        Out.HudHeight =
            !State.bVRPlay ? EditHeightFlat : (State.bGeneratedLevel ? EditHeightVRGenerated : EditHeightVR);
        break;
    case ERBLPhase::Wrapped:
        // The same timer test as in TickWrapped: the card shows while time is left, and once the
        // wrap menu takes over only the status line remains.
        if (State.PhaseTimer > 0.f)
        {
            Out.Main = "TAKE COMPLETE";
            Out.Sub =
                RBLWrapStars(State.LastTakeEdits) + FStringUtil::Printf("\n%d director edits", State.LastTakeEdits);
            if (State.bGeneratedLevel)
            {
                Out.Sub += "\n" + State.SetupResultText;
            }
            Out.Color = Amber;
        }
        else if (State.bGeneratedLevel)
        {
            Out.Status = State.RunHudLine;
        }
        else
        {
            Out.Status =
                FStringUtil::Printf("THAT'S A WRAP!   TAKE %d   %.1fs   %d KILLS   %d EDITS", State.LastTakeNumber,
                                    State.LastTakeSeconds, State.LastTakeKills, State.LastTakeEdits);
        }
        break;
    case ERBLPhase::Cutting:
        Out.Main = State.bMakingRunMovie ? "CREATING YOUR MOVIE" : "POST PRODUCTION";
        Out.Sub = State.PostProductionStatus;
        Out.Color = Amber;
        Out.Status = State.PostProductionStatusLine;
        Out.HudHeight = State.bVRPlay ? CuttingHeightVR : CuttingHeightFlat;
        break;
    case ERBLPhase::Menu:
        if (State.MessageSeconds > 0.f)
        {
            // In the menu a message goes to the sub line and keeps the default white; MessageColor
            // is not used here.
            Out.Sub = State.MessageText;
        }
        break;
    case ERBLPhase::Practice:
        ShowMessageAsMain(State, Out);
        Out.Status = FStringUtil::Printf("%s   %s", PracticeWord(State.LevelKind), State.WeaponWord.c_str());
        break;
    }
    return Out;
}
