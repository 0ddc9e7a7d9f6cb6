/*
 * Reads a JSON kit of breakable pieces and sets them out along the walls, floors and ceilings of
 * each setup of a location. RBLSpawnDecor loads the kit once, then builds a fresh context and
 * spawner per setup and runs the wall, floor and overhead passes in that order. The context turns
 * the plan and the actors already in the world into boxes to avoid and wall strips to dress. Wall
 * and floor placements add their box to that shared list, so later pieces keep clear of them. One
 * seeded stream feeds the wall and floor passes, so an added or reordered draw changes the layout
 * that follows.
 */
#include "Locations/RBLSetDecor.h"

#include "Locations/RBLKitFiles.h"
#include "Locations/RBLLocationPlan.h"
#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLSeedHash.h"
#include "Locations/RBLSpawnHelpers.h"
#include "Locations/RBLThemeKits.h"

#include "SetPieces/RBLProp.h"

#include "World/ActorIterator.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/Json.h"
#include "Core/MathUtil.h"
#include "Core/Matrix.h"
#include "Core/Parse.h"
#include "Core/Rotator.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
// Values of the Kind argument of the piece readers. Floor pieces pass 1, which has no branch of
// its own.
constexpr int32_t KindWall = 0;
constexpr int32_t KindCeiling = 2;

// A missing field or one of another type gives Default, so a number written as a string in the kit
// is ignored.
float ReadNumber(const FJson& Object, std::string_view Key, float Default)
{
    const FJson* Field = FJsonUtil::FindField(Object, Key);
    double V = 0.0;
    return Field && Field->is_number() && FJsonUtil::AsNumber(*Field, V) ? static_cast<float>(V) : Default;
}

// "+Z", "-y": a sign ("-" is -1, any other character +1) and an axis letter; false for any other form.
bool ReadAxis(const FJson& Object, std::string_view Key, FVector& Out)
{
    std::string Text;
    if (!FJsonUtil::TryGetStringField(Object, Key, Text) || Text.size() != 2)
    {
        // Out is written only on success; the caller's preset direction survives a missing or
        // malformed field.
        return false;
    }
    const double Sign = Text[0] == '-' ? -1.0 : 1.0;
    switch (Text[1])
    {
    case 'X':
    case 'x':
        Out = FVector(Sign, 0.0, 0.0);
        return true;
    case 'Y':
    case 'y':
        Out = FVector(0.0, Sign, 0.0);
        return true;
    case 'Z':
    case 'z':
        Out = FVector(0.0, 0.0, Sign);
        return true;
    default:
        return false;
    }
}

// Guesses which side of a mesh is its front when the kit names none. With z up, walls and floors
// take the thinner horizontal axis and ceilings the longer: a 10 by 80 mesh faces along x on a
// wall and along y on a ceiling. With x up the front lies on y, with y up on x, so it is never
// parallel to an axis-aligned Up.
FVector DerivedFront(const FBox& Bounds, const FVector& Up, bool bCeiling)
{
    const FVector Size = Bounds.GetSize();
    int32_t Axis = 0;
    if (std::fabs(Up.Z) > 0.5)
    {
        Axis = (Size.X <= Size.Y) != bCeiling ? 0 : 1;
    }
    else if (std::fabs(Up.X) > 0.5)
    {
        Axis = 1;
    }
    FVector Front(0.0, 0.0, 0.0);
    // The sign tells which face the pivot sits near. Bounds of -10 to 2 give -1, since 2 is below
    // a quarter of 10, while -10 to 3 give +1.
    Front[Axis] = std::fabs(Bounds.Max[Axis]) >= 0.25 * std::fabs(Bounds.Min[Axis]) ? 1.0 : -1.0;
    return Front;
}

bool StartsWithPrefix(const std::string& Name, const std::string& Prefix)
{
    return FStringUtil::StartsWith(Name, Prefix, true);
}

bool NameHas(const std::string& Name, const char* Word)
{
    return FStringUtil::Contains(Name, Word, true);
}

// One outdoor shape is enough even under an indoor theme. The answer picks the outside wall list,
// drops the shared floor pieces and the ceiling pass, and makes DressWalls skip low walls.
bool IsOpenAir(const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup)
{
    return RBLGetThemeTemplate(Plan.theme)->openAir != 0 || Setup.shape == ERBLSetShape::Street ||
           Setup.shape == ERBLSetShape::Towers || Setup.shape == ERBLSetShape::Rooftops;
}

double Lerp(double A, double B, double T)
{
    return A + (B - A) * T;
}

// The piece's box on a wall: Center +- Width/2 along it, Offset .. Depth + Offset off the face.
FBox WallBox(const FRBLDecorWall& Wall, double Center, double Width, double Offset, double Depth, double Z0, double Z1)
{
    // With Facing -1 the far side has the smaller coordinate, hence the sorting: Plane 100, Offset
    // 0.6 and Depth 20 give 99.4 and 79.4, and so a box from 79.4 to 99.4.
    const double A = Wall.Plane + Offset * Wall.Facing;
    const double B = Wall.Plane + (Depth + Offset) * Wall.Facing;
    const double Lo = std::min(A, B);
    const double Hi = std::max(A, B);
    if (Wall.bAxisX)
    {
        return FBox(FVector(Center - Width * 0.5, Lo, Z0), FVector(Center + Width * 0.5, Hi, Z1));
    }
    return FBox(FVector(Lo, Center - Width * 0.5, Z0), FVector(Hi, Center + Width * 0.5, Z1));
}

