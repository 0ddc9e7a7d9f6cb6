/*
 * Simulates the shards of a broken pane on the CPU and draws them as mesh instances. Shatter takes
 * shards from the world's budget, lays them out over the pane and finds the floor; Advance then
 * moves them and pushes new transforms until their time is up. Shards, ShardTransforms and the
 * drawn instances share one index order, so they must be filled and emptied together. ClearShards
 * ends each run and hands the charge back. Two free functions judge whether a box is a pane and
 * how to turn the component to fit it.
 */
#include "SetPieces/RBLEdgeGlass.h"

#include "SetPieces/RBLGlassBudget.h"
#include "SetPieces/RBLSetPieceAssets.h"

#include "World/AssetRegistry.h"
#include "World/PhysicsTypes.h"
#include "World/StaticMesh.h"
#include "World/World.h"

#include "Core/MathUtil.h"
#include "Core/RandomStream.h"

#include <algorithm>
#include <cmath>

namespace
{
// Unit vector of V: V itself at a squared length of exactly 1, Fallback below 1e-8.
FVector UnitOr(const FVector& V, const FVector& Fallback)
{
    const double SizeSquared = V.SizeSquared();
    if (SizeSquared == 1.0)
    {
        return V;
    }
    if (SizeSquared < 1e-8)
    {
        return Fallback;
    }
    return V / std::sqrt(SizeSquared);
}
} // namespace

URBLEdgeGlass::URBLEdgeGlass()
{
    static UStaticMesh* const ShardMesh = LoadObject<UStaticMesh>(nullptr, RBLSetPieceAssets::GlassShardMesh);
    SetStaticMesh(ShardMesh);
    SetCollisionEnabled(ECollisionEnabled::NoCollision);
    SetCastShadow(false);
    SetCanEverAffectNavigation(false);
    SetVisibility(false, true);
    // Shatter works in cm and places shards through the component transform, so an inherited
    // parent scale would stretch the layout a second time.
    SetUsingAbsoluteScale(true);
    PrimaryComponentTick.bCanEverTick = false;
    ComponentTags.push_back(FName("NoEditBounds"));
}

void URBLEdgeGlass::EndPlay(EEndPlayReason::Type Reason)
{
    // Runs before the base class ends play, so the charged shards return to the budget while the
    // component can still reach its world.
    ClearShards();
    Super::EndPlay(Reason);
}

URBLGlassBudget* URBLEdgeGlass::GetBudget() const
{
    UWorld* World = GetWorld();
    return World ? World->GetSubsystem<URBLGlassBudget>() : nullptr;
}

