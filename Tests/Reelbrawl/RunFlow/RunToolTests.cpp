// The run tools of the director's edit on a generated set, and the men of a locked entrance going
// round to another one.
#include "RunFlowDriver.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneActor.h"

#include "Cast/RBLEnemy.h"
#include "Locations/RBLGeneratedLevel.h"
#include "Locations/RBLPlanGeneration.h"
#include "Render/TextRenderComponent.h"
#include "Runs/RBLRunItem.h"
#include "Runs/RBLRunSubsystem.h"
#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLEntrance.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr const char* ToolItems = " -RBLRunItems=recast,reschedule,lockdoor,turncoat,squib";

std::string Switches(int32_t Seed)
{
    return FStringUtil::Printf("-RBLGenSeed=%d -RBLGenDepth=2", Seed);
}

// A setup where someone comes in through an entrance that has another one of the same setup on
// its level: found by plan, so the level is built only once.
struct FTwoDoorSetup
{
    int32_t Seed = 0;
    int32_t Setup = -1;
    int32_t Entrance = -1; // the one someone is due through
};

FTwoDoorSetup FindTwoDoorSetup()
{
    for (int32_t Seed = 1; Seed < 200; ++Seed)
    {
        FRBLLocationPlan Plan;
        RBLGeneratePlan(Plan, RBLGenParamsFromCommandLine(Switches(Seed), ""));
        for (const FRBLPlanSetup& Setup : Plan.setups)
        {
            for (const FRBLPlanActor& Actor : Setup.actors)
            {
                if (Actor.type != ERBLPlanActorType::Cast || Actor.entrance < 0 || Actor.challenge || Actor.civilian ||
                    Actor.entrance >= static_cast<int32_t>(Plan.entrances.size()))
                {
                    continue;
                }
                const FRBLPlanEntrance& Through = Plan.entrances[static_cast<size_t>(Actor.entrance)];
                for (const FRBLPlanEntrance& Other : Plan.entrances)
                {
                    if (Other.index != Through.index && Other.setup == Through.setup &&
                        std::fabs(Other.at.Z - Through.at.Z) <= 100.0)
                    {
                        return {Seed, Setup.index, Actor.entrance};
                    }
                }
            }
        }
    }
    return {};
}

class FRunToolTest : public ::testing::Test
{
protected:
    void Open(const std::string& Extra, int32_t Setup)
    {
        Game = std::make_unique<FRunFlowGame>(Extra);
        ASSERT_TRUE(Game->OpenGenerated()) << Game->World().GetLastError();
        Mode = Game->Mode();
        if (Setup > 0)
        {
            Mode->SelectSetup(Setup, false);
        }
        ASSERT_EQ(Mode->CurrentSetup, Setup);
    }
    // A take rolled and cut at once: the director's edit.
    void EnterEdit()
    {
        Mode->StartTake();
        Game->World().Step(2);
        Mode->EnterDirectorsEdit();
        ASSERT_EQ(Mode->Phase, ERBLPhase::Edit);
    }
    ARBLEntrance* EntranceOfSetup(int32_t Skip = 0) const
    {
        for (const TWeakObjectPtr<ARBLEntrance>& Weak : Mode->Entrances)
        {
            if (Weak.IsValid() && Weak->SetupIndex == Mode->CurrentSetup && Skip-- == 0)
            {
                return Weak.Get();
            }
        }
        return nullptr;
    }

    std::unique_ptr<FRunFlowGame> Game;
    ARBLGameMode* Mode = nullptr;
};

bool bEntranceTool(uint8_t Tool)
{
    return Tool == RBLRunItemIds::Reschedule || Tool == RBLRunItemIds::LockDoor;
}

struct FToolCase
{
    uint8_t Tool;
    const char* Title;
};

