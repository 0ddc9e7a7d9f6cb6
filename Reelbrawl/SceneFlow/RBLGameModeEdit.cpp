/*
 * Runs scene editing, in which pieces are cut, moved or given a tool within a budget of edits.
 * TickEdit drives it frame by frame and gives the pointer to the first taker: a carry in progress,
 * the menu, the edit buttons, then the scene pieces. A cut or move is saved on EditUndo, applied,
 * and then checked by recounting the cost of the scene; if it is over budget, the entry is popped
 * and the piece put back. A carry spreads those steps over several frames, saving in BeginCarry
 * and checking on release in TickCarry.
 */
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLTakeRules.h"

#include "Player/RBLPawnInput.h"
#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLRunItem.h"
#include "Runs/RBLRunSubsystem.h"

#include "Audio/AudioStatics.h"

#include "World/SceneComponent.h"

#include "Core/StringUtil.h"

#include <limits>

namespace
{
constexpr float SoundVolume = 0.8f;
// Cutting, restoring, undoing and putting down share CutSound, so the pitch is what tells them
// apart.
constexpr float CutPitch = 0.9f;
constexpr float RestorePitch = 1.25f;
constexpr float PutDownPitch = 1.1f;
constexpr float ResetPitch = 0.9f;

constexpr float OutOfEditsSeconds = 2.5f;
constexpr float UndoHintSeconds = 2.f;
constexpr float NothingToUndoSeconds = 1.5f;
constexpr float ResetHintSeconds = 2.5f;

constexpr float CarryDownward = -0.03f; // a carry begins only with the ray pointing below this
constexpr float HoverLabelRise = 18.f;  // cm above the top of the piece's bounds
constexpr float BeamIdleLength = 1500.f;
constexpr float BeamButtonLength = 110.f;

const FLinearColor BeamOnPiece(1.f, 0.95f, 0.5f, 1.f);
const FLinearColor BeamIdle(1.f, 0.55f, 0.05f, 1.f);
const FLinearColor BeamOnButton(0.4f, 0.9f, 1.f, 1.f);
const FLinearColor BeamCarry(1.f, 1.f, 1.f, 1.f);

constexpr int32_t BeamOn = 1;
constexpr int32_t RightHand = 1;
} // namespace

// The run's own limit applies only in a generated level with an active run; a generated level
// without one falls back to MaxEdits.
int32_t ARBLGameMode::GetEditBudget() const
{
    if (bGeneratedLevel)
    {
        const URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
        if (Run && Run->active)
        {
            return Run->editsLeft;
        }
    }
    return MaxEdits;
}

// Recounts from the present state of the pieces instead of keeping a running total, so undoing an
// edit needs no separate refund. Generated levels hand the count to CountRunEditsUsed.
int32_t ARBLGameMode::CountEditsUsed() const
{
    if (bGeneratedLevel)
    {
        return CountRunEditsUsed(nullptr);
    }
    int32_t Used = 0;
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        if (const ARBLSceneActor* Piece = Weak.Get())
        {
            Used += RBLPieceEditCost(Piece->bTracked, Piece->bCut, Piece->bStartsCut, Piece->bMoved, Piece->bFreeMove);
        }
    }
    return Used;
}

void ARBLGameMode::SetOutOfEditsHint()
{
    HintText = "Out of edits - undo one first";
    HintSeconds = OutOfEditsSeconds;
}

// Toggles the cut. False means the piece was null, not cuttable or too costly to change, and its
// cut state is then as it was before the call.
bool ARBLGameMode::ApplyCutEdit(ARBLSceneActor* Piece)
{
    if (!Piece || !Piece->bCuttable)
    {
        return false;
    }
    const bool bWas = Piece->bCut;
    // The snapshot must come before SetCut, or the undo entry would hold the new state.
    PushEditUndo(Piece);
    Piece->SetCut(!bWas);
    // The total can be read only once the change is in place, so the change is made first and
    // taken back if needed. With a budget of 3, a count of 3 stands and 4 is rolled back.
    if (CountEditsUsed() > GetEditBudget())
    {
        PopEditUndo();
        Piece->SetCut(bWas);
        SetOutOfEditsHint();
        return false;
    }
    FAudioStatics::PlaySound2D(this, CutSound, SoundVolume, bWas ? RestorePitch : CutPitch);
    return true;
}

// Follows the same save, apply and check order as ApplyCutEdit, but plays no sound on success.
bool ARBLGameMode::ApplyMoveEdit(ARBLSceneActor* Piece, const FTransform& NewHome)
{
    if (!Piece || !Piece->bMovable)
    {
        return false;
    }
    const FTransform Saved = Piece->HomeTransform;
    PushEditUndo(Piece);
    Piece->SetHomeTransform(NewHome);
    if (CountEditsUsed() > GetEditBudget())
    {
        // Without this, a refused move would remain as an undo step that changes nothing.
        PopEditUndo();
        Piece->SetHomeTransform(Saved);
        SetOutOfEditsHint();
        return false;
    }
    return true;
}