// Grows a wall box by Along along the wall and moves it Shift (times the facing) off the face.
FBox GrowOnWall(const FRBLDecorWall& Wall, const FBox& Box, double Along, double Shift, double Z0, double Z1)
{
    // Callers test this grown box but store the tight one. The shift keeps the test off the wall's
    // own solid, which is in the same list; without it a small overlap with the wall could refuse
    // the piece.
    FBox Out = Box;
    const int32_t AlongAxis = Wall.bAxisX ? 0 : 1;
    const int32_t Across = Wall.bAxisX ? 1 : 0;
    Out.Min[AlongAxis] -= Along;
    Out.Max[AlongAxis] += Along;
    Out.Min[Across] += Shift * Wall.Facing;
    Out.Max[Across] += Shift * Wall.Facing;
    Out.Min.Z = Z0;
    Out.Max.Z = Z1;
    return Out;
}

FBox2D Flat(const FBox& Box)
{
    return FBox2D(FVector2D(Box.Min.X, Box.Min.Y), FVector2D(Box.Max.X, Box.Max.Y));
}

// The result points into List, so List must outlive it and must not grow meanwhile. A null Keep
// takes all the pieces.
std::vector<const FRBLDecorPiece*> Pointers(const std::vector<FRBLDecorPiece>& List,
                                            bool (*Keep)(const FRBLDecorPiece&))
{
    std::vector<const FRBLDecorPiece*> Out;
    for (const FRBLDecorPiece& Piece : List)
    {
        if (!Keep || Keep(Piece))
        {
            Out.push_back(&Piece);
        }
    }
    return Out;
}

// Walks a cursor P along each wall, once for low pieces and once for those whose HMin is 235 or
// more, each pass with its own spacing. Low pieces are placed first and so get the first claim on
// the room.
int32_t DressWalls(FRBLDecorContext& Context, FRBLDecorSpawner& Spawner, const std::vector<FRBLDecorPiece>& Pieces,
                   const FRBLDecorKit& Kit, bool bOpenAir, const FRandomStream& Stream)
{
    int32_t Placed = 0;
    for (const bool bHigh : {false, true})
    {
        const std::vector<const FRBLDecorPiece*> List = Pointers(
            Pieces, bHigh ? +[](const FRBLDecorPiece& P) { return P.HMin >= 235.f; }
                          : +[](const FRBLDecorPiece& P) { return P.HMin < 235.f; });
        if (List.empty())
        {
            continue;
        }
        const double S = bHigh ? Kit.HighSpacing : Kit.WallSpacing;
        for (size_t RecordIndex = 0; RecordIndex < Context.Walls.size(); ++RecordIndex)
        {
            const FRBLDecorWall Wall = Context.Walls[RecordIndex];
            if (bOpenAir && Wall.Top - Wall.Bottom < 300.f)
            {
                continue;
            }
            // With S = 100 the first piece starts 25 to 80 into the wall. The 40 minimum that
            // RBLLoadDecorKit puts on the spacing keeps the random span positive.
            double P = Wall.Start + 25.0 + (0.8 * S - 25.0) * Stream.GetFraction();
            for (int32_t Step = 0; Step < 64 && P < Wall.End - 20.0; ++Step)
            {
                bool bPlaced = false;
                // Up to three tries at the same P, each with a new piece and a new height. A
                // refused try costs random draws too, so it affects what comes after it.
                for (int32_t Attempt = 0; Attempt < 3 && !bPlaced; ++Attempt)
                {
                    const FRBLDecorPiece* Piece = Spawner.Choose(List, Stream);
                    if (!Piece)
                    {
                        continue;
                    }
                    // LocalBounds is already turned and scaled, so x is depth off the wall, y is
                    // width and z is height.
                    const FVector Local = Piece->LocalBounds.GetSize();
                    const double W = Local.Y;
                    const double H = Local.Z;
                    const double D = Local.X;
                    const double C = P + W * 0.5;
                    // HMin and HMax give the height of the piece's centre above the wall's floor,
                    // while Z is its bottom edge: centre 150, height 60 and floor 0 give 120.
                    const double Z =
                        Wall.Floor +
                        FMath::RoundToInt(Piece->HMin + (Piece->HMax - Piece->HMin) * Stream.GetFraction()) - H * 0.5;
                    if (C + W * 0.5 > Wall.End - 8.0 || Z < std::max(Wall.Bottom + 4.0, Wall.Floor + 30.0) ||
                        Z + H > Wall.Top - 10.0)
                    {
                        continue;
                    }
                    // A ground wall gives up the stretch at and above a platform, because that
                    // stretch has its own wall record, starting at the platform's top.
                    if (Wall.bGround && std::any_of(Context.Walls.begin(), Context.Walls.end(),
                                                    [&](const FRBLDecorWall& Other)
                                                    {
                                                        return RBLOverlapsPlatformWall(
                                                            Wall, static_cast<float>(C), static_cast<float>(W),
                                                            static_cast<float>(Z), static_cast<float>(H), Other);
                                                    }))
                    {
                        continue;
                    }
                    if (!Wall.bGround && D > 26.0)
                    {
                        continue;
                    }
                    const FBox Box = WallBox(Wall, C, W, 0.6, D, Z, Z + H);
                    // Asks for 14 free along the wall and 6 above and below. The spawn stands last
                    // in the condition because it creates an actor; it must not run before the box
                    // is known to be free.
                    if (!RBLDecorBoxFree(Context, GrowOnWall(Wall, Box, 14.0, 1.2, Z - 6.0, Z + H + 6.0)) ||
                        !Spawner.SpawnOnWall(*Piece, Wall, static_cast<float>(C), static_cast<float>(Z), 0.6f, "Decor"))
                    {
                        continue;
                    }
                    Context.Solids.push_back(Box);
                    ++Placed;
                    // The gap to the next piece is measured from this one's far edge: 55 to 145
                    // for S = 100.
                    P = C + W * 0.5 + Lerp(0.55 * S, 1.45 * S, Stream.GetFraction());
                    bPlaced = true;
                }
                if (!bPlaced)
                {
                    // No try fitted here, so the cursor moves on; without this step the remaining
                    // rounds would repeat the same spot.
                    P += 55.0;
                }
            }
        }
    }
    return Placed;
}

