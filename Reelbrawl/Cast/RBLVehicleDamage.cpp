/*
 * Turns hits and blasts on a kit-built car into damage and moves the debris that follows. A round
 * that wears out a panel and a blast both end in BreakPanel, which takes the panel's glass with it
 * through ShatterPane; both first swap the whole mesh for separate parts. PaneIntact, PanelBroken
 * and TyreOut are tested before a part breaks and changed as it does, so a part breaks once until
 * ResetToHome restores it. BreakPanel launches either fracture chunks or one whole flying panel,
 * and UpdateWreckage then has to run each frame to carry them to rest.
 */
#include "Cast/RBLVehicle.h"

#include "Cast/RBLEnemy.h"
#include "SetPieces/RBLEdgeGlass.h"
#include "Takes/RBLRecordedSound.h"

#include "Physics/BlastMesh.h"
#include "Physics/BlastMeshComponent.h"

#include "World/BoxComponent.h"
#include "World/PhysicsBody.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"

#include <cmath>

namespace
{
constexpr float ShardLife = 2.4f;
// Fraction of the car's speed that a broken panel keeps: at 1000 cm/s it leaves with 550 cm/s
// along the car's heading.
constexpr float CarShareOfPanel = 0.55f;
constexpr float BlastStrength = 2.1f;
// Upward speed in cm/s at a blast. Against the drive step's 980 cm/s² the car rises about 94 cm
// and is down again after roughly 0.9 s.
constexpr float HopSpeed = 430.f;
// Height in cm above the car's home height at which a flying panel's centre comes to rest.
constexpr float PanelFloorAbove = 14.f;
constexpr float FlyingGravity = 980.f;
constexpr float ChunksSettleAfter = 3.f;
constexpr float ChunksStopAfter = 16.f;
// In cm/s of scene time; UpdateWreckage multiplies it by the physics time scale before comparing.
constexpr float ChunkRestSpeed = 12.f;

// Looks through the first Count boxes and gives -1 for no match. A null component gives -1 too, so
// it can't match an empty slot.
int32_t IndexOf(const UPrimitiveComponent* Component, const auto& Boxes, int32_t Count)
{
    for (int32_t I = 0; I < Count; ++I)
    {
        if (Component && Boxes[I] == Component)
        {
            return I;
        }
    }
    return -1;
}
} // namespace

bool ARBLVehicle::HandleBulletTrace(const FHitResult& Hit, const FVector& Direction, bool bFromPlayer, AActor* Shooter)
{
    if (!bKitBuilt)
    {
        return false;
    }
    if (bFromPlayer)
    {
        const int32_t Pane = IndexOf(Hit.GetComponent(), PaneBoxes, PaneCount);
        if (Pane < 0)
        {
            return false;
        }
        // Shattering also turns off the pane's box, so the next round through this opening no
        // longer meets it.
        ShatterPane(Pane, Hit.ImpactPoint, Direction, true);
        return true;
    }
    for (const FRBLCarOccupant& Occupant : Occupants)
    {
        // Shooter is tested first: an occupant whose enemy is gone yields null, which would
        // otherwise equal a null shooter.
        if (Shooter && Occupant.Enemy.Get() == Shooter)
        {
            return true;
        }
    }
    return false;
}

void ARBLVehicle::TakeProjectileHit(const FHitResult& Hit, const FVector& Direction, int32_t Damage, bool bFromPlayer)
{
    if (!bKitBuilt || !bFromPlayer || bWrecked)
    {
        return;
    }
    const UPrimitiveComponent* Component = Hit.GetComponent();
    if (const int32_t Panel = IndexOf(Component, PanelBoxes, RBLCarPanelCount); Panel >= 0)
    {
        // A round costs the panel at least one hit, even with zero damage: 3 hits left and Damage
        // 0 leaves 2.
        PanelHits[Panel] -= FMath::Max(Damage, 1);
        if (PanelHits[Panel] <= 0)
        {
            BreakPanel(Panel, Direction, 1.f);
        }
    }
    else if (const int32_t Wheel = IndexOf(Component, WheelBoxes, RBLCarWheelCount); Wheel >= 0)
    {
        BlowTyre(Wheel);
    }
}

