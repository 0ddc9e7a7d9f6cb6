/*
 * Dresses a vehicle from the assets of one car model and fits its hit boxes to the loaded meshes.
 * The data flows one way: panel bounds go into Kept, the panes then trim those bounds and lower
 * LowestGlass, and the panel and body boxes are sized from the result, so the order of the blocks
 * matters. PanelMaxHits doubles as the record of which panels exist. Damage counters are reset at
 * the end, from what was loaded.
 */
#include "Cast/RBLVehicle.h"

#include "Physics/BlastMesh.h"

#include "Audio/SoundBase.h"

#include "World/AssetRegistry.h"
#include "World/BoxComponent.h"
#include "World/MaterialInterface.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"

#include "Core/Box.h"
#include "Core/MathUtil.h"

namespace
{
template <class T> T* Load(const std::string& Path)
{
    return FAssetRegistry::Find<T>(Path);
}

// Places a hit box at the middle of the ranges, half the range per axis but at least MinHalf (so a
// reversed range keeps its midpoint and gets the minimum).
void FitBox(UBoxComponent& Box, double X0, double X1, double Y0, double Y1, double Z0, double Z1, double MinHalf)
{
    Box.SetRelativeLocation(FVector((X0 + X1) * 0.5, (Y0 + Y1) * 0.5, (Z0 + Z1) * 0.5));
    // With X0 = 10, X1 = 4 and MinHalf = 4 the centre is 7, and the half extent is max(-3, 4) = 4.
    Box.SetBoxExtent(FVector(FMath::Max((X1 - X0) * 0.5, MinHalf), FMath::Max((Y1 - Y0) * 0.5, MinHalf),
                             FMath::Max((Z1 - Z0) * 0.5, MinHalf)));
    Box.SetCollisionEnabled(ECollisionEnabled::QueryOnly);
}

// A box at the centre of Bounds, with half extents of at least MinHalf.
void FitBox(UBoxComponent& Box, const FBox& Bounds, double MinHalf)
{
    FitBox(Box, Bounds.Min.X, Bounds.Max.X, Bounds.Min.Y, Bounds.Max.Y, Bounds.Min.Z, Bounds.Max.Z, MinHalf);
}
} // namespace

