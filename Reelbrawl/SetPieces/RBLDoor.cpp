/*
 * Assembles a door of a given style and size from a fixed pool of components that the constructor
 * creates once. BuildFromKit can run again on the same door: it clears the pool, looks up the
 * style, chooses between kit meshes and plain boxes, and calls the layout for the style's motion
 * kind. The layouts place the two pivots and fill the leaves through AddPiece and PlaceKitLeaf.
 * The resulting leaf sizes then scale the break chunks, and the finished state goes to ResetDoor.
 */
#include "SetPieces/RBLDoor.h"

#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLDoorKit.h"
#include "SetPieces/RBLDoorStyle.h"
#include "SetPieces/RBLEdgeGlass.h"
#include "SetPieces/RBLGlassBudget.h"
#include "SetPieces/RBLSetPieceAssets.h"

#include "Physics/BlastMesh.h"
#include "Physics/BlastMeshComponent.h"

#include "Audio/SoundBase.h"

#include "World/AssetRegistry.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/MaterialInterface.h"
#include "World/SceneComponent.h"
#include "World/SoftObjectPath.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"

#include "Core/CommandLine.h"
#include "Core/Parse.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace A = RBLSetPieceAssets;

// PieceTag marks the parts that form the door's look: the boxes in a plain door, the leaf meshes
// in a kit door. SolidTag marks the boxes that fill the body of a leaf in both cases.
const FName PieceTag("RBLDoorPiece");
const FName SolidTag("RBLDoorSolid");

// Held in a function static of the constructor, so the loads run once, when the first door is
// constructed. The sounds are ordered wood, metal, glass.
struct FDoorAssets
{
    UStaticMesh* Cube = LoadObject<UStaticMesh>(nullptr, A::Cube);
    UStaticMesh* Edges = LoadObject<UStaticMesh>(nullptr, A::GlassEdgesMesh);
    UMaterialInterface* Flat = LoadObject<UMaterialInterface>(nullptr, A::Flat);
    std::array<USoundBase*, 3> Sounds = {LoadObject<USoundBase>(nullptr, A::BreakWood),
                                         LoadObject<USoundBase>(nullptr, A::BreakMetal),
                                         LoadObject<USoundBase>(nullptr, A::BreakGlass)};
};

// Boxes start hidden and without collision, so pool members that a style does not use stay out of
// the scene. A null material leaves the mesh its own.
void SetUpBox(UStaticMeshComponent& Box, UStaticMesh* Mesh, UMaterialInterface* Material)
{
    Box.SetStaticMesh(Mesh);
    Box.SetMobility(EComponentMobility::Movable);
    Box.SetCollisionProfileName(FName("NoCollision"));
    Box.SetCastShadow(false);
    Box.SetCanEverAffectNavigation(false);
    Box.SetVisibility(false);
    if (Material)
    {
        Box.SetMaterial(0, Material);
    }
}
} // namespace

