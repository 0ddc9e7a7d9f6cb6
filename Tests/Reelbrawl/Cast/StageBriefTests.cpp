#include "CastTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLMeleeRules.h"
#include "Cast/RBLVehicle.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneTable.h"
#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLEntrance.h"

#include "Player/RBLPlayerPawn.h"

#include "Render/TextRenderComponent.h"

#include "World/ActorIterator.h"
#include "World/StaticMeshActor.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace
{
// Scene indices of the stages that need more than "the cast costs a heart".
constexpr int32_t BarBrawl = 2;
constexpr int32_t Breach = 6;
constexpr int32_t Underpass = 7;
constexpr int32_t Rally = 8;
constexpr int32_t Window = 9;
constexpr int32_t EmptyHands = 13;
constexpr int32_t SwordCircle = 14;

// The stages whose take ends by its own rule before their cast can reach the lead standing on his
// mark, with that rule's cut: the rally and the window are sniper shots against the VIP clock, and
// their guards (pistols, 30 m off) never come within range.
const std::map<int32_t, std::string> RuleCuts = {
    {Rally, "The VIP got to cover"},
    {Window, "The VIP got to cover"},
};

class FStageBrief : public FCastTest
{
protected:
    // Opens the scene's own map and rolls a take with the lead standing still on his mark; the
    // action has started (as his first shot would start it) and scene time runs at full speed.
    void RollScene(int32_t Scene)
    {
        const FRBLSceneInfo& Row = RBLGetSceneInfo(Scene);
        ASSERT_TRUE(Game().OpenMap(Row.MapPath)) << Game().GetLastError();
        Game().Step(1);
        ASSERT_EQ(GameMode()->SceneIndex, Scene);
        RollTake();
        StartAction();
    }

    // The unarmed brawlers whose current strike has not yet been resolved.
    std::set<const ARBLEnemy*> UnresolvedStrikes() const
    {
        std::set<const ARBLEnemy*> Out;
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : GameMode()->Enemies)
        {
            const ARBLEnemy* E = Weak.Get();
            if (E && E->bAlive && E->bCloseCombat && E->GetMeleeWeaponIndex() == -1 && !E->bStrikeResolved)
            {
                Out.insert(E);
            }
        }
        return Out;
    }

    // A brawler's strike landed in the last frame: one of Before resolved his strike inside its hit
    // window, not blocked.
    bool AStrikeJustLanded(const std::set<const ARBLEnemy*>& Before) const
    {
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : GameMode()->Enemies)
        {
            const ARBLEnemy* E = Weak.Get();
            if (!E || !Before.count(E) || !E->bStrikeResolved || E->StrikeIndex < 0 || E->BlockedTime >= 0.f)
            {
                continue;
            }
            const FRBLStrikeDef& S = RBLGetStrikeDef(E->StrikeIndex);
            if (E->MeleeClock >= S.HitTime - 0.08f && E->MeleeClock <= S.HitTime + 0.14f + 0.02f)
            {
                return true;
            }
        }
        return false;
    }
};

class FEveryStage : public FStageBrief, public testing::WithParamInterface<int32_t>
{
};

