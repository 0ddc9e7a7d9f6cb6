// The run's buttons pressed as a player presses them: pointed at on their menus and triggered, so
// each press goes through the game mode's own press dispatch on the next Tick.
#include "RunFlowDriver.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLStatics.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Render/TextRenderComponent.h"
#include "Runs/RBLMenuPage.h"
#include "Runs/RBLRunItem.h"
#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLRunWrap.h"
#include "SetPieces/RBLEntrance.h"
#include "Takes/RBLFilmSubsystem.h"

#include "World/World.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr int64_t TakeFrames = 60 * 60; // frames for one setup to be played and wrapped
constexpr int32_t ButtonSeed = 31337;   // the run the tests past the start play

struct FStartCase
{
    const char* Name;
    std::vector<int32_t> Presses; // main-menu buttons, in order; the last one starts the run
    int32_t Seed;                 // the run seed it must have; 0 any
};

// NEW RUN, SEEDED RUN and HEAT RUN each start a saved run from the main menu: the press asks for
// the first location's level, which opens on the next Tick (the deferred change), and the
// location comes up at its first setup on the slate.
TEST(RunButtons, EachRunStartOpensTheFirstLocationOnTheNextTick)
{
    const FStartCase Cases[] = {
        {"NEW RUN", {RBLButtonId::NewRun}, 0},
        {"SEEDED RUN", {RBLButtonId::SeededRun, 761, 762, 763, RBLButtonId::StartSeededRun}, 123},
        {"SEEDED RUN 1, the least seed", {RBLButtonId::SeededRun, 761, RBLButtonId::StartSeededRun}, 1},
        {"HEAT RUN", {RBLButtonId::HeatRun, RBLButtonId::StartHeatRun}, 0},
    };
    for (const FStartCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FRunFlowGame Game;
        ASSERT_TRUE(Game.OpenMainMenu());
        URBLRunSubsystem* Run = Game.Run();
        for (const int32_t Id : Case.Presses)
        {
            ASSERT_TRUE(Game.PressButton(Id)) << Game.LastFailure;
        }
        // The press was dispatched: the run is saved and its level asked for, not yet open.
        ASSERT_TRUE(Run->active);
        EXPECT_FALSE(Run->adhoc);
        EXPECT_FALSE(Run->id.empty());
        if (Case.Seed != 0)
        {
            EXPECT_EQ(Run->seed, Case.Seed);
        }
        EXPECT_TRUE(FFileUtil::FileExists(Game.RunFile()));
        ASSERT_NE(Game.Film(), nullptr);
        EXPECT_TRUE(Game.Film()->bFilmOpen);
        EXPECT_EQ(Game.Mode()->PendingLevel, Run->GetLocationMapPath());
        EXPECT_NE(Game.World().GetWorld()->GetMapName().find("L_MainMenu"), std::string::npos);

        Game.World().Step(1);
        ASSERT_TRUE(Game.WaitForGeneratedLevel(3)) << "the level opens on the next Tick";
        const ARBLGameMode* Mode = Game.Mode();
        EXPECT_EQ(Mode->Plan.location, 0);
        EXPECT_EQ(Mode->Plan.runSeed, Run->seed);
        EXPECT_EQ(Mode->CurrentSetup, 0);
        EXPECT_TRUE(Mode->PendingLevel.empty());
        Game.World().Step(2);
        EXPECT_EQ(Game.Mode()->Phase, ERBLPhase::Slate);
    }
}

