// The run's menus: the director's-edit side menu, the run wrap menu with the draft, the SEEDED
// RUN, PRODUCTION HEAT and THE STUDIO pages, and the handler of the run buttons.
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLTextUtilities.h"

#include "Cinema/RBLCinemaSubsystem.h"
#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLRunRules.h"
#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLMenuPage.h"
#include "Runs/RBLRunItem.h"
#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLRunWrap.h"
#include "Runs/RBLStudioSubsystem.h"
#include "Takes/RBLFilmSubsystem.h"
#include "Takes/RBLTakeCache.h"

#include "World/World.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <algorithm>

#include <cstdlib>

namespace
{
const FColor White(255, 255, 255, 255);
// Six digits cap a seed at 999999, which fits an int32_t, so the std::atoi in StartSeededRun
// cannot overflow.
constexpr int32_t MaxSeedDigits = 6;
} // namespace

// Rebuilt after a tool is armed, put down or applied and after the first shut-down press, because
// the counts, the ARMED mark and the confirm text are fixed when the buttons are spawned. The
// exits stand to the left of the start mark and the tools to the right, both slightly behind it.
void ARBLGameMode::BuildRunToolMenu()
{
    ClearButtons();
    const FVector O = StartMark.GetLocation();
    const FVector F = StartMark.GetRotation().GetForwardVector();
    const FVector R = StartMark.GetRotation().GetRightVector();
    const FVector Z(0.0, 0.0, 1.0);
    const FVector P = O - F * 25.0 - R * 95.0;
    SpawnMenuButton(RBLButtonId::MainMenu, "MAIN MENU", P + Z * 140.0, 60.f, 14.f, 6.f, true);
    // The handler ignores ShutDown outside a generated level, so the button is offered only in
    // one.
    if (bGeneratedLevel)
    {
        const UWorld* World = GetWorld();
        // ShutDownConfirmUntil is set by the first press; until that time passes, a rebuilt menu
        // asks for the second press.
        const bool bConfirm = World && World->GetTimeSeconds() < ShutDownConfirmUntil;
        SpawnMenuButton(RBLButtonId::ShutDown, bConfirm ? "PRESS AGAIN TO END THE RUN" : "SHUT DOWN PRODUCTION",
                        P + Z * 122.0, 66.f, 12.f, 3.8f, true);
    }
    const URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    if (!Run)
    {
        return;
    }
    FVector Row = O - F * 25.0 + R * 100.0 + Z * 152.0;
    // Walks the item ids rather than the run's own list, so a tool held in several copies gets one
    // row; the number of copies shows in its count.
    for (uint8_t Id = 0; Id < RBLRunItemCount; ++Id)
    {
        const FRBLRunItem* Item = RBLGetRunItem(Id);
        if (!Item || !Item->bOncePerLocation || std::find(Run->items.begin(), Run->items.end(), Id) == Run->items.end())
        {
            continue;
        }
        // GetItemUsesLeft does not take off the tools now standing on the set, so they are
        // subtracted here: 2 uses left with 1 on a target shows "(1 left)".
        const int32_t Left = Run->GetItemUsesLeft(Id) - CountToolUses(Id);
        const bool bArmed = ArmedTool == Id;
        // The row stays pressable at 0 left while a copy is on a target or the tool is armed,
        // since arming it is also the way to take a copy off or put the tool down.
        SpawnMenuButton(RBLButtonId::FirstRunTool + Id,
                        FStringUtil::Printf("%s%s  (%d left)", Item->Title, bArmed ? "  - ARMED: grip a target" : "",
                                            FMath::Max(Left, 0)),
                        Row, 76.f, 12.f, 3.8f, Left > 0 || CountToolUses(Id) > 0 || bArmed);
        Row -= Z * 15.0;
    }
    // Id 0 marks a plain label with no action. This reminder goes away once the squib has been
    // spent.
    if (std::find(Run->items.begin(), Run->items.end(), RBLRunItemIds::Squib) != Run->items.end() && !Run->squibSpent)
    {
        SpawnMenuButton(0, "SQUIB: the first barrel you add here is free", Row, 76.f, 9.f, 3.2f, false);
        Row -= Z * 12.0;
    }
    if (Run->freeMoves)
    {
        SpawnMenuButton(0, "FREE MOVES: dragging cover costs nothing here", Row, 76.f, 9.f, 3.2f, false);
    }
}