ARBLDoor::ARBLDoor()
{
    static const FDoorAssets Assets;
    PrimaryActorTick.bCanEverTick = true;
    PrimaryActorTick.bStartWithTickEnabled = false;
    CubeMesh = Assets.Cube;
    FlatMaterial = Assets.Flat;
    BreakSounds = Assets.Sounds;
    ChunkScale.fill(FVector(1.0));

    Root = CreateDefaultSubobject<USceneComponent>("Root");
    SetRootComponent(Root);
    PivotA = CreateDefaultSubobject<USceneComponent>("PivotA");
    PivotA->SetupAttachment(Root);
    PivotB = CreateDefaultSubobject<USceneComponent>("PivotB");
    PivotB->SetupAttachment(Root);
    USceneComponent* Pivots[2] = {PivotA, PivotB};

    for (int32_t I = 0; I < NumPieces; ++I)
    {
        Pieces[I] = CreateDefaultSubobject<UStaticMeshComponent>(FName(FStringUtil::Printf("Piece%d", I)));
        // Even pieces hang on PivotA and odd ones on PivotB for good. AddPiece relies on this
        // split when it steps through the pool by two.
        Pieces[I]->SetupAttachment(Pivots[I % 2]);
        SetUpBox(*Pieces[I], CubeMesh, FlatMaterial);
    }
    for (int32_t I = 0; I < NumChunks; ++I)
    {
        Chunks[I] = CreateDefaultSubobject<UStaticMeshComponent>(FName(FStringUtil::Printf("Chunk%d", I)));
        Chunks[I]->SetupAttachment(Root);
        SetUpBox(*Chunks[I], CubeMesh, FlatMaterial);
    }
    for (int32_t I = 0; I < 2; ++I)
    {
        LeafMeshes[I] = CreateDefaultSubobject<UStaticMeshComponent>(FName(FStringUtil::Printf("LeafMesh%d", I)));
        LeafMeshes[I]->SetupAttachment(Pivots[I]);
        SetUpBox(*LeafMeshes[I], CubeMesh, FlatMaterial);

        UBlastMeshComponent* Blast =
            CreateDefaultSubobject<UBlastMeshComponent>(FName(FStringUtil::Printf("BlastLeaf%d", I)));
        // Attached to the root and not to a pivot, so the fracture mesh does not swing or slide
        // along with the leaf.
        Blast->SetupAttachment(Root);
        Blast->SetVisibility(false);
        Blast->SetCastShadow(false);
        Blast->PrimaryComponentTick.bStartWithTickEnabled = false;
        Blast->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        Blast->SetCollisionObjectType(ECC_PhysicsBody);
        // Ignoring everything has to come first, as it would wipe the two blocks below. Once
        // collision is turned on, the fragments meet only static and dynamic world objects, not
        // characters or other physics bodies.
        Blast->SetCollisionResponseToAllChannels(ECR_Ignore);
        Blast->SetCollisionResponseToChannel(ECC_WorldStatic, ECR_Block);
        Blast->SetCollisionResponseToChannel(ECC_WorldDynamic, ECR_Block);
        Blast->SetCanEverAffectNavigation(false);
        Blast->ComponentTags.push_back(FName("NoEditBounds"));
        BlastLeaves[I] = Blast;

        PaneSolids[I] = CreateDefaultSubobject<UStaticMeshComponent>(FName(FStringUtil::Printf("PaneSolid%d", I)));
        PaneSolids[I]->SetupAttachment(Pivots[I]);
        SetUpBox(*PaneSolids[I], CubeMesh, FlatMaterial);
        PaneEdges[I] = CreateDefaultSubobject<UStaticMeshComponent>(FName(FStringUtil::Printf("PaneEdge%d", I)));
        PaneEdges[I]->SetupAttachment(Pivots[I]);
        // No material is passed, so the edge mesh keeps its own.
        SetUpBox(*PaneEdges[I], Assets.Edges, nullptr);
        PaneShards[I] = CreateDefaultSubobject<URBLEdgeGlass>(FName(FStringUtil::Printf("PaneShards%d", I)));
        PaneShards[I]->SetupAttachment(Pivots[I]);
    }
}

void ARBLDoor::BeginPlay()
{
    Super::BeginPlay();
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->RegisterActor(this);
    }
}

// Slot is created on first use and kept, so a rebuild recolours the same instance instead of
// making a new one. Without the flat material it stays null, and AddPiece then leaves the box's
// material as it is.
void ARBLDoor::ApplyStyleMaterial(UMaterialInstanceDynamic*& Slot, const FLinearColor& Color, float Metallic,
                                  float Roughness)
{
    if (!Slot)
    {
        if (!FlatMaterial)
        {
            return;
        }
        Slot = UMaterialInstanceDynamic::Create(FlatMaterial, this);
    }
    if (Slot)
    {
        Slot->SetVectorParameterValue("Color", Color);
        Slot->SetScalarParameterValue("Roughness", Roughness);
        Slot->SetScalarParameterValue("Metallic", Metallic);
    }
}

