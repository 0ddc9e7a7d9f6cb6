/*
 * Builds the parts of a sign and runs its hit tests, animation and look, while Rebuild decides
 * sizes and positions. Setup stores the size and makes the plate material instance before it calls
 * Rebuild; until then the label, style and icon setters just store their value, and afterwards
 * they lay the sign out again. Hover and press set a flag or a timer and switch the tick on; Tick
 * moves HoverBlend and PressTime towards their goals, passes them on through UpdateVisualState and
 * switches itself off. The free functions lend the plate look to other meshes and color sign texts
 * from outside.
 */
#include "SceneFlow/RBLButton.h"

#include "SceneFlow/RBLSignContent.h"
#include "SceneFlow/RBLTextUtilities.h"

#include "Render/TextRenderComponent.h"
#include "Render/Texture2D.h"

#include "World/App.h"
#include "World/AssetRegistry.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/WeakObjectPtr.h"

#include "Core/MathUtil.h"
#include "Core/Matrix.h"
#include "Core/Quat.h"

#include <cmath>
#include <string>

namespace
{
constexpr int32_t LaneCells = 512;
const FColor DefaultTextColor(231, 218, 190);

// Engine shapes stay registered for the whole process, so a found mesh is kept.
UStaticMesh* FindEngineShape(UStaticMesh*& Cache, const char* Path)
{
    if (!Cache)
    {
        Cache = FAssetRegistry::Find<UStaticMesh>(Path);
    }
    return Cache;
}

UMaterialInterface* GetSolidTextMaterial()
{
    // Held weakly, so this cache does not keep the material alive; once it has been collected, Get
    // returns null and the next call loads it again.
    static TWeakObjectPtr<UMaterialInterface> Material;
    if (UMaterialInterface* Held = Material.Get())
    {
        return Held;
    }
    UMaterialInterface* Loaded = LoadObject<UMaterialInterface>(nullptr, RBLSignAssets::TextSolidMaterial);
    Material = Loaded;
    return Loaded;
}

UTextRenderComponent* MakeText(ARBLButton* Owner, const char* Name, USceneComponent* Parent, bool bVisible)
{
    UTextRenderComponent* Text = Owner->CreateDefaultSubobject<UTextRenderComponent>(FName(Name));
    Text->SetupAttachment(Parent);
    // The parent plate is scaled differently on each axis (0.02 by 0.6 by 0.14 for a 60 by 14 cm
    // sign), which would squash the letters if the text inherited it.
    Text->SetUsingAbsoluteScale(true);
    Text->SetHorizontalAlignment(EHTA_Center);
    Text->SetVerticalAlignment(EVRTA_TextCenter);
    Text->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Text->SetCastShadow(false);
    Text->SetTextRenderColor(DefaultTextColor);
    // Texts draw after the sign faces they sit on.
    Text->SetTranslucentSortPriority(1);
    Text->SetVisibility(bVisible);
    return Text;
}
} // namespace

FRotator RBLSignPlaneRotation()
{
    // The plane's own X runs to the viewer's right (-Y), its Y down (-Z) and its face out of +X.
    static const FRotator Rotation =
        FRotationMatrix::MakeFromXZ(FVector(0.0, -1.0, 0.0), FVector(1.0, 0.0, 0.0)).Rotator();
    return Rotation;
}

ARBLButton::ARBLButton()
{
    PrimaryActorTick.bCanEverTick = true;
    PrimaryActorTick.bStartWithTickEnabled = false;

    static UStaticMesh* CubeMesh = nullptr;
    static UStaticMesh* PlaneMesh = nullptr;
    FindEngineShape(CubeMesh, RBLSignAssets::CubeMesh);
    FindEngineShape(PlaneMesh, RBLSignAssets::PlaneMesh);

    Plate = CreateDefaultSubobject<UStaticMeshComponent>(FName("Plate"));
    SetRootComponent(Plate);
    Plate->SetStaticMesh(CubeMesh);
    // Hiding the plate does not take away its collision, so it still answers traces while the face
    // plane supplies the look.
    Plate->SetVisibility(false);
    Plate->SetCastShadow(false);
    Plate->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
    Plate->SetCollisionObjectType(ECC_WorldDynamic);
    Plate->SetCollisionResponseToAllChannels(ECR_Ignore);
    Plate->SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);

    auto MakePlane = [this](const char* Name, bool bVisible)
    {
        UStaticMeshComponent* Plane = CreateDefaultSubobject<UStaticMeshComponent>(FName(Name));
        Plane->SetupAttachment(Plate);
        Plane->SetUsingAbsoluteScale(true);
        Plane->SetStaticMesh(PlaneMesh);
        Plane->SetRelativeRotation(RBLSignPlaneRotation());
        Plane->SetCastShadow(false);
        Plane->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        Plane->SetVisibility(bVisible);
        return Plane;
    };
    Face = MakePlane("Face", true);
    Picture = MakePlane("Picture", false);

    Text = MakeText(this, "Text", Plate, true);
    SubText = MakeText(this, "SubText", Plate, false);
    ValueText = MakeText(this, "ValueText", Plate, false);
}

