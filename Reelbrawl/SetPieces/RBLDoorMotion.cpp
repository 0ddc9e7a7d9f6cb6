/*
 * Runs a built door through a take: knocks, hits, shattered panes, the break and the return to
 * closed. Knock, TakeHit, ShatterPane and Break change the state and switch ticking on; Tick then
 * advances the leaves, the flying chunks and the glass, and switches itself off once none of them
 * needs another frame. A break takes one of two paths, physics fragments when a leaf has a Blast
 * asset or slabs moved by hand when neither has. ResetDoor undoes both and must run before a
 * broken door can react again.
 */
#include "SetPieces/RBLDoor.h"

#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLEdgeGlass.h"
#include "Takes/RBLRecordedSound.h"

#include "Cast/RBLEnemy.h"

#include "Physics/BlastMesh.h"
#include "Physics/BlastMeshComponent.h"

#include "World/ActorIterator.h"
#include "World/MaterialInterface.h"
#include "World/PhysicsBody.h"
#include "World/SceneComponent.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"
#include "Core/RandomStream.h"

#include <algorithm>
#include <cmath>

namespace
{
// PieceTag marks the cubes and leaf meshes that ResetDoor shows again; SolidTag marks the cubes
// that SetSolidCollision may make blocking.
const FName PieceTag("RBLDoorPiece");
const FName SolidTag("RBLDoorSolid");

float PhysicsScaleOf(const UObject* Context)
{
    const URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(Context);
    return Time ? Time->PhysicsScale : 1.f;
}
} // namespace

// Each kind eases its travel with the curve (3 - 2A) * A * A, already multiplied by the full
// travel, so the motion starts and ends at zero speed. Rattle, from 0 to 1, adds up to 3.5 degrees
// or a matching small shift on top.
void ARBLDoor::ApplyLeafMotion()
{
    const double A = OpenFraction;
    const double R = 3.5 * Rattle;
    switch (MotionKind)
    {
    case 1:
    case 2:
    {
        // Full travel is 84 degrees: A = 0.5 gives (252 - 84) * 0.25 = 42, and A = 1 gives 84. The
        // pivots turn in opposite senses because their leaves hang from opposite sides.
        const double Swing = (252.0 - 168.0 * A) * A * A;
        PivotA->SetRelativeRotation(FRotator(0.0, R - Swing, 0.0));
        PivotB->SetRelativeRotation(FRotator(0.0, Swing - R, 0.0));
        break;
    }
    case 3:
    {
        // Fully open, each leaf has moved Width / 2 - 4 cm, which is 81 for a width of 170, so 4
        // cm of it stays in the doorway. Rattle adds at most 1.4 cm.
        const double S = (1.5 - A) * A * A * Width - (12.0 - 8.0 * A) * A * A + 0.4 * R;
        PivotA->SetRelativeLocation(FVector(-Thickness, -S, 0.0));
        PivotB->SetRelativeLocation(FVector(-Thickness, S, 0.0));
        break;
    }
    case 4:
    {
        // The height shrinks to 0.07 of itself at A = 1 and never reaches zero, which would leave
        // a degenerate scale.
        const FVector Scale(1.0, 1.0, 1.0 - (2.79 - 1.86 * A) * A * A);
        PivotA->SetRelativeScale3D(Scale);
        PivotB->SetRelativeScale3D(Scale);
        PivotA->SetRelativeRotation(FRotator(R / 2.0, 0.0, 0.0));
        PivotB->SetRelativeRotation(FRotator(R / 2.0, 0.0, 0.0));
        break;
    }
    case 5:
    {
        const double Degrees = (246.0 - 164.0 * A) * A * A + R;
        // A quaternion needs half the angle in radians, hence 360 instead of 180. The turn is
        // about X and reaches 82 degrees, the same way round for both pivots.
        const double Half = Degrees * FMath::PI / 360.0;
        const FQuat Tilt(std::sin(Half), 0.0, 0.0, std::cos(Half));
        PivotA->SetRelativeRotation(Tilt);
        PivotB->SetRelativeRotation(Tilt);
        break;
    }
    default:
        break;
    }
}