// Picks one of four layouts: no run, location cleared, run over, or, for the remaining states, a
// finished setup. Unlike the other builders it gives the rows no offsets of their own: they are
// all spawned at At, and the panel is handed to KeepMenuInView at the end.
void ARBLGameMode::ShowRunWrapMenu()
{
    ClearButtons();
    const FVector At = StartMark.GetLocation() + FVector(0.0, 0.0, 150.0);
    URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    const URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this);
    const ARBLTakeCache* Cache = TakeCache.Get();
    // A take can be kept only if the cache holds it complete and the lead's track has at least two
    // entries. The cinema cut needs the cinema subsystem on top of that.
    const bool bKeepable = Cache && Cache->IsTakeComplete() && TakeLog.LeadTrack.size() > 1;
    const bool bCinema = bKeepable && URBLCinemaSubsystem::Get(this);
    const ERBLRunWrap State = static_cast<ERBLRunWrap>(RunWrapState);
    const int32_t SetupCount = static_cast<int32_t>(Plan.setups.size());

    // Without a run there is nothing to score or continue, so the main menu is the one way out.
    if (!Run)
    {
        SpawnMenuButton(RBLButtonId::MainMenu, "MAIN MENU", At, 86.f, 14.f, 5.5f, true);
    }
    else if (State == ERBLRunWrap::LocationCleared)
    {
        std::string Text = RunWrapText;
        // Line breaks become spaces so that the wrap text fills a single line under the
        // department's heading.
        FStringUtil::ReplaceInline(Text, "\n", "   ");
        SpawnMenuButton(0, FStringUtil::Printf("THE PROPS DEPARTMENT - take %d\n%s", Run->draftPicks, Text.c_str()), At,
                        124.f, 12.f, 3.3f, false);
        std::vector<uint8_t> Offer;
        Run->GetDraftOffer(Offer);
        // With no picks left the cards are dropped even if the offer still lists items; that zero
        // is what brings up the button to the next location below.
        const int32_t Cards = Run->draftPicks > 0 ? static_cast<int32_t>(Offer.size()) : 0;
        // Eight is also the width of the FirstDraftPick id range in OnRunMenuButton. A ninth card
        // would get an id that the handler does not treat as a pick.
        for (int32_t Index = 0; Index < Cards && Index < 8; ++Index)
        {
            SpawnMenuButton(RBLButtonId::FirstDraftPick + Index, Run->DescribeItem(Offer[size_t(Index)]), At, 124.f,
                            14.f, 3.5f, true);
        }
        // A draft with nothing left to take still leads on: the run never stalls here.
        if (Cards == 0)
        {
            SpawnMenuButton(RBLButtonId::LeaveDraft, "ON TO THE NEXT LOCATION", At, 124.f, 14.f, 4.6f, true);
        }
        // When the take cannot be kept the button stays in place but is not pressable, and its
        // label gives the reason in smaller type.
        SpawnMenuButton(RBLButtonId::PostProduction,
                        bKeepable ? "POST PRODUCTION" : "POST PRODUCTION (this take was too long to keep)", At, 124.f,
                        10.f, bKeepable ? 4.f : 3.3f, bKeepable);
        if (bCinema)
        {
            SpawnMenuButton(907, GetCinematicCutLabel(), At, 124.f, 10.f, 3.3f, true);
        }
        AddCinemaReadyCard(At, At, 124.f, 13.f, 9.f, 3.f);
    }
    else if (State == ERBLRunWrap::RunOver)
    {
        // runLevel counts from zero, so a completed run at level 0 reads "RUN 1 COMPLETE". The
        // taller box is for that two-line title, and the award style goes only to a completed run.
        if (ARBLButton* Title = SpawnMenuButton(
                0,
                Run->completed ? FStringUtil::Printf("THAT'S A WRAP\nRUN %d COMPLETE", Run->runLevel + 1)
                               : std::string("PRODUCTION SHUT DOWN"),
                At, 124.f, Run->completed ? 21.f : 12.f, 5.5f, false))
        {
            if (Run->completed)
            {
                Title->SetStyle(ERBLSignStyle::Award);
            }
        }
        SpawnMenuButton(0, Run->GetSummaryText(), At, 124.f, 34.f, 3.3f, false);
        // An ad hoc run shows its summary but no result line.
        if (!Run->adhoc)
        {
            SpawnMenuButton(0, Run->GetResultText(), At, 132.f, 16.f, 3.3f, false);
        }
        // Offered only while the film is open, holds at least one clip and has not been made into
        // a movie yet.
        if (Film && Film->bFilmOpen && Film->GetClipCount() > 0 && !Film->bMovieReady)
        {
            SpawnMenuButton(RBLButtonId::CreateRunMovie,
                            FStringUtil::Printf("CREATE RUN MOVIE  (%d setups on film)", Film->GetClipCount()), At,
                            124.f, 13.f, 4.6f, true);
        }
        SpawnMenuButton(RBLButtonId::MainMenu, "MAIN MENU", At, 124.f, 13.f, 5.5f, true);
    }
    else
    {
        // Next can point past the last setup, so each use of it below is range-checked; out of
        // range, the button reads just "MOVING ON".
        const int32_t Next = CurrentSetup + 1;
        SpawnMenuButton(
            0, FStringUtil::Printf("SETUP %d OF %d COMPLETE\n%s", CurrentSetup + 1, SetupCount, RunWrapText.c_str()),
            At, 104.f, 13.f, 3.4f, false);
        std::string MovingOn = "MOVING ON";
        if (Next >= 0 && Next < SetupCount)
        {
            // The last setup is announced as the final stand even if its own flag is not set. With
            // 3 setups and CurrentSetup 1, Next is 2, which equals SetupCount - 1.
            const FRBLPlanSetup& Setup = Plan.setups[size_t(Next)];
            MovingOn = FStringUtil::Printf("MOVING ON:  %s", Setup.finalStand || Next == SetupCount - 1
                                                                 ? "THE FINAL STAND"
                                                                 : RBLGagName(Setup.gag));
        }
        SpawnMenuButton(RBLButtonId::MovingOn, MovingOn, At, 104.f, 15.f, 5.6f, true);
        // Only a next setup with a challenge note gets this second way on; it leads to
        // NextSetup(true), where MOVING ON leads to NextSetup(false).
        if (Next >= 0 && Next < SetupCount && !Plan.setups[size_t(Next)].challengeNote.empty())
        {
            SpawnMenuButton(RBLButtonId::DirectorsChallenge,
                            FStringUtil::Printf("DIRECTOR'S CHALLENGE\n%s: bonus points, a second draft pick",
                                                Plan.setups[size_t(Next)].challengeNote.c_str()),
                            At, 104.f, 14.f, 3.5f, true);
        }
        SpawnMenuButton(RBLButtonId::PostProduction,
                        bKeepable ? "POST PRODUCTION" : "POST PRODUCTION (this take was too long to keep)", At, 104.f,
                        11.f, bKeepable ? 4.6f : 3.4f, bKeepable);
        if (bCinema)
        {
            SpawnMenuButton(907, GetCinematicCutLabel(), At, 104.f, 11.f, 3.4f, true);
        }
        SpawnMenuButton(RBLButtonId::MainMenu, "MAIN MENU (the run is saved)", At, 104.f, 10.f, 3.8f, true);
        AddCinemaReadyCard(At, At, 104.f, 13.f, 9.f, 3.f);
    }
    // Clearing the placed flag before the call makes this a fresh panel for KeepMenuInView instead
    // of one that already has its spot.
    bMenuFollowsHead = true;
    bMenuPanelPlaced = false;
    KeepMenuInView(RBLGetPlayerPawn(this), 0.f);
}