void ARBLButton::Setup(int32_t InId, const std::string& InLabel, float InWidth, float InHeight, float InTextSize,
                       bool bInEnabled)
{
    TextSize = InTextSize;
    Width = InWidth;
    Height = InHeight;
    Id = InId;
    bEnabled = bInEnabled;

    // The cube is 100 cm wide, so 0.01 of scale is 1 cm: a 60 by 14 sign gets (0.02, 0.6, 0.14).
    // PlateOffset divides by the same magnitudes with the same 1 cm floor, so change both together
    // or every child part shifts.
    Plate->SetWorldScale3D(FVector(0.02, FMath::Max(FMath::Abs(Width), 1.f) * 0.01, FMath::Max(Height, 1.f) * 0.01));
    // A disabled sign also drops out of engine traces, in line with HitTestRay and ContainsPoint,
    // which refuse it as well.
    Plate->SetCollisionEnabled(bEnabled ? ECollisionEnabled::QueryOnly : ECollisionEnabled::NoCollision);

    // Later calls keep the materials and the instance. If the plate material could not be loaded,
    // PlateMID stays null and the next Setup tries again.
    if (!PlateMID)
    {
        UMaterialInterface* PlateMaterial = LoadObject<UMaterialInterface>(nullptr, RBLSignAssets::PlateMaterial);
        Face->SetMaterial(0, PlateMaterial);
        Picture->SetMaterial(0, LoadObject<UMaterialInterface>(nullptr, RBLSignAssets::SpriteMaterial));
        UMaterialInterface* TextMaterial = GetSolidTextMaterial();
        for (UTextRenderComponent* Component : {Text, SubText, ValueText})
        {
            Component->SetTextMaterial(TextMaterial);
        }
        // Without the plate material the face keeps no look of its own (the instance would fall back
        // to the plane's default material).
        PlateMID = PlateMaterial ? Face->CreateDynamicMaterialInstance(0) : nullptr;
    }

    // The label is stored directly and Rebuild called outright, because SetLabel would return
    // early for an unchanged label and leave the layout at the old size.
    bBuilt = true;
    Label = InLabel;
    Rebuild();
}

void ARBLButton::SetLabel(const std::string& InLabel)
{
    if (bBuilt && InLabel == Label)
    {
        return;
    }
    Label = InLabel;
    if (bBuilt)
    {
        Rebuild();
    }
}

void ARBLButton::SetStyle(ERBLSignStyle InStyle)
{
    if (InStyle == Style)
    {
        return;
    }
    Style = InStyle;
    if (bBuilt)
    {
        Rebuild();
    }
}

void ARBLButton::SetIcon(int32_t InIcon)
{
    if (InIcon == Icon)
    {
        return;
    }
    Icon = InIcon;
    if (bBuilt)
    {
        Rebuild();
    }
}

void ARBLButton::SetFill(float InFill)
{
    // A sign that was never given a fill holds -1, which UpdateVisualState raises to 0 for a
    // Track; after this call the value stays within 0..1.
    Fill = FMath::Clamp(InFill, 0.f, 1.f);
    if (PlateMID)
    {
        UpdateVisualState();
    }
}

void ARBLButton::SetProgress(float InProgress)
{
    // For example, -0.3 is stored as -1 and 1.4 as 1, so any negative input counts as the same
    // "none" and repeating it redraws nothing.
    const float Value = InProgress < 0.f ? -1.f : FMath::Min(InProgress, 1.f);
    if (FMath::Abs(Value - Progress) > 0.0001f)
    {
        Progress = Value;
        if (PlateMID)
        {
            UpdateVisualState();
        }
    }
}