// Three independent motions share one frame: the leaves of an unbroken door, the chunks of a
// broken one, and the glass, which can fall in either state. Each one reports through bKeepTicking
// whether it needs another frame.
void ARBLDoor::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    const float Dt = DeltaSeconds;
    bool bKeepTicking = false;

    if (MotionKind != 0 && !bBroken)
    {
        if (KnockDelay > 0.f)
        {
            // Clamping to exactly 0 matters, since 0 is the state "open for a knock" that the test
            // below compares against; a negative value would read as no knock.
            KnockDelay = std::max(KnockDelay - Dt, 0.f);
        }
        float Target = 0.f;
        if (KnockDelay == 0.f)
        {
            KnockTime -= Dt;
            // Runs out only on the frame the hold ends, so the search through the cast is not made
            // while the door is simply being held open. A blocked leaf buys another 0.2 s and asks
            // again afterwards.
            if (!(KnockTime > 0.f) && !IsDoorwayClear())
            {
                KnockTime = 0.2f; // waits for the leaf's path to clear
            }
            Target = 1.f;
            if (!(KnockTime > 0.f))
            {
                KnockDelay = -1.f;
                KnockTime = 0.f;
                Target = 0.f;
            }
        }
        const float Gap = Target - OpenFraction;
        if (Gap * Gap >= 1e-8f)
        {
            // Opening takes 0.4 s (1 / 2.5) and closing 0.7 s. The 0.4 s that Knock adds to the
            // hold therefore covers the opening, leaving the door fully open for the requested
            // seconds.
            const float Step = Gap > 0.f ? 2.5f * Dt : 1.4285715f * Dt;
            OpenFraction = Gap > 0.f ? std::min(OpenFraction + Step, Target) : std::max(OpenFraction - Step, Target);
        }
        else
        {
            OpenFraction = Target;
        }
        Rattle = std::max(Rattle - 6.f * Dt, 0.f);
        // The >= keeps the door ticking while a knock is still pending and nothing moves yet;
        // otherwise the delay would stop counting down.
        bKeepTicking = OpenFraction > 0.f || KnockDelay >= 0.f || Rattle > 0.f;
        ApplyLeafMotion();
    }

    if (bChunksActive)
    {
        FlyPlainChunks(Dt);
        bKeepTicking = bKeepTicking || bChunksActive;
    }

    if (bBlastActive)
    {
        BlastTime += Dt;
        const float C = PhysicsScaleOf(this);
        // Fragments live in the physics scene, so a change of time scale has to be put into their
        // velocities. Going from 1 to 0.25 gives a ratio of 0.25 once, then 1 while the scale
        // holds. Gravity takes the square of the scale, here -980 * 0.0625 = -61.25, so that the
        // arcs keep their shape and are only flown slower.
        const float Ratio = C / std::max(LeafTimeScale, 0.0001f);
        LeafTimeScale = C;
        const double G = GetWorld() ? GetWorld()->GetGravityZ() : -980.0;
        const bool bMoving = DriveLeafChunks(Ratio, C, FVector(0.0, 0.0, G * C * C));
        // Three seconds pass before stillness counts, and after 20 s the fragments are frozen even
        // if some still move, so a restless one cannot keep the door ticking.
        if ((BlastTime >= 3.f && !bMoving) || BlastTime >= 20.f)
        {
            FreezeLeafChunks();
            bBlastActive = false;
        }
        bKeepTicking = bKeepTicking || bBlastActive;
    }

    for (URBLEdgeGlass* Shards : PaneShards)
    {
        Shards->Advance(Dt);
        bKeepTicking = bKeepTicking || Shards->GetInstanceCount() > 0;
    }
    if (!bKeepTicking)
    {
        // Safe to stop here because every later event that starts a motion turns ticking on again
        // itself.
        SetActorTickEnabled(false);
    }
}

