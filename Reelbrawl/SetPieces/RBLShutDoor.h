#pragma once

#include "SceneFlow/RBLSceneActor.h"

#include <array>
#include <cstdint>
#include <string>

class ARBLDoor;
class UMaterialInstanceDynamic;
class USceneComponent;
class UStaticMeshComponent;

// A closed doorway of the set that nobody comes through: a slim frame in the wall, a dark recess
// lined by five boxes behind it, and a real, breakable door in the opening, so that it can be shot,
// knocked and blown in like any other door. Root frame: X forward out of the wall, Y across, Z up;
// the root stands on the floor in the wall plane.
class ARBLShutDoor : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    static constexpr int32_t NumDark = 5;

    ARBLShutDoor();

    static void DeclareProperties(UClass& Class);

    void OnConstruction(const FTransform& Transform) override;
    void BeginPlay() override;
    void ResetToHome() override;
    void SetSceneActive(bool bActive) override;

    // Places the frame and the recess's lining for the opening.
    void Layout();
    // The door takes the frame's presence: hidden with it, solid only when shown.
    void SyncDoorVisibility();

    // ---- settings ----
    std::string Kind;    // door style of the leaves
    int32_t Width = 112; // cm
    int32_t Height = 222;
    int32_t Recess = 90;
    int32_t Seed = 1;

    // ---- components ----
    USceneComponent* Root = nullptr;
    UStaticMeshComponent* PostLeft = nullptr;
    UStaticMeshComponent* PostRight = nullptr;
    UStaticMeshComponent* Lintel = nullptr;
    std::array<UStaticMeshComponent*, NumDark> Dark{};
    UMaterialInstanceDynamic* FrameMID = nullptr;
    ARBLDoor* Door = nullptr;
};
