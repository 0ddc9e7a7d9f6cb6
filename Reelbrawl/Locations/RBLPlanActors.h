#pragma once

#include "Core/Vector.h"

#include <cstdint>
#include <functional>
#include <string>

class AActor;
class ARBLSceneActor;
class ARBLWeaponPickup;
class UObject;
class UStaticMesh;
class UWorld;
struct FRBLLocationPlan;
struct FRBLPlanActor;
struct FRBLPlanSetup;

// A plan's setup actors become the game's classes: cast members ARBLEnemy, props ARBLProp (or
// ARBLShutDoor for a "Shut_" slot), pickups ARBLWeaponPickup, barrels ARBLBarrel and cars
// ARBLVehicle, each spawned deferred with its plan name, given the plan's values (tenths of a
// second and of a degree become seconds and degrees) and finished with the same transform.

// The scene-actor properties every plan actor takes: its setup, challenge, cut, move and start-cut
// flags, and its label and hint when they are not empty.
void RBLApplySceneActorFields(const int32_t& SetupIndex, ARBLSceneActor* Actor, const FRBLPlanActor& PlanActor);

// Spawns one actor of a setup; null when the engine refuses it. Cube stands in for a kit mesh
// that does not load.
AActor* RBLSpawnPlanActor(UWorld& World, const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup,
                          const FRBLPlanActor& PlanActor, UStaticMesh* Cube);

// A pickup of an ERBLWeapon kind lying at Location in its rest pose turned by Yaw, centred on it
// and 0.4 cm above it. Before it is finished OnSpawn (when given) may set further properties.
// Null without a world or when the spawn fails.
ARBLWeaponPickup* RBLSpawnPickup(UObject* WorldContext, uint8_t WeaponKind, const FVector& Location, float Yaw,
                                 const std::string& Name,
                                 const std::function<void(ARBLWeaponPickup&)>& OnSpawn = nullptr);