// With a width of 170, a thickness of 10 and a wall 20 cm deep, chunks may go back to X = -30 and
// 57 cm to either side. The half opening stops at 0 for doorways narrower than 56 cm.
bool ARBLDoor::GetWallLimits(double& OutBackX, double& OutHalfOpening) const
{
    if (!(WallDepth > 0.f))
    {
        return false;
    }
    OutBackX = -(static_cast<double>(WallDepth) + Thickness);
    OutHalfOpening = std::max(Width / 2.0 - 28.0, 0.0);
    return true;
}

void ARBLDoor::FlyPlainChunks(float Dt)
{
    // Cleared first and set again by any chunk still in flight, so it ends up false on the frame
    // the last one lands.
    bChunksActive = false;
    const FTransform& Frame = Root->GetComponentTransform();
    double BackX = 0.0;
    double HalfOpening = 0.0;
    const bool bWall = GetWallLimits(BackX, HalfOpening);
    for (int32_t I = 0; I < NumChunks; ++I)
    {
        FRBLDoorChunkMotion& Motion = ChunkMotion[I];
        if (!Motion.bActive)
        {
            continue;
        }
        UStaticMeshComponent* Chunk = Chunks[I];
        Motion.Velocity.Z -= 980.0 * Dt;
        FVector Position = Chunk->GetComponentLocation() + Motion.Velocity * Dt;
        if (bWall)
        {
            // In front of the wall and inside its opening.
            FVector Local = Frame.InverseTransformPosition(Position);
            // The limits are along the root's axes, so position and velocity are both taken into
            // its frame and back. Dropping only the velocity towards the wall lets the chunk slide
            // along it and go on falling.
            FVector LocalVelocity = Frame.InverseTransformVector(Motion.Velocity);
            if (Local.X < BackX)
            {
                Local.X = BackX;
                LocalVelocity.X = 0.0;
            }
            if (std::fabs(Local.Y) > HalfOpening)
            {
                Local.Y = Local.Y < 0.0 ? -HalfOpening : HalfOpening;
                LocalVelocity.Y = 0.0;
            }
            Position = Frame.TransformPosition(Local);
            Motion.Velocity = Frame.TransformVector(LocalVelocity);
        }
        // A chunk that is still rising keeps flying even at floor height, so one that starts low
        // is not laid down on its first frame.
        if (Position.Z > Motion.FloorZ || Motion.Velocity.Z >= 0.0)
        {
            FRotator Rotation = Chunk->GetComponentRotation();
            Rotation.Pitch += Motion.AngularVelocity.X * Dt;
            Rotation.Yaw += Motion.AngularVelocity.Y * Dt;
            Rotation.Roll += Motion.AngularVelocity.Z * Dt;
            Chunk->SetWorldLocationAndRotation(Position, Rotation);
            bChunksActive = true;
        }
        else
        {
            // Down: the slab lies flat.
            Position.Z = Motion.FloorZ;
            // A pitch of 90 degrees stands the slab's thin X axis upright, which lays its broad
            // face on the floor; the yaw it had in flight is kept.
            Chunk->SetWorldLocationAndRotation(Position, FRotator(90.0, Chunk->GetComponentRotation().Yaw, 0.0));
            Motion.bActive = false;
        }
    }
}

void ARBLDoor::Knock(float Delay, float Seconds)
{
    if (MotionKind == 0 || bBroken)
    {
        return;
    }
    // Also catches a door that is closing: it turns round and opens from where it stands, without
    // waiting out the new delay.
    if (OpenFraction > 0.f || KnockDelay == 0.f)
    {
        KnockDelay = 0.f;
    }
    else if (KnockDelay < 0.f)
    {
        KnockDelay = Delay;
    }
    else
    {
        KnockDelay = std::min(KnockDelay, Delay);
    }
    // The longer hold wins, so a short second knock cannot cut the first one off.
    KnockTime = std::max(Seconds + 0.4f, KnockTime);
    SetActorTickEnabled(true);
}

