#pragma once

#include "Core/Box.h"

#include <cstdint>
#include <string>
#include <unordered_set>

class UStaticMesh;
class UWorld;
struct FRBLKitPieceDesc;
struct FRBLLocationPlan;
struct FRBLPlanPiece;

// Two kit fits that are more than one mesh in a box. A stair's step pieces are replaced by one
// breakable flight mesh from the foot of the first step to the landing; a "tile" piece is laid as a
// row of whole kit units drawn in a seeded order from the piece's mesh and its variants.

// The boxes overlap or lie within 4 cm of each other on every axis.
bool RBLBoxesTouch(const FBox& A, const FBox& B);
// Bob Jenkins' 96-bit mix of (A, 0x9E3779B9, C), returning c.
uint32_t RBLHashCombine(uint32_t A, uint32_t C);
// CRC-32/BZIP2: polynomial 0x04C11DB7 most significant bit first, initial value and final xor
// 0xFFFFFFFF ("123456789" gives 0xFC891918).
uint32_t RBLCrc32Bzip2(const void* Data, size_t Size);

// Replaces each stair of the shell by a kit flight ("Stair_Flight" with the flight fit, its mesh
// and its fractured twin loading; not with "RBLPlainStairs"). The step names of every flight spawned
// join OutTaken (lower case), so the set spawner skips them; a stair whose flight cannot be made
// keeps its steps. Returns the number of flights.
int32_t RBLSpawnStairFlights(UWorld& World, const FRBLLocationPlan& Plan, std::unordered_set<std::string>& OutTaken);

// Lays a tile-fit piece as a row of kit units; the number of tiles, 0 when the piece cannot be
// tiled (then the set spawner builds it as a cube of its size). bHidden tiles are invisible.
int32_t RBLSpawnTiledPiece(UWorld* World, const FRBLKitPieceDesc& Desc, const FRBLPlanPiece& Piece, UStaticMesh* Cube,
                           bool bHidden = false);

// The invisible solid "_Col" cube of a piece whose visible mesh has no collision of its own.
void RBLSpawnPieceCollider(UWorld& World, const FRBLPlanPiece& Piece, UStaticMesh* Cube);
