// The dojo's trainer on the 1 ON 1 dojo level: the level and its board, the eighteen lessons, the
// judging and coaching of grab moves and strikes, the partner's resets and the learned count.
//
// Strikes are the partner's own punch response (ARBLEnemy::TakePunch reports the strike kind to the
// game mode, which forwards it). Grab moves are raised as the game mode raises them and the holds
// they leave are set on the partner as the lead's hand leaves them.
#include "CastTestFixture.h"

#include "Cast/RBLDojoLessons.h"
#include "Cast/RBLDojoTrainer.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"
#include "SetPieces/RBLProp.h"

#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"

#include "Render/TextRenderComponent.h"

#include "World/MaterialInstanceDynamic.h"
#include "World/PrimitiveComponent.h"
#include "World/StaticMeshComponent.h"

#include "Support/PrivateGameFolders.h"

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
namespace C = RBLDojoCoaching;

class FDojoTest : public FCastTest
{
protected:
    // The dojo level as the 1 ON 1 TRAINING button opens it.
    void OpenDojo()
    {
        ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_Dojo", "MartialTraining=1")) << Game().GetLastError();
        ASSERT_TRUE(GetWorld()->GetLoadReport().IsClean()) << GetWorld()->GetLoadReport().Skipped.front();
        HoldFullMotion();
        Game().Step(1);
        ASSERT_NE(GameMode(), nullptr);
        ASSERT_EQ(GameMode()->Phase, ERBLPhase::Practice);
        ASSERT_NE(Trainer(), nullptr);
        ASSERT_NE(Partner(), nullptr);
    }

    ARBLDojoTrainer* Trainer() const { return GameMode() ? GameMode()->DojoTrainer.Get() : nullptr; }
    ARBLEnemy* Partner() const { return Trainer() ? Trainer()->Partner.Get() : nullptr; }
    double Now() const { return GetWorld()->GetTimeSeconds(); }

    // A board press as the game mode takes one: handled in its next Tick.
    void Press(int32_t Id)
    {
        GameMode()->PendingPress = Id;
        Game().Step(1);
    }
    // Straight to a lesson through the lesson list.
    void GoToLesson(int32_t Lesson)
    {
        if (!Trainer()->bListOpen)
        {
            Press(504);
        }
        Press(520 + Lesson);
        ASSERT_EQ(Trainer()->LessonIndex, Lesson);
    }

    ARBLButton* FindButton(int32_t Id) const
    {
        for (const TWeakObjectPtr<ARBLButton>& Weak : GameMode()->Buttons)
        {
            ARBLButton* Button = Weak.Get();
            if (Button && Button->Id == Id)
            {
                return Button;
            }
        }
        return nullptr;
    }

    // A fist of the lead arriving at a point of the partner along Direction.
    void Punch(const FVector& Point, const FVector& Direction, FName Bone)
    {
        Partner()->TakePunch(Point, Direction * 420.0, false, Bone);
    }
    // The fist toward the partner's body, flat along the lead's view.
    FVector Toward() const { return RBLSafeUnitFlat(Partner()->GetActorLocation() - Pawn()->GetHeadLocation()); }
    static FVector RBLSafeUnitFlat(const FVector& V) { return FVector(V.X, V.Y, 0.0).GetSafeNormal(); }

    // The lead's hand takes hold of the partner (the wrist lock or the head lock holding him) or lets
    // him go.
    void Hold(bool bOn) { Partner()->HoldingHand = bOn ? Pawn()->Hands[1].Grip : nullptr; }

    int32_t ShownMarkers() const
    {
        int32_t Shown = 0;
        for (int32_t Hand = 0; Hand < 2; ++Hand)
        {
            Shown += Trainer()->Markers[Hand]->IsVisible() ? 1 : 0;
        }
        return Shown;
    }
};

