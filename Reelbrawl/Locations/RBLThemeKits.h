#pragma once

#include "Core/Color.h"
#include "Core/JsonFwd.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class UStaticMesh;

// How a plan's kit slot ("Wall_Brick", "Cover_Barrier", "Stair_Flight") becomes a mesh in a theme:
// which mesh and material, how it fills the plan's box, the variants a row of tiles draws from, and
// the surface and break health of a breakable piece. The kits come from "RBL/Data/ThemeKits.json"
// in the content folder, read once per process; a slot the file does not name is a built-in cube
// with a material chosen from the slot's name, so a whole set builds without the file. Game thread.

struct FRBLKitPieceDesc
{
    std::string Mesh = "/Engine/BasicShapes/Cube.Cube";
    std::string Material; // on material slot 0; empty keeps the mesh's own
    bool Native = false;  // fit modes, at most one set; none is the scaled cube
    bool Box = false;
    float Scale = 1.f;    // uniform scale of the native fit
    float Yaw = 0.f;      // degrees added to the plan piece's yaw
    int32_t Surface = -1; // ERBLSurface 0..4, -1 unset
    int32_t Health = -1;  // break health, -1 unset
    bool Flight = false;
    FVector Low = FVector::ZeroVector;  // a flight mesh's foot anchor, mesh space (cm)
    FVector High = FVector::ZeroVector; // its top anchor
    bool Tile = false;
    std::vector<std::string> Variants; // further meshes a tiled piece may use
};

// One choice of sky dome under a sky key ("day", "dusk", "night").
struct FRBLSkyPiece
{
    std::string Mesh;
    std::string Material;
    FLinearColor Tint = FLinearColor(1.f, 1.f, 1.f, 1.f);
};

// Empties the tables, marks them loaded and reads the file (a missing or broken file leaves them
// empty until the process ends).
void RBLLoadThemeKits();
// Forgets the tables; the next lookup reads the file again (test reset).
void RBLForgetThemeKits();
// The theme's entry for the slot, else the slot's own entry, else the built-in piece; keys compare
// without case.
FRBLKitPieceDesc RBLFindKitPiece(uint8_t Theme, std::string_view Slot);
// The built-in cube with a material from the slot's prefix.
FRBLKitPieceDesc RBLKitFallbackPiece(std::string_view Slot);
// One piece object of the file, from the defaults.
FRBLKitPieceDesc RBLParseKitPiece(const FJson& Object);
// The kit skies under Key in file order (loading the kits first); empty when there are none.
const std::vector<FRBLSkyPiece>& RBLFindKitSkies(std::string_view Key);

// The package-dot-object form: a path of at least one character without "." gains "." and its last
// component ("/Game/A/B" -> "/Game/A/B.B"); any other path is kept.
std::string RBLCompleteObjectPath(std::string_view Path);
// A material name of a kit file: a non-empty name not beginning with "/" becomes
// "/Game/RBL/Materials/<Name>.<Name>"; others are kept.
std::string RBLExpandKitMaterial(std::string_view Name);

// Where a kit mesh goes so that it fills the box of a plan piece: BottomCenter is the centre of the
// box's bottom face, Size its extent along its own axes before turning, Yaw the plan's yaw
// (degrees). BoundsMesh (may be null) gives the box fit its bounds.
FTransform RBLFitKitPiece(const FRBLKitPieceDesc& Desc, const FVector& BottomCenter, const FVector& Size, float Yaw,
                          const UStaticMesh* BoundsMesh);

// Whether a kit turn of Yaw degrees lies sideways (within 1 degree of +-90 modulo 180).
bool RBLIsSidewaysYaw(float Yaw);