// Same walk as DressWalls, but the pieces stand on the floor and must also leave the setup's
// walking and sight lines open. List must not be empty, which the caller checks.
int32_t DressFloor(FRBLDecorContext& Context, FRBLDecorSpawner& Spawner, const std::vector<const FRBLDecorPiece*>& List,
                   const FRBLDecorKit& Kit, const FRandomStream& Stream)
{
    int32_t Placed = 0;
    const double S = Kit.FloorSpacing;
    for (size_t RecordIndex = 0; RecordIndex < Context.Walls.size(); ++RecordIndex)
    {
        const FRBLDecorWall Wall = Context.Walls[RecordIndex];
        // Platform strips are left out, and so are walls whose lower edge is over 30 above the
        // setup's floor, such as a panel over an opening.
        if (!Wall.bGround || Wall.Bottom > Context.Floor + 30.f)
        {
            continue;
        }
        const double Floor = Wall.Floor;
        double P = Wall.Start + 30.0 + (S - 30.0) * Stream.GetFraction();
        for (int32_t Step = 0; Step < 48 && P < Wall.End - 30.0; ++Step)
        {
            bool bPlaced = false;
            for (int32_t Attempt = 0; Attempt < 3 && !bPlaced; ++Attempt)
            {
                const FRBLDecorPiece* Piece = Spawner.Choose(List, Stream);
                if (!Piece)
                {
                    continue;
                }
                const FVector Local = Piece->LocalBounds.GetSize();
                const double W = Local.Y;
                const double H = Local.Z;
                const double D = Local.X;
                const double C = P + W * 0.5;
                if (C + W * 0.5 > Wall.End - 12.0)
                {
                    continue;
                }
                const FBox Box = WallBox(Wall, C, W, 3.0, D, Floor + 0.5, Floor + 0.5 + H);
                // The tested box starts 1.5 above the floor, so a slab whose top is at floor
                // height does not count as an obstacle. Pieces over 100 high face the extra
                // sight-line tests.
                if (!RBLDecorBoxFree(Context, GrowOnWall(Wall, Box, 22.0, 1.5, Floor + 1.5, Floor + H + 1.5)) ||
                    !RBLDecorFloorClear(Context, Flat(Box), H > 100.0) ||
                    !Spawner.SpawnOnWall(*Piece, Wall, static_cast<float>(C), static_cast<float>(Floor + 0.5), 3.f,
                                         "Furniture"))
                {
                    continue;
                }
                Context.Solids.push_back(Box);
                ++Placed;
                P = C + W * 0.5 + Lerp(0.5 * S, 1.5 * S, Stream.GetFraction());
                bPlaced = true;
            }
            if (!bPlaced)
            {
                P += 70.0;
            }
        }
    }
    return Placed;
}

// Zero for a point inside the rectangle. For a rectangle from (0, 0) to (10, 10) the point (13,
// 14) gives 3 and 4, hence 5.
double PointRectDistance(const FBox2D& Rect, const FVector2D& P)
{
    const double Dx = std::max({Rect.Min.X - P.X, 0.0, P.X - Rect.Max.X});
    const double Dy = std::max({Rect.Min.Y - P.Y, 0.0, P.Y - Rect.Max.Y});
    return std::sqrt(Dx * Dx + Dy * Dy);
}

FVector YawDirection(int32_t Yaw)
{
    const double R = FMath::DegreesToRadians(static_cast<double>(Yaw));
    return FVector(std::cos(R), std::sin(R), 0.0);
}
} // namespace

// Builds the piece in a local and moves it to Out at the end, so Out is unchanged on false. An
// entry fails without a loadable mesh, without a breakable twin, or with front and up on one axis.
bool RBLParseDecorPiece(const FJson& Object, int32_t Kind, FRBLDecorPiece& Out, FRBLDecorKit& Kit)
{
    (void)Kit;
    std::string Path;
    if (!Object.is_object() || !FJsonUtil::TryGetStringField(Object, "mesh", Path) || Path.empty())
    {
        return false;
    }
    Path = RBLCompleteObjectPath(Path);
    FRBLDecorPiece Piece;
    Piece.Mesh = RBLLoadKitAsset<UStaticMesh>(Path);
    // SpawnPiece marks each prop breakable, so a mesh without a breakable twin cannot be used.
    if (!Piece.Mesh || !RBLHasBreakableTwin(Path))
    {
        return false;
    }
    Piece.Scale = ReadNumber(Object, "scale", 1.f);
    // Health and Most keep the defaults of the piece type when the field is not a number. A value
    // of 0 becomes 1.
    if (const FJson* Health = FJsonUtil::FindField(Object, "health"); Health && Health->is_number())
    {
        Piece.Health = std::max(1, RBLRoundHalfUpClamped(ReadNumber(Object, "health", 2.f)));
    }
    if (const FJson* Most = FJsonUtil::FindField(Object, "most"); Most && Most->is_number())
    {
        Piece.Most = std::max(1, RBLRoundHalfUpClamped(ReadNumber(Object, "most", 2.f)));
    }
    Piece.Surface = RBLSurfaceFromName(FJsonUtil::GetStringField(Object, "surface"), 0);
    Piece.Name = FJsonUtil::GetStringField(Object, "name");
    if (Kind == KindWall)
    {
        // Either one number or a pair. A pair in the wrong order collapses to its first value:
        // [180, 120] gives 180 for both ends.
        if (const FJson* H = FJsonUtil::FindField(Object, "h"))
        {
            double Lo = 0.0;
            double Hi = 0.0;
            if (H->is_number() && FJsonUtil::AsNumber(*H, Lo))
            {
                Piece.HMin = Piece.HMax = static_cast<float>(Lo);
            }
            else if (H->is_array() && H->size() >= 2 && FJsonUtil::AsNumber((*H)[0], Lo) &&
                     FJsonUtil::AsNumber((*H)[1], Hi))
            {
                Piece.HMin = static_cast<float>(Lo);
                Piece.HMax = static_cast<float>(std::max(Lo, Hi));
            }
        }
    }
    else
    {
        Piece.HMin = Piece.HMax = 0.f;
    }
    Piece.Drop = std::max(ReadNumber(Object, "drop", 0.f), 0.f);
    Piece.Inset = std::max(ReadNumber(Object, "inset", 0.f), 0.f);
    Piece.bGrid = FJsonUtil::GetBoolField(Object, "grid", false);
    Piece.bRun = FJsonUtil::GetBoolField(Object, "run", false);

    const FBox MeshBounds = Piece.Mesh->GetBoundingBox();
    FVector Up(0.0, 0.0, 1.0);
    ReadAxis(Object, "up", Up);
    FVector Front;
    if (!ReadAxis(Object, "front", Front))
    {
        Front = DerivedFront(MeshBounds, Up, Kind == KindCeiling);
    }
    // Both are unit axis vectors, so the product is 0 or 1 in size. Parallel ones would make the
    // cross product below zero and leave no valid rotation.
    if (std::fabs(FVector::DotProduct(Front, Up)) > 0.5)
    {
        return false;
    }
    // The basis takes +X to the mesh's front and +Z to its up, so its inverse turns the mesh until
    // the front is +X and the top is +Z. An 80 by 10 by 60 mesh with front +Y gets local bounds of
    // 10 by 80 by 60 at scale 1, the form that the placing code relies on.
    const FQuat Basis(FMatrix(Front, FVector::CrossProduct(Up, Front), Up, FVector::ZeroVector));
    Piece.Rotation = Basis.Inverse();
    Piece.LocalBounds = MeshBounds.TransformBy(FTransform(Piece.Rotation, FVector::ZeroVector, FVector(Piece.Scale)));
    Out = std::move(Piece);
    return true;
}