void ARBLButton::SetHovered(bool bInHovered)
{
    if (bInHovered == bHovered)
    {
        return;
    }
    bHovered = bInHovered;
    // The text color switches at once in the call below, while HoverBlend still has its old value
    // and is moved by the coming ticks.
    SetActorTickEnabled(true);
    UpdateVisualState();
}

void ARBLButton::Press()
{
    // Pressing again during the glow restarts it at full length rather than adding to it.
    PressTime = 0.16f;
    SetActorTickEnabled(true);
    UpdateVisualState();
}

void ARBLButton::SetHiddenFromCameras(bool bHidden)
{
    // Kept as a flag because the loop reaches just the components that exist now; GetOrnament
    // applies it to those it makes later.
    bHiddenFromCameras = bHidden;
    std::vector<UPrimitiveComponent*> Primitives;
    GetComponents(Primitives);
    for (UPrimitiveComponent* Primitive : Primitives)
    {
        Primitive->SetHiddenInSceneCapture(bHidden);
    }
}

bool ARBLButton::HitTestRay(const FVector& Origin, const FVector& Direction, float& OutDistance) const
{
    if (!bEnabled)
    {
        return false;
    }
    const FTransform& Frame = Plate->GetComponentTransform();
    const FQuat Rotation = Frame.GetRotation();
    // Only rotation and position are undone, not the plate's scale, so the local values stay in cm
    // and compare directly with Width and Height.
    const FVector D = Rotation.UnrotateVector(Direction);
    const FVector O = Rotation.UnrotateVector(Origin - Frame.GetLocation());
    // A ray running along the plate has no usable crossing, and the division below would blow up.
    if (FMath::Abs(D.X) < 0.0001)
    {
        return false;
    }
    // Solves O.X + T * D.X = 0 for the plate's centre plane. From 50 cm in front with a unit
    // direction straight at the sign, O.X is 50 and D.X is -1, so T is 50. A ray coming from
    // behind the sign can hit too, since just the sign of T is tested.
    const double T = -O.X / D.X;
    if (T <= 0.0)
    {
        return false;
    }
    // A 60 by 14 sign accepts crossings up to 31.5 cm sideways and 8.5 cm up or down from its
    // centre. The magnitude is taken because a Reel may have a negative width.
    const double HalfWidth = FMath::Abs(Width) * 0.5 + 1.5;
    const double HalfHeight = Height * 0.5 + 1.5;
    if (FMath::Abs(O.Y + T * D.Y) > HalfWidth || FMath::Abs(O.Z + T * D.Z) > HalfHeight)
    {
        return false;
    }
    OutDistance = static_cast<float>(T);
    return true;
}

bool ARBLButton::ContainsPoint(const FVector& Point) const
{
    if (!bEnabled)
    {
        return false;
    }
    const FTransform& Frame = Plate->GetComponentTransform();
    const FVector P = Frame.GetRotation().UnrotateVector(Point - Frame.GetLocation());
    // Strict comparisons: on a 60 by 14 sign a point exactly 30 cm to the side or 7 cm above the
    // centre is outside.
    return FMath::Abs(P.X) < 7.0 && FMath::Abs(P.Y) < FMath::Abs(Width) * 0.5 && FMath::Abs(P.Z) < Height * 0.5;
}