// CONTINUE RUN is offered only for an unfinished run, and pressed it reopens the run's location
// at the setup it was saved at.
TEST(RunButtons, ContinueRunReopensTheSavedSetup)
{
    FRunFlowGame Game;
    ASSERT_TRUE(Game.OpenMainMenu());
    ASSERT_NE(Game.FindButton(RBLButtonId::ContinueRun), nullptr);
    EXPECT_FALSE(Game.FindButton(RBLButtonId::ContinueRun)->bEnabled);
    ASSERT_TRUE(Game.StartSeededRunFromMenu(ButtonSeed)) << Game.LastFailure;
    ASSERT_TRUE(Game.WaitForGeneratedLevel()) << Game.LastFailure;
    ASSERT_TRUE(Game.PlayToWrapMenu(TakeFrames)) << Game.LastFailure;
    ASSERT_EQ(Game.Mode()->RunWrapState, static_cast<int32_t>(ERBLRunWrap::SetupComplete));
    const std::string Id = Game.Run()->id;
    // Outside the draft its buttons do nothing.
    for (const int32_t Id : {RBLButtonId::FirstDraftPick, RBLButtonId::LeaveDraft})
    {
        const std::vector<uint8_t> Items = Game.Run()->items;
        Game.Mode()->OnButtonPressed(Id);
        EXPECT_EQ(Game.Run()->items, Items);
        EXPECT_TRUE(Game.Mode()->PendingLevel.empty()) << Id;
        EXPECT_EQ(Game.Run()->location, 0);
    }
    // MAIN MENU (the run is saved, its take filed), then CONTINUE RUN.
    ASSERT_TRUE(Game.PressButton(RBLButtonId::MainMenu)) << Game.LastFailure;
    Game.World().Step(2);
    // On the film or still being saved.
    const int32_t Clips = Game.Film()->GetClipCount() + Game.Film()->GetPendingSaveCount();
    ASSERT_NE(Game.Mode(), nullptr);
    ASSERT_EQ(Game.Mode()->Phase, ERBLPhase::Menu);
    EXPECT_FALSE(Game.Run()->active);
    ASSERT_NE(Game.FindButton(RBLButtonId::ContinueRun), nullptr);
    EXPECT_TRUE(Game.FindButton(RBLButtonId::ContinueRun)->bEnabled);
    ASSERT_TRUE(Game.PressButton(RBLButtonId::ContinueRun)) << Game.LastFailure;
    EXPECT_EQ(Game.Run()->id, Id);
    EXPECT_EQ(Game.Mode()->PendingLevel, Game.Run()->GetLocationMapPath());
    ASSERT_TRUE(Game.WaitForGeneratedLevel()) << Game.LastFailure;
    EXPECT_EQ(Game.Mode()->Plan.location, 0);
    EXPECT_EQ(Game.Mode()->CurrentSetup, 1);
    // The run's own film is taken up again, its clips kept.
    EXPECT_TRUE(Game.Film()->bFilmOpen);
    EXPECT_EQ(Game.Film()->RunKey, Id);
    EXPECT_EQ(Game.Film()->GetClipCount() + Game.Film()->GetPendingSaveCount(), Clips);
    EXPECT_GE(Clips, 1);
}

struct FMoveOnCase
{
    int32_t Id;
    bool bChallenge; // the next setup is played as its director's challenge
};