bool ARBLDoor::IsDoorwayClear() const
{
    if (MotionKind != 1 && MotionKind != 2)
    {
        return true;
    }
    const UWorld* World = GetWorld();
    if (!World)
    {
        return true;
    }
    // L is the length of a leaf: for a width of 170 it is 84 cm for each of a pair and 168 cm for
    // a single one. It sets how far the test box reaches along X.
    const double L = MotionKind == 1 ? Width / 2.0 - 1.0 : Width - 2.0;
    const FTransform& Frame = Root->GetComponentTransform();
    for (TActorIterator<ARBLEnemy> It(const_cast<UWorld*>(World)); It; ++It)
    {
        const ARBLEnemy* Enemy = *It;
        // Actors that are hidden, bCut or bWaitingToEnter do not hold the door open.
        if (Enemy->IsHidden() || Enemy->bCut || Enemy->bWaitingToEnter)
        {
            continue;
        }
        const FVector P = Frame.InverseTransformPosition(Enemy->GetActorLocation());
        // The box is the swept area with 35 cm to spare sideways and 60 cm in height. With a width
        // of 170, a height of 230, a thickness of 10 and kind 1, it runs from X -45 to 109, Y -120
        // to 120 and Z -60 to 290.
        if (P.X > -Thickness - 35.0 && P.X < L - Thickness + 35.0 && std::fabs(P.Y) < Width / 2.0 + 35.0 &&
            P.Z > -60.0 && P.Z < Height + 60.0)
        {
            return false;
        }
    }
    return true;
}

void ARBLDoor::TakeHit(const FVector& Direction, int32_t Amount)
{
    if (MotionKind == 0 || bBroken)
    {
        return;
    }
    Rattle = 1.f;
    // An amount of 0 or less still costs one point, so a door with 3 hit points breaks at the
    // third such hit.
    HitPoints -= std::max(Amount, 1);
    SetActorTickEnabled(true);
    if (HitPoints < 1)
    {
        Break(Direction);
    }
}

bool ARBLDoor::IsPaneComponent(const UPrimitiveComponent* Component) const
{
    return Component && std::find(PaneSolids.begin(), PaneSolids.end(), Component) != PaneSolids.end();
}

bool ARBLDoor::HitPane(UPrimitiveComponent* Component, const FVector& ImpactPoint, const FVector& Direction)
{
    const auto It = std::find(PaneSolids.begin(), PaneSolids.end(), Component);
    if (!Component || It == PaneSolids.end() || bBroken)
    {
        return false;
    }
    const int32_t Index = static_cast<int32_t>(It - PaneSolids.begin());
    if (!bPaneExists[Index] || !bPaneIntact[Index])
    {
        return false;
    }
    // MaxHitPoints, not the points left, decides here: a sturdy door worn down to its last point
    // still loses only the pane.
    if (MaxHitPoints > 1)
    {
        ShatterPane(Index, ImpactPoint, Direction, true);
        Rattle = std::max(Rattle, 0.6f);
    }
    else
    {
        Break(Direction);
    }
    return true;
}

void ARBLDoor::ShatterPane(int32_t Index, const FVector& ImpactPoint, const FVector& Direction, bool bSound)
{
    if (Index < 0 || Index > 1 || !bPaneExists[Index] || !bPaneIntact[Index])
    {
        return;
    }
    // Marked broken before anything else, so another call for this pane does nothing until
    // ResetDoor, and SetSolidCollision will not make it solid again.
    bPaneIntact[Index] = false;
    PaneSolids[Index]->SetCollisionProfileName(FName("NoCollision"));
    PaneSolids[Index]->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    PaneEdges[Index]->SetVisibility(false);
    PaneSolids[Index]->SetVisibility(false);
    // The seed differs by 31 between the two panes but stays the same from take to take, for
    // example 32 and 63 for a door seed of 1.
    PaneShards[Index]->Shatter(PaneSize[Index], ImpactPoint, Direction, 3.f, Index * 31 + Seed + 31);
    if (bSound && BreakSounds[2])
    {
        RBLPlaySoundAtLocationRecorded(this, BreakSounds[2], ImpactPoint, 1.f, 1.f);
    }
    SetActorTickEnabled(true);
}

