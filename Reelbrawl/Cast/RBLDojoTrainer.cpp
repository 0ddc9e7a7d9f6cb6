/*
 * Runs a practice bout with one enemy: it stands him before the player, marks where to grab or
 * strike, judges the try and puts him back. Start picks the partner and builds the board; then
 * OnGrabMove and OnStrike take in what the player did, HandleButton takes the board's presses and
 * UpdateLesson carries the try to its end. They share Stage, for combinations, bJudged, bWrong,
 * bComplete and ResetAt, which stays 0 until a reset is due. ResetLesson clears these for the next
 * try but keeps LearnedMask.
 */
#include "Cast/RBLDojoTrainer.h"

#include "Cast/RBLDojoLessons.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLEnemyRules.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"
#include "SetPieces/RBLProp.h"

#include "Render/Font.h"
#include "Render/TextRenderComponent.h"

#include "World/AssetRegistry.h"
#include "World/BasicShapes.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/PhysicsTypes.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"
#include "Core/Matrix.h"
#include "Core/Quat.h"

#include <cmath>

namespace
{
constexpr const char* FlatMaterial = "/Game/RBL/Materials/M_RBL_Flat.M_RBL_Flat";
constexpr const char* GuideMaterial = "/Game/RBL/Materials/M_RBL_TrainingGuide.M_RBL_TrainingGuide";
constexpr const char* ReadableFont = "/Game/RBL/Fonts/F_RBL_Readable.F_RBL_Readable";

// The partner stands this far ahead of the lead's head, cm.
constexpr double PartnerAhead = 65.0;
// Added to the floor height to place the partner's origin.
constexpr double PartnerHalfHeight = 92.0;
// Compared with a squared distance, which avoids a square root: 12 x 12 = 144.
constexpr float MarkerNearSquared = 144.f; // a hand within 12 cm
constexpr float HeadLockHoldSeconds = 1.f;
// The next four are the pauses between the end of a try and the partner's return. The body punch
// gets the longest, leaving time for the follow-ups its closing text suggests.
constexpr double CompleteResetSeconds = 3.0;
constexpr double BodyPunchResetSeconds = 5.0;
constexpr double FailedResetSeconds = 2.5;
constexpr double OpeningResetSeconds = 1.5;
constexpr int32_t BodyPunchLesson = 12;
// HandleButton does not act on this id; it returns false and leaves the press to its caller.
constexpr int32_t BackToDojoId = 3;
// The list rows use 520 to 537, one id per lesson, which must stay clear of the board's own 501 to
// 505.
constexpr int32_t FirstListId = 520;

const FLinearColor PlatformColor(0.05f, 0.11f, 0.13f, 1.f);
const FLinearColor NearColor(0.15f, 1.0f, 0.55f, 1.f);
const FLinearColor FarColor(1.0f, 0.65f, 0.03f, 1.f);

// Looked up once per process.
struct FTrainerAssets
{
    UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>(FBasicShapes::CubePath);
    UStaticMesh* Cone = FAssetRegistry::Find<UStaticMesh>(FBasicShapes::ConePath);
    UStaticMesh* Sphere = FAssetRegistry::Find<UStaticMesh>(FBasicShapes::SpherePath);
    UMaterialInterface* Flat = FAssetRegistry::Find<UMaterialInterface>(FlatMaterial);
    UMaterialInterface* Guide = FAssetRegistry::Find<UMaterialInterface>(GuideMaterial);
    UFont* Font = FAssetRegistry::Find<UFont>(ReadableFont);
};

const FTrainerAssets& Assets()
{
    // The lookups run when the first trainer is constructed, so the meshes, materials and font
    // must be registered by then. Anything registered later is not picked up.
    static const FTrainerAssets Loaded;
    return Loaded;
}

// Builds a guide shape without collision or shadow. The name must be unique within the owner,
// which is why the constructor adds the hand number.
UStaticMeshComponent* MakeShape(ARBLDojoTrainer* Owner, const std::string& Name, USceneComponent* Parent,
                                UStaticMesh* Mesh, UMaterialInterface* Material)
{
    UStaticMeshComponent* Shape = Owner->CreateDefaultSubobject<UStaticMeshComponent>(FName(Name));
    Shape->SetupAttachment(Parent);
    Shape->SetStaticMesh(Mesh);
    Shape->SetMaterial(0, Material);
    Shape->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Shape->SetCastShadow(false);
    return Shape;
}

FVector FlatUnit(const FVector& V)
{
    // Height is dropped before normalising, so a tilted mark or a difference in height does not
    // change the length of the result on the ground.
    return RBLSafeUnit(FVector(V.X, V.Y, 0.0));
}
} // namespace

