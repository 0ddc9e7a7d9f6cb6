#pragma once

#include <cstdint>

class UObject;
class UStaticMeshComponent;

// A generated set is thousands of plain static-mesh actors; drawn one by one they cost a draw each.
// At a level's first-tick scene set-up every group of such actors of one setup that look and
// collide alike becomes one holder actor ("RBL_HISM_Set", "RBL_Setup_<n>") whose instanced mesh
// holds one instance per member; the members stay, hidden and inert. "rbl.HISM" 0 turns it off.

// Merges the world's eligible scenery; the number of holders made.
int32_t RBLInstanceStaticScenery(UObject* World);
// Same mesh, materials, mobility, collision, rendering flags and custom primitive data.
bool RBLSameInstancingLook(const UStaticMeshComponent& A, const UStaticMeshComponent& B);