// Appends to List, so a theme's pieces and shared ones can go into the same list. A missing
// section or key adds nothing, and a bad entry is skipped without dropping the rest.
void RBLReadDecorPieces(const FJson* Section, const char* Key, int32_t Kind, std::vector<FRBLDecorPiece>& List)
{
    const FJson* Array = Section ? FJsonUtil::GetArrayField(*Section, Key) : nullptr;
    if (!Array)
    {
        return;
    }
    FRBLDecorKit Unused;
    for (const FJson& Object : *Array)
    {
        FRBLDecorPiece Piece;
        if (RBLParseDecorPiece(Object, Kind, Piece, Unused))
        {
            List.push_back(std::move(Piece));
        }
    }
}

// An unknown theme is no failure as long as the shared or outside section yields a piece. False
// means that the file could not be read or that all five lists are empty.
bool RBLLoadDecorKit(FRBLDecorKit& Kit, const char* ThemeName)
{
    FJson Root;
    if (!RBLReadKitFile("RBL/Data/DecorKit.json", Root))
    {
        return false;
    }
    if (const FJson* Spacing = FJsonUtil::GetObjectField(Root, "spacing"))
    {
        // The minimum also applies to the value already in the kit. A wall spacing below about 31
        // or a floor spacing below 30 would turn the random start ranges of the dressing passes
        // negative.
        Kit.WallSpacing = std::max(ReadNumber(*Spacing, "wall", Kit.WallSpacing), 40.f);
        Kit.HighSpacing = std::max(ReadNumber(*Spacing, "high", Kit.HighSpacing), 40.f);
        Kit.FloorSpacing = std::max(ReadNumber(*Spacing, "floor", Kit.FloorSpacing), 40.f);
        Kit.CeilingSpacing = std::max(ReadNumber(*Spacing, "ceiling", Kit.CeilingSpacing), 120.f);
        Kit.CeilingExtra = std::max(ReadNumber(*Spacing, "ceiling_extra", Kit.CeilingExtra), 0.f);
    }
    const FJson* Themes = FJsonUtil::GetObjectField(Root, "themes");
    const FJson* Theme = Themes ? FJsonUtil::GetObjectField(*Themes, ThemeName ? ThemeName : "") : nullptr;
    RBLReadDecorPieces(Theme, "wall", 0, Kit.Wall);
    RBLReadDecorPieces(Theme, "floor", 1, Kit.Floor);
    RBLReadDecorPieces(Theme, "ceiling", 2, Kit.Ceiling);
    const FJson* Shared = FJsonUtil::GetObjectField(Root, "shared");
    RBLReadDecorPieces(Shared, "wall", 0, Kit.Wall);
    // Shared floor pieces keep a list of their own because open-air setups leave them out; shared
    // wall and ceiling pieces can join the theme's lists, which open-air setups do not use.
    RBLReadDecorPieces(Shared, "floor", 1, Kit.SharedFloor);
    RBLReadDecorPieces(Shared, "ceiling", 2, Kit.Ceiling);
    RBLReadDecorPieces(FJsonUtil::GetObjectField(Root, "outside"), "wall", 0, Kit.Outside);
    return !Kit.Wall.empty() || !Kit.Floor.empty() || !Kit.SharedFloor.empty() || !Kit.Outside.empty() ||
           !Kit.Ceiling.empty();
}

// At is the centre of the piece. A quarter turn swaps the two sides; any other angle gets a square
// that holds the piece at every yaw, since a corner lies at most 1.415 times the longer half side
// away. A 200 by 40 piece at yaw 45 gets 142 each way.
FBox RBLPieceBox(const FVector& At, const FVector& Size, int32_t Yaw)
{
    double Hx = Size.X * 0.5;
    double Hy = Size.Y * 0.5;
    if (std::abs(Yaw % 180) == 90)
    {
        std::swap(Hx, Hy);
    }
    if (Yaw % 90 != 0)
    {
        const double Reach = 1.42 * std::max(Hx, Hy);
        Hx = std::max(Hx, Reach);
        Hy = std::max(Hy, Reach);
    }
    return FBox(FVector(At.X - Hx, At.Y - Hy, At.Z - Size.Z * 0.5), FVector(At.X + Hx, At.Y + Hy, At.Z + Size.Z * 0.5));
}