// Ends the run as not completed, closes its film, takes the set out of edit view and goes straight
// to the run-over menu. RunWrapState has to be set before ShowRunWrapMenu, which chooses its
// layout from it.
void ARBLGameMode::ShutDownProduction()
{
    if (URBLRunSubsystem* Run = URBLRunSubsystem::Get(this))
    {
        Run->EndRun(false);
    }
    if (URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this))
    {
        Film->CloseRun();
    }
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        // The list holds weak pointers, so pieces that have since been destroyed are skipped.
        if (ARBLSceneActor* Piece = Weak.Get())
        {
            Piece->SetEditView(false);
        }
    }
    // Edit mode ends here, so no piece may stay hovered or held into the wrap phase.
    Hovered = nullptr;
    Grabbed = nullptr;
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        Pawn->ShowEditButtons(false);
        Pawn->SetHoverLabel(std::string(), Pawn->GetHeadLocation());
        Pawn->bTriggerLatch = true;
    }
    Phase = ERBLPhase::Wrapped;
    PhaseTimer = 0.f;
    // The menu is opened directly below, so it is marked as shown already.
    bWrapMenuShown = true;
    RunWrapState = static_cast<int32_t>(ERBLRunWrap::RunOver);
    ShowRunWrapMenu();
}

// LeaveDraft may itself end the run. The state is therefore read after the call, and the menu is
// redrawn only if it now says the run is over.
void ARBLGameMode::FinishDraft()
{
    LeaveDraft();
    if (RunWrapState == static_cast<int32_t>(ERBLRunWrap::RunOver))
    {
        ShowRunWrapMenu();
    }
}