// The curriculum: each lesson's move or strike and target bone, the second parts of the two
// combinations, the two-sided and the low lessons.
TEST(DojoLessons, TheEighteenLessons)
{
    using M = ERBLGrabMove;
    struct FRow
    {
        M Move;
        int32_t Strike;
        const char* Bone;
    };
    const FRow Rows[RBLDojoLessonCount] = {
        {M::FingerSnap, 0, "middle_01_r"},
        {M::WristThrow, 0, "hand_r"},
        {M::ArmBar, 0, "lowerarm_r"},
        {M::HipToss, 0, "upperarm_r"},
        {M::NeckSnap, 0, "neck_01"},
        {M::HeadLock, 0, "head"},
        {M::Tackle, 0, "spine_01"},
        {M::LegBar, 0, "calf_r"},
        {M::FootSweep, 0, "foot_r"},
        {M::None, 1, "head"},
        {M::None, 2, "head"},
        {M::None, 3, "head"},
        {M::None, 6, "spine_01"},
        {M::None, 7, "spine_03"},
        {M::None, 4, "lowerarm_r"},
        {M::None, 5, "calf_r"},
        {M::None, 6, "spine_01"},
        {M::None, 6, "spine_01"},
    };
    for (int32_t Lesson = 0; Lesson < RBLDojoLessonCount; ++Lesson)
    {
        SCOPED_TRACE(Lesson);
        const FRBLDojoLesson& L = RBLGetDojoLesson(Lesson);
        EXPECT_EQ(L.GrabMove, Rows[Lesson].Move);
        EXPECT_EQ(L.StrikeKind, Rows[Lesson].Strike);
        EXPECT_STREQ(L.Bone, Rows[Lesson].Bone);
        EXPECT_EQ(RBLDojoExpectedGrabMove(Lesson, 0), Rows[Lesson].Move);
        EXPECT_EQ(RBLDojoExpectedStrike(Lesson, 0), Rows[Lesson].Strike);
        const bool bTwoSided = Lesson <= 3 || Lesson == 7 || Lesson == 8 || Lesson == 14 || Lesson == 15;
        EXPECT_EQ(RBLDojoIsTwoSided(Lesson), bTwoSided);
        const bool bLow = Lesson == 7 || Lesson == 8 || Lesson == 15;
        EXPECT_EQ(RBLDojoRaise(true, Lesson), bLow ? 55.f : 0.f);
        EXPECT_EQ(RBLDojoRaise(false, Lesson), 0.f);
    }
    EXPECT_EQ(RBLDojoExpectedStrike(16, 1), 2);
    EXPECT_EQ(RBLDojoExpectedStrike(17, 1), 0);
    EXPECT_EQ(RBLDojoExpectedGrabMove(17, 1), ERBLGrabMove::HeadLock);
    EXPECT_EQ(RBLDojoExpectedGrabMove(16, 1), ERBLGrabMove::None);
    EXPECT_EQ(RBLDojoLeftBone("calf_r"), "calf_l");
    EXPECT_EQ(RBLDojoLeftBone("spine_01"), "spine_01");
    EXPECT_EQ(RBLDojoLearnedCount(0xFFFFFFFFu), 18);
    EXPECT_EQ(RBLDojoListText(0, 1u), "01 FINGER SNAP *");
}