void ARBLDoor::Break(const FVector& Direction)
{
    if (MotionKind == 0 || bBroken)
    {
        return;
    }
    // Set before the work below, so a second Break in the same take returns at once. The knock and
    // rattle are cleared too, as Tick no longer runs them for a broken door.
    bBroken = true;
    KnockDelay = -1.f;
    KnockTime = 0.f;
    Rattle = 0.f;

    bool bAnyPane = false;
    for (int32_t I = 0; I < 2; ++I)
    {
        if (bPaneExists[I] && bPaneIntact[I])
        {
            // Shattered silently, since one shared glass sound follows instead of one for each
            // pane.
            ShatterPane(I, PaneSolids[I]->GetComponentLocation(), Direction, false);
            bAnyPane = true;
        }
    }
    const FTransform& Frame = Root->GetComponentTransform();
    // For material 2 the break sound at the end is this same glass sound, so playing it here would
    // double it.
    if (bAnyPane && BreakMaterial != 2 && BreakSounds[2])
    {
        RBLPlaySoundAtLocationRecorded(this, BreakSounds[2],
                                       Frame.TransformPosition(FVector(-Thickness, 0.0, 0.7 * Height)), 0.8f, 1.f);
    }
    for (UStaticMeshComponent* Piece : Pieces)
    {
        Piece->SetVisibility(false);
    }
    for (UStaticMeshComponent* Leaf : LeafMeshes)
    {
        Leaf->SetVisibility(false);
    }
    SetSolidCollision(false);

    const FVector Flat(Direction.X, Direction.Y, 0.0);
    // The push is made level so that chunks do not fly into the floor. A direction that is almost
    // vertical has no usable level part, and the root's backward X axis stands in for it.
    const FVector D = Flat.SizeSquared() < 1e-8 ? -Frame.GetRotation().GetAxisX() : Flat.GetUnsafeNormal();
    const FVector Side(-D.Y, D.X, 0.0);

    if (BlastAssets[0] || BlastAssets[1])
    {
        // Records the scale the fragments are launched at, so that the first Tick corrects only
        // for a change made since.
        LeafTimeScale = PhysicsScaleOf(this);
        FVector Center = FVector::ZeroVector;
        int32_t Used = 0;
        for (int32_t I = 0; I < 2; ++I)
        {
            if (!BlastAssets[I])
            {
                continue;
            }
            UStaticMeshComponent* Leaf = LeafMeshes[I];
            UBlastMeshComponent* Blast = BlastLeaves[I];
            // The fragments take over the leaf's present transform, so a door that breaks while
            // open comes apart where its leaf stood.
            Blast->SetWorldTransform(Leaf->GetComponentTransform());
            Blast->EmptyOverrideMaterials();
            Blast->SetBlastMesh(BlastAssets[I]);
            Blast->ResetBlastActors();
            // Copies the materials the leaf wears now, so the fragments look like the leaf they
            // replace.
            for (int32_t Slot = 0; Slot < Leaf->GetNumMaterials(); ++Slot)
            {
                if (UMaterialInterface* Material = Leaf->GetMaterial(Slot))
                {
                    Blast->SetMaterial(Slot, Material);
                }
            }
            Blast->SetVisibility(true);
            Blast->SetComponentTickEnabled(true);
            Blast->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
            const FVector LeafCenter = Leaf->GetBounds().Origin;
            Blast->ApplyRadialDamage(LeafCenter, 100.f, 20000.f, 21000.f, 0.f);
            Center += LeafCenter;
            ++Used;
        }
        Center /= std::max(Used, 1);
        // Comes after the damage to both leaves, because it launches the bodies that exist at that
        // moment, away from the mean of the leaf centres.
        ScatterLeafChunks(Center, D, LeafTimeScale);
        bBlastActive = true;
        BlastTime = 0.f;
    }
    else
    {
        ThrowPlainChunks(D, Side);
    }

    SetActorTickEnabled(true);
    if (USoundBase* Sound = BreakSounds[std::clamp(BreakMaterial, 0, 2)])
    {
        RBLPlaySoundAtLocationRecorded(this, Sound, Frame.TransformPosition(FVector(-Thickness, 0.0, Height / 2.0)),
                                       1.f, 1.f);
    }
}

