/*
 * Turns the JSON list of hand-placed city scenery into world-space mesh instances for an outdoor
 * set. The first getter call reads the file into one shared state: meshes first, then modules
 * (reusable groups of pieces), then scenes, since the later parts look up the earlier ones. A
 * caller picks a scene for a plan and setup, works out the setup's stage rectangle, and expands
 * the scene onto it, which flattens nested modules into a list of mesh index, point, yaw and
 * scale. Separate helpers load the assets and spawn the actors. Piece indices and scene pointers
 * hold only until the state is loaded again or forgotten.
 */
#include "Locations/RBLBackdropScenes.h"

#include "Locations/RBLKitFiles.h"
#include "Locations/RBLLocationPlan.h"
#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLSeedHash.h"
#include "Locations/RBLSpawnHelpers.h"
#include "Locations/RBLThemeKits.h"

#include "SceneFlow/RBLConsoleVariables.h"

#include "World/MaterialInterface.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/Json.h"
#include "Core/MathUtil.h"
#include "Core/Parse.h"
#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace
{
// Pieces and horizon rings refer to meshes by their position in Meshes, so entries may be appended
// during a load but not removed or reordered.
struct FSceneData
{
    bool bLoaded = false;
    std::vector<FRBLBackdropMesh> Meshes;
    std::unordered_map<std::string, int32_t> MeshIndex;                      // lower-case name
    std::unordered_map<std::string, std::vector<FRBLBackdropPiece>> Modules; // lower-case name
    std::vector<FRBLBackdropScene> Scenes;
    // One message for each scene dropped because of its instance count; entries dropped for other
    // reasons leave no message.
    std::vector<std::string> Problems;
};

// The state is created on first use and does not trigger a read, so code that runs during loading
// can use it.
FSceneData& Data()
{
    static FSceneData State;
    return State;
}

// Reads the file on first access. That first call also loads the listed mesh assets, so it can be
// slow; later calls return the kept state.
FSceneData& Loaded()
{
    if (!Data().bLoaded)
    {
        RBLLoadBackdropScenes();
    }
    return Data();
}

// An array of 2 or 3 numbers (the third 0 when missing); false for anything else.
bool ReadPoint(const FJson& Value, FVector& Out)
{
    if (!Value.is_array() || Value.size() < 2)
    {
        return false;
    }
    // The numbers go into a local array first, so a failed read leaves Out as it was. Callers that
    // ignore the result rely on this to keep their defaults.
    double V[3] = {0.0, 0.0, 0.0};
    for (size_t I = 0; I < std::min<size_t>(Value.size(), 3); ++I)
    {
        if (!FJsonUtil::AsNumber(Value[I], V[I]))
        {
            return false;
        }
    }
    Out = FVector(V[0], V[1], V[2]);
    return true;
}

// Only a real JSON number counts; a missing field, or a number written as a string, gives the
// default.
float ReadFloat(const FJson& Object, std::string_view Key, float Default)
{
    const FJson* Field = FJsonUtil::FindField(Object, Key);
    double V = 0.0;
    return Field && Field->is_number() && FJsonUtil::AsNumber(*Field, V) ? static_cast<float>(V) : Default;
}

// An entry is either a plain mesh path or an object with further settings. Only entries whose mesh
// loads get an index, so pieces naming a mesh that failed are dropped later instead of pointing at
// nothing.
void ReadMeshes(FSceneData& State, const FJson& Meshes)
{
    for (auto It = Meshes.begin(); It != Meshes.end(); ++It)
    {
        FRBLBackdropMesh Entry;
        Entry.Name = It.key();
        const FJson& Value = It.value();
        if (Value.is_string())
        {
            Entry.Mesh = RBLCompleteObjectPath(Value.get<std::string>());
        }
        else if (Value.is_object())
        {
            Entry.Mesh = RBLCompleteObjectPath(FJsonUtil::GetStringField(Value, "mesh"));
            Entry.Material = RBLCompleteObjectPath(FJsonUtil::GetStringField(Value, "material"));
            Entry.bPivot = FJsonUtil::GetBoolField(Value, "pivot", false);
            Entry.Front = ReadFloat(Value, "front", 0.f);
            Entry.Scale = ReadFloat(Value, "scale", 1.f);
            if (const FJson* Slots = FJsonUtil::GetObjectField(Value, "materials"))
            {
                for (auto Slot = Slots->begin(); Slot != Slots->end(); ++Slot)
                {
                    if (Slot.value().is_string())
                    {
                        Entry.Materials.emplace_back(Slot.key(),
                                                     RBLCompleteObjectPath(Slot.value().get<std::string>()));
                    }
                }
            }
        }
        else
        {
            continue;
        }
        if (Entry.Mesh.empty() || !RBLLoadBackdropMesh(Entry))
        {
            continue;
        }
        // A material that fails to load is cleared while the entry stays, so the mesh is shown
        // with its own materials.
        if (!Entry.Material.empty() && !RBLLoadBackdropMaterial(Entry))
        {
            Entry.Material.clear();
        }
        // The size before the push is the index the new entry will get, so this line must come
        // first. When two names differ only in case, the later one takes over the lookup, while
        // the earlier entry keeps its place and the other indices stay valid.
        State.MeshIndex[FStringUtil::ToLower(Entry.Name)] = static_cast<int32_t>(State.Meshes.size());
        State.Meshes.push_back(std::move(Entry));
    }
}

// A "module" name wins over a mesh name "m". The mesh must already be known, but the module name
// is not checked here, because modules may refer to others that come later in the file; it is
// looked up when pieces are counted or expanded. Out is written only on success.
bool ReadPiece(const FSceneData& State, const FJson& Object, FRBLBackdropPiece& Out)
{
    if (!Object.is_object())
    {
        return false;
    }
    FRBLBackdropPiece Piece;
    if (const FJson* Module = FJsonUtil::FindField(Object, "module"); Module && Module->is_string())
    {
        Piece.Module = Module->get<std::string>();
    }
    else
    {
        std::string Name;
        if (!FJsonUtil::TryGetStringField(Object, "m", Name))
        {
            return false;
        }
        const auto It = State.MeshIndex.find(FStringUtil::ToLower(Name));
        if (It == State.MeshIndex.end())
        {
            return false;
        }
        Piece.Mesh = It->second;
    }
    if (const FJson* P = FJsonUtil::FindField(Object, "p"))
    {
        ReadPoint(*P, Piece.At);
    }
    Piece.Yaw = ReadFloat(Object, "r", 0.f);
    // A single number scales all three axes alike; otherwise an array gives a factor for each
    // axis, and an unreadable value leaves the default.
    if (const FJson* S = FJsonUtil::FindField(Object, "s"))
    {
        double Uniform = 0.0;
        if (S->is_number() && FJsonUtil::AsNumber(*S, Uniform))
        {
            Piece.Scale = FVector(Uniform);
        }
        else
        {
            ReadPoint(*S, Piece.Scale);
        }
    }
    if (const FJson* N = FJsonUtil::FindField(Object, "n"); N && N->is_number())
    {
        double Count = 1.0;
        FJsonUtil::AsNumber(*N, Count);
        // The limits keep at least one copy and bound the loops over copies: an "n" of 0 gives 1,
        // and 500 gives 200.
        Piece.Count = std::clamp(RBLRoundHalfUpClamped(Count), 1, 200);
    }
    if (const FJson* Step = FJsonUtil::FindField(Object, "step"))
    {
        ReadPoint(*Step, Piece.Step);
    }
    std::string Fit;
    if (FJsonUtil::TryGetStringField(Object, "fit", Fit))
    {
        // 1 stretches along the stage's X, 2 along its Y, and any other text means no stretching.
        Piece.Fit = FStringUtil::EqualsIgnoreCase(Fit, "x") ? 1 : (FStringUtil::EqualsIgnoreCase(Fit, "y") ? 2 : 0);
    }
    Out = std::move(Piece);
    return true;
}

// Unreadable pieces are skipped and the rest keep their file order; a missing array gives an empty
// list.
std::vector<FRBLBackdropPiece> ReadPieces(const FSceneData& State, const FJson* Array)
{
    std::vector<FRBLBackdropPiece> Pieces;
    if (!Array || !Array->is_array())
    {
        return Pieces;
    }
    for (const FJson& Object : *Array)
    {
        FRBLBackdropPiece Piece;
        if (ReadPiece(State, Object, Piece))
        {
            Pieces.push_back(std::move(Piece));
        }
    }
    return Pieces;
}

// Fills a local scene and moves it to Out only when it passes the checks. It needs a name, at
// least one known shape, at least one usable piece and a stage of 100 or more on both axes.
bool ReadScene(const FSceneData& State, const FJson& Object, FRBLBackdropScene& Out)
{
    FRBLBackdropScene Scene;
    if (!Object.is_object() || !FJsonUtil::TryGetStringField(Object, "name", Scene.Name))
    {
        return false;
    }
    if (const FJson* Shapes = FJsonUtil::GetArrayField(Object, "shapes"))
    {
        for (const FJson& Name : *Shapes)
        {
            // Unknown names give -1 and add no bit. Shape number 2, for example, sets bit value 4,
            // the same encoding the scene choice tests against.
            const int32_t Shape = Name.is_string() ? RBLSetShapeFromName(Name.get<std::string>()) : -1;
            Scene.Shapes |= Shape >= 0 ? (1u << Shape) : 0u;
        }
    }
    if (const FJson* Themes = FJsonUtil::GetArrayField(Object, "themes"))
    {
        for (const FJson& Name : *Themes)
        {
            const int32_t Theme = Name.is_string() ? RBLThemeFromName(Name.get<std::string>()) : -1;
            Scene.Themes |= Theme >= 0 ? (1u << Theme) : 0u;
        }
    }
    // Negative weights become 0, which takes the scene out of the random choice but still lets it
    // be forced by name.
    Scene.Weight = std::max(ReadFloat(Object, "weight", 1.f), 0.f);
    if (const FJson* Stage = FJsonUtil::GetArrayField(Object, "stage"); Stage && Stage->size() >= 4)
    {
        double V[4];
        bool bNumbers = true;
        for (size_t I = 0; I < 4; ++I)
        {
            bNumbers = bNumbers && FJsonUtil::AsNumber((*Stage)[I], V[I]);
        }
        if (bNumbers)
        {
            Scene.Stage = FBox2D(FVector2D(V[0], V[1]), FVector2D(V[2], V[3]));
        }
    }
    // Expansion divides by the stage's size when it stretches fitted pieces, so an empty or very
    // thin stage must not get through.
    if (Scene.Stage.Max.X - Scene.Stage.Min.X < 100.0 || Scene.Stage.Max.Y - Scene.Stage.Min.Y < 100.0)
    {
        return false;
    }
    if (const FJson* Ground = FJsonUtil::GetObjectField(Object, "ground"))
    {
        std::string Material;
        // Only a "material" string turns the ground on; "z" is read either way but does not enable
        // it.
        if (FJsonUtil::TryGetStringField(*Ground, "material", Material))
        {
            Scene.bGround = true;
            Scene.GroundMaterial = RBLCompleteObjectPath(Material);
        }
        Scene.GroundZ = ReadFloat(*Ground, "z", Scene.GroundZ);
    }
    if (const FJson* Horizon = FJsonUtil::GetArrayField(Object, "horizon"))
    {
        for (const FJson& RingObject : *Horizon)
        {
            if (!RingObject.is_object())
            {
                continue;
            }
            FRBLBackdropRing Ring;
            if (const FJson* Names = FJsonUtil::GetArrayField(RingObject, "meshes"))
            {
                for (const FJson& Name : *Names)
                {
                    if (!Name.is_string())
                    {
                        continue;
                    }
                    const auto It = State.MeshIndex.find(FStringUtil::ToLower(Name.get<std::string>()));
                    if (It != State.MeshIndex.end())
                    {
                        Ring.Meshes.push_back(It->second);
                    }
                }
            }
            Ring.Radius = ReadFloat(RingObject, "radius", Ring.Radius);
            Ring.Drop = ReadFloat(RingObject, "drop", Ring.Drop);
            // A ring whose mesh names are all unknown has nothing to place and is left out.
            if (!Ring.Meshes.empty())
            {
                Scene.Horizon.push_back(std::move(Ring));
            }
        }
    }
    Scene.Pieces = ReadPieces(State, FJsonUtil::GetArrayField(Object, "pieces"));
    if (Scene.Shapes == 0 || Scene.Pieces.empty())
    {
        return false;
    }
    Out = std::move(Scene);
    return true;
}

// Counts the meshes a single copy of a piece expands to, giving up as soon as the total passes
// Budget, so the result is at most Budget + 1. With a budget of 3, a module holding 200 copies of
// one mesh returns 4, enough for the caller to see that the limit is broken without counting the
// rest.
int64_t CountPiece(const FSceneData& State, const FRBLBackdropPiece& Piece, int32_t Depth, int64_t Budget)
{
    if (Piece.Mesh >= 0)
    {
        return 1;
    }
    const auto It = State.Modules.find(FStringUtil::ToLower(Piece.Module));
    // Unknown modules count as nothing. The depth limit ends modules that contain themselves; it
    // must match the one in RBLExpandBackdropPiece, or the count would no longer agree with what
    // is placed.
    if (It == State.Modules.end() || Depth > 4)
    {
        return 0;
    }
    int64_t Total = 0;
    for (const FRBLBackdropPiece& Inner : It->second)
    {
        for (int32_t Copy = 0; Copy < Inner.Count && Total <= Budget; ++Copy)
        {
            Total += CountPiece(State, Inner, Depth + 1, Budget - Total);
        }
    }
    return Total;
}

// Streets, towers and rooftops qualify by shape alone, while a room does so only when its theme is
// marked open-air.
bool IsOutdoors(const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup)
{
    return Setup.shape == ERBLSetShape::Street || Setup.shape == ERBLSetShape::Towers ||
           Setup.shape == ERBLSetShape::Rooftops ||
           (Setup.shape == ERBLSetShape::Room && RBLGetThemeTemplate(Plan.theme)->openAir != 0);
}

// The console variable takes priority; the command line is consulted only when it is empty.
std::string ForcedSceneName()
{
    std::string Name = RBLGetCVarString(RBLCVar::Scene);
    if (Name.empty())
    {
        FParse::Value(FCommandLine::Get(), "RBLScene=", Name);
    }
    return Name;
}
} // namespace