// The dojo opened for 1 ON 1 training: the practice phase, the trainer, one plain partner on his
// mark 65 cm ahead of the lead's head, everything else cut, and the board with its nine signs.
TEST_F(FDojoTest, OpensWithTheTrainerThePartnerAndTheBoard)
{
    OpenDojo();
    ARBLGameMode* GM = GameMode();
    ARBLEnemy* P = Partner();
    EXPECT_EQ(P->GetName(), "Partner");
    ASSERT_EQ(GM->Enemies.size(), 1u);
    EXPECT_EQ(GM->Enemies[0].Get(), P);
    int32_t CutEnemies = 0;
    int32_t CutItems = 0;
    int32_t CutProps = 0;
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : GM->SceneActors)
    {
        const ARBLSceneActor* Actor = Weak.Get();
        ASSERT_NE(Actor, nullptr);
        if (Actor == P)
        {
            EXPECT_FALSE(Actor->bCut);
            continue;
        }
        CutEnemies += Cast<ARBLEnemy>(Actor) && Actor->bCut ? 1 : 0;
        CutItems += Cast<ARBLWeaponPickup>(Actor) && Actor->bCut ? 1 : 0;
        CutProps += Cast<ARBLProp>(Actor) && Actor->bCut ? 1 : 0;
        if (Cast<ARBLEnemy>(Actor) || Cast<ARBLWeaponPickup>(Actor) || Cast<ARBLProp>(Actor))
        {
            EXPECT_TRUE(Actor->bCut) << Actor->GetName();
        }
    }
    EXPECT_EQ(CutEnemies, 2);
    EXPECT_GT(CutItems, 0) << "the dojo's armoury";
    EXPECT_EQ(CutProps, 1);

    EXPECT_EQ(P->WeaponType, ERBLWeapon::None);
    EXPECT_TRUE(P->bPassive);
    const FVector Head = Pawn()->GetHeadLocation();
    const FVector Home = P->HomeTransform.GetLocation();
    EXPECT_NEAR(Home.X, Head.X + 65.0, 0.5);
    EXPECT_NEAR(Home.Y, Head.Y, 0.5);
    EXPECT_NEAR(Home.Z, GM->StartMark.GetLocation().Z + 92.0, 0.5);
    EXPECT_NEAR(P->GetActorForwardVector().X, -1.0, 1e-4) << "he faces the lead";

    ARBLDojoTrainer* T = Trainer();
    EXPECT_EQ(GM->Buttons.size(), 9u);
    ASSERT_NE(T->Heading.Get(), nullptr);
    EXPECT_EQ(T->Heading->Label, "1 ON 1  |  1 / 18\nFINGER SNAP");
    EXPECT_EQ(T->Instruction->Label, RBLGetDojoLesson(0).LessonText);
    EXPECT_EQ(T->Progress->Label, "0 / 18 learned  |  YOUR TURN");
    EXPECT_FALSE(T->Heading->bEnabled);
    for (const auto& [Id, Label] : std::initializer_list<std::pair<int32_t, const char*>>{{501, "PREVIOUS"},
                                                                                          {502, "NEXT"},
                                                                                          {503, "RETRY"},
                                                                                          {504, "LESSON LIST"},
                                                                                          {505, "RAISE LOW TARGETS"},
                                                                                          {3, "BACK TO DOJO"}})
    {
        const ARBLButton* Button = FindButton(Id);
        ASSERT_NE(Button, nullptr) << Label;
        EXPECT_EQ(Button->Label, Label);
        EXPECT_TRUE(Button->bEnabled);
    }
    // The board stands 70 cm ahead and 175 cm to the left, its buttons in pairs below the signs.
    const FVector A = GM->StartMark.GetLocation();
    EXPECT_NEAR(T->Heading->GetActorLocation().X, A.X + 70.0, 0.01);
    EXPECT_NEAR(T->Heading->GetActorLocation().Y, A.Y - 175.0, 0.01);
    EXPECT_NEAR(T->Heading->GetActorLocation().Z, A.Z + 205.0, 0.01);
    EXPECT_NEAR(FindButton(3)->GetActorLocation().Z, A.Z + 109.0 - 36.0, 0.01);

    Game().Step(300);
    EXPECT_EQ(GM->Phase, ERBLPhase::Practice);
    EXPECT_TRUE(P->bAlive);
    EXPECT_FALSE(T->bJudged);
}

// Without the MartialTraining option the dojo is the plain practice level: no trainer.
TEST_F(FDojoTest, PlainDojoHasNoTrainer)
{
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_Dojo")) << Game().GetLastError();
    Game().Step(2);
    ASSERT_NE(GameMode(), nullptr);
    EXPECT_EQ(GameMode()->Phase, ERBLPhase::Practice);
    EXPECT_EQ(GameMode()->DojoTrainer.Get(), nullptr);
    EXPECT_EQ(GameMode()->Enemies.size(), 3u);
}

// The automation runner opens the dojo for training and runs 300 frames.
TEST(DojoRunner, RunsThreeHundredFramesHeadless)
{
    const std::string Program = "../../../Programs/reelbrawl-auto/reelbrawl-auto";
    ASSERT_TRUE(FFileUtil::FileExists(Program)) << "reelbrawl-auto is not built beside the tests";
    const FPrivateGameFolders Folders; // the runner writes its log and settings there
    FChildProcessParams Params;
    Params.Program = Program;
    Params.Args = {"--headless", "--frames", "300", "--map", "L_Dojo?MartialTraining=1", "-RBLNoLogos"};
    int32_t Code = -1;
    std::string Output;
    ASSERT_TRUE(FChildProcess::Run(Params, 120.0, Code, &Output)) << Output;
    EXPECT_EQ(Code, 0) << Output;
    EXPECT_NE(Output.find("frames: 300 "), std::string::npos) << Output;
    EXPECT_NE(Output.find("skipped while loading: 0\n"), std::string::npos) << Output;
    EXPECT_NE(Output.find("  RBLDojoTrainer: 1\n"), std::string::npos) << Output;
}