ARBLDojoTrainer::ARBLDojoTrainer()
{
    // With no tick of its own, the trainer advances only when UpdateLesson is called.
    PrimaryActorTick.bCanEverTick = false;

    const FTrainerAssets& A = Assets();
    Root = CreateDefaultSubobject<USceneComponent>("Root");
    SetRootComponent(Root);
    TestAnchor = CreateDefaultSubobject<USceneComponent>("TestAnchor");
    TestAnchor->SetupAttachment(Root);

    Platform = MakeShape(this, "RaisedMat", Root, A.Cube, A.Flat);
    // The absolute flags make the transforms set later world transforms, unaffected by where the
    // trainer itself stands.
    Platform->SetUsingAbsoluteLocation(true);
    Platform->SetUsingAbsoluteRotation(true);
    Platform->SetUsingAbsoluteScale(true);
    Platform->SetCollisionObjectType(ECC_WorldStatic);
    // Only physics bodies are blocked by the mat, and only after ResetLesson turns its collision
    // on for a raised lesson.
    Platform->SetCollisionResponseToAllChannels(ECR_Ignore);
    Platform->SetCollisionResponseToChannel(ECC_PhysicsBody, ECR_Block);
    Platform->SetVisibility(false);

    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        const std::string N = std::to_string(Hand);
        Shafts[Hand] = MakeShape(this, "ArrowShaft" + N, Root, A.Cube, A.Guide);
        Tips[Hand] = MakeShape(this, "ArrowTip" + N, Root, A.Cone, A.Guide);
        Markers[Hand] = MakeShape(this, "GrabPoint" + N, Root, A.Sphere, A.Guide);
        UTextRenderComponent* Label = CreateDefaultSubobject<UTextRenderComponent>(FName("TargetLabel" + N));
        Label->SetupAttachment(Root);
        Label->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        Label->SetHorizontalAlignment(EHTA_Center);
        Label->SetVerticalAlignment(EVRTA_TextCenter);
        Label->SetWorldSize(2.6f);
        Label->SetFont(A.Font);
        Labels[Hand] = Label;
        for (USceneComponent* Part :
             {static_cast<USceneComponent*>(Shafts[Hand]), static_cast<USceneComponent*>(Tips[Hand]),
              static_cast<USceneComponent*>(Markers[Hand]), static_cast<USceneComponent*>(Label)})
        {
            // The arrows follow the partner's bones, so they too are placed in world space.
            Part->SetUsingAbsoluteLocation(true);
            Part->SetUsingAbsoluteRotation(true);
            Part->SetUsingAbsoluteScale(true);
            Part->SetVisibility(false, true);
        }
    }
}

ARBLEnemy* ARBLDojoTrainer::GetPartner() const
{
    return Partner.Get();
}

double ARBLDojoTrainer::Now() const
{
    const UWorld* World = GetWorld();
    return World ? World->GetTimeSeconds() : 0.0;
}

