/*
 * Runs one weapon through its life as an item: lying in the level, dropped, thrown, stuck to
 * something or taken away. SetWeapon chooses which of the two components carries the model. Drop
 * starts a tumble and Launch a flight, and Tick then runs the fuse first and after it at most one
 * of flight, tumble or rest check. The state flags decide that choice and must be changed
 * together. TakeIntoHand and Consume take the item out of the scene through bHeld, and ResetToHome
 * clears it again.
 */
#include "Player/RBLWeaponPickup.h"

#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"

#include "World/MaterialInstanceDynamic.h"
#include "World/PhysicsTypes.h"
#include "World/PropertyJson.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"
#include "Core/Matrix.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float Gravity = 980.f;   // cm/s2
constexpr float LandingLift = 4.f; // cm above the floor where a thrown item stops
constexpr float GrenadeFuse = 3.f; // s
constexpr float TNTFuse = 5.f;     // s
constexpr double StickDepth = 6.0; // cm the tip goes past the point it sticks at

// Guards the table lookups: a value of Count or above has no entry.
bool IsKindInTable(ERBLWeapon Kind)
{
    return static_cast<uint8_t>(Kind) < static_cast<uint8_t>(ERBLWeapon::Count);
}

// A null game mode counts as not live, so callers that pass this test may use the pointer.
bool IsLive(const ARBLGameMode* GameMode)
{
    return GameMode && (GameMode->Phase == ERBLPhase::Action || GameMode->Phase == ERBLPhase::Practice);
}

// The two sides of a bounce: the velocity mirrored on the surface, scaled.
FVector Reflect(const FVector& V, const FVector& Normal, double Scale)
{
    // (100, 0, -200) on a floor with Scale 0.25 becomes (25, 0, 50). Normalising first keeps the
    // length of Normal out of the result.
    const FVector N = Normal.GetSafeNormal();
    return (V - N * (2.0 * FVector::DotProduct(V, N))) * Scale;
}
} // namespace

// Equal places and velocities give equal seeds, so a repeated drop can tumble the same way.
// Velocity.Z takes no part.
int32_t RBLTumbleSeed(const FVector& Location, const FVector& Velocity)
{
    const double Sum = 3.0 * Location.X + 7.0 * Location.Y + 13.0 * Location.Z + 17.0 * Velocity.X + 29.0 * Velocity.Y;
    // Rounds halves upward: 2.5 gives 3 and -2.5 gives -2.
    const double Rounded = std::floor(Sum + 0.5);
    if (!(Rounded == Rounded))
    {
        return 0; // not a number
    }
    // Converting a double outside the int32_t range is undefined, so the sum is clamped first;
    // infinities end at the limits as well.
    constexpr double Lowest = static_cast<double>(std::numeric_limits<int32_t>::min());
    constexpr double Highest = static_cast<double>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(FMath::Clamp(Rounded, Lowest, Highest));
}

ARBLWeaponPickup::ARBLWeaponPickup()
{
    PrimaryActorTick.bCanEverTick = true;
    Mesh = CreateDefaultSubobject<USkeletalMeshComponent>("Mesh");
    SetRootComponent(Mesh);
    Item = CreateDefaultSubobject<UStaticMeshComponent>("Item");
    Item->SetupAttachment(Mesh);
    for (UMeshComponent* Component : {static_cast<UMeshComponent*>(Mesh), static_cast<UMeshComponent*>(Item)})
    {
        Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        Component->SetCastShadow(false);
    }
    Item->SetVisibility(false);
    RBLLoadGunMeshes(GunMeshes);
    RBLLoadItemMeshes(ItemMeshes);
    // Needs the load above, which gives one entry per kind and so makes the index valid.
    Mesh->SetSkeletalMesh(GunMeshes[static_cast<size_t>(ERBLWeapon::Rifle)], true);

    // A placed item starts cut from the scene unless the level or the spawner says otherwise.
    bCuttable = true;
    bStartsCut = true;
}

void ARBLWeaponPickup::DeclareProperties(UClass& Class)
{
    Class.AddProperty("WeaponType", &ARBLWeaponPickup::WeaponType);
    Class.AddProperty("bIsDrop", &ARBLWeaponPickup::bIsDrop);
}

double ARBLWeaponPickup::Now() const
{
    const UWorld* World = GetWorld();
    return World ? World->GetTimeSeconds() : 0.0;
}