// The board's buttons: lessons wrap both ways, the list opens with a row per lesson and picks one,
// RAISE LOW TARGETS lifts only the low lessons, and ids that are not the trainer's stay the game
// mode's.
TEST_F(FDojoTest, BoardPressesChangeLessonsAndTargets)
{
    OpenDojo();
    ARBLDojoTrainer* T = Trainer();
    Press(501);
    EXPECT_EQ(T->LessonIndex, 17);
    EXPECT_EQ(T->Heading->Label, "1 ON 1  |  18 / 18\nBODY + SHIELD");
    Press(502);
    EXPECT_EQ(T->LessonIndex, 0);

    Press(504);
    EXPECT_TRUE(T->bListOpen);
    EXPECT_EQ(GameMode()->Buttons.size(), 9u + 18u);
    ASSERT_NE(FindButton(522), nullptr);
    EXPECT_EQ(FindButton(522)->Label, "03 ARM BAR");
    Press(520 + 9);
    EXPECT_FALSE(T->bListOpen);
    EXPECT_EQ(T->LessonIndex, 9);
    EXPECT_EQ(GameMode()->Buttons.size(), 9u);

    // Lesson 10 is not low: the press resets the try but raises nothing.
    const double FloorZ = GameMode()->StartMark.GetLocation().Z;
    Punch(Partner()->GetHeadPoint(), FVector(0, 1, 0), FName("head"));
    EXPECT_TRUE(T->bJudged);
    Press(505);
    EXPECT_TRUE(T->bRaisedTargets);
    EXPECT_EQ(FindButton(505)->Label, "LOW TARGETS: RAISED");
    EXPECT_FALSE(T->bJudged) << "the try starts again";
    EXPECT_TRUE(Partner()->bAlive);
    EXPECT_NEAR(Partner()->HomeTransform.GetLocation().Z, FloorZ + 92.0, 0.5);
    EXPECT_FALSE(T->Platform->IsVisible());

    // LEG BAR is: the partner stands 55 cm higher on the raised mat.
    GoToLesson(7);
    EXPECT_NEAR(Partner()->HomeTransform.GetLocation().Z, FloorZ + 92.0 + 55.0, 0.5);
    EXPECT_TRUE(T->Platform->IsVisible());
    EXPECT_EQ(T->Platform->GetCollisionEnabled(), ECollisionEnabled::QueryAndPhysics);
    EXPECT_NEAR(T->Platform->GetComponentLocation().Z, FloorZ + 27.5, 0.01);
    EXPECT_NEAR(T->Platform->GetComponentScale().Z, 0.55, 1e-6);
    Press(505);
    EXPECT_NEAR(Partner()->HomeTransform.GetLocation().Z, FloorZ + 92.0, 0.5);
    EXPECT_EQ(T->Platform->GetCollisionEnabled(), ECollisionEnabled::NoCollision);

    EXPECT_FALSE(T->HandleButton(519));
    EXPECT_FALSE(T->HandleButton(538));
    EXPECT_FALSE(T->HandleButton(3)) << "BACK TO DOJO is the game mode's";
    // It opens the plain dojo, without the trainer.
    Press(3);
    Game().Step(2);
    ASSERT_NE(GameMode(), nullptr);
    EXPECT_EQ(GetWorld()->GetMapName(), "L_Dojo");
    EXPECT_EQ(GameMode()->OptionsString.find("MartialTraining"), std::string::npos);
    EXPECT_EQ(GameMode()->DojoTrainer.Get(), nullptr);
    EXPECT_EQ(GameMode()->Phase, ERBLPhase::Practice);
}

// Every lesson can be started from the list: its heading, instruction and markers.
TEST_F(FDojoTest, EveryLessonStarts)
{
    OpenDojo();
    for (int32_t Lesson = 0; Lesson < RBLDojoLessonCount; ++Lesson)
    {
        SCOPED_TRACE(Lesson);
        GoToLesson(Lesson);
        Game().Step(1);
        const FRBLDojoLesson& Row = RBLGetDojoLesson(Lesson);
        EXPECT_EQ(Trainer()->Heading->Label, FStringUtil::Printf("1 ON 1  |  %d / 18\n%s", Lesson + 1, Row.Name));
        EXPECT_EQ(Trainer()->Instruction->Label, Row.LessonText);
        EXPECT_EQ(ShownMarkers(), RBLDojoIsTwoSided(Lesson) ? 2 : 1);
        EXPECT_EQ(Trainer()->Labels[0]->GetText(), Row.GrabMove == ERBLGrabMove::None ? "STRIKE" : "OPEN HAND HERE");
        EXPECT_TRUE(Partner()->bAlive);
        EXPECT_FALSE(Partner()->bCut);
    }
}