// On a setup's wrap menu MOVING ON plays the next setup as written and DIRECTOR'S CHALLENGE plays
// it as its challenge; either way its slate says MOVING ON.
TEST(RunButtons, MovingOnAndTheChallengeEachPlayTheNextSetup)
{
    const FMoveOnCase Cases[] = {{RBLButtonId::MovingOn, false}, {RBLButtonId::DirectorsChallenge, true}};
    for (const FMoveOnCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Id);
        FRunFlowGame Game;
        ASSERT_TRUE(Game.OpenMainMenu());
        ASSERT_TRUE(Game.StartSeededRunFromMenu(ButtonSeed)) << Game.LastFailure;
        ASSERT_TRUE(Game.WaitForGeneratedLevel()) << Game.LastFailure;
        ARBLGameMode* Mode = Game.Mode();
        // A setup whose next one has a challenge.
        int32_t Setup = -1;
        for (size_t Index = 0; Index + 1 < Mode->Plan.setups.size() && Setup < 0; ++Index)
        {
            if (!Mode->Plan.setups[Index + 1].challengeNote.empty())
            {
                Setup = static_cast<int32_t>(Index);
            }
        }
        ASSERT_GE(Setup, 0) << "no challenge in the first location of run " << ButtonSeed;
        Mode->SelectSetup(Setup, false);
        ASSERT_TRUE(Game.PlayToWrapMenu(TakeFrames)) << Game.LastFailure;
        ASSERT_EQ(Mode->RunWrapState, static_cast<int32_t>(ERBLRunWrap::SetupComplete));
        ASSERT_NE(Game.FindButton(RBLButtonId::DirectorsChallenge), nullptr);
        // The take played is one to keep: POST PRODUCTION takes it.
        const ARBLButton* Post = Game.FindButton(RBLButtonId::PostProduction);
        ASSERT_NE(Post, nullptr);
        EXPECT_EQ(Post->Label, "POST PRODUCTION");
        EXPECT_TRUE(Post->bEnabled);
        EXPECT_FLOAT_EQ(Post->Height, 11.f);
        EXPECT_FLOAT_EQ(Post->TextSize, 4.6f);
        ASSERT_TRUE(Game.PressButton(Case.Id)) << Game.LastFailure;
        EXPECT_EQ(Mode->CurrentSetup, Setup + 1);
        EXPECT_EQ(Mode->bChallengeTake, Case.bChallenge);
        EXPECT_EQ(Game.Run()->challengeNext, Case.bChallenge);
        EXPECT_EQ(Mode->Phase, ERBLPhase::Slate);
        const ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(Game.World().GetWorld());
        ASSERT_NE(Pawn, nullptr);
        EXPECT_EQ(Pawn->ClapLine->GetText(), "MOVING ON");
        EXPECT_EQ(FStringUtil::Contains(Mode->GetSlateText(), "DIRECTOR'S CHALLENGE: "), Case.bChallenge);
    }
}

struct FDraftCase
{
    const char* Name;
    int32_t Picks;                // picks the draft has left
    int32_t Location;             // the run's location at the draft
    std::vector<int32_t> Presses; // the buttons pressed in turn
    bool bEndsRun;                // else the next location opens
};

