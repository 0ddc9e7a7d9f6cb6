#pragma once

#include "World/MeshBuilder.h"

#include <functional>
#include <string>
#include <vector>

class UStaticMesh;

// Stand-ins for the content the generated sets' kits name, registered with the asset registry
// under the game's object paths: the named materials the kits and the built-in fallback use
// ("/Game/RBL/Materials/MI_RBL_Brick" and the rest, colour parameters from one table), the plain
// and kit sky domes and their materials, the grey sky cubemap, and the kit meshes (set pieces,
// cover, stair flights, wall tiles, city buildings, horizon, street furniture, film crew and
// decor) built from boxes and cylinders with real bounds, named material slots and box
// collision. Meshes meant to break get fractured twins. Registering again replaces them with equal
// ones.
void RBLRegisterLocationStandIns();

// Builds the parts of a stand-in mesh: every part goes to the material slot given.
class FRBLStandInMesh
{
public:
    // A box from Min to Max.
    FRBLStandInMesh& Box(int32_t Slot, const FVector& Min, const FVector& Max);
    // A closed cylinder from A to B.
    FRBLStandInMesh& Cylinder(int32_t Slot, const FVector& A, const FVector& B, double Radius, int32_t Segments = 12);
    // A collision box (without any, the mesh collides as the box of its bounds).
    FRBLStandInMesh& Collider(const FVector& Min, const FVector& Max);

    FMeshBuilder Builder;
    std::vector<std::pair<FVector, FVector>> Colliders;
};

// One stand-in mesh: its folder under "/Game/RBL/Meshes/", name, named slots with the materials of
// the table (by name) and its parts.
struct FRBLStandInMeshDesc
{
    const char* Folder;
    const char* Name;
    std::vector<std::pair<const char*, const char*>> Slots; // slot name, material name
    bool bBreakable;
    std::function<void(FRBLStandInMesh&)> Build;
};

// The stand-in meshes of the location kits.
const std::vector<FRBLStandInMeshDesc>& RBLLocationStandInMeshes();
// "/Game/RBL/Meshes/<Folder>/<Name>.<Name>".
std::string RBLStandInMeshPath(const FRBLStandInMeshDesc& Desc);