// Builds the page named by MenuPage; a value other than SeededRun or Heat gives the studio page.
// It does not clear the old buttons, so that must be done before the call. A missing studio
// subsystem leaves the pages standing with default numbers.
void ARBLGameMode::BuildRunPages()
{
    const ERBLMenuPage Page = static_cast<ERBLMenuPage>(MenuPage);
    const FVector O = StartMark.GetLocation();
    const FVector F = StartMark.GetRotation().GetForwardVector();
    const FVector R = StartMark.GetRotation().GetRightVector();
    const FVector Z(0.0, 0.0, 1.0);
    const FVector C = O + F * 150.0;
    const URBLStudioSubsystem* Studio = URBLStudioSubsystem::Get(this);
    const int32_t NextRun = Studio ? Studio->GetNextRunNumber() : 1;
    const int32_t Forced = Studio ? Studio->GetForcedHeatBits() : 0;
    // Forced rules are merged into the chosen ones, so they count towards the level shown even if
    // the player never switched them on: chosen bits 0001 and forced bits 0100 give 0101.
    const int32_t Heat = (Studio ? Studio->heat : 0) | Forced;

    // The backdrop pieces join the Buttons list so that they share the lifetime of the page's
    // buttons.
    for (ARBLButton* Piece :
         RBLSpawnMenuBackdrop(GetWorld(), O, C, R, 176.f, Page == ERBLMenuPage::SeededRun ? 6.f : 7.f, false))
    {
        Buttons.emplace_back(Piece);
    }
    const char* Title = Page == ERBLMenuPage::SeededRun ? "SEEDED RUN"
                        : Page == ERBLMenuPage::Heat    ? "PRODUCTION HEAT"
                                                        : "THE STUDIO";
    SpawnMenuButton(0, Title, C + Z * 207.0, 150.f, 26.f, 15.f, false);

    if (Page == ERBLMenuPage::SeededRun)
    {
        // The placeholder has one dash for each digit that MaxSeedDigits allows, so change the two
        // together.
        std::string Line = "SEED  " + (SeedEntry.empty() ? std::string("------") : SeedEntry);
        if (Heat != 0)
        {
            Line += FStringUtil::Printf("     heat %d applies", RBLHeatLevel(Heat));
        }
        SpawnMenuButton(0, Line, C + Z * 176.0, 130.f, 15.f, 6.5f, false);
        for (int32_t Digit = 0; Digit < 10; ++Digit)
        {
            // Two rows of five, 27 units apart and centred on C. Digit 7 has column 7 % 5 = 2, so
            // offset 0, and sits in the lower row at 138.
            const FVector At = C + R * (((Digit % 5) - 2) * 27.0) + Z * (Digit < 5 ? 157.0 : 138.0);
            SpawnMenuButton(RBLButtonId::FirstDigit + Digit, FStringUtil::Printf("%d", Digit), At, 24.f, 15.f, 6.5f,
                            true);
        }
        SpawnMenuButton(RBLButtonId::StartSeededRun, "START RUN", C - R * 50.0 + Z * 119.0, 46.f, 15.f, 5.5f, true);
        SpawnMenuButton(RBLButtonId::ClearSeed, "CLEAR", C + Z * 119.0, 46.f, 15.f, 5.5f, true);
        SpawnMenuButton(RBLButtonId::Back, "BACK", C + R * 50.0 + Z * 119.0, 46.f, 15.f, 5.5f, true);
        SpawnMenuButton(0,
                        FStringUtil::Printf("The same seed always builds the same locations, the same takes\nand the "
                                            "same draft - for the same run number. This is run %d.",
                                            NextRun),
                        C + Z * 98.1, 146.f, 13.f, 3.7f, false);
        return;
    }

    if (Page == ERBLMenuPage::Heat)
    {
        const int32_t Level = RBLHeatLevel(Heat);
        // Each heat level adds a fifth to the multiplier: level 3 gives 1.0 + 0.2 * 3 and reads
        // "x1.6".
        SpawnMenuButton(
            0,
            FStringUtil::Printf("HEAT %d   (this studio has earned up to %d)     score and points x%.1f\nRun "
                                "%d: every run you clear locks one more of these on for good",
                                Level, Studio ? Studio->GetMaxHeat() : 0, 1.0 + 0.2 * Level, NextRun),
            C + Z * 176.0, 150.f, 12.f, 3.7f, false);
        // Six rules, the same count as the FirstHeatRule range in OnRunMenuButton.
        for (int32_t Index = 0; Index < 6; ++Index)
        {
            const FRBLHeatRule* Rule = RBLGetHeatRule(Index);
            // Forced is tested first because Heat already contains the forced bits; the other way
            // round, a locked rule would read as a plain "ON".
            const char* State = (Forced & Rule->bit) != 0 ? "LOCKED ON" : (Heat & Rule->bit) != 0 ? "ON" : "  ";
            // Even indexes go left and odd ones right, and the integer division moves down a row
            // after each pair: index 3 lands at +58 and 157 - 21.85 = 135.15.
            const FVector At = C + R * (Index % 2 == 0 ? -58.0 : 58.0) + Z * (157.0 - (Index / 2) * 21.85);
            SpawnMenuButton(
                RBLButtonId::FirstHeatRule + Index,
                FStringUtil::Printf("[%s]  %s  +%d\n%s", State, Rule->title, Rule->weight, Rule->description), At,
                110.f, 18.f, 3.8f, true);
        }
        SpawnMenuButton(RBLButtonId::StartHeatRun,
                        Level == 0 ? std::string("START RUN (no heat)")
                                   : FStringUtil::Printf("START HEAT %d RUN", Level),
                        C - R * 42.0 + Z * 86.7, 80.f, 15.f, 5.5f, true);
        SpawnMenuButton(RBLButtonId::Back, "BACK", C + R * 42.0 + Z * 86.7, 80.f, 15.f, 6.5f, true);
        return;
    }

    SpawnMenuButton(0,
                    FStringUtil::Printf("%d PRODUCTION POINTS     runs %d   completed %d   highest run cleared %d   "
                                        "best score %d",
                                        Studio ? Studio->points : 0, Studio ? Studio->runsStarted : 0,
                                        Studio ? Studio->runsCompleted : 0, Studio ? Studio->highestRun : 0,
                                        Studio ? Studio->bestScore : 0),
                    C + Z * 176.0, 190.f, 12.f, 3.9f, false);
    for (int32_t Index = 0; Index < RBLStudioUpgradeCount; ++Index)
    {
        // Titles and descriptions come from the static table when there is no studio, so Upgrade
        // can be read either way.
        const FRBLStudioUpgrade* Upgrade = Studio ? Studio->GetUpgrade(Index) : RBLGetStudioUpgrade(Index);
        // A negative cost means there is no further level to buy: the price reads "OWNED" and the
        // button is not pressable.
        const int32_t Cost = Studio ? Studio->GetNextCost(Index) : -1;
        // The saved levels may be fewer than the upgrades in the table; an upgrade without an
        // entry counts as level 0.
        const int32_t Level = Studio && Index < static_cast<int32_t>(Studio->levels.size()) ? Studio->levels[Index] : 0;
        const std::string Price = Cost < 0 ? std::string("OWNED") : FStringUtil::Printf("%d pts", Cost);
        const FVector At = C + R * (Index % 2 == 0 ? -62.0 : 62.0) + Z * (157.0 - (Index / 2) * 18.62);
        // Points equal to the cost are enough to make the button pressable.
        SpawnMenuButton(RBLButtonId::FirstUpgrade + Index,
                        FStringUtil::Printf("%s  %d/%d   %s\n%s", Upgrade->Title, Level, Upgrade->MaxLevel,
                                            Price.c_str(), Upgrade->Description),
                        At, 118.f, 17.f, 3.6f, Cost >= 0 && Studio && Studio->points >= Cost);
    }
    SpawnMenuButton(RBLButtonId::Back, "BACK", C + R * 62.0 + Z * 82.52, 118.f, 17.f, 6.5f, true);
    SpawnMenuButton(0,
                    "Every setup, location and run you clear pays points - a run that is shut down still pays for how "
                    "far it got.",
                    C + Z * 62.0, 190.f, 10.f, 3.3f, false);
}