void ARBLVehicle::ShowPartsSeparately()
{
    if (!bKitBuilt || bPartsShown)
    {
        return;
    }
    bPartsShown = true;
    Mesh->SetVisibility(false);
    Shell->SetVisibility(true);
    for (int32_t I = 0; I < RBLCarPanelCount; ++I)
    {
        // Panels with no hits allotted do not exist on this model and stay hidden, as do those
        // already broken.
        Panels[I]->SetVisibility(PanelMaxHits[I] > 0 && !PanelBroken[I]);
    }
    for (int32_t K = 0; K < PaneCount; ++K)
    {
        if (PaneIntact[K])
        {
            Panes[K]->SetVisibility(true);
        }
    }
}

void ARBLVehicle::ShatterPane(int32_t Pane, const FVector& Point, const FVector& Direction, bool bSound)
{
    if (Pane < 0 || Pane >= PaneCount || !PaneIntact[Pane])
    {
        return;
    }
    // Hiding the pane would not show while the whole-car mesh is still drawn, so the parts are
    // switched in first.
    ShowPartsSeparately();
    PaneIntact[Pane] = false;
    Panes[Pane]->SetVisibility(false);
    PaneBoxes[Pane]->SetCollisionEnabled(ECollisionEnabled::NoCollision);

    // Three shard components are used in turn, so the fourth pane to break (cursor 3, 3 % 3 = 0)
    // takes the first one again.
    URBLEdgeGlass* Glass = Shards[ShardCursor % 3];
    ++ShardCursor;
    const FVector Center = ToWorld(PaneCenters[Pane]);
    Glass->SetWorldLocationAndRotation(Center, FRotator(0.0, GetActorRotation().Yaw + PaneYaw[Pane], 0.0));
    // Just the direction survives the normalising. At 1000 cm/s the car adds 600 forward against
    // 220 along the shot, so glass from a fast car streams mainly forward; from a standing car it
    // follows the shot.
    const FVector Fly =
        (Direction.GetSafeNormal() * 220.0 + GetActorForwardVector() * (CurrentSpeed * 0.6)).GetSafeNormal();
    Glass->Shatter(PaneSizes[Pane], Point, Fly, ShardLife, RBLCarGlassSeed(Pane, PaintIndex));
    if (bSound)
    {
        RBLPlaySoundAtLocationRecorded(this, GlassSound, Center, 0.9f, 1.1f);
    }
}

