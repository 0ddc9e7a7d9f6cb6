#pragma once

#include "World/Name.h"

#include "Core/IntPoint.h"
#include "Core/Quat.h"

#include <array>

// Constants of the game module that belong to no single class, set when the module loads.

// Bones a twitching ragdoll of the cast is pushed at, picked by index.
extern const std::array<FName, 7> RBLTwitchBones;
// Bones searched, in this order, for the one nearest a world point (earlier wins a tie).
extern const std::array<FName, 12> RBLHitBones;
// The fixed rotation the pawn's hand snapshot composes with a hand transform (normalised).
extern const FQuat RBLHandSnapshotRotation;
// Frame size of the cutting room's monitor and of exported frames (pixels).
extern const FIntPoint RBLFilmFrameSize;
