#pragma once

#include "World/ActorSpawnParameters.h"

#include "Core/Transform.h"

#include <string>
#include <string_view>

class AStaticMeshActor;
class UMaterialInterface;
class UPrimitiveComponent;
class UStaticMesh;
class UWorld;

// The spawn rules every part of a generated set follows.

// Spawn parameters with the requested name (a taken name is made unique, never refused), collision
// handling "always spawn", and deferred construction when asked.
FActorSpawnParameters RBLMakeSpawnParams(const std::string& Name, bool bDeferConstruction);

// A decorative mesh: profile "OverlapAll", then "NoCollision", then collision disabled.
void RBLDisableCollision(UPrimitiveComponent* Component);

// An engine static-mesh actor named Name at Transform whose movable mesh component shows Mesh and
// casts no shadow; Material (when given) goes on slot 0. Null when the spawn fails.
AStaticMeshActor* RBLSpawnStaticMeshActor(UWorld& World, const std::string& Name, const FTransform& Transform,
                                          UStaticMesh* Mesh, UMaterialInterface* Material = nullptr);

// "Gen_L%d_S%d_" for a plan's location index and a setup index (both counted from 1 in the text).
std::string RBLSetupPrefix(int32_t Location, int32_t Setup);