void ARBLVehicle::BreakPanel(int32_t Panel, const FVector& Direction, float Strength)
{
    if (!bKitBuilt || Panel < 0 || Panel >= RBLCarPanelCount || PanelMaxHits[Panel] <= 0 || PanelBroken[Panel])
    {
        return;
    }
    // Must run before PanelBroken is set: it hides broken panels, and a panel that flies off whole
    // has to stay visible.
    ShowPartsSeparately();
    PanelBroken[Panel] = true;
    PanelBoxes[Panel]->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    const FVector Center = ToWorld(PanelCenters[Panel]);

    // Glass fitted in this panel goes with it. It breaks without its own sound, as the metal sound
    // at the end stands for the whole break.
    for (int32_t K = 0; K < PaneCount; ++K)
    {
        if (PanePanel[K] == Panel && PaneIntact[K])
        {
            ShatterPane(K, ToWorld(PaneCenters[K]), Direction, false);
        }
    }

    const FVector CarShare = GetActorForwardVector() * (CurrentSpeed * CarShareOfPanel);
    // Flat direction from the car's root to the panel. It is zero for a panel centred straight
    // above the root, which then gets no sideways push.
    const FVector Outward = (Center - GetActorLocation()).GetSafeNormal2D();
    const FVector Push = Direction.GetSafeNormal();

    // With a fracture asset the panel is swapped for physics chunks; without one its own mesh is
    // thrown and moved by hand in UpdateWreckage.
    if (UBlastMesh* Asset = BlastAssets[Panel])
    {
        const float S = GetPhysicsTimeScale();
        // With no chunks loose, no body carries a velocity in an older scale, so the present scale
        // becomes the base for UpdateWreckage's ratio.
        if (!bChunksLoose)
        {
            ChunkTimeScale = S;
        }
        UBlastMeshComponent* Blast = BlastPanels[Panel];
        Blast->SetWorldTransform(Panels[Panel]->GetComponentTransform());
        Blast->EmptyOverrideMaterials();
        // Built-in gravity stays off because UpdateWreckage applies its own, matched to the
        // scene's pace.
        Blast->SetEnableGravity(false);
        Blast->SetBlastMesh(Asset);
        // The chunks take over the materials the panel is wearing, so the car's paint carries
        // across slot by slot.
        const UStaticMesh* PanelMesh = Panels[Panel]->GetStaticMesh();
        const int32_t PanelSlots = PanelMesh ? PanelMesh->GetNumMaterials() : 0;
        for (int32_t Slot = 0; Slot < PanelSlots; ++Slot)
        {
            if (UMaterialInterface* Material = Panels[Panel]->GetMaterial(Slot))
            {
                Blast->SetMaterial(Slot, Material);
            }
        }
        if (BurntPaint)
        {
            // Slots beyond the panel's own exist just on the fracture mesh. With 2 slots on the
            // panel and 3 on the fracture mesh, slot 2 gets the burnt paint.
            for (int32_t Slot = PanelSlots; Slot < Blast->GetNumMaterials(); ++Slot)
            {
                Blast->SetMaterial(Slot, BurntPaint);
            }
        }
        Blast->SetVisibility(true);
        Blast->SetComponentTickEnabled(true);
        Blast->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
        // The damage comes before the loop, because the loop launches whichever actors exist at
        // that moment.
        Blast->ApplyRadialDamage(Center, 100.f, 20000.f, 21000.f);
        Panels[Panel]->SetVisibility(false);

        for (const int32_t Actor : Blast->GetActorIndices())
        {
            FPhysicsBody Body(Blast, Blast->GetActorBody(Actor));
            if (!Body.IsValid())
            {
                continue;
            }
            // Variation comes from the panel and actor numbers instead of a random generator, so
            // the same pieces get the same factors in each take.
            const int32_t N = Panel * 1000 + Actor;
            const FVector Spread = (Body.GetCenterOfMass() - Center).GetSafeNormal();
            // Gives a factor from 0.65 up to 1.35. For panel 0, actor 1: N is 1, the fraction
            // 0.618, and K about 1.08.
            const float K = FMath::Frac(static_cast<float>(N) * 0.6180339f) * 0.7f + 0.65f;
            // Strength scales the outward, push, spread and upward parts but not the car's own
            // share. The sum is in scene cm/s; the factor S converts it for the physics step, so
            // 200 cm/s at a scale of 0.5 is set as 100.
            const FVector Velocity =
                ((Outward * 170.0 + Push * 90.0 + Spread * 70.0) * static_cast<double>(K * Strength) + CarShare +
                 FVector(0.0, 0.0, 120.0 * Strength)) *
                static_cast<double>(S);
            const FVector Spin(N % 2 == 1 ? 3.36 : -3.36, K * 1.7f * 1.4f, N % 3 == 0 ? -4.34 : 4.34);
            Body.SetLinearVelocity(Velocity);
            Body.SetAngularVelocityInRadians(Spin * static_cast<double>(S));
        }
        bChunksLoose = true;
        // Another panel breaking restarts the settling clock for the chunks already lying about as
        // well.
        ChunkTime = 0.f;
    }
    else
    {
        FRBLFlyingPanel& Flying = FlyingPanels[Panel];
        Flying.bFlying = true;
        Flying.Position = Center;
        Flying.Rotation = GetActorQuat();
        // The lift of 230 cm/s does not depend on Strength; it raises the panel's centre by about
        // 27 cm before it falls.
        Flying.Velocity =
            (Push * 90.0 + Outward * 210.0) * static_cast<double>(Strength) + CarShare + FVector(0.0, 0.0, 230.0);
        Flying.AngularVelocity = FVector(1.3, Panel % 2 == 1 ? 2.1 : -2.1, 0.9);
        // Location and rotation become world values so the panel no longer follows the car, while
        // its scale still does.
        Panels[Panel]->SetAbsolute(true, true, false);
        PlaceFlyingPanel(Panel);
    }
    RBLPlaySoundAtLocationRecorded(this, MetalSound, Center, 0.9f, 1.f);
}

