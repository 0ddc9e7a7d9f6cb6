/*
 * Maps a hint's kind and input mode to a text and a model, and builds the pawn's components that
 * show them. HintRows is the shared source: the text and name lookups read it directly, and the
 * mesh cache turns its names into asset paths. Creating the components fills that cache and hands
 * its meshes to the pawn.
 */
#include "Player/RBLHandHints.h"

#include "Player/RBLPlayerPawn.h"

#include "Render/TextRenderComponent.h"

#include "World/AssetRegistry.h"
#include "World/CapsuleComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <array>

namespace
{
// CtrlModel may name a hand model, as the punch row does, where the controller is swung and no
// button is pressed.
struct FHintRow
{
    const char* HandModel;
    const char* CtrlModel;
    const char* Input[3]; // flat screen, controllers, bare hands
};

// The hint kind is the index into this table, so the order of rows must follow the kinds' values.
// A new row also needs the 9s and the upper limits of 8 in this code raised.
constexpr FHintRow HintRows[9] = {
    {"Hand_Pinch", "Ctrl_Trigger", {"LEFT CLICK", "TRIGGER", "PINCH"}},
    {"Hand_Fist", "Ctrl_Grip", {"RIGHT CLICK", "GRIP", "MAKE A FIST"}},
    {"Hand_Punch", "Hand_Punch", {"LEFT CLICK", "SWING YOUR FIST", "SWING YOUR FIST"}},
    {"Hand_Grab", "Ctrl_Grip", {"RIGHT CLICK", "GRIP", "CLOSE YOUR HAND"}},
    {"Hand_Together", "Ctrl_ButtonHigh", {"SPACE", "B  or  Y", "HANDS TOGETHER"}},
    {"Hand_Open", "Ctrl_ButtonLow", {"Z", "A  or  X", "POINT AT [UNDO]"}},
    {"Hand_Twist", "Ctrl_Twist", {"Q  /  E", "TURN YOUR WRIST", "TURN YOUR WRIST"}},
    {"Hand_Throw", "Ctrl_Grip", {"LEFT CLICK", "SWING + RELEASE GRIP", "SWING + OPEN HAND"}},
    {"Hand_Trigger", "Ctrl_Trigger", {"LEFT CLICK", "TRIGGER", "CURL INDEX FINGER"}},
};

const FColor InputColor(255, 176, 40, 255);
const FColor LabelColor(240, 240, 240, 255);

struct FHintMeshes
{
    std::array<UStaticMesh*, 9> Hand{};
    std::array<UStaticMesh*, 9> Ctrl{};
};

// The lookup runs once, on the first call, and its results are kept for the rest of the run. The
// meshes must therefore be registered before then; later ones are not picked up.
const FHintMeshes& HintMeshes()
{
    static const FHintMeshes Meshes = []
    {
        FHintMeshes M;
        for (int32_t Row = 0; Row < 9; ++Row)
        {
            M.Hand[static_cast<size_t>(Row)] =
                FAssetRegistry::Find<UStaticMesh>(RBLHintMeshPath(HintRows[Row].HandModel));
            M.Ctrl[static_cast<size_t>(Row)] =
                FAssetRegistry::Find<UStaticMesh>(RBLHintMeshPath(HintRows[Row].CtrlModel));
        }
        return M;
    }();
    return Meshes;
}
} // namespace

int32_t RBLHintRow(uint8_t Kind)
{
    // Kinds past the table share the last row, the trigger hint.
    return Kind > 8 ? 8 : static_cast<int32_t>(Kind);
}

const char* RBLHintInputText(int32_t Row, int32_t Mode)
{
    const int32_t R = FMath::Clamp(Row, 0, 8);
    // Any mode outside 0..2, such as the -1 from RBLParseHintMode, gets the flat-screen text.
    const int32_t M = Mode >= 0 && Mode <= 2 ? Mode : 0;
    return HintRows[R].Input[M];
}

const char* RBLHintHandModelName(int32_t Row)
{
    return HintRows[FMath::Clamp(Row, 0, 8)].HandModel;
}

const char* RBLHintCtrlModelName(int32_t Row)
{
    return HintRows[FMath::Clamp(Row, 0, 8)].CtrlModel;
}

