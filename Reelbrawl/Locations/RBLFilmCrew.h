#pragma once

#include "Core/JsonFwd.h"
#include "Core/Vector2D.h"

#include <cstdint>
#include <string>
#include <vector>

class AActor;
class UObject;
class UStaticMesh;
class UWorld;
struct FRBLLocationPlan;
struct FRBLPlanSetup;

// Every setup of a generated location is a film set: film lights, a crew village of monitors and
// chairs, and clutter stand around it, seen only in the cutting room and never by the film cameras.
// The same routine lines open-air sets, streets and roofs with breakable roadside pieces. The kit
// is "RBL/Data/CrewKit.json", read at every set build; "RBLNoCrew" turns the dressing off.

struct FRBLCrewPiece
{
    UStaticMesh* Mesh = nullptr;
    float Yaw = 0.f;    // degrees added to the facing
    float Scale = 1.f;  // uniform
    double Dx = 0.0;    // cm forward within a village
    double Dy = 0.0;    // cm sideways
    float Radius = 0.f; // floor radius it needs, cm
    bool bBreakable = false;
    int32_t Surface = 0;
    int32_t Health = 3;
    std::string Name;
};

struct FRBLCrewKit
{
    std::vector<FRBLCrewPiece> Lights;
    std::vector<FRBLCrewPiece> Village;
    std::vector<FRBLCrewPiece> Clutter;
    std::vector<FRBLCrewPiece> Roadside;
    std::vector<FRBLCrewPiece> Street;
    std::vector<FRBLCrewPiece> Roof;
    int32_t FailedMeshes = 0; // pieces whose mesh did not load
    int32_t NotBreakable = 0; // pieces left out of a breakable-only list
};

// Reads the kit for a theme; true when it is usable (lights, village, roadside, street or roof).
bool RBLLoadCrewKit(FRBLCrewKit& Kit, const char* ThemeName);
// Appends the valid pieces of an array to List (breakable-only lists keep only pieces with a twin).
void RBLReadCrewList(const FJson* Array, bool bBreakableOnly, std::vector<FRBLCrewPiece>& List, FRBLCrewKit& Kit);
// One piece; false when it has no mesh path or its mesh does not load (then counted in Kit).
bool RBLParseCrewPiece(const FJson& Object, FRBLCrewPiece& Out, FRBLCrewKit& Kit);

// The working state of one setup's dressing.
class FRBLCrewPlacer
{
public:
    FRBLCrewPlacer(UWorld& InWorld, const FRBLLocationPlan& InPlan, const FRBLPlanSetup& InSetup);

    // Whether a spot of Radius is clear of the margins and the mark (bInside), the spots taken,
    // the solid shell, the entrances and their approaches, the actors and the answers' destinations.
    bool IsSpotFree(const FVector2D& Spot, float Radius, bool bInside) const;
    // Places a piece at Spot facing LookAt: "Crew" as a hidden component of the setup's crew holder,
    // any other kind as a breakable prop.
    void SpawnPiece(const FRBLCrewPiece& Piece, const FVector2D& Spot, const FVector2D& LookAt, const char* Kind);
    void Record(const FVector2D& Spot, float Radius);

    float X0 = 0.f;
    float X1 = 0.f;
    float Y0 = 0.f;
    float Y1 = 0.f;
    double Floor = 0.0;
    int32_t Pieces = 0; // spawned: holder components and props
    int32_t Props = 0;

private:
    UWorld& World;
    const FRBLLocationPlan& Plan;
    const FRBLPlanSetup& Setup;
    std::vector<FVector2D> Spots;
    std::vector<float> Radii;
    int32_t Named = 0;
    AActor* Holder = nullptr;
};

// Dresses every setup; the number of pieces placed. 0 without a world, setups or a usable kit, or
// with "RBLNoCrew".
int32_t RBLSpawnCrew(UObject* WorldContext, const FRBLLocationPlan& Plan);
// The game mode's call every Tick: the crew shows only with bShow (the cutting room), and then only
// that of the shown setup (all of it when none is shown).
void RBLSetCrewVisible(UObject* World, bool bShow);
// Forgets the crew visibility state (test reset).
void RBLResetCrewVisibility();

// The ground-plane distance from P to the segment A-B (to A when the segment is 1 cm long or less).
float RBLDistanceToSegment2D(const FVector2D& P, const FVector2D& A, const FVector2D& B);