// Gathers the obstacles first, then the surfaces to dress. Obstacles come from the whole plan's
// shell and entrances, but only from this setup's actors. The area is the setup's bounds widened
// by 60 on each side, and Floor is the height of its mark.
FRBLDecorContext::FRBLDecorContext(UWorld& World, const FRBLLocationPlan& InPlan, const FRBLPlanSetup& InSetup)
    : Plan(InPlan), Setup(InSetup), MinX(static_cast<float>(InSetup.boundsMin.X - 60.0)),
      MaxX(static_cast<float>(InSetup.boundsMax.X + 60.0)), MinY(static_cast<float>(InSetup.boundsMin.Y - 60.0)),
      MaxY(static_cast<float>(InSetup.boundsMax.Y + 60.0)), Floor(static_cast<float>(InSetup.mark.Z))
{
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        Solids.push_back(RBLPieceBox(Piece.at, Piece.size, Piece.yaw));
    }
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        const FVector& A = Actor.at;
        switch (Actor.type)
        {
        case ERBLPlanActorType::Cast:
            Solids.push_back(FBox(FVector(A.X - 55.0, A.Y - 55.0, A.Z), FVector(A.X + 55.0, A.Y + 55.0, A.Z + 200.0)));
            break;
        case ERBLPlanActorType::Prop:
            // A prop's position is its foot, so the box is raised by half the height before it is
            // grown by the margin.
            Solids.push_back(RBLPieceBox(A + FVector(0.0, 0.0, Actor.size.Z * 0.5), Actor.size, Actor.yaw)
                                 .ExpandBy(FVector(30.0, 30.0, 4.0)));
            break;
        default:
            Solids.push_back(
                FBox(FVector(A.X - 70.0, A.Y - 70.0, A.Z - 10.0), FVector(A.X + 70.0, A.Y + 70.0, A.Z + 130.0)));
            break;
        }
    }
    for (const FRBLPlanEntrance& Entrance : Plan.entrances)
    {
        const FVector D = YawDirection(Entrance.yaw);
        const double W = Entrance.width * 0.5 + 45.0;
        // Turns the half sizes with the entrance: 170 along its direction and W across it. Width
        // 100 gives W = 95, so yaw 0 blocks 170 by 95 and yaw 90 blocks 95 by 170.
        const FVector Half(std::fabs(W * D.Y) + std::fabs(170.0 * D.X), std::fabs(W * D.X) + std::fabs(170.0 * D.Y),
                           0.0);
        Solids.push_back(
            FBox(FVector(Entrance.at.X - Half.X, Entrance.at.Y - Half.Y, Entrance.at.Z - 30.0),
                 FVector(Entrance.at.X + Half.X, Entrance.at.Y + Half.Y, Entrance.at.Z + Entrance.height + 95.0)));
        // A recessed entrance also blocks the space around the first point of its path, turned by
        // headYaw and not by the entrance's own yaw.
        if (!Entrance.path.empty() && Entrance.headRecess > 0)
        {
            const FVector H = YawDirection(Entrance.headYaw);
            const FVector& P = Entrance.path.front();
            const FVector HeadHalf(std::fabs(170.0 * H.X) + std::fabs(115.0 * H.Y),
                                   std::fabs(170.0 * H.Y) + std::fabs(115.0 * H.X), 0.0);
            Solids.push_back(FBox(FVector(P.X - HeadHalf.X, P.Y - HeadHalf.Y, P.Z - 30.0),
                                  FVector(P.X + HeadHalf.X, P.Y + HeadHalf.Y, P.Z + 325.0)));
        }
    }
    // Reads props from the world and not from the plan, so decor spawned for earlier setups is
    // avoided too.
    for (TActorIterator<ARBLProp> It(&World); It; ++It)
    {
        const UStaticMeshComponent* Mesh = It->Mesh;
        if (Mesh && Mesh->GetStaticMesh() && Mesh->IsRegistered())
        {
            Solids.push_back(Mesh->GetBounds().GetBox());
        }
    }
    for (TActorIterator<AActor> It(&World); It; ++It)
    {
        if (std::find(It->Tags.begin(), It->Tags.end(), FName("RBL_Crew")) == It->Tags.end())
        {
            continue;
        }
        std::vector<UStaticMeshComponent*> Components;
        It->GetComponents(Components);
        for (const UStaticMeshComponent* Component : Components)
        {
            if (Component->GetStaticMesh() && Component->IsRegistered())
            {
                Solids.push_back(Component->GetBounds().GetBox().ExpandBy(6.0));
            }
        }
    }

    // From here on only the shell pieces of this setup count, picked by the start of their names.
    const std::string Prefix = RBLSetupPrefix(Plan.location, Setup.index);
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        if (!StartsWithPrefix(Piece.name, Prefix))
        {
            continue;
        }
        const FBox Box = RBLPieceBox(Piece.at, Piece.size, Piece.yaw);
        // Only solid, unturned slabs with at least 240 of clearance above the floor can carry
        // overhead decor. They are cut to the setup's area, and what is left must measure 60 both
        // ways.
        if (Piece.collide && Piece.yaw == 0 && Box.Min.Z >= Floor + 240.0 &&
            (NameHas(Piece.name, "_Ceiling_") || NameHas(Piece.name, "_Roof_")))
        {
            FBox Clipped = Box;
            Clipped.Min.X = std::max(Clipped.Min.X, static_cast<double>(MinX));
            Clipped.Max.X = std::min(Clipped.Max.X, static_cast<double>(MaxX));
            Clipped.Min.Y = std::max(Clipped.Min.Y, static_cast<double>(MinY));
            Clipped.Max.Y = std::min(Clipped.Max.Y, static_cast<double>(MaxY));
            if (Clipped.Max.X - Clipped.Min.X >= 60.0 && Clipped.Max.Y - Clipped.Min.Y >= 60.0)
            {
                Ceilings.push_back(Clipped);
            }
        }
        if (NameHas(Piece.name, "_Balcony_") || NameHas(Piece.name, "_Platform_") || NameHas(Piece.name, "_Step_") ||
            NameHas(Piece.name, "_Storey_"))
        {
            RaisedFloors.push_back(Box);
        }
        const double Thickness = std::min(Piece.size.X, Piece.size.Y);
        if (!NameHas(Piece.name, "_Wall_") || Piece.yaw != 0 || !Piece.collide || Thickness > 45.0)
        {
            continue;
        }
        FRBLDecorWall Wall;
        Wall.bAxisX = Piece.size.X >= Piece.size.Y;
        const double Across = Wall.bAxisX ? Piece.at.Y : Piece.at.X;
        const double AreaMid = Wall.bAxisX ? (MinY + MaxY) * 0.5 : (MinX + MaxX) * 0.5;
        // The wall faces the middle of the area. A wall 20 thick at y = -300 with the middle at 0
        // gets Facing 1 and Plane -290, its inner face.
        Wall.Facing = AreaMid >= Across ? 1.f : -1.f;
        Wall.Plane = static_cast<float>(Across + Wall.Facing * Thickness * 0.5);
        const double Edge = Wall.Facing > 0.f ? (Wall.bAxisX ? MinY : MinX) : (Wall.bAxisX ? MaxY : MaxX);
        // Keeps only walls that bound the area: the inner face must lie within 12 of the area's
        // edge on that side. Partitions inside the setup get no decor but stay obstacles.
        if (std::fabs(Wall.Plane - Edge) > 12.0)
        {
            continue;
        }
        const double Along = Wall.bAxisX ? Piece.at.X : Piece.at.Y;
        const double Length = Wall.bAxisX ? Piece.size.X : Piece.size.Y;
        Wall.Start = static_cast<float>(std::max(Along - Length * 0.5, static_cast<double>(Wall.bAxisX ? MinX : MinY)));
        Wall.End = static_cast<float>(std::min(Along + Length * 0.5, static_cast<double>(Wall.bAxisX ? MaxX : MaxY)));
        if (Wall.End - Wall.Start < 30.f)
        {
            continue;
        }
        Wall.Bottom = static_cast<float>(Piece.at.Z - Piece.size.Z * 0.5);
        Wall.Top = static_cast<float>(Piece.at.Z + Piece.size.Z * 0.5);
        Wall.Floor = Floor;
        Wall.bGround = true;
        Walls.push_back(Wall);
    }

    // Fixed before the loop adds strips, so a platform strip is never used as the base of another.
    const size_t GroundWalls = Walls.size();
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        if (!StartsWithPrefix(Piece.name, Prefix) || Piece.yaw != 0 ||
            (!NameHas(Piece.name, "_Balcony_") && !NameHas(Piece.name, "_Platform_")))
        {
            continue;
        }
        const FBox B = RBLPieceBox(Piece.at, Piece.size, Piece.yaw);
        for (size_t I = 0; I < GroundWalls; ++I)
        {
            // Copied by value because the push below can move the vector's elements.
            const FRBLDecorWall W = Walls[I];
            const int32_t Normal = W.bAxisX ? 1 : 0;
            const int32_t AlongAxis = W.bAxisX ? 0 : 1;
            // The side of the platform next to the wall must lie within 14 of its face, and its
            // top needs 150 both above the floor and below the wall's top.
            const double Side = W.Facing > 0.f ? B.Min[Normal] : B.Max[Normal];
            if (std::fabs(Side - W.Plane) > 14.0 || B.Max.Z < Floor + 150.0 || B.Max.Z > W.Top - 150.0)
            {
                continue;
            }
            // The strip is the part of the wall over the platform, with the platform's top as its
            // floor: a wall from 0 to 800 and a platform from 300 to 1000 give 300 to 800. Strips
            // under 60 are dropped.
            FRBLDecorWall Copy = W;
            Copy.Start = static_cast<float>(std::max(static_cast<double>(W.Start), B.Min[AlongAxis]));
            Copy.End = static_cast<float>(std::min(static_cast<double>(W.End), B.Max[AlongAxis]));
            Copy.Floor = static_cast<float>(B.Max.Z);
            Copy.bGround = false;
            if (Copy.End - Copy.Start >= 60.f)
            {
                Walls.push_back(Copy);
            }
        }
    }
}

