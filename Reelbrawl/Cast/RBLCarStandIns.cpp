/*
 * Builds simple car meshes from boxes and cylinders and registers them, with their materials and
 * sounds, under the car kit's asset paths. Materials come first because the meshes are written
 * with pointers to them. For each row of the shape table the shell is built and written, then
 * panels and panes are made one at a time, written as their own assets and also appended to a
 * growing whole-car mesh. Wheels are a separate mesh, except in the plain car, which gets them
 * built in. Parts meet because they derive their edges from the same shape fields, so moving an
 * edge in one function usually means moving its neighbour in another.
 */
#include "Cast/RBLCarStandIns.h"

#include "Cast/RBLCarKit.h"
#include "SceneFlow/RBLStandInContent.h"

#include "Physics/PhysicsModule.h"

#include "Audio/SoundAssets.h"

#include "World/AssetRegistry.h"
#include "World/Material.h"
#include "World/MeshBuilder.h"
#include "World/StaticMesh.h"

#include "Core/Quat.h"
#include "Core/StringUtil.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
namespace A = RBLCarAssets;

// Material slots of the car's meshes (the builder's sections).
enum ESlot : int32_t
{
    // The values serve both as the builder's section numbers and in the slot names, Slot0 to
    // Slot3, so renumbering changes the names in the written meshes.
    Paint = 0,  // the body colour
    Detail = 1, // trim, bays, seats, tyres
    Glass = 2,  // panes
    Rim = 3,
};

// The car's meshes: boxes and wheel discs gathered per material slot, texture coordinates from the
// car's side view (1 per metre).
class FCarMesh
{
public:
    FCarMesh() { Builder.SetPlanarUVScale(0.01f); }

    void Box(const FVector& Min, const FVector& Max, ESlot Slot) { Builder.SetSection(Slot).AddBoxMinMax(Min, Max); }

    // A box from A to B (its length), Width across in the car's Y and Thick across both.
    void Beam(const FVector& From, const FVector& To, double Width, double Thick, ESlot Slot)
    {
        // From and To must differ, since the axis is divided by its length to get the unit vector
        // the rotation needs. For a beam that runs only in X and Z the turn is about Y, so Width
        // stays across the car. The sedan's windscreen pillar runs from X 80, Z 98 to X 25, Z 142
        // and is about 70 cm long.
        const FVector Axis = To - From;
        const double Length = Axis.Size();
        const FQuat Turn = FQuat::FindBetweenNormals(FVector(1.0, 0.0, 0.0), Axis / Length);
        Builder.SetSection(Slot).AddBox((From + To) * 0.5, FVector(Length * 0.5, Width * 0.5, Thick * 0.5), Turn);
    }

    // A closed cylinder across the car's Y axis.
    void WheelDisc(const FVector& Center, double Radius, double HalfWidth, ESlot Slot, int Segments = 16)
    {
        Builder.SetSection(Slot).AddCylinder(Center + FVector(0.0, HalfWidth, 0.0),
                                             Center - FVector(0.0, HalfWidth, 0.0), Radius, Segments);
    }

    void Append(const FCarMesh& Other) { Builder.Append(Other.Builder); }

    // Writes the given slots in their order, each as a section with its material.
    void Write(UStaticMesh& Mesh, const std::vector<std::pair<ESlot, UMaterialInterface*>>& Materials) const
    {
        std::vector<FMeshBuilder::FSlot> Slots;
        for (const auto& [Slot, Material] : Materials)
        {
            Slots.push_back({Slot, Material, FName(FStringUtil::Printf("Slot%u", static_cast<uint32_t>(Slot)))});
        }
        Builder.WriteTo(Mesh, Slots);
    }

private:
    FMeshBuilder Builder;
};