// With the lead standing still on his mark, every stage's cast costs him a heart within 25 s of
// ACTION, or the stage's own rule cuts the take first; on the two bare-knuckle stages a brawler's
// strike is among the blows that land.
TEST_P(FEveryStage, TheCastCostsTheLeadAHeartOrTheStagesRuleCutsTheTake)
{
    const int32_t Scene = GetParam();
    SCOPED_TRACE(RBLGetSceneInfo(Scene).Title);
    RollScene(Scene);
    ARBLPlayerPawn* Lead = Pawn();
    ARBLGameMode* Mode = GameMode();
    const int32_t Hearts = Lead->HeartsLeft;
    const bool bStrikeWanted = Scene == BarBrawl || Scene == EmptyHands;
    bool bStruck = false;
    const auto Done = [&]
    {
        return Mode->Phase != ERBLPhase::Action || Mode->TakeEndKind != 0 ||
               (Lead->HeartsLeft < Hearts && (!bStrikeWanted || bStruck));
    };
    const int Frames = static_cast<int>(25.0 / Game().GetFixedDeltaSeconds());
    for (int Frame = 0; Frame < Frames && !Done(); ++Frame)
    {
        const int32_t Before = Lead->HeartsLeft;
        const std::set<const ARBLEnemy*> Unresolved = UnresolvedStrikes();
        Game().Step(1);
        bStruck = bStruck || (Lead->HeartsLeft < Before && AStrikeJustLanded(Unresolved));
    }
    const auto Rule = RuleCuts.find(Scene);
    if (Rule != RuleCuts.end())
    {
        EXPECT_EQ(Mode->CutLine, Rule->second) << "the stage's rule cuts the take";
        EXPECT_EQ(Lead->HeartsLeft, Hearts);
        return;
    }
    EXPECT_LT(Lead->HeartsLeft, Hearts) << "no heart lost in 25 s";
    if (bStrikeWanted)
    {
        EXPECT_TRUE(bStruck) << "a brawler's strike landed";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, FEveryStage, testing::Range(0, RBLSceneCount));

// On every hand-made stage whose cast fights hand to hand, each close-combat fighter comes into his
// reach of the lead standing on his mark and starts a move at him (unless a gunman behind him shoots
// him down first, as THE SHOWDOWN's armoured rifleman may): the armoury's table, where it is
// laid (its middle 75 cm ahead of the mark and 85 cm to the left, 140 deep, 150 long, 90 high; the
// unarmed and sword stages have none), blocks no man's way. The lead's hearts are topped up so that
// the take runs until the last man is in.
TEST_F(FStageBrief, EveryCloseCombatFighterReachesTheLeadPastTheArmoryTable)
{
    int32_t Stages = 0;
    for (int32_t Scene = 0; Scene < RBLSceneCount; ++Scene)
    {
        SCOPED_TRACE(RBLGetSceneInfo(Scene).Title);
        RollScene(Scene);
        ARBLGameMode* Mode = GameMode();
        const bool bTable = Scene != EmptyHands && Scene != SwordCircle;
        const FVector TableAt = Mode->StartMark.TransformPosition(FVector(75.0, -85.0, 45.0));
        int32_t Tables = 0;
        for (TActorIterator<AStaticMeshActor> It(GetWorld()); It; ++It)
        {
            Tables += It->GetActorLocation().Equals(TableAt, 0.5) &&
                              It->GetActorScale3D().Equals(FVector(1.4, 1.5, 0.9), 0.001)
                          ? 1
                          : 0;
        }
        EXPECT_EQ(Tables, bTable ? 1 : 0) << "the armoury's table beside the mark";

        std::map<const ARBLEnemy*, bool> Started;
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : Mode->Enemies)
        {
            if (Weak.IsValid() && Weak->bCloseCombat)
            {
                Started[Weak.Get()] = false;
            }
        }
        if (Started.empty())
        {
            continue;
        }
        ++Stages;
        ARBLPlayerPawn* Lead = Pawn();
        const bool bAllIn = StepUntil(
            [&]
            {
                Lead->HeartsLeft = Lead->MaxHealth;
                bool bAll = Mode->Phase == ERBLPhase::Action;
                for (auto& [Fighter, bStarted] : Started)
                {
                    bStarted = bStarted || Fighter->MeleeClock > 0.f || !Fighter->bAlive;
                    bAll = bAll && bStarted;
                }
                return bAll;
            },
            25.0);
        for (const auto& [Fighter, bStarted] : Started)
        {
            const FVector At = Fighter->GetActorLocation();
            EXPECT_TRUE(bStarted) << Fighter->GetName() << " never came into reach; stands at " << At.X << ", " << At.Y
                                  << ", " << FVector::Dist2D(At, Lead->GetActorLocation()) << " cm from the lead";
        }
        EXPECT_TRUE(bAllIn) << Mode->CutLine;
    }
    EXPECT_EQ(Stages, 4) << "the bar, the showdown, the empty hands and the sword circle";
}