// Counter rises even when the spawn fails and is shared by the kinds of piece, so no number is
// used twice by one spawner. The "Gen_L..._S..._" start matters, because setups are told apart by
// actor name.
bool FRBLDecorSpawner::SpawnPiece(const FRBLDecorPiece& Piece, const FTransform& Transform, const char* Kind)
{
    ++Counter;
    const std::string Name =
        FStringUtil::Printf("Gen_L%d_S%d_%s_%02d", Plan.location + 1, Setup.index + 1, Kind, Counter);
    ARBLProp* Prop = World.SpawnActor<ARBLProp>(StaticClass<ARBLProp>(), Transform, RBLMakeSpawnParams(Name, true));
    if (!Prop)
    {
        return false;
    }
    // The properties are filled in before FinishSpawning, so the prop already has its mesh and
    // health when its construction completes.
    Prop->Mesh->SetStaticMesh(Piece.Mesh);
    Prop->Surface = static_cast<ERBLSurface>(std::clamp(Piece.Surface, 0, 4));
    Prop->BreakHealth = Piece.Health;
    Prop->bBreakable = true;
    Prop->bUseEdgeGlass = false;
    Prop->bCuttable = false;
    Prop->bMovable = false;
    Prop->SetupIndex = Setup.index;
    Prop->DisplayName = Piece.Name.empty() ? Piece.Mesh->GetName() : Piece.Name;
    Prop->FinishSpawning(Transform);
    // Counted only after a successful spawn; Choose reads this count against the piece's Most.
    ++Uses[Piece.Mesh];
    return true;
}