// Takes the turned and scaled centre offset off the position, so the panel tumbles about its own
// middle and not about the car's origin.
void ARBLVehicle::PlaceFlyingPanel(int32_t Panel)
{
    const FRBLFlyingPanel& Flying = FlyingPanels[Panel];
    // The mesh is modelled in the car's frame: its bounds' centre sits PanelCenters away from its origin.
    const FVector Offset = Flying.Rotation.RotateVector(PanelCenters[Panel] * GetActorScale3D());
    Panels[Panel]->SetWorldLocationAndRotation(Flying.Position - Offset, Flying.Rotation);
}

void ARBLVehicle::BlowTyre(int32_t Wheel)
{
    if (Wheel < 0 || Wheel >= RBLCarWheelCount || TyreOut[Wheel])
    {
        return;
    }
    TyreOut[Wheel] = true;
    Wheels[Wheel]->SetRelativeLocation(WheelBase[Wheel] - FVector(0.0, 0.0, 5.0));
    const bool bRight = WheelBase[Wheel].Y > 0.0;
    // Two tyres out on the right give 3.2 degrees, while one on each side cancels to 0.
    TyreLean = FMath::Clamp(TyreLean + (bRight ? 1.6f : -1.6f), -4.f, 4.f);
    RBLPlaySoundAtLocationRecorded(this, MetalSound, ToWorld(WheelBase[Wheel]), 0.8f, 1.7f);
    // A car already stopped or skidding just sinks and leans; the loss of another tyre does not
    // change its path.
    if (SkidState == 0 && !bStopped)
    {
        if (CurrentSpeed > 20.f)
        {
            // The car swings towards the blown side, and further for a rear wheel (index 2 and
            // up): front right gives +48 degrees, rear left -75.
            StartSkid((Wheel < 2 ? 48.f : 75.f) * (bRight ? 1.f : -1.f));
        }
        else
        {
            // Too slow to skid, so it stops here. SkidState 2 also keeps a later StartSkid from
            // setting it moving.
            bStopped = true;
            SkidState = 2;
        }
    }
    // The lean is applied at once, since a car at rest is not placed again by the drive step.
    SetActorRotation(FRotator(0.0, GetActorRotation().Yaw, BodyRoll + TyreLean));
}