// Each tool, armed and put on a target, is on it, spends the location's one use (a second target
// is refused until the first is undone), shows in the entrance readouts where it changes them, is
// booked as used at the wrap, and comes off with undo and with RESET.
TEST_F(FRunToolTest, EachToolArmedAndAppliedSpendsItsUseAndComesOffAgain)
{
    const FTwoDoorSetup Found = FindTwoDoorSetup();
    ASSERT_GT(Found.Seed, 0) << "no plan with two entrances on one level";
    Open(Switches(Found.Seed) + ToolItems, Found.Setup);
    URBLRunSubsystem* Run = Game->Run();
    EnterEdit();

    const FToolCase Cases[] = {{RBLRunItemIds::Recast, "RECAST"},
                               {RBLRunItemIds::Reschedule, "RESCHEDULE"},
                               {RBLRunItemIds::LockDoor, "LOCK DOOR"},
                               {RBLRunItemIds::Turncoat, "TURNCOAT"}};
    for (const FToolCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Title);
        EXPECT_FALSE(Mode->ApplyArmedTool(EntranceOfSetup())) << "nothing armed";
        ASSERT_TRUE(Mode->ArmRunTool(Case.Tool));
        EXPECT_EQ(Mode->ArmedTool, Case.Tool);
        EXPECT_TRUE(FStringUtil::StartsWith(Mode->HintText, std::string(Case.Title) + " armed: ")) << Mode->HintText;

        // Two targets the tool takes, in the first setup that has them.
        std::vector<ARBLSceneActor*> Targets;
        for (int32_t Setup = 0; Setup < static_cast<int32_t>(Mode->Plan.setups.size()) && Targets.size() < 2; ++Setup)
        {
            Targets.clear();
            Mode->SelectSetup(Setup, false);
            EnterEdit();
            ASSERT_TRUE(Mode->ArmRunTool(Case.Tool));
            for (const TWeakObjectPtr<ARBLSceneActor>& Weak : Mode->SceneActors)
            {
                if (Mode->CanArmedToolTarget(Weak.Get()) && Targets.size() < 2)
                {
                    Targets.push_back(Weak.Get());
                }
            }
        }
        ASSERT_EQ(Targets.size(), 2u);
        const bool bEntrance = Cast<ARBLEntrance>(Targets[0]) != nullptr;
        EXPECT_EQ(bEntrance, Case.Tool == RBLRunItemIds::Reschedule || Case.Tool == RBLRunItemIds::LockDoor);
        const std::string ReadoutBefore = bEntrance ? Cast<ARBLEntrance>(Targets[0])->Readout->GetText() : "";

        EXPECT_FLOAT_EQ(Mode->HintSeconds, 3.f);
        // Only its own kind of target takes it.
        for (const TWeakObjectPtr<ARBLSceneActor>& Weak : Mode->SceneActors)
        {
            if (Weak.IsValid() && (Cast<ARBLEntrance>(Weak.Get()) != nullptr) != bEntranceTool(Case.Tool))
            {
                EXPECT_FALSE(Mode->CanArmedToolTarget(Weak.Get())) << Weak->GetName();
                EXPECT_FALSE(Mode->ApplyArmedTool(Weak.Get())) << Weak->GetName();
            }
        }
        if (ARBLEnemy* Enemy = Cast<ARBLEnemy>(Targets[0]))
        {
            // A close-combat fighter is neither recast nor turned; an armoured one is not turned.
            Enemy->bCloseCombat = true;
            EXPECT_FALSE(Mode->CanArmedToolTarget(Enemy));
            Enemy->bCloseCombat = false;
        }
        Mode->bGeneratedLevel = false;
        EXPECT_FALSE(Mode->CanArmedToolTarget(Targets[0])) << "tools are for generated sets";
        Mode->bGeneratedLevel = true;
        int32_t OtherUses[4] = {};
        for (const FToolCase& Other : Cases)
        {
            OtherUses[Other.Tool] = Mode->CountToolUses(Other.Tool);
        }

        EXPECT_EQ(Run->GetItemUsesLeft(Case.Tool) - Mode->CountToolUses(Case.Tool), 1);
        ASSERT_TRUE(Mode->ApplyArmedTool(Targets[0]));
        EXPECT_FLOAT_EQ(Mode->HintSeconds, 2.f);
        for (const FToolCase& Other : Cases)
        {
            EXPECT_EQ(Mode->CountToolUses(Other.Tool), OtherUses[Other.Tool] + (Other.Tool == Case.Tool ? 1 : 0))
                << Other.Title << " counts only its own";
        }
        EXPECT_TRUE(Mode->IsToolApplied(Case.Tool, Targets[0]));
        EXPECT_EQ(Mode->CountToolUses(Case.Tool), 1);
        EXPECT_EQ(Mode->HintText, std::string(Case.Title) + " on " + Targets[0]->DisplayName);
        if (Case.Tool == RBLRunItemIds::LockDoor)
        {
            // A lock on a door shot to pieces holds nothing shut and is no use of the tool.
            ARBLEntrance* Entrance = Cast<ARBLEntrance>(Targets[0]);
            if (Entrance->Door)
            {
                Entrance->Door->Break(FVector(1, 0, 0));
                EXPECT_FALSE(Mode->IsToolApplied(Case.Tool, Entrance));
                EXPECT_EQ(Mode->CountToolUses(Case.Tool), 0);
                Entrance->Door->ResetDoor();
                EXPECT_TRUE(Mode->IsToolApplied(Case.Tool, Entrance));
            }
        }
        if (bEntrance)
        {
            // The director's edit rebuilds the readouts every tick.
            Game->World().Step(1);
            const std::string Readout = Cast<ARBLEntrance>(Targets[0])->Readout->GetText();
            EXPECT_NE(Readout, ReadoutBefore);
            const std::string Expected = Case.Tool == RBLRunItemIds::Reschedule ? "  +3s" : "LOCKED";
            EXPECT_NE(Readout.find(Expected), std::string::npos) << Readout;
        }
        // The one use is spent: a second target is refused, and nothing is pushed for it.
        const size_t UndoDepth = Mode->EditUndo.size();
        EXPECT_FALSE(Mode->ApplyArmedTool(Targets[1]));
        EXPECT_EQ(Mode->HintText, std::string(Case.Title) + " is used up for this location - undo it first");
        EXPECT_FLOAT_EQ(Mode->HintSeconds, 2.5f);
        EXPECT_FALSE(Mode->IsToolApplied(Case.Tool, Targets[1]));
        EXPECT_EQ(Mode->EditUndo.size(), UndoDepth);
        // Undo frees it for the other target; grip again takes it off.
        ASSERT_TRUE(Mode->UndoLastEdit());
        EXPECT_FALSE(Mode->IsToolApplied(Case.Tool, Targets[0]));
        ASSERT_TRUE(Mode->ApplyArmedTool(Targets[1]));
        ASSERT_TRUE(Mode->ApplyArmedTool(Targets[1]));
        EXPECT_EQ(Mode->HintText, std::string(Case.Title) + " taken off " + Targets[1]->DisplayName);
        EXPECT_EQ(Mode->CountToolUses(Case.Tool), 0);
        ASSERT_TRUE(Mode->ApplyArmedTool(Targets[1]));
        // Pressed again, the armed tool is put down.
        ASSERT_TRUE(Mode->ArmRunTool(Case.Tool));
        EXPECT_EQ(Mode->ArmedTool, -1);
        EXPECT_EQ(Mode->HintText, "Tool put down");
    }
    // Only the once-per-location tools are armed (the run holds a squib too).
    EXPECT_FALSE(Mode->ArmRunTool(RBLRunItemIds::Squib));
    EXPECT_FALSE(Mode->ArmRunTool(-1));
    EXPECT_FALSE(Mode->ArmRunTool(RBLRunItemCount));

    // RESET takes every tool off.
    ASSERT_EQ(Mode->CountToolUses(Cases[3].Tool), 1);
    Mode->ResetScene();
    EXPECT_EQ(Mode->CountToolUses(Cases[3].Tool), 0);
    // Outside the edit a tool is not armed.
    Mode->StartTake();
    EXPECT_FALSE(Mode->ArmRunTool(RBLRunItemIds::Recast));
}