// One model's shape, cm in the car's frame (X forward, Y right, Z up, origin on the ground).
struct FCarShape
{
    // Used as the key for the seat table and as the model part of the asset paths.
    const char* Model;
    // HalfL and HalfW are half sizes, so the sedan is 480 cm long and 198 cm wide before bumpers
    // and handles. The others are heights above the ground.
    double HalfL, HalfW, Roof, Sill, Belt, HoodZ;
    double WindBaseX, WindTopX; // windscreen from the belt line up to the roof
    // The doors share DoorSplitX: the front door reaches from it to FrontDoorMaxX, the rear door
    // from RearDoorMinX to it. The B pillar is centred on it.
    double FrontDoorMaxX, DoorSplitX, RearDoorMinX;
    bool bRearDoors;
    bool bSedanTrunk;           // a flat trunk lid; otherwise a tailgate across the back
    double TrunkZ;              // the trunk lid (sedan) or the tailgate's top
    // Read only where a rear window or a sedan trunk exists, so the Suv can leave both at 0.
    double RearTopX, RearBaseX; // rear window from the roof down (sedan and hatch)
    bool bRearWindow;
    bool bTrunkGlass;
    double WheelRadius;
    double WheelFrontX, WheelRearX, WheelY;
};

// The rows are filled by position, so a new field in FCarShape must be added at the same place in
// each row. The first row is also the one that becomes the plain car.
constexpr FCarShape Shapes[] = {
    {"Sedan", 240,  99, 148, 20,   98,   94,    80, 25,  78,   -22, -122,
     true,    true, 96, -95, -150, true, false, 35, 150, -140, 84},
    {"Suv", 228, 106, 178, 30, 114, 108, 95, 55, 92, -20, -130, true, false, 114, 0, 0, false, true, 40, 140, -140, 90},
    {"Hatch", 212,   96, 150,  20,   96,   92,    75, 20,  73,   -70, -70,
     false,   false, 96, -150, -205, true, false, 32, 135, -125, 81},
};

double RoofRear(const FCarShape& S)
{
    // Without a sloping rear window the roof runs on to the tailgate pillars: for the Suv -228 +
    // 12 = -216, while the sedan's roof stops at -95.
    return S.bRearWindow ? S.RearTopX : -S.HalfL + 12.0;
}

// Both sides of the car: Y mirrored.
template <class F> void BothSides(F&& Make)
{
    // Y points right, so -1 is the left side and 1 the right.
    Make(-1.0);
    Make(1.0);
}

