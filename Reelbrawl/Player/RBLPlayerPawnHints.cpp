/*
 * Keeps, lays out and places the row of input hints. SetHints and RefreshHints only store state
 * and mark it dirty; UpdateHints, run each frame, has RebuildHints fill the slots when they are
 * dirty or the input mode has changed, then sets visibility, rotation and position. The slot
 * components are reused, and HintModeInUse and HintCount tell UpdateHints what they hold.
 */
#include "Player/RBLPlayerPawn.h"

#include "Player/RBLHandHints.h"
#include "Runs/RBLGameOptions.h"

#include "Render/CameraComponent.h"
#include "Render/TextRenderComponent.h"

#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"

// The row of hand hints in front of the lead: the game mode's lines of the frame, laid out for the
// input mode in use (a pose model, the input in words, the label), shown for 9 s after they change
// (or as long as the game mode keeps them) and kept floating ahead of the view.

namespace
{
const FName HandTag("Hand");
} // namespace

// Passing the same lines with the same bKeep is harmless and does not prolong the display. A
// change in either one marks the row dirty and restarts the timer.
void ARBLPlayerPawn::SetHints(const std::vector<FRBLHintLine>& Lines, bool bKeep)
{
    if (bKeep == bKeepHints && RBLSameHintLines(Lines, HintLines))
    {
        return; // the timer keeps running
    }
    // The caller may pass HintLines itself just to change bKeep; then there is nothing to copy.
    if (&Lines != &HintLines)
    {
        HintLines = Lines;
    }
    bKeepHints = bKeep;
    bHintsDirty = true;
    HintTimer = 0.f;
}

// Mode 0 is a flat screen, 1 controllers and 2 tracked hands, where one tracked hand is enough. A
// HintModeOverride of zero or more beats them all.
int32_t ARBLPlayerPawn::GetHintMode() const
{
    if (HintModeOverride >= 0)
    {
        return HintModeOverride;
    }
    if (!bVRPlay)
    {
        return 0;
    }
    return Hands[0].bTrackedHand || Hands[1].bTrackedHand ? 2 : 1;
}

// Forces a rebuild even with unchanged lines, which SetHints would skip. The next UpdateHints also
// restarts the display time.
void ARBLPlayerPawn::RefreshHints()
{
    bHintsDirty = true;
}

// Lines beyond RBLHintSlots are dropped, and slots beyond the lines get no mesh and empty text so
// that nothing old remains in them.
void ARBLPlayerPawn::RebuildHints()
{
    bHintsDirty = false;
    HintModeInUse = GetHintMode();
    HintCount = FMath::Min(static_cast<int32_t>(HintLines.size()), RBLHintSlots);
    for (int32_t Slot = 0; Slot < RBLHintSlots; ++Slot)
    {
        UStaticMeshComponent* Model = HintModels[static_cast<size_t>(Slot)];
        UTextRenderComponent* InputText = HintInputs[static_cast<size_t>(Slot)];
        UTextRenderComponent* Label = HintLabels[static_cast<size_t>(Slot)];
        if (!Model || !InputText || !Label)
        {
            continue;
        }
        UStaticMesh* Mesh = nullptr;
        std::string Words;
        std::string Text;
        double Offset = 0.0;
        bool bHandModel = false;
        if (Slot < HintCount)
        {
            const FRBLHintLine& Line = HintLines[static_cast<size_t>(Slot)];
            const int32_t Row = RBLHintRow(Line.Kind);
            Words = RBLHintInputText(Row, HintModeInUse);
            Text = Line.Text;
            Mesh = HintModeInUse == 2   ? HintHandMeshes[static_cast<size_t>(Row)]
                   : HintModeInUse == 1 ? HintCtrlMeshes[static_cast<size_t>(Row)]
                                        : nullptr;
            Offset = RBLHintSlotOffset(Slot, HintCount);
            // The punch row counts as a hand model with controllers too.
            bHandModel = HintModeInUse == 2 || Row == static_cast<int32_t>(ERBLHintKind::Punch);
        }
        Model->SetStaticMesh(Mesh);
        Model->SetRelativeLocation(FVector(0.0, Offset, 0.0));
        // A pose model of a hand stands smaller than a controller's.
        const bool bSmall = Mesh && bHandModel;
        Model->SetRelativeScale3D(FVector(bSmall ? 0.6 : 0.95));
        // A slot may have held a hand before, so its tag is cleared each time; UpdateHints picks
        // the rotation by it.
        Model->ComponentTags.clear();
        if (bSmall)
        {
            Model->ComponentTags.push_back(HandTag);
        }
        InputText->SetText(Words);
        // With no model above it, the text moves up 11 cm to fill the gap.
        InputText->SetRelativeLocation(FVector(0.0, Offset, Mesh ? -12.0 : -1.0));
        Label->SetText(Text);
        Label->SetRelativeLocation(FVector(0.0, Offset, Mesh ? -16.5 : -5.5));
    }
}

