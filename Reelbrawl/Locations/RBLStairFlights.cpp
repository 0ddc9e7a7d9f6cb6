/*
 * Turns shell pieces of a plan into fitted kit meshes, in two independent ways. For stairs, step
 * pieces that touch are gathered into groups, one breakable flight is scaled to each group, and
 * the names of the replaced steps are handed back to the caller. For tiled pieces, a checksum of
 * the piece's position seeds a hash that picks a mesh and a facing for each tile, so the same plan
 * gives the same row every time. Tiles carry no collision; one invisible cube stands in for the
 * whole row when the piece collides.
 */
#include "Locations/RBLStairFlights.h"

#include "Locations/RBLKitFiles.h"
#include "Locations/RBLLocationPlan.h"
#include "Locations/RBLSpawnHelpers.h"
#include "Locations/RBLThemeKits.h"

#include "SetPieces/RBLProp.h"

#include "World/MaterialInterface.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/MathUtil.h"
#include "Core/Parse.h"
#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
// One stair while its steps are being collected: Box is the union of the step boxes, Name comes
// from the first step found, and StepNames holds the lower-case names to report once the flight
// exists.
struct FStairGroup
{
    FBox Box;
    std::string Name;
    int32_t Steps = 0;
    std::vector<std::string> StepNames;
};

// Piece.at is the centre of the box, so at.Z 30 with size.Z 20 spans 20 to 40. The piece's yaw is
// not applied.
FBox PieceBox(const FRBLPlanPiece& Piece)
{
    return FBox(Piece.at - Piece.size * 0.5, Piece.at + Piece.size * 0.5);
}

bool NameHas(const std::string& Name, const char* Word)
{
    return FStringUtil::Contains(Name, Word, true);
}

// The setup a flight belongs to: the last whose floor area (grown by 100 cm in x) holds its top end.
int32_t FlightSetup(const FRBLLocationPlan& Plan, double TopX)
{
    // Stays 0 when no floor area holds TopX.
    int32_t Found = 0;
    for (const FRBLPlanSetup& Setup : Plan.setups)
    {
        if (TopX >= Setup.boundsMin.X - 100.0 && TopX <= Setup.boundsMax.X + 100.0)
        {
            Found = Setup.index;
        }
    }
    return Found;
}

