/*
 * Spawns the backdrop actors of a location plan and shows the set pieces of one setup at a time by
 * hiding those of the others. The two halves meet in the actor names: the builder writes one-based
 * location and setup numbers into each name, and the visibility pass reads the setup number back
 * as a zero-based index. Instancing holders carry their index in a tag instead. What was hidden,
 * and for which world and setup, is kept in one static state shared by the visibility functions,
 * so a later call can undo exactly its own hiding.
 */
#include "Locations/RBLSceneGeometry.h"

#include "Locations/RBLBackdropScenes.h"
#include "Locations/RBLKitFiles.h"
#include "Locations/RBLLocationPlan.h"

#include "SceneFlow/RBLSceneActor.h"

#include "World/ActorIterator.h"
#include "World/MaterialInterface.h"
#include "World/StaticMesh.h"
#include "World/World.h"

#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace
{
struct FVisibilityState
{
    TWeakObjectPtr<UWorld> World;
    bool bHasWorld = false;
    int32_t Setup = -1;
    // Only actors that this code hid itself, held weakly so that destroyed ones simply drop out
    // when the list is restored.
    std::vector<TWeakObjectPtr<AActor>> Hidden;
    uint32_t Generation = 0;
    // Value of Generation when Hidden was last built; a difference means the set has changed since
    // and the list is stale.
    uint32_t ListGeneration = 0;
};

FVisibilityState& Visibility()
{
    static FVisibilityState State;
    return State;
}

// The number after "RBL_Setup_" in the last such tag of an instancing holder, -1 without one.
int32_t HolderSetup(const AActor& Actor)
{
    int32_t Found = -1;
    for (const FName& Tag : Actor.Tags)
    {
        const std::string Text = Tag.ToString();
        if (!FStringUtil::StartsWith(Text, "RBL_Setup_", true))
        {
            continue;
        }
        // The tag number is used as it stands, unlike the one in an actor name: RBL_Setup_2 means
        // index 2, while a name with _S2_ means index 1. A tag that fails to parse puts the result
        // back to -1, even after an earlier good one.
        int32_t Value = -1;
        Found = FStringUtil::ParseInt32(Text.substr(10), Value) ? Value : -1;
    }
    return Found;
}

bool HasTag(const AActor& Actor, const char* Tag)
{
    return std::any_of(Actor.Tags.begin(), Actor.Tags.end(), [&](const FName& T) { return T == FName(Tag); });
}
} // namespace

// Parses names of the form Gen_L, digits, _S, digits, underscore, and returns the setup number
// less one. Gen_L3_S12_SceneGround gives 11. Anything else gives -1, and so does setup number 0.
int32_t RBLSetupIndexFromName(std::string_view Name)
{
    if (Name.size() <= 8 || Name.substr(0, 5) != "Gen_L")
    {
        return -1;
    }
    size_t I = 5;
    const size_t LocationStart = I;
    while (I < Name.size() && std::isdigit(static_cast<unsigned char>(Name[I])))
    {
        ++I;
    }
    if (I == LocationStart || Name.substr(I, 2) != "_S")
    {
        return -1;
    }
    I += 2;
    const size_t SetupStart = I;
    int32_t Number = 0;
    while (I < Name.size() && std::isdigit(static_cast<unsigned char>(Name[I])))
    {
        // Stops at a fifth digit, which keeps Number at 9999 or below and rules out overflow.
        if (I - SetupStart >= 4)
        {
            return -1;
        }
        Number = Number * 10 + (Name[I] - '0');
        ++I;
    }
    if (I == SetupStart || I >= Name.size() || Name[I] != '_')
    {
        return -1;
    }
    return Number - 1;
}

bool RBLPlanHasBackdropScene(const FRBLLocationPlan& Plan)
{
    return std::any_of(Plan.setups.begin(), Plan.setups.end(),
                       [&](const FRBLPlanSetup& Setup) { return RBLChooseBackdropScene(Plan, Setup) != nullptr; });
}

// Returns 0 for a piece that is no city, ground or street piece, whose setup is out of range or
// has no backdrop scene, or that is a tower to keep. Otherwise street pieces give 2, also when
// another of the names matches, and city or ground pieces give 1.
uint8_t RBLClassifyShellPiece(const FRBLLocationPlan& Plan, const FRBLPlanPiece& Piece)
{
    const bool bCity =
        FStringUtil::Contains(Piece.name, "_City_", true) || FStringUtil::Contains(Piece.name, "_CityRoof_", true);
    const bool bGround = FStringUtil::Contains(Piece.name, "_Ground_", true);
    const bool bStreet = FStringUtil::Contains(Piece.name, "_Street_", true);
    if (!bCity && !bGround && !bStreet)
    {
        return 0;
    }
    const int32_t S = RBLSetupIndexFromName(Piece.name);
    if (S < 0 || S >= static_cast<int32_t>(Plan.setups.size()))
    {
        return 0;
    }
    const FRBLPlanSetup& Setup = Plan.setups[static_cast<size_t>(S)];
    if (!RBLChooseBackdropScene(Plan, Setup))
    {
        return 0;
    }
    if (bCity && Setup.shape == ERBLSetShape::Towers)
    {
        // The towers of such a setup stay.
        const FBox2D Area = RBLSceneStageRect(Setup);
        // Depth is tested against the stage rectangle itself, but the sides get 1000 units more.
        // With Area.Max.Y at 600, a tower at Y = -1500 is kept and one at Y = 1700 is not.
        if (Piece.at.X >= Area.Min.X && Piece.at.X <= Area.Max.X && std::fabs(Piece.at.Y) <= Area.Max.Y + 1000.0)
        {
            return 0;
        }
    }
    return bStreet ? 2 : 1;
}