// Needs the scene's actors to be in place already, since the partner is chosen among them. Without
// a game mode it stops early and no board is built.
void ARBLDojoTrainer::Start(ARBLGameMode* InGM, ARBLPlayerPawn* InPlayer)
{
    GM = InGM;
    Player = InPlayer;
    if (!InGM)
    {
        return;
    }

    // The first enemy in the list becomes the partner. Further enemies, weapon pickups and props
    // are cut so that nothing else can disturb a lesson.
    ARBLEnemy* First = nullptr;
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : InGM->SceneActors)
    {
        ARBLSceneActor* Actor = Weak.Get();
        if (!Actor)
        {
            continue;
        }
        ARBLEnemy* Enemy = Cast<ARBLEnemy>(Actor);
        if (Enemy && !First)
        {
            First = Enemy;
        }
        else if (Enemy || Cast<ARBLWeaponPickup>(Actor) || Cast<ARBLProp>(Actor))
        {
            Actor->SetCut(true);
        }
    }
    Partner = First;
    // The game mode's enemy list is cut down to match, leaving the partner alone or nobody.
    InGM->Enemies.clear();
    if (First)
    {
        InGM->Enemies.emplace_back(First);
    }
    // The pickup list is walked as well, so an item found only there is cut too.
    for (const TWeakObjectPtr<ARBLWeaponPickup>& Weak : InGM->Pickups)
    {
        if (ARBLWeaponPickup* Item = Weak.Get())
        {
            Item->SetCut(true);
        }
    }

    // An instance of its own lets the mat be coloured without changing the shared flat material.
    if (UMaterialInstanceDynamic* Mat = UMaterialInstanceDynamic::Create(Platform->GetMaterial(0), this))
    {
        Mat->SetVectorParameterValue("Color", PlatformColor);
        Platform->SetMaterial(0, Mat);
    }
    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        // One instance serves the sphere, shaft and tip of a target, so a single colour change in
        // UpdateMarkers tints all three.
        UMaterialInstanceDynamic* Mat = UMaterialInstanceDynamic::Create(Markers[Hand]->GetMaterial(0), this);
        Colors[Hand] = Mat;
        if (Mat)
        {
            Mat->SetScalarParameterValue("Intensity", 1.f);
            Markers[Hand]->SetMaterial(0, Mat);
            Shafts[Hand]->SetMaterial(0, Mat);
            Tips[Hand]->SetMaterial(0, Mat);
        }
    }

    // The reset comes first because it sets the text that BuildBoard puts on the new instruction
    // sign.
    ResetLesson();
    BuildBoard();
}

ERBLGrabMove ARBLDojoTrainer::GetExpectedGrabMove() const
{
    return RBLDojoExpectedGrabMove(LessonIndex, Stage);
}

int32_t ARBLDojoTrainer::GetExpectedStrike() const
{
    return RBLDojoExpectedStrike(LessonIndex, Stage);
}