void RBLLoadBackdropScenes()
{
    FSceneData& State = Data();
    State = FSceneData();
    // Set before reading, so a missing or unreadable file leaves an empty state that is not read
    // again on each access.
    State.bLoaded = true;
    FJson Root;
    if (!RBLReadKitFile("RBL/Data/BackdropScenes.json", Root))
    {
        return;
    }
    // The order matters: pieces in modules and scenes resolve mesh names straight away, and
    // counting a scene's instances needs all modules in place.
    if (const FJson* Meshes = FJsonUtil::GetObjectField(Root, "meshes"))
    {
        ReadMeshes(State, *Meshes);
    }
    if (const FJson* Modules = FJsonUtil::GetObjectField(Root, "modules"))
    {
        for (auto It = Modules->begin(); It != Modules->end(); ++It)
        {
            if (It.value().is_array())
            {
                State.Modules[FStringUtil::ToLower(It.key())] = ReadPieces(State, &It.value());
            }
        }
    }
    if (const FJson* Scenes = FJsonUtil::GetArrayField(Root, "scenes"))
    {
        for (const FJson& Object : *Scenes)
        {
            FRBLBackdropScene Scene;
            if (!ReadScene(State, Object, Scene))
            {
                continue;
            }
            // A scene exactly at the limit is kept. One above it is dropped whole and reported,
            // since expansion would otherwise cut it off partway.
            if (RBLCountBackdropInstances(Scene) > RBLMaxBackdropInstances)
            {
                State.Problems.push_back(FStringUtil::Printf("backdrop scene %s expands to more than %d instances",
                                                             Scene.Name.c_str(), RBLMaxBackdropInstances));
                continue;
            }
            State.Scenes.push_back(std::move(Scene));
        }
    }
}