FCarMesh MakeShell(const FCarShape& S)
{
    FCarMesh M;
    const double W = S.HalfW;
    M.Box({-S.HalfL, -40, S.Sill}, {S.HalfL, 40, S.Sill + 10}, Detail);
    // The floor plate; its top at Sill + 14 is where the engine bay and the seats begin.
    M.Box({-S.HalfL + 20, -(W - 4), S.Sill + 2}, {S.HalfL - 20, W - 4, S.Sill + 14}, Detail);
    // Engine bay and its fenders.
    M.Box({S.FrontDoorMaxX + 5, -(W - 6), S.Sill + 14}, {S.HalfL - 18, W - 6, S.HoodZ - 6}, Detail);
    M.Box({S.HalfL - 18, -(W - 20), S.Sill + 34}, {S.HalfL - 14, W - 20, S.HoodZ - 8}, Detail); // grille
    const double RearStart = S.bSedanTrunk ? -S.HalfL + 16 : -S.HalfL + 10;
    // The sedan's rear quarters stop 4 cm below TrunkZ, at 92, so that the 4 cm trunk lid from
    // MakePanel lies on top of them.
    const double RearTop = S.bSedanTrunk ? S.TrunkZ - 4 : S.Belt;
    // A three-door car has no rear doors to leave room for, so its side opening ends at the door
    // split instead.
    const double CabinRear = S.bRearDoors ? S.RearDoorMinX : S.DoorSplitX;
    BothSides(
        [&](double Side)
        {
            // Mirrors a span and swaps its ends so the smaller Y stays first, as the min and max
            // corners of a box require. For the sedan 94 to 99 becomes -99 to -94 on the left.
            const auto Y = [&](double A, double B) { return std::pair(Side < 0 ? -B : A, Side < 0 ? -A : B); };
            const auto [Y0, Y1] = Y(W - 5, W);
            M.Box({S.FrontDoorMaxX, Y0, S.Sill + 12}, {S.HalfL - 16, Y1, S.HoodZ - 4}, Paint);
            M.Box({RearStart, Y0, S.Sill + 12}, {CabinRear, Y1, RearTop}, Paint);
            const auto [R0, R1] = Y(W - 6, W);
            M.Box({CabinRear, R0, S.Sill}, {S.FrontDoorMaxX, R1, S.Sill + 12}, Paint); // rocker
            // Pillars: A at the windscreen, B between the doors, C at the back.
            M.Beam({S.WindBaseX, Side * (W - 8), S.Belt}, {S.WindTopX, Side * (W - 10), S.Roof - 6}, 6, 6, Paint);
            const auto [B0, B1] = Y(W - 6, W - 2);
            M.Box({S.DoorSplitX - 4, B0, S.Belt}, {S.DoorSplitX + 4, B1, S.Roof - 6}, Paint);
            if (S.bRearWindow)
            {
                M.Beam({S.RearTopX, Side * (W - 10), S.Roof - 6}, {S.RearBaseX, Side * (W - 8), RearTop}, 8, 6, Paint);
            }
            else
            {
                M.Box({-S.HalfL + 4, B0, S.Belt}, {-S.HalfL + 12, B1, S.Roof - 6}, Paint);
            }
            if (!S.bRearDoors)
            {
                // A three-door car's rear quarter below its side window.
                M.Box({-S.HalfL + 10, Y0, S.Sill + 12}, {S.DoorSplitX, Y1, S.Belt}, Paint);
            }
        });
    // The pillars end at Roof - 6, which is the underside of this slab.
    M.Box({RoofRear(S), -(W - 8), S.Roof - 6}, {S.WindTopX, W - 8, S.Roof}, Paint);
    M.Box({S.WindBaseX - 25, -(W - 12), S.Belt - 20}, {S.WindBaseX - 5, W - 12, S.Belt - 2}, Detail); // dash
    // Seats under the seat points of the seat table.
    if (const FRBLCarSeats* Seats = RBLFindCarSeats(S.Model))
    {
        for (int32_t I = 0; I < Seats->Count; ++I)
        {
            const FVector& P = Seats->Seats[I];
            // The cushion stands on the floor plate and ends 10 cm above the seat point. The
            // backrest starts at that height, rises 50 cm and overlaps the cushion by 2 cm in X.
            M.Box({P.X - 22, P.Y - 20, S.Sill + 14}, {P.X + 18, P.Y + 20, P.Z + 10}, Detail);
            M.Box({P.X - 30, P.Y - 20, P.Z + 10}, {P.X - 20, P.Y + 20, P.Z + 60}, Detail);
        }
    }
    return M;
}

FCarMesh MakeDoor(const FCarShape& S, double X0, double X1, double Side)
{
    FCarMesh M;
    const double W = S.HalfW;
    const double Y0 = Side < 0 ? -W : W - 5;
    const double Y1 = Side < 0 ? -W + 5 : W;
    // Pulled in by 1 cm at both ends, which leaves a 2 cm gap between the front and rear door. The
    // bottom edge is the top of the rocker in MakeShell.
    M.Box({X0 + 1, Y0, S.Sill + 12}, {X1 - 1, Y1, S.Belt}, Paint);
    // The handle sits 1.5 cm proud of the skin, so the left one has to start further out than -W.
    const double H0 = Side < 0 ? -W - 1.5 : W;
    M.Box({X1 - 24, H0, S.Belt - 14}, {X1 - 10, H0 + 1.5, S.Belt - 10}, Detail); // handle
    // The window frame above the door's skin.
    const double F0 = Side < 0 ? -W + 1 : W - 4;
    M.Box({X0 + 1, F0, S.Belt}, {X0 + 4, F0 + 3, S.Roof - 12}, Detail);
    // The top rail stops 20 cm short of the door's front edge, the same X at which MakePane ends
    // the front side window.
    M.Box({X0 + 1, F0, S.Roof - 14}, {X1 - 20, F0 + 3, S.Roof - 10}, Detail);
    return M;
}

