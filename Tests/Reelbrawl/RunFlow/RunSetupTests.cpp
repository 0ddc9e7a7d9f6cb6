// The rules of one run setup: its props table, the edits it costs, its HUD and slate lines, the
// one-weapon restock, its booking at the wrap, and a continued run that stopped in its draft.
#include "RunFlowDriver.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneActor.h"

#include "Cast/RBLEnemy.h"
#include "Locations/RBLPlanGeneration.h"
#include "Player/RBLWeaponPickup.h"
#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLRunWrap.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"

#include "World/ActorIterator.h"
#include "World/StaticMeshActor.h"
#include "World/World.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr const char* Adhoc = "-RBLGenSeed=11 -RBLGenDepth=3";

ARBLGameMode* OpenAdhoc(std::unique_ptr<FRunFlowGame>& Game, const std::string& Extra)
{
    Game = std::make_unique<FRunFlowGame>(std::string(Adhoc) + " " + Extra);
    return Game->OpenGenerated() ? Game->Mode() : nullptr;
}

// Newest item first, the pistol last: uzi, shotgun, shield, pistol. The three on the table spread
// over it; the shield stands on the floor beyond it, numbered in turn.
TEST(RunSetup, EveryTableSetupGetsItsPropsTableLaidOut)
{
    std::unique_ptr<FRunFlowGame> Game;
    ARBLGameMode* Mode = OpenAdhoc(Game, "-RBLRunItems=shield,shotgun,uzi");
    ASSERT_NE(Mode, nullptr);
    struct FSlot
    {
        int32_t Number;
        ERBLWeapon Kind;
        FVector Offset; // from the mark, in the mark's frame
    };
    const FSlot Slots[] = {{1, ERBLWeapon::Uzi, {55, 45, 88}},
                           {2, ERBLWeapon::Shotgun, {55, 130, 88}},
                           {3, ERBLWeapon::RiotShield, {55, 260, 0}},
                           {4, ERBLWeapon::Pistol, {55, 215, 88}}};
    int32_t Tables = 0;
    for (const FRBLPlanSetup& Setup : Mode->Plan.setups)
    {
        if (Setup.noTable || Setup.only != ERBLWeapon::None)
        {
            continue;
        }
        ++Tables;
        const FRotator Q(0.0, Setup.markYaw, 0.0);
        for (const FSlot& Slot : Slots)
        {
            const std::string Name =
                FStringUtil::Printf("Gen_L%d_S%d_Item_%02d", Mode->Plan.location + 1, Setup.index + 1, Slot.Number);
            const ARBLWeaponPickup* Item =
                Cast<ARBLWeaponPickup>(Game->World().GetWorld()->FindActorByName(FName(Name)));
            ASSERT_NE(Item, nullptr) << Name;
            EXPECT_EQ(Item->WeaponType, Slot.Kind) << Name;
            EXPECT_EQ(Item->SetupIndex, Setup.index);
            EXPECT_FALSE(Item->bCuttable || Item->bMovable || Item->bStartsCut);
            // The item's model is centred on its place.
            const FVector Place = Setup.mark + Q.RotateVector(Slot.Offset);
            EXPECT_LT(FVector::Dist2D(Item->GetItemLocation(), Place), 2.0) << Name;
        }
        // The table itself: a box 70 deep, 190 long and 88 high standing at (55, 130) from the mark.
        const FVector Middle = Setup.mark + Q.RotateVector(FVector(55, 130, 44));
        bool bTable = false;
        for (TActorIterator<AStaticMeshActor> It(Game->World().GetWorld()); It; ++It)
        {
            if (FVector::Dist(It->GetActorLocation(), Middle) < 1.0)
            {
                bTable = true;
                const FVector Scale = It->GetActorScale3D();
                EXPECT_TRUE(Scale.Equals(FVector(0.7, 1.9, 0.88), 1e-4)) << Scale.X << " " << Scale.Y << " " << Scale.Z;
            }
        }
        EXPECT_TRUE(bTable) << "setup " << Setup.index;
        const std::string Fifth = FStringUtil::Printf("Gen_L%d_S%d_Item_05", Mode->Plan.location + 1, Setup.index + 1);
        EXPECT_EQ(Game->World().GetWorld()->FindActorByName(FName(Fifth)), nullptr);
    }
    EXPECT_GT(Tables, 0);
    // The items are in play with their own setup only.
    for (const TWeakObjectPtr<ARBLWeaponPickup>& Item : Mode->Pickups)
    {
        EXPECT_TRUE(Item->SetupIndex < 0 || Item->SetupIndex == Mode->CurrentSetup) << Item->GetName();
    }
}