// The next getter call reads the file again. Scene pointers and mesh references taken earlier are
// dangling after this.
void RBLForgetBackdropScenes()
{
    Data() = FSceneData();
}

const std::vector<FRBLBackdropScene>& RBLGetBackdropScenes()
{
    return Loaded().Scenes;
}

std::vector<FRBLBackdropMesh>& RBLGetBackdropMeshes()
{
    return Loaded().Meshes;
}

const std::vector<std::string>& RBLGetBackdropSceneProblems()
{
    return Loaded().Problems;
}

// Works on the state as it stands, because the loader calls it before the scenes are complete.
// Stops just above the limit, so a result over RBLMaxBackdropInstances means "too many", not the
// exact number.
int64_t RBLCountBackdropInstances(const FRBLBackdropScene& Scene)
{
    const FSceneData& State = Data();
    int64_t Total = 0;
    for (const FRBLBackdropPiece& Piece : Scene.Pieces)
    {
        for (int32_t Copy = 0; Copy < Piece.Count && Total <= RBLMaxBackdropInstances; ++Copy)
        {
            Total += CountPiece(State, Piece, 0, RBLMaxBackdropInstances - Total);
        }
    }
    return Total;
}

int32_t RBLSetShapeFromName(std::string_view Name)
{
    // The loop relies on Rooftops being the last shape; one added after it would not be found by
    // name.
    for (int32_t Shape = 0; Shape <= static_cast<int32_t>(ERBLSetShape::Rooftops); ++Shape)
    {
        if (FStringUtil::EqualsIgnoreCase(Name, RBLSetShapeName(Shape)))
        {
            return Shape;
        }
    }
    return -1;
}