// Returns how many actors were reported as spawned. A missing world or an empty plan gives 0, and
// setups without a backdrop scene are skipped.
int32_t RBLBuildGeneratedScene(UObject* WorldContext, const FRBLLocationPlan& Plan)
{
    UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    if (!World || Plan.setups.empty())
    {
        return 0;
    }
    UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube");
    std::vector<FRBLBackdropMesh>& Meshes = RBLGetBackdropMeshes();
    int32_t Spawned = 0;
    for (const FRBLPlanSetup& Setup : Plan.setups)
    {
        const FRBLBackdropScene* Scene = RBLChooseBackdropScene(Plan, Setup);
        if (!Scene)
        {
            continue;
        }
        const FBox2D Area = RBLSceneStageRect(Setup);
        const double CenterX = (Area.Min.X + Area.Max.X) * 0.5;
        // Both numbers are written one-based, so RBLSetupIndexFromName gives Setup.index back;
        // changing this format breaks the hiding per setup.
        const std::string Base = FStringUtil::Printf("Gen_L%d_S%d_Scene", Plan.location + 1, Setup.index + 1);
        const double Floor = Setup.mark.Z;

        if (Scene->bGround && Cube)
        {
            UMaterialInterface* Ground = RBLLoadKitAsset<UMaterialInterface>(Scene->GroundMaterial);
            // The engine cube is 100 units wide with its origin in the middle, so a Z scale of 0.1
            // makes a slab 10 units thick. Lowering it by 5 puts its top face exactly at Floor +
            // GroundZ.
            const FTransform T(FQuat::Identity, FVector(CenterX, 0.0, Floor + Scene->GroundZ - 5.0),
                               FVector(2800.0, 2800.0, 0.1));
            Spawned += RBLSpawnBackdropActor(*World, Cube, Ground, T, Base + "Ground", nullptr) ? 1 : 0;
        }

        std::vector<FRBLBackdropInstance> Instances;
        RBLExpandBackdropScene(*Scene, Area, static_cast<float>(Floor), Instances);
        for (size_t I = 0; I < Instances.size(); ++I)
        {
            const FRBLBackdropInstance& Instance = Instances[I];
            if (Instance.Mesh < 0 || Instance.Mesh >= static_cast<int32_t>(Meshes.size()))
            {
                continue;
            }
            FRBLBackdropMesh& Entry = Meshes[static_cast<size_t>(Instance.Mesh)];
            UStaticMesh* Mesh = RBLLoadBackdropMesh(Entry);
            if (!Mesh)
            {
                continue;
            }
            // Subtracting the mesh's own front angle makes Instance.Yaw the direction its front
            // faces: a yaw of 90 with a front of 30 turns the mesh by 60.
            const FQuat Turn = FRotator(0.0, static_cast<double>(Instance.Yaw - Entry.Front), 0.0).Quaternion();
            const FVector Scale = Instance.Scale * static_cast<double>(Entry.Scale);
            FVector Location = Instance.Position;
            if (!Entry.bPivot)
            {
                // Without a usable pivot, the bottom centre of the bounds has to land on
                // Instance.Position. That point is scaled and turned like the mesh before it is
                // subtracted; with Min.Z at -50 and a scale of 2, the actor is raised by 100.
                const FBox Bounds = Mesh->GetBoundingBox();
                const FVector Anchor(Bounds.GetCenter().X, Bounds.GetCenter().Y, Bounds.Min.Z);
                Location -= Turn.RotateVector(Anchor * Scale);
            }
            // Numbered by place in the instance list, so a skipped instance leaves a gap and the
            // later names do not shift.
            const std::string Name = FStringUtil::Printf("%s_%03d", Base.c_str(), static_cast<int32_t>(I + 1));
            Spawned += RBLSpawnBackdropActor(*World, Mesh, RBLLoadBackdropMaterial(Entry),
                                             FTransform(Turn, Location, Scale), Name, &Entry.Materials)
                           ? 1
                           : 0;
        }

        if (Scene->Horizon.empty())
        {
            continue;
        }
        // Unsigned arithmetic keeps the index in range for a negative seed too. With seed 7 and
        // three rings, setup 0 takes ring 1 and setup 1 takes ring 2.
        const FRBLBackdropRing& Ring =
            Scene->Horizon[(static_cast<uint32_t>(Setup.index) + static_cast<uint32_t>(Plan.seed)) %
                           Scene->Horizon.size()];
        // Farthest horizontal distance from the origin along X or Y over all meshes of the ring.
        // They share one scale taken from it, so the pieces keep their fit: a reach of 5000 and a
        // radius of 100000 give 20.
        double Reach = 0.0;
        for (const int32_t Index : Ring.Meshes)
        {
            if (UStaticMesh* Mesh = RBLLoadBackdropMesh(Meshes[static_cast<size_t>(Index)]))
            {
                const FBox B = Mesh->GetBoundingBox();
                Reach =
                    std::max({Reach, std::fabs(B.Min.X), std::fabs(B.Max.X), std::fabs(B.Min.Y), std::fabs(B.Max.Y)});
            }
        }
        const double Scale = Reach > 1.0 ? Ring.Radius / Reach : 1.0;
        // A quarter turn picked by the seed and shared by all setups of the plan; seed 25 gives 25
        // / 11 = 2, hence 180 degrees.
        const double Yaw = static_cast<double>(((static_cast<uint32_t>(Plan.seed) / 11u) & 3u) * 90u);
        int32_t Count = 0;
        for (const int32_t Index : Ring.Meshes)
        {
            FRBLBackdropMesh& Entry = Meshes[static_cast<size_t>(Index)];
            UStaticMesh* Mesh = RBLLoadBackdropMesh(Entry);
            if (!Mesh)
            {
                continue;
            }
            ++Count;
            const FTransform T(FRotator(0.0, Yaw, 0.0), FVector(CenterX, 0.0, Floor + Scene->GroundZ - Ring.Drop),
                               FVector(Scale));
            Spawned += RBLSpawnBackdropActor(*World, Mesh, RBLLoadBackdropMaterial(Entry), T,
                                             FStringUtil::Printf("%sHorizon_%02d", Base.c_str(), Count), nullptr)
                           ? 1
                           : 0;
        }
    }
    return Spawned;
}