FCarMesh MakePanel(const FCarShape& S, int32_t Panel)
{
    const double W = S.HalfW;
    FCarMesh M;
    switch (Panel)
    {
    // Even numbers are the left door and odd ones the right, front pair first. The index also goes
    // into the asset path, so reordering the cases would put the shapes under the wrong names.
    case 0:
        return MakeDoor(S, S.DoorSplitX, S.FrontDoorMaxX, -1.0);
    case 1:
        return MakeDoor(S, S.DoorSplitX, S.FrontDoorMaxX, 1.0);
    case 2:
        return MakeDoor(S, S.RearDoorMinX, S.DoorSplitX, -1.0);
    case 3:
        return MakeDoor(S, S.RearDoorMinX, S.DoorSplitX, 1.0);
    case 4:
        // The hood's underside at HoodZ - 4 is the top of the front fenders, 2 cm above the engine
        // bay block.
        M.Box({S.FrontDoorMaxX + 2, -(W - 3), S.HoodZ - 4}, {S.HalfL - 18, W - 3, S.HoodZ}, Paint);
        M.Box({S.HalfL - 40, -12, S.HoodZ}, {S.HalfL - 26, 12, S.HoodZ + 1.5}, Detail); // badge
        return M;
    case 5:
        if (S.bSedanTrunk)
        {
            M.Box({-S.HalfL + 18, -(W - 3), S.TrunkZ - 4}, {S.RearBaseX - 2, W - 3, S.TrunkZ}, Paint);
        }
        else
        {
            M.Box({-S.HalfL, -(W - 6), S.Sill + 14}, {-S.HalfL + 10, W - 6, S.TrunkZ}, Paint);
            if (S.bTrunkGlass)
            {
                // The tailgate's frame round its window.
                M.Box({-S.HalfL, -(W - 6), S.Roof - 12}, {-S.HalfL + 8, W - 6, S.Roof - 7}, Detail);
            }
        }
        M.Box({-S.HalfL - 1.5, -30, S.Belt - 26}, {-S.HalfL, 30, S.Belt - 16}, Detail); // plate
        return M;
    case 6:
        // The bumper reaches 2 cm past HalfL and its strip 1 cm more, so the sedan's front ends at
        // X 243.
        M.Box({S.HalfL - 16, -(W - 2), S.Sill + 8}, {S.HalfL + 2, W - 2, S.Sill + 38}, Paint);
        M.Box({S.HalfL + 2, -(W - 12), S.Sill + 18}, {S.HalfL + 3, W - 12, S.Sill + 24}, Detail);
        return M;
    default:
        // Also catches an index above 7, which would yield a second rear bumper; the loop in
        // RegisterModel relies on the panel count to stop in time.
        M.Box({-S.HalfL - 2, -(W - 2), S.Sill + 8}, {-S.HalfL + 16, W - 2, S.Sill + 38}, Paint);
        M.Box({-S.HalfL - 3, -(W - 12), S.Sill + 18}, {-S.HalfL - 2, W - 12, S.Sill + 24}, Detail);
        return M;
    }
}

bool HasPanel(const FCarShape& S, int32_t Panel)
{
    // Only the two rear doors depend on the model. The indices after them do not move up, so the
    // hood is panel 4 on the Hatch too.
    return S.bRearDoors || (Panel != 2 && Panel != 3);
}

bool HasPane(const FCarShape& S, int32_t Pane)
{
    switch (Pane)
    {
    case 1:
        // The rear window and the tailgate window depend on separate flags; in the table each
        // model sets just one of them.
        return S.bRearWindow;
    case 6:
        return S.bTrunkGlass;
    default:
        return true;
    }
}