int32_t RBLThemeFromName(std::string_view Name)
{
    uint8_t Theme = 0;
    return RBLParseTheme(Name, Theme) ? Theme : -1;
}

// Returns null for indoor setups, with the "RBLNoScenes" switch, or when no scene fits. Otherwise
// the result points into the loaded scene list, so it must not be kept across a reload.
const FRBLBackdropScene* RBLChooseBackdropScene(const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup)
{
    if (!IsOutdoors(Plan, Setup) || FParse::Param(FCommandLine::Get(), "RBLNoScenes"))
    {
        return nullptr;
    }
    const std::vector<FRBLBackdropScene>& Scenes = RBLGetBackdropScenes();
    const std::string Forced = ForcedSceneName();
    const uint32_t ShapeBit = 1u << static_cast<uint32_t>(Setup.shape);
    const uint32_t ThemeBit = 1u << static_cast<uint32_t>(Plan.theme);
    std::vector<const FRBLBackdropScene*> Themed;
    std::vector<const FRBLBackdropScene*> General;
    for (const FRBLBackdropScene& Scene : Scenes)
    {
        if ((Scene.Shapes & ShapeBit) == 0)
        {
            continue;
        }
        // This test comes after the shape test and before weight and theme: a forced scene must
        // still suit the shape, but may have weight 0 or belong to another theme. If the forced
        // name matches nothing, the normal choice goes ahead.
        if (!Forced.empty() && FStringUtil::EqualsIgnoreCase(Scene.Name, Forced))
        {
            return &Scene;
        }
        if (Scene.Weight <= 0.f)
        {
            continue;
        }
        if (Scene.Themes & ThemeBit)
        {
            Themed.push_back(&Scene);
        }
        else if (Scene.Themes == 0)
        {
            General.push_back(&Scene);
        }
    }
    // Scenes made for the theme shut out the general ones entirely; those without themes are used
    // only when no themed scene fits.
    const std::vector<const FRBLBackdropScene*>& List = Themed.empty() ? General : Themed;
    if (List.empty())
    {
        return nullptr;
    }
    // The stream depends only on the plan's seed, a fixed number and the setup's index, so the
    // same setup gets the same scene each time as long as the candidate list stays the same.
    // Changing weights or the order of scenes in the file can change the pick for existing seeds.
    const FRandomStream Stream =
        RBLMakeStream(static_cast<uint32_t>(Plan.seed), 9100u, static_cast<uint32_t>(Setup.index));
    float Total = 0.f;
    for (const FRBLBackdropScene* Scene : List)
    {
        Total += Scene->Weight;
    }
    // Weighted pick: the draw is a point along the summed weights, and the scene whose span holds
    // it wins. With weights 1 and 3 and a fraction of 0.5, R starts at 2, drops to 1 after the
    // first scene and to -2 after the second, which is chosen.
    float R = Stream.GetFraction() * Total;
    for (const FRBLBackdropScene* Scene : List)
    {
        R -= Scene->Weight;
        if (R <= 0.f)
        {
            return Scene;
        }
    }
    // Reached only if float rounding leaves R slightly above 0 after the last subtraction.
    return List.back();
}