// THE UNDERPASS: the VIP rides his car along the road under the bridge; it passes beneath the lead
// within the take and, left alone, gets through and cuts it (the director has cut his escorts, who
// would otherwise shoot the lead first).
TEST_F(FStageBrief, TheUnderpassCarDrivesTheVipUnderTheLead)
{
    ASSERT_TRUE(Game().OpenMap(RBLGetSceneInfo(Underpass).MapPath)) << Game().GetLastError();
    Game().Step(1);
    GameMode()->EnterDirectorsEdit();
    ASSERT_TRUE(GameMode()->ApplyCutEdit(Enemy("EscortFront")));
    ASSERT_TRUE(GameMode()->ApplyCutEdit(Enemy("EscortBack")));
    HoldFullMotion();
    GameMode()->StartTake();
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
    StartAction();
    ARBLVehicle* Car = nullptr;
    for (TActorIterator<ARBLVehicle> It(GetWorld()); It; ++It)
    {
        Car = *It;
    }
    ASSERT_NE(Car, nullptr) << "the stage holds the VIP's car";
    const ARBLEnemy* Vip = Enemy("Vip");
    ASSERT_TRUE(Vip && Vip->bVIP);
    ASSERT_EQ(Car->Occupants.size(), 1u) << "the VIP rides it";
    const FVector Lead = Pawn()->GetActorLocation();
    const double Ahead = Car->GetActorLocation().X - Lead.X;
    ASSERT_GT(Ahead, 1000.0) << "it starts down the road ahead of him";
    bool bBeneath = false;
    ASSERT_TRUE(StepUntil(
        [&]
        {
            const FVector At = Car->GetActorLocation();
            bBeneath = bBeneath ||
                       (GameMode()->Phase == ERBLPhase::Action && GameMode()->TakeEndKind == 0 &&
                        (At.X - Lead.X) * Ahead <= 0.0 && At.Z < Lead.Z - 300.0 && std::abs(At.Y - Lead.Y) < 300.0);
            return bBeneath;
        },
        25.0))
        << "the car never passed beneath the lead";
    EXPECT_LT(FVector::Dist(Vip->GetActorLocation(), Car->GetActorLocation()), 260.0) << "with the VIP in it";
    ASSERT_TRUE(StepUntil([&] { return GameMode()->TakeEndKind != 0; }, 15.0));
    EXPECT_EQ(GameMode()->CutLine, "The VIP's car got through");
}

// THE BREACH: the men come in through the doors of their entrances, which open for them.
TEST_F(FStageBrief, TheBreachMenComeThroughDoorsThatOpenForThem)
{
    RollScene(Breach);
    ARBLGameMode* Mode = GameMode();
    ASSERT_EQ(Mode->Entrances.size(), 2u);
    for (const TWeakObjectPtr<ARBLEntrance>& Weak : Mode->Entrances)
    {
        ASSERT_TRUE(Weak.IsValid() && Weak->Door) << "each entrance has its door";
        EXPECT_GT(Weak->Door->MotionKind, 0) << "built with a door style";
    }
    // Each man crossing his doorway's plane, and how far his door stood open then.
    std::map<std::string, float> OpenAtCrossing;
    std::map<std::string, double> Side;
    ASSERT_TRUE(StepUntil(
        [&]
        {
            for (const TWeakObjectPtr<ARBLEnemy>& WeakEnemy : Mode->Enemies)
            {
                const ARBLEnemy* E = WeakEnemy.Get();
                const ARBLEntrance* Way = E ? Mode->FindEntrance(E->EntranceIndex) : nullptr;
                if (!Way || E->bWaitingToEnter || OpenAtCrossing.count(E->GetName()))
                {
                    continue;
                }
                const double Now =
                    FVector::DotProduct(E->GetActorLocation() - Way->GetActorLocation(), Way->GetActorForwardVector());
                const auto Was = Side.find(E->GetName());
                if (Was != Side.end() && Was->second < 0.0 && Now >= 0.0)
                {
                    OpenAtCrossing[E->GetName()] = Way->Door->OpenFraction;
                }
                Side[E->GetName()] = Now;
            }
            return OpenAtCrossing.size() == Mode->Enemies.size() || Mode->TakeEndKind != 0;
        },
        12.0));
    int32_t ThroughOpenDoors = 0;
    for (const auto& [Name, Open] : OpenAtCrossing)
    {
        ThroughOpenDoors += Open > 0.9f ? 1 : 0;
    }
    EXPECT_GE(ThroughOpenDoors, 2) << OpenAtCrossing.size() << " came through";
}