struct FEditCostCase
{
    const char* Name;
    const char* Items;
    int32_t Expected;
    bool bSquibUsed;
};

// Two barrels restored and a prop and an enemy dragged: a squib makes the first barrel free,
// free moves the prop's move; a barrel's own move never costs.
TEST(RunSetup, TheSquibAndFreeMovesMakeTheirEditsFree)
{
    const FEditCostCase Cases[] = {{"plain", "", 4, false},
                                   {"squib", "-RBLRunItems=squib", 3, true},
                                   {"free moves", "-RBLRunItems=freemoves", 3, false},
                                   {"both", "-RBLRunItems=squib,freemoves", 2, true}};
    for (const FEditCostCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        std::unique_ptr<FRunFlowGame> Game;
        ARBLGameMode* Mode = OpenAdhoc(Game, Case.Items);
        ASSERT_NE(Mode, nullptr);
        UWorld* World = Game->World().GetWorld();
        ARBLBarrel* BarrelA = World->SpawnActor<ARBLBarrel>(FVector(0, 0, -5000), FRotator::ZeroRotator);
        ARBLBarrel* BarrelB = World->SpawnActor<ARBLBarrel>(FVector(300, 0, -5000), FRotator::ZeroRotator);
        ARBLProp* Prop = World->SpawnActor<ARBLProp>(FVector(600, 0, -5000), FRotator::ZeroRotator);
        ARBLEnemy* Enemy = World->SpawnActor<ARBLEnemy>(FVector(900, 0, -5000), FRotator::ZeroRotator);
        ASSERT_TRUE(BarrelA && BarrelB && Prop && Enemy);
        for (ARBLSceneActor* Piece : std::initializer_list<ARBLSceneActor*>{BarrelA, BarrelB, Prop, Enemy})
        {
            Piece->bTracked = true;
            Piece->bFreeMove = false;
            Piece->bStartsCut = false;
            Piece->bCut = false;
            Piece->bMoved = false;
        }
        Mode->SceneActors = {BarrelA, BarrelB, Prop, Enemy};
        BarrelA->bStartsCut = true; // restored: cut state differs from the start
        BarrelB->bStartsCut = true;
        BarrelA->bMoved = true; // a barrel moves for free
        BarrelA->bFreeMove = true;
        Prop->bMoved = true;
        Enemy->bMoved = true;
        bool bSquib = !Case.bSquibUsed;
        EXPECT_EQ(Mode->CountRunEditsUsed(&bSquib), Case.Expected);
        EXPECT_EQ(bSquib, Case.bSquibUsed);
        EXPECT_EQ(Mode->CountRunEditsUsed(nullptr), Case.Expected);
        // An untracked piece costs nothing.
        Enemy->bTracked = false;
        EXPECT_EQ(Mode->CountRunEditsUsed(nullptr), Case.Expected - 1);
        // A spent squib is no squib.
        Game->Run()->squibSpent = true;
        EXPECT_EQ(Mode->CountRunEditsUsed(&bSquib), Case.Expected - 1 + (Case.bSquibUsed ? 1 : 0));
        EXPECT_FALSE(bSquib);
    }
}