void ARBLWeaponPickup::BeginPlay()
{
    // Has to be put right before SetWeapon, which ignores an unknown kind and would leave the
    // model as it was.
    if (!IsKindInTable(WeaponType))
    {
        WeaponType = ERBLWeapon::Rifle; // a map may name no kind of the table
    }
    SetWeapon(WeaponType);
    Super::BeginPlay();
}

void ARBLWeaponPickup::SetWeapon(ERBLWeapon Kind)
{
    if (!IsKindInTable(Kind))
    {
        return;
    }
    WeaponType = Kind;
    const size_t Index = static_cast<size_t>(Kind);
    if (RBLShowsGunModel(Kind))
    {
        // Each branch empties the other component, so a change of kind never shows two models at
        // once.
        Mesh->SetSkeletalMesh(Index < GunMeshes.size() ? GunMeshes[Index] : nullptr, true);
        Item->SetStaticMesh(nullptr);
        Item->SetVisibility(false);
        Reach = 0.f;
    }
    else
    {
        Mesh->SetSkeletalMesh(nullptr, true);
        UStaticMesh* Model = Index < ItemMeshes.size() ? ItemMeshes[Index] : nullptr;
        Item->SetStaticMesh(Model);
        FTransform Grip;
        // Fills Reach as well as Grip. Flight and sticking use Reach as the distance from the
        // actor's origin to the tip.
        Item->SetRelativeTransform(RBLComputeItemGrip(Grip, Kind, Model, Reach));
        Item->SetVisibility(true);
    }
    ComputeLocalBounds();
}

void ARBLWeaponPickup::SetSceneActive(bool bActive)
{
    // A held item, or a drop still waiting in its pool, stays out of the scene even when bActive
    // is true.
    const bool bOutOfScene = bHeld || (bIsDrop && !bDropInPlay);
    Super::SetSceneActive(bActive && !bOutOfScene);
    if (bOutOfScene)
    {
        SetActorHiddenInGame(true); // the edit view shows what is in the scene, not the pools
    }
}

void ARBLWeaponPickup::ClearOverlay()
{
    bHighlighted = false;
    // In the edit view the overlay stays on; only the highlight flag is cleared.
    if (!bEditView)
    {
        Mesh->SetOverlayMaterial(nullptr);
        Item->SetOverlayMaterial(nullptr);
    }
}

void ARBLWeaponPickup::ResetToHome()
{
    BoltState = FRBLBoltState();
    RestTime = -1.0;
    bArmed = false;
    FuseSeconds = -1.f;
    // With this and bDropInPlay false, a placed item counts as in the scene again and a pool drop
    // as out of it.
    bHeld = false;
    bDropInPlay = false;
    bTumbling = false;
    bThrown = false;
    bSettling = false;
    bResting = false;
    Velocity = FVector::ZeroVector;
    if (bHighlighted)
    {
        ClearOverlay();
    }
    DetachFromActor(FDetachmentTransformRules::KeepWorldTransform);
    SetWeapon(WeaponType);
    Super::ResetToHome();
}

void ARBLWeaponPickup::SetHighlighted(bool bOn)
{
    if (bOn == bHighlighted)
    {
        return;
    }
    bHighlighted = bOn;
    // Without an overlay material, switching on falls through to the clearing code, yet
    // bHighlighted stays true.
    if (bOn && OverlayMID)
    {
        OverlayMID->SetVectorParameterValue("Color", FLinearColor(0.25f, 0.85f, 1.f, 1.f));
        OverlayMID->SetScalarParameterValue("Opacity", 0.75f);
        Mesh->SetOverlayMaterial(OverlayMID);
        Item->SetOverlayMaterial(OverlayMID);
        return;
    }
    if (!bEditView)
    {
        Mesh->SetOverlayMaterial(nullptr);
        Item->SetOverlayMaterial(nullptr);
    }
}

// An item that has landed or stuck can be grabbed, as bThrown is false by then. An armed charge
// can't, even at rest, and an arrow never can.
bool ARBLWeaponPickup::CanBeGrabbed() const
{
    return !bHeld && !bCut && !(bIsDrop && !bDropInPlay) && !bThrown && !bArmed && WeaponType != ERBLWeapon::Arrow;
}

FVector ARBLWeaponPickup::GetItemLocation() const
{
    // SetWeapon clears the static mesh for gun kinds, so its presence tells which component to
    // measure.
    const FBox Box = Item->GetStaticMesh() ? Item->GetWorldBounds() : Mesh->GetWorldBounds();
    return Box.IsValid() ? Box.GetCenter() : GetActorLocation();
}

