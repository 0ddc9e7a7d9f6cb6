/*
 * Dresses a location plan with city buildings and far scenery, chosen by theme from a JSON kit
 * file. One shared map, loaded on first use, holds the kits, their meshes and the name of the city
 * block last replaced. Replacing blocks and building the backdrop both start from
 * RBLGetBackdropKit and spawn through RBLSpawnBackdropMesh, which turns collision off. Choices
 * derive from the plan's seed, so the same plan and kit repeat them. City pieces must be offered
 * in shell order, because a roof is judged by the block just before it.
 */
#include "Locations/RBLBackdropKit.h"

#include "Locations/RBLKitFiles.h"
#include "Locations/RBLLocationPlan.h"
#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLSeedHash.h"
#include "Locations/RBLSpawnHelpers.h"
#include "Locations/RBLThemeKits.h"

#include "World/MaterialInterface.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/Box2D.h"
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
// The state shared by all functions here. bLoaded says that a load was tried, not that it found a
// kit, so a missing file is not read again on each request.
struct FKitMap
{
    bool bLoaded = false;
    std::unordered_map<std::string, FRBLBackdropKit> Kits; // lower-case theme name
    // The city block last offered, when a building replaced it (its roof is then dropped).
    std::string LastReplacedBlock;
};

FKitMap& Map()
{
    static FKitMap State;
    return State;
}

// A missing field or one of another type gives Default: "front": "90" as a string counts as
// absent.
float ReadFloat(const FJson& Object, std::string_view Key, float Default)
{
    const FJson* Field = FJsonUtil::FindField(Object, Key);
    double V = 0.0;
    return Field && Field->is_number() && FJsonUtil::AsNumber(*Field, V) ? static_cast<float>(V) : Default;
}

// Keeps the loaded mesh in the entry, which is why kits are passed around non-const. A failed load
// leaves the entry empty, so the next call tries again.
UStaticMesh* LoadMesh(FRBLBackdropKitMesh& Entry)
{
    if (UStaticMesh* Kept = Entry.Mesh.Get())
    {
        return Kept;
    }
    UStaticMesh* Mesh = RBLLoadKitAsset<UStaticMesh>(Entry.Path);
    Entry.Mesh = Mesh;
    return Mesh;
}

// Mesh entries (strings or objects) whose mesh loads.
std::vector<FRBLBackdropKitMesh> ReadMeshes(const FJson* Array)
{
    std::vector<FRBLBackdropKitMesh> Out;
    if (!Array || !Array->is_array())
    {
        return Out;
    }
    for (const FJson& Value : *Array)
    {
        FRBLBackdropKitMesh Entry;
        if (Value.is_string())
        {
            Entry.Path = Value.get<std::string>();
        }
        else if (Value.is_object())
        {
            Entry.Path = FJsonUtil::GetStringField(Value, "mesh");
            Entry.Front = ReadFloat(Value, "front", 0.f);
            Entry.Weight = ReadFloat(Value, "weight", 1.f);
            Entry.bNear = FJsonUtil::GetBoolField(Value, "near", false);
            Entry.bFarOnly = FJsonUtil::GetBoolField(Value, "far_only", false);
        }
        Entry.Path = RBLCompleteObjectPath(Entry.Path);
        // Loading here, while the kit is read, lets the callers see a list without usable meshes
        // as empty and drop its ring or horizon.
        if (!Entry.Path.empty() && LoadMesh(Entry))
        {
            Out.push_back(std::move(Entry));
        }
    }
    return Out;
}