// Starts a fresh try of the current lesson. It changes nothing unless partner, player and game
// mode are all present, and it moves the partner to wherever the player's head is now.
void ARBLDojoTrainer::ResetLesson()
{
    ARBLEnemy* P = GetPartner();
    ARBLPlayerPawn* Lead = Player.Get();
    ARBLGameMode* Mode = GM.Get();
    if (!P || !Lead || !Mode)
    {
        return;
    }
    // The pawn starts a grab only on a fresh grip press, so a grip still held grabs nothing new.
    Lead->ResetHands();

    // A plain sparring partner, whatever the map made him: a civilian, a VIP, a turncoat or a
    // fighter would end or spoil every try.
    P->WeaponType = ERBLWeapon::None;
    P->bPassive = true;
    P->bArmored = false;
    P->bBoss = false;
    P->bCivilian = false;
    P->bVIP = false;
    P->bSeated = false;
    P->bCloseCombat = false;
    P->bTurncoat = false;

    const float Raise = RBLDojoRaise(bRaisedTargets, LessonIndex);
    const FTransform& Frame = Mode->StartMark;
    // Ahead means the start mark's forward direction, not where the player happens to look.
    const FVector F = FlatUnit(Frame.GetRotation().RotateVector(FVector(1.0, 0.0, 0.0)));
    const FVector Head = Lead->GetHeadLocation();
    const double Floor = Frame.GetLocation().Z;
    // With the head at (10, 20) and forward (1, 0), the spot is (75, 20), at the mark's height.
    const FVector Spot(Head.X + PartnerAhead * F.X, Head.Y + PartnerAhead * F.Y, Floor);

    // The partner looks back along the forward direction: forward (0, 1) gives a yaw of -90
    // degrees.
    const FRotator Facing(0.0, FMath::RadiansToDegrees(std::atan2(-F.Y, -F.X)), 0.0);
    P->SetCut(false);
    // The home is set before ResetToHome so that he returns to the new spot. A raised lesson puts
    // his origin at 92 + 55 = 147 cm above the floor.
    P->SetHomeTransform(FTransform(Facing, Spot + FVector(0.0, 0.0, PartnerHalfHeight + Raise), FVector(1.0)));
    P->ResetToHome();

    const bool bRaised = Raise > 0.f;
    Platform->SetCollisionEnabled(bRaised ? ECollisionEnabled::QueryAndPhysics : ECollisionEnabled::NoCollision);
    // The mat fills the gap under a raised partner. With a lift of 55, a 100 cm cube scaled to
    // 0.55 and centred at 27.5 reaches from the floor to 55 cm. Without a lift it is flat, hidden
    // and has no collision.
    Platform->SetWorldLocation(Spot + FVector(0.0, 0.0, Raise * 0.5));
    Platform->SetWorldScale3D(FVector(0.9, 0.9, Raise / 100.0));
    Platform->SetVisibility(bRaised);

    Stage = 0;
    bJudged = false;
    bWrong = false;
    bComplete = false;
    bGripSeen = false;
    // Zero means that no reset is due, and UpdateLesson watches a judged grab only while it is
    // zero.
    ResetAt = 0.0;
    HoldTime = 0.f;
    SetInstruction(RBLGetDojoLesson(LessonIndex).LessonText);
}

// Rebuilds the whole board from the current lesson and switches. The old buttons are cleared
// first, so the three signs are assigned anew each time for later label changes.
void ARBLDojoTrainer::BuildBoard()
{
    ARBLGameMode* Mode = GM.Get();
    if (!Mode)
    {
        return;
    }
    Mode->ClearButtons();
    const FVector A = Mode->StartMark.GetLocation();
    const FVector Up(0.0, 0.0, 1.0);

    const FVector B(A.X + 70.0, A.Y - 175.0, A.Z);
    // A level direction along the board, at right angles to the line from the board to the mark.
    // With the offset (70, -175) it is about (-0.93, -0.37).
    const FVector S = FVector::CrossProduct(Up, FlatUnit(A - B));
    Heading = Mode->SpawnMenuButton(0, RBLDojoHeadingText(LessonIndex), FVector(B.X, B.Y, A.Z + 205.0), 124.f, 29.f,
                                    6.f, false);
    Instruction = Mode->SpawnMenuButton(0, InstructionText, FVector(B.X, B.Y, A.Z + 165.0), 124.f, 45.f, 4.1f, false);
    // Left blank here; UpdateLesson writes the text on its next call.
    Progress = Mode->SpawnMenuButton(0, "", FVector(B.X, B.Y, A.Z + 132.0), 124.f, 15.f, 4.3f, false);
    const int32_t Ids[6] = {501, 502, 503, 504, 505, BackToDojoId};
    const char* Texts[6] = {"PREVIOUS",    "NEXT", "RETRY", "LESSON LIST", RBLDojoRaiseLabel(bRaisedTargets),
                            "BACK TO DOJO"};
    for (int32_t I = 0; I < 6; ++I)
    {
        // Odd entries go to one column and even ones to the other, and I / 2 drops the remainder
        // to give the row. The rows sit at 109, 91 and 73 cm, so entry 3 is in the second row.
        const FVector At = B + S * (I % 2 == 1 ? 36.0 : -36.0);
        Mode->SpawnMenuButton(Ids[I], Texts[I], FVector(At.X, At.Y, A.Z + 109.0 - 18.0 * (I / 2)), 65.f, 14.f, 4.2f,
                              true);
    }

    if (bListOpen)
    {
        const FVector L(A.X + 200.0, A.Y + 165.0, A.Z);
        const FVector SL = FVector::CrossProduct(Up, FlatUnit(A - L));
        for (int32_t I = 0; I < RBLDojoLessonCount; ++I)
        {
            // The same two-column layout for eighteen lessons makes nine rows, from 218 cm down to
            // 218 - 18 x 8 = 74 cm.
            const FVector At = L + SL * (I % 2 == 1 ? 45.0 : -45.0);
            Mode->SpawnMenuButton(FirstListId + I, RBLDojoListText(I, LearnedMask),
                                  FVector(At.X, At.Y, A.Z + 218.0 - 18.0 * (I / 2)), 80.f, 14.f, 4.1f, true);
        }
    }
}