// Takes the next free box of one side's pivot and sets its place and size relative to that pivot.
// The result depends on bUseKit, which must be settled before a layout runs.
void ARBLDoor::AddPiece(int32_t Side, const FVector& Location, const FVector& Size, UMaterialInterface* Material,
                        bool bSolid)
{
    // The kit mesh already shows trim and accents, so only the solid boxes are still placed, and
    // those stay hidden.
    if (!bSolid && bUseKit)
    {
        return;
    }
    const int32_t Index = NextPiece[Side];
    // When a side has used up its half of the pool, further boxes are dropped without notice; a
    // layout with more parts needs a larger NumPieces.
    if (Index >= NumPieces)
    {
        return;
    }
    // Side 0 uses pieces 0, 2, 4 and side 1 uses 1, 3, 5, which keeps each box on its own pivot.
    NextPiece[Side] += 2;
    UStaticMeshComponent* Piece = Pieces[Index];
    Piece->SetRelativeLocation(Location);
    // The cube counts as 100 units along each edge: a size of (5, 98, 208) gives a scale of (0.05,
    // 0.98, 2.08).
    Piece->SetRelativeScale3D(Size / 100.0);
    Piece->SetVisibility(!bUseKit);
    if (Material)
    {
        Piece->SetMaterial(0, Material);
    }
    if (!bUseKit)
    {
        Piece->ComponentTags.push_back(PieceTag);
    }
    if (bSolid)
    {
        Piece->ComponentTags.push_back(SolidTag);
    }
}

void ARBLDoor::PlaceKitLeaf(int32_t Leaf, UStaticMesh* Mesh, const FVector& Location, const FVector& Scale)
{
    UStaticMeshComponent* Component = LeafMeshes[Leaf];
    Component->SetStaticMesh(Mesh);
    // Removes the flat material that SetUpBox put on the leaf, which would otherwise cover the kit
    // mesh's own first material.
    Component->EmptyOverrideMaterials();
    Component->SetRelativeLocation(Location);
    Component->SetRelativeScale3D(Scale);
    Component->ComponentTags.push_back(PieceTag);
}