// Every entrance of a hand-made stage has its door, and in the director's edit its readout names
// who is due through it and when, as a generated set's does; a man the director cuts leaves it.
TEST_F(FStageBrief, EachEntranceShowsWhoIsDue)
{
    int32_t Checked = 0;
    for (int32_t Scene = 0; Scene < RBLSceneCount; ++Scene)
    {
        SCOPED_TRACE(RBLGetSceneInfo(Scene).Title);
        ASSERT_TRUE(Game().OpenMap(RBLGetSceneInfo(Scene).MapPath)) << Game().GetLastError();
        Game().Step(1);
        ARBLGameMode* Mode = GameMode();
        if (Mode->Entrances.empty())
        {
            continue;
        }
        Mode->EnterDirectorsEdit();
        Game().Step(1);
        for (const TWeakObjectPtr<ARBLEntrance>& Weak : Mode->Entrances)
        {
            ARBLEntrance* Entrance = Weak.Get();
            ASSERT_NE(Entrance, nullptr);
            ++Checked;
            EXPECT_TRUE(Entrance->Door && Entrance->Door->MotionKind > 0) << Entrance->DisplayName << " has a door";
            EXPECT_TRUE(Entrance->Readout->IsVisible());
            EXPECT_TRUE(Entrance->bReadoutOn);
            EXPECT_TRUE(Entrance->ViewPoint.Equals(Mode->StartMark.GetLocation() + FVector(0, 0, 165), 0.01))
                << "laid out for the lead's eye over his mark";
            const std::string Text = Entrance->Readout->GetText();
            EXPECT_EQ(Text.rfind(Entrance->DisplayName + "\n", 0), 0u) << Text;
            ARBLEnemy* Due = nullptr;
            for (const TWeakObjectPtr<ARBLEnemy>& WeakEnemy : Mode->Enemies)
            {
                ARBLEnemy* E = WeakEnemy.Get();
                if (E && E->EntranceIndex == Entrance->EntranceIndex)
                {
                    Due = E;
                    const std::string When =
                        E->EnterOnBossPhase >= 1
                            ? FStringUtil::Printf("boss call %d", E->EnterOnBossPhase)
                            : FStringUtil::Printf("0:%02d", static_cast<int32_t>(E->EnterAfter + 0.5f));
                    EXPECT_NE(Text.find(When + "  " + E->DisplayName), std::string::npos) << Text;
                }
            }
            ASSERT_NE(Due, nullptr) << Text;
            EXPECT_EQ(Entrance->IconKinds.size(),
                      static_cast<size_t>(std::count_if(Mode->Enemies.begin(), Mode->Enemies.end(),
                                                        [&](const TWeakObjectPtr<ARBLEnemy>& E) {
                                                            return E.IsValid() &&
                                                                   E->EntranceIndex == Due->EntranceIndex;
                                                        })));
        }
    }
    EXPECT_EQ(Checked, 5) << "the alley's, the crossfire's, the breach's two and the boss's";

    // THE BREACH's left door: cutting its first man takes him off the readout at the next edit frame.
    ASSERT_TRUE(Game().OpenMap(RBLGetSceneInfo(Breach).MapPath));
    Game().Step(1);
    ARBLGameMode* Mode = GameMode();
    Mode->EnterDirectorsEdit();
    Game().Step(1);
    const ARBLEntrance* Left = Mode->FindEntrance(0);
    ASSERT_TRUE(Left);
    EXPECT_NE(Left->Readout->GetText().find("FIRST"), std::string::npos);
    ASSERT_TRUE(Mode->ApplyCutEdit(Enemy("First")));
    Game().Step(1);
    EXPECT_EQ(Left->Readout->GetText().find("FIRST"), std::string::npos) << Left->Readout->GetText();
    EXPECT_NE(Left->Readout->GetText().find("THIRD"), std::string::npos);
}
} // namespace