int32_t URBLEdgeGlass::Shatter(const FVector& Size, const FVector& ImpactPoint, const FVector& Direction, float Seconds,
                               int32_t Seed)
{
    // Comes before the budget is read, so this pane's own earlier shards do not reduce the new
    // count.
    ClearShards();
    UWorld* World = GetWorld();
    if (!GetStaticMesh() || !World)
    {
        return 0;
    }
    URBLGlassBudget* Budget = GetBudget();
    if (!Budget)
    {
        ShardsHeld = 0;
        return 0;
    }
    // Takes what is left, up to one pane's share, and no less than 0. With 10 shards left and a
    // share of 24, Count is 10, which fills the first row of six and four places of the second.
    const int32_t Count =
        std::max(std::min(URBLGlassBudget::MaxLiveShards - Budget->LiveShards, URBLGlassBudget::MaxShardsPerPane), 0);
    Budget->LiveShards += Count;
    ShardsHeld = Count;
    if (Count == 0)
    {
        return 0;
    }
    Duration = std::max(std::min(Seconds, 3.f), 0.3f);

    // Brings Size into the component's frame, where X is thin. A size of (100, 1, 200) becomes (1,
    // -100, 200), so the absolute values below give a width of 100 and a height of 200.
    const FQuat PaneTurn = RBLPaneRotation(Size);
    const FVector PaneSize = PaneTurn.UnrotateVector(Size);
    const double Width = std::fabs(PaneSize.Y);
    const double Height = std::fabs(PaneSize.Z);
    const FVector D = UnitOr(Direction, FVector(1.0, 0.0, 0.0));
    // Larger panes get larger shards: a 160 cm square gives 1, a 200 cm square 1.25, and growth
    // stops at 2.2.
    const float SizeFactor = std::max(std::min(static_cast<float>(std::sqrt(Width * Height) * 0.00625), 2.2f), 1.f);

    // The floor below the pane: shards land 1 cm above it.
    const FTransform& Frame = GetComponentTransform();
    // Starts 30 cm along the hit, so the floor is looked for on the side the shards fly to. With
    // no blocking hit within 15 m below, they fall until their time runs out.
    const FVector TraceStart = Frame.GetLocation() + D * 30.0;
    FCollisionQueryParams Params(FName("RBLGlassFloor"), false, GetOwner());
    FHitResult Hit;
    FloorZ = World->LineTraceSingleByChannel(Hit, TraceStart, TraceStart - FVector(0.0, 0.0, 1500.0), ECC_WorldStatic,
                                             Params) &&
                     Hit.bBlockingHit
                 ? static_cast<float>(Hit.ImpactPoint.Z + 1.0)
                 : NoFloorZ;

    // One seed repeats the same break. The draws are taken in a fixed order, so adding, removing
    // or swapping one changes the values after it.
    const FRandomStream Stream(Seed);
    const FQuat FrameRotation = Frame.GetRotation();
    Shards.reserve(URBLGlassBudget::MaxShardsPerPane);
    ShardTransforms.reserve(URBLGlassBudget::MaxShardsPerPane);
    for (int32_t I = 0; I < Count; ++I)
    {
        const int32_t Column = I % 6;
        const int32_t Row = I / 6;
        FRBLGlassShard Shard;
        const float A = Stream.GetFraction();
        // Jitters each shard inside its own cell of a grid 6 wide and 4 high. Shard 7 is in column
        // 1, row 1; with A at 0.5 its V is (1.5 * 0.25 - 0.5) = -0.125 of the height.
        const double V = static_cast<double>((static_cast<float>(Row) + A) * 0.25f - 0.5f) * Height;
        const float B = Stream.GetFraction();
        const double U = static_cast<double>((static_cast<float>(Column) + B) * (1.f / 6.f) - 0.5f) * Width;
        Shard.Location = Frame.TransformPosition(FVector(0.0, U, V));
        const FVector Away = UnitOr(Shard.Location - ImpactPoint, FVector::ZeroVector);
        const float C = Stream.GetFraction();
        const float Dd = Stream.GetFraction();
        const float E = Stream.GetFraction();
        // Adds 160 to 350 cm/s along the hit, 60 to 160 away from the impact point and 30 to 110
        // upwards. A shard right at the impact point has a zero Away and lacks the second part.
        Shard.Velocity = D * (160.0 + 190.0 * C) + Away * (60.0 + 100.0 * Dd) + FVector(0.0, 0.0, 30.0 + 80.0 * E);
        const float G = Stream.GetFraction();
        const float HalfRoll = FMath::FLOAT_PI * G - FMath::FLOAT_PI / 2.f;
        // A roll of up to half a turn either way about local X, so each shard starts flat in the
        // pane's plane.
        Shard.Rotation = FrameRotation * FQuat(std::sin(HalfRoll), 0.0, 0.0, std::cos(HalfRoll));
        Shard.SpinAxis = Stream.GetUnitVector();
        const float K = Stream.GetFraction();
        Shard.SpinRate = 2.f + 7.f * K;
        const float M = Stream.GetFraction();
        const float P = Stream.GetFraction();
        Shard.Scale = FVector(1.0, (0.06 + 0.12 * P) * SizeFactor, (0.06 + 0.16 * M) * SizeFactor);
        Shard.bLanded = false;
        Shards.push_back(Shard);
        ShardTransforms.emplace_back(Shard.Rotation, Shard.Location, Shard.Scale);
    }
    AddInstances(ShardTransforms, false, true);
    SetVisibility(true, true);
    return Count;
}