void ARBLButton::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    // After a long hitch one tick counts as 0.1 s at most, which limits how far the reel can jump;
    // a hover fade still finishes in such a tick.
    const float Dt = FMath::Clamp(static_cast<float>(FApp::GetDeltaTime()), 0.f, 0.1f);
    PressTime = FMath::Max(PressTime - Dt, 0.f);
    const float Target = (bHovered && bEnabled) ? 1.f : 0.f;
    // Differences below 0.0001 snap to the target, so the fade reaches it exactly and the test
    // that stops the tick can succeed.
    if (FMath::Square(Target - HoverBlend) >= 1e-8f)
    {
        // A full fade takes 0.09 s: at 60 frames a second each step is about 0.185, so it ends in
        // the sixth tick. The clamp keeps the last step from overshooting.
        const float Step = 11.111111f * Dt;
        HoverBlend += FMath::Clamp(Target - HoverBlend, -Step, Step);
    }
    else
    {
        HoverBlend = Target;
    }

    if (ResolvedStyle == ERBLSignStyle::Reel)
    {
        // 16 degrees a second makes one turn in 22.5 s. Fmod keeps the sign of its input, so a
        // reel turning backwards can go below zero and is lifted into 0..360 afterwards.
        ReelAngle = FMath::Fmod(ReelAngle + Dt * (Width < 0.f ? -16.f : 16.f), 360.f);
        if (ReelAngle < 0.f)
        {
            ReelAngle += 360.f;
        }
        if (!Ornaments.empty() && Ornaments[0])
        {
            const FQuat Base(FRotator(0.0, -90.0, 0.0));
            const FQuat Turn(FVector(0.0, 1.0, 0.0), FMath::DegreesToRadians(static_cast<double>(ReelAngle)));
            Ornaments[0]->SetRelativeRotation(Base * Turn);
        }
        // Leaves before the code that stops the tick, so a reel keeps turning without hover or
        // press.
        return;
    }
    // Both animations must be at rest before the tick stops. The update below still runs in this
    // last tick and writes the final values, without which the sign would freeze just short of
    // them.
    if (PressTime == 0.f && FMath::Abs(HoverBlend - Target) <= 1e-8f)
    {
        SetActorTickEnabled(false);
    }
    UpdateVisualState();
}

void ARBLButton::UpdateVisualState()
{
    // The full 0.16 s times 6.25 gives 1, and the glow falls evenly from there: 0.08 s left gives
    // 0.5.
    const float PressGlow = PressTime > 0.f ? PressTime * 6.25f : 0.f;
    // The two materials read "State" differently. The timeline takes fill and progress in its last
    // two channels; the plate takes the toggle and then a fill, which is -1 for every style but
    // Track.
    if (ResolvedStyle == ERBLSignStyle::Track && TimelineMID)
    {
        TimelineMID->SetVectorParameterValue("State",
                                             FLinearColor(HoverBlend, PressGlow, FMath::Max(Fill, 0.f), Progress));
    }
    else if (PlateMID)
    {
        const float FillState = ResolvedStyle == ERBLSignStyle::Track ? FMath::Max(Fill, 0.f) : -1.f;
        PlateMID->SetVectorParameterValue("State", FLinearColor(HoverBlend, PressGlow, Toggle, FillState));
    }

    // Others may color the text component directly. A color that differs from the one written here
    // last must have come from outside, so it is adopted as the sign's own. The first pass has no
    // earlier write to compare with, so the constructor's default is not mistaken for an override.
    const FColor Current = Text->TextRenderColor;
    if (bTextColorWritten && Current != LastTextColor)
    {
        OverrideTextColor = Current;
        bTextColorOverridden = true;
    }
    FColor Color;
    // Hover wins over an adopted color without erasing it, so that color returns when the hover
    // ends.
    if (bHovered && bEnabled)
    {
        Color = FColor(255, 250, 240);
    }
    else if (bTextColorOverridden)
    {
        Color = OverrideTextColor;
    }
    else
    {
        FLinearColor StyleColor(0.905f, 0.855f, 0.745f, 1.f);
        switch (ResolvedStyle)
        {
        case ERBLSignStyle::Primary:
            StyleColor = FLinearColor(1.f, 0.98f, 0.94f, 1.f);
            break;
        case ERBLSignStyle::Disabled:
            StyleColor = FLinearColor(0.25f, 0.26f, 0.285f, 1.f);
            break;
        case ERBLSignStyle::Card:
            StyleColor = bCardForm ? FLinearColor(1.f, 0.434f, 0.014f, 1.f) : FLinearColor(0.8f, 0.765f, 0.68f, 1.f);
            break;
        case ERBLSignStyle::Award:
            StyleColor = FLinearColor(1.f, 0.434f, 0.014f, 1.f);
            break;
        default:
            break;
        }
        Color = RBLQuantizeColor(StyleColor);
    }
    // Has to be recorded on every pass, or the next one would take this method's own color for one
    // set from outside.
    LastTextColor = Color;
    bTextColorWritten = true;
    if (Current != Color)
    {
        Text->SetTextRenderColor(Color);
    }
}

