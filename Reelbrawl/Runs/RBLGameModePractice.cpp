// The practice levels: the range, the cage and the dojo with their signs, the return of spent items,
// downed partners and broken props to their marks, and SEND ONE IN.
#include "SceneFlow/RBLGameMode.h"

#include "Runs/RBLPracticeRules.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLDojoTrainer.h"
#include "Cast/RBLEnemy.h"
#include "Player/RBLPawnInput.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "SetPieces/RBLProp.h"

#include "World/GameplayStatics.h"
#include "World/World.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <cmath>

namespace
{
// One amber shared by the title message and the SEND ONE IN message.
const FColor PracticeAmber(255, 176, 32, 255);

struct FPracticeSigns
{
    const char* Title;
    const char* Instructions;
};

// Gives the title and help text for a practice kind; BuildPracticeSigns puts both on panels, and
// EnterPractice flashes the title alone.
FPracticeSigns SignsFor(ERBLLevelKind Kind)
{
    switch (Kind)
    {
    case ERBLLevelKind::ShootingRange:
        return {"SHOOTING RANGE",
                "Pull a gun to your hand.\nEverything downrange can be shot.\nShoot a sign to press it."};
    case ERBLLevelKind::Dojo:
        return {"DOJO",
                "Take hold of him to throw him.\nWhere you grab decides the technique.\nThe sword cuts. The bat "
                "breaks."};
    // Also answers for a kind without a case of its own, so the function returns text whatever it
    // is given.
    default:
        return {"BATTING CAGE",
                "Pull something off the rack.\nSwing and let go to throw it.\nBow: hold it, draw with the other hand."};
    }
}

// Down or out of the fight: what a practice partner waits out before standing up at home.
bool IsDownOrOut(const ARBLEnemy& Enemy)
{
    // One flag is enough. ResetPracticePieces uses this to start a partner's wait, SendOneIn to
    // pass him over.
    return !Enemy.bAlive || Enemy.bCut || Enemy.bOutOfFight || Enemy.bCivilian || Enemy.bShutOut || Enemy.bTurncoat;
}

// True when at least one hand has a weapon or grips a body. TickPractice asks first, so a Start
// press with empty hands resets nothing.
bool HandsHoldSomething(const ARBLPlayerPawn& Pawn)
{
    for (const FRBLHandRig& Hand : Pawn.Hands)
    {
        if (Hand.WeaponKind != ERBLWeapon::None || Hand.HeldBody.IsValid())
        {
            return true;
        }
    }
    return false;
}
} // namespace

// Compared with the item's own rest time, not with PracticeResetTimers.
float RBLPracticeItemReturnSeconds(bool bIsDrop)
{
    return bIsDrop ? 7.f : 1.2f;
}

// Limits for the clocks in PracticeResetTimers: 4.5 s for a broken prop, 3.2 s for a partner who
// is down.
float RBLPracticeReturnSeconds(bool bProp)
{
    return bProp ? 4.5f : 3.2f;
}

// Puts the pieces home first, then the player on the start mark, then lets time run. Last comes
// either the trainer or the signs, not both.
void ARBLGameMode::EnterPractice(ARBLPlayerPawn* Pawn)
{
    Phase = ERBLPhase::Practice;
    bActionStarted = false;
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        if (ARBLSceneActor* Piece = Weak.Get())
        {
            Piece->SetEditView(false);
            Piece->ResetToHome();
        }
    }
    if (Pawn)
    {
        Pawn->ResetForTake(StartMark);
        Pawn->bTriggerLatch = true;
    }
    const UWorld* World = GetWorld();
    const std::string Map = World ? World->GetMapName() : std::string();
    // The katana needs both the option and the Scene15 map. It is handed over after ResetForTake,
    // so that reset cannot undo it.
    if (Pawn && FGameplayStatics::HasOption(OptionsString, "CombatPractice") &&
        FStringUtil::Contains(Map, "Scene15", true))
    {
        Pawn->SetHandWeapon(1, ERBLWeapon::Katana);
    }
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->SetFrozen(false, true);
    }
    // Lesson mode: the trainer takes the place of the signs, so this branch returns before they
    // are built and before the title is shown.
    if (LevelKind == ERBLLevelKind::Dojo && FGameplayStatics::HasOption(OptionsString, "MartialTraining"))
    {
        UWorld* SpawnWorld = GetWorld();
        // A trainer still alive from an earlier entry is kept and is not started a second time.
        if (SpawnWorld && Pawn && !DojoTrainer.IsValid())
        {
            ARBLDojoTrainer* Trainer =
                SpawnWorld->SpawnActor<ARBLDojoTrainer>(StartMark.GetLocation(), FRotator::ZeroRotator);
            DojoTrainer = Trainer;
            if (Trainer)
            {
                Trainer->Start(this, Pawn);
            }
        }
        return;
    }
    BuildPracticeSigns();
    ShowMessage(SignsFor(LevelKind).Title, 1.6f, PracticeAmber);
}