// The run's HUD line, the setup's slate (its challenge first when played as one), and the one
// weapon's title when the setup has one.
TEST(RunSetup, TheHudAndSlateSayWhichSetupOfTheRunThisIs)
{
    std::unique_ptr<FRunFlowGame> Game;
    ARBLGameMode* Mode = OpenAdhoc(Game, "");
    ASSERT_NE(Mode, nullptr);
    URBLRunSubsystem* Run = Game->Run();
    const int32_t Count = static_cast<int32_t>(Mode->Plan.setups.size());
    ASSERT_GE(Count, 2);
    Mode->SelectSetup(1, false);
    FRBLPlanSetup& Setup = Mode->Plan.setups[1];
    Setup.only = ERBLWeapon::None;
    Run->editsLeft = 7;
    EXPECT_EQ(Mode->GetRunHudLine(),
              FStringUtil::Printf("   SETUP 2/%d   EDITS LEFT 7   SEED %d", Count, Mode->Plan.runSeed));
    EXPECT_EQ(Mode->GetSetupOnlyWeapon(), 0);
    Setup.only = ERBLWeapon::Star;
    EXPECT_EQ(Mode->GetSetupOnlyWeapon(), static_cast<uint8_t>(ERBLWeapon::Star));
    EXPECT_TRUE(
        FStringUtil::StartsWith(Mode->GetRunHudLine(), FStringUtil::Printf("   SETUP 2/%d   EDITS LEFT 7   SEED %d   ",
                                                                           Count, Mode->Plan.runSeed)));
    EXPECT_GT(Mode->GetRunHudLine().size(),
              FStringUtil::Printf("   SETUP 2/%d   EDITS LEFT 7   SEED %d   ", Count, Mode->Plan.runSeed).size());

    Setup.title = "THE TITLE";
    Setup.hint = "The hint.";
    Setup.challengeNote = "No guns";
    const std::string Title = Run->GetTitleLine();
    EXPECT_EQ(Mode->GetSlateText(), "THE TITLE\nThe hint.\n" + Title);
    Mode->bChallengeTake = true;
    EXPECT_EQ(Mode->GetChallengeText(), "THE TITLE\nDIRECTOR'S CHALLENGE: No guns. The hint.\n" + Title);
    Mode->CurrentSetup = Count;
    EXPECT_EQ(Mode->GetChallengeText(), "");
    EXPECT_EQ(Mode->GetSetupOnlyWeapon(), 0);
    Mode->CurrentSetup = -1;
    EXPECT_EQ(Mode->GetSetupOnlyWeapon(), 0);
}

// A one-weapon star setup puts a taken star back on its bench once it has lain still for 1 s.
TEST(RunSetup, ASpentStarGoesBackAfterASecondAtRest)
{
    std::unique_ptr<FRunFlowGame> Game;
    ARBLGameMode* Mode = OpenAdhoc(Game, "");
    ASSERT_NE(Mode, nullptr);
    UWorld* World = Game->World().GetWorld();
    Mode->Plan.setups[static_cast<size_t>(Mode->CurrentSetup)].only = ERBLWeapon::Star;
    ARBLWeaponPickup* Star = World->SpawnActor<ARBLWeaponPickup>(FVector(0, 0, 100), FRotator::ZeroRotator);
    ARBLWeaponPickup* Bottle = World->SpawnActor<ARBLWeaponPickup>(FVector(50, 0, 100), FRotator::ZeroRotator);
    ASSERT_TRUE(Star && Bottle);
    Star->SetWeapon(ERBLWeapon::Star);
    Star->WeaponType = ERBLWeapon::Star;
    Bottle->SetWeapon(ERBLWeapon::Bottle);
    Bottle->WeaponType = ERBLWeapon::Bottle;
    Mode->Pickups = {Star, Bottle};
    Star->TakeIntoHand();
    Bottle->TakeIntoHand();
    Game->World().StepSeconds(0.5);
    Mode->RestockOnlyWeapon();
    EXPECT_TRUE(Star->bHeld) << "not yet a second";
    Game->World().StepSeconds(0.6);
    Mode->RestockOnlyWeapon();
    EXPECT_FALSE(Star->bHeld) << "back home";
    EXPECT_TRUE(Bottle->bHeld) << "not the setup's weapon";
    // A drop is never restocked.
    Star->bIsDrop = true;
    Star->TakeIntoHand();
    Game->World().StepSeconds(1.2);
    Mode->RestockOnlyWeapon();
    EXPECT_TRUE(Star->bHeld);
}