UStaticMeshComponent* ARBLButton::GetOrnament(int32_t Index, const std::string& MeshPath)
{
    if (Index < 0)
    {
        return nullptr;
    }
    // Fills every gap up to the index: asking for 3 on a sign without ornaments makes 0 to 3, and
    // those the caller did not ask for have no mesh yet.
    while (static_cast<int32_t>(Ornaments.size()) <= Index)
    {
        const std::string Name = "Ornament" + std::to_string(Ornaments.size());
        UStaticMeshComponent* Ornament = NewObject<UStaticMeshComponent>(this, FName(Name));
        Ornament->SetUsingAbsoluteScale(true);
        Ornament->SetCastShadow(false);
        Ornament->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        Ornament->SetHiddenInSceneCapture(bHiddenFromCameras);
        Ornament->AttachToComponent(Plate, FAttachmentTransformRules::KeepRelativeTransform);
        AddInstanceComponent(Ornament);
        Ornament->RegisterComponent();
        Ornaments.push_back(Ornament);
    }
    UStaticMeshComponent* Ornament = Ornaments[static_cast<size_t>(Index)];
    UStaticMesh* Mesh = LoadObject<UStaticMesh>(nullptr, MeshPath);
    if (Mesh && Ornament->GetStaticMesh() != Mesh)
    {
        Ornament->SetStaticMesh(Mesh);
    }
    // Visibility is left to the caller: Rebuild hides all ornaments first, and a layout shows
    // again the ones it uses.
    return Ornament;
}