// Returns true when the press was the trainer's. A change of lesson, a retry or a change of height
// starts the try over, and the board is then rebuilt to show it.
bool ARBLDojoTrainer::HandleButton(int32_t ButtonId)
{
    switch (ButtonId)
    {
    case 501:
        // The count is added before the remainder is taken so the value never goes negative: from
        // lesson 0, 17 % 18 gives 17.
        LessonIndex = (LessonIndex + RBLDojoLessonCount - 1) % RBLDojoLessonCount;
        break;
    case 502:
        LessonIndex = (LessonIndex + 1) % RBLDojoLessonCount;
        break;
    case 503:
        // A retry changes no setting; the shared reset below does the work.
        break;
    case 504:
        // Opening or closing the list only rebuilds the board, so a try in progress goes on and
        // keeps its instruction text.
        bListOpen = !bListOpen;
        BuildBoard();
        return true;
    case 505:
        // The partner's height is applied in ResetLesson and the button's label in BuildBoard, so
        // both must follow.
        bRaisedTargets = !bRaisedTargets;
        break;
    default:
        if (ButtonId < FirstListId || ButtonId >= FirstListId + RBLDojoLessonCount)
        {
            return false;
        }
        // Id 522 selects lesson 2. The range test above keeps LessonIndex within the table.
        LessonIndex = ButtonId - FirstListId;
        bListOpen = false;
        break;
    }
    ResetLesson();
    BuildBoard();
    return true;
}

void ARBLDojoTrainer::SetInstruction(const std::string& Text)
{
    // UpdateLesson repeats the same line on each call during a hold, so an unchanged text is not
    // sent to the sign again.
    if (Text == InstructionText)
    {
        return;
    }
    // The text is kept even when there is no sign, ready for the next board.
    InstructionText = Text;
    if (ARBLButton* Sign = Instruction.Get())
    {
        Sign->SetLabel(Text);
    }
}

// Takes the first grab of a try and decides only whether it was the right one. ResetAt stays 0, so
// UpdateLesson follows the move to its end and settles the result there.
void ARBLDojoTrainer::OnGrabMove(ERBLGrabMove Move, ARBLEnemy* Enemy)
{
    if (!Enemy || Enemy != GetPartner() || bJudged || bComplete)
    {
        return;
    }
    // A wrist lock is one move: it is judged when it takes hold, and the throw that ends it (he
    // leaves the hold thrown) is not a second one.
    if (Move == ERBLGrabMove::WristThrow && Enemy->bShieldThrown)
    {
        return;
    }
    bJudged = true;
    // The shield combination also needs the partner still doubled over from the body hit. Before
    // that hit the expected move is None, so a head lock is wrong.
    const bool bRight = Move == GetExpectedGrabMove() && (LessonIndex != 17 || Enemy->IsDoubledOver());
    bWrong = !bRight;
    SetInstruction(bRight ? RBLDojoCoaching::GrabFound : RBLDojoCoaching::WrongGrab);
}