// Along is the middle of the piece on the wall and BottomZ its lower edge. The yaw turns local +X
// to the wall's facing: 90 or -90 for a wall along x, 0 or 180 for one along y.
bool FRBLDecorSpawner::SpawnOnWall(const FRBLDecorPiece& Piece, const FRBLDecorWall& Wall, float Along, float BottomZ,
                                   float Offset, const char* Kind)
{
    const double Yaw = Wall.bAxisX ? 90.0 * Wall.Facing : (Wall.Facing > 0.f ? 0.0 : 180.0);
    const FQuat Turn = FRotator(0.0, Yaw, 0.0).Quaternion();
    const double Across = Wall.Plane + Offset * Wall.Facing;
    const FVector Anchor = Wall.bAxisX ? FVector(Along, Across, BottomZ) : FVector(Across, Along, BottomZ);
    const FBox& L = Piece.LocalBounds;
    // The middle of the lower back edge is the point that must land on the wall. The bounds
    // already hold scale and mesh rotation, so only the yaw is applied: with yaw 0, a back at -5
    // and a target of 100.6, the actor goes to 105.6.
    const FVector LocalAnchor(L.Min.X, L.GetCenter().Y, L.Min.Z);
    const FTransform T(Turn * Piece.Rotation, Anchor - Turn.RotateVector(LocalAnchor), FVector(Piece.Scale));
    return SpawnPiece(Piece, T, Kind);
}

// Draws three times, repeats allowed, and keeps the least used piece, the earlier one on a tie.
// Null means that the three draws all hit used-up pieces, not that the list is exhausted. Entries
// with the same mesh share one count. List must not be empty, since an index is always taken from
// it.
const FRBLDecorPiece* FRBLDecorSpawner::Choose(const std::vector<const FRBLDecorPiece*>& List,
                                               const FRandomStream& Stream) const
{
    const FRBLDecorPiece* Chosen = nullptr;
    int32_t ChosenUses = 0;
    for (int32_t Draw = 0; Draw < 3; ++Draw)
    {
        const FRBLDecorPiece* Candidate =
            List[static_cast<size_t>(Stream.RandHelper(static_cast<int32_t>(List.size())))];
        const auto It = Uses.find(Candidate->Mesh);
        const int32_t Count = It == Uses.end() ? 0 : It->second;
        if (Count >= Candidate->Most)
        {
            continue;
        }
        if (!Chosen || Count < ChosenUses)
        {
            Chosen = Candidate;
            ChosenUses = Count;
        }
    }
    return Chosen;
}

// True when the piece overlaps the strip's span on the same wall plane and its top comes within 24
// of the platform's top or higher. For a platform at 300 and a piece 100 high, a bottom at 200
// overlaps (300 > 276) and one at 170 does not.
bool RBLOverlapsPlatformWall(const FRBLDecorWall& Wall, float Center, float Width, float Bottom, float Height,
                             const FRBLDecorWall& Other)
{
    (void)Bottom;
    return !Other.bGround && Other.bAxisX == Wall.bAxisX && std::fabs(Other.Plane - Wall.Plane) <= 1.f &&
           Other.Start < Center + Width * 0.5f && Other.End > Center - Width * 0.5f &&
           Other.Floor - 24.f < Bottom + Height;
}

bool RBLDecorBoxFree(const FRBLDecorContext& Context, const FBox& Box)
{
    return std::none_of(Context.Solids.begin(), Context.Solids.end(),
                        [&](const FBox& Solid) { return Solid.Intersect(Box); });
}

// Measures in plan view at points at most 20 apart, so the result can exceed the true distance by
// up to 10. A length of 50 is split into 3 steps; a segment of no length still gets one, which
// avoids dividing by zero.
float RBLSegmentRectDistance(const FBox2D& Rect, const FVector& Start, const FVector& End)
{
    const FVector2D A(Start.X, Start.Y);
    const FVector2D B(End.X, End.Y);
    const int32_t N = std::max(1, static_cast<int32_t>(std::ceil(FVector2D::Distance(A, B) / 20.0)));
    double Least = PointRectDistance(Rect, A);
    for (int32_t I = 1; I <= N; ++I)
    {
        Least = std::min(Least, PointRectDistance(Rect, A + (B - A) * (static_cast<double>(I) / N)));
    }
    return static_cast<float>(Least);
}