// Returns true when the id belongs to these menus, even if the press changed nothing, and false to
// leave the id to the caller. Single ids are matched by the two switches and numbered ones by
// range checks that turn the id back into an index.
bool ARBLGameMode::OnRunMenuButton(int32_t ButtonId)
{
    URBLStudioSubsystem* Studio = URBLStudioSubsystem::Get(this);
    const auto ShowPage = [this](ERBLMenuPage Page)
    {
        MenuPage = static_cast<int32_t>(Page);
        BuildMainMenu();
    };
    URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    const UWorld* World = GetWorld();
    const double Now = World ? World->GetTimeSeconds() : 0.0;
    switch (ButtonId)
    {
    case RBLButtonId::NewRun:
        // The first argument is the seed, with 0 for none chosen, and the second the heat bits; a
        // plain new run passes neither.
        StartRun(0, 0);
        return true;
    case RBLButtonId::ContinueRun:
        if (Run && Run->ContinueLatestRun())
        {
            // The run's film is picked up again if it can be reopened; otherwise a new one is
            // started under the same run id. Either happens before the location opens.
            if (URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this); Film && !Film->ReopenRunFilm(Run->id))
            {
                Film->NewRunFilm(Run->id);
            }
            OpenRunLocation();
        }
        return true;
    case RBLButtonId::StartHeatRun:
        StartRun(0, Studio ? Studio->heat : 0);
        return true;
    case RBLButtonId::StartSeededRun:
    {
        // Leading zeros drop out, so "0042" is seed 42. An empty entry or all zeros gives 0, which
        // StartRun takes as no seed, and is refused here.
        const int32_t Seed = SeedEntry.empty() ? 0 : std::atoi(SeedEntry.c_str());
        if (Seed >= 1)
        {
            StartRun(Seed, Studio ? Studio->heat : 0);
        }
        else
        {
            ShowMessage("Enter a seed first.", 2.f, White);
        }
        return true;
    }
    case RBLButtonId::MovingOn:
        NextSetup(false);
        return true;
    case RBLButtonId::DirectorsChallenge:
        NextSetup(true);
        return true;
    case RBLButtonId::ShutDown:
        if (Phase != ERBLPhase::Edit || !bGeneratedLevel)
        {
            return true;
        }
        // Two presses are needed. A first press at 100 s opens a window until 106 s: a second one
        // at 105 s ends the run, while one at 106 s or later only opens a new window. The hint is
        // shown for the same six seconds.
        if (Now < ShutDownConfirmUntil)
        {
            ShutDownProduction();
        }
        else
        {
            ShutDownConfirmUntil = Now + 6.0;
            HintText = "Shut down production? That ends the run and scores it. Press again to confirm.";
            HintSeconds = 6.f;
            BuildRunToolMenu();
        }
        return true;
    case RBLButtonId::LeaveDraft:
        // Leaving counts only while the draft is open. The take is filed to the run's film before
        // the draft is closed, as it is for a pick below.
        if (Run && RunWrapState == static_cast<int32_t>(ERBLRunWrap::LocationCleared))
        {
            FileTakeToRunFilm();
            FinishDraft();
        }
        return true;
    default:
        break;
    }
    if (ButtonId >= RBLButtonId::FirstDraftPick && ButtonId < RBLButtonId::FirstDraftPick + 8)
    {
        // The offer is fetched again and the card's index looked up in it, so GetDraftOffer must
        // return the same order here as when the menu was built. An index beyond the offer is
        // swallowed.
        std::vector<uint8_t> Offer;
        if (Run)
        {
            Run->GetDraftOffer(Offer);
        }
        const size_t Index = static_cast<size_t>(ButtonId - RBLButtonId::FirstDraftPick);
        if (!Run || RunWrapState != static_cast<int32_t>(ERBLRunWrap::LocationCleared) || Index >= Offer.size())
        {
            return true;
        }
        FileTakeToRunFilm();
        if (Run->TakeDraftPick(Offer[Index]))
        {
            // Offer is a local copy, so the index still names the taken card after the run has
            // changed. The text shows up in the heading if a further pick redraws the menu.
            RunWrapText = FStringUtil::Printf("Taken: %s", RBLGetRunItem(Offer[Index])->Title);
            if (Run->draftPicks > 0)
            {
                ShowRunWrapMenu();
            }
            else
            {
                FinishDraft();
            }
        }
        return true;
    }
    if (ButtonId >= RBLButtonId::FirstRunTool && ButtonId <= RBLButtonId::LastRunTool)
    {
        ArmRunTool(ButtonId - RBLButtonId::FirstRunTool);
        return true;
    }
    switch (ButtonId)
    {
    case RBLButtonId::SeededRun:
        // Opening the page starts with a blank seed; digits from an earlier visit are not kept.
        SeedEntry.clear();
        ShowPage(ERBLMenuPage::SeededRun);
        return true;
    case RBLButtonId::HeatRun:
        ShowPage(ERBLMenuPage::Heat);
        return true;
    case RBLButtonId::Studio:
        ShowPage(ERBLMenuPage::Studio);
        return true;
    case RBLButtonId::ClearSeed:
        SeedEntry.clear();
        BuildMainMenu();
        return true;
    default:
        break;
    }
    if (ButtonId >= RBLButtonId::FirstDigit && ButtonId < RBLButtonId::FirstDigit + 10)
    {
        // Digits beyond the limit are ignored, and the page is rebuilt with the entry unchanged.
        if (static_cast<int32_t>(SeedEntry.size()) < MaxSeedDigits)
        {
            SeedEntry += static_cast<char>('0' + (ButtonId - RBLButtonId::FirstDigit));
        }
        BuildMainMenu();
        return true;
    }
    if (ButtonId >= RBLButtonId::FirstHeatRule && ButtonId < RBLButtonId::FirstHeatRule + 6)
    {
        if (Studio)
        {
            const FRBLHeatRule* Rule = RBLGetHeatRule(ButtonId - RBLButtonId::FirstHeatRule);
            // The forced check comes before the toggle so that a locked rule gets its own
            // explanation and not the message about the heat limit.
            if ((Studio->GetForcedHeatBits() & Rule->bit) != 0)
            {
                ShowMessage(FStringUtil::Printf("%s cannot be switched off: run %d always has it. Every run you "
                                                "clear locks one more on.",
                                                Rule->title, Studio->GetNextRunNumber()),
                            5.f, White);
            }
            else if (!Studio->ToggleHeatBit(Rule->bit))
            {
                ShowMessage(
                    FStringUtil::Printf("Heat %d is the most this studio has earned. Complete runs to raise it.",
                                        Studio->GetMaxHeat()),
                    4.f, White);
            }
        }
        BuildMainMenu();
        return true;
    }
    if (ButtonId >= RBLButtonId::FirstUpgrade && ButtonId < RBLButtonId::FirstUpgrade + RBLStudioUpgradeCount)
    {
        if (Studio && !Studio->Buy(ButtonId - RBLButtonId::FirstUpgrade))
        {
            ShowMessage("Not enough production points yet.", 3.f, White);
        }
        BuildMainMenu();
        return true;
    }
    return false;
}