FRBLBackdropKit ReadKit(const FJson& Object)
{
    FRBLBackdropKit Kit;
    Kit.City = ReadMeshes(FJsonUtil::GetArrayField(Object, "city"));
    Kit.Ground = FJsonUtil::GetStringField(Object, "ground");
    // Any other word, or none, leaves the mode in which a building is stretched to fill its block.
    Kit.bFitStand = FStringUtil::EqualsIgnoreCase(FJsonUtil::GetStringField(Object, "fit"), "stand");
    if (const FJson* Rings = FJsonUtil::GetArrayField(Object, "skyline"))
    {
        for (const FJson& R : *Rings)
        {
            if (!R.is_object())
            {
                continue;
            }
            FRBLSkylineRing Ring;
            Ring.Pieces = ReadMeshes(FJsonUtil::GetArrayField(R, "pieces"));
            // The struct's own value is passed as the default, so a field left out of the file
            // keeps it.
            Ring.Near = ReadFloat(R, "near", Ring.Near);
            Ring.Far = ReadFloat(R, "far", Ring.Far);
            // At most 64 pieces a ring: 100 becomes 64, and a negative count becomes 0, which
            // drops the ring below.
            Ring.Count = std::clamp(RBLRoundHalfUpClamped(ReadFloat(R, "count", 16.f)), 0, 64);
            Ring.HeightMin = ReadFloat(R, "height_min", Ring.HeightMin);
            Ring.HeightMax = ReadFloat(R, "height_max", Ring.HeightMax);
            Ring.ScaleMin = ReadFloat(R, "scale_min", Ring.ScaleMin);
            Ring.ScaleMax = ReadFloat(R, "scale_max", Ring.ScaleMax);
            Ring.Sink = ReadFloat(R, "sink", Ring.Sink);
            // The skyline loop picks from Pieces by a random index and divides by Count, so
            // neither may be zero in a kept ring.
            if (!Ring.Pieces.empty() && Ring.Count > 0)
            {
                Kit.Skyline.push_back(std::move(Ring));
            }
        }
    }
    if (const FJson* Horizons = FJsonUtil::GetArrayField(Object, "horizon"))
    {
        for (const FJson& H : *Horizons)
        {
            if (!H.is_object())
            {
                continue;
            }
            FRBLHorizonSet Set;
            Set.Meshes = ReadMeshes(FJsonUtil::GetArrayField(H, "meshes"));
            Set.Material = RBLCompleteObjectPath(FJsonUtil::GetStringField(H, "material"));
            Set.Radius = ReadFloat(H, "radius", Set.Radius);
            Set.Drop = ReadFloat(H, "drop", Set.Drop);
            if (!Set.Meshes.empty())
            {
                Kit.Horizons.push_back(std::move(Set));
            }
        }
    }
    return Kit;
}

// The mesh's face width and depth (its y and x sizes when its front lies along x).
void FaceAndDepth(const FVector& MeshSize, float Front, double& OutFace, double& OutDepth)
{
    // The sign and half turns fall away, with one degree of slack: 180 and -180 give 0, 179.5
    // still counts as along x, and 90 makes the x size the face.
    const float A = std::fabs(std::fmod(Front, 180.f));
    const bool bAlongX = A <= 1.f || A >= 179.f;
    OutFace = bAlongX ? MeshSize.Y : MeshSize.X;
    OutDepth = bAlongX ? MeshSize.X : MeshSize.Y;
}

// Sizes are used as divisors and inside logarithms, so a flat mesh counts as 1 unit thick instead
// of 0.
FVector SafeSize(const UStaticMesh& Mesh)
{
    const FVector S = Mesh.GetBoundingBox().GetSize();
    return FVector(std::max(S.X, 1.0), std::max(S.Y, 1.0), std::max(S.Z, 1.0));
}

// The point that is set down on the ground, in the mesh's own unscaled units; the mesh's origin
// may lie elsewhere.
FVector BottomAnchor(const UStaticMesh& Mesh)
{
    const FBox B = Mesh.GetBoundingBox();
    return FVector(B.GetCenter().X, B.GetCenter().Y, B.Min.Z);
}