// All random numbers come from one stream started with Seed, so a door breaks the same way in each
// take. Each draw is its own statement because C++ leaves the order of calls inside one expression
// open.
void ARBLDoor::ThrowPlainChunks(const FVector& D, const FVector& Side)
{
    const int32_t Count = MotionKind == 5 ? 3 : NumChunks;
    const FRandomStream Stream(Seed);
    const FTransform& Frame = Root->GetComponentTransform();
    const double W = Width;
    const double H = Height;
    const double T = Thickness;
    for (int32_t I = 0; I < Count; ++I)
    {
        FVector Local;
        FVector Size;
        if (MotionKind == 5)
        {
            // Three lengths of the arm side by side, centred at -W/3, 0 and W/3. A width of 170
            // gives centres 56.7 cm apart and pieces 50.7 cm long, which leaves 6 cm between them.
            Local = FVector(-T, (0.33333334f * I - 0.3333333f) * W, 96.0);
            Size = FVector(8.0, 0.33333334f * W - 6.0, 10.0);
        }
        else
        {
            const float F1 = Stream.GetFraction();
            const float F2 = Stream.GetFraction();
            // Two columns by four rows, filled from the bottom. Chunk 5 of a door 170 x 230 is in
            // the right column at Y = 42.5 and in row 2, at 2.5 * 57.5 = 143.75 cm.
            Local = FVector(-T, I % 2 == 0 ? -W / 4.0 : W / 4.0, ((I / 2) + 0.5) * H / 4.0);
            Size = FVector(5.0, (0.6 + 0.35 * F2) * W / 2.0, (0.6 + 0.35 * F1) * H / 4.0);
        }
        UStaticMeshComponent* Chunk = Chunks[I];
        // Placed from the root and not from the pivots, so the slabs start in the plane of the
        // closed door even if the leaves stood open.
        Chunk->SetWorldLocationAndRotation(Frame.TransformPosition(Local), Frame.GetRotation());
        Chunk->SetWorldScale3D(bChunkFromKit[I] ? ChunkScale[I] : Size / 100.0);
        Chunk->SetVisibility(true);
        const float F3 = Stream.GetFraction();
        const float F4 = Stream.GetFraction();
        const float F5 = Stream.GetFraction();
        const float F6 = Stream.GetFraction();
        const float F7 = Stream.GetFraction();
        const float F8 = Stream.GetFraction();
        FRBLDoorChunkMotion& Motion = ChunkMotion[I];
        // Speeds in cm/s: 70 to 210 along the push, up to 55 to either side, and 30 to 190
        // upwards, so every slab rises before it falls.
        Motion.Velocity = D * (70.0 + 140.0 * F3) + Side * (110.0 * F4 - 55.0) + FVector(0.0, 0.0, 30.0 + 160.0 * F5);
        Motion.AngularVelocity = FVector(760.0 * F8 - 380.0, 520.0 * F7 - 260.0, 760.0 * F6 - 380.0);
        Motion.bActive = true;
        Motion.FloorZ = static_cast<float>(Frame.GetLocation().Z + 3.0);
        bChunksActive = true;
    }
}

// Visits nothing once ResetDoor has taken the Blast mesh away, and passes over actors without a
// valid body. Visit also gets the actor index, which ScatterLeafChunks uses to vary the launch.
template <class F> void ARBLDoor::ForEachLeafBody(int32_t Leaf, F&& Visit)
{
    UBlastMeshComponent* Blast = BlastLeaves[Leaf];
    if (!BlastAssets[Leaf] || !Blast->GetBlastMesh())
    {
        return;
    }
    for (const int32_t Actor : Blast->GetActorIndices())
    {
        FPhysicsBody Body(Blast, Blast->GetActorBody(Actor));
        if (Body.IsValid())
        {
            Visit(Body, Actor);
        }
    }
}