// The draft after a location: each card pressed is taken ("Taken: %s"), the menu shows the next
// pick while picks are left, and the last one opens the next location, or at the fifth ends the
// run. A draft with nothing to take offers ON TO THE NEXT LOCATION instead of cards.
TEST(RunButtons, DraftCardsAreTakenByPressingThem)
{
    const FDraftCase Cases[] = {
        {"two picks", 2, 0, {721, 720}, false},
        {"nothing left", 0, 0, {RBLButtonId::LeaveDraft}, false},
        {"fifth location", 1, 4, {722}, true},
    };
    for (const FDraftCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FRunFlowGame Game;
        ASSERT_TRUE(Game.OpenMainMenu());
        ASSERT_TRUE(Game.StartSeededRunFromMenu(ButtonSeed)) << Game.LastFailure;
        ASSERT_TRUE(Game.WaitForGeneratedLevel()) << Game.LastFailure;
        ARBLGameMode* Mode = Game.Mode();
        URBLRunSubsystem* Run = Game.Run();
        Mode->SelectSetup(static_cast<int32_t>(Mode->Plan.setups.size()) - 1, false);
        ASSERT_TRUE(Game.PlayToWrapMenu(TakeFrames)) << Game.LastFailure;
        ASSERT_EQ(Mode->RunWrapState, static_cast<int32_t>(ERBLRunWrap::LocationCleared));
        Run->draftPicks = Case.Picks;
        Run->location = Case.Location;
        Mode->ShowRunWrapMenu();
        EXPECT_EQ(Game.FindButton(RBLButtonId::FirstDraftPick) != nullptr, Case.Picks > 0);
        EXPECT_EQ(Game.FindButton(RBLButtonId::LeaveDraft) != nullptr, Case.Picks == 0);
        EXPECT_EQ(Game.FindButton(RBLButtonId::MainMenu), nullptr) << "the draft has no way back to the menu";
        const ARBLButton* Post = Game.FindButton(RBLButtonId::PostProduction);
        ASSERT_NE(Post, nullptr);
        EXPECT_EQ(Post->Label, "POST PRODUCTION");
        EXPECT_TRUE(Post->bEnabled);
        EXPECT_FLOAT_EQ(Post->TextSize, 4.f);
        // A card beyond the offer is no pick.
        {
            std::vector<uint8_t> Offer;
            Run->GetDraftOffer(Offer);
            const std::vector<uint8_t> Items = Run->items;
            Mode->OnButtonPressed(RBLButtonId::FirstDraftPick + static_cast<int32_t>(Offer.size()));
            EXPECT_EQ(Run->items, Items);
            EXPECT_EQ(Run->draftPicks, Case.Picks);
        }

        for (const int32_t Id : Case.Presses)
        {
            if (Id == RBLButtonId::LeaveDraft)
            {
                const std::vector<uint8_t> Items = Run->items;
                ASSERT_TRUE(Game.PressButton(Id)) << Game.LastFailure;
                EXPECT_EQ(Run->items, Items) << "nothing is taken on the way out";
                continue;
            }
            std::vector<uint8_t> Offer;
            Run->GetDraftOffer(Offer);
            const size_t Index = static_cast<size_t>(Id - RBLButtonId::FirstDraftPick);
            ASSERT_LT(Index, Offer.size());
            const uint8_t Item = Offer[Index];
            // FREE MOVES and EXTRA REEL act at once; every other item is held.
            const auto Held = [Run, Item]
            {
                return Item == RBLRunItemIds::FreeMoves ? int32_t(Run->freeMovesNext)
                       : Item == RBLRunItemIds::ExtraReel
                           ? Run->editsLeft / 2
                           : int32_t(std::count(Run->items.begin(), Run->items.end(), Item));
            };
            const int32_t Before = Held();
            const int32_t PicksBefore = Run->draftPicks;
            ASSERT_TRUE(Game.PressButton(Id)) << Game.LastFailure;
            EXPECT_EQ(Held(), Before + 1) << RBLGetRunItem(Item)->Title;
            EXPECT_EQ(Mode->RunWrapText, std::string("Taken: ") + RBLGetRunItem(Item)->Title);
            if (PicksBefore > 1)
            {
                EXPECT_EQ(Run->draftPicks, PicksBefore - 1);
                EXPECT_NE(Game.FindButton(RBLButtonId::FirstDraftPick), nullptr) << "the next pick is offered";
            }
        }
        EXPECT_EQ(Run->draftPicks, 0);
        if (Case.bEndsRun)
        {
            EXPECT_TRUE(Run->ended);
            EXPECT_TRUE(Run->completed);
            EXPECT_EQ(Run->location, 4);
            EXPECT_TRUE(Mode->PendingLevel.empty());
            EXPECT_EQ(Mode->RunWrapState, static_cast<int32_t>(ERBLRunWrap::RunOver));
            const ARBLButton* Title = Mode->Buttons.empty() ? nullptr : Mode->Buttons.front().Get();
            ASSERT_NE(Title, nullptr);
            EXPECT_EQ(Title->Label, "THAT'S A WRAP\nRUN 1 COMPLETE");
            EXPECT_NE(Game.FindButton(RBLButtonId::MainMenu), nullptr);
            continue;
        }
        EXPECT_EQ(Run->location, Case.Location + 1);
        EXPECT_EQ(Mode->PendingLevel, Run->GetLocationMapPath());
        ASSERT_TRUE(Game.WaitForGeneratedLevel()) << Game.LastFailure;
        EXPECT_EQ(Game.Mode()->Plan.location, Case.Location + 1);
        EXPECT_EQ(Game.Mode()->CurrentSetup, 0);
    }
}