// Fits the flight mesh to one group. Stairs are taken to climb towards +X, so Box.Max.X is the top
// end and the width lies along Y. False means nothing was spawned and the caller must keep the
// steps.
bool SpawnFlight(UWorld& World, const FRBLLocationPlan& Plan, const FRBLKitPieceDesc& Desc, UStaticMesh& Mesh,
                 const FStairGroup& Group)
{
    const FBox& Box = Group.Box;
    // One rise above the highest step, unless a landing meets the stair there.
    double Top = Box.Max.Z + (Box.Max.Z - Box.Min.Z) / (Group.Steps < 2 ? 1 : Group.Steps);
    // Four steps filling Z 0 to 80 rise 20 each, so Top starts at 100. A balcony or platform whose
    // top is at 110 is less than 45 away and moves Top to 110, provided it also covers the point
    // 10 cm past the top end at the stair's middle. The first landing that fits ends the search.
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        if (!NameHas(Piece.name, "_Balcony_") && !NameHas(Piece.name, "_Platform_"))
        {
            continue;
        }
        const double PieceTop = Piece.at.Z + Piece.size.Z * 0.5;
        if (std::fabs(PieceTop - Top) < 45.0 && std::fabs(Box.Max.X + 10.0 - Piece.at.X) <= Piece.size.X * 0.5 &&
            std::fabs(Box.GetCenter().Y - Piece.at.Y) <= Piece.size.Y * 0.5)
        {
            Top = PieceTop;
            break;
        }
    }

    // V is the mesh's foot-to-top vector after the kit turn. It has to point along +X and up,
    // which the check below enforces before its components are used as divisors.
    const FQuat R = FRotator(0.0, static_cast<double>(Desc.Yaw), 0.0).Quaternion();
    const FVector V = R.RotateVector(Desc.High - Desc.Low);
    const FBox Local = Mesh.GetBoundingBox();
    const bool bSideways = RBLIsSidewaysYaw(Desc.Yaw);
    const double Width = bSideways ? Local.GetSize().X : Local.GetSize().Y;
    if (V.X < 1.0 || V.Z < 1.0 || Width < 1.0)
    {
        return false;
    }
    // Scale applies in mesh space, before rotation. With a sideways turn the mesh's Y axis runs
    // along the stair and its X axis across it, so the run and width ratios trade places.
    double Sx = (Box.Max.X - Box.Min.X) / V.X;
    double Sy = (Box.Max.Y - Box.Min.Y) / Width;
    if (bSideways)
    {
        std::swap(Sx, Sy);
    }
    const double Sz = (Top - Box.Min.Z) / V.Z;
    // The top anchor fixes the mesh along the run and in height; across the stair the middle of
    // the bounds is used instead, so an off-centre anchor does not shift the flight sideways.
    FVector Anchor = Desc.High;
    if (bSideways)
    {
        Anchor.X = Local.GetCenter().X;
    }
    else
    {
        Anchor.Y = Local.GetCenter().Y;
    }
    // Q is where the scaled and turned anchor lies relative to the actor's origin. Subtracting it
    // puts the anchor exactly at the top end, mid-width, at height Top.
    const FVector Q = R.RotateVector(Anchor * FVector(Sx, Sy, Sz));
    const FTransform T(R, FVector(Box.Max.X - Q.X, (Box.Min.Y + Box.Max.Y) * 0.5 - Q.Y, Top - Q.Z),
                       FVector(Sx, Sy, Sz));

    // Construction is deferred so that the mesh, material and break settings are in place before
    // FinishSpawning completes the actor.
    ARBLProp* Flight = World.SpawnActor<ARBLProp>(StaticClass<ARBLProp>(), T, RBLMakeSpawnParams(Group.Name, true));
    if (!Flight)
    {
        return false;
    }
    Flight->Mesh->SetStaticMesh(&Mesh);
    if (UMaterialInterface* Material = RBLLoadKitAsset<UMaterialInterface>(Desc.Material))
    {
        Flight->Mesh->SetMaterial(0, Material);
    }
    // An unset surface of -1 is clamped to 0, and an unset or zero health becomes 12.
    Flight->Surface = static_cast<ERBLSurface>(std::clamp(Desc.Surface, 0, 4));
    Flight->BreakHealth = Desc.Health < 1 ? 12 : Desc.Health;
    Flight->bBreakable = true;
    Flight->bCuttable = false;
    Flight->SetupIndex = FlightSetup(Plan, Box.Max.X);
    Flight->DisplayName = "Staircase";
    Flight->Tags.push_back(FName("RBL_Stairs"));
    Flight->FinishSpawning(T);
    return true;
}
} // namespace

// With A ending at 100 on an axis, B starting at 104 still touches and B starting at 105 does not.
// One separated axis is enough to part the boxes.
bool RBLBoxesTouch(const FBox& A, const FBox& B)
{
    for (int32_t Axis = 0; Axis < 3; ++Axis)
    {
        if (B.Min[Axis] - 4.0 > A.Max[Axis] || B.Max[Axis] + 4.0 < A.Min[Axis])
        {
            return false;
        }
    }
    return true;
}

uint32_t RBLHashCombine(uint32_t A, uint32_t C)
{
    // Unsigned arithmetic wraps by definition, so the result is the same on every platform.
    // Changing a shift or the order of the steps would redraw the tiles of existing plans.
    uint32_t a = A;
    uint32_t b = 0x9E3779B9u;
    uint32_t c = C;
    a -= b;
    a -= c;
    a ^= c >> 13;
    b -= c;
    b -= a;
    b ^= a << 8;
    c -= a;
    c -= b;
    c ^= b >> 13;
    a -= b;
    a -= c;
    a ^= c >> 12;
    b -= c;
    b -= a;
    b ^= a << 16;
    c -= a;
    c -= b;
    c ^= b >> 5;
    a -= b;
    a -= c;
    a ^= c >> 3;
    b -= c;
    b -= a;
    b ^= a << 10;
    c -= a;
    c -= b;
    c ^= b >> 15;
    return c;
}

uint32_t RBLCrc32Bzip2(const void* Data, size_t Size)
{
    // The table is built on the first call and kept. Each entry is the remainder for one byte
    // placed in the top eight bits, matching the loop below, which indexes by the top byte of Crc.
    static const std::array<uint32_t, 256> Table = []
    {
        std::array<uint32_t, 256> T{};
        for (uint32_t I = 0; I < 256; ++I)
        {
            uint32_t C = I << 24;
            for (int32_t Bit = 0; Bit < 8; ++Bit)
            {
                C = (C & 0x80000000u) ? (C << 1) ^ 0x04C11DB7u : (C << 1);
            }
            T[I] = C;
        }
        return T;
    }();
    uint32_t Crc = 0xFFFFFFFFu;
    const auto* Bytes = static_cast<const uint8_t*>(Data);
    for (size_t I = 0; I < Size; ++I)
    {
        Crc = (Crc << 8) ^ Table[((Crc >> 24) ^ Bytes[I]) & 0xFFu];
    }
    // With Size 0 the loop reads nothing and the result is 0.
    return Crc ^ 0xFFFFFFFFu;
}

