/*
 * Turns the actors of a location plan into live game actors. RBLSpawnPlanActor picks a helper by
 * the plan actor's type, and each helper follows the same order: build the transform, spawn
 * deferred, copy the shared scene fields, set the class's own values, then call FinishSpawning.
 * Values must be set before that last call for the actor to have them when its construction
 * completes. Pickups take their own path through RBLSpawnPickup, which can also be called without
 * a plan and corrects the transform from the mesh's bounds before finishing.
 */
#include "Locations/RBLPlanActors.h"

#include "Locations/RBLKitFiles.h"
#include "Locations/RBLLocationPlan.h"
#include "Locations/RBLSeedHash.h"
#include "Locations/RBLSpawnHelpers.h"
#include "Locations/RBLThemeKits.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLVehicle.h"
#include "Player/RBLWeaponPickup.h"
#include "Player/RBLWeaponTables.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"
#include "SetPieces/RBLShutDoor.h"

#include "World/Material.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"
#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/StringUtil.h"

#include <algorithm>

namespace
{
// Plan actors turn about the vertical axis only, and Scale applies evenly to all three axes.
FTransform PlanTransform(const FRBLPlanActor& PlanActor, const FVector& Location, double Scale = 1.0)
{
    return FTransform(FRotator(0.0, static_cast<double>(PlanActor.yaw), 0.0), Location, FVector(Scale));
}

// The actor returned is not finished: the caller has to call FinishSpawning on it, and gets null
// when the spawn is refused.
template <class T> T* SpawnDeferred(UWorld& World, const FRBLPlanActor& PlanActor, const FTransform& Transform)
{
    return World.SpawnActor<T>(StaticClass<T>(), Transform, RBLMakeSpawnParams(PlanActor.name, true));
}

AActor* SpawnCast(UWorld& World, const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup, const FRBLPlanActor& A)
{
    // A.scale is a percentage and the plan's point is at the feet, so the origin is raised in
    // proportion: 100 gives a lift of 92 cm at scale 1, and 110 gives 101.2 cm at scale 1.1.
    const FTransform T = PlanTransform(A, A.at + FVector(0.0, 0.0, 0.92 * A.scale), A.scale / 100.0);
    ARBLEnemy* Enemy = SpawnDeferred<ARBLEnemy>(World, A, T);
    if (!Enemy)
    {
        return nullptr;
    }
    RBLApplySceneActorFields(Setup.index, Enemy, A);
    Enemy->WeaponType = A.weapon;
    Enemy->StuntFall = A.fall;
    // Taken from the plan's point, not from the raised origin in T.
    Enemy->FloorHeight = static_cast<float>(A.at.Z);
    Enemy->bArmored = A.armored;
    Enemy->bCloseCombat = A.closeCombat;
    Enemy->bBoss = A.boss;
    Enemy->bCivilian = A.civilian;
    Enemy->bPassive = A.civilian;
    Enemy->bSeated = A.seated;
    Enemy->MaxHealth = A.health;
    // Tenths of a second: 15 becomes 1.5.
    Enemy->FirstShotDelay = A.firstShot * 0.1f;
    Enemy->BurstInterval = A.burst * 0.1f;
    Enemy->ShotsPerBurst = A.shots;
    Enemy->ShotInterval = A.boss ? 0.1f : (A.shots > 1 ? 0.14f : 0.12f);
    Enemy->AimErrorDegrees = A.aimError * 0.1f;
    Enemy->EngageRange = static_cast<float>(A.range);
    Enemy->bFacesPlayerWhenCold = A.near;
    Enemy->RandomSeed = A.seed;
    Enemy->EnterOnBossPhase = A.bossPhase;
    // Any negative value becomes exactly -1, so "no timed entrance" stays distinct from 0, which
    // enters at once; 25 becomes 2.5 seconds.
    Enemy->EnterAfter = A.enterAfter < 0 ? -1.f : A.enterAfter * 0.1f;
    Enemy->EntranceIndex = A.entrance;
    // EnterFrom is an offset from his place in the scene: a door point at (500, 0, 0) and a place
    // at (200, 100, 0) give (300, -100, 0). With an index outside the list it keeps the class's
    // own value.
    if (A.entrance >= 0 && A.entrance < static_cast<int32_t>(Plan.entrances.size()))
    {
        Enemy->EnterFrom = RBLEntrancePoint(Plan.entrances[static_cast<size_t>(A.entrance)], 45.f) - A.at;
    }
    if (A.boss)
    {
        Enemy->BossSpots.push_back(A.auxA);
        Enemy->BossSpots.push_back(A.auxB);
    }
    Enemy->FinishSpawning(T);
    return Enemy;
}

AActor* SpawnShutDoor(UWorld& World, const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup, const FRBLPlanActor& A)
{
    const FTransform T = PlanTransform(A, A.at);
    ARBLShutDoor* Door = SpawnDeferred<ARBLShutDoor>(World, A, T);
    if (!Door)
    {
        return nullptr;
    }
    RBLApplySceneActorFields(Setup.index, Door, A);
    // Drops the five characters of "Shut_". RBLSpawnPlanActor sends only slots with that prefix
    // here, so substr cannot run past the end.
    Door->Kind = A.slot.substr(5);
    Door->Width = FMath::RoundToInt(A.size.Y);
    Door->Height = FMath::RoundToInt(A.size.Z);
    Door->Recess = 90;
    // The hash depends on plan, setup and the door's rounded X, so the same plan gives a door the
    // same seed each time. Doors of one setup that share an X share the seed.
    Door->Seed =
        static_cast<int32_t>(RBLSeedHash(static_cast<uint32_t>(Plan.seed), static_cast<uint32_t>(Setup.index + 9100),
                                         static_cast<uint32_t>(FMath::RoundToInt(A.at.X))));
    Door->FinishSpawning(T);
    return Door;
}

AActor* SpawnProp(UWorld& World, const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup, const FRBLPlanActor& A,
                  UStaticMesh* Cube)
{
    const FRBLKitPieceDesc Desc = RBLFindKitPiece(static_cast<uint8_t>(Plan.theme), A.slot);
    UStaticMesh* Mesh = RBLLoadKitAsset<UStaticMesh>(Desc.Mesh);
    // The fallback has to be settled before the transform, because the fit below measures
    // whichever mesh is used.
    if (!Mesh)
    {
        Mesh = Cube;
    }
    // A box-fit prop is sized from its mesh's bounds, so a kit mesh fills the plan's box.
    const FTransform T = RBLFitKitPiece(Desc, A.at, A.size, static_cast<float>(A.yaw), Mesh);
    ARBLProp* Prop = SpawnDeferred<ARBLProp>(World, A, T);
    if (!Prop)
    {
        return nullptr;
    }
    RBLApplySceneActorFields(Setup.index, Prop, A);
    Prop->Mesh->SetStaticMesh(Mesh);
    if (UMaterialInterface* Material = RBLLoadKitAsset<UMaterialInterface>(Desc.Material))
    {
        Prop->Mesh->SetMaterial(0, Material);
    }
    // The kit's surface wins unless it is negative, and the result is clamped to 0 to 4: a kit
    // value of -1 with a plan value of 3 gives 3.
    Prop->Surface = static_cast<ERBLSurface>(std::clamp(Desc.Surface >= 0 ? Desc.Surface : A.surface, 0, 4));
    // A kit health below 1 means the kit sets none, and the plan's value is used.
    Prop->BreakHealth = Desc.Health >= 1 ? Desc.Health : A.breakHealth;
    Prop->bBreakable = A.breakable;
    Prop->bCastFiresThrough = FStringUtil::EqualsIgnoreCase(A.slot, "Glass_Window");
    Prop->FinishSpawning(T);
    return Prop;
}

AActor* SpawnBarrel(UWorld& World, const FRBLPlanSetup& Setup, const FRBLPlanActor& A)
{
    // The plan's point is on the floor and the barrel's origin sits 44 cm above it.
    const FTransform T = PlanTransform(A, A.at + FVector(0.0, 0.0, 44.0));
    ARBLBarrel* Barrel = SpawnDeferred<ARBLBarrel>(World, A, T);
    if (!Barrel)
    {
        return nullptr;
    }
    RBLApplySceneActorFields(Setup.index, Barrel, A);
    Barrel->FinishSpawning(T);
    return Barrel;
}

AActor* SpawnCar(UWorld& World, const FRBLPlanSetup& Setup, const FRBLPlanActor& A)
{
    const FTransform T = PlanTransform(A, A.at);
    ARBLVehicle* Car = SpawnDeferred<ARBLVehicle>(World, A, T);
    if (!Car)
    {
        return nullptr;
    }
    RBLApplySceneActorFields(Setup.index, Car, A);
    Car->Speed = static_cast<float>(A.speed);
    Car->Distance = static_cast<float>(A.distance);
    Car->bEscapeFails = false;
    Car->bStartWhenHot = true;
    // Unlike a cast member, a car has no "never" value here: a negative delay becomes 0.
    Car->StartDelay = std::max(A.enterAfter, 0) * 0.1f;
    Car->bStopsForObstacles = true;
    // Only "Car_" slots are built from the kit and given a circuit; the four characters of the
    // prefix are cut off to get the kit name.
    if (FStringUtil::StartsWith(A.slot, "Car_", true))
    {
        // auxA holds the car's circuit: turn size, lead-in and paint.
        Car->BuildFromKit(A.slot.substr(4), FMath::RoundToInt(A.auxA.Z));
        Car->CircuitWidth = static_cast<float>(std::max(A.auxA.X, 0.0));
        Car->CircuitLeadIn = static_cast<float>(std::max(A.auxA.Y, 0.0));
    }
    Car->FinishSpawning(T);
    return Car;
}

// The rest pose of a pickup on a surface (pitch, yaw, roll).
FRotator RestPose(ERBLWeapon Kind)
{
    switch (Kind)
    {
    case ERBLWeapon::MissileLauncher:
        return FRotator(90.0, 90.0, 0.0);
    case ERBLWeapon::RiotShield:
        return FRotator(0.0, 0.0, 0.0);
    case ERBLWeapon::Pistol:
    case ERBLWeapon::Rifle:
    case ERBLWeapon::Uzi:
    case ERBLWeapon::Shotgun:
    case ERBLWeapon::Sniper:
        return FRotator(90.0, 0.0, 0.0);
    // Kinds without a case of their own, such as Katana and Bat, are rolled on to their side
    // instead of pitched.
    default:
        return FRotator(0.0, 0.0, 90.0);
    }
}
} // namespace