struct FShutDownCase
{
    const char* Name;
    double WaitSeconds; // world time between the two presses
    bool bEnds;         // the second press ends the run
};

// SHUT DOWN PRODUCTION in the director's edit asks first; a second press within 6 s ends the run
// (PRODUCTION SHUT DOWN, the run film closed), a later one only asks again.
TEST(RunButtons, ShutDownAsksThenEndsTheRunWithinSixSeconds)
{
    const FShutDownCase Cases[] = {{"at once", 0.0, true}, {"5.5 s later", 5.5, true}, {"6.5 s later", 6.5, false}};
    for (const FShutDownCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FRunFlowGame Game;
        ASSERT_TRUE(Game.OpenMainMenu());
        ASSERT_TRUE(Game.StartSeededRunFromMenu(ButtonSeed)) << Game.LastFailure;
        ASSERT_TRUE(Game.WaitForGeneratedLevel()) << Game.LastFailure;
        ARBLGameMode* Mode = Game.Mode();
        URBLRunSubsystem* Run = Game.Run();
        Mode->StartTake();
        Game.World().Step(2);
        Mode->EnterDirectorsEdit();
        ASSERT_NE(Game.FindButton(RBLButtonId::ShutDown), nullptr);
        EXPECT_EQ(Game.FindButton(RBLButtonId::ShutDown)->Label, "SHUT DOWN PRODUCTION");

        ASSERT_TRUE(Game.PressButton(RBLButtonId::ShutDown)) << Game.LastFailure;
        EXPECT_FALSE(Run->ended);
        EXPECT_EQ(Mode->HintText, "Shut down production? That ends the run and scores it. Press again to confirm.");
        EXPECT_NEAR(Mode->HintSeconds, 6.f, 0.1f); // one frame has run down since
        ASSERT_NE(Game.FindButton(RBLButtonId::ShutDown), nullptr);
        EXPECT_EQ(Game.FindButton(RBLButtonId::ShutDown)->Label, "PRESS AGAIN TO END THE RUN");
        const double Asked = Game.World().GetWorld()->GetTimeSeconds();
        while (Game.World().GetWorld()->GetTimeSeconds() < Asked + Case.WaitSeconds)
        {
            Game.World().Step(1);
        }

        ASSERT_TRUE(Game.PressButton(RBLButtonId::ShutDown)) << Game.LastFailure;
        EXPECT_EQ(Run->ended, Case.bEnds);
        EXPECT_FALSE(Run->completed);
        if (!Case.bEnds)
        {
            EXPECT_EQ(Mode->Phase, ERBLPhase::Edit);
            EXPECT_EQ(Game.FindButton(RBLButtonId::ShutDown)->Label, "PRESS AGAIN TO END THE RUN");
            continue;
        }
        EXPECT_EQ(Mode->Phase, ERBLPhase::Wrapped);
        EXPECT_EQ(Mode->RunWrapState, static_cast<int32_t>(ERBLRunWrap::RunOver));
        ASSERT_FALSE(Mode->Buttons.empty());
        ASSERT_NE(Mode->Buttons.front().Get(), nullptr);
        EXPECT_EQ(Mode->Buttons.front()->Label, "PRODUCTION SHUT DOWN");
        EXPECT_NE(Game.FindButton(RBLButtonId::MainMenu), nullptr);
        EXPECT_TRUE(Game.Film()->bClosed);
    }
}

struct FToolRowCase
{
    uint8_t Tool;
    const char* Title;
};

