/*
 * Keeps the state of an editable set piece and turns it into what the engine shows: visibility,
 * collision, ticking, edit tint and pose. The setters change a flag or a transform and then hand
 * over to SetSceneActive, RefreshOverlay or UpdateMoved, which work out their result afresh from
 * the stored state instead of patching the last one. BeginPlay has to come first, since it
 * captures the start transform that bMoved is judged against and creates the overlay instance.
 */
#include "SceneFlow/RBLSceneActor.h"

#include "SceneFlow/RBLTimeSubsystem.h"

#include "World/AssetRegistry.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/MaterialInterface.h"
#include "World/MeshComponent.h"
#include "World/PrimitiveComponent.h"
#include "World/PropertyJson.h"

#include "Core/MathUtil.h"

#include <cmath>

namespace
{
const FName NoEditBoundsTag("NoEditBounds");
constexpr const char* OverlayPath = "/Game/RBL/Materials/M_RBL_Overlay.M_RBL_Overlay";
} // namespace

ARBLSceneActor::ARBLSceneActor()
{
    PrimaryActorTick.bCanEverTick = true;
    // The function-local static does the lookup on the first construction only; later pieces copy
    // the pointer it found.
    static ConstructorHelpers::FObjectFinder<UMaterialInterface> Overlay(OverlayPath);
    OverlayBase = Overlay.Object;
}

ARBLSceneActor::~ARBLSceneActor() = default;

void ARBLSceneActor::DeclareProperties(UClass& Class)
{
    Class.AddProperty("DisplayName", &ARBLSceneActor::DisplayName);
    Class.AddProperty("EditHint", &ARBLSceneActor::EditHint);
    Class.AddProperty("bCuttable", &ARBLSceneActor::bCuttable);
    Class.AddProperty("bMovable", &ARBLSceneActor::bMovable);
    Class.AddProperty("bStartsCut", &ARBLSceneActor::bStartsCut);
    Class.AddProperty("SetupIndex", &ARBLSceneActor::SetupIndex);
    Class.AddProperty("bChallengeOnly", &ARBLSceneActor::bChallengeOnly);
}

void ARBLSceneActor::BeginPlay()
{
    Super::BeginPlay();
    // A piece without a root component gets identity, so start and home hold usable values either
    // way.
    StartTransform = GetRootComponent() ? GetRootComponent()->GetComponentTransform() : FTransform::Identity;
    bCut = bStartsCut;
    bMoved = false;
    HomeTransform = StartTransform;
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->RegisterActor(this);
    }
    if (OverlayBase)
    {
        OverlayMID = UMaterialInstanceDynamic::Create(OverlayBase, this);
    }
    // Comes last because it is virtual: an override already sees the cut state and home of this
    // run.
    SetSceneActive(!bCut);
}

void ARBLSceneActor::ResetToHome()
{
    SetActorTransform(HomeTransform, false, nullptr, ETeleportType::TeleportPhysics);
    SetSceneActive(!bCut);
}

void ARBLSceneActor::SetEditView(bool bOn)
{
    bEditView = bOn;
    bGrabHighlight = false;
    SetSceneActive(!bCut);
    RefreshOverlay();
}

void ARBLSceneActor::SetSceneActive(bool bActive)
{
    SetActorHiddenInGame(!(bInPlay && (bActive || bEditView)));
    SetActorEnableCollision(bInPlay && bActive);
}

bool ARBLSceneActor::GetOverlayTint(FLinearColor& OutColor)
{
    (void)OutColor;
    return false;
}

FBox ARBLSceneActor::GetEditBounds() const
{
    FBox Box;
    std::vector<UPrimitiveComponent*> Primitives;
    GetComponents(Primitives);
    for (const UPrimitiveComponent* Primitive : Primitives)
    {
        if (!Primitive || !Primitive->IsRegistered() || Primitive->ComponentHasTag(NoEditBoundsTag))
        {
            continue;
        }
        const FBoxSphereBounds Bounds = Primitive->GetBounds();
        Box += FBox(Bounds.Origin - Bounds.BoxExtent, Bounds.Origin + Bounds.BoxExtent);
    }
    if (!Box.IsValid())
    {
        const FVector Location = GetActorLocation();
        Box = FBox(Location - FVector(50.0), Location + FVector(50.0));
    }
    return Box;
}