void ARBLVehicle::Blast(const FVector& Origin)
{
    if (!bKitBuilt || bWrecked || bCut)
    {
        return;
    }
    bWrecked = true;
    bStopped = true;
    SkidState = 2;
    // Cleared before anything breaks, because ShatterPane and BreakPanel add a share of
    // CurrentSpeed to the debris. Here it flies from the blast alone.
    CurrentSpeed = 0.f;
    ShowPartsSeparately();

    bool bAnyPane = false;
    // Panes go before the panels, so each flies away from the blast on its own line instead of
    // taking its panel's direction in BreakPanel.
    for (int32_t K = 0; K < PaneCount; ++K)
    {
        if (PaneIntact[K])
        {
            bAnyPane = true;
            ShatterPane(K, Origin, (ToWorld(PaneCenters[K]) - Origin).GetSafeNormal(), false);
        }
    }
    for (int32_t I = 0; I < RBLCarPanelCount; ++I)
    {
        if (PanelMaxHits[I] > 0 && !PanelBroken[I])
        {
            BreakPanel(I, (ToWorld(PanelCenters[I]) - Origin).GetSafeNormal(), BlastStrength);
        }
    }
    // One glass sound for the whole car in place of one per pane.
    if (bAnyPane)
    {
        RBLPlaySoundAtLocationRecorded(this, GlassSound, GetActorLocation() + FVector(0.0, 0.0, 110.0), 1.f, 0.9f);
    }
    if (BurntPaint)
    {
        Shell->SetMaterial(0, BurntPaint);
    }
    if (BurntDetail)
    {
        Shell->SetMaterial(1, BurntDetail);
    }
    // In the car's frame positive Y is the right side. A blast there sets the lean to -7, tipping
    // the car away from it, and replaces any lean from blown tyres.
    const double Side = GetActorTransform().InverseTransformPosition(Origin).Y;
    TyreLean = Side > 0.0 ? -7.f : 7.f;
    HopVelocity = HopSpeed;
    bHopping = true;
    HopHeight = FMath::Max(HopHeight, 1.f);

    for (const FRBLCarOccupant& Occupant : Occupants)
    {
        ARBLEnemy* Enemy = Occupant.Enemy.Get();
        if (Enemy && !Enemy->bCut && Enemy->bAlive)
        {
            Enemy->ApplyBlast(Origin, 1.f);
        }
    }
}

// The body handed to Visit is a local made for that call, so Visit must not keep a reference to
// it.
void ARBLVehicle::ForEachChunkBody(const std::function<void(FPhysicsBody&)>& Visit) const
{
    for (UBlastMeshComponent* Blast : BlastPanels)
    {
        if (!Blast->GetBlastMesh())
        {
            continue;
        }
        for (const int32_t Actor : Blast->GetActorIndices())
        {
            FPhysicsBody Body(Blast, Blast->GetActorBody(Actor));
            if (Body.IsValid())
            {
                Visit(Body);
            }
        }
    }
}