// Picks the city mesh whose proportions suit the block, turns its front towards the nearest mark
// and fits it to the block. Needs at least one setup, which RBLSpawnCityBlocks checks. False when
// no mesh can be used or the spawn fails.
bool SpawnBuilding(UWorld& World, const FRBLLocationPlan& Plan, const FRBLPlanPiece& Block, FRBLBackdropKit& Kit)
{
    // The block faces the nearest mark.
    const FRBLPlanSetup* Nearest = &Plan.setups.front();
    for (const FRBLPlanSetup& Setup : Plan.setups)
    {
        if (FVector::Dist2D(Setup.mark, Block.at) < FVector::Dist2D(Nearest->mark, Block.at))
        {
            Nearest = &Setup;
        }
    }
    const FVector& Mark = Nearest->mark;
    const double Dx = std::fabs(Block.at.X - Mark.X);
    const double Dy = std::fabs(Block.at.Y - Mark.Y);
    const double Sx = Block.size.X;
    const double Sy = Block.size.Y;
    // Offsets are measured in block sizes, so a long block still shows its long side to a mark in
    // front of it. For a block of 4000 by 1000 with Dx 2000 and Dy 1000, 0.5 against 1.0 makes it
    // face along y although Dx is larger.
    const bool bFacesX = Dx / std::max(Sx, 1.0) > Dy / std::max(Sy, 1.0);
    const double Facing = bFacesX ? (Mark.X >= Block.at.X ? 0.0 : 180.0) : (Mark.Y >= Block.at.Y ? 90.0 : -90.0);
    // W is the block's width across the facing side, D its depth behind that side.
    const double W = bFacesX ? Sy : Sx;
    const double D = bFacesX ? Sx : Sy;
    // The gap runs from the block's front face, not its centre: at 2400 from the mark with a depth
    // of 2000 it is 1400, which is near.
    const bool bNear = std::max(0.0, (bFacesX ? Dx : Dy) - D * 0.5) < 1500.0;

    // A score of -1 marks an entry that cannot be used; real scores are 0 or more, and lower is
    // better. The indices match Kit.City.
    std::vector<double> Scores(Kit.City.size(), -1.0);
    double Best = -1.0;
    for (size_t I = 0; I < Kit.City.size(); ++I)
    {
        FRBLBackdropKitMesh& Entry = Kit.City[I];
        UStaticMesh* Mesh = Entry.bFarOnly ? nullptr : LoadMesh(Entry);
        if (!Mesh)
        {
            continue;
        }
        const FVector M = SafeSize(*Mesh);
        double F = 0.0;
        double Depth = 0.0;
        FaceAndDepth(M, Entry.Front, F, Depth);
        // Logarithms make twice too large and half too large cost the same. In stand mode only the
        // width counts. Otherwise the first term compares the height's scale with the width's, and
        // the second, weaker one the depth's with the width's. A mesh 1000 wide and high on a
        // block 2000 wide and 3000 high needs scales 2 and 3, so the first term is ln 1.5, about
        // 0.41.
        double Score = Kit.bFitStand ? std::fabs(std::log(W / F))
                                     : std::fabs(std::log((Block.size.Z / M.Z) * F / W)) +
                                           0.35 * std::fabs(std::log(D * F / (W * Depth)));
        // Near a mark, an entry not meant for close view costs 0.9; farther off, a close-view
        // entry costs only 0.25, so it is still used when it fits clearly better.
        Score += bNear ? (Entry.bNear ? 0.0 : 0.9) : (Entry.bNear ? 0.25 : 0.0);
        // A weight of 2 halves the score and so favours the entry; the floor of 0.1 keeps a zero
        // or negative weight from breaking the division.
        Score /= std::max(Entry.Weight, 0.1f);
        Scores[I] = Score;
        Best = Best < 0.0 ? Score : std::min(Best, Score);
    }
    if (Best < 0.0)
    {
        return false;
    }
    std::vector<size_t> Candidates;
    for (size_t I = 0; I < Scores.size(); ++I)
    {
        // Every mesh within 0.4 of the best stays in the draw, so that similar blocks need not all
        // get the same building. The best one itself passes, so the list is not empty.
        if (Scores[I] >= 0.0 && Scores[I] <= Best + 0.4)
        {
            Candidates.push_back(I);
        }
    }
    // Chosen by the block's position and the plan's seed instead of a running random stream, so
    // the pick does not depend on how many blocks came before.
    FRBLBackdropKitMesh& Entry =
        Kit.City[Candidates[RBLCityPickHash(Block.at.X, Block.at.Y, Plan.seed) % Candidates.size()]];
    UStaticMesh* Mesh = LoadMesh(Entry);
    const FVector M = SafeSize(*Mesh);
    // Takes away the mesh's own front direction: a front at 90 that must face 180 is turned by 90.
    const double Yaw = Facing - Entry.Front;
    const FQuat Turn = FRotator(0.0, Yaw, 0.0).Quaternion();
    FVector Base(Block.at.X, Block.at.Y, Block.at.Z - Block.size.Z * 0.5);
    FVector Scale;
    if (Kit.bFitStand)
    {
        double F = 0.0;
        double Depth = 0.0;
        FaceAndDepth(M, Entry.Front, F, Depth);
        // Stand mode keeps width and height in proportion and ignores the block's height. With W
        // 3000 and F 1000 the scale 3 is cut to 1.7; a depth of 800 in a block 1000 deep then gets
        // 1.25. Depth is never scaled more than width.
        const double U = std::min(W / F, 1.7);
        const double S = std::min(D / Depth, U);
        const float A = std::fabs(std::fmod(Entry.Front, 180.f));
        const bool bFaceAlongY = A <= 1.f || A >= 179.f;
        Scale = bFaceAlongY ? FVector(S, U, U) : FVector(U, S, U);
        const double Rad = FMath::DegreesToRadians(Facing);
        // Brings the building's front flush with the block's front. A scaled depth of 600 in a
        // block 1000 deep moves it 200 towards the mark.
        Base += FVector(std::cos(Rad), std::sin(Rad), 0.0) * (D * 0.5 - S * Depth * 0.5);
    }
    else
    {
        // The scale applies along the mesh's own axes, before the turn, so a quarter turn swaps
        // the block's x and y sizes. Without the swap an oblong block would be filled the wrong
        // way round.
        const float A = std::fabs(std::fmod(static_cast<float>(Yaw), 180.f));
        const bool bTurned = std::fabs(A - 90.f) <= 1.f;
        const double X = bTurned ? Sy : Sx;
        const double Y = bTurned ? Sx : Sy;
        Scale = FVector(X / M.X, Y / M.Y, Block.size.Z / M.Z);
    }
    // The anchor is scaled and turned like the mesh before it is taken off, so the bottom centre
    // lands on Base wherever the mesh's origin lies.
    const FVector Location = Base - Turn.RotateVector(BottomAnchor(*Mesh) * Scale);
    return RBLSpawnBackdropMesh(World, Mesh, FTransform(Turn, Location, Scale), Block.name) != nullptr;
}

