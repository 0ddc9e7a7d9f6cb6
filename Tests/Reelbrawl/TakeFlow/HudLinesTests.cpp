/*
 * Checks the HUD text for each phase from a table: a row holds a complete HUD state and the lines
 * expected from it, and one loop composes and compares them. The states start from a shared
 * mid-take state for the phase, and With changes a copy, so no row can affect another. The star
 * string of the wrap card is also tested directly, including edit counts outside 0 to 3.
 */
#include "SceneFlow/RBLHudLines.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// White is the expected colour in the rows whose main line is empty; the others name the colour of
// their headline or message.
const FColor White(255, 255, 255, 255);
const FColor Amber(255, 176, 32, 255);
const FColor Red(255, 48, 40, 255);
const FColor Green(64, 255, 110, 255);

// A scene at take 2, 12.2 s into a 60 s film, with a pistol in hand.
FRBLHudState SceneState(ERBLPhase Phase)
{
    FRBLHudState State;
    State.Phase = Phase;
    State.TakeNumber = 2;
    // This leaves 60 - 12.2 = 47.8 s of film, which the action rows expect as "FILM 48s".
    State.FilmTime = 12.2f;
    State.FilmSeconds = 60.f;
    State.Hearts = 2;
    State.MaxHearts = 3;
    State.WeaponWord = "PISTOL";
    State.CutReason = "Ran out of film";
    State.LastTakeNumber = 2;
    // 17.25 is exact in binary, so one decimal is a tie; the wrap summary expects it as 17.2, not
    // 17.3.
    State.LastTakeSeconds = 17.25f;
    State.LastTakeKills = 2;
    State.EditsUsed = 1;
    State.EditBudget = 3;
    return State;
}

// One case: Name only labels failures, State is the input, and the remaining fields are compared
// with the composed lines.
struct FRow
{
    const char* Name;
    FRBLHudState State;
    const char* Main;
    const char* Sub;
    FColor Color;
    const char* Status;
    float Height;
};

// State is taken by value, so the change stays in the returned copy. Change is a plain function
// pointer, so only lambdas without captures can be passed.
FRBLHudState With(FRBLHudState State, void (*Change)(FRBLHudState&))
{
    Change(State);
    return State;
}