void RBLApplySceneActorFields(const int32_t& SetupIndex, ARBLSceneActor* Actor, const FRBLPlanActor& PlanActor)
{
    if (!Actor)
    {
        return;
    }
    Actor->SetupIndex = SetupIndex;
    Actor->bChallengeOnly = PlanActor.challenge;
    Actor->bCuttable = PlanActor.cuttable;
    Actor->bMovable = PlanActor.movable;
    Actor->bStartsCut = PlanActor.startsCut;
    // An empty label or hint leaves what the actor already has, such as the weapon name
    // RBLSpawnPickup sets before this runs.
    if (!PlanActor.label.empty())
    {
        Actor->DisplayName = PlanActor.label;
    }
    if (!PlanActor.hint.empty())
    {
        Actor->EditHint = PlanActor.hint;
    }
}

AActor* RBLSpawnPlanActor(UWorld& World, const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup,
                          const FRBLPlanActor& PlanActor, UStaticMesh* Cube)
{
    // There is no default case, so a type added to the enum yields null until it gets a case here.
    switch (PlanActor.type)
    {
    case ERBLPlanActorType::Cast:
        return SpawnCast(World, Plan, Setup, PlanActor);
    case ERBLPlanActorType::Prop:
        return FStringUtil::StartsWith(PlanActor.slot, "Shut_", true) ? SpawnShutDoor(World, Plan, Setup, PlanActor)
                                                                      : SpawnProp(World, Plan, Setup, PlanActor, Cube);
    case ERBLPlanActorType::Pickup:
        return RBLSpawnPickup(&World, static_cast<uint8_t>(PlanActor.weapon), PlanActor.at,
                              static_cast<float>(PlanActor.yaw), PlanActor.name,
                              [&](ARBLWeaponPickup& Pickup)
                              { RBLApplySceneActorFields(Setup.index, &Pickup, PlanActor); });
    case ERBLPlanActorType::Barrel:
        return SpawnBarrel(World, Setup, PlanActor);
    case ERBLPlanActorType::Car:
        return SpawnCar(World, Setup, PlanActor);
    }
    return nullptr;
}