// The Done-when script: the lead passes lesson 1 (FINGER SNAP) and fails lesson 2 (WRIST LOCK /
// THROW) by letting go without the throw, and hears the trainer's coaching for each.
TEST_F(FDojoTest, ScriptedPlayerPassesLessonOneAndFailsLessonTwo)
{
    OpenDojo();
    ARBLDojoTrainer* T = Trainer();
    ARBLEnemy* P = Partner();

    // Lesson 1: the snap on the marked finger; the move takes him out of the fight.
    T->OnGrabMove(ERBLGrabMove::FingerSnap, P);
    EXPECT_EQ(T->InstructionText, C::GrabFound);
    EXPECT_EQ(ShownMarkers(), 2) << "markers go at the next frame";
    Game().Step(1);
    EXPECT_EQ(ShownMarkers(), 0);
    EXPECT_FALSE(T->bComplete) << "the move is still playing";
    P->bOutOfFight = true;
    Game().Step(1);
    EXPECT_TRUE(T->bComplete);
    EXPECT_EQ(T->InstructionText, C::MoveComplete);
    EXPECT_EQ(T->Instruction->Label, C::MoveComplete);
    EXPECT_NEAR(T->ResetAt, Now() + 3.0, 0.02);
    EXPECT_EQ(T->Progress->Label, "1 / 18 learned  |  PRACTICED");
    // The partner is back on his feet and in the fight 3 s later.
    ASSERT_TRUE(StepUntil([&] { return !T->bComplete; }, 3.2));
    EXPECT_FALSE(P->bOutOfFight);
    EXPECT_EQ(T->InstructionText, RBLGetDojoLesson(0).LessonText);

    // Lesson 2: the wrist lock takes hold, he is controlled, then let go without the throw.
    Press(502);
    EXPECT_EQ(T->Progress->Label, "1 / 18 learned  |  YOUR TURN");
    T->OnGrabMove(ERBLGrabMove::WristThrow, P);
    Hold(true);
    Game().Step(5);
    EXPECT_EQ(T->InstructionText, C::WristHeld);
    EXPECT_TRUE(T->bGripSeen);
    Hold(false);
    Game().Step(1);
    EXPECT_FALSE(T->bComplete);
    EXPECT_EQ(T->InstructionText, C::WristReleased);
    EXPECT_EQ(T->Instruction->Label, "WRIST RELEASED - TRY AGAIN\nHold GRIP and extend sideways to throw.");
    EXPECT_NEAR(T->ResetAt, Now() + 2.5, 0.02);
    EXPECT_EQ(T->LearnedMask, 1u);
    ASSERT_TRUE(StepUntil([&] { return T->ResetAt == 0.0; }, 2.7));
    EXPECT_FALSE(T->bJudged);
    EXPECT_EQ(T->InstructionText, RBLGetDojoLesson(1).LessonText);
}

// A wrist lock is one move: judged when it takes hold; the throw that ends it (the partner leaves
// the hold thrown, as the lock's throw reports WristThrow again) is not judged a second time.
TEST_F(FDojoTest, WristThrowCountsOncePerMove)
{
    OpenDojo();
    ARBLDojoTrainer* T = Trainer();
    ARBLEnemy* P = Partner();
    GoToLesson(1);

    // The throw's report alone opens no try.
    P->bShieldThrown = true;
    T->OnGrabMove(ERBLGrabMove::WristThrow, P);
    EXPECT_FALSE(T->bJudged);
    P->bShieldThrown = false;

    T->OnGrabMove(ERBLGrabMove::WristThrow, P);
    EXPECT_TRUE(T->bJudged);
    EXPECT_FALSE(T->bWrong);
    Hold(true);
    Game().Step(3);
    // The throw: out of the hold, thrown, and reported again.
    Hold(false);
    P->bShieldThrown = true;
    P->Die(FVector(0, 1, 0), 450.f, FName("spine_02"), false, 120.f, false);
    T->OnGrabMove(ERBLGrabMove::WristThrow, P);
    EXPECT_EQ(T->InstructionText, C::WristHeld) << "not judged again";
    Game().Step(1);
    EXPECT_TRUE(T->bComplete);
    EXPECT_EQ(T->InstructionText, C::MoveComplete);
    EXPECT_EQ(T->LearnedMask, 1u << 1);
    EXPECT_EQ(RBLDojoLearnedCount(T->LearnedMask), 1);
}

// HEAD LOCK: let go before a second of holding fails; hold longer, then let go, completes.
TEST_F(FDojoTest, HeadLockMustBeHeldForASecond)
{
    OpenDojo();
    ARBLDojoTrainer* T = Trainer();
    ARBLEnemy* P = Partner();
    GoToLesson(5);
    T->OnGrabMove(ERBLGrabMove::HeadLock, P);
    Hold(true);
    Game().Step(40); // 0.44 s
    EXPECT_EQ(T->InstructionText, C::HeadLockFound);
    Hold(false);
    Game().Step(1);
    EXPECT_FALSE(T->bComplete);
    EXPECT_EQ(T->InstructionText, C::TryAgain);
    ASSERT_TRUE(StepUntil([&] { return !T->bJudged; }, 2.7));

    T->OnGrabMove(ERBLGrabMove::HeadLock, P);
    Hold(true);
    ASSERT_TRUE(StepUntil([&] { return T->HoldTime > 1.f; }, 1.3));
    Game().Step(1);
    EXPECT_EQ(T->InstructionText, C::HeadLockHeld);
    Hold(false);
    Game().Step(1);
    EXPECT_TRUE(T->bComplete);
    EXPECT_EQ(T->InstructionText, C::MoveComplete);
}