void ARBLDoor::BuildFromKit(const std::string& InStyleName, int32_t InWidth, int32_t InHeight, float InThickness,
                            int32_t InSeed)
{
    StyleName = InStyleName;
    Thickness = InThickness;
    Seed = InSeed;
    // Sizes below 60 are raised to 60, so the layouts, which subtract fixed margins, do not end up
    // with negative lengths for the main leaf boxes.
    Width = static_cast<float>(std::max(InWidth, 60));
    Height = static_cast<float>(std::max(InHeight, 60));
    const FRBLDoorStyle* Style = RBLFindDoorStyle(StyleName);
    MotionKind = Style ? Style->MotionKind : 0;

    for (UStaticMeshComponent* Piece : Pieces)
    {
        Piece->SetVisibility(false);
        // The tags are appended during layout, so they have to be emptied here. A leaf tag left
        // from an earlier style would also be counted in the search for fracture twins below.
        Piece->ComponentTags.clear();
        Piece->SetCollisionProfileName(FName("NoCollision"));
    }
    for (UStaticMeshComponent* Leaf : LeafMeshes)
    {
        Leaf->SetVisibility(false);
        Leaf->ComponentTags.clear();
        Leaf->SetStaticMesh(CubeMesh);
    }
    NextPiece = {0, 1};
    bUseKit = false;
    for (int32_t I = 0; I < 2; ++I)
    {
        bPaneExists[I] = false;
        bPaneIntact[I] = false;
        PaneSize[I] = FVector::ZeroVector;
        PaneEdges[I]->SetVisibility(false);
        PaneSolids[I]->SetVisibility(false);
        PaneSolids[I]->SetCollisionProfileName(FName("NoCollision"));
        PaneShards[I]->ClearShards();
    }
    // An unknown style leaves a door with no visible parts and no panes; the reset still runs on
    // that empty state.
    if (!Style)
    {
        ResetDoor();
        return;
    }

    MaxHitPoints = Style->HitPoints;
    BreakMaterial = Style->BreakMaterial;
    ApplyStyleMaterial(LeafMID, Style->LeafColor, Style->Metallic, Style->Roughness);
    ApplyStyleMaterial(AccentMID, Style->AccentColor, 0.5f * Style->Metallic, Style->Roughness);
    ApplyStyleMaterial(TrimMID, Style->TrimColor, 0.5f * Style->Metallic, Style->Roughness);

    const FRBLDoorKitEntry* Kit = nullptr;
    UStaticMesh* LeafA = nullptr;
    UStaticMesh* LeafB = nullptr;
    // The tilting bar has no kit form, and the RBLBlockDoors command line switch forces plain
    // boxes for every style.
    if (MotionKind != 5 && !FParse::Param(FCommandLine::Get(), "RBLBlockDoors"))
    {
        Kit = RBLLoadDoorKit(StyleName);
    }
    if (Kit)
    {
        LeafA = LoadObject<UStaticMesh>(nullptr, Kit->Leaf);
        if (LeafA && !Kit->LeafB.empty())
        {
            LeafB = LoadObject<UStaticMesh>(nullptr, Kit->LeafB);
        }
    }
    // A kit counts only if its main leaf mesh loads. Clearing Kit otherwise lets the layouts test
    // that one pointer and rely on LeafA; LeafB may still be null, in which case LeafA is
    // mirrored.
    bUseKit = LeafA != nullptr;
    if (!bUseKit)
    {
        Kit = nullptr;
    }

    UMaterialInterface* Sheen = RBLGetGlassSheen(this);
    bHasSheen = Sheen != nullptr;
    // Brings both pivots back to the closed pose, since the layouts set only their locations and
    // an earlier motion would otherwise carry over.
    PivotA->SetRelativeScale3D(FVector(1.0));
    PivotB->SetRelativeScale3D(FVector(1.0));
    PivotA->SetRelativeRotation(FQuat::Identity);
    PivotB->SetRelativeRotation(FQuat::Identity);

    // Width of each kit leaf, with the sign giving the side of the pivot it extends to. Zero means
    // that no kit leaf was placed there.
    std::array<float, 2> LeafOffset{0.f, 0.f};
    float LeafHeight = 0.f;
    // Kinds 1 and 2 are double and single swing doors, 3 slides, 4 rolls up and 5 tilts. Any other
    // kind places nothing.
    switch (MotionKind)
    {
    case 1:
    case 2:
        LayoutSwing(Kit, LeafA, LeafB, Sheen, LeafOffset, LeafHeight);
        break;
    case 3:
        LayoutSlide(Kit, LeafA, LeafB, LeafOffset, LeafHeight);
        break;
    case 4:
        LayoutRoll(Kit, LeafA, LeafOffset, LeafHeight);
        break;
    case 5:
        LayoutTilt();
        break;
    default:
        break;
    }

    for (int32_t J = 0; J < NumChunks; ++J)
    {
        UStaticMesh* PieceMesh = nullptr;
        if (Kit)
        {
            // A kit with one column of pieces serves two chunks with each piece, one per leaf:
            // chunks 0 and 1 take piece 0, chunks 2 and 3 take piece 1.
            const size_t P = Kit->Columns == 1 ? static_cast<size_t>(J / 2) : static_cast<size_t>(J);
            if (P < Kit->Pieces.size() && !Kit->Pieces[P].empty())
            {
                PieceMesh = LoadObject<UStaticMesh>(nullptr, Kit->Pieces[P]);
            }
        }
        bChunkFromKit[J] = PieceMesh != nullptr;
        if (PieceMesh)
        {
            // Odd chunks use the second leaf's width if there is one, else the first's. With
            // offsets of 100 and -100 and a kit width of 50, chunk 0 is scaled by 2 and chunk 1 by
            // -2, which mirrors it.
            const float L = Kit->Columns == 1 && LeafOffset[J % 2] != 0.f ? LeafOffset[J % 2] : LeafOffset[0];
            Chunks[J]->SetStaticMesh(PieceMesh);
            Chunks[J]->EmptyOverrideMaterials();
            ChunkScale[J] = FVector(1.0, L / Kit->Width, LeafHeight / Kit->Height);
        }
        else
        {
            Chunks[J]->SetStaticMesh(CubeMesh);
            Chunks[J]->SetMaterial(0, LeafMID);
            ChunkScale[J] = FVector(1.0);
        }
    }

    // Kit leaves fracture through their twins only when every kit leaf has one (mirrored leaves none).
    BlastAssets = {nullptr, nullptr};
    int32_t Wanted = 0;
    int32_t Found = 0;
    for (int32_t I = 0; I < 2; ++I)
    {
        UStaticMeshComponent* Leaf = LeafMeshes[I];
        const UStaticMesh* Mesh = Leaf->GetStaticMesh();
        if (!Leaf->ComponentHasTag(PieceTag) || !Mesh)
        {
            continue;
        }
        ++Wanted;
        if (Leaf->GetRelativeScale3D().Y > 0.0)
        {
            // The twin is found by name alone: a leaf mesh called SM_Leaf needs an asset
            // BM_SM_Leaf in the blast folder.
            const std::string Name = Mesh->GetName();
            UBlastMesh* Twin = LoadObject<UBlastMesh>(
                nullptr, FStringUtil::Printf("%sBM_%s.BM_%s", A::BlastFolder, Name.c_str(), Name.c_str()));
            if (Twin && Twin->IsValidBlastMesh())
            {
                BlastAssets[I] = Twin;
                ++Found;
            }
        }
    }
    // A double door that mirrors LeafA wants 2 and finds at most 1, so both are dropped and the
    // two leaves break in the same way. A plain door has no tagged leaf mesh and stays at 0 of 0.
    if (Found < Wanted)
    {
        BlastAssets = {nullptr, nullptr};
    }
    ResetDoor();
}