ARBLWeaponPickup* RBLSpawnPickup(UObject* WorldContext, uint8_t WeaponKind, const FVector& Location, float Yaw,
                                 const std::string& Name, const std::function<void(ARBLWeaponPickup&)>& OnSpawn)
{
    UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    if (!World)
    {
        return nullptr;
    }
    const ERBLWeapon Kind = static_cast<ERBLWeapon>(WeaponKind);
    // The rest pose applies first and the yaw then turns the lying weapon about the vertical; the
    // other order would tilt the yaw axis with it.
    const FQuat Rotation = FRotator(0.0, static_cast<double>(Yaw), 0.0).Quaternion() * RestPose(Kind).Quaternion();
    FTransform T(Rotation, Location);
    ARBLWeaponPickup* Pickup =
        World->SpawnActor<ARBLWeaponPickup>(StaticClass<ARBLWeaponPickup>(), T, RBLMakeSpawnParams(Name, true));
    if (!Pickup)
    {
        return nullptr;
    }
    Pickup->WeaponType = Kind;
    Pickup->DisplayName = RBLWeaponDisplayName(Kind);
    // Has to come before the bounds are measured, since they are read from the pickup's mesh
    // components.
    Pickup->SetWeapon(Kind);

    FBox Bounds;
    if (Pickup->Mesh->GetSkeletalMeshAsset())
    {
        Bounds = Pickup->Mesh->CalcLocalBounds().GetBox().TransformBy(T);
    }
    else
    {
        Bounds = Pickup->Item->CalcLocalBounds().GetBox().TransformBy(Pickup->Item->GetRelativeTransform() * T);
    }
    if (Bounds.IsValid())
    {
        const FVector Center = Bounds.GetCenter();
        // Moves the pickup so that its bounds, not its origin, are centred on Location. With
        // Location (100, 50, 0), a bounds centre of (103, 48) and a lowest point of -6, the shift
        // is (-3, 2, 6.4), which leaves the lowest point at 0.4.
        T.SetLocation(T.GetLocation() +
                      FVector(Location.X - Center.X, Location.Y - Center.Y, Location.Z - Bounds.Min.Z + 0.4));
    }
    // Runs after the weapon defaults, so whatever the callback sets replaces them.
    if (OnSpawn)
    {
        OnSpawn(*Pickup);
    }
    Pickup->FinishSpawning(T);
    return Pickup;
}
