#pragma once

#include "World/Actor.h"

#include "Core/Vector.h"

#include <array>
#include <cstdint>
#include <string>

class UBlastMesh;
class UBlastMeshComponent;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class UPrimitiveComponent;
class URBLEdgeGlass;
class USceneComponent;
class USoundBase;
class UStaticMesh;
class UStaticMeshComponent;
struct FPhysicsBody;

// The flight of one plain chunk of a broken door, which the door moves itself (world space).
struct FRBLDoorChunkMotion
{
    FVector Velocity = FVector::ZeroVector;        // cm/s
    FVector AngularVelocity = FVector::ZeroVector; // degrees/s added to pitch, yaw and roll
    bool bActive = false;
    float FloorZ = 0.f; // where it lands: the door root's height + 3
};

// The breakable door, window, gate, lift door, roller shutter or barrier arm of a doorway. The
// entrance and the shut door frame spawn one and build it from a style of the style table, with real
// leaf meshes, glass and break pieces when the door kit ("RBL/Data/DoorKit.json") names the style;
// otherwise it is made of scaled cubes. The root stands at the middle of the doorway's floor line, X
// through the doorway, Y across, Z up; up to two leaves hang on PivotA (at -Y) and PivotB (+Y), 5 cm
// thick. In play it knocks open and closes again, keeps clear of the cast in a swing's way, rattles
// and loses hit points, shatters panes, and breaks: its leaves fracture into physics chunks (kit
// leaves with fractured twins) or give way to eight slabs (three for the arm) that the door flies
// itself and lays flat. Everything runs in the scene's time (the door registers with the time
// subsystem) and the door ticks only while something about it moves. Its owner calls ResetDoor for
// every take.
class ARBLDoor : public AActor
{
public:
    using Super = AActor;

    static constexpr int32_t NumPieces = 16;
    static constexpr int32_t NumChunks = 8;

    ARBLDoor();

    void BeginPlay() override;
    void Tick(float DeltaSeconds) override;

    // Builds the door from scratch: style StyleName (a row of the style table; no row: an empty,
    // inert door), a doorway of Width x Height cm (60 at least), pivots Thickness cm behind the root,
    // Seed for the panes and the chunks. Ends with ResetDoor.
    void BuildFromKit(const std::string& InStyleName, int32_t InWidth, int32_t InHeight, float InThickness,
                      int32_t InSeed);
    // Closed, whole, solid and still for a new take.
    void ResetDoor();

    // Opens the door Delay seconds from now for at least Seconds + 0.4; nothing for an inert or
    // broken door. A pending knock keeps the shorter delay, an opening door opens at once.
    void Knock(float Delay, float Seconds);
    // Whether a swing door's leaves can close: no cast member in their swing (always true for the
    // other kinds).
    bool IsDoorwayClear() const;
    // A hit on the door (not a pane): rattle and Amount hit points (at least 1); breaks at 0.
    void TakeHit(const FVector& Direction, int32_t Amount);
    // Whether the component is one of the door's pane sheets.
    bool IsPaneComponent(const UPrimitiveComponent* Component) const;
    // A round through a pane: a sturdy door loses only that pane (and rattles), a window breaks
    // whole. False when the component is no intact pane of an unbroken door.
    bool HitPane(UPrimitiveComponent* Component, const FVector& ImpactPoint, const FVector& Direction);
    // Shatters pane Index (0 or 1) when it exists and is whole.
    void ShatterPane(int32_t Index, const FVector& ImpactPoint, const FVector& Direction, bool bSound);
    // Breaks the door along Direction: panes shatter, leaves go, chunks fly. Once per take.
    void Break(const FVector& Direction);
    // Solid boxes and intact pane sheets block (query only) or not.
    void SetSolidCollision(bool bSolid);
    // Poses the pivots from OpenFraction and Rattle.
    void ApplyLeafMotion();

    // ---- fractured leaves ----
    void ScatterLeafChunks(const FVector& Center, const FVector& Direction, float Scale);
    // Keeps the fragments at the scene's pace; true when any moves faster than 12 cm/s at Scale.
    bool DriveLeafChunks(float Ratio, float Scale, const FVector& Gravity);
    bool DriveLeafBody(FPhysicsBody& Body, float Ratio, float Scale, const FVector& Gravity);
    void FreezeLeafChunks();