void ARBLDoor::ScatterLeafChunks(const FVector& Center, const FVector& Direction, float Scale)
{
    for (int32_t I = 0; I < 2; ++I)
    {
        // The engine's own gravity is switched off because DriveLeafBody applies one that follows
        // the scene's time scale.
        BlastLeaves[I]->SetEnableGravity(false);
        ForEachLeafBody(I,
                        [&](FPhysicsBody& Body, int32_t Actor)
                        {
                            const int32_t N = Actor + 1000 * I;
                            const float Golden = static_cast<float>(N) * 0.618034f;
                            // Multiples of the golden ratio's fraction spread K over 0.65 to 1.35
                            // without a random stream: N = 1 gives 1.08 and N = 2 gives 0.82.
                            // Adding 1000 for the second leaf keeps its numbers apart from the
                            // first leaf's.
                            const float K = (Golden - std::floor(Golden)) * 0.7f + 0.65f;
                            const FVector Offset = Body.GetCenterOfMass() - Center;
                            const FVector Away =
                                Offset.SizeSquared() < 1e-8 ? FVector::ZeroVector : Offset.GetUnsafeNormal();
                            Body.SetLinearVelocity((Direction * 210.0 + Away * 110.0) * (K * Scale) +
                                                   FVector(0.0, 0.0, 130.0 * Scale));
                            Body.SetAngularVelocityInRadians(
                                FVector(N % 2 != 0 ? 3.84 : -3.84, 2.72 * K, N % 3 != 0 ? 4.96 : -4.96) * Scale);
                            Body.Wake();
                        });
    }
}

bool ARBLDoor::DriveLeafBody(FPhysicsBody& Body, float Ratio, float Scale, const FVector& Gravity)
{
    FVector V = Body.GetLinearVelocity() * Ratio;
    double BackX = 0.0;
    double HalfOpening = 0.0;
    if (GetWallLimits(BackX, HalfOpening))
    {
        const FTransform& Frame = Root->GetComponentTransform();
        const FVector Local = Frame.InverseTransformPosition(Body.GetCenterOfMass());
        FVector LocalV = Frame.InverseTransformVector(V);
        // Only the velocity is corrected, and only the part that leads further out; the position
        // is left to the physics scene, unlike for the plain chunks.
        if (Local.X < BackX && LocalV.X < 0.0)
        {
            LocalV.X = 0.0;
        }
        if (std::fabs(Local.Y) > HalfOpening && LocalV.Y * Local.Y > 0.0)
        {
            LocalV.Y = 0.0;
        }
        V = Frame.TransformVector(LocalV);
    }
    Body.SetLinearVelocity(V);
    if (std::fabs(Ratio - 1.f) > 0.0001f)
    {
        Body.SetAngularVelocityInRadians(Body.GetAngularVelocityInRadians() * Ratio);
    }
    // Gravity is an acceleration already multiplied by the squared time scale, and has to be added
    // again on each frame.
    Body.AddForce(Gravity, true);
    Body.Wake();
    // 144 is 12 squared. The limit shrinks with the scale, so at 0.25 a fragment counts as moving
    // above 3 cm/s.
    return V.SizeSquared() > 144.0 * Scale * Scale;
}

bool ARBLDoor::DriveLeafChunks(float Ratio, float Scale, const FVector& Gravity)
{
    bool bMoving = false;
    for (int32_t I = 0; I < 2; ++I)
    {
        BlastLeaves[I]->SetEnableGravity(false);
        // DriveLeafBody stands first in the "or", since the other order would skip the remaining
        // bodies once one of them moved.
        ForEachLeafBody(I, [&](FPhysicsBody& Body, int32_t)
                        { bMoving = DriveLeafBody(Body, Ratio, Scale, Gravity) || bMoving; });
    }
    return bMoving;
}