// Judges a strike at once, unlike a grab, which has to be followed. In a grab lesson the expected
// kind is 0, so a real strike counts as a wrong try.
void ARBLDojoTrainer::OnStrike(int32_t StrikeKind, ARBLEnemy* Enemy)
{
    if (!Enemy || Enemy != GetPartner() || bJudged || bComplete)
    {
        return;
    }
    const bool bCombination = RBLDojoIsCombination(LessonIndex);
    // The second part of a combination counts only while the partner is doubled over. In lesson 16
    // an uppercut, kind 2, is right in stage 1 but wrong once he has straightened up.
    const bool bRight = StrikeKind == GetExpectedStrike() && !(bCombination && Stage == 1 && !Enemy->IsDoubledOver());
    bWrong = !bRight;
    if (bCombination && Stage == 0 && bRight)
    {
        // bJudged stays false here, otherwise the second part would be ignored when it is
        // reported.
        Stage = 1;
        SetInstruction(LessonIndex == 16 ? RBLDojoCoaching::BodyHitUppercut : RBLDojoCoaching::BodyHitShield);
        return;
    }
    bJudged = true;
    if (bRight)
    {
        CompleteLesson();
    }
    else
    {
        SetInstruction(RBLDojoCoaching::WrongStrike);
        // A time in ResetAt also keeps UpdateLesson from treating the strike as a running grab.
        ResetAt = Now() + FailedResetSeconds;
    }
}

void ARBLDojoTrainer::CompleteLesson()
{
    // Setting a bit that is already set changes nothing, so repeating a lesson does not raise the
    // count. LessonIndex stays within 0 to 17, which keeps the shift valid.
    LearnedMask |= 1u << LessonIndex;
    bComplete = true;
    if (LessonIndex == BodyPunchLesson)
    {
        ResetAt = Now() + BodyPunchResetSeconds;
        SetInstruction(RBLDojoCoaching::BodyPunchComplete);
    }
    else
    {
        ResetAt = Now() + CompleteResetSeconds;
        SetInstruction(RBLDojoCoaching::MoveComplete);
    }
    if (ARBLPlayerPawn* Lead = Player.Get())
    {
        Lead->Rumble(0.45f, 0.08f, false, 1);
    }
}