// Groups the steps first and spawns afterwards, because a flight can be scaled only when the full
// extent of its stair is known.
int32_t RBLSpawnStairFlights(UWorld& World, const FRBLLocationPlan& Plan, std::unordered_set<std::string>& OutTaken)
{
    const FRBLKitPieceDesc Desc = RBLFindKitPiece(static_cast<uint8_t>(Plan.theme), "Stair_Flight");
    if (!Desc.Flight || FParse::Param(FCommandLine::Get(), "RBLPlainStairs"))
    {
        return 0;
    }
    UStaticMesh* Mesh = RBLLoadKitAsset<UStaticMesh>(Desc.Mesh);
    if (!Mesh || !RBLHasBreakableTwin(Desc.Mesh))
    {
        return 0;
    }
    std::vector<FStairGroup> Groups;
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        if (!NameHas(Piece.name, "_Step_"))
        {
            continue;
        }
        const FBox StepBox = PieceBox(Piece);
        // A step joins the first group it touches and groups are never merged later, so the order
        // of steps in the shell matters: each step should touch the part of its stair already
        // collected.
        auto Group = std::find_if(Groups.begin(), Groups.end(),
                                  [&](const FStairGroup& G) { return RBLBoxesTouch(G.Box, StepBox); });
        if (Group == Groups.end())
        {
            FStairGroup New;
            New.Box = StepBox;
            New.Name = FStringUtil::Replace(Piece.name, "_Step_", "_Stairs_", true);
            Groups.push_back(std::move(New));
            // push_back may move the vector's storage, so the iterator is taken again before it is
            // used below.
            Group = Groups.end() - 1;
        }
        else
        {
            Group->Box += StepBox;
        }
        ++Group->Steps;
        Group->StepNames.push_back(FStringUtil::ToLower(Piece.name));
    }
    int32_t Spawned = 0;
    for (const FStairGroup& Group : Groups)
    {
        // The steps go only once their flight stands: a flight that cannot be made keeps them.
        if (SpawnFlight(World, Plan, Desc, *Mesh, Group))
        {
            ++Spawned;
            OutTaken.insert(Group.StepNames.begin(), Group.StepNames.end());
        }
    }
    return Spawned;
}

// The default kit description selects the plain cube fit, which needs no bounds mesh and adds no
// yaw. Hiding the component leaves its collision alone, so the cube still blocks.
void RBLSpawnPieceCollider(UWorld& World, const FRBLPlanPiece& Piece, UStaticMesh* Cube)
{
    const FVector Bottom(Piece.at.X, Piece.at.Y, Piece.at.Z - Piece.size.Z * 0.5);
    const FTransform T = RBLFitKitPiece(FRBLKitPieceDesc(), Bottom, Piece.size, static_cast<float>(Piece.yaw), nullptr);
    if (AStaticMeshActor* Collider = RBLSpawnStaticMeshActor(World, Piece.name + "_Col", T, Cube))
    {
        Collider->GetStaticMeshComponent()->SetVisibility(false);
    }
}