void ARBLButton::ApplyPlateStyle(UMaterialInstanceDynamic* PlateInstance, ERBLSignStyle InStyle, float InWidth,
                                 float InHeight)
{
    if (!PlateInstance)
    {
        return;
    }
    const float W = InWidth;
    const float H = InHeight;
    // Grows with the height up to a limit: 10 cm gives 1.4, while 14 cm would give 1.96 and is
    // held at 1.6.
    float Corner = FMath::Min(0.14f * H, 1.6f);
    FLinearColor FillTop(0.022f, 0.03f, 0.043f, 0.95f);
    FLinearColor FillBottom(0.008f, 0.011f, 0.016f, 0.95f);
    FLinearColor Border(0.905f, 0.855f, 0.745f, 0.2f);
    FLinearColor Accent(0.89f, 0.065f, 0.041f, 1.f);
    // These are the same two styles for which LayoutGeneral reserves extra room on the left, so
    // keep both conditions in step.
    const bool bLead = InStyle == ERBLSignStyle::Button || InStyle == ERBLSignStyle::Primary;
    FLinearColor Shape(0.2f, bLead ? 0.15f * H + 0.7f : 0.f, 0.f, 0.f);
    FLinearColor IconTint(0.905f, 0.855f, 0.745f, 0.92f);
    float ExtraX = 1.f;

    switch (InStyle)
    {
    case ERBLSignStyle::Primary:
        Border = FLinearColor(1.f, 0.42f, 0.34f, 0.55f);
        FillTop = FLinearColor(0.5f, 0.045f, 0.03f, 0.97f);
        FillBottom = FLinearColor(0.25f, 0.02f, 0.014f, 0.97f);
        IconTint = FLinearColor(1.f, 0.98f, 0.94f, 1.f);
        Accent = FLinearColor(0.905f, 0.855f, 0.745f, 1.f);
        break;
    case ERBLSignStyle::Disabled:
        FillTop = FLinearColor(0.022f, 0.026f, 0.032f, 0.74f);
        FillBottom = FLinearColor(0.012f, 0.014f, 0.018f, 0.74f);
        Border.A = 0.07f;
        IconTint = FLinearColor(0.25f, 0.26f, 0.285f, 0.9f);
        ExtraX = 0.5f;
        break;
    case ERBLSignStyle::Card:
        FillTop = FLinearColor(0.016f, 0.021f, 0.03f, 0.82f);
        FillBottom = FLinearColor(0.008f, 0.011f, 0.016f, 0.82f);
        Border.A = 0.1f;
        Corner = FMath::Min(0.1f * H, 0.9f);
        ExtraX = 0.7f;
        Shape = FLinearColor(0.14f, 0.f, FMath::Min(0.26f * H, 2.6f), 0.f);
        break;
    case ERBLSignStyle::Title:
        // Both fills become fully transparent and the border color opaque, so a title has no panel
        // behind its text.
        FillTop.A = 0.f;
        FillBottom.A = 0.f;
        Border.A = 1.f;
        ExtraX = 0.f;
        Shape = FLinearColor(0.f, 0.f, 0.f, FMath::Clamp(0.03f * H, 0.4f, 0.9f));
        break;
    case ERBLSignStyle::Track:
        Border.A = 0.16f;
        break;
    case ERBLSignStyle::Marker:
        FillTop = FLinearColor(0.89f, 0.065f, 0.041f, 1.f);
        FillBottom = FillTop;
        Border.A = 0.f;
        // Half the width, unlike the other corners, which follow the height or are fixed: a marker
        // 2 cm wide gets 1.
        Corner = 0.5f * W;
        Shape = FLinearColor(0.f, 0.f, 0.f, 0.f);
        break;
    case ERBLSignStyle::Backdrop:
        FillTop = FLinearColor(0.01f, 0.013f, 0.019f, 0.62f);
        FillBottom = FLinearColor(0.004f, 0.005f, 0.008f, 0.74f);
        Corner = 3.f;
        ExtraX = 0.8f;
        Border.A = 0.09f;
        Shape = FLinearColor(0.16f, 0.f, 0.f, 0.f);
        break;
    case ERBLSignStyle::Field:
        FillTop = FLinearColor(0.016f, 0.021f, 0.03f, 0.9f);
        FillBottom = FLinearColor(0.008f, 0.011f, 0.016f, 0.9f);
        Corner = FMath::Min(0.1f * H, 0.9f);
        ExtraX = 0.7f;
        Border.A = 0.13f;
        break;
    case ERBLSignStyle::Award:
        Border = FLinearColor(1.f, 0.434f, 0.014f, 0.55f);
        Corner = FMath::Min(0.1f * H, 1.2f);
        FillTop = FLinearColor(0.034f, 0.026f, 0.012f, 0.93f);
        FillBottom = FLinearColor(0.012f, 0.01f, 0.008f, 0.93f);
        break;
    default:
        break;
    }

    // The inset must be the one by which the plane was enlarged around the plate, as ShowFace and
    // RBLApplySignPlate do, since the material is told the sign's size without it.
    PlateInstance->SetVectorParameterValue("Size", FLinearColor(W, H, RBLSignInset(InStyle, H), Corner));
    PlateInstance->SetVectorParameterValue("FillTop", FillTop);
    PlateInstance->SetVectorParameterValue("FillBottom", FillBottom);
    PlateInstance->SetVectorParameterValue("Border", Border);
    PlateInstance->SetVectorParameterValue("Accent", Accent);
    PlateInstance->SetVectorParameterValue("Shape", Shape);
    PlateInstance->SetVectorParameterValue("IconTint", IconTint);
    PlateInstance->SetVectorParameterValue("Extra", FLinearColor(ExtraX, 1.f, 0.f, 0.f));
    PlateInstance->SetVectorParameterValue("Glow",
                                           FLinearColor(1.f, 0.434f, 0.014f, FMath::Clamp(0.12f * H, 0.8f, 2.2f)));
}