    // ---- components ----
    USceneComponent* Root = nullptr;
    USceneComponent* PivotA = nullptr;
    USceneComponent* PivotB = nullptr;
    std::array<UStaticMeshComponent*, NumPieces> Pieces{}; // even on PivotA, odd on PivotB
    std::array<UStaticMeshComponent*, NumChunks> Chunks{};
    std::array<UStaticMeshComponent*, 2> LeafMeshes{};
    std::array<UBlastMeshComponent*, 2> BlastLeaves{};
    std::array<UBlastMesh*, 2> BlastAssets{};
    std::array<UStaticMeshComponent*, 2> PaneSolids{};
    std::array<UStaticMeshComponent*, 2> PaneEdges{};
    std::array<URBLEdgeGlass*, 2> PaneShards{};
    UStaticMesh* CubeMesh = nullptr;
    UMaterialInterface* FlatMaterial = nullptr;
    UMaterialInstanceDynamic* LeafMID = nullptr;
    UMaterialInstanceDynamic* AccentMID = nullptr;
    UMaterialInstanceDynamic* TrimMID = nullptr;
    std::array<USoundBase*, 3> BreakSounds{}; // wood, metal, glass

    // ---- state ----
    std::string StyleName;
    int32_t MotionKind = 0; // 0: no style, inert
    int32_t BreakMaterial = 0;
    float Width = 170.f; // cm
    float Height = 230.f;
    float Thickness = 10.f;
    float WallDepth = 0.f; // depth of the wall behind the door; 0 none
    int32_t Seed = 1;
    int32_t MaxHitPoints = 3;
    int32_t HitPoints = 3;
    bool bBroken = false;
    float OpenFraction = 0.f; // 0 closed .. 1 open
    float KnockDelay = -1.f;  // -1 no knock; > 0 s until it opens; 0 open for a knock
    float KnockTime = 0.f;    // s the knock keeps it open
    float Rattle = 0.f;
    std::array<FVector, 2> PaneSize{FVector::ZeroVector, FVector::ZeroVector};
    std::array<bool, 2> bPaneExists{};
    std::array<bool, 2> bPaneIntact{};
    bool bHasSheen = false;
    bool bUseKit = false;
    std::array<bool, NumChunks> bChunkFromKit{};
    std::array<FVector, NumChunks> ChunkScale;
    bool bBlastActive = false;
    float BlastTime = 0.f;
    float LeafTimeScale = 1.f;
    std::array<FRBLDoorChunkMotion, NumChunks> ChunkMotion{};
    bool bChunksActive = false;

private:
    // A style material slot: made from FlatMaterial when empty, then coloured.
    void ApplyStyleMaterial(UMaterialInstanceDynamic*& Slot, const FLinearColor& Color, float Metallic,
                            float Roughness);
    // Places the next piece of a pivot side (0 A, 1 B): a cube of Size cm at Location.
    void AddPiece(int32_t Side, const FVector& Location, const FVector& Size, UMaterialInterface* Material,
                  bool bSolid);
    void LayoutSwing(const struct FRBLDoorKitEntry* Kit, UStaticMesh* LeafA, UStaticMesh* LeafB,
                     UMaterialInterface* Sheen, std::array<float, 2>& OutLeafOffset, float& OutLeafHeight);
    void LayoutSlide(const struct FRBLDoorKitEntry* Kit, UStaticMesh* LeafA, UStaticMesh* LeafB,
                     std::array<float, 2>& OutLeafOffset, float& OutLeafHeight);
    void LayoutRoll(const struct FRBLDoorKitEntry* Kit, UStaticMesh* LeafA, std::array<float, 2>& OutLeafOffset,
                    float& OutLeafHeight);
    void LayoutTilt();
    void PlaceKitLeaf(int32_t Leaf, UStaticMesh* Mesh, const FVector& Location, const FVector& Scale);
    void ThrowPlainChunks(const FVector& D, const FVector& Side);
    void FlyPlainChunks(float DeltaSeconds);
    // Every live fragment body of Blast leaf Leaf, once each.
    template <class F> void ForEachLeafBody(int32_t Leaf, F&& Visit);
    // The wall limits in the root's frame; false when the door is in no wall.
    bool GetWallLimits(double& OutBackX, double& OutHalfOpening) const;

    std::array<int32_t, 2> NextPiece{0, 1};
};

// A blast at Origin of Radius breaks the door when the point 110 cm above its root lies within 0.85
// of the radius, along the direction from the blast to that point. True when it broke the door.
bool RBLBreakDoorInBlast(ARBLDoor* Door, const FVector& Origin, float Radius);
