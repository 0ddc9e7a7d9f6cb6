// The dojo's lessons played with the real moves: the game mode's grab test at the lesson's marker
// starts the move (as the lead's closing hand does), the partner plays it to its end, and the
// trainer judges and coaches what it sees; the fist is the game mode's punch sweep.
#include "CastTestFixture.h"

#include "Cast/RBLDojoLessons.h"
#include "Cast/RBLDojoTrainer.h"
#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPlayerPawn.h"

#include "World/Actor.h"
#include "World/SceneComponent.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace C = RBLDojoCoaching;

class FDojoMoves : public FCastTest
{
protected:
    void OpenDojo()
    {
        ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_Dojo", "MartialTraining=1")) << Game().GetLastError();
        HoldFullMotion();
        Game().Step(1);
        ASSERT_NE(Trainer(), nullptr);
        ASSERT_NE(Partner(), nullptr);
        // A hand of the lead's that the test moves (the pawn places its own hands every frame).
        AActor* Owner = GetWorld()->SpawnActor<AActor>(FVector::ZeroVector, FRotator::ZeroRotator);
        ASSERT_NE(Owner, nullptr);
        HandComponent = Owner->CreateDefaultSubobject<USceneComponent>("Hand");
        Owner->SetRootComponent(HandComponent);
        HandComponent->RegisterComponent();
    }

    ARBLDojoTrainer* Trainer() const { return GameMode() ? GameMode()->DojoTrainer.Get() : nullptr; }
    ARBLEnemy* Partner() const { return Trainer() ? Trainer()->Partner.Get() : nullptr; }

    void Press(int32_t Id)
    {
        GameMode()->PendingPress = Id;
        Game().Step(1);
    }
    void GoToLesson(int32_t Lesson)
    {
        Press(504);
        Press(520 + Lesson);
        ASSERT_EQ(Trainer()->LessonIndex, Lesson);
        Game().Step(1);
    }
    FVector Facing() const
    {
        const FVector F = Partner()->GetActorLocation() - Pawn()->GetHeadLocation();
        return FVector(F.X, F.Y, 0.0).GetSafeNormal();
    }
    // The closing hand at a point: the move the game mode starts there.
    ERBLGrabMove GrabAt(const FVector& Point)
    {
        ARBLEnemy* Enemy = nullptr;
        HandComponent->SetWorldLocation(Point);
        return GameMode()->TryGrabMove(Point, Facing(), Enemy);
    }

    USceneComponent* HandComponent = nullptr;
};

// Each one-handed grab lesson: the move found at the lesson's own marker is the lesson's, it plays
// to its end on the partner, and the lesson is learned; the partner is back on his feet 3 s later.
TEST_F(FDojoMoves, EachGrabLessonAtItsMarker)
{
    OpenDojo();
    for (int32_t Lesson : {0, 2, 3, 4, 6, 7, 8})
    {
        SCOPED_TRACE(Lesson);
        GoToLesson(Lesson);
        ARBLDojoTrainer* T = Trainer();
        const ERBLGrabMove Move = GrabAt(T->GetTargetPoint(0));
        EXPECT_EQ(Move, RBLGetDojoLesson(Lesson).GrabMove);
        EXPECT_EQ(T->InstructionText, C::GrabFound);
        ASSERT_TRUE(StepUntil([&] { return T->bComplete; }, 4.0)) << T->InstructionText;
        EXPECT_EQ(T->InstructionText, C::MoveComplete);
        EXPECT_TRUE(T->LearnedMask & (1u << Lesson));
        ASSERT_TRUE(StepUntil([&] { return !T->bComplete; }, 3.2));
        EXPECT_TRUE(Partner()->bAlive);
        EXPECT_TRUE(Partner()->IsActiveHostile());
    }
}

// The other side's marker of a two-sided lesson starts the same move on his left.
TEST_F(FDojoMoves, TheLeftMarkerOfATwoSidedLesson)
{
    OpenDojo();
    GoToLesson(2);
    const FVector Left = Trainer()->GetTargetPoint(1);
    EXPECT_GT((Left - Trainer()->GetTargetPoint(0)).Size(), 20.0);
    EXPECT_EQ(GrabAt(Left), ERBLGrabMove::ArmBar);
    EXPECT_TRUE(Partner()->bGrabMoveLeft);
    ASSERT_TRUE(StepUntil([&] { return Trainer()->bComplete; }, 4.0)) << Trainer()->InstructionText;
}