// Gives the rectangle of the set that a scene's stage is mapped onto, centred on Y = 0. For a
// street with X bounds 0 to 1000 and a Y maximum of 400, it runs from -90 to 1060 in X and from
// -490 to 490 in Y; a room with the same bounds ends at 1090. Towers and rooftops take their far
// edge from the extent instead of the bounds.
FBox2D RBLSceneStageRect(const FRBLPlanSetup& Setup)
{
    const bool bTall = Setup.shape == ERBLSetShape::Towers || Setup.shape == ERBLSetShape::Rooftops;
    const double HalfY = Setup.shape == ERBLSetShape::Rooftops ? 3300.0 : Setup.boundsMax.Y + 90.0;
    double MaxX = Setup.boundsMax.X + 60.0;
    if (bTall)
    {
        MaxX = Setup.extentMax.X - 1100.0;
    }
    else if (Setup.shape == ERBLSetShape::Room)
    {
        MaxX = Setup.boundsMax.X + 90.0;
    }
    return FBox2D(FVector2D(Setup.boundsMin.X - 90.0, -HalfY), FVector2D(MaxX, HalfY));
}

// Stretches positions inside the stage to the target, but keeps the plain distance to the edge for
// those outside, so surroundings move with the edge without being spread out. For stage 0 to 1000
// and target 100 to 2100, 500 becomes 1100, 1200 becomes 2300 and -50 becomes 50. The two edge
// tests also keep a zero-width stage away from the division.
double RBLMapStageAxis(double Value, double StageMin, double StageMax, double TargetMin, double TargetMax)
{
    if (Value <= StageMin)
    {
        return TargetMin - (StageMin - Value);
    }
    if (Value >= StageMax)
    {
        return TargetMax + (Value - StageMax);
    }
    return TargetMin + (TargetMax - TargetMin) * (Value - StageMin) / (StageMax - StageMin);
}