TEST(HudLines, EveryPhase)
{
    const FRow Rows[] = {
        {"slate", SceneState(ERBLPhase::Slate), "", "", White, "ROLL CAMERA", 0.f},
        {"action", SceneState(ERBLPhase::Action), "", "", White, "TAKE 2   HEARTS 2/3   FILM 48s   PISTOL", 0.f},
        {"action with a message",
         With(SceneState(ERBLPhase::Action),
              [](FRBLHudState& S)
              {
                  S.MessageText = "ACTION!";
                  // Any time left shows the message as the main line in its own colour; the status
                  // line stays as it was.
                  S.MessageSeconds = 0.5f;
                  S.MessageColor = FColor(64, 255, 110, 255);
              }),
         "ACTION!", "", Green, "TAKE 2   HEARTS 2/3   FILM 48s   PISTOL", 0.f},
        {"action after the message ran out",
         With(SceneState(ERBLPhase::Action),
              [](FRBLHudState& S)
              {
                  S.MessageText = "ACTION!";
                  // Zero already counts as run out: the text is still set, yet the main line is
                  // empty and the colour is white again.
                  S.MessageSeconds = 0.f;
              }),
         "", "", White, "TAKE 2   HEARTS 2/3   FILM 48s   PISTOL", 0.f},
        {"action with rounds and a run line",
         With(SceneState(ERBLPhase::Action),
              [](FRBLHudState& S)
              {
                  // The rounds and run texts bring their own leading spaces and are joined to the
                  // status line unchanged, rounds first.
                  S.RoundsText = "   ROUNDS 3";
                  S.RunHudLine = "   SETUP 1/3";
                  S.bGeneratedLevel = true;
                  // Only 0.05 s is left and 1s is expected, so the remaining time is rounded up.
                  // Past the end, as in the next row, it stops at 0s.
                  S.FilmTime = 59.95f;
              }),
         "", "", White, "TAKE 2   HEARTS 2/3   FILM 1s   PISTOL   ROUNDS 3   SETUP 1/3", 0.f},
        {"action past the film's end", With(SceneState(ERBLPhase::Action), [](FRBLHudState& S) { S.FilmTime = 61.f; }),
         "", "", White, "TAKE 2   HEARTS 2/3   FILM 0s   PISTOL", 0.f},
        {"failed", SceneState(ERBLPhase::Failed), "CUT!", "Take 2 failed\nRan out of film\n\nStepping into the edit...",
         Red, "TAKE FAILED", 0.f},
        {"failed without a reason", With(SceneState(ERBLPhase::Failed), [](FRBLHudState& S) { S.CutReason.clear(); }),
         "CUT!", "Take 2 failed\n\n\nStepping into the edit...", Red, "TAKE FAILED", 0.f},
        {"edit on a flat screen", SceneState(ERBLPhase::Edit), "DIRECTOR'S EDIT",
         "1 / 3 edits   |   Point to select   |   Undo / Reset beside you", Amber, "EDIT   1 / 3 used", -10.f},
        {"edit with every edit used, a hint and a message",
         With(SceneState(ERBLPhase::Edit),
              [](FRBLHudState& S)
              {
                  // Using the whole budget still reads as a plain count, 3 / 3.
                  S.EditsUsed = 3;
                  S.HintText = "Out of edits - undo one first";
                  S.HintSeconds = 2.f;
                  // A running message has no place in the edit; only the hint is added, after a
                  // blank line.
                  S.MessageText = "not shown";
                  S.MessageSeconds = 1.f;
                  // On its own VR lowers the edit HUD from -10 to -15; together with a generated
                  // level, as in the next row, the height is -58.
                  S.bVRPlay = true;
              }),
         "DIRECTOR'S EDIT",
         "3 / 3 edits   |   Point to select   |   Undo / Reset beside you\n\nOut of edits - undo one first", Amber,
         "EDIT   3 / 3 used", -15.f},
        {"edit in a generated location in VR",
         With(SceneState(ERBLPhase::Edit),
              [](FRBLHudState& S)
              {
                  S.bGeneratedLevel = true;
                  S.bVRPlay = true;
                  // One more than the budget: 3 - 4 is shown as 0 left, not -1, while the status
                  // line keeps the real 4 / 3.
                  S.EditsUsed = 4;
                  S.EditBudget = 3;
              }),
         "DIRECTOR'S EDIT", "4 used here   |   0 left in the run   |   Undo / Reset beside you", Amber,
         "EDIT   4 / 3 used", -58.f},
        {"wrapped with no edit",
         With(SceneState(ERBLPhase::Wrapped),
              [](FRBLHudState& S)
              {
                  // While the phase timer is above zero the star card is shown and the status line
                  // stays empty.
                  S.PhaseTimer = 0.5f;
                  S.LastTakeEdits = 0;
              }),
         "TAKE COMPLETE", "\u2605 \u2605 \u2605 \n0 director edits", Amber, "", 0.f},
        {"wrapped with one edit",
         With(SceneState(ERBLPhase::Wrapped),
              [](FRBLHudState& S)
              {
                  S.PhaseTimer = 0.5f;
                  // Each edit costs one of three stars, so 3 - 1 leaves two filled.
                  S.LastTakeEdits = 1;
              }),
         "TAKE COMPLETE", "\u2605 \u2605 \u2606 \n1 director edits", Amber, "", 0.f},
        {"wrapped with four edits",
         With(SceneState(ERBLPhase::Wrapped),
              [](FRBLHudState& S)
              {
                  S.PhaseTimer = 0.5f;
                  // 3 - 4 would be negative; the filled stars stop at none and the text still
                  // gives the true count.
                  S.LastTakeEdits = 4;
              }),
         "TAKE COMPLETE", "\u2606 \u2606 \u2606 \n4 director edits", Amber, "", 0.f},
        {"wrapped in a run",
         With(SceneState(ERBLPhase::Wrapped),
              [](FRBLHudState& S)
              {
                  S.PhaseTimer = 0.5f;
                  S.LastTakeEdits = 2;
                  S.bGeneratedLevel = true;
                  // The setup result becomes a third line under the edit count.
                  S.SetupResultText = "CLEAN TAKE +50";
              }),
         "TAKE COMPLETE", "\u2605 \u2606 \u2606 \n2 director edits\nCLEAN TAKE +50", Amber, "", 0.f},
        {"wrapped after the first 0.9 s",
         With(SceneState(ERBLPhase::Wrapped),
              [](FRBLHudState& S)
              {
                  // At exactly zero the card is gone, and the take's number, length, kills and
                  // edits move to the status line.
                  S.PhaseTimer = 0.f;
                  S.LastTakeEdits = 1;
              }),
         "", "", White, "THAT'S A WRAP!   TAKE 2   17.2s   2 KILLS   1 EDITS", 0.f},
        {"wrapped after in a run",
         With(SceneState(ERBLPhase::Wrapped),
              [](FRBLHudState& S)
              {
                  S.PhaseTimer = -0.1f;
                  S.bGeneratedLevel = true;
                  // In a generated level the run line replaces the whole take summary, its leading
                  // spaces included.
                  S.RunHudLine = "   SETUP 2/3";
              }),
         "", "", White, "   SETUP 2/3", 0.f},
        {"cutting",
         With(SceneState(ERBLPhase::Cutting),
              [](FRBLHudState& S)
              {
                  // The two texts go to different places: this one under the headline, the other
                  // to the status line.
                  S.PostProductionStatus = "desk";
                  S.PostProductionStatusLine = "ROLLING";
              }),
         "POST PRODUCTION", "desk", Amber, "ROLLING", 84.f},
        {"cutting the run movie in VR",
         With(SceneState(ERBLPhase::Cutting),
              [](FRBLHudState& S)
              {
                  // The run movie changes the headline. With both status texts left unset, the sub
                  // and status lines are empty.
                  S.bMakingRunMovie = true;
                  S.bVRPlay = true;
              }),
         "CREATING YOUR MOVIE", "", Amber, "", 78.f},
        {"menu with a message",
         With(SceneState(ERBLPhase::Menu),
              [](FRBLHudState& S)
              {
                  // The menu puts a message in the sub line, unlike the action and practice
                  // phases, where it is the main line.
                  S.MessageText = "Saved";
                  S.MessageSeconds = 1.f;
              }),
         "", "Saved", White, "", 0.f},
        {"menu without", SceneState(ERBLPhase::Menu), "", "", White, "", 0.f},
        {"dojo", With(SceneState(ERBLPhase::Practice), [](FRBLHudState& S) { S.LevelKind = ERBLLevelKind::Dojo; }), "",
         "", White, "DOJO   PISTOL", 0.f},
        {"shooting range with a message",
         With(SceneState(ERBLPhase::Practice),
              [](FRBLHudState& S)
              {
                  // In practice the level kind picks the words that open the status line, followed
                  // by the weapon; takes, hearts and film are left out.
                  S.LevelKind = ERBLLevelKind::ShootingRange;
                  S.MessageText = "HIT";
                  S.MessageSeconds = 0.2f;
                  S.MessageColor = FColor(255, 176, 32, 255);
              }),
         "HIT", "", Amber, "SHOOTING RANGE   PISTOL", 0.f},
        {"batting cage",
         With(SceneState(ERBLPhase::Practice), [](FRBLHudState& S) { S.LevelKind = ERBLLevelKind::BattingCage; }), "",
         "", White, "BATTING CAGE   PISTOL", 0.f},
    };
    for (const FRow& Row : Rows)
    {
        // The checks below do not stop the test, so one run reports every wrong field, each with
        // its row's name.
        const FRBLHudLines Lines = RBLComposeHudLines(Row.State);
        EXPECT_EQ(Lines.Main, Row.Main) << Row.Name;
        EXPECT_EQ(Lines.Sub, Row.Sub) << Row.Name;
        EXPECT_EQ(Lines.Color, Row.Color) << Row.Name;
        EXPECT_EQ(Lines.Status, Row.Status) << Row.Name;
        EXPECT_FLOAT_EQ(Lines.HudHeight, Row.Height) << Row.Name;
    }
}

TEST(HudLines, StarsAreFilledThenHollow)
{
    // A space follows each star, the last one too, and the wrap rows above rely on that before
    // their line break.
    EXPECT_EQ(RBLWrapStars(0), "\u2605 \u2605 \u2605 ");
    EXPECT_EQ(RBLWrapStars(1), "\u2605 \u2605 \u2606 ");
    EXPECT_EQ(RBLWrapStars(3), "\u2606 \u2606 \u2606 ");
    EXPECT_EQ(RBLWrapStars(4), "\u2606 \u2606 \u2606 ");
    // A negative count gives three filled stars, not five, so the string always holds three stars
    // for the counts tested here.
    EXPECT_EQ(RBLWrapStars(-2), "\u2605 \u2605 \u2605 ");
}
} // namespace