// A grab move other than the lesson's is wrong, whatever it does to him.
TEST_F(FDojoTest, WrongGrabFailsTheTry)
{
    OpenDojo();
    ARBLDojoTrainer* T = Trainer();
    T->OnGrabMove(ERBLGrabMove::NeckSnap, Partner());
    EXPECT_TRUE(T->bWrong);
    EXPECT_EQ(T->InstructionText, C::WrongGrab);
    Partner()->Die(FVector(0, 1, 0), 100.f, FName("neck_01"), false, 0.f, false);
    Game().Step(1);
    EXPECT_EQ(T->InstructionText, C::TryAgain);
    EXPECT_NEAR(T->ResetAt, Now() + 2.5, 0.02);
    EXPECT_EQ(T->LearnedMask, 0u);
    ASSERT_TRUE(StepUntil([&] { return !T->bJudged; }, 2.7));
    EXPECT_TRUE(Partner()->bAlive) << "he is reset";
}

// The strike lessons with the partner's own punch response: the marked strike completes the lesson,
// another strike fails it with the coaching line and the 2.5 s reset.
TEST_F(FDojoTest, StrikeLessonsJudgeTheStrikeKind)
{
    OpenDojo();
    // The fist comes along the lead's flat view, upward for the uppercut, across for the hook.
    for (int32_t Lesson : {9, 10, 11, 12, 13, 14, 15})
    {
        SCOPED_TRACE(Lesson);
        GoToLesson(Lesson);
        ARBLEnemy* P = Partner();
        const FVector F = Toward();
        FVector D = F;
        if (Lesson == 10)
        {
            D = FVector(0.3 * F.X, 0.3 * F.Y, 0.95).GetSafeNormal();
        }
        else if (Lesson == 11)
        {
            D = P->GetActorRightVector();
        }
        const std::string Bone = RBLGetDojoLesson(Lesson).Bone;
        const FVector Point = Bone == "head" ? P->GetHeadPoint() : P->GetBodyBoneLocation(FName(Bone));
        Punch(Point, D, FName(Bone));
        EXPECT_TRUE(Trainer()->bComplete);
        EXPECT_NEAR(Trainer()->ResetAt, Now() + (Lesson == 12 ? 5.0 : 3.0), 0.02);
        EXPECT_EQ(Trainer()->InstructionText, Lesson == 12 ? C::BodyPunchComplete : C::MoveComplete);
        EXPECT_TRUE(Trainer()->LearnedMask & (1u << Lesson));
    }
    Game().Step(1);
    EXPECT_EQ(Trainer()->Progress->Label, "7 / 18 learned  |  PRACTICED");

    // A chest strike in the straight-punch lesson.
    GoToLesson(9);
    Punch(Partner()->GetBodyBoneLocation(FName("spine_03")), Toward(), FName("spine_03"));
    EXPECT_TRUE(Trainer()->bWrong);
    EXPECT_FALSE(Trainer()->bComplete);
    EXPECT_EQ(Trainer()->InstructionText, C::WrongStrike);
    EXPECT_NEAR(Trainer()->ResetAt, Now() + 2.5, 0.02);
    // Learned lessons are counted once and starred in the list.
    GoToLesson(12);
    Punch(Partner()->GetBodyBoneLocation(FName("spine_01")), Toward(), FName("spine_01"));
    Press(504);
    EXPECT_EQ(FindButton(520 + 12)->Label, "13 BODY PUNCH *");
    EXPECT_EQ(FindButton(520 + 0)->Label, "01 FINGER SNAP");
    EXPECT_EQ(RBLDojoLearnedCount(Trainer()->LearnedMask), 7);
}