void ARBLVehicle::UpdateWreckage(float DeltaSeconds)
{
    for (URBLEdgeGlass* Glass : Shards)
    {
        if (Glass->GetInstanceCount() > 0)
        {
            Glass->Advance(DeltaSeconds);
        }
    }

    const double Floor = HomeTransform.GetLocation().Z + PanelFloorAbove;
    for (int32_t I = 0; I < RBLCarPanelCount; ++I)
    {
        FRBLFlyingPanel& Flying = FlyingPanels[I];
        if (!Flying.bFlying)
        {
            continue;
        }
        // Speed is updated before position: with a step of 0.02 s, a lift of 230 falls to 210.4
        // cm/s and the panel rises 4.2 cm.
        Flying.Velocity.Z -= FlyingGravity * DeltaSeconds;
        Flying.Position += Flying.Velocity * static_cast<double>(DeltaSeconds);
        const double Spin = Flying.AngularVelocity.Size() * DeltaSeconds;
        // Skips a panel without spin, whose axis would need a division by zero, and a step of no
        // length.
        if (Spin > 0.0)
        {
            // The new turn is multiplied on the left so that it acts about world axes. Normalising
            // stops rounding errors from building up over many steps.
            Flying.Rotation = FQuat(Flying.AngularVelocity / Flying.AngularVelocity.Size(), Spin) * Flying.Rotation;
            Flying.Rotation.Normalize();
        }
        // The test for falling lets a panel launched from below this height rise first instead of
        // stopping at once.
        if (Flying.Position.Z <= Floor && Flying.Velocity.Z < 0.0)
        {
            Flying.Position.Z = Floor;
            Flying.bFlying = false;
        }
        PlaceFlyingPanel(I);
    }

    if (!bChunksLoose)
    {
        return;
    }
    ChunkTime += DeltaSeconds;
    const float S = GetPhysicsTimeScale();
    // When the scale drops from 1 to 0.25 the ratio is 0.25, and a chunk moving at 400 is set to
    // 100. The lower bound avoids a division by zero.
    const float Ratio = S / FMath::Max(ChunkTimeScale, 0.0001f);
    ChunkTimeScale = S;
    const UWorld* World = GetWorld();
    // Speeds scale with S but accelerations with its square: at 0.5, gravity of -980 becomes -245.
    const FVector Gravity(0.0, 0.0, (World ? World->GetGravityZ() : -980.f) * S * S);
    bool bAnyMoving = false;
    for (UBlastMeshComponent* Blast : BlastPanels)
    {
        if (Blast->GetBlastMesh())
        {
            Blast->SetEnableGravity(false);
        }
    }
    ForEachChunkBody(
        [&](FPhysicsBody& Body)
        {
            const FVector Velocity = Body.GetLinearVelocity() * static_cast<double>(Ratio);
            Body.SetLinearVelocity(Velocity);
            if (FMath::Abs(Ratio - 1.f) > 0.0001f)
            {
                Body.SetAngularVelocityInRadians(Body.GetAngularVelocityInRadians() * static_cast<double>(Ratio));
            }
            // The limit is scaled like the velocities; otherwise slow motion alone would make
            // moving chunks look at rest.
            bAnyMoving = bAnyMoving || Velocity.Size() > ChunkRestSpeed * S;
        });
    // Chunks are stopped after 3 s if they have slowed down, and after 16 s whatever they are
    // doing.
    if ((ChunkTime >= ChunksSettleAfter && !bAnyMoving) || ChunkTime >= ChunksStopAfter)
    {
        // Put to sleep with no gravity pending for the step, so they stay asleep.
        ForEachChunkBody(
            [](FPhysicsBody& Body)
            {
                Body.SetLinearVelocity(FVector::ZeroVector);
                Body.SetAngularVelocityInRadians(FVector::ZeroVector);
                Body.PutToSleep();
            });
        bChunksLoose = false;
        // Going on would add gravity and wake the bodies just put to sleep.
        return;
    }
    // The scene's gravity at its pace: g s^2 as an acceleration.
    ForEachChunkBody(
        [&](FPhysicsBody& Body)
        {
            // The second argument makes this an acceleration, so light and heavy chunks fall
            // alike.
            Body.AddForce(Gravity, true);
            Body.Wake();
        });
}

int32_t ARBLVehicle::CountShatteredPanes() const
{
    int32_t Count = 0;
    // Stops at PaneCount because unused slots are not intact either and would be counted as
    // shattered.
    for (int32_t K = 0; K < PaneCount; ++K)
    {
        Count += PaneIntact[K] ? 0 : 1;
    }
    return Count;
}

int32_t ARBLVehicle::CountBrokenPanels() const
{
    int32_t Count = 0;
    for (bool bBroken : PanelBroken)
    {
        Count += bBroken ? 1 : 0;
    }
    return Count;
}

bool ARBLVehicle::IsDisturbed() const
{
    if (!bKitBuilt)
    {
        return false;
    }
    // Chunks may roll on for up to 16 s, but after 3 s they no longer count as a disturbance.
    if (SkidState == 1 || bHopping || (bChunksLoose && ChunkTime < ChunksSettleAfter))
    {
        return true;
    }
    for (const FRBLFlyingPanel& Flying : FlyingPanels)
    {
        if (Flying.bFlying)
        {
            return true;
        }
    }
    for (const URBLEdgeGlass* Glass : Shards)
    {
        if (Glass->GetInstanceCount() > 0)
        {
            return true;
        }
    }
    return false;
}