// Hinges sit at the outer edges and S points from the hinge into the opening. At a width of 200,
// two leaves are 99 long and leave 2 between them, while a single leaf is 198 long and leaves 2 at
// its free edge.
void ARBLDoor::LayoutSwing(const FRBLDoorKitEntry* Kit, UStaticMesh* LeafA, UStaticMesh* LeafB,
                           UMaterialInterface* Sheen, std::array<float, 2>& OutLeafOffset, float& OutLeafHeight)
{
    const double W = Width;
    const double H = Height;
    const double T = Thickness;
    const bool bTwo = MotionKind == 1;
    const double L = bTwo ? W / 2.0 - 1.0 : W - 2.0;
    PivotA->SetRelativeLocation(FVector(-T, -W / 2.0, 0.0));
    PivotB->SetRelativeLocation(FVector(-T, W / 2.0, 0.0));
    // A kit brings its own opening, so that the pane fits the hole in its mesh. The values are
    // fractions of leaf length, counted from the hinge, and of door height.
    const FRBLGlassOpening Opening = Kit ? Kit->Glass : RBLDefaultGlassOpening(StyleName, MotionKind);
    const bool bWindow = FStringUtil::EqualsIgnoreCase(StyleName, "Window");
    for (int32_t Leaf = 0; Leaf < (bTwo ? 2 : 1); ++Leaf)
    {
        const double S = Leaf == 0 ? 1.0 : -1.0;
        if (Kit)
        {
            const bool bMeshB = S < 0.0 && LeafB;
            UStaticMesh* Mesh = bMeshB ? LeafB : LeafA;
            // The second leaf is LeafA flipped by a negative scale, unless LeafB exists. LeafB is
            // placed unflipped, so it must itself extend towards negative Y.
            const double ScaleY = (S < 0.0 && !bMeshB ? -1.0 : 1.0) * L / Kit->Width;
            PlaceKitLeaf(Leaf, Mesh, FVector(0.0, 0.0, 0.5), FVector(1.0, ScaleY, (H - 1.0) / Kit->Height));
            OutLeafOffset[Leaf] = static_cast<float>(S * L);
            OutLeafHeight = static_cast<float>(H - 1.0);
        }
        if (Opening.bGlass)
        {
            const double X0 = Opening.X0 * L;
            const double X1 = Opening.X1 * L;
            const double Y0 = Opening.Y0 * H;
            const double Y1 = Opening.Y1 * H;
            // Four solid boxes frame the pane: below, above, hinge side and free side. For a
            // height of 200 and a pane from 100 to 180, the lower box runs from 1 to 100 and the
            // upper from 180 to 199.
            AddPiece(Leaf, FVector(0.0, S * L / 2.0, (Y0 + 1.0) / 2.0), FVector(5.0, L, Y0 - 1.0), LeafMID, true);
            AddPiece(Leaf, FVector(0.0, S * L / 2.0, (Y1 + H - 1.0) / 2.0), FVector(5.0, L, H - 1.0 - Y1), LeafMID,
                     true);
            AddPiece(Leaf, FVector(0.0, S * X0 / 2.0, (Y0 + Y1) / 2.0), FVector(5.0, X0, Y1 - Y0), LeafMID, true);
            AddPiece(Leaf, FVector(0.0, S * (X1 + L) / 2.0, (Y0 + Y1) / 2.0), FVector(5.0, L - X1, Y1 - Y0), LeafMID,
                     true);
            const FVector PaneCenter(0.0, S * (X0 + X1) / 2.0, (Y0 + Y1) / 2.0);
            PaneSolids[Leaf]->SetRelativeLocation(PaneCenter);
            PaneSolids[Leaf]->SetRelativeScale3D(FVector(2.0, X1 - X0, Y1 - Y0) / 100.0);
            if (Sheen)
            {
                PaneSolids[Leaf]->SetMaterial(0, Sheen);
            }
            PaneEdges[Leaf]->SetRelativeLocation(PaneCenter);
            // The edge mesh is stretched only in width and height; its thickness stays as
            // modelled, unlike the pane box, which is scaled down to 2.
            PaneEdges[Leaf]->SetRelativeScale3D(FVector(1.0, (X1 - X0) / 100.0, (Y1 - Y0) / 100.0));
            PaneShards[Leaf]->SetRelativeLocation(PaneCenter);
            bPaneExists[Leaf] = true;
            PaneSize[Leaf] = FVector(2.0, X1 - X0, Y1 - Y0);
            // A sill whose top meets the pane's lower edge. It is 3 longer than the pane at each
            // end and stands 0.75 out from both faces of the leaf.
            AddPiece(Leaf, FVector(0.0, S * (X0 + X1) / 2.0, Y0 - 2.5), FVector(6.5, X1 - X0 + 6.0, 5.0), AccentMID,
                     false);
        }
        else
        {
            AddPiece(Leaf, FVector(0.0, S * L / 2.0, H / 2.0), FVector(5.0, L, H - 2.0), LeafMID, true);
        }
        if (!bWindow)
        {
            AddPiece(Leaf, FVector(0.0, S * L / 2.0, 12.0), FVector(6.5, 0.94 * L, 20.0), TrimMID, false);
        }
        // Sits 9 from the free edge and touches only the positive X face: it spans 2.5 to 7.5 in
        // X, and the leaf ends at 2.5.
        AddPiece(Leaf, FVector(5.0, S * (L - 9.0), 104.0), FVector(5.0, 4.0, 18.0), TrimMID, false);
    }
}