// BODY + UPPERCUT: a straight punch first is wrong; a body punch then an uppercut into the lowered
// chin completes it; letting the opening close fails it at once and resets 1.5 s later.
TEST_F(FDojoTest, BodyThenUppercutCombination)
{
    OpenDojo();
    ARBLDojoTrainer* T = Trainer();
    GoToLesson(16);
    Punch(Partner()->GetHeadPoint(), Toward(), FName("head"));
    EXPECT_TRUE(T->bWrong);
    EXPECT_EQ(T->InstructionText, C::WrongStrike);
    ASSERT_TRUE(StepUntil([&] { return !T->bJudged; }, 2.7));

    Punch(Partner()->GetBodyBoneLocation(FName("spine_01")), Toward(), FName("spine_01"));
    EXPECT_EQ(T->Stage, 1);
    EXPECT_FALSE(T->bJudged);
    EXPECT_EQ(T->InstructionText, C::BodyHitUppercut);
    ASSERT_TRUE(Partner()->IsDoubledOver());
    Game().Step(10);
    EXPECT_NEAR((T->GetTargetPoint(0) - Partner()->GetHeadPoint()).Size(), 0.0, 0.01) << "the marker follows the head";
    const FVector Up = FVector(0.2 * Toward().X, 0.2 * Toward().Y, 0.98).GetSafeNormal();
    Punch(Partner()->GetHeadPoint(), Up, FName("head"));
    EXPECT_TRUE(T->bComplete);
    EXPECT_EQ(T->InstructionText, C::MoveComplete);
    ASSERT_TRUE(StepUntil([&] { return !T->bComplete; }, 3.2));

    // The opening closes before the uppercut.
    Punch(Partner()->GetBodyBoneLocation(FName("spine_01")), Toward(), FName("spine_01"));
    ASSERT_EQ(T->Stage, 1);
    ASSERT_TRUE(StepUntil([&] { return !Partner()->IsDoubledOver(); }, 4.0));
    Game().Step(1);
    EXPECT_TRUE(T->bWrong);
    EXPECT_EQ(T->InstructionText, C::OpeningEnded);
    EXPECT_NEAR(T->ResetAt, Now() + 1.5, 0.03);
    EXPECT_FALSE(T->LearnedMask & (1u << 17));
}

// BODY + SHIELD: after the body punch no strike is right; the head lock on the doubled-over partner
// is, held and let go.
TEST_F(FDojoTest, BodyThenShieldCombination)
{
    OpenDojo();
    ARBLDojoTrainer* T = Trainer();
    GoToLesson(17);
    Punch(Partner()->GetBodyBoneLocation(FName("spine_01")), Toward(), FName("spine_01"));
    EXPECT_EQ(T->Stage, 1);
    EXPECT_EQ(T->InstructionText, C::BodyHitShield);
    EXPECT_EQ(T->GetExpectedGrabMove(), ERBLGrabMove::HeadLock);
    EXPECT_EQ(T->GetExpectedStrike(), 0);
    T->OnGrabMove(ERBLGrabMove::HeadLock, Partner());
    EXPECT_FALSE(T->bWrong);
    Hold(true);
    ASSERT_TRUE(StepUntil([&] { return T->HoldTime > 1.f; }, 1.3));
    Hold(false);
    Game().Step(1);
    EXPECT_TRUE(T->bComplete);
    EXPECT_TRUE(T->LearnedMask & (1u << 17));
}

// He goes down to something that is not a lesson's move: a wrong try, reset after 2.5 s.
TEST_F(FDojoTest, PartnerDownWithoutAMoveIsReset)
{
    OpenDojo();
    ARBLDojoTrainer* T = Trainer();
    Partner()->Die(FVector(1, 0, 0), 100.f, FName("spine_03"), false, 0.f, false);
    Game().Step(1);
    EXPECT_TRUE(T->bWrong);
    EXPECT_EQ(T->InstructionText, C::PartnerDown);
    EXPECT_NEAR(T->ResetAt, Now() + 2.5, 0.02);
    ASSERT_TRUE(StepUntil([&] { return !T->bJudged; }, 2.7));
    EXPECT_TRUE(Partner()->bAlive);
    EXPECT_NEAR((Partner()->GetActorLocation() - Partner()->HomeTransform.GetLocation()).Size(), 0.0, 1.0);
}