void ARBLPlayerPawn::UpdateHints(float DeltaSeconds)
{
    // The rebuild has to come first, since the visibility below depends on HintCount and the slot
    // meshes.
    if (bHintsDirty || GetHintMode() != HintModeInUse)
    {
        RebuildHints();
        HintTimer = 0.f;
    }
    HintTimer += DeltaSeconds;
    const bool bShown = RBLGetGameOptions().bHints && !HintLines.empty() && (bKeepHints || HintTimer < RBLHintSeconds);

    // One full sway takes about 4.8 s and turns a model 28 degrees to either side.
    const double Wobble = FMath::Sin(1.3 * GetWorld()->GetTimeSeconds());
    for (int32_t Slot = 0; Slot < RBLHintSlots; ++Slot)
    {
        UStaticMeshComponent* Model = HintModels[static_cast<size_t>(Slot)];
        UTextRenderComponent* InputText = HintInputs[static_cast<size_t>(Slot)];
        UTextRenderComponent* Label = HintLabels[static_cast<size_t>(Slot)];
        if (!Model || !InputText || !Label)
        {
            continue;
        }
        const bool bActive = bShown && Slot < HintCount;
        Model->SetVisibility(bActive && Model->GetStaticMesh());
        InputText->SetVisibility(bActive);
        Label->SetVisibility(bActive);
        if (!bActive)
        {
            continue;
        }
        if (Model->ComponentHasTag(HandTag))
        {
            // A hand turned palm-out toward the lead, swaying gently about the vertical.
            Model->SetRelativeRotation(FQuat(FRotator(0.0, 28.0 * Wobble, 0.0)) * FQuat(FRotator(78.0, 0.0, 0.0)));
        }
        else
        {
            Model->SetRelativeRotation(FRotator(0.0, 150.0 + 28.0 * Wobble, 0.0));
        }
    }

    // This stands before the early return so that the bar is also hidden when the hints go. The
    // first child follows the hints, the second whether there is any status text.
    if (!bVRPlay && StatusText && StatusText->GetNumChildrenComponents() > 1)
    {
        USceneComponent* Bar = StatusText->GetChildComponent(0);
        USceneComponent* Plate = StatusText->GetChildComponent(1);
        if (Bar->IsVisible() != bShown)
        {
            Bar->SetVisibility(bShown);
        }
        const bool bStatus = !StatusText->GetText().empty();
        if (Plate->IsVisible() != bStatus)
        {
            Plate->SetVisibility(bStatus);
        }
    }

    if (!bShown || !HintRoot || !Camera)
    {
        return;
    }
    const FVector Head = GetHeadLocation();
    if (bVRPlay)
    {
        // Only the yaw counts, so looking up or down does not drag the row along.
        const FVector Ahead = FRotator(0.0, Camera->GetComponentRotation().Yaw, 0.0).Vector();
        const FVector Target = Head + Ahead * 92.0 - FVector(0.0, 0.0, 34.0);
        FVector Location = HintRoot->GetComponentLocation();
        // More than 300 cm away, as after a teleport, the row jumps to its place; otherwise it
        // closes about 3 percent of the gap per frame at 90 frames a second.
        Location = FVector::DistSquared(Location, Target) > 90000.0
                       ? Target
                       : FMath::VInterpTo(Location, Target, DeltaSeconds, 3.f);
        const FRotator Facing = (Head - Location).Rotation();
        HintRoot->SetWorldLocationAndRotation(Location, FRotator(Facing.Pitch, Facing.Yaw, 0.0));
    }
    else
    {
        const FVector Forward = Camera->GetForwardVector();
        const FVector Up = Camera->GetUpVector();
        // On a flat screen the row is fixed to the view without easing, so it does not swim as the
        // camera turns.
        HintRoot->SetWorldLocationAndRotation(Head + Forward * 20.0 - Up * 10.6, (-Forward).Rotation());
    }
}
