#pragma once

#include "Cast/RBLCarSeats.h"

#include "Core/Vector.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// The car kit and the car's fixed tables (the seat table is in RBLCarSeats.h): the panel and pane
// tables of a kit-built car, the kit file "RBL/Data/CarKit.json" with each model's wheel centres and
// radius, and the asset names a model's parts are found under. Car-local frame: X forward, Y right,
// Z up, cm, origin on the ground under the car's centre.

inline constexpr int32_t RBLCarPanelCount = 8;
inline constexpr int32_t RBLCarPaneSlots = 8;
inline constexpr int32_t RBLCarPaneNames = 7;
inline constexpr int32_t RBLCarWheelCount = 4;

// Panel i of every car: its name and hit points.
struct FRBLCarPanelRow
{
    const char* Name;
    int32_t HitPoints;
};
const FRBLCarPanelRow& RBLCarPanel(int32_t Index); // clamped to 0..7
// Pane name i in load order and the panel it belongs to (-1 none).
struct FRBLCarPaneRow
{
    const char* Name;
    int32_t Panel;
};
const FRBLCarPaneRow& RBLCarPane(int32_t Index); // clamped to 0..6

// One model's entry in the kit: four car-local wheel centres in wheel order (front left, front right,
// rear left, rear right) and the wheel radius (cm, at least 10).
struct FRBLCarKitEntry
{
    std::array<FVector, 4> Wheels{};
    float WheelRadius = 35.f;
};

// Model names hashed and compared without regard to case.
struct FRBLCaseInsensitiveHash
{
    size_t operator()(std::string_view Text) const;
};
struct FRBLCaseInsensitiveEqual
{
    bool operator()(std::string_view A, std::string_view B) const;
};
using FRBLCarKitTable =
    std::unordered_map<std::string, FRBLCarKitEntry, FRBLCaseInsensitiveHash, FRBLCaseInsensitiveEqual>;

// Reads a kit file's text into Out (emptied first). Text that does not parse, or has no "cars"
// object, leaves Out empty. A car whose "wheels" is not an array of four arrays of three values is
// left out; values that do not convert to finite numbers count as 0; "wheelRadius" defaults to 35
// and is at least 10. A later model name equal to an earlier one without regard to case replaces it.
void RBLParseCarKit(std::string_view Text, FRBLCarKitTable& Out);

// The model's entry in the process-wide kit, or null. The first call of the process reads
// "RBL/Data/CarKit.json" from the content folder (once, even when that fails).
const FRBLCarKitEntry* RBLLoadCarKit(std::string_view Model);
// Releases the process-wide kit; the next RBLLoadCarKit reads the file again.
void RBLDestroyCarKit();

// A model name that may become part of an asset path: one or more ASCII letters, digits and
// underscores.
bool RBLIsCarModelName(std::string_view Model);
// The paint number a plan gives (any float) as a paint index: rounded half up, at least 0 and
// clamped into int32 before the conversion (NaN gives 0).
int32_t RBLCarPaintFromPlan(double PlanNumber);
// The glass seed of pane Pane: (Pane + 1) * 7919 + Paint, wrapped to 32 bits without overflow.
int32_t RBLCarGlassSeed(int32_t Pane, int32_t Paint);

// Asset paths of a model's parts ("Sedan" -> "/Game/RBL/Meshes/Cars/SM_RBL_Car_Sedan.SM_RBL_Car_Sedan").
namespace RBLCarAssets
{
inline constexpr const char* DefaultCarMesh = "/Game/RBL/Meshes/SM_RBL_Car.SM_RBL_Car";
inline constexpr const char* ShadowPlane = "/Engine/BasicShapes/Plane.Plane";
inline constexpr const char* GlassSound = "/Game/RBL/Audio/SW_RBL_BreakGlass.SW_RBL_BreakGlass";
inline constexpr const char* MetalSound = "/Game/RBL/Audio/SW_RBL_BreakMetal.SW_RBL_BreakMetal";
inline constexpr const char* DriftSound = "/Game/RBL/Audio/Cars/SW_RBL_Car_Drift.SW_RBL_Car_Drift";
inline constexpr const char* CrashSound = "/Game/RBL/Audio/Cars/SW_RBL_Car_Crash.SW_RBL_Car_Crash";
inline constexpr const char* MeshFolder = "/Game/RBL/Meshes/Cars/";
inline constexpr const char* MaterialFolder = "/Game/RBL/Materials/Cars/";
inline constexpr const char* BlastFolder = "/Game/RBL/Blast/";

// "%s%s.%s": Folder, Name and Name again.
std::string MakePath(std::string_view Folder, std::string_view Name);
// "SM_RBL_Car_" + Model.
std::string BaseName(std::string_view Model);
std::string WholeMesh(std::string_view Model);
std::string BodyMesh(std::string_view Model);
std::string PanelMesh(std::string_view Model, int32_t Panel);
std::string PaneMesh(std::string_view Model, int32_t Pane);
std::string WheelMesh(std::string_view Model);
std::string PanelFracture(std::string_view Model, int32_t Panel);
std::string Paint(int32_t PaintIndex);
std::string Material(std::string_view Name);
} // namespace RBLCarAssets
