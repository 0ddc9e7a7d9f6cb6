#pragma once

#include "Core/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

// The locked take summary: a small JSON text written at every wrap that records the scene as the
// director locked it (take, length, kills, edits used and every piece that differs from the
// script). It is formatted by hand, not by the JSON writer, and nothing reads it back.

// One edited piece of the summary.
struct FRBLLockedEdit
{
    std::string Actor; // the piece's object name
    bool bMoved = false;
    bool bCut = false;
    FVector Location = FVector::ZeroVector; // home location, cm
    double Yaw = 0.0;                       // home yaw, degrees
};

// One entry line: "move" for a moved piece, else "cut" or "restore" by its cut state. Strings go in
// as they are, without escaping.
std::string RBLFormatLockedEdit(const FRBLLockedEdit& Edit);

// The whole document, entries in the given order (an empty list leaves an empty line in the array).
std::string RBLFormatLockedScene(const std::string& Scene, int32_t Take, float Seconds, int32_t Kills,
                                 int32_t EditsUsed, const std::vector<FRBLLockedEdit>& Edits);

// "Run_%d_L%d_S%d_Locked.json" (run seed, location + 1, setup + 1) in a generated location, else
// "Scene%02d_%s_Locked.json" (scene index + 1, map name).
std::string RBLLockedSceneFileName(bool bGeneratedLevel, int32_t RunSeed, int32_t Location, int32_t Setup,
                                   int32_t SceneIndex, const std::string& MapName);

// The bytes the text is saved as: the text itself when every byte is below 128, otherwise the
// UTF-8 text as UTF-16 little-endian behind a byte-order mark.
std::string RBLEncodeSavedText(const std::string& Text);