// Appends to Out. The scene must come from the current load, as its mesh indices are looked up in
// the present state. Heights are only shifted by HeightOffset, not stretched.
void RBLExpandBackdropScene(const FRBLBackdropScene& Scene, const FBox2D& Target, float HeightOffset,
                            std::vector<FRBLBackdropInstance>& Out)
{
    const std::vector<FRBLBackdropMesh>& Meshes = Data().Meshes;
    const FVector2D StageSize = Scene.Stage.GetSize();
    const FVector2D TargetSize = Target.GetSize();
    for (const FRBLBackdropPiece& Piece : Scene.Pieces)
    {
        for (int32_t Copy = 0; Copy < Piece.Count; ++Copy)
        {
            // Copies are stepped in stage coordinates and then mapped one by one, so a row inside
            // the stage spreads with the target, while copies past the edge keep their spacing.
            const FVector StagePoint = Piece.At + Piece.Step * static_cast<double>(Copy);
            const FVector Point(
                RBLMapStageAxis(StagePoint.X, Scene.Stage.Min.X, Scene.Stage.Max.X, Target.Min.X, Target.Max.X),
                RBLMapStageAxis(StagePoint.Y, Scene.Stage.Min.Y, Scene.Stage.Max.Y, Target.Min.Y, Target.Max.Y),
                StagePoint.Z + HeightOffset);
            FVector Scale = Piece.Scale;
            // Fitting applies to meshes placed directly by the scene; modules and the pieces
            // inside them keep their size.
            if (Piece.Fit != 0 && Piece.Mesh >= 0 && Piece.Mesh < static_cast<int32_t>(Meshes.size()))
            {
                const double Stretch = Piece.Fit == 1 ? TargetSize.X / StageSize.X : TargetSize.Y / StageSize.Y;
                // Decides which local axis of the mesh lies along the fitted stage axis. Within
                // one degree of a quarter turn the axes swap: a piece fitted to "x" with yaw 90
                // and front 0 is stretched on its local Y, and with yaw 0 or 180 on its local X.
                // Other angles count as not turned.
                const float A = std::fmod(Piece.Yaw - Meshes[static_cast<size_t>(Piece.Mesh)].Front, 180.f);
                const bool bTurned = std::fabs(std::fabs(A) - 90.f) <= 1.f;
                const bool bLocalX = (Piece.Fit == 1) != bTurned;
                (bLocalX ? Scale.X : Scale.Y) *= Stretch;
            }
            RBLExpandBackdropPiece(Piece, Point, Piece.Yaw, Scale, 0, Out);
        }
    }
}