// True when the theme itself is open air, or when at least one setup is a street, towers or
// rooftops; one such setup is enough for the whole plan.
bool IsOpenAir(const FRBLLocationPlan& Plan)
{
    if (RBLGetThemeTemplate(Plan.theme)->openAir != 0)
    {
        return true;
    }
    return std::any_of(Plan.setups.begin(), Plan.setups.end(),
                       [](const FRBLPlanSetup& S) {
                           return S.shape == ERBLSetShape::Street || S.shape == ERBLSetShape::Towers ||
                                  S.shape == ERBLSetShape::Rooftops;
                       });
}
} // namespace

void RBLLoadBackdropKit()
{
    FKitMap& State = Map();
    // Starts from an empty state, so a reload also forgets the last replaced block. Kit pointers
    // handed out before are no longer valid.
    State = FKitMap();
    State.bLoaded = true;
    FJson Root;
    if (!RBLReadKitFile("RBL/Data/BackdropKit.json", Root))
    {
        return;
    }
    const FJson* Themes = FJsonUtil::GetObjectField(Root, "themes");
    if (!Themes)
    {
        return;
    }
    for (auto It = Themes->begin(); It != Themes->end(); ++It)
    {
        if (It.value().is_object())
        {
            // Names are stored in lower case to match the lookup; two that differ only in case
            // share one entry, and the one read later wins.
            State.Kits[FStringUtil::ToLower(It.key())] = ReadKit(It.value());
        }
    }
}

// Clears bLoaded too, so the next RBLGetBackdropKit reads the file again. Kit pointers obtained
// earlier must not be used after this.
void RBLForgetBackdropKit()
{
    Map() = FKitMap();
}

// The theme's kit, else the one named "default", else null; null as well when the command line
// asks for the plain city. The pointer leads into the shared map and holds until the kits are
// loaded again or forgotten.
FRBLBackdropKit* RBLGetBackdropKit(const FRBLLocationPlan& Plan)
{
    if (FParse::Param(FCommandLine::Get(), "RBLPlainCity"))
    {
        return nullptr;
    }
    FKitMap& State = Map();
    if (!State.bLoaded)
    {
        RBLLoadBackdropKit();
    }
    auto It = State.Kits.find(FStringUtil::ToLower(RBLThemeName(Plan.theme)));
    if (It == State.Kits.end())
    {
        It = State.Kits.find("default");
    }
    return It == State.Kits.end() ? nullptr : &It->second;
}

// Accepts only city pieces without collision that stand near the ground. A piece 1000 high centred
// at 500 has its bottom at 0 and passes; centred at 600, its bottom is at 100 and it does not.
bool RBLIsCityBlockPiece(const FRBLPlanPiece& Piece)
{
    return !Piece.collide &&
           (FStringUtil::EqualsIgnoreCase(Piece.slot, "City_Block") ||
            FStringUtil::EqualsIgnoreCase(Piece.slot, "City_Glass")) &&
           Piece.at.Z - Piece.size.Z * 0.5 < 60.0;
}

