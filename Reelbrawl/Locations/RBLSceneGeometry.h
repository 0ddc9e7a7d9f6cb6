#pragma once

#include <cstdint>
#include <string_view>

class UObject;
struct FRBLLocationPlan;
struct FRBLPlanPiece;

// A generated location holds its setups side by side along x and plays one at a time. A setup out
// of doors may take a backdrop scene in place of the plan's own ground, city and street pieces; and
// every frame the dressing of the setups not being played is hidden. Both rest on the names of
// generated actors, which begin "Gen_L<location>_S<setup>_".

// Spawns the backdrop scene of every setup that has one (ground slab, pieces, one horizon ring);
// the number of actors spawned, 0 without a world or setups.
int32_t RBLBuildGeneratedScene(UObject* WorldContext, const FRBLLocationPlan& Plan);
// Whether some setup of the plan takes a backdrop scene.
bool RBLPlanHasBackdropScene(const FRBLLocationPlan& Plan);
// 0 build the shell piece as usual, 1 leave it out (a scene replaces it), 2 build it invisible
// (a street under a scene keeps its collision).
uint8_t RBLClassifyShellPiece(const FRBLLocationPlan& Plan, const FRBLPlanPiece& Piece);

// The 0-based setup a generated actor's name names ("Gen_L1_S3_Wall_01" -> 2), or -1.
int32_t RBLSetupIndexFromName(std::string_view Name);

// Shows the dressing of SetupIndex and hides that of every other setup (-1 shows everything).
// Scene actors and the film crew are left alone. Works only when the world, the setup or the set
// generation changed since the last call.
void RBLShowOnlySetup(UObject* World, int32_t SetupIndex);
// The setup last shown while its world lives and the index is 0 or more; -1 otherwise.
int32_t RBLShownSetupIndex();
// A new set or new instancing holders exist: the next visibility pass rebuilds its list.
void RBLBumpSetGeneration();
// Forgets the visibility state (test reset).
void RBLResetSetupVisibility();