// Must be called regularly, with the time passed since the last call. The steps run in order
// because an earlier one can set bJudged or ResetAt, which the later ones test.
void ARBLDojoTrainer::UpdateLesson(float DeltaSeconds)
{
    ARBLEnemy* P = GetPartner();
    if (!P || !Player.IsValid())
    {
        return;
    }
    const double Time = Now();
    const bool bHeld = P->IsHeldByHand();
    const bool bInMove = P->CurrentGrabMove != ERBLGrabMove::None;

    // 1. The opening of a combination closed before its second part.
    if (RBLDojoIsCombination(LessonIndex) && Stage == 1 && !bJudged && !P->IsDoubledOver())
    {
        // Marking the try as judged hides the markers and shuts out later reports. A head lock
        // taken in time has already set bJudged, so his straightening up afterwards does not fail
        // it here.
        bJudged = true;
        bWrong = true;
        ResetAt = Time + OpeningResetSeconds;
        SetInstruction(RBLDojoCoaching::OpeningEnded);
    }

    // 2. A judged try still running: coach the hold, then judge its end.
    if (bJudged && !bComplete && ResetAt == 0.0)
    {
        // Only grabs get this far, since a judged strike has already set ResetAt.
        const ERBLGrabMove Expected = GetExpectedGrabMove();
        if (bHeld)
        {
            HoldTime += DeltaSeconds;
            // Remembers that a hand took hold, so that a later call without a hold can be read as
            // a release.
            bGripSeen = true;
            if (Expected == ERBLGrabMove::HeadLock && !bWrong)
            {
                SetInstruction(HoldTime > HeadLockHoldSeconds ? RBLDojoCoaching::HeadLockHeld
                                                              : RBLDojoCoaching::HeadLockFound);
            }
            else if (Expected == ERBLGrabMove::WristThrow && !bWrong)
            {
                SetInstruction(RBLDojoCoaching::WristHeld);
            }
        }
        else if (bGripSeen || (!bInMove && !P->IsActiveHostile()))
        {
            // The move is over when a hold seen earlier is gone or, if none was seen, when no move
            // is running and he is no longer hostile. A wrist lock must also have ended in a
            // throw. A head lock let go after 0.6 s fails, as 0.6 is below the one second
            // required.
            const bool bWristFailed = Expected == ERBLGrabMove::WristThrow && !P->bShieldThrown;
            if (bWrong || (Expected == ERBLGrabMove::HeadLock && HoldTime < HeadLockHoldSeconds) || bWristFailed)
            {
                SetInstruction(Expected == ERBLGrabMove::WristThrow ? RBLDojoCoaching::WristReleased
                                                                    : RBLDojoCoaching::TryAgain);
                ResetAt = Time + FailedResetSeconds;
            }
            else
            {
                CompleteLesson();
            }
        }
    }

    // 3. He went down to something that was not the lesson's move.
    if (!bJudged && (!P->bAlive || P->bOutOfFight))
    {
        // No judged move explains his fall, so the try is lost, and bJudged keeps this from
        // running again and pushing ResetAt back.
        bJudged = true;
        bWrong = true;
        ResetAt = Time + FailedResetSeconds;
        SetInstruction(RBLDojoCoaching::PartnerDown);
    }

    // 4. The partner goes back on his mark once his time is up and nobody has him.
    if (ResetAt > 0.0 && Time >= ResetAt && !P->IsHeldByHand() && P->CurrentGrabMove == ERBLGrabMove::None)
    {
        // While he is held or in a move the reset waits, so he is not pulled out of the player's
        // hand. ResetAt stays in the past, and the first call that finds him free resets him.
        ResetLesson();
    }

    // 5. Progress.
    if (ARBLButton* Sign = Progress.Get())
    {
        Sign->SetLabel(RBLDojoProgressText(LearnedMask, LessonIndex));
    }

    // 6. Markers.
    UpdateMarkers();
}

FVector ARBLDojoTrainer::GetTargetPoint(int32_t Hand) const
{
    const ARBLEnemy* P = GetPartner();
    if (!P)
    {
        return FVector::ZeroVector;
    }
    const ERBLGrabMove Move = GetExpectedGrabMove();
    if (Move != ERBLGrabMove::None)
    {
        // For grabs the partner supplies the point for the move itself, with hand 1 asking for the
        // other side; the bone in the lesson table is not used.
        return P->GetGrabMoveBoneLocation(Move, Hand == 1);
    }
    if (LessonIndex == 16 && Stage == 1)
    {
        // The lesson's row names the spine for the first punch, so the uppercut has to be sent to
        // the head here.
        return P->GetHeadPoint();
    }
    std::string Bone = RBLGetDojoLesson(LessonIndex).Bone;
    if (Hand == 1 && RBLDojoIsTwoSided(LessonIndex))
    {
        Bone = RBLDojoLeftBone(Bone);
    }
    // The head has its own point on the partner; other names are looked up as bones.
    return Bone == "head" ? P->GetHeadPoint() : P->GetBodyBoneLocation(FName(Bone));
}

void ARBLDojoTrainer::ShowMarker(int32_t Hand, bool bShow)
{
    Shafts[Hand]->SetVisibility(bShow, true);
    Tips[Hand]->SetVisibility(bShow, true);
    Markers[Hand]->SetVisibility(bShow, true);
    Labels[Hand]->SetVisibility(bShow, true);
}