struct FWrapCase
{
    const char* Name;
    bool bLast;        // the location's last setup
    bool bFinalFlag;   // its plan flag
    ERBLRunWrap State; // what the wrap menu shows
};

// The last setup clears the location whatever its flag says; a flagged one before it does too.
TEST(RunSetup, TheLastSetupClearsTheLocationWhateverItsFlag)
{
    const FWrapCase Cases[] = {{"middle", false, false, ERBLRunWrap::SetupComplete},
                               {"flagged middle", false, true, ERBLRunWrap::LocationCleared},
                               {"last", true, true, ERBLRunWrap::LocationCleared},
                               {"last without its flag", true, false, ERBLRunWrap::LocationCleared}};
    for (const FWrapCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        std::unique_ptr<FRunFlowGame> Game;
        ARBLGameMode* Mode = OpenAdhoc(Game, "");
        ASSERT_NE(Mode, nullptr);
        URBLRunSubsystem* Run = Game->Run();
        const int32_t Setup = Case.bLast ? static_cast<int32_t>(Mode->Plan.setups.size()) - 1 : 0;
        Mode->SelectSetup(Setup, false);
        Mode->Plan.setups[static_cast<size_t>(Setup)].finalStand = Case.bFinalFlag;
        Mode->StartTake();
        Game->World().Step(3);
        Mode->WrapTake();
        EXPECT_EQ(Mode->RunWrapState, static_cast<int32_t>(Case.State));
        EXPECT_EQ(Run->setup, Setup + 1);
        EXPECT_EQ(Run->locations, Case.State == ERBLRunWrap::LocationCleared ? 1 : 0);
        EXPECT_EQ(Run->draftPicks, Case.State == ERBLRunWrap::LocationCleared ? 1 : 0);
        EXPECT_EQ(FStringUtil::Contains(Mode->RunWrapText, "\nLOCATION CLEARED  +1 edit"),
                  Case.State == ERBLRunWrap::LocationCleared)
            << Mode->RunWrapText;
        // MOVING ON only after a setup that did not clear the location.
        Mode->NextSetup(false);
        EXPECT_EQ(Mode->CurrentSetup, Case.State == ERBLRunWrap::SetupComplete ? Setup + 1 : Setup);
        EXPECT_EQ(Mode->bMovingOnSlate, Case.State == ERBLRunWrap::SetupComplete);
    }
}

// A run that cannot be saved does not start: the player is told, white, for 10 s. The end of a
// draft does nothing once the run is no longer played.
TEST(RunSetup, ARunThatCannotBeSavedDoesNotStart)
{
    FRunFlowGame Game;
    ASSERT_TRUE(Game.OpenStage());
    ARBLGameMode* Mode = Game.Mode();
    URBLRunSubsystem* Run = Game.Run();
    Run->runsFolder.clear();
    EXPECT_FALSE(Mode->StartRun(77, 0));
    EXPECT_EQ(Mode->MessageText, "Could not start the run. Check free storage.");
    EXPECT_EQ(Mode->MessageColor, FColor(255, 255, 255, 255));
    EXPECT_FLOAT_EQ(Mode->MessageSeconds, 10.f);
    EXPECT_TRUE(Mode->PendingLevel.empty());

    Run->active = false;
    Run->ended = false;
    Run->location = 2;
    Mode->LeaveDraft();
    EXPECT_EQ(Run->location, 2);
    EXPECT_FALSE(Run->ended);
    EXPECT_TRUE(Mode->PendingLevel.empty());
}