// Gives -1 while armed or when no rest time is set. An item that stopped at 12.0 s gives 3.5 at
// 15.5 s.
float ARBLWeaponPickup::GetSecondsAtRest() const
{
    if (bArmed || RestTime < 0.0)
    {
        return -1.f;
    }
    return static_cast<float>(Now() - RestTime);
}

void ARBLWeaponPickup::TakeIntoHand()
{
    // Must be set before SetSceneActive, which reads it to hide the item in the edit view too.
    bHeld = true;
    bTumbling = false;
    bThrown = false;
    bSettling = false;
    bResting = false;
    RestTime = Now();
    ClearOverlay();
    DetachFromActor(FDetachmentTransformRules::KeepWorldTransform);
    SetSceneActive(false);
}

// Unlike StopMoving, leaves bThrown and RestTime as they are.
void ARBLWeaponPickup::StopTumble()
{
    bTumbling = false;
    bSettling = false;
    bResting = false;
    Velocity = FVector::ZeroVector;
}

void ARBLWeaponPickup::Consume()
{
    bArmed = false;
    FuseSeconds = -1.f;
    bTumbling = false;
    bThrown = false;
    bSettling = false;
    bResting = false;
    Velocity = FVector::ZeroVector;
    RestTime = Now();
    // A spent charge is treated as held, which hides it, stops its Tick and rules out a grab until
    // bHeld is cleared.
    bHeld = true;
    SetSceneActive(false);
}

void ARBLWeaponPickup::Detonate()
{
    ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
    if (!bArmed || bHeld || bCut || !IsLive(GameMode))
    {
        return;
    }
    const FVector At = GetActorLocation();
    // Comes before the explosion: if the blast leads back to this charge, Detonate finds it
    // disarmed and returns, so it can't go off twice.
    Consume();
    GameMode->ExplodeCharge(this, WeaponType, At);
}

void ARBLWeaponPickup::StopMoving()
{
    bThrown = false;
    bTumbling = false;
    bSettling = false;
    bResting = false;
    Velocity = FVector::ZeroVector;
    RestTime = Now();
}

bool ARBLWeaponPickup::Drop(ERBLWeapon Kind, const FTransform& At, const FVector& InVelocity, float InFloorZ)
{
    if (!IsKindInTable(Kind))
    {
        return false;
    }
    DetachFromActor(FDetachmentTransformRules::KeepWorldTransform);
    BoltState = FRBLBoltState();
    bArmed = false;
    FuseSeconds = -1.f;
    SetWeapon(Kind);
    // Rebuilt from rotation and location only, so any scale in At is dropped.
    SetActorTransform(FTransform(At.GetRotation(), At.GetLocation()), false, nullptr, ETeleportType::TeleportPhysics);
    Velocity = InVelocity;
    FloorZ = InFloorZ;
    StartTumble(FVector::ZeroVector, false);

    // Spin: a roll about the horizontal of the fall, a twist and a random wobble, in that order.
    FVector Horizontal(Velocity.X, Velocity.Y, 0.0);
    Horizontal = Horizontal.GetSafeNormal();
    // A straight fall has no heading to roll about, so the actor's right vector is used instead.
    const bool bHasHeading = FMath::Abs(Horizontal.X) > 1e-4 || FMath::Abs(Horizontal.Y) > 1e-4;
    // For a velocity of (100, 0, -50) the heading is (1, 0, 0) and the roll axis (0, 1, 0), so the
    // item rolls the way it travels.
    const FVector RollAxis =
        bHasHeading ? FVector::CrossProduct(FVector(0.0, 0.0, 1.0), Horizontal) : GetActorRightVector();
    const float B = Stream.FRandRange(190.f, 340.f);
    const float A = Stream.FRandRange(-150.f, 150.f);
    const FVector U = Stream.VRand();
    Spin = FVector(0.0, 0.0, 1.0) * A + RollAxis * B + U * 60.0;

    // A negative time marks an item that is still moving.
    RestTime = -1.0;
    bHeld = false;
    // Set before SetSceneActive(true), which would otherwise keep a pool drop hidden.
    bDropInPlay = true;
    bThrown = false;
    SetSceneActive(true);
    return true;
}