void ARBLButton::SetTimelineLanes(const std::vector<FColor>& Lane0, const std::vector<FColor>& Lane1,
                                  const std::vector<FColor>& Lane2, const std::vector<uint8_t>& Lane3, float Seconds)
{
    // The copy loop indexes all four arrays without further checks, so a single wrong length
    // rejects the whole update and the old lanes stay.
    if (Lane0.size() != LaneCells || Lane1.size() != LaneCells || Lane2.size() != LaneCells ||
        Lane3.size() != LaneCells)
    {
        return;
    }
    if (!LaneTexture)
    {
        LaneTexture = UTexture2D::CreateTransient(LaneCells, 4, PF_B8G8R8A8, FName("LaneTexture"), this);
        if (!LaneTexture)
        {
            return;
        }
        LaneTexture->Filter = TF_Bilinear;
        LaneTexture->AddressX = TA_Clamp;
        LaneTexture->AddressY = TA_Clamp;
        // Lane colours are decoded in the timeline shader; the intensity row is a plain level.
        LaneTexture->SRGB = false;
    }
    // The rows lie one after another, 512 pixels each: cell 10 of the third lane is pixel 2 * 512
    // + 10 = 1034. The texture is made once and its pixels are overwritten on later calls.
    std::vector<FColor>& Pixels = LaneTexture->GetPixels();
    for (int32_t I = 0; I < LaneCells; ++I)
    {
        const uint8_t Level = Lane3[static_cast<size_t>(I)];
        Pixels[static_cast<size_t>(I)] = Lane0[static_cast<size_t>(I)];
        Pixels[static_cast<size_t>(LaneCells + I)] = Lane1[static_cast<size_t>(I)];
        Pixels[static_cast<size_t>(2 * LaneCells + I)] = Lane2[static_cast<size_t>(I)];
        Pixels[static_cast<size_t>(3 * LaneCells + I)] = FColor(Level, Level, Level, 255);
    }
    // The new pixels reach the renderer with this call, so it has to follow the loop.
    LaneTexture->UpdateResource();
    if (TimelineMID)
    {
        TimelineMID->SetTextureParameterValue("Lanes", LaneTexture);
        TimelineMID->SetVectorParameterValue("Info", FLinearColor(FMath::Max(Seconds, 0.1f), 0.f, 0.f, 0.f));
    }
}

bool RBLIsHiddenFromCameras(const AActor* Actor)
{
    if (!Actor)
    {
        return false;
    }
    std::vector<UPrimitiveComponent*> Primitives;
    Actor->GetComponents(Primitives);
    // Without this an actor that has no primitives would pass the loop below and count as hidden.
    if (Primitives.empty())
    {
        return false;
    }
    for (const UPrimitiveComponent* Primitive : Primitives)
    {
        if (!Primitive->bHiddenInSceneCapture)
        {
            return false;
        }
    }
    return true;
}

void RBLApplySignPlate(UStaticMeshComponent* Mesh, ERBLSignStyle Style, float Width, float Height)
{
    if (!Mesh)
    {
        return;
    }
    const float Inset = RBLSignInset(Style, Height);
    // Equals (size + 2 * inset) / 100, for a plane of 100 cm: width 60 with an inset of 2 gives
    // 0.64, which is 64 cm. This is a world scale, so any scale of the mesh's parent is already
    // accounted for.
    Mesh->SetWorldScale3D(FVector(Width * 0.01f + 0.02f * Inset, Height * 0.01f + 0.02f * Inset, 1.0));
    // After the first call slot 0 already holds a dynamic instance, so restyling a panel updates
    // that one instead of stacking a new instance on it.
    UMaterialInstanceDynamic* Instance = Cast<UMaterialInstanceDynamic>(Mesh->GetMaterial(0));
    if (!Instance)
    {
        UMaterialInterface* PlateMaterial = LoadObject<UMaterialInterface>(nullptr, RBLSignAssets::PlateMaterial);
        Mesh->SetMaterial(0, PlateMaterial);
        Instance = PlateMaterial ? Mesh->CreateDynamicMaterialInstance(0) : nullptr;
        if (!Instance)
        {
            return;
        }
    }
    ARBLButton::ApplyPlateStyle(Instance, Style, Width, Height);
    // These meshes have no sign to update them, so the icon is switched off and the state set to
    // rest here, on every call.
    Instance->SetVectorParameterValue("Icon", FLinearColor(0.f, 0.f, 1.f, -1.f));
    Instance->SetVectorParameterValue("State", FLinearColor(0.f, 0.f, -1.f, -1.f));
}

void RBLSetSignTextColor(ARBLButton* Button, const FColor& Color)
{
    if (Button && Button->Text)
    {
        // Just the component changes here; the next UpdateVisualState notices the difference and
        // keeps the color as the sign's own.
        Button->Text->SetTextRenderColor(Color);
    }
}

void RBLSetSignSubTextColor(ARBLButton* Button, const FColor& Color)
{
    if (Button && Button->SubText)
    {
        // The second line has no such tracking: a later layout that colors it writes its own color
        // again, so call this after changes of label, style or icon.
        Button->SubText->SetTextRenderColor(Color);
    }
}