struct FDraftResumeCase
{
    const char* Name;
    int32_t Location;
    bool bBooked; // the location's clearing was booked before the stop
    int32_t Picks;
    ERBLRunWrap State;
    bool bOpensNext;
    bool bJustPastTheLast = false; // saved at the setup count itself (the last setup just booked)
};

// A run continued after its last setup was booked shows its draft again, books a clearing it
// missed, and moves on (or ends) when no pick is left: it never waits on a draft it cannot leave.
TEST(RunSetup, AContinuedRunStoppedInItsDraftAlwaysMovesOn)
{
    const FDraftResumeCase Cases[] = {
        {"draft", 1, true, 1, ERBLRunWrap::LocationCleared, false},
        {"clearing not booked", 1, false, 0, ERBLRunWrap::LocationCleared, false},
        {"no pick left", 1, true, 0, ERBLRunWrap::LocationCleared, true},
        {"no pick left at the last location", 4, true, 0, ERBLRunWrap::RunOver, false},
        {"just past the last setup", 2, true, 1, ERBLRunWrap::LocationCleared, false, true}};
    for (const FDraftResumeCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FRunFlowGame Game;
        ASSERT_TRUE(Game.OpenStage());
        URBLRunSubsystem* Run = Game.Run();
        ASSERT_TRUE(Run->NewRun(4321, 0));
        Run->location = Case.Location;
        FRBLLocationPlan Planned;
        RBLGeneratePlan(Planned, Run->GetLocationParams(Case.Location));
        Run->setup = Case.bJustPastTheLast ? static_cast<int32_t>(Planned.setups.size()) : 99;
        Run->locations = Case.Location + (Case.bBooked ? 1 : 0);
        Run->draftPicks = Case.Picks;
        const int32_t Edits = Run->editsLeft;
        ASSERT_TRUE(Run->SaveRun());
        Run->EndSession();
        ASSERT_TRUE(Run->ContinueLatestRun());
        Game.Mode()->OpenRunLocation();
        Game.World().Step(3);
        ARBLGameMode* Mode = Game.Mode();
        ASSERT_TRUE(Mode && Mode->bGeneratedLevel);
        EXPECT_EQ(Run->locations, Case.Location + 1);
        EXPECT_EQ(Run->editsLeft, Edits + (Case.bBooked ? 0 : 1));
        if (Case.bOpensNext)
        {
            // The next location opened at its first setup.
            EXPECT_EQ(Run->location, Case.Location + 1);
            EXPECT_EQ(Run->setup, 0);
            EXPECT_EQ(Mode->Plan.location, Case.Location + 1);
            EXPECT_EQ(Mode->CurrentSetup, 0);
            EXPECT_EQ(Mode->Phase, ERBLPhase::Slate);
            continue;
        }
        EXPECT_EQ(Mode->Plan.location, Case.Location);
        EXPECT_EQ(Mode->CurrentSetup, static_cast<int32_t>(Mode->Plan.setups.size()) - 1);
        EXPECT_EQ(Mode->Phase, ERBLPhase::Wrapped);
        EXPECT_EQ(Mode->RunWrapState, static_cast<int32_t>(Case.State));
        EXPECT_EQ(Mode->RunWrapText, Case.bBooked
                                         ? std::string("LOCATION CLEARED")
                                         : FStringUtil::Printf("LOCATION CLEARED  +1 edit (%d left)", Edits + 1));
        EXPECT_EQ(Run->location, Case.Location);
        EXPECT_EQ(Run->ended, Case.State == ERBLRunWrap::RunOver);
        EXPECT_EQ(Run->completed, Case.State == ERBLRunWrap::RunOver);
    }
}
} // namespace