// The fragments stay visible where they lie, at rest, until ResetDoor removes them.
void ARBLDoor::FreezeLeafChunks()
{
    for (int32_t I = 0; I < 2; ++I)
    {
        ForEachLeafBody(I,
                        [](FPhysicsBody& Body, int32_t)
                        {
                            Body.SetLinearVelocity(FVector::ZeroVector);
                            Body.SetAngularVelocityInRadians(FVector::ZeroVector);
                            Body.PutToSleep();
                        });
    }
}

void ARBLDoor::SetSolidCollision(bool bSolid)
{
    for (UStaticMeshComponent* Piece : Pieces)
    {
        if (!Piece->ComponentHasTag(SolidTag))
        {
            continue;
        }
        if (bSolid)
        {
            Piece->SetCollisionProfileName(FName("BlockAll"));
            // Set after the profile so that query only has the last word: traces find the box, but
            // it takes no part in the physics simulation.
            Piece->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
        }
        else
        {
            Piece->SetCollisionProfileName(FName("NoCollision"));
            Piece->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        }
    }
    for (int32_t I = 0; I < 2; ++I)
    {
        if (bSolid && bPaneExists[I] && bPaneIntact[I])
        {
            PaneSolids[I]->SetCollisionProfileName(FName("BlockAll"));
            PaneSolids[I]->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
        }
        else
        {
            PaneSolids[I]->SetCollisionProfileName(FName("NoCollision"));
            PaneSolids[I]->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        }
    }
}

void ARBLDoor::ResetDoor()
{
    OpenFraction = 0.f;
    KnockTime = 0.f;
    Rattle = 0.f;
    bChunksActive = false;
    HitPoints = MaxHitPoints;
    bBroken = false;
    KnockDelay = -1.f;
    for (UBlastMeshComponent* Blast : BlastLeaves)
    {
        if (Blast->GetBlastMesh())
        {
            // Taking the mesh away discards the fragments of the last break; Break assigns it
            // afresh.
            Blast->SetBlastMesh(nullptr);
        }
        Blast->SetVisibility(false);
        Blast->SetComponentTickEnabled(false);
        Blast->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    }
    bBlastActive = false;
    BlastTime = 0.f;
    for (int32_t I = 0; I < NumChunks; ++I)
    {
        Chunks[I]->SetVisibility(false);
        ChunkMotion[I] = FRBLDoorChunkMotion();
    }
    const bool bStyled = MotionKind != 0;
    for (UStaticMeshComponent* Piece : Pieces)
    {
        Piece->SetVisibility(bStyled && Piece->ComponentHasTag(PieceTag));
    }
    for (UStaticMeshComponent* Leaf : LeafMeshes)
    {
        Leaf->SetVisibility(bStyled && Leaf->ComponentHasTag(PieceTag));
    }
    for (int32_t I = 0; I < 2; ++I)
    {
        PaneShards[I]->ClearShards();
        // Has to come before SetSolidCollision, which makes a sheet blocking only when its pane is
        // intact.
        bPaneIntact[I] = bPaneExists[I];
        PaneEdges[I]->SetVisibility(bPaneExists[I]);
        // A pane without sheen has an invisible sheet that still blocks and can be hit.
        PaneSolids[I]->SetVisibility(bPaneExists[I] && bHasSheen);
    }
    SetSolidCollision(bStyled);
    // With the fraction and the rattle back at 0, this puts the pivots in their closed pose;
    // ticking is off, so nothing else would.
    ApplyLeafMotion();
    SetActorTickEnabled(false);
}

bool RBLBreakDoorInBlast(ARBLDoor* Door, const FVector& Origin, float Radius)
{
    if (!Door || Door->bBroken || Door->MotionKind == 0)
    {
        return false;
    }
    const FVector Point = Door->Root->GetComponentLocation() + FVector(0.0, 0.0, 110.0);
    // A radius of 400 reaches 340 cm. Written as a negated "less than", the test also turns away a
    // radius that is not a number.
    if (!(FVector::Dist(Origin, Point) < 0.85 * Radius))
    {
        return false;
    }
    Door->Break(Point - Origin);
    return Door->bBroken;
}