// Mixes the rounded x, then y, then the seed, so each of them can change the pick. Unsigned
// arithmetic lets negative positions and overflow wrap in a defined way. Changing a constant here
// would reshuffle the buildings of existing plans.
uint32_t RBLCityPickHash(double X, double Y, int32_t PlanSeed)
{
    const uint32_t Xr = static_cast<uint32_t>(FMath::RoundToInt(X));
    const uint32_t Yr = static_cast<uint32_t>(FMath::RoundToInt(Y));
    uint32_t A = (Xr ^ 0x9E3779B9u) * 0x85EBCA6Bu;
    A ^= Yr + 0x9E3779D8u + (A << 6) + (A >> 2);
    A = RBLSeedFinalize(A);
    uint32_t B = (static_cast<uint32_t>(PlanSeed) ^ 0x9E3779B9u) * 0x85EBCA6Bu;
    B ^= A + 0x9E3779B9u + (B << 6) + (B >> 2);
    return RBLSeedFinalize(B);
}

// True when a building now stands for the block, or when the piece is the roof of a block so
// replaced. In any other case the answer is false and nothing was spawned.
bool RBLSpawnCityBlocks(UWorld* World, const FRBLLocationPlan& Plan, const FRBLPlanPiece& Piece)
{
    if (!World || Plan.setups.empty())
    {
        return false;
    }
    const bool bRoof = FStringUtil::Contains(Piece.name, "_CityRoof_", true);
    if (!bRoof && !RBLIsCityBlockPiece(Piece))
    {
        return false;
    }
    FRBLBackdropKit* Kit = RBLGetBackdropKit(Plan);
    if (!Kit || Kit->City.empty())
    {
        return false;
    }
    FKitMap& State = Map();
    if (bRoof)
    {
        // Dropped only when the block just before it was replaced by a building.
        const auto It =
            std::find_if(Plan.shell.begin(), Plan.shell.end(), [&](const FRBLPlanPiece& P) { return &P == &Piece; });
        // The piece is found by its address, so Piece must be an element of Plan.shell itself; a
        // copy is not found and gives false. The first element has no block before it.
        if (It == Plan.shell.begin() || It == Plan.shell.end())
        {
            return false;
        }
        const FRBLPlanPiece& Before = *(It - 1);
        return RBLIsCityBlockPiece(Before) && std::fabs(Before.at.X - Piece.at.X) <= 1.0 &&
               std::fabs(Before.at.Y - Piece.at.Y) <= 1.0 &&
               FStringUtil::EqualsIgnoreCase(State.LastReplacedBlock, Before.name);
    }
    const bool bReplaced = SpawnBuilding(*World, Plan, Piece, *Kit);
    // Cleared when the block was kept, so that its roof is kept too.
    State.LastReplacedBlock = bReplaced ? Piece.name : std::string();
    return bReplaced;
}

AStaticMeshActor* RBLSpawnBackdropMesh(UWorld& World, UStaticMesh* Mesh, const FTransform& Transform,
                                       const std::string& Name)
{
    AStaticMeshActor* Actor = RBLSpawnStaticMeshActor(World, Name, Transform, Mesh);
    if (Actor)
    {
        RBLDisableCollision(Actor->GetStaticMeshComponent());
    }
    return Actor;
}