int32_t RBLSpawnTiledPiece(UWorld* World, const FRBLKitPieceDesc& Desc, const FRBLPlanPiece& Piece, UStaticMesh* Cube,
                           bool bHidden)
{
    // Meshes that fail to load are left out, so the first that loads sets the unit size. A missing
    // main mesh therefore does not prevent tiling as long as a variant loads.
    std::vector<UStaticMesh*> Candidates;
    if (UStaticMesh* Mesh = RBLLoadKitAsset<UStaticMesh>(Desc.Mesh))
    {
        Candidates.push_back(Mesh);
    }
    for (const std::string& Variant : Desc.Variants)
    {
        if (UStaticMesh* Mesh = RBLLoadKitAsset<UStaticMesh>(Variant))
        {
            Candidates.push_back(Mesh);
        }
    }
    if (!World || Candidates.empty() || !Cube)
    {
        return 0;
    }
    const FVector Unit = Candidates.front()->GetBoundingBox().GetSize();
    const FVector& Size = Piece.size;
    const double Length = std::max(Size.X, Size.Y);
    // Limits how far a unit may be stretched. A unit of 200 x 20 x 300 accepts heights from 180 to
    // 510 and lengths from 100.
    if (std::min({Unit.X, Unit.Y, Unit.Z}) < 1.0 || Size.Z < 0.6 * Unit.Z || Size.Z > 1.7 * Unit.Z ||
        Length < 0.5 * std::max(Unit.X, Unit.Y))
    {
        return 0;
    }
    const bool bAlongY = Size.Y > Size.X;
    const FQuat PieceTurn = FRotator(0.0, static_cast<double>(Piece.yaw), 0.0).Quaternion();
    const FVector Direction = PieceTurn.RotateVector(bAlongY ? FVector(0.0, 1.0, 0.0) : FVector(1.0, 0.0, 0.0));
    // Start is the centre of the bottom face, not an end of the row; tiles are offset to both
    // sides of it.
    const FVector Start(Piece.at.X, Piece.at.Y, Piece.at.Z - Size.Z * 0.5);

    // The seed depends only on the position rounded to whole centimetres. The bytes are written
    // lowest first by shifting, so the host's byte order cannot change the result.
    const int32_t Rounded[3] = {FMath::RoundToInt(Piece.at.X), FMath::RoundToInt(Piece.at.Y),
                                FMath::RoundToInt(Piece.at.Z)};
    uint8_t Bytes[12];
    for (int32_t I = 0; I < 3; ++I)
    {
        const uint32_t V = static_cast<uint32_t>(Rounded[I]);
        for (int32_t B = 0; B < 4; ++B)
        {
            Bytes[I * 4 + B] = static_cast<uint8_t>(V >> (8 * B));
        }
    }
    const uint32_t Seed = RBLCrc32Bzip2(Bytes, sizeof(Bytes));
    // A length of 640 with 200 cm units gives 3.2, rounded to 3 tiles of about 213.3 each, so the
    // row fills the piece without a gap or a cut tile.
    const int32_t Count = std::max(1, FMath::RoundToInt(Length / std::max(Unit.X, Unit.Y)));
    const double Tile = Length / Count;

    int32_t Spawned = 0;
    for (int32_t N = 0; N < Count; ++N)
    {
        // One hash serves two choices: its remainder picks the mesh and its bit 256 decides on a
        // half turn.
        const uint32_t C = RBLHashCombine(Seed, static_cast<uint32_t>(N));
        UStaticMesh* Mesh = Candidates[C % Candidates.size()];
        const FBox Bounds = Mesh->GetBoundingBox();
        const FVector M = Bounds.GetSize();
        if (M.X < 1.0 || M.Y < 1.0 || M.Z < 1.0)
        {
            continue;
        }
        // Thickness is scaled with height to keep the profile's proportions, and only the long
        // side stretches to the tile. A 200 x 20 x 300 mesh at height 330 and tile 213.3 gets
        // about (1.07, 1.1, 1.1).
        const double K = Size.Z / M.Z;
        const bool bLongX = M.Y <= M.X;
        const FVector Scale = bLongX ? FVector(Tile / M.X, K, K) : FVector(K, Tile / M.Y, K);
        // The last term turns a mesh that is longer in Y back onto the row. For a row along Y such
        // a mesh gets 90 - 90 = 0, plus the optional half turn.
        const double Yaw = Piece.yaw + (bAlongY ? 90.0 : 0.0) + ((C & 256u) ? 180.0 : 0.0) + (bLongX ? 0.0 : -90.0);
        const FQuat Turn = FRotator(0.0, Yaw, 0.0).Quaternion();
        const FVector Anchor(Bounds.GetCenter().X, Bounds.GetCenter().Y, Bounds.Min.Z);
        const FVector Q = Turn.RotateVector(Anchor * Scale);
        // For three tiles over 640 the offsets from the centre are about -213.3, 0 and 213.3. Q
        // then moves each mesh's bottom centre onto its point.
        const FVector Location = Start + Direction * ((N + 0.5) * Tile - Length * 0.5) - Q;
        AStaticMeshActor* Actor =
            RBLSpawnStaticMeshActor(*World, FStringUtil::Printf("%s_T%02d", Piece.name.c_str(), N + 1),
                                    FTransform(Turn, Location, Scale), Mesh);
        if (!Actor)
        {
            continue;
        }
        RBLDisableCollision(Actor->GetStaticMeshComponent());
        if (bHidden)
        {
            Actor->GetStaticMeshComponent()->SetVisibility(false, true);
        }
        ++Spawned;
    }
    // With no tile spawned there is no collider either, so the cube the caller builds instead does
    // not overlap one.
    if (Spawned > 0 && Piece.collide)
    {
        RBLSpawnPieceCollider(*World, Piece, Cube);
    }
    return Spawned;
}