// Both pivots stand in the middle and the leaves reach outwards from there, so a leaf opens by
// moving its pivot sideways. At a width of 200 each leaf is 99.5 long, which leaves 0.5 at the
// outer edges.
void ARBLDoor::LayoutSlide(const FRBLDoorKitEntry* Kit, UStaticMesh* LeafA, UStaticMesh* LeafB,
                           std::array<float, 2>& OutLeafOffset, float& OutLeafHeight)
{
    const double W = Width;
    const double H = Height;
    const double L = W / 2.0 - 0.5;
    PivotA->SetRelativeLocation(FVector(-Thickness, 0.0, 0.0));
    PivotB->SetRelativeLocation(FVector(-Thickness, 0.0, 0.0));
    for (int32_t Leaf = 0; Leaf < 2; ++Leaf)
    {
        const double S = Leaf == 0 ? -1.0 : 1.0;
        AddPiece(Leaf, FVector(0.0, S * L / 2.0, H / 2.0), FVector(5.0, L, H - 2.0), LeafMID, true);
        AddPiece(Leaf, FVector(0.0, S * L / 2.0, 0.45 * H), FVector(6.0, 0.9 * L, 8.0), AccentMID, false);
        AddPiece(Leaf, FVector(0.0, 2.0 * S, H / 2.0), FVector(6.0, 3.0, H - 6.0), TrimMID, false);
        if (Kit)
        {
            // LeafB is again the mesh for the negative Y side, but here that is leaf 0, not leaf 1
            // as in LayoutSwing.
            const bool bMeshB = S < 0.0 && LeafB;
            UStaticMesh* Mesh = bMeshB ? LeafB : LeafA;
            const double ScaleY = (S < 0.0 && !bMeshB ? -1.0 : 1.0) * L / Kit->Width;
            PlaceKitLeaf(Leaf, Mesh, FVector(0.0, 0.0, 1.0), FVector(1.0, ScaleY, (H - 2.0) / Kit->Height));
            OutLeafOffset[Leaf] = static_cast<float>(S * L);
            OutLeafHeight = static_cast<float>(H - 2.0);
        }
    }
}