// Every target of the current setup the tool takes.
std::vector<ARBLSceneActor*> ToolTargets(const ARBLGameMode& Mode, uint8_t Tool)
{
    std::vector<ARBLSceneActor*> Out;
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : Mode.SceneActors)
    {
        ARBLSceneActor* Actor = Weak.Get();
        const ARBLEnemy* Enemy = Cast<ARBLEnemy>(Actor);
        const bool bTakes = Tool == RBLRunItemIds::Recast     ? Enemy && Enemy->CanBeRecast()
                            : Tool == RBLRunItemIds::Turncoat ? Enemy && Enemy->CanTurncoat()
                                                              : Cast<ARBLEntrance>(Actor) != nullptr;
        if (Actor && bTakes)
        {
            Out.push_back(Actor);
        }
    }
    return Out;
}

// The tool column of the director's edit: a row pressed arms its tool, gripping a target with it
// armed puts it on and the row counts the use, and pressing the row again puts the tool down.
TEST(RunButtons, ToolRowsArmCountAndPutDownWhenPressed)
{
    FRunFlowGame Game("-RBLGenSeed=5 -RBLGenDepth=2 -RBLRunItems=recast,reschedule,lockdoor,turncoat");
    ASSERT_TRUE(Game.OpenGenerated()) << Game.World().GetLastError();
    ARBLGameMode* Mode = Game.Mode();
    const FToolRowCase Cases[] = {{RBLRunItemIds::Recast, "RECAST"},
                                  {RBLRunItemIds::Reschedule, "RESCHEDULE"},
                                  {RBLRunItemIds::LockDoor, "LOCK DOOR"},
                                  {RBLRunItemIds::Turncoat, "TURNCOAT"}};
    for (const FToolRowCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Title);
        const int32_t Row = RBLButtonId::FirstRunTool + Case.Tool;
        bool bApplied = false;
        for (int32_t Setup = 0; Setup < static_cast<int32_t>(Mode->Plan.setups.size()) && !bApplied; ++Setup)
        {
            Mode->SelectSetup(Setup, false);
            Mode->StartTake();
            Game.World().Step(2);
            Mode->EnterDirectorsEdit();
            ASSERT_EQ(Mode->Phase, ERBLPhase::Edit);
            const std::vector<ARBLSceneActor*> Targets = ToolTargets(*Mode, Case.Tool);
            if (Targets.empty())
            {
                continue;
            }
            ASSERT_NE(Game.FindButton(Row), nullptr);
            EXPECT_EQ(Game.FindButton(Row)->Label, std::string(Case.Title) + "  (1 left)");
            ASSERT_TRUE(Game.PressButton(Row)) << Game.LastFailure;
            EXPECT_EQ(Mode->ArmedTool, Case.Tool);
            ASSERT_NE(Game.FindButton(Row), nullptr);
            EXPECT_EQ(Game.FindButton(Row)->Label, std::string(Case.Title) + "  - ARMED: grip a target  (1 left)");
            for (ARBLSceneActor* Target : Targets)
            {
                if (Game.GripSceneActor(Target))
                {
                    EXPECT_TRUE(Mode->IsToolApplied(Case.Tool, Target)) << Target->GetName();
                    bApplied = true;
                    break;
                }
            }
            if (!bApplied)
            {
                continue;
            }
            ARBLButton* Counted = Game.FindButton(Row);
            ASSERT_NE(Counted, nullptr);
            EXPECT_EQ(Counted->Label, std::string(Case.Title) + "  - ARMED: grip a target  (0 left)");
            EXPECT_TRUE(Counted->bEnabled) << "a used tool can still be put down";
            ASSERT_TRUE(Game.PressButton(Row)) << Game.LastFailure;
            EXPECT_EQ(Mode->ArmedTool, -1);
            ASSERT_NE(Game.FindButton(Row), nullptr);
            EXPECT_EQ(Game.FindButton(Row)->Label, std::string(Case.Title) + "  (0 left)");
            // RESET takes it off: the row has its use back.
            Mode->ResetScene();
            EXPECT_EQ(Game.FindButton(Row)->Label, std::string(Case.Title) + "  (1 left)");
        }
        EXPECT_TRUE(bApplied) << "no setup had a target the pointer could reach";
    }
}
} // namespace