// Hides the actors of every setup but SetupIndex, after first showing again what the previous call
// hid. A negative index only does the restoring. Actors without a setup number stay visible.
void RBLShowOnlySetup(UObject* WorldContext, int32_t SetupIndex)
{
    UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    if (!World)
    {
        return;
    }
    FVisibilityState& State = Visibility();
    const bool bSameWorld = State.bHasWorld && State.World.Get() == World;
    // A repeated call costs no actor scan unless RBLBumpSetGeneration was called in between.
    if (bSameWorld && State.Setup == SetupIndex && State.ListGeneration == State.Generation)
    {
        return;
    }
    if (bSameWorld)
    {
        for (const TWeakObjectPtr<AActor>& Weak : State.Hidden)
        {
            if (AActor* Actor = Weak.Get())
            {
                Actor->SetActorHiddenInGame(false);
            }
        }
    }
    // After a change of world the old list is dropped without touching its actors.
    State.Hidden.clear();
    State.World = World;
    State.bHasWorld = true;
    State.Setup = SetupIndex;
    State.ListGeneration = State.Generation;
    if (SetupIndex < 0)
    {
        return;
    }
    for (TActorIterator<AActor> It(World); It; ++It)
    {
        AActor* Actor = *It;
        if (Actor->IsActorBeingDestroyed() || Cast<ARBLSceneActor>(Actor) || HasTag(*Actor, "RBL_Crew"))
        {
            continue;
        }
        const int32_t Setup =
            HasTag(*Actor, "RBL_HISM_Set") ? HolderSetup(*Actor) : RBLSetupIndexFromName(Actor->GetName());
        // Actors already hidden by something else are not recorded, so the next restore does not
        // reveal them.
        if (Setup >= 0 && Setup != SetupIndex && !Actor->IsHidden())
        {
            Actor->SetActorHiddenInGame(true);
            State.Hidden.emplace_back(Actor);
        }
    }
}

// Gives -1 when no single setup is selected or the world it was selected in is gone.
int32_t RBLShownSetupIndex()
{
    const FVisibilityState& State = Visibility();
    return State.bHasWorld && State.World.Get() && State.Setup >= 0 ? State.Setup : -1;
}

// Call after adding set actors; otherwise RBLShowOnlySetup with the same index returns early and
// leaves the new ones visible.
void RBLBumpSetGeneration()
{
    ++Visibility().Generation;
}

// Forgets the list without showing its actors again. Where they must reappear, call
// RBLShowOnlySetup with -1 first.
void RBLResetSetupVisibility()
{
    Visibility() = FVisibilityState();
}