// Keeps the floor open where the scene moves: around the mark, through entrances, along car and
// cast routes and at the places solutions use. bTall adds the lines from the mark to entrances and
// cast, which a low piece does not block.
bool RBLDecorFloorClear(const FRBLDecorContext& Context, const FBox2D& Rect, bool bTall)
{
    const FRBLPlanSetup& Setup = Context.Setup;
    const FRBLLocationPlan& Plan = Context.Plan;
    const FVector& Mark = Setup.mark;
    if (PointRectDistance(Rect, FVector2D(Mark.X, Mark.Y)) < 260.0)
    {
        return false;
    }
    for (const FRBLPlanEntrance& Entrance : Plan.entrances)
    {
        if (Entrance.setup != Setup.index)
        {
            continue;
        }
        const FVector D = YawDirection(Entrance.yaw);
        // The lane runs from 200 behind the entrance to 440 in front of it, and width 100 keeps
        // 120 clear on each side.
        if (RBLSegmentRectDistance(Rect, Entrance.at - D * 200.0, Entrance.at + D * 440.0) <
            Entrance.width * 0.5 + 70.0)
        {
            return false;
        }
        for (size_t I = 0; I < Entrance.path.size(); ++I)
        {
            // The last path point is joined to the entrance itself, so the way has no gap at its
            // end.
            const FVector& Next = I + 1 < Entrance.path.size() ? Entrance.path[I + 1] : Entrance.at;
            if (RBLSegmentRectDistance(Rect, Entrance.path[I], Next) < 100.0)
            {
                return false;
            }
        }
        if (bTall && (RBLSegmentRectDistance(Rect, Mark, RBLEntrancePoint(Entrance, 190.f)) < 30.0 ||
                      RBLSegmentRectDistance(Rect, Mark, RBLEntrancePoint(Entrance, 30.f)) < 30.0))
        {
            return false;
        }
    }
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        if (Actor.type == ERBLPlanActorType::Car)
        {
            const FVector D = YawDirection(Actor.yaw);
            // The drive line is lengthened by 400 at both ends: a distance of 600 is tested from
            // -400 to 1000.
            if (RBLSegmentRectDistance(Rect, Actor.at - D * 400.0, Actor.at + D * (Actor.distance + 400.0)) < 210.0)
            {
                return false;
            }
            continue;
        }
        if (Actor.type != ERBLPlanActorType::Cast)
        {
            continue;
        }
        if (PointRectDistance(Rect, FVector2D(Actor.at.X, Actor.at.Y)) < 105.0)
        {
            return false;
        }
        // The range check comes before the index is used, so an actor with entrance -1 skips this
        // test.
        if (Actor.entrance >= 0 && Actor.entrance < static_cast<int32_t>(Plan.entrances.size()) &&
            RBLSegmentRectDistance(Rect, RBLEntrancePoint(Plan.entrances[static_cast<size_t>(Actor.entrance)], 45.f),
                                   Actor.at) < 90.0)
        {
            return false;
        }
        if (Actor.closeCombat && RBLSegmentRectDistance(Rect, Actor.at, Mark) < 90.0)
        {
            return false;
        }
        if (Actor.boss)
        {
            // The three points form a closed triangle; the remainder joins the last corner back to
            // the first.
            const FVector Corners[3] = {Actor.at, Actor.at + Actor.auxA, Actor.at + Actor.auxB};
            for (int32_t I = 0; I < 3; ++I)
            {
                if (RBLSegmentRectDistance(Rect, Corners[I], Corners[(I + 1) % 3]) < 110.0)
                {
                    return false;
                }
            }
        }
        if (bTall && RBLSegmentRectDistance(Rect, Mark, Actor.at) < 30.0)
        {
            return false;
        }
    }
    for (const FRBLPlanSolution& Answer : Setup.solutions)
    {
        for (const FRBLPlanStep& Step : Answer.steps)
        {
            // Targets are kept free for each listed solution, as any of them may be the one
            // played.
            if ((Step.verb == ERBLEditVerb::Move || Step.verb == ERBLEditVerb::Block) &&
                PointRectDistance(Rect, FVector2D(Step.to.X, Step.to.Y)) < 160.0)
            {
                return false;
            }
        }
    }
    return true;
}

// Returns the number of pieces placed; 0 without a world, setups or a usable kit, or with the
// RBLNoDecor switch on the command line.
int32_t RBLSpawnDecor(UObject* WorldContext, const FRBLLocationPlan& Plan)
{
    UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    if (!World || Plan.setups.empty() || FParse::Param(FCommandLine::Get(), "RBLNoDecor"))
    {
        return 0;
    }
    FRBLDecorKit Kit;
    if (!RBLLoadDecorKit(Kit, RBLThemeName(Plan.theme)))
    {
        return 0;
    }
    int32_t Placed = 0;
    for (const FRBLPlanSetup& Setup : Plan.setups)
    {
        const bool bOpenAir = IsOpenAir(Plan, Setup);
        const std::vector<FRBLDecorPiece>& WallPieces = bOpenAir ? Kit.Outside : Kit.Wall;
        std::vector<const FRBLDecorPiece*> FloorPieces = Pointers(Kit.Floor, nullptr);
        if (!bOpenAir)
        {
            const std::vector<const FRBLDecorPiece*> Shared = Pointers(Kit.SharedFloor, nullptr);
            FloorPieces.insert(FloorPieces.end(), Shared.begin(), Shared.end());
        }
        // Only rooms and atriums get furniture. The check for an empty list also protects Choose.
        const bool bFloor =
            !FloorPieces.empty() && (Setup.shape == ERBLSetShape::Room || Setup.shape == ERBLSetShape::Atrium);
        const bool bCeiling = !bOpenAir && !Kit.Ceiling.empty();
        if (WallPieces.empty() && !bFloor && !bCeiling)
        {
            continue;
        }
        // Built inside the loop so that it sees props spawned for the setups before. The new
        // spawner starts its own use counts, so Most limits a mesh per setup and not per location.
        FRBLDecorContext Context(*World, Plan, Setup);
        FRBLDecorSpawner Spawner(*World, Plan, Setup);
        // Seeded from the plan and the setup index, so the number of draws in one setup does not
        // shift the random sequence of the next.
        const FRandomStream Stream =
            RBLMakeStream(static_cast<uint32_t>(Plan.seed), static_cast<uint32_t>(Setup.index + 7300), 41u);
        Placed += DressWalls(Context, Spawner, WallPieces, Kit, bOpenAir, Stream);
        if (bFloor)
        {
            Placed += DressFloor(Context, Spawner, FloorPieces, Kit, Stream);
        }
        // Runs last, when the context's solids already include the wall and floor pieces of this
        // setup.
        if (bCeiling && !Context.Ceilings.empty())
        {
            Placed += RBLSpawnOverheadDecor(Context, Spawner, Kit);
        }
    }
    return Placed;
}
