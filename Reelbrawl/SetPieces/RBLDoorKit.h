#pragma once

#include "SetPieces/RBLDoorStyle.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A door of the kit ("RBL/Data/DoorKit.json" under the content folder): real leaf meshes, a glass
// opening and the meshes of a plain break's pieces for a style of that name.
struct FRBLDoorKitEntry
{
    std::string Leaf;    // object path of the leaf mesh (hinge at Y 0, floor at Z 0)
    std::string LeafB;   // an unmirrored leaf for the other side; empty: leaf A mirrored
    float Width = 100.f; // the leaf mesh's own size, cm
    float Height = 200.f;
    int32_t Columns = 1; // 2: the pieces cover both leaves; 1: one leaf's pieces serve both
    FRBLGlassOpening Glass;
    std::vector<std::string> Pieces; // in chunk order; an empty name for a bad element
};

// The kit's doors by name (lower case). Entries without a leaf are dropped; object paths that are no
// content asset path ("/Game/...", no "..", no other mount) count as empty. Empty for bad JSON or
// without "doors".
std::unordered_map<std::string, FRBLDoorKitEntry> RBLParseDoorKit(std::string_view JsonText);

// The kit entry of that name (case ignored); null when none. The file is read on the first call of
// the process (a failure is not retried).
const FRBLDoorKitEntry* RBLLoadDoorKit(std::string_view Name);
// Test support: forgets the kit so the next call reads the file again.
void RBLForgetDoorKit();