// WRIST LOCK / THROW with the lead's hand: the lock is judged and coached while he is held; the
// sideways push throws him, and the throw's own report does not judge the move again.
TEST_F(FDojoMoves, WristLockThenThrow)
{
    OpenDojo();
    GoToLesson(1);
    ARBLDojoTrainer* T = Trainer();
    ARBLEnemy* P = Partner();
    const FVector Wrist = T->GetTargetPoint(0);
    ASSERT_EQ(GrabAt(Wrist), ERBLGrabMove::WristThrow);
    EXPECT_EQ(T->InstructionText, C::GrabFound);
    P->TakeAsShield(HandComponent, false, 1);
    ASSERT_TRUE(P->IsHeldByHand());
    Game().StepSeconds(0.4);
    EXPECT_EQ(T->InstructionText, C::WristHeld);
    // Out to the hand's side, past shoulder width.
    HandComponent->SetWorldLocation(Wrist + P->ShieldThrowDir * 80.0);
    ASSERT_TRUE(StepUntil([&] { return P->bShieldThrown; }, 0.5));
    Game().Step(1);
    EXPECT_TRUE(T->bComplete);
    EXPECT_FALSE(T->bWrong);
    EXPECT_EQ(T->InstructionText, C::MoveComplete);
    EXPECT_EQ(T->LearnedMask, 1u << 1);
}

// The same lock let go without the throw fails with the wrist coaching.
TEST_F(FDojoMoves, WristLockLetGoFails)
{
    OpenDojo();
    GoToLesson(1);
    ARBLEnemy* P = Partner();
    ASSERT_EQ(GrabAt(Trainer()->GetTargetPoint(0)), ERBLGrabMove::WristThrow);
    P->TakeAsShield(HandComponent, false, 1);
    Game().StepSeconds(0.4);
    P->ReleaseFromGrip(FVector::ZeroVector);
    Game().Step(1);
    EXPECT_FALSE(Trainer()->bComplete);
    EXPECT_EQ(Trainer()->InstructionText, C::WristReleased);
    ASSERT_TRUE(StepUntil([&] { return !Trainer()->bJudged; }, 2.7));
    EXPECT_TRUE(P->bAlive);
}

// HEAD LOCK with the lead's hand: held over a second, then let go.
TEST_F(FDojoMoves, HeadLockHeldThenReleased)
{
    OpenDojo();
    GoToLesson(5);
    ARBLEnemy* P = Partner();
    ASSERT_EQ(GrabAt(Trainer()->GetTargetPoint(0)), ERBLGrabMove::HeadLock);
    P->GrabBy(HandComponent);
    ASSERT_TRUE(P->IsHeldByHand());
    Game().StepSeconds(1.2);
    EXPECT_EQ(Trainer()->InstructionText, C::HeadLockHeld);
    P->ReleaseFromGrip(FVector::ZeroVector);
    Game().Step(1);
    EXPECT_TRUE(Trainer()->bComplete);
}

// The lead's fist sweep: a straight jab at the face marker teaches STRAIGHT PUNCH; BODY + SHIELD
// is a body punch, then the head lock on the lowered head.
TEST_F(FDojoMoves, FistSweepsAndTheShieldCombination)
{
    OpenDojo();
    GoToLesson(9);
    const FVector Face = Trainer()->GetTargetPoint(0);
    const FVector F = Facing();
    EXPECT_TRUE(GameMode()->HandlePunch(Face - F * 30.0, Face + F * 10.0, 6.f, F * 420.0));
    EXPECT_TRUE(Trainer()->bComplete) << Trainer()->InstructionText;

    GoToLesson(17);
    const FVector Stomach = Trainer()->GetTargetPoint(0);
    EXPECT_TRUE(GameMode()->HandlePunch(Stomach - F * 30.0, Stomach + F * 10.0, 6.f, F * 420.0));
    ASSERT_EQ(Trainer()->Stage, 1) << Trainer()->InstructionText;
    Game().Step(5);
    ASSERT_EQ(GrabAt(Trainer()->GetTargetPoint(0)), ERBLGrabMove::HeadLock);
    EXPECT_FALSE(Trainer()->bWrong);
    Partner()->GrabBy(HandComponent);
    Game().StepSeconds(1.2);
    Partner()->ReleaseFromGrip(FVector::ZeroVector);
    Game().Step(1);
    EXPECT_TRUE(Trainer()->bComplete);
    EXPECT_TRUE(Trainer()->LearnedMask & (1u << 17));
}

// A scripted lead at a flat screen: aim at the face marker, press the trigger, and the desktop
// hand's jab is the strike the trainer judges: right in STRAIGHT PUNCH, wrong in UPPERCUT.
TEST_F(FDojoMoves, ScriptedLeadJabsAtTheFace)
{
    OpenDojo();
    for (const int32_t Lesson : {9, 10})
    {
        SCOPED_TRACE(Lesson);
        GoToLesson(Lesson);
        const FVector Face = Trainer()->GetTargetPoint(0);
        Pawn()->SetScriptedInput(false, false, false, true, Face);
        Game().StepSeconds(0.8);
        Pawn()->SetScriptedInput(true, false, false, true, Face);
        Game().Step(1);
        Pawn()->SetScriptedInput(false, false, false, true, Face);
        ASSERT_TRUE(StepUntil([&] { return Trainer()->bJudged; }, 0.5)) << "the jab did not reach him";
        EXPECT_EQ(Trainer()->bComplete, Lesson == 9);
        EXPECT_EQ(Trainer()->InstructionText, Lesson == 9 ? C::MoveComplete : C::WrongStrike);
    }
}
} // namespace