FCarMesh MakePane(const FCarShape& S, int32_t Pane)
{
    FCarMesh M;
    const double W = S.HalfW;
    const auto Side = [&](double X0, double X1, double Sign)
    {
        // The glass is 2 cm thick and lies 2 cm inside the outer skin on both sides: -W + 2 to -W
        // + 4 on the left, W - 4 to W - 2 on the right.
        const double Y0 = Sign < 0 ? -W + 2 : W - 4;
        M.Box({X0, Y0, S.Belt + 2}, {X1, Y0 + 2, S.Roof - 16}, Glass);
    };
    const double RearBase = S.bSedanTrunk ? S.TrunkZ : S.Belt;
    switch (Pane)
    {
    case 0:
        // The beam's width runs across the car, so one sloping slab fills the windscreen: 2 * (99
        // - 12) = 174 cm for the sedan.
        M.Beam({S.WindBaseX, 0, S.Belt + 2}, {S.WindTopX, 0, S.Roof - 7}, 2 * (W - 12), 2, Glass);
        break;
    case 1:
        M.Beam({S.RearBaseX, 0, RearBase + 2}, {S.RearTopX, 0, S.Roof - 7}, 2 * (W - 12), 2, Glass);
        break;
    case 2:
        Side(S.DoorSplitX + 5, S.FrontDoorMaxX - 20, -1.0);
        break;
    case 3:
        Side(S.DoorSplitX + 5, S.FrontDoorMaxX - 20, 1.0);
        break;
    case 4:
        // Without rear doors the pane is measured from the back of the car: for the Hatch it runs
        // from -212 + 72 = -140 to -76, for the sedan from -114 to -28.
        Side(S.bRearDoors ? S.RearDoorMinX + 8 : -S.HalfL + 72, S.DoorSplitX - 6, -1.0);
        break;
    case 5:
        Side(S.bRearDoors ? S.RearDoorMinX + 8 : -S.HalfL + 72, S.DoorSplitX - 6, 1.0);
        break;
    default:
        // Fills the gap between the tailgate's top and its upper frame bar; on the Suv that is Z
        // 118 to 166.
        M.Box({-S.HalfL + 2, -(W - 14), S.TrunkZ + 4}, {-S.HalfL + 4, W - 14, S.Roof - 12}, Glass);
        break;
    }
    return M;
}

FCarMesh MakeWheel(const FCarShape& S)
{
    FCarMesh M;
    // Centred on the origin, so whoever places the mesh must lift it by WheelRadius to stand it on
    // the ground.
    M.WheelDisc(FVector::ZeroVector, S.WheelRadius, 11.0, Detail);
    // Slightly wider than the tyre, so the rim shows 0.6 cm outside it on both faces instead of
    // being hidden inside.
    M.WheelDisc(FVector::ZeroVector, S.WheelRadius * 0.55, 11.6, Rim, 10);
    return M;
}

struct FCarMaterials
{
    UMaterialInterface* Paint = nullptr;
    UMaterialInterface* Detail = nullptr;
    UMaterialInterface* Glass = nullptr;
    UMaterialInterface* Rim = nullptr;
};

FCarMaterials RegisterMaterials()
{
    const FLinearColor Paints[] = {
        {0.55f, 0.05f, 0.04f, 1.f}, {0.10f, 0.22f, 0.45f, 1.f}, {0.05f, 0.05f, 0.06f, 1.f},
        {0.80f, 0.80f, 0.78f, 1.f}, {0.08f, 0.28f, 0.12f, 1.f}, {0.85f, 0.62f, 0.08f, 1.f},
    };
    FCarMaterials Out;
    // The bound must match the number of paints above. Only the first paint is handed to the
    // meshes; the other five are just registered under their paths.
    for (int32_t I = 0; I < 6; ++I)
    {
        UMaterial* Paint = RBLMakeStandInMaterial(A::Paint(I), Paints[I]);
        if (Paint)
        {
            Paint->SetScalarParameterDefault("Roughness", 0.3f);
            Paint->SetScalarParameterDefault("Metallic", 0.6f);
        }
        if (I == 0)
        {
            Out.Paint = Paint;
        }
    }
    Out.Detail = RBLMakeStandInMaterial(A::Material("MI_RBL_Car_Detail"), FLinearColor(0.04f, 0.04f, 0.045f, 1.f));
    // The burnt and shadow materials are not used by the meshes here, so their results are dropped
    // and they are reached by path.
    RBLMakeStandInMaterial(A::Material("MI_RBL_Car_Paint_Burnt"), FLinearColor(0.06f, 0.045f, 0.035f, 1.f));
    RBLMakeStandInMaterial(A::Material("MI_RBL_Car_Detail_Burnt"), FLinearColor(0.02f, 0.018f, 0.016f, 1.f));
    RBLMakeStandInMaterial(A::Material("M_RBL_Car_Shadow"), FLinearColor(0.f, 0.f, 0.f, 1.f), BLEND_Translucent, 0.45f);
    Out.Glass = RBLMakeStandInMaterial(A::Material("MI_RBL_Car_Glass"), FLinearColor(0.25f, 0.32f, 0.36f, 1.f),
                                       BLEND_Translucent, 0.5f);
    Out.Rim = RBLMakeStandInMaterial(A::Material("MI_RBL_Car_Rim"), FLinearColor(0.55f, 0.56f, 0.58f, 1.f));
    return Out;
}