// Adds one instance for a mesh, or walks through a module with Point and Yaw as its origin. Yaws
// add up on the way down, while inner pieces bring their own scale.
void RBLExpandBackdropPiece(const FRBLBackdropPiece& Piece, const FVector& Point, float Yaw, const FVector& Scale,
                            int32_t Depth, std::vector<FRBLBackdropInstance>& Out)
{
    // The limit covers everything already in Out, including instances the caller had there before.
    if (Out.size() >= static_cast<size_t>(RBLMaxBackdropInstances))
    {
        return;
    }
    if (Piece.Mesh >= 0)
    {
        Out.push_back({Piece.Mesh, Point, Yaw, Scale});
        return;
    }
    const FSceneData& State = Data();
    const auto It = State.Modules.find(FStringUtil::ToLower(Piece.Module));
    if (It == State.Modules.end() || Depth > 4)
    {
        return;
    }
    const FQuat Turn = FRotator(0.0, static_cast<double>(Yaw), 0.0).Quaternion();
    for (const FRBLBackdropPiece& Inner : It->second)
    {
        for (int32_t Copy = 0; Copy < Inner.Count; ++Copy)
        {
            // Offsets are turned by the module's yaw before being added. With a module at (1000,
            // 0, 0) and yaw 180, an inner piece at (200, 0, 0) lands at (800, 0, 0). Stage mapping
            // is not applied here, so a module keeps its inner layout however far the stage is
            // stretched.
            const FVector Offset = Turn.RotateVector(Inner.At + Inner.Step * static_cast<double>(Copy));
            RBLExpandBackdropPiece(Inner, Point + Offset, Yaw + Inner.Yaw, Inner.Scale, Depth + 1, Out);
        }
    }
}

// Loads on demand and remembers the result in the entry. A failed load stores null, so the next
// call tries again.
UStaticMesh* RBLLoadBackdropMesh(FRBLBackdropMesh& Entry)
{
    if (UStaticMesh* Kept = Entry.LoadedMesh.Get())
    {
        return Kept;
    }
    UStaticMesh* Mesh = RBLLoadKitAsset<UStaticMesh>(Entry.Mesh);
    Entry.LoadedMesh = Mesh;
    return Mesh;
}

// Null means there is no override, either because none is named or because it could not be loaded.
UMaterialInterface* RBLLoadBackdropMaterial(FRBLBackdropMesh& Entry)
{
    if (Entry.Material.empty())
    {
        return nullptr;
    }
    if (UMaterialInterface* Kept = Entry.LoadedMaterial.Get())
    {
        return Kept;
    }
    UMaterialInterface* Material = RBLLoadKitAsset<UMaterialInterface>(Entry.Material);
    Entry.LoadedMaterial = Material;
    return Material;
}

// Null Material or SlotMaterials leaves the mesh's own materials in that respect. Returns null
// when the actor cannot be spawned.
AStaticMeshActor* RBLSpawnBackdropActor(UWorld& World, UStaticMesh* Mesh, UMaterialInterface* Material,
                                        const FTransform& Transform, const std::string& Name,
                                        const std::vector<std::pair<std::string, std::string>>* SlotMaterials)
{
    AStaticMeshActor* Actor = RBLSpawnStaticMeshActor(World, Name, Transform, Mesh);
    if (!Actor)
    {
        return nullptr;
    }
    UStaticMeshComponent* Component = Actor->GetStaticMeshComponent();
    if (Material)
    {
        // Slot 0 is set even when the component reports no materials.
        for (int32_t Slot = 0; Slot < std::max(Component->GetNumMaterials(), 1); ++Slot)
        {
            Component->SetMaterial(Slot, Material);
        }
    }
    // Named slots come after the general material so that they override it; a slot whose material
    // fails to load keeps what it had.
    if (SlotMaterials)
    {
        for (const auto& [Slot, Path] : *SlotMaterials)
        {
            if (UMaterialInterface* SlotMaterial = RBLLoadKitAsset<UMaterialInterface>(Path))
            {
                Component->SetMaterialByName(FName(Slot), SlotMaterial);
            }
        }
    }
    RBLDisableCollision(Component);
    return Actor;
}