void ARBLDoor::LayoutRoll(const FRBLDoorKitEntry* Kit, UStaticMesh* LeafA, std::array<float, 2>& OutLeafOffset,
                          float& OutLeafHeight)
{
    const double W = Width;
    const double H = Height;
    // Both pivots share one point at the top and the curtain hangs below it, so all heights are
    // negative. The parts are split between the sides to share the pool, so the two pivots have to
    // move together.
    PivotA->SetRelativeLocation(FVector(-Thickness, 0.0, H));
    PivotB->SetRelativeLocation(FVector(-Thickness, 0.0, H));
    AddPiece(0, FVector(0.0, 0.0, -H / 2.0), FVector(5.0, W - 2.0, H), LeafMID, true);
    AddPiece(1, FVector(0.0, 0.0, -H / 4.0), FVector(6.0, W - 2.0, 3.0), TrimMID, false);
    AddPiece(0, FVector(0.0, 0.0, -H / 2.0), FVector(6.0, W - 2.0, 3.0), TrimMID, false);
    AddPiece(1, FVector(0.0, 0.0, -3.0 * H / 4.0), FVector(6.0, W - 2.0, 3.0), TrimMID, false);
    AddPiece(1, FVector(0.0, 0.0, 5.0 - H), FVector(7.0, W - 2.0, 10.0), AccentMID, false);
    if (Kit)
    {
        // The kit mesh starts at its lower corner, hence the shift by half the width and the full
        // height. Only the first offset is set, so all chunks take their width from it.
        PlaceKitLeaf(0, LeafA, FVector(0.0, -(W - 2.0) / 2.0, -H),
                     FVector(1.0, (W - 2.0) / Kit->Width, H / Kit->Height));
        OutLeafOffset[0] = static_cast<float>(W - 2.0);
        OutLeafHeight = static_cast<float>(H);
    }
}

// A barrier bar that starts at its pivot, 96 above the floor. At a width of 400 it reaches from 0
// to 390, with bands centred at 95, 195 and 295 that stand out by 0.5 all round; the middle one
// goes to side 0 to share the pool.
void ARBLDoor::LayoutTilt()
{
    const double W = Width;
    PivotA->SetRelativeLocation(FVector(-Thickness, -W / 2.0, 96.0));
    PivotB->SetRelativeLocation(FVector(-Thickness, -W / 2.0, 96.0));
    AddPiece(0, FVector(0.0, W / 2.0 - 5.0, 0.0), FVector(8.0, W - 10.0, 10.0), LeafMID, true);
    for (int32_t J = 1; J <= 3; ++J)
    {
        AddPiece(J % 2 == 1 ? 1 : 0, FVector(0.0, J * W / 4.0 - 5.0, 0.0), FVector(9.0, 16.0, 11.0), TrimMID, false);
    }
}