int32_t RBLSpawnBackdrop(UWorld* World, const FRBLLocationPlan& Plan)
{
    if (!World || Plan.setups.empty())
    {
        return 0;
    }
    FRBLBackdropKit* Kit = RBLGetBackdropKit(Plan);
    if (!Kit || !IsOpenAir(Plan))
    {
        return 0;
    }
    // The plan's footprint seen from above, from the setups and the shell pieces; the skyline is
    // set out around its edge.
    FBox2D Bounds;
    for (const FRBLPlanSetup& Setup : Plan.setups)
    {
        Bounds += FVector2D(Setup.extentMin.X, Setup.extentMin.Y);
        Bounds += FVector2D(Setup.extentMax.X, Setup.extentMax.Y);
    }
    bool bGroundFound = false;
    double Ground = 0.0;
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        Bounds += FVector2D(Piece.at.X - Piece.size.X * 0.5, Piece.at.Y - Piece.size.Y * 0.5);
        Bounds += FVector2D(Piece.at.X + Piece.size.X * 0.5, Piece.at.Y + Piece.size.Y * 0.5);
        if (FStringUtil::Contains(Piece.name, "_Ground_", true) || FStringUtil::Contains(Piece.name, "_Street_", true))
        {
            const double Top = Piece.at.Z + Piece.size.Z * 0.5;
            // The lowest top among the ground and street pieces, so the backdrop does not rise
            // above any of them; 0 when there are none.
            Ground = bGroundFound ? std::min(Ground, Top) : Top;
            bGroundFound = true;
        }
    }
    const FVector2D Center = Bounds.GetCenter();
    const FVector2D Half = Bounds.GetExtent();
    // The order and number of draws from this stream decide the whole skyline; an extra draw
    // changes everything placed after it.
    const FRandomStream R = RBLMakeStream(static_cast<uint32_t>(Plan.seed), 8100u, 0u);
    const int32_t Location = Plan.location + 1;
    int32_t Spawned = 0;

    if (!Kit->Ground.empty())
    {
        if (UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube"))
        {
            // Sits below the lowest ground top: with the engine's cube of 100 units the slab is 10
            // thick and its upper face lies 6 under Ground, so the two surfaces do not flicker
            // through each other.
            const FTransform T(FQuat::Identity, FVector(Center.X, Center.Y, Ground - 11.0),
                               FVector(2800.0, 2800.0, 0.1));
            if (AStaticMeshActor* Slab =
                    RBLSpawnBackdropMesh(*World, Cube, T, FStringUtil::Printf("Gen_L%d_Backdrop_Ground", Location)))
            {
                const FRBLKitPieceDesc Desc = RBLFindKitPiece(static_cast<uint8_t>(Plan.theme), Kit->Ground);
                // Without a material the slab stays as it is and still counts as spawned.
                if (UMaterialInterface* Material = RBLLoadKitAsset<UMaterialInterface>(Desc.Material))
                {
                    Slab->GetStaticMeshComponent()->SetMaterial(0, Material);
                }
                ++Spawned;
            }
        }
    }

    int32_t Number = 0;
    for (FRBLSkylineRing& Ring : Kit->Skyline)
    {
        const float A0 = R.GetFraction() * 360.f;
        for (int32_t J = 0; J < Ring.Count; ++J)
        {
            FRBLBackdropKitMesh& Entry =
                Ring.Pieces[static_cast<size_t>(R.RandHelper(static_cast<int32_t>(Ring.Pieces.size())))];
            // All three values are drawn before the mesh is checked, so a mesh that fails to load
            // does not shift the draws of the pieces after it.
            const float F2 = R.GetFraction();
            const float F3 = R.GetFraction();
            const float F4 = R.GetFraction();
            UStaticMesh* Mesh = LoadMesh(Entry);
            if (!Mesh)
            {
                continue;
            }
            // Even steps around the circle from a random start, each moved by up to 0.3 of a step
            // either way. With 16 pieces the step is 22.5 degrees and the shift at most 6.75, so
            // neighbours keep their order.
            const float Angle =
                A0 + (F2 * 216.00002f + 360.f * static_cast<float>(J) - 108.00001f) / static_cast<float>(Ring.Count);
            const double Rad = FMath::DegreesToRadians(static_cast<double>(Angle));
            // How far the footprint's edge lies from its centre in this direction. With half sizes
            // 1000 and 500, angle 0 gives 1000 and angle 90 gives 500; the 0.001 avoids a division
            // by zero along the axes.
            const double Edge = std::min(Half.Y / std::max(std::fabs(std::sin(Rad)), 0.001),
                                         Half.X / std::max(std::fabs(std::cos(Rad)), 0.001));
            const double Distance = Ring.Near + (Ring.Far - Ring.Near) * F3;
            const double Height = Ring.HeightMin + (Ring.HeightMax - Ring.HeightMin) * F4;
            const FVector M = SafeSize(*Mesh);
            double Scale = Height / M.Z;
            // With a minimum scale set, the drawn height only chooses a place between the two
            // scales. For heights 1000 to 3000 and scales 2 to 4, a height of 1500 gives 2.5.
            // Otherwise the mesh is scaled to the height itself.
            if (Ring.ScaleMin > 0.f)
            {
                const double Range = Ring.HeightMax - Ring.HeightMin;
                // Equal height limits would divide by zero; the height then counts as the top one
                // and gives the largest scale.
                const double Q = std::fabs(Range) <= 1e-8 ? (Height >= Ring.HeightMax ? 1.0 : 0.0)
                                                          : std::clamp((Height - Ring.HeightMin) / Range, 0.0, 1.0);
                const double Top = std::max(Ring.ScaleMax, Ring.ScaleMin);
                Scale = Ring.ScaleMin + Q * (Top - Ring.ScaleMin);
            }
            // Turns the front back towards the centre, rounded to a quarter turn: angle 0 gives
            // 180, angle 50 gives 270.
            const double Yaw = 90.0 * std::floor(Angle / 90.0 + 2.5) - Entry.Front;
            // Half the mesh's larger side is added, so Distance is the gap between footprint and
            // mesh, not between footprint and the mesh's middle.
            const double Radial = std::max(M.X, M.Y) * 0.5 * Scale + Distance + Edge;
            const FQuat Turn = FRotator(0.0, Yaw, 0.0).Quaternion();
            const FVector Location3 =
                FVector(Center.X + Radial * std::cos(Rad), Center.Y + Radial * std::sin(Rad), Ground - Ring.Sink) -
                Turn.RotateVector(BottomAnchor(*Mesh) * Scale);
            // Counted before the spawn and carried on into the horizon, so no number is used twice
            // in one location.
            ++Number;
            Spawned += RBLSpawnBackdropMesh(*World, Mesh, FTransform(Turn, Location3, FVector(Scale)),
                                            FStringUtil::Printf("Gen_L%d_Backdrop_%02d", Location, Number))
                           ? 1
                           : 0;
        }
    }

    if (!Kit->Horizons.empty())
    {
        // The unsigned cast keeps the index in range for a negative seed; seed 7 with 3 sets takes
        // set 1.
        FRBLHorizonSet& Set = Kit->Horizons[static_cast<uint32_t>(Plan.seed) % Kit->Horizons.size()];
        UMaterialInterface* Material =
            Set.Material.empty() ? nullptr : RBLLoadKitAsset<UMaterialInterface>(Set.Material);
        double Reach = 0.0;
        for (FRBLBackdropKitMesh& Entry : Set.Meshes)
        {
            if (UStaticMesh* Mesh = LoadMesh(Entry))
            {
                const FBox B = Mesh->GetBoundingBox();
                Reach =
                    std::max({Reach, std::fabs(B.Min.X), std::fabs(B.Max.X), std::fabs(B.Min.Y), std::fabs(B.Max.Y)});
            }
        }
        // One scale for the whole set, taken from its farthest-reaching mesh, keeps its parts
        // fitting together. A reach of 25000 for a radius of 50000 gives 2; a reach of 1 or less
        // leaves the size alone.
        const double Scale = Reach > 1.0 ? Set.Radius / Reach : 1.0;
        // One of four quarter turns by the seed: 25 divided by 11 gives 2, so 180 degrees.
        const double Yaw = static_cast<double>(((static_cast<uint32_t>(Plan.seed) / 11u) & 3u) * 90u);
        for (FRBLBackdropKitMesh& Entry : Set.Meshes)
        {
            UStaticMesh* Mesh = LoadMesh(Entry);
            if (!Mesh)
            {
                continue;
            }
            ++Number;
            // Unlike the skyline, these meshes are placed by their own origin, which lies at the
            // footprint's centre.
            AStaticMeshActor* Actor = RBLSpawnBackdropMesh(
                *World, Mesh,
                FTransform(FRotator(0.0, Yaw, 0.0), FVector(Center.X, Center.Y, Ground - Set.Drop), FVector(Scale)),
                FStringUtil::Printf("Gen_L%d_Backdrop_Horizon_%02d", Location, Number));
            if (!Actor)
            {
                continue;
            }
            if (Material)
            {
                UStaticMeshComponent* Component = Actor->GetStaticMeshComponent();
                // Slot 0 is set even when the component reports no materials.
                for (int32_t Slot = 0; Slot < std::max(Component->GetNumMaterials(), 1); ++Slot)
                {
                    Component->SetMaterial(Slot, Material);
                }
            }
            ++Spawned;
        }
    }
    return Spawned;
}
