#pragma once

#include "World/WeakObjectPtr.h"

#include "Core/Transform.h"

#include <cstdint>
#include <string>
#include <vector>

class AStaticMeshActor;
class UStaticMesh;
class UWorld;
struct FRBLLocationPlan;
struct FRBLPlanPiece;

// The city around an open-air set without a backdrop scene, from "RBL/Data/BackdropKit.json" (read
// once per process into a map from theme name to kit): building meshes in place of the plan's plain
// city blocks, a ground slab, rings of skyline buildings and a horizon. Every actor is a decorative
// static mesh without collision. Game thread.

struct FRBLBackdropKitMesh
{
    std::string Path;
    TWeakObjectPtr<UStaticMesh> Mesh; // loaded on first use and kept
    float Front = 0.f;                // degrees subtracted from the yaw so the front faces the set
    bool bNear = false;               // suited to blocks near a mark
    bool bFarOnly = false;            // never a city block
    float Weight = 1.f;
};

struct FRBLSkylineRing
{
    std::vector<FRBLBackdropKitMesh> Pieces;
    float Near = 3000.f; // cm beyond the set's edge
    float Far = 8000.f;
    int32_t Count = 16;
    float HeightMin = 3000.f;
    float HeightMax = 9000.f;
    float ScaleMin = 0.f;
    float ScaleMax = 0.f;
    float Sink = 0.f;
};

struct FRBLHorizonSet
{
    std::vector<FRBLBackdropKitMesh> Meshes;
    std::string Material;
    float Radius = 120000.f;
    float Drop = 0.f;
};

struct FRBLBackdropKit
{
    std::vector<FRBLBackdropKitMesh> City;
    std::vector<FRBLSkylineRing> Skyline;
    std::vector<FRBLHorizonSet> Horizons;
    std::string Ground; // kit slot of the ground slab's material; empty: no slab
    bool bFitStand = false;
};

// Empties the map, marks it loaded and reads the file.
void RBLLoadBackdropKit();
// The plan theme's kit, else "default", else null; null with "RBLPlainCity".
FRBLBackdropKit* RBLGetBackdropKit(const FRBLLocationPlan& Plan);
// Whether a shell piece is a plain city block (not solid, "City_Block" or "City_Glass", bottom below 60).
bool RBLIsCityBlockPiece(const FRBLPlanPiece& Piece);
// True when the piece is taken care of: a building stands in its place, or it is the roof of a block
// a building replaced. The set spawner then skips it. Pieces are offered in plan order.
bool RBLSpawnCityBlocks(UWorld* World, const FRBLLocationPlan& Plan, const FRBLPlanPiece& Piece);
// Ground slab, skyline rings and horizon of an open-air set; the number of actors spawned.
int32_t RBLSpawnBackdrop(UWorld* World, const FRBLLocationPlan& Plan);
// A decorative static-mesh actor for the city (movable, no shadow, no collision); null on failure.
AStaticMeshActor* RBLSpawnBackdropMesh(UWorld& World, UStaticMesh* Mesh, const FTransform& Transform,
                                       const std::string& Name);
// The city pick hash of a block centre (rounded) and a plan seed.
uint32_t RBLCityPickHash(double X, double Y, int32_t PlanSeed);
// Forgets the kit (test reset).
void RBLForgetBackdropKit();