// Saves home and cut state together, so one kind of entry can undo either a cut or a move.
// ToolIndex -1 marks it; UndoLastEdit takes other values as tool numbers.
void ARBLGameMode::PushEditUndo(ARBLSceneActor* Piece)
{
    if (!Piece)
    {
        return;
    }
    FRBLEditUndo Entry;
    Entry.Actor = Piece;
    Entry.PreviousHome = Piece->HomeTransform;
    Entry.bPreviousCut = Piece->bCut;
    Entry.ToolIndex = -1;
    EditUndo.push_back(Entry);
}

// Drops the newest entry without touching the piece, so the caller has to restore the piece
// itself.
void ARBLGameMode::PopEditUndo()
{
    if (!EditUndo.empty())
    {
        EditUndo.pop_back();
    }
}

bool ARBLGameMode::UndoLastEdit()
{
    while (!EditUndo.empty())
    {
        // Copied rather than referenced, because pop_back destroys the element that back refers
        // to.
        const FRBLEditUndo Entry = EditUndo.back();
        EditUndo.pop_back();
        ARBLSceneActor* Piece = Entry.Actor.Get();
        if (!Piece)
        {
            // Entries whose piece has been destroyed are discarded on the way, so one call still
            // reaches the newest usable edit.
            continue;
        }
        if (Entry.ToolIndex == -1)
        {
            Piece->SetCut(Entry.bPreviousCut);
            Piece->SetHomeTransform(Entry.PreviousHome);
            Piece->SetEditView(true);
        }
        else
        {
            // Returns the tool to its stored state, which can mean applying it again as well as
            // removing it.
            SetToolApplied(static_cast<uint8_t>(Entry.ToolIndex), Piece, Entry.bToolApplied != 0);
            if (Phase == ERBLPhase::Edit)
            {
                BuildRunToolMenu();
            }
        }
        HintText = FStringUtil::Printf("Undid the last change to %s", Piece->DisplayName.c_str());
        HintSeconds = UndoHintSeconds;
        FAudioStatics::PlaySound2D(this, CutSound, SoundVolume, RestorePitch);
        return true;
    }
    HintText = "Nothing to undo";
    HintSeconds = NothingToUndoSeconds;
    return false;
}

void ARBLGameMode::ResetScene()
{
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        ARBLSceneActor* Piece = Weak.Get();
        if (Piece && (Piece->bCuttable || Piece->bMovable))
        {
            // A piece may start out cut, so its own starting state is used rather than plain
            // uncut.
            Piece->SetCut(Piece->bStartsCut);
            Piece->RevertToStart();
            Piece->SetEditView(true);
        }
    }
    if (bGeneratedLevel)
    {
        ClearAllTools();
        if (Phase == ERBLPhase::Edit)
        {
            BuildRunToolMenu();
        }
    }
    // The entries describe states from before the reset, and undoing one would bring back part of
    // the old scene. A reset therefore cannot be undone.
    EditUndo.clear();
    Hovered = nullptr;
    // Clearing this ends a carry in progress, since TickEdit calls TickCarry only while Grabbed is
    // valid.
    Grabbed = nullptr;
    HintText = "Scene reset to the original script";
    HintSeconds = ResetHintSeconds;
    FAudioStatics::PlaySound2D(this, EditSound, SoundVolume, ResetPitch);
}

// Any direct hit beats any near miss, and distance decides only within the same kind. A near miss
// at 200 loses to a hit at 600, and 600 is the distance reported.
ARBLSceneActor* ARBLGameMode::PickSceneActorAlongRay(const FVector& Origin, const FVector& Dir,
                                                     float& OutDistance) const
{
    // Stays at the largest float when nothing is picked, so the distance means something only with
    // a non-null result.
    OutDistance = std::numeric_limits<float>::max();
    ARBLSceneActor* Exact = nullptr;
    double ExactDistance = 0.0;
    ARBLSceneActor* Near = nullptr;
    double NearDistance = 0.0;
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        ARBLSceneActor* Piece = Weak.Get();
        // A piece that can be neither cut nor moved is still pickable while the armed tool can
        // target it.
        if (!Piece || !(Piece->bCuttable || Piece->bMovable || CanArmedToolTarget(Piece)))
        {
            continue;
        }
        double Distance = 0.0;
        const ERBLPickResult Result = RBLPickTest(Origin, Dir, Piece->GetEditBounds(), Distance);
        // The strict comparison keeps the piece listed earlier in SceneActors when two are equally
        // far.
        if (Result == ERBLPickResult::Hit && (!Exact || Distance < ExactDistance))
        {
            Exact = Piece;
            ExactDistance = Distance;
        }
        else if (Result == ERBLPickResult::NearMiss && (!Near || Distance < NearDistance))
        {
            Near = Piece;
            NearDistance = Distance;
        }
    }
    if (Exact)
    {
        OutDistance = static_cast<float>(ExactDistance);
        return Exact;
    }
    if (Near)
    {
        OutDistance = static_cast<float>(NearDistance);
        return Near;
    }
    return nullptr;
}