// The tools on at the wrap are booked as this location's uses.
TEST_F(FRunToolTest, ToolsOnAtTheWrapAreBookedAsUsed)
{
    const FTwoDoorSetup Found = FindTwoDoorSetup();
    ASSERT_GT(Found.Seed, 0);
    Open(Switches(Found.Seed) + ToolItems, Found.Setup);
    URBLRunSubsystem* Run = Game->Run();
    EnterEdit();
    ASSERT_TRUE(Mode->ArmRunTool(RBLRunItemIds::Reschedule));
    ASSERT_TRUE(Mode->ApplyArmedTool(EntranceOfSetup()));
    Mode->StartTake();
    Game->World().Step(2);
    Mode->WrapTake();
    EXPECT_EQ(Run->GetItemUsesLeft(RBLRunItemIds::Reschedule), 0);
    EXPECT_EQ(Run->GetItemUsesLeft(RBLRunItemIds::LockDoor), 1);
    EXPECT_EQ(Run->setup, Found.Setup + 1);
}

struct FRerouteCase
{
    const char* Name;
    bool bLockOther;     // the other entrance on the level is locked as well
    const char* Readout; // the line the locked entrance's readout ends with (%s the other's name)
};

// A locked entrance sends the men due through it to the nearest open one of the setup on its
// level, 4 s late, as its readout says; with every way in shut, they stay out.
TEST_F(FRunToolTest, ALockedEntranceSendsItsMenRoundAsItsReadoutSays)
{
    const FTwoDoorSetup Found = FindTwoDoorSetup();
    ASSERT_GT(Found.Seed, 0);
    const FRerouteCase Cases[] = {{"round", false, "\nLOCKED: ROUND TO %s, 4s LATE"},
                                  {"shut out", true, "\nLOCKED: NOBODY GETS IN"}};
    for (const FRerouteCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Open(Switches(Found.Seed) + ToolItems, Found.Setup);
        EnterEdit();
        ARBLEntrance* Locked = Mode->FindEntrance(Found.Entrance);
        ASSERT_NE(Locked, nullptr);
        ARBLEntrance* Other = Mode->FindOtherWayIn(*Locked);
        ASSERT_NE(Other, nullptr);
        ARBLEnemy* Due = nullptr;
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : Mode->Enemies)
        {
            if (Weak.IsValid() && Weak->EntranceIndex == Found.Entrance)
            {
                Due = Weak.Get();
            }
        }
        ASSERT_NE(Due, nullptr);
        ASSERT_TRUE(Mode->ArmRunTool(RBLRunItemIds::LockDoor));
        ASSERT_TRUE(Mode->ApplyArmedTool(Locked));
        if (Case.bLockOther)
        {
            // Every other way in on the level shut as well.
            while (ARBLEntrance* Next = Mode->FindOtherWayIn(*Locked))
            {
                Next->SetDoorLocked(true);
            }
        }
        Game->World().Step(1);
        const std::string Readout = Locked->Readout->GetText();
        const std::string Line = FStringUtil::Printf(Case.Readout, Other->DisplayName.c_str());
        ASSERT_GE(Readout.size(), Line.size());
        EXPECT_EQ(Readout.substr(Readout.size() - Line.size()), Line) << Readout;

        // Roll the take and let the action start: he is sent round (or kept out) when he is due.
        Due->EnterAfter = 0.5f;
        Mode->StartTake();
        Mode->NotifyActionStarted();
        EXPECT_EQ(Mode->DoorsBlockedCount >= 1, true);
        if (!Case.bLockOther)
        {
            EXPECT_EQ(Mode->DoorsBlockedCount, 1) << "the locked one, where someone is due";
        }
        for (int32_t Frame = 0; Frame < 60 * 30 && Due->CurrentEntrance == Found.Entrance && !Due->bShutOut; ++Frame)
        {
            Game->World().Step(1);
            Mode->TakeEndKind = 0; // the lead stands still: keep the take rolling
        }
        if (Case.bLockOther)
        {
            EXPECT_TRUE(Due->bShutOut);
            EXPECT_EQ(Due->CurrentEntrance, Found.Entrance);
        }
        else
        {
            EXPECT_FALSE(Due->bShutOut);
            EXPECT_EQ(Due->CurrentEntrance, Other->EntranceIndex);
        }
        Game.reset();
    }
}

// Outside a generated location, or for no enemy, nobody is rerouted.
TEST_F(FRunToolTest, NobodyIsReroutedOutsideAGeneratedLocation)
{
    Open(Switches(3), 0);
    FVector Offset(7.0, 7.0, 7.0);
    EXPECT_EQ(Mode->RerouteFromLockedEntrance(nullptr, Offset), 0);
    EXPECT_EQ(Offset, FVector(7.0, 7.0, 7.0));
    ASSERT_FALSE(Mode->Enemies.empty());
    ARBLEnemy* Enemy = Mode->Enemies.front().Get();
    Enemy->CurrentEntrance = 999;
    EXPECT_EQ(Mode->RerouteFromLockedEntrance(Enemy, Offset), 0);
    Mode->bGeneratedLevel = false;
    Enemy->CurrentEntrance = Enemy->EntranceIndex;
    EXPECT_EQ(Mode->RerouteFromLockedEntrance(Enemy, Offset), 0);
    Mode->bGeneratedLevel = true;
}
} // namespace
