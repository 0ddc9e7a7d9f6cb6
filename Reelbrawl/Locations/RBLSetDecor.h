#pragma once

#include "Core/Box.h"
#include "Core/Box2D.h"
#include "Core/JsonFwd.h"
#include "Core/Quat.h"
#include "Core/RandomStream.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class UObject;
class UStaticMesh;
class UWorld;
struct FRBLLocationPlan;
struct FRBLPlanSetup;

// The set dresser: breakable decoration from "RBL/Data/DecorKit.json" on the walls ("Decor"),
// against them ("Furniture") and under the ceilings ("Overhead") of every setup. Every piece is an
// ARBLProp the player can shoot apart and the director can neither cut nor move. Dressing draws only
// from seeded streams and keeps clear of solid geometry, walking lanes, the mark, entrances, cars'
// lanes, the answers' destinations and the lines the director's puzzle needs. "RBLNoDecor" turns it
// off. The kit is read anew at every set build.

struct FRBLDecorPiece
{
    UStaticMesh* Mesh = nullptr;
    FQuat Rotation = FQuat::Identity; // turns the mesh's front to +X and its up to +Z
    FBox LocalBounds;                 // after the rotation and the scale: x depth, y width, z height
    float Scale = 1.f;
    float HMin = 150.f; // wall pieces: centre height above the floor, cm
    float HMax = 165.f;
    int32_t Surface = 0;
    int32_t Health = 2;
    int32_t Most = 2;  // copies of this mesh in one setup
    float Drop = 0.f;  // ceiling pieces: cm below the ceiling
    float Inset = 0.f; // ceiling pieces: cm into the ceiling
    bool bGrid = false;
    bool bRun = false;
    std::string Name;
};

struct FRBLDecorKit
{
    std::vector<FRBLDecorPiece> Wall;
    std::vector<FRBLDecorPiece> Floor;
    std::vector<FRBLDecorPiece> SharedFloor;
    std::vector<FRBLDecorPiece> Outside;
    std::vector<FRBLDecorPiece> Ceiling;
    float WallSpacing = 230.f;
    float HighSpacing = 380.f;
    float FloorSpacing = 300.f;
    float CeilingSpacing = 380.f;
    float CeilingExtra = 3.f;
};

// A stretch of wall that can carry decor.
struct FRBLDecorWall
{
    bool bAxisX = false; // runs along X (its face is a plane of constant y)
    float Plane = 0.f;   // coordinate of the inner face
    float Facing = 1.f;  // +1 or -1 along the face's normal axis, into the setup
    float Start = 0.f;
    float End = 0.f;
    float Bottom = 0.f;
    float Top = 0.f;
    float Floor = 0.f; // the floor under this stretch (the setup's, or a balcony's top)
    bool bGround = true;
};

// The working state of one setup's dressing.
struct FRBLDecorContext
{
    FRBLDecorContext(UWorld& World, const FRBLLocationPlan& InPlan, const FRBLPlanSetup& InSetup);

    const FRBLLocationPlan& Plan;
    const FRBLPlanSetup& Setup;
    float MinX = 0.f; // the setup's floor area grown by 60 cm
    float MaxX = 0.f;
    float MinY = 0.f;
    float MaxY = 0.f;
    float Floor = 0.f;
    std::vector<FBox> Solids;
    std::vector<FRBLDecorWall> Walls;
    std::vector<FBox> Ceilings;
    std::vector<FBox> RaisedFloors;
};

// Spawns the props of one setup, naming them "Gen_L<l>_S<s>_<Kind>_<nn>".
struct FRBLDecorSpawner
{
    FRBLDecorSpawner(UWorld& InWorld, const FRBLLocationPlan& InPlan, const FRBLPlanSetup& InSetup)
        : World(InWorld), Plan(InPlan), Setup(InSetup)
    {
    }
    // The name number rises also when the spawn fails.
    bool SpawnPiece(const FRBLDecorPiece& Piece, const FTransform& Transform, const char* Kind);
    // A piece with its back on the wall at Along, its bottom at BottomZ, Offset cm off the face.
    bool SpawnOnWall(const FRBLDecorPiece& Piece, const FRBLDecorWall& Wall, float Along, float BottomZ, float Offset,
                     const char* Kind);
    // Three candidates drawn from List; the eligible one used least in the setup, or null.
    const FRBLDecorPiece* Choose(const std::vector<const FRBLDecorPiece*>& List, const FRandomStream& Stream) const;

    UWorld& World;
    const FRBLLocationPlan& Plan;
    const FRBLPlanSetup& Setup;
    int32_t Counter = 0;
    std::unordered_map<const UStaticMesh*, int32_t> Uses;
};

int32_t RBLSpawnDecor(UObject* WorldContext, const FRBLLocationPlan& Plan);
bool RBLLoadDecorKit(FRBLDecorKit& Kit, const char* ThemeName);
// Kind 0 wall, 1 floor, 2 ceiling.
void RBLReadDecorPieces(const FJson* Section, const char* Key, int32_t Kind, std::vector<FRBLDecorPiece>& List);
bool RBLParseDecorPiece(const FJson& Object, int32_t Kind, FRBLDecorPiece& Out, FRBLDecorKit& Kit);
// The footprint box of a shell piece or actor (a yaw off the quarter turns grows it to cover any turn).
FBox RBLPieceBox(const FVector& At, const FVector& Size, int32_t Yaw);
// A candidate on a ground wall would overlap the stretch above a platform on the same wall.
bool RBLOverlapsPlatformWall(const FRBLDecorWall& Wall, float Center, float Width, float Bottom, float Height,
                             const FRBLDecorWall& Other);
// No solid box touches Box (meeting faces count as touching).
bool RBLDecorBoxFree(const FRBLDecorContext& Context, const FBox& Box);
// The floor rectangle keeps off the mark, entrances and approaches, cars' lanes, cast and their
// lines to the mark (bTall), and the answers' destinations.
bool RBLDecorFloorClear(const FRBLDecorContext& Context, const FBox2D& Rect, bool bTall);
// The least floor distance from the segment (sampled every 20 cm or less) to the rectangle.
float RBLSegmentRectDistance(const FBox2D& Rect, const FVector& Start, const FVector& End);

// The ceiling pass (runs of fittings, a grid, single pieces); the number of pieces hung.
int32_t RBLSpawnOverheadDecor(FRBLDecorContext& Context, FRBLDecorSpawner& Spawner, const FRBLDecorKit& Kit);
// Tests and hangs one piece centred on (X, Y) under Ceiling, Turns quarter turns, grown by Margin
// for the solid test.
bool RBLPlaceOverhead(FRBLDecorContext& Context, FRBLDecorSpawner& Spawner, const FRBLDecorPiece& Piece,
                      const FBox& Ceiling, double X, double Y, int32_t Turns, double Margin);
// No cast member or entrance of the setup is hidden from the mark's eye by Box.
bool RBLDecorSightClear(const FRBLDecorContext& Context, const FBox& Box);
bool RBLSegmentBlocked(const FBox& Box, const FVector& Eye, const FVector& Point);