// Pawn must not be null. The early returns also skip StartTake at the end, so a take cannot start
// from here while a piece is carried or the pointer is on the menu or a button.
void ARBLGameMode::TickEdit(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    UpdateEntranceReadouts();
    // The edits of the last frame may have carried or cut away what items lay on.
    SettleItemsAtHome();
    FVector Origin = FVector::ZeroVector;
    FVector Dir = FVector::ForwardVector;
    Pawn->GetPointerRay(Origin, Dir);

    // A carry takes the whole frame, so undo and reset input is ignored until the piece is put
    // down. If the piece is destroyed meanwhile, IsValid turns false and normal editing resumes.
    if (Grabbed.IsValid())
    {
        TickCarry(Pawn, Input, Origin, Dir, DeltaSeconds);
        return;
    }

    if (UpdateMenuPointer(Pawn, Input, false))
    {
        // Without this, the last piece would stay highlighted while the pointer is on the menu.
        if (ARBLSceneActor* Old = Hovered.Get())
        {
            Old->SetGrabHighlight(false);
        }
        Hovered = nullptr;
        Pawn->SetHoverLabel(std::string(), FVector::ZeroVector);
        return;
    }

    const int32_t Button = Pawn->HitTestEditButtons(Origin, Dir);
    Pawn->HighlightEditButton(Button);
    // Button 0 is undo and button 1 is reset, each with a direct input as well. Returning
    // afterwards keeps the same trigger press from also picking up a piece behind the button.
    if (Input.bLowerButtonPressed || (Input.bAnyTriggerPressed && Button == 0))
    {
        UndoLastEdit();
        Pawn->Rumble(0.5f, 0.05f, false, RightHand);
        return;
    }
    if (Input.bResetPressed || (Input.bAnyTriggerPressed && Button == 1))
    {
        ResetScene();
        Pawn->Rumble(0.8f, 0.1f, false, RightHand);
        return;
    }
    if (Button >= 0)
    {
        if (ARBLSceneActor* Old = Hovered.Get())
        {
            Old->SetGrabHighlight(false);
        }
        Hovered = nullptr;
        Pawn->SetPointerBeam(BeamOn, BeamButtonLength, BeamOnButton);
        Pawn->SetHoverLabel(std::string(), FVector::ZeroVector);
        return;
    }

    float Distance = 0.f;
    ARBLSceneActor* Picked = PickSceneActorAlongRay(Origin, Dir, Distance);
    // Highlight and rumble change only when the target does; otherwise a steady pointer would
    // rumble every frame.
    if (Picked != Hovered.Get())
    {
        if (ARBLSceneActor* Old = Hovered.Get())
        {
            Old->SetGrabHighlight(false);
        }
        Hovered = Picked;
        if (Picked)
        {
            Picked->SetGrabHighlight(true);
            Pawn->Rumble(0.25f, 0.03f, false, RightHand);
        }
    }
    if (Picked)
    {
        Pawn->SetPointerBeam(BeamOn, Distance, BeamOnPiece);
    }
    else
    {
        Pawn->SetPointerBeam(BeamOn, BeamIdleLength, BeamIdle);
    }

    if (ARBLSceneActor* Piece = Hovered.Get())
    {
        // Guards the title lookup below: a negative ArmedTool means none is armed, and casting -1
        // to uint8_t would ask for item 255.
        const bool bTool = ArmedTool >= 0 && CanArmedToolTarget(Piece);
        const std::string ToolTitle = bTool ? RBLGetRunItem(static_cast<uint8_t>(ArmedTool))->Title : "";
        const std::string Label =
            RBLComposeHoverLabel(Piece->DisplayName, Piece->EditHint, Piece->bCut, Piece->bMovable, Piece->bCuttable,
                                 ToolTitle, LastKiller.Get() == Piece, Pawn->bVRPlay);
        const FBox Bounds = Piece->GetEditBounds();
        const FVector Center = Bounds.GetCenter();
        Pawn->SetHoverLabel(Label, FVector(Center.X, Center.Y, Bounds.Max.Z + HoverLabelRise));

        // A cut piece cannot be carried. The ray must point clearly downward because BeginCarry
        // divides by Dir.Z, and a level ray never meets the carry plane.
        if (Input.bAnyTriggerPressed && Piece->bMovable && !Piece->bCut && Dir.Z < CarryDownward)
        {
            BeginCarry(Piece, Origin, Dir, Pawn);
        }
        else if (Input.bAnyGripPressed)
        {
            // A fitting armed tool takes the grip in place of the cut, and if applying it fails
            // the piece is not cut instead.
            if (bTool)
            {
                if (ApplyArmedTool(Piece))
                {
                    Pawn->Rumble(0.8f, 0.08f, false, RightHand);
                }
            }
            else if (Piece->bCuttable && ApplyCutEdit(Piece))
            {
                Pawn->Rumble(0.8f, 0.08f, false, RightHand);
            }
        }
    }
    else
    {
        Pawn->SetHoverLabel(std::string(), FVector::ZeroVector);
    }

    if (Input.bStartPressed)
    {
        StartTake();
    }
}