// Clears the old buttons before spawning, so a repeated call does not stack a second set.
// Positions are offsets in cm from the start mark.
void ARBLGameMode::BuildPracticeSigns()
{
    ClearButtons();
    const FVector O = StartMark.GetLocation();
    const FVector F = StartMark.GetRotation().GetForwardVector();
    const FVector R = StartMark.GetRotation().GetRightVector();
    const FVector Up(0.0, 0.0, 1.0);
    const bool bRange = LevelKind == ERBLLevelKind::ShootingRange;
    // Foot of the sign column. On the range it is 65 behind the mark and 180 to its left, out of
    // the line of fire; elsewhere it is 35 ahead and 100 to the left.
    const FVector P = bRange ? O - F * 65.0 - R * 180.0 : O + F * 35.0 - R * 100.0;
    const FPracticeSigns Signs = SignsFor(LevelKind);
    // The two text panels share id 0 and pass false at the end, where the buttons below pass true.
    SpawnMenuButton(0, Signs.Title, P + Up * 186.0, 96.f, 16.f, 8.f, false);
    SpawnMenuButton(0, Signs.Instructions, P + Up * 162.0, 96.f, 26.f, 3.6f, false);
    SpawnMenuButton(9, "EMPTY HANDS", P + Up * 136.0, 70.f, 13.f, 5.5f, true);
    SpawnMenuButton(8, "MAIN MENU", P + Up * 119.0, 70.f, 13.f, 5.5f, true);
    if (LevelKind != ERBLLevelKind::Dojo)
    {
        return;
    }
    // Stands apart from the column, 62 ahead and 62 to the left of the mark, so it is nearer the
    // player's forward line than the rest.
    SpawnMenuButton(10, "SEND ONE IN", O + F * 62.0 - R * 62.0 + Up * 118.0, 52.f, 13.f, 5.f, true);
    SpawnMenuButton(500, "1 ON 1 TRAINING", P + Up * 100.0, 82.f, 14.f, 5.f, true);
    SpawnMenuButton(510, "UNARMED ARENA", P + Up * 81.0, 82.f, 14.f, 5.f, true);
    SpawnMenuButton(511, "SWORD ARENA", P + Up * 62.0, 82.f, 14.f, 5.f, true);
}

// Runs one practice frame. While a trainer is alive he drives it, and neither the Start press nor
// the return of pieces is handled here.
void ARBLGameMode::TickPractice(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    UpdateMenuPointer(Pawn, Input, false);
    if (ARBLDojoTrainer* Trainer = DojoTrainer.Get())
    {
        Trainer->UpdateLesson(DeltaSeconds);
    }
    else
    {
        if (Pawn && Input.bStartPressed && HandsHoldSomething(*Pawn))
        {
            Pawn->ResetHands();
        }
        ResetPracticePieces(DeltaSeconds);
    }
    // Done on both paths: the log is replaced each frame, and an action start noted during the
    // frame does not last past it.
    LiveLog = FRBLTakeLog();
    bActionStarted = false;
}