// The partner is a plain enemy whatever the map makes him: a bystander or a VIP in the map would
// otherwise end every try the moment it is judged.
TEST_F(FDojoTest, PartnerIsAPlainEnemyWhateverTheMapSays)
{
    const std::string Json = R"({ "version": 1, "gameMode": "RBLGameMode", "actors": [
        { "class": "StaticMeshActor", "name": "Floor", "location": [0, 0, -5], "scale": [20, 20, 0.1],
          "components": { "StaticMeshComponent0": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } },
        { "class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0] },)" +
                             EnemyJson("Bystander", FVector(300, 0, 0), 180.0,
                                       R"("bCivilian": true, "bVIP": true, "WeaponType": "Rifle", "bArmored": true)") +
                             "] }";
    ASSERT_TRUE(Game().OpenMapJson(Json, "/Game/Test/L_Dojo_Civilian", "MartialTraining=1")) << Game().GetLastError();
    HoldFullMotion();
    Game().Step(1);
    ASSERT_NE(Trainer(), nullptr);
    ARBLEnemy* P = Partner();
    ASSERT_NE(P, nullptr);
    EXPECT_FALSE(P->bCivilian);
    EXPECT_FALSE(P->bVIP);
    EXPECT_FALSE(P->bArmored);
    EXPECT_EQ(P->WeaponType, ERBLWeapon::None);
    EXPECT_TRUE(P->bUnarmed);
    EXPECT_TRUE(P->IsActiveHostile());
    Trainer()->OnGrabMove(ERBLGrabMove::FingerSnap, P);
    Game().Step(2);
    EXPECT_FALSE(Trainer()->bComplete) << "the move has not finished him";
    EXPECT_EQ(Trainer()->InstructionText, C::GrabFound);
}

// The markers: a sphere, an arrow and a label per shown target, hidden once the try is judged; the
// uppercut's arrow comes from below, the grab lessons' from the side and above.
TEST_F(FDojoTest, MarkersShowTheTargetAndTheStrikeDirection)
{
    OpenDojo();
    ARBLDojoTrainer* T = Trainer();
    GoToLesson(10);
    Game().Step(1);
    // The head has breathed on since the markers were placed: within 0.1 cm.
    const FVector Target = T->GetTargetPoint(0);
    EXPECT_NEAR((Target - Partner()->GetHeadPoint()).Size(), 0.0, 0.1);
    EXPECT_NEAR((T->Markers[0]->GetComponentLocation() - Target).Size(), 0.0, 0.1);
    EXPECT_NEAR((T->Shafts[0]->GetComponentLocation() - (Target + FVector(0, 0, -23.0 * 0.6))).Size(), 0.0, 0.1);
    EXPECT_NEAR((T->Tips[0]->GetComponentLocation() - (Target - FVector(0, 0, 4.0))).Size(), 0.0, 0.1);
    EXPECT_NEAR(T->Shafts[0]->GetComponentScale().X, 23.0 * 0.0065, 1e-5);
    EXPECT_NEAR((T->Labels[0]->GetComponentLocation() - (Target + FVector(0, -25, -23 + 7))).Size(), 0.0, 0.1);
    const double Pulse = T->Markers[0]->GetComponentScale().X;
    EXPECT_GE(Pulse, 0.031 - 1e-6);
    EXPECT_LE(Pulse, 0.039 + 1e-6);
    ASSERT_NE(T->Colors[0], nullptr);
    const FLinearColor Far = T->Colors[0]->GetVectorParameterValue("Color");
    EXPECT_NEAR(Far.R, 1.0, 1e-6);
    EXPECT_NEAR(Far.G, 0.65, 1e-6);
    EXPECT_EQ(T->Shafts[0]->GetMaterial(0), T->Colors[0]);

    GoToLesson(2);
    Game().Step(1);
    const FVector Arm = T->GetTargetPoint(1);
    EXPECT_NEAR((T->Shafts[1]->GetComponentLocation() - (Arm + FVector(0, 22, 15) * 0.6)).Size(), 0.0, 0.1);
    EXPECT_EQ(T->Labels[1]->GetText(), "OPEN HAND HERE");
    T->OnGrabMove(ERBLGrabMove::ArmBar, Partner());
    Game().Step(1);
    EXPECT_EQ(ShownMarkers(), 0);

    // A hand within 12 cm of a target turns that target green (the pawn places its hand after the
    // trainer has looked, so the hand is put there between frames).
    GoToLesson(14);
    Game().Step(1);
    Pawn()->DesktopHand->SetWorldLocation(T->GetTargetPoint(0) + FVector(0, 0, 11.0));
    Game().Step(1);
    EXPECT_NEAR(T->Colors[0]->GetVectorParameterValue("Color").G, 1.0, 1e-6);
    EXPECT_NEAR(T->Colors[1]->GetVectorParameterValue("Color").G, 0.65, 1e-6);
    EXPECT_EQ(T->Labels[0]->GetText(), "STRIKE");
    GoToLesson(4);
    Game().Step(1);
    Pawn()->DesktopHand->SetWorldLocation(T->GetTargetPoint(0) + FVector(0, 0, 13.0));
    Game().Step(1);
    EXPECT_EQ(T->Labels[0]->GetText(), "OPEN HAND HERE");
    Pawn()->DesktopHand->SetWorldLocation(T->GetTargetPoint(0) + FVector(0, 0, 11.0));
    Game().Step(1);
    EXPECT_EQ(T->Labels[0]->GetText(), "GRIP HERE");
}
} // namespace