void ARBLGameMode::BeginCarry(ARBLSceneActor* Piece, const FVector& Origin, const FVector& Dir, ARBLPlayerPawn* Pawn)
{
    Grabbed = Piece;
    // Saved once before the piece moves, so the whole carry is undone as a single step.
    PushEditUndo(Piece);
    GrabStartHome = Piece->HomeTransform;
    const USceneComponent* Root = Piece->GetRootComponent();
    const FVector RootLocation = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
    CarryHeight = Root ? static_cast<float>(RootLocation.Z) : 0.f;
    // Finds where the ray crosses the level plane through the piece's root. From height 150 to a
    // plane at 50 with Dir.Z at -0.5, that is (50 - 150) / -0.5 = 200 along the ray.
    const FVector OnPlane = Origin + Dir * ((CarryHeight - Origin.Z) / Dir.Z);
    // Keeps the gap between the root and the point aimed at, so the piece need not jump to the
    // pointer. A root at X 320 with the crossing at X 300 gives an offset of 20.
    GrabOffset = FVector(RootLocation.X - OnPlane.X, RootLocation.Y - OnPlane.Y, 0.0);
    CarryPosition = RootLocation;
    Pawn->Rumble(0.6f, 0.06f, false, RightHand);
}

// Relies on TickEdit having checked that Grabbed is valid, since Piece is used without a null
// test.
void ARBLGameMode::TickCarry(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, const FVector& Origin,
                             const FVector& Dir, float DeltaSeconds)
{
    ARBLSceneActor* Piece = Grabbed.Get();
    if (!Input.bPointerTrigger)
    {
        // The budget is checked only on release, so a piece can be dragged about freely and
        // returns to GrabStartHome if the move costs too much.
        if (CountEditsUsed() > GetEditBudget())
        {
            PopEditUndo();
            Piece->SetHomeTransform(GrabStartHome);
            SetOutOfEditsHint();
        }
        else
        {
            FAudioStatics::PlaySound2D(this, CutSound, SoundVolume, PutDownPitch);
        }
        Grabbed = nullptr;
        return;
    }

    FTransform NewHome = Piece->HomeTransform;
    FRotator Rotation = NewHome.Rotator();
    FRBLCarryFrame Frame;
    Frame.Origin = Origin;
    Frame.Dir = Dir;
    Frame.CarryHeight = CarryHeight;
    Frame.GrabOffset = GrabOffset;
    Frame.BoundsMin = EditBoundsMin;
    Frame.BoundsMax = EditBoundsMax;
    Frame.Turn = Input.Turn;
    Frame.DeltaSeconds = DeltaSeconds;
    Frame.CarryPosition = CarryPosition;
    Frame.HomeLocation = NewHome.GetLocation();
    Frame.HomeYaw = Rotation.Yaw;
    // Works on the frame in place: position, home and yaw go in as current values and are read
    // back as results. CarryPosition is kept apart from the home location and stored for the next
    // frame.
    RBLCarryStep(Frame);
    CarryPosition = Frame.CarryPosition;
    NewHome.SetLocation(Frame.HomeLocation);
    // The rotation is rebuilt only when the yaw changed, so a carry without turning leaves the
    // stored quaternion exactly as it was.
    if (Frame.HomeYaw != Rotation.Yaw)
    {
        Rotation.Yaw = Frame.HomeYaw;
        NewHome.SetRotation(FQuat(Rotation));
    }
    Piece->SetHomeTransform(NewHome);
    Pawn->SetPointerBeam(BeamOn, static_cast<float>(FVector::Dist(Origin, NewHome.GetLocation())), BeamCarry);
}