void ARBLVehicle::BuildFromKit(const std::string& Model, int32_t Paint)
{
    // The model name becomes part of asset paths.
    if (!RBLIsCarModelName(Model))
    {
        return;
    }
    UStaticMesh* Whole = Load<UStaticMesh>(RBLCarAssets::WholeMesh(Model));
    UStaticMesh* Body = Load<UStaticMesh>(RBLCarAssets::BodyMesh(Model));
    // Both meshes are required before any member is written, so a failed call leaves the vehicle
    // as it was.
    if (!Whole || !Body)
    {
        return;
    }
    bKitBuilt = true;
    KitName = Model;
    WholeMesh = Whole;
    PaintIndex = FMath::Max(Paint, 0);

    PaintMaterial = Load<UMaterialInterface>(RBLCarAssets::Paint(PaintIndex));
    // A paint number without a material falls back to paint 0, while PaintIndex keeps the number
    // asked for.
    if (!PaintMaterial)
    {
        PaintMaterial = Load<UMaterialInterface>(RBLCarAssets::Paint(0));
    }
    DetailMaterial = Load<UMaterialInterface>(RBLCarAssets::Material("MI_RBL_Car_Detail"));
    BurntPaint = Load<UMaterialInterface>(RBLCarAssets::Material("MI_RBL_Car_Paint_Burnt"));
    BurntDetail = Load<UMaterialInterface>(RBLCarAssets::Material("MI_RBL_Car_Detail_Burnt"));
    CrashSound = Load<USoundBase>(RBLCarAssets::CrashSound);
    TyreSound = Load<USoundBase>(RBLCarAssets::DriftSound);

    Mesh->SetStaticMesh(Whole);
    ApplyPaint(Mesh);
    Hull->SetCollisionEnabled(ECollisionEnabled::NoCollision);

    Shell->SetStaticMesh(Body);
    ApplyPaint(Shell);
    const FBox B = Body->GetBoundingBox();
    // The farther end counts, as the body need not be centred on its origin: -210 to 230 gives
    // 230.
    HalfLength = static_cast<float>(FMath::Max(-B.Min.X, B.Max.X));

    // Panels: an absent mesh leaves the panel out of the car.
    std::array<FBox, RBLCarPanelCount> Kept{};
    for (int32_t I = 0; I < RBLCarPanelCount; ++I)
    {
        // Zero hits marks the panel as absent for the checks further down, and clears what an
        // earlier model left here.
        PanelMaxHits[I] = 0;
        BlastAssets[I] = nullptr;
        UStaticMesh* PanelMesh = Load<UStaticMesh>(RBLCarAssets::PanelMesh(Model, I));
        Panels[I]->SetStaticMesh(PanelMesh);
        if (!PanelMesh)
        {
            continue;
        }
        ApplyPaint(Panels[I]);
        Kept[I] = PanelMesh->GetBoundingBox();
        PanelCenters[I] = Kept[I].GetCenter();
        PanelMaxHits[I] = RBLCarPanel(I).HitPoints;
        UBlastMesh* Fracture = Load<UBlastMesh>(RBLCarAssets::PanelFracture(Model, I));
        BlastAssets[I] = Fracture && Fracture->IsValidBlastMesh() ? Fracture : nullptr;
    }

    // Panes fill the slots in table order; a missing pane leaves no gap.
    double LowestGlass = B.Max.Z - 45.0;
    FBox Windscreen;
    FBox RearWindow;
    PaneCount = 0;
    for (int32_t Name = 0; Name < RBLCarPaneNames && PaneCount < RBLCarPaneSlots; ++Name)
    {
        UStaticMesh* PaneMesh = Load<UStaticMesh>(RBLCarAssets::PaneMesh(Model, Name));
        if (!PaneMesh)
        {
            continue;
        }
        const int32_t K = PaneCount++;
        const int32_t Owner = RBLCarPane(Name).Panel;
        // A pane whose panel has no mesh counts as part of the body.
        const bool bOfPanel = Owner >= 0 && PanelMaxHits[Owner] > 0;
        const FBox P = PaneMesh->GetBoundingBox();
        const FVector Size = P.GetSize();
        const bool bWide = Size.X > Size.Y;
        Panes[K]->SetStaticMesh(PaneMesh);
        PanePanel[K] = bOfPanel ? Owner : -1;
        PaneCenters[K] = P.GetCenter();
        PaneYaw[K] = bWide ? 90.f : 0.f;
        // Thickness, width and height: the width is the longer horizontal side, and the yaw above
        // turns it along X for side glass. A pane of 80 x 4 x 25 becomes (2, 80, 30) at 90
        // degrees.
        PaneSizes[K] = FVector(2.0, FMath::Max(Size.X, Size.Y), FMath::Max(Size.Z, 30.0));
        FitBox(*PaneBoxes[K], P, 3.0);
        if (bOfPanel)
        {
            // A door's hit box stops under its window.
            if (bWide && P.Min.Z > Kept[Owner].Min.Z + 20.0)
            {
                Kept[Owner].Max.Z = P.Min.Z;
            }
            LowestGlass = FMath::Min(LowestGlass, P.Min.Z);
        }
        else if (K <= 1)
        {
            (K == 0 ? Windscreen : RearWindow) = P;
            LowestGlass = FMath::Min(LowestGlass, P.Min.Z);
        }
    }
    for (int32_t K = PaneCount; K < RBLCarPaneSlots; ++K)
    {
        Panes[K]->SetStaticMesh(nullptr);
        PanePanel[K] = -1;
        PaneBoxes[K]->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    }

    // Runs after the pane loop, which may have lowered the top of a door.
    for (int32_t I = 0; I < RBLCarPanelCount; ++I)
    {
        if (PanelMaxHits[I] > 0)
        {
            FitBox(*PanelBoxes[I], Kept[I], 4.0);
        }
    }

    const auto Present = [this](int32_t Panel) { return PanelMaxHits[Panel] > 0; };
    constexpr int32_t DoorFL = 0;
    constexpr int32_t DoorRL = 2;
    constexpr int32_t Hood = 4;
    // The floor: 28 high and 22 in from each side. Widths mirror Max.Y, which takes the body as
    // symmetric about Y = 0.
    FitBox(*BodyBoxes[0], B.Min.X + 20.0, B.Max.X - 20.0, -(B.Max.Y - 22.0), B.Max.Y - 22.0, B.Min.Z, B.Min.Z + 28.0,
           4.0);
    // The nose, from the front door's leading edge forward, or from 0.35 of the front length
    // without that door.
    FitBox(*BodyBoxes[1], Present(DoorFL) ? Kept[DoorFL].Max.X : 0.35 * B.Max.X, B.Max.X - 45.0, -(B.Max.Y - 6.0),
           B.Max.Y - 6.0, B.Min.Z + 5.0, Present(Hood) ? Kept[Hood].Min.Z + 6.0 : B.Min.Z + 60.0, 4.0);
    // The tail block ends at the rear door, on a two-door car at the back of the front door.
    const double RearEnd =
        Present(DoorRL) ? Kept[DoorRL].Min.X : (Present(DoorFL) ? Kept[DoorFL].Min.X : 0.3 * B.Min.X);
    FitBox(*BodyBoxes[2], B.Min.X + 45.0, RearEnd, -(B.Max.Y - 6.0), B.Max.Y - 6.0, B.Min.Z + 5.0, LowestGlass - 2.0,
           4.0);
    // The roof, 7 thick, from the middle of the rear window to just past the windscreen's rear
    // edge.
    FitBox(*BodyBoxes[3], RearWindow.IsValid() ? RearWindow.GetCenter().X : 0.6 * B.Min.X,
           Windscreen.IsValid() ? Windscreen.Min.X + 10.0 : 0.15 * B.Max.X, -(B.Max.Y - 30.0), B.Max.Y - 30.0,
           B.Max.Z - 7.0, B.Max.Z, 3.0);

    // Wheels from the kit, else from the body's bounds.
    const FRBLCarKitEntry* Entry = RBLLoadCarKit(KitName);
    WheelRadius = Entry ? Entry->WheelRadius : 35.f;
    UStaticMesh* WheelMesh = Load<UStaticMesh>(RBLCarAssets::WheelMesh(Model));
    const double HalfWidth = WheelMesh ? WheelMesh->GetBoundingBox().GetSize().Y * 0.5 + 2.0 : 22.0 * 0.5 + 2.0;
    for (int32_t I = 0; I < RBLCarWheelCount; ++I)
    {
        // Without a kit entry, wheels 0 and 1 sit in front and later ones behind, even numbers on
        // the negative Y side. A HalfLength of 200 puts them at X = 120 and -120.
        WheelBase[I] = Entry ? Entry->Wheels[I]
                             : FVector(HalfLength * (I < 2 ? 0.6 : -0.6), (B.Max.Y - 15.0) * (I % 2 == 0 ? -1.0 : 1.0),
                                       WheelRadius);
        Wheels[I]->SetStaticMesh(WheelMesh);
        // One mesh serves both sides, turned half round on the positive Y side.
        Wheels[I]->SetRelativeLocationAndRotation(WheelBase[I], FRotator(0.0, WheelBase[I].Y > 0.0 ? 180.0 : 0.0, 0.0));
        Wheels[I]->SetVisibility(WheelMesh != nullptr);
        const double Radius = FMath::Max(static_cast<double>(WheelRadius), 4.0);
        WheelBoxes[I]->SetRelativeLocation(WheelBase[I]);
        WheelBoxes[I]->SetBoxExtent(FVector(Radius, FMath::Max(HalfWidth, 4.0), Radius));
        WheelBoxes[I]->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
    }

    if (UMaterialInterface* ShadowMaterial = Load<UMaterialInterface>(RBLCarAssets::Material("M_RBL_Car_Shadow")))
    {
        Shadow->SetMaterial(0, ShadowMaterial);
        Shadow->SetRelativeLocation(FVector(0.0, 0.0, 3.0));
        Shadow->SetRelativeScale3D(FVector(HalfLength * 0.025, B.Max.Y * 0.026, 1.0));
        // Only the yaw is taken over, so the shadow lies flat even if the car is pitched or
        // rolled.
        Shadow->SetWorldRotation(FRotator(0.0, GetActorRotation().Yaw, 0.0));
        Shadow->SetVisibility(true);
    }

    // Absent panels start with 0 hits, the others with their full count.
    PanelHits = PanelMaxHits;
    PanelBroken.fill(false);
    for (int32_t K = 0; K < RBLCarPaneSlots; ++K)
    {
        PaneIntact[K] = K < PaneCount;
    }
}
