#pragma once

#include "World/WeakObjectPtr.h"

#include "Core/Box2D.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AStaticMeshActor;
class UMaterialInterface;
class UStaticMesh;
class UWorld;
struct FRBLLocationPlan;
struct FRBLPlanSetup;

// Backdrop scenes: composed outdoor surroundings (buildings, vehicles, trees, a horizon) drawn on a
// nominal stage in "RBL/Data/BackdropScenes.json" and stretched onto a setup's area. Loaded once per
// process; names compare without case. Game thread.

struct FRBLBackdropMesh
{
    std::string Name;
    std::string Mesh;
    std::string Material;                                       // every slot; empty keeps the mesh's
    std::vector<std::pair<std::string, std::string>> Materials; // slot name -> material
    TWeakObjectPtr<UStaticMesh> LoadedMesh;
    TWeakObjectPtr<UMaterialInterface> LoadedMaterial;
    float Front = 0.f; // degrees the mesh's front faces in its own frame
    float Scale = 1.f;
    bool bPivot = false; // the mesh's origin goes on the point, else its bottom centre
};

struct FRBLBackdropPiece
{
    int32_t Mesh = -1; // index into the mesh list; -1 places Module
    std::string Module;
    FVector At = FVector::ZeroVector;
    float Yaw = 0.f;
    FVector Scale = FVector::OneVector;
    int32_t Count = 1; // copies, 1..200
    FVector Step = FVector::ZeroVector;
    int32_t Fit = 0; // 0 none, 1 stretch along world x with the stage, 2 along world y
};

struct FRBLBackdropRing
{
    std::vector<int32_t> Meshes;
    float Radius = 125000.f;
    float Drop = 0.f;
};

struct FRBLBackdropScene
{
    std::string Name;
    uint32_t Shapes = 0; // bit per ERBLSetShape
    uint32_t Themes = 0; // bit per ERBLTheme; 0 any theme
    float Weight = 1.f;
    FBox2D Stage = FBox2D(FVector2D(-500.0, -500.0), FVector2D(500.0, 500.0));
    std::string GroundMaterial;
    float GroundZ = -2.f;
    bool bGround = false;
    std::vector<FRBLBackdropRing> Horizon;
    std::vector<FRBLBackdropPiece> Pieces;
};

struct FRBLBackdropInstance
{
    int32_t Mesh = -1;
    FVector Position = FVector::ZeroVector;
    float Yaw = 0.f;
    FVector Scale = FVector::OneVector;
};

// The most instances one scene may expand to; a scene beyond it is invalid kit data.
inline constexpr int32_t RBLMaxBackdropInstances = 20000;

// Drops what was loaded, marks the data loaded and reads the file.
void RBLLoadBackdropScenes();
// Forgets what was read; the next choice reads the file again (test reset).
void RBLForgetBackdropScenes();
// The scenes, meshes and problems read (loading first when needed). A problem is a sentence about
// kit data the loader refused beyond the silent rules (a scene that expands past the cap).
const std::vector<FRBLBackdropScene>& RBLGetBackdropScenes();
std::vector<FRBLBackdropMesh>& RBLGetBackdropMeshes();
const std::vector<std::string>& RBLGetBackdropSceneProblems();

// The scene of a setup, or null: only out of doors, never with "RBLNoScenes"; a forced name
// ("rbl.Scene", else "RBLScene=") wins; otherwise a weighted draw among the themed scenes for the
// setup's shape, else the general ones.
const FRBLBackdropScene* RBLChooseBackdropScene(const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup);
// The area a scene's stage is fitted onto.
FBox2D RBLSceneStageRect(const FRBLPlanSetup& Setup);
// The scene's pieces as mesh instances fitted onto Target, raised by HeightOffset (at most the cap).
void RBLExpandBackdropScene(const FRBLBackdropScene& Scene, const FBox2D& Target, float HeightOffset,
                            std::vector<FRBLBackdropInstance>& Out);
void RBLExpandBackdropPiece(const FRBLBackdropPiece& Piece, const FVector& Point, float Yaw, const FVector& Scale,
                            int32_t Depth, std::vector<FRBLBackdropInstance>& Out);
// The instances a scene expands to (counting stops past the cap).
int64_t RBLCountBackdropInstances(const FRBLBackdropScene& Scene);

// Loaded on first use and kept while alive; null when missing.
UStaticMesh* RBLLoadBackdropMesh(FRBLBackdropMesh& Entry);
UMaterialInterface* RBLLoadBackdropMaterial(FRBLBackdropMesh& Entry);

// A decorative static-mesh actor (movable, no shadow, no collision); Material on every slot when
// given, then each named slot's material that loads. Null when the spawn fails.
AStaticMeshActor* RBLSpawnBackdropActor(UWorld& World, UStaticMesh* Mesh, UMaterialInterface* Material,
                                        const FTransform& Transform, const std::string& Name,
                                        const std::vector<std::pair<std::string, std::string>>* SlotMaterials);

// The ERBLSetShape named (without case), -1 for none; the theme RBLParseTheme reads, -1 for none.
int32_t RBLSetShapeFromName(std::string_view Name);
int32_t RBLThemeFromName(std::string_view Name);

// The x of a point mapped from the stage onto the target: stretched inside, kept beyond.
double RBLMapStageAxis(double Value, double StageMin, double StageMax, double TargetMin, double TargetMax);