// Unlike Drop, starts a controlled flight: bThrown sends Tick to TickThrown, which sets the
// attitude from the flight time instead of a random spin.
bool ARBLWeaponPickup::Launch(ERBLWeapon Kind, const FTransform& At, const FVector& InVelocity, float InFloorZ)
{
    if (!IsKindInTable(Kind))
    {
        return false;
    }
    DetachFromActor(FDetachmentTransformRules::KeepWorldTransform);
    SetWeapon(Kind);
    SetActorTransform(FTransform(At.GetRotation(), At.GetLocation()), false, nullptr, ETeleportType::TeleportPhysics);
    Velocity = InVelocity;
    RestTime = -1.0;
    FloorZ = InFloorZ;
    LandingHeight = LandingLift;
    FlightSeconds = 0.f;
    bHeld = false;
    bDropInPlay = true;
    bTumbling = false;
    bThrown = true;
    bSettling = false;
    bResting = false;
    // The fuses start at the throw, not at the landing, and run on in flight and on the floor.
    switch (Kind)
    {
    case ERBLWeapon::Grenade:
        bArmed = true;
        FuseSeconds = GrenadeFuse;
        break;
    case ERBLWeapon::TNT:
        bArmed = true;
        FuseSeconds = TNTFuse;
        break;
    case ERBLWeapon::Satchel:
        bArmed = true;
        // Tick counts down only from zero or more, so a negative fuse on an armed item means no
        // timer.
        FuseSeconds = -1.f; // waits for the detonator
        break;
    default:
        bArmed = false;
        FuseSeconds = -1.f;
        break;
    }
    SetSceneActive(true);
    return true;
}

void ARBLWeaponPickup::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    const float Dt = DeltaSeconds;
    // Written as a negated test so that a step that is not a number is refused along with zero and
    // negative ones.
    if (bHeld || !(Dt > 0.f))
    {
        return;
    }

    if (bArmed && FuseSeconds >= 0.f)
    {
        FuseSeconds -= Dt;
        if (FuseSeconds <= 0.f)
        {
            ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
            // The return skips this step's motion too. Once the fuse is below zero, later ticks
            // pass over the countdown and move the item as usual.
            if (bCut || !IsLive(GameMode))
            {
                return; // stays armed with its fuse spent until the reset
            }
            const FVector At = GetActorLocation();
            // Same order as in Detonate: the location is read, the charge is used up, and only
            // then does it explode.
            Consume();
            GameMode->ExplodeCharge(this, WeaponType, At);
            return;
        }
    }

    if (bThrown)
    {
        TickThrown(Dt);
    }
    else if (bTumbling)
    {
        TickTumble(Dt);
    }
    else if (bResting && !GetAttachParentActor())
    {
        // The floor is looked for every 0.15 s rather than at each tick. Attached items are left
        // out, as they move with their parent.
        RestCheckSeconds += Dt;
        if (RestCheckSeconds < 0.15f)
        {
            return;
        }
        RestCheckSeconds = 0.f;
        FVector Point;
        FVector Normal;
        if (!FindFloor(GetBoundsCentre(), GetRestHalfHeight(), Point, Normal))
        {
            // The table under it broke.
            Velocity = FVector::ZeroVector;
            StartTumble(Stream.VRand() * 50.0, bRecordRest);
            // The item is falling again, so GetSecondsAtRest goes back to -1.
            RestTime = -1.0;
        }
    }
}