void WriteMesh(const std::string& Path, const FCarMesh& Mesh,
               const std::vector<std::pair<ESlot, UMaterialInterface*>>& Materials)
{
    // When no asset can be created the mesh is skipped and registration goes on with the next one.
    if (UStaticMesh* Asset = FAssetRegistry::CreateAsset<UStaticMesh>(Path))
    {
        Mesh.Write(*Asset, Materials);
    }
}

void RegisterModel(const FCarShape& S, const FCarMaterials& M, bool bAlsoPlainCar)
{
    const std::vector<std::pair<ESlot, UMaterialInterface*>> Body = {{Paint, M.Paint}, {Detail, M.Detail}};
    const std::vector<std::pair<ESlot, UMaterialInterface*>> Whole = {
        {Paint, M.Paint}, {Detail, M.Detail}, {Glass, M.Glass}};
    FCarMesh All = MakeShell(S);
    // Must be written before the loops below, because they append the panels and panes to this
    // same mesh.
    WriteMesh(A::BodyMesh(S.Model), All, Body);
    for (int32_t Panel = 0; Panel < RBLCarPanelCount; ++Panel)
    {
        if (!HasPanel(S, Panel))
        {
            continue;
        }
        const FCarMesh Part = MakePanel(S, Panel);
        All.Append(Part);
        const std::string Path = A::PanelMesh(S.Model, Panel);
        WriteMesh(Path, Part, Body);
        // Doors, hood and trunk break into chunks; the bumpers fly off whole.
        if (Panel < 6)
        {
            // Called after the mesh has been written under the same path.
            FPhysicsModule::RegisterBreakableMesh(Path, 6);
        }
    }
    for (int32_t Pane = 0; Pane < RBLCarPaneNames; ++Pane)
    {
        if (HasPane(S, Pane))
        {
            const FCarMesh Part = MakePane(S, Pane);
            All.Append(Part);
            WriteMesh(A::PaneMesh(S.Model, Pane), Part, {{Glass, M.Glass}});
        }
    }
    // Written before the wheels are added, so the whole-car mesh has none and the separate wheel
    // mesh goes with it.
    WriteMesh(A::WholeMesh(S.Model), All, Whole);
    const FCarMesh Wheel = MakeWheel(S);
    WriteMesh(A::WheelMesh(S.Model), Wheel, {{Detail, M.Detail}, {Rim, M.Rim}});

    if (bAlsoPlainCar)
    {
        // The plain car: the whole car with its wheels in one mesh.
        for (const FVector At :
             {FVector(S.WheelFrontX, -S.WheelY, S.WheelRadius), FVector(S.WheelFrontX, S.WheelY, S.WheelRadius),
              FVector(S.WheelRearX, -S.WheelY, S.WheelRadius), FVector(S.WheelRearX, S.WheelY, S.WheelRadius)})
        {
            // The centre height equals the radius, so the wheels touch the ground. They are plain
            // discs without rims, since the slot list of this mesh has no Rim entry.
            All.WheelDisc(At, S.WheelRadius, 11.0, Detail);
        }
        WriteMesh(A::DefaultCarMesh, All, Whole);
    }
}

void RegisterSounds()
{
    const FRBLStandInSound Sounds[] = {
        {A::DriftSound, ESoundStandInKind::Sweep, 0.9f, 1900.f, 1500.f, 2.5f, 0.8f, 0.6f},
        {A::CrashSound, ESoundStandInKind::NoiseBurst, 0.7f, 0.f, 0.f, 6.f, 0.45f, 0.85f},
    };
    RBLRegisterStandInSounds(Sounds, 611);
}
} // namespace

void RBLRegisterCarStandIns()
{
    const FCarMaterials Materials = RegisterMaterials();
    for (const FCarShape& Shape : Shapes)
    {
        // Compares addresses to pick the first row, so the loop has to take Shape by reference;
        // with a copy the plain car would not be made.
        RegisterModel(Shape, Materials, &Shape == &Shapes[0]);
    }
    RegisterSounds();
}