std::string RBLHintMeshPath(const char* Name)
{
    // The asset name appears twice, as package and as object: Hand_Fist ends in
    // SM_RBL_Hint_Hand_Fist.SM_RBL_Hint_Hand_Fist.
    const std::string Asset = std::string("SM_RBL_Hint_") + Name;
    return "/Game/RBL/Meshes/Hints/" + Asset + "." + Asset;
}

const std::vector<const char*>& RBLHintModelNames()
{
    // Each model named in HintRows is listed once, although several rows share one; keep the two
    // in step.
    static const std::vector<const char*> Names = {
        "Hand_Pinch", "Hand_Fist",    "Hand_Punch",   "Hand_Grab", "Hand_Together",  "Hand_Open",       "Hand_Twist",
        "Hand_Throw", "Hand_Trigger", "Ctrl_Trigger", "Ctrl_Grip", "Ctrl_ButtonLow", "Ctrl_ButtonHigh", "Ctrl_Twist"};
    return Names;
}

double RBLHintSlotOffset(int32_t Slot, int32_t Count)
{
    // Centres the row on 0 with slot 0 on the positive side: three slots give +1, 0 and -1 times
    // the spacing.
    return ((Count - 1) * 0.5 - Slot) * RBLHintSpacing;
}

// Order matters: the same lines in another order count as different.
bool RBLSameHintLines(const std::vector<FRBLHintLine>& A, const std::vector<FRBLHintLine>& B)
{
    if (A.size() != B.size())
    {
        return false;
    }
    for (size_t Index = 0; Index < A.size(); ++Index)
    {
        if (A[Index].Kind != B[Index].Kind || A[Index].Text != B[Index].Text)
        {
            return false;
        }
    }
    return true;
}

int32_t RBLParseHintMode(const std::string& Value)
{
    if (FStringUtil::EqualsIgnoreCase(Value, "hands"))
    {
        return 2;
    }
    if (FStringUtil::EqualsIgnoreCase(Value, "controller"))
    {
        return 1;
    }
    return -1;
}

// Must be called while the pawn is being constructed, because default subobjects can only be
// created then. Body must already exist, as the root attaches to it.
void RBLCreateHintComponents(ARBLPlayerPawn& Pawn)
{
    const FHintMeshes& Meshes = HintMeshes();
    Pawn.HintHandMeshes = Meshes.Hand;
    Pawn.HintCtrlMeshes = Meshes.Ctrl;

    Pawn.HintRoot = Pawn.CreateDefaultSubobject<USceneComponent>("HintRoot");
    Pawn.HintRoot->SetupAttachment(Pawn.Body);
    // Location and rotation are in world space, so the hints do not swing with the body; only
    // scale is inherited.
    Pawn.HintRoot->SetAbsolute(true, true, false);
    for (int32_t Slot = 0; Slot < RBLHintSlots; ++Slot)
    {
        // The slot number keeps the subobject names unique within the pawn.
        const std::string Digit = std::to_string(Slot);
        UStaticMeshComponent* Model = Pawn.CreateDefaultSubobject<UStaticMeshComponent>(FName("HintModel" + Digit));
        Model->SetupAttachment(Pawn.HintRoot);
        Model->SetCastShadow(false);
        Model->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        Model->SetVisibility(false);
        Pawn.HintModels[static_cast<size_t>(Slot)] = Model;

        UTextRenderComponent* Input =
            Pawn.MakeTextComponent(("HintInput" + Digit).c_str(), 1.9f, EHTA_Center, EVRTA_TextCenter);
        Input->SetupAttachment(Pawn.HintRoot);
        Input->SetTextRenderColor(InputColor);
        Pawn.HintInputs[static_cast<size_t>(Slot)] = Input;

        UTextRenderComponent* Label =
            Pawn.MakeTextComponent(("HintLabel" + Digit).c_str(), 2.6f, EHTA_Center, EVRTA_TextCenter);
        Label->SetupAttachment(Pawn.HintRoot);
        Label->SetTextRenderColor(LabelColor);
        Pawn.HintLabels[static_cast<size_t>(Slot)] = Label;
    }
}