void URBLEdgeGlass::Advance(float GameDelta)
{
    if (Shards.empty() || !(GameDelta > 0.f))
    {
        return;
    }
    Elapsed += GameDelta;
    if (Elapsed >= Duration)
    {
        ClearShards();
        return;
    }
    // Full size until the last 0.35 s, then linear: 0.175 s before the end the factor is 0.5.
    const float Fade = std::max(std::min((Duration - Elapsed) * 2.857143f, 1.f), 0.f);
    const UWorld* World = GetWorld();
    const double Gravity = World ? World->GetGravityZ() : -980.0;
    const double T = GameDelta;
    for (size_t I = 0; I < Shards.size(); ++I)
    {
        FRBLGlassShard& Shard = Shards[I];
        Shard.Location.X += Shard.Velocity.X * T;
        Shard.Location.Y += Shard.Velocity.Y * T;
        // Uses the velocity from before this step's gravity is added, which makes the fall exact
        // for constant gravity. At -980 and a step of 0.1 s, a resting shard drops 4.9 cm and then
        // has -98 cm/s.
        Shard.Location.Z += Shard.Velocity.Z * T + 0.5 * T * T * Gravity;
        Shard.Velocity.Z += Gravity * T;
        if (Shard.Location.Z < FloorZ)
        {
            Shard.Location.Z = FloorZ;
            // The first contact keeps 45% of the sideways speed and turns 24% of the falling speed
            // upwards, so 500 cm/s down becomes 120 up. A later contact stops the shard. Gravity
            // still pulls it under the floor each step, so its spin shrinks by 0.4 again and
            // again: 5, 2, 0.8 rad/s.
            Shard.Velocity = Shard.bLanded ? FVector::ZeroVector
                                           : FVector(0.45 * Shard.Velocity.X, 0.45 * Shard.Velocity.Y,
                                                     0.24 * std::fabs(Shard.Velocity.Z));
            Shard.bLanded = true;
            Shard.SpinRate *= 0.4f;
        }
        const float Half = Shard.SpinRate * GameDelta * 0.5f;
        const double S = std::sin(Half);
        const FQuat Turn(Shard.SpinAxis.X * S, Shard.SpinAxis.Y * S, Shard.SpinAxis.Z * S, std::cos(Half));
        // The turn goes on the left because SpinAxis is in world space; on the right it would be
        // read in the shard's own frame.
        Shard.Rotation = Turn * Shard.Rotation;
        // The fade goes only into the drawn transform. Writing it back to Shard.Scale would
        // compound it from frame to frame.
        ShardTransforms[I] = FTransform(Shard.Rotation, Shard.Location, Shard.Scale * Fade);
    }
    BatchUpdateInstancesTransforms(0, ShardTransforms, true, true, true);
}

void URBLEdgeGlass::ClearShards()
{
    if (ShardsHeld > 0)
    {
        if (URBLGlassBudget* Budget = GetBudget())
        {
            Budget->LiveShards = std::max(0, Budget->LiveShards - ShardsHeld);
        }
    }
    // Zeroed once the charge is returned, so a repeated call cannot give the same shards back
    // twice.
    ShardsHeld = 0;
    Elapsed = 0.f;
    Shards.clear();
    ShardTransforms.clear();
    if (GetInstanceCount() > 0)
    {
        ClearInstances();
    }
    SetVisibility(false, true);
}

bool RBLLooksLikePane(const FVector& Size)
{
    const float X = std::fabs(static_cast<float>(Size.X));
    const float Y = std::fabs(static_cast<float>(Size.Y));
    const float Z = std::fabs(static_cast<float>(Size.Z));
    const float Smallest = std::min({X, Y, Z});
    const float Largest = std::max({X, Y, Z});
    if (!(Smallest > 0.f) || Smallest > 5.f || Largest < 30.f)
    {
        return false;
    }
    const float Long = 8.f * Smallest;
    // Separates panes from bars. A size of (1, 100, 200) has a limit of 8 and two sides above it;
    // (4, 30, 200) has a limit of 32 and only one, so it fails.
    const int32_t LongSides = (X > Long ? 1 : 0) + (Y > Long ? 1 : 0) + (Z > Long ? 1 : 0);
    return LongSides == 2;
}

FQuat RBLPaneRotation(const FVector& Size)
{
    constexpr double QuarterSin = 0.7071067966408575;
    constexpr double QuarterCos = 0.7071067657322372;
    if (Size.Y <= Size.X && Size.Y <= Size.Z)
    {
        return FQuat(0.0, 0.0, QuarterSin, QuarterCos);
    }
    if (Size.Z <= Size.X && Size.Z <= Size.Y)
    {
        return FQuat(0.0, QuarterSin, 0.0, QuarterCos);
    }
    return FQuat::Identity;
}