void ARBLWeaponPickup::TickThrown(float Dt)
{
    UWorld* World = GetWorld();
    Velocity.Z -= Gravity * RBLThrowGravityScale(WeaponType) * Dt;
    const FVector P = GetActorLocation();
    const FVector Next = P + Velocity * Dt;
    // Sticking kinds look ahead by the whole Reach, so the tip makes the contact; others use half.
    // A Reach of 30 gives 30 or 15 cm.
    const float Ahead = RBLIsStickingKind(WeaponType) ? Reach : Reach * 0.5f;

    FCollisionQueryParams Params(FName("RBLThrown"), false, this);
    // The player's pawn is ignored for the whole flight, so a throw can't hit the one it starts
    // from.
    Params.AddIgnoredActor(RBLGetPlayerPawn(this));
    FHitResult Hit;
    // The trace covers the whole step plus the look-ahead, so a fast item can't pass through a
    // thin surface between two ticks.
    if (World &&
        World->LineTraceSingleByChannel(Hit, P, Next + Velocity.GetSafeNormal() * Ahead, ECC_Visibility, Params))
    {
        if (ARBLGameMode* GameMode = World->GetAuthGameMode<ARBLGameMode>())
        {
            // The game mode settles what the hit does; this step doesn't move the item to Next.
            GameMode->HandleThrownItemHit(this, Hit, Velocity);
        }
        else
        {
            StickInto(Hit.ImpactPoint, Velocity.GetSafeNormal());
        }
        return;
    }

    if (Next.Z > FloorZ + LandingHeight)
    {
        FlightSeconds += Dt;
        FQuat Rotation;
        switch (RBLThrowAttitude(WeaponType))
        {
        case ERBLThrowAttitude::FlatSpin:
            // The angle comes from the total flight time, not from the last pose: after 0.5 s the
            // item has turned 700 degrees from its heading.
            Rotation = FQuat(FRotator(0.0, Velocity.Rotation().Yaw + 1400.0 * FlightSeconds, 0.0));
            break;
        case ERBLThrowAttitude::NoseFirst:
            Rotation = FQuat(Velocity.Rotation());
            break;
        default:
            // The pitch is on the right of the product, so the item turns end over end about its
            // own side axis while facing along its path.
            Rotation = FQuat(Velocity.Rotation()) * FQuat(FRotator(-760.0 * FlightSeconds, 0.0, 0.0));
            break;
        }
        SetActorLocationAndRotation(Next, Rotation);
        return;
    }
    SetActorLocation(FVector(Next.X, Next.Y, FloorZ + LandingHeight));
    // Leaves bArmed and the fuse alone, so a landed grenade still goes off.
    StopMoving();
}

void ARBLWeaponPickup::Deflect(const FVector& Normal)
{
    const FVector N = Normal.GetSafeNormal();
    if (RBLIsExplosive(WeaponType))
    {
        Velocity = Reflect(Velocity, N, 0.3);
        // An explosive keeps 30 percent of its speed. On a level floor, 250 cm/s becomes 75 and it
        // stops, while 400 becomes 120 and it flies on. On a surface with Normal.Z of 0.6 or less
        // it doesn't stop at any speed.
        if (Velocity.Size() >= 90.0 || Normal.Z <= 0.6)
        {
            bThrown = true;
            bTumbling = false;
        }
        else
        {
            StopMoving();
        }
        return;
    }
    // Tick tests bThrown before bTumbling, so the flight has to end for the tumble to run.
    bThrown = false;
    Velocity = Reflect(Velocity, N, 0.25);
    StartTumble(FVector(220.0, 140.0, 90.0), true);
}

void ARBLWeaponPickup::StickInto(const FVector& Point, const FVector& Direction)
{
    const FVector D = Direction.GetSafeNormal();
    // Sets the origin back so that the tip ends StickDepth past Point: with a Reach of 30 the
    // origin is 24 cm before it and the tip 6 cm beyond. A Reach under 6 puts the origin at Point
    // itself.
    SetActorLocationAndRotation(Point - D * FMath::Max(static_cast<double>(Reach) - StickDepth, 0.0),
                                FRotationMatrix::MakeFromX(D).ToQuat());
    bTumbling = false;
    bThrown = false;
    bSettling = false;
    // Left false on purpose of the rest check in Tick, which would otherwise find no floor under
    // an item stuck in a wall and let it fall.
    bResting = false;
    Velocity = FVector::ZeroVector;
    RestTime = Now();
}

void ARBLWeaponPickup::StickToSurface(UPrimitiveComponent* Component, FName Bone, const FVector& Point,
                                      const FVector& Direction)
{
    // For a satchel, Direction becomes the item's up axis and it sits 3 cm along it from Point,
    // lying flat. Other kinds take Direction as the way they were flying.
    if (WeaponType == ERBLWeapon::Satchel)
    {
        const FVector N = Direction.GetSafeNormal();
        const FQuat Flat = FRotationMatrix::MakeFromZ(N).ToQuat();
        SetActorLocationAndRotation(Point + N * 3.0 - Flat.RotateVector(FVector(5.5, 0.0, 0.0)), Flat);
        StopMoving();
    }
    else
    {
        StickInto(Point, Direction);
    }
    if (Component)
    {
        // Follows the placement, because KeepWorldTransform holds the pose the item has at this
        // moment. With no Component it stays where it stuck, attached to nothing.
        AttachToComponent(Component, FAttachmentTransformRules::KeepWorldTransform, Bone);
    }
}