// Expects a partner and a player, which UpdateLesson checks before calling, and uses both without
// a test.
void ARBLDojoTrainer::UpdateMarkers()
{
    const ARBLEnemy* P = GetPartner();
    const ARBLPlayerPawn* Lead = Player.Get();
    const double Time = Now();
    const int32_t Strike = GetExpectedStrike();
    const bool bStrikeLesson = !IsGrabLesson();
    const FVector Head = Lead->GetHeadLocation();
    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        // The second target appears only in two-sided lessons, and both disappear once the try is
        // judged.
        const bool bShow = !bJudged && (Hand == 0 || RBLDojoIsTwoSided(LessonIndex));
        ShowMarker(Hand, bShow);
        if (!bShow)
        {
            continue;
        }
        const FVector T = GetTargetPoint(Hand);
        // V runs from the target back to where the arrow starts, so the arrow itself points along
        // -V.
        FVector V;
        if (bStrikeLesson && Strike == 2)
        {
            // Starting 23 cm below the target makes the arrow point up.
            V = FVector(0.0, 0.0, -23.0);
        }
        else if (bStrikeLesson && Strike == 3)
        {
            // The arrow runs sideways, towards the partner's right.
            V = P->GetActorRightVector() * -23.0;
        }
        else if (bStrikeLesson)
        {
            // The arrow starts on the player's side and points level towards the partner.
            V = FlatUnit(P->GetActorLocation() - Head) * -23.0;
        }
        else
        {
            // Grab arrows come down from above, one from each side along the world Y axis, so the
            // two do not overlap.
            V = FVector(0.0, Hand == 0 ? -22.0 : 22.0, 15.0);
        }
        const FVector D = RBLSafeUnit(-V);

        // The shaft is the cube stretched along X. For a 23 cm offset it is about 15 cm long and
        // centred 13.8 cm from the target, leaving room for the tip.
        Shafts[Hand]->SetWorldLocationAndRotation(T + V * 0.6, FRotationMatrix::MakeFromX(D).ToQuat());
        Shafts[Hand]->SetWorldScale3D(FVector(V.Size() * 0.0065, 0.013, 0.013));
        // The cone points along Z, hence the other rotation. It is 8 cm high on a 100 cm mesh, so
        // a centre 4 cm short of the target puts its point on it.
        Tips[Hand]->SetWorldLocationAndRotation(T - D * 4.0, FRotationMatrix::MakeFromZ(D).ToQuat());
        Tips[Hand]->SetWorldScale3D(FVector(0.07, 0.07, 0.08));
        Markers[Hand]->SetWorldLocation(T);
        // The sphere pulses between 0.031 and 0.039 in scale, about once every 1.6 seconds.
        Markers[Hand]->SetWorldScale3D(FVector(0.035 + 0.004 * std::sin(4.0 * Time)));

        bool bNear = false;
        for (int32_t Side = 0; Side < 2; ++Side)
        {
            FVector HandAt;
            FQuat HandRotation;
            Lead->GetHandPose(Side, HandAt, HandRotation);
            // Either hand can light either target; the hand index of a marker only tells its side.
            bNear = bNear || FVector::DistSquared(HandAt, T) < MarkerNearSquared;
        }
        if (UMaterialInstanceDynamic* Mat = Colors[Hand])
        {
            Mat->SetVectorParameterValue("Color", bNear ? NearColor : FarColor);
        }

        // The label sits 7 cm above the arrow's start. In strike lessons it is moved 25 cm along
        // Y, and it is turned to face the player's head.
        const FVector LabelAt = T + V + FVector(0.0, bStrikeLesson ? -25.0 : 0.0, 7.0);
        Labels[Hand]->SetWorldLocationAndRotation(LabelAt,
                                                  FRotationMatrix::MakeFromX(RBLSafeUnit(Head - LabelAt)).ToQuat());
        // A near hand changes the wording only for grabs; a strike target shows it by colour
        // alone.
        Labels[Hand]->SetText(bStrikeLesson ? "STRIKE" : bNear ? "GRIP HERE" : "OPEN HAND HERE");
    }
}