// Uses two kinds of clock: a weapon item reports its own rest time, while partners and props are
// timed here in PracticeResetTimers.
void ARBLGameMode::ResetPracticePieces(float DeltaSeconds)
{
    if (LevelKind == ERBLLevelKind::Scene)
    {
        return; // only practice levels put things back (a story scene enters phase Practice only in tests)
    }
    // Walks a copy, so a ResetToHome that changes SceneActors cannot invalidate the loop.
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : std::vector<TWeakObjectPtr<ARBLSceneActor>>(SceneActors))
    {
        ARBLSceneActor* Piece = Weak.Get();
        if (!Piece)
        {
            continue;
        }
        if (ARBLWeaponPickup* Item = Cast<ARBLWeaponPickup>(Piece))
        {
            // An item at home has no rest time, so it is never sent home again.
            const float AtRest = Item->GetSecondsAtRest();
            // At 1.5 s of rest an ordinary item goes back (limit 1.2), but a drop stays until 7.
            if (AtRest >= 0.f && AtRest >= RBLPracticeItemReturnSeconds(Item->bIsDrop))
            {
                Item->ResetToHome();
            }
            continue;
        }
        bool bWaits = false;
        float Limit = 0.f;
        if (const ARBLEnemy* Enemy = Cast<ARBLEnemy>(Piece))
        {
            // A partner who is held or in a grab move does not count as waiting, so he is not
            // pulled out of the player's hands.
            bWaits = IsDownOrOut(*Enemy) && Enemy->CurrentGrabMove == ERBLGrabMove::None && !Enemy->IsHeldByHand();
            Limit = RBLPracticeReturnSeconds(false);
        }
        else if (const ARBLProp* Prop = Cast<ARBLProp>(Piece))
        {
            bWaits = Prop->bBroken;
            Limit = RBLPracticeReturnSeconds(true);
        }
        else
        {
            continue;
        }
        if (!bWaits)
        {
            // The wait must be unbroken. A partner down for 2 s, then held, starts again from zero
            // on release and needs the full 3.2 s.
            PracticeResetTimers.erase(Weak);
            continue;
        }
        // The first waiting frame creates the entry at zero. Timer refers into the map, so it must
        // not be read after the erase below.
        float& Timer = PracticeResetTimers[Weak];
        Timer += DeltaSeconds;
        if (Timer >= Limit)
        {
            PracticeResetTimers.erase(Weak);
            Piece->ResetToHome();
        }
    }
}

// Picks the nearest partner who is ready and farther than 70 cm away, and has him charge to a
// point 55 cm in front of the player's head.
void ARBLGameMode::SendOneIn()
{
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this);
    if (!Pawn)
    {
        return;
    }
    const FVector Head = Pawn->GetHeadLocation();
    const double Yaw = FMath::DegreesToRadians(static_cast<double>(Pawn->GetViewYaw()));
    // Built from yaw alone, so looking up or down does not move the target. A yaw of 90 degrees
    // puts it 55 cm along +Y.
    const FVector Target = Head + FVector(std::cos(Yaw), std::sin(Yaw), 0.0) * 55.0;
    ARBLEnemy* Best = nullptr;
    double BestDistance = 0.0;
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        ARBLEnemy* Enemy = Weak.Get();
        if (!Enemy || IsDownOrOut(*Enemy) || !Enemy->bInPlay || Enemy->bMoving ||
            Enemy->CurrentGrabMove != ERBLGrabMove::None)
        {
            continue;
        }
        const FVector Offset = Enemy->GetActorLocation() - Head;
        // Measured over the floor; the height between head and partner is left out.
        const double Distance = std::sqrt(Offset.X * Offset.X + Offset.Y * Offset.Y);
        // With partners at 60, 120 and 200 cm, the first is too close and the one at 120 is
        // chosen. On a tie the earlier one in Enemies stays.
        if (Distance > 70.0 && (!Best || Distance < BestDistance))
        {
            Best = Enemy;
            BestDistance = Distance;
        }
    }
    if (!Best)
    {
        return;
    }
    Best->ChargeTo(Target);
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        // The pulse grows with the distance he has to cover: 270 cm gives 2.0 + 0.4 = 2.4 s.
        Time->PulseMotion(static_cast<float>(BestDistance / 135.0) + 0.4f, 1.f);
    }
    ShowMessage("HERE HE COMES", 1.2f, PracticeAmber);
}