void ARBLVehicle::ResetToHome()
{
    Travelled = 0.f;
    StartWait = 0.f;
    bStopped = false;
    if (bKitBuilt)
    {
        CurrentSpeed = 0.f;
        WheelSpin = 0.f;
        SteerAngle = 0.f;
        BodyRoll = 0.f;
        LapsDone = 0;
        // SkidTurnRate and SkidDirection may keep old values, as StartSkid writes both before a
        // skid reads them.
        SkidState = 0;
        SkidTurnLeft = 0.f;
        HopHeight = 0.f;
        HopVelocity = 0.f;
        TyreLean = 0.f;
        bHopping = false;
        bQueued = false;
        bPartsShown = false;
        bWrecked = false;
        bChunksLoose = false;
        ChunkTime = 0.f;
        ShardCursor = 0;

        Mesh->SetVisibility(true);
        // Drops the override materials first, then puts the paint back on slot 0; the shell below
        // needs this to lose its burnt look.
        Mesh->EmptyOverrideMaterials();
        if (PaintMaterial)
        {
            Mesh->SetMaterial(0, PaintMaterial);
        }
        Shell->SetVisibility(false);
        Shell->EmptyOverrideMaterials();
        if (PaintMaterial)
        {
            Shell->SetMaterial(0, PaintMaterial);
        }
        for (int32_t I = 0; I < RBLCarPanelCount; ++I)
        {
            PanelBroken[I] = false;
            PanelHits[I] = PanelMaxHits[I];
            FlyingPanels[I] = FRBLFlyingPanel();
            // Back to relative placement before the zero offset is set, which would otherwise be
            // taken as a world position.
            Panels[I]->SetAbsolute(false, false, false);
            Panels[I]->SetRelativeLocationAndRotation(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0));
            Panels[I]->SetVisibility(false);
            PanelBoxes[I]->SetCollisionEnabled(PanelMaxHits[I] > 0 ? ECollisionEnabled::QueryOnly
                                                                   : ECollisionEnabled::NoCollision);
            UBlastMeshComponent* Blast = BlastPanels[I];
            if (Blast->GetBlastMesh())
            {
                // Dropping the mesh takes the component out of UpdateWreckage and
                // ForEachChunkBody, which both test for it.
                Blast->SetBlastMesh(nullptr);
            }
            Blast->SetVisibility(false);
            Blast->SetComponentTickEnabled(false);
            Blast->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        }
        for (int32_t K = 0; K < RBLCarPaneSlots; ++K)
        {
            PaneIntact[K] = K < PaneCount;
            Panes[K]->SetVisibility(false);
            PaneBoxes[K]->SetCollisionEnabled(K < PaneCount ? ECollisionEnabled::QueryOnly
                                                            : ECollisionEnabled::NoCollision);
        }
        for (int32_t J = 0; J < RBLCarWheelCount; ++J)
        {
            TyreOut[J] = false;
            // Wheels on the right are turned by 180 degrees, matching the mirror turn in
            // FinishDriveStep.
            Wheels[J]->SetRelativeLocationAndRotation(WheelBase[J],
                                                      FRotator(0.0, WheelBase[J].Y > 0.0 ? 180.0 : 0.0, 0.0));
            WheelBoxes[J]->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
        }
        for (URBLEdgeGlass* Glass : Shards)
        {
            Glass->ClearShards();
        }
    }
    // The shadow's yaw and the riders are taken from the actor's transform, so they are set after
    // the base class has done its reset.
    Super::ResetToHome();
    if (bKitBuilt)
    {
        Shadow->SetRelativeLocation(FVector(0.0, 0.0, 3.0));
        Shadow->SetWorldRotation(FRotator(0.0, GetActorRotation().Yaw, 0.0));
        PlaceOccupants();
    }
}