void ARBLSceneActor::RefreshOverlay()
{
    // Stays null outside the edit view, for a piece that can be neither cut nor moved, and before
    // BeginPlay has made the instance. Writing that null to the meshes below is what takes an
    // earlier tint off.
    UMaterialInterface* Overlay = nullptr;
    if (bEditView && (bCuttable || bMovable) && OverlayMID)
    {
        FLinearColor Color;
        float Opacity = 0.f;
        if (bCut)
        {
            Color = FLinearColor(1.f, 0.05f, 0.05f, 1.f);
            Opacity = 0.55f;
        }
        else
        {
            // The amber default must be set before GetOverlayTint, which may overwrite it; a piece
            // without its own colour keeps amber at the fainter 0.22.
            Color = FLinearColor(1.f, 0.62f, 0.05f, 1.f);
            Opacity = GetOverlayTint(Color) ? 0.34f : 0.22f;
            // A subclass tint may carry its own alpha; strength is meant to travel through the
            // Opacity parameter alone.
            Color.A = 1.f;
        }
        if (bGrabHighlight)
        {
            Color = bCut ? FLinearColor(1.f, 0.3f, 0.3f, 1.f) : FLinearColor(1.f, 0.95f, 0.6f, 1.f);
            Opacity = 0.7f;
        }
        OverlayMID->SetVectorParameterValue("Color", Color);
        OverlayMID->SetScalarParameterValue("Opacity", Opacity);
        Overlay = OverlayMID;
    }

    std::vector<UMeshComponent*> Meshes;
    GetComponents(Meshes);
    for (UMeshComponent* Mesh : Meshes)
    {
        if (Mesh && !Mesh->ComponentHasTag(NoEditBoundsTag))
        {
            Mesh->SetOverlayMaterial(Overlay);
        }
    }
}

void ARBLSceneActor::SetCut(bool bNewCut)
{
    bCut = bNewCut;
    SetSceneActive(!bNewCut);
    RefreshOverlay();
}

void ARBLSceneActor::SetHomeTransform(const FTransform& NewHome)
{
    HomeTransform = NewHome;
    SetActorTransform(HomeTransform, false, nullptr, ETeleportType::TeleportPhysics);
    UpdateMoved();
}

void ARBLSceneActor::RevertToStart()
{
    // Only the placement goes back; a cut piece stays cut.
    HomeTransform = StartTransform;
    SetActorTransform(HomeTransform, false, nullptr, ETeleportType::TeleportPhysics);
    UpdateMoved();
}

void ARBLSceneActor::SetGrabHighlight(bool bOn)
{
    if (bOn != bGrabHighlight)
    {
        bGrabHighlight = bOn;
        RefreshOverlay();
    }
}

void ARBLSceneActor::SetInPlay(bool bOn)
{
    // A repeated call with false must stop here. It would otherwise record the ticks that are
    // already off as the state to restore, and the piece would come back without ticking.
    if (bOn == bInPlay)
    {
        return;
    }
    bInPlay = bOn;
    if (!bOn)
    {
        bTickWasEnabled = IsActorTickEnabled();
        SetActorTickEnabled(false);
        PausedTickComponents.clear();
        for (UActorComponent* Component : GetComponents())
        {
            // Remembers just the components that were ticking, so the return does not switch on
            // one that was off before.
            if (Component && Component->IsComponentTickEnabled())
            {
                PausedTickComponents.emplace_back(Component);
                Component->SetComponentTickEnabled(false);
            }
        }
        SetActorHiddenInGame(true);
        SetActorEnableCollision(false);
        return;
    }
    SetActorTickEnabled(bTickWasEnabled);
    for (const TWeakObjectPtr<UActorComponent>& Paused : PausedTickComponents)
    {
        // The list holds weak pointers, so a component destroyed while the piece was out of play
        // is skipped.
        if (UActorComponent* Component = Paused.Get())
        {
            Component->SetComponentTickEnabled(true);
        }
    }
    PausedTickComponents.clear();
    SetSceneActive(!bCut);
}

bool ARBLSceneActor::IsMovedFrom(const FTransform& Home, const FTransform& Start)
{
    // Compares squares to spare a root: 100 is 10 cm squared, and exactly 10 cm still counts as
    // unmoved.
    if (FVector::DistSquared(Home.GetTranslation(), Start.GetTranslation()) > 100.0)
    {
        return true;
    }
    // For unit quaternions the dot is the cosine of half the turn, so 2 * Dot * Dot - 1 is the
    // cosine of the whole turn. Squaring also makes a quaternion and its negative, which mean the
    // same rotation, agree. A turn of 5 degrees gives a Dot of about 0.99905 and a Cosine of about
    // 0.9962. The clamp keeps rounding just past 1 from making acos return NaN.
    const double Dot = Home.GetRotation() | Start.GetRotation();
    const double Cosine = FMath::Clamp(2.0 * Dot * Dot - 1.0, -1.0, 1.0);
    constexpr float FiveDegrees = 0.0872664600610733f;
    return std::acos(Cosine) > static_cast<double>(FiveDegrees);
}

void ARBLSceneActor::UpdateMoved()
{
    bMoved = IsMovedFrom(HomeTransform, StartTransform);
}
