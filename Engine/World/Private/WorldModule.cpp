/*
 * Registers the world layer's enums, classes and basic shapes once per process, and brings
 * process-wide state back to a known point between tests. Startup does the registration behind a
 * one-time flag and ends with the shapes, after the mesh and material classes have been requested.
 * The test side is a list of named callbacks: code with static state adds one through
 * RegisterTestReset, and ResetForTests runs them before it collects garbage and resets the shared
 * services. A reset does not clear the start-up flag, so a later Startup call registers nothing
 * again.
 */
#include "World/WorldModule.h"

#include "ObjectInternals.h"
#include "World/Actor.h"
#include "World/AnimInstance.h"
#include "World/App.h"
#include "World/AssetRegistry.h"
#include "World/BasicShapes.h"
#include "World/BoxComponent.h"
#include "World/CapsuleComponent.h"
#include "World/Controller.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/GameModeBase.h"
#include "World/HierarchicalInstancedStaticMeshComponent.h"
#include "World/Info.h"
#include "World/MapFile.h"
#include "World/Material.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/Pawn.h"
#include "World/PhysicsTypes.h"
#include "World/PlayerCameraManager.h"
#include "World/PlayerController.h"
#include "World/PlayerStart.h"
#include "World/ProcessStatics.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/SphereComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/Texture.h"
#include "World/World.h"

#include <utility>
#include <vector>

namespace
{
std::vector<std::pair<std::string, std::function<void()>>>& Resets()
{
    // Built on the first call, so a static initialiser in another source file can register safely
    // whatever the initialisation order. The vector is never deleted, which keeps it usable while
    // other statics are being destroyed at exit.
    static auto* List = new std::vector<std::pair<std::string, std::function<void()>>>();
    return *List;
}
} // namespace

void FWorldModule::Startup()
{
    static bool bStarted = false;
    if (bStarted)
    {
        return;
    }
    // Set before the work begins, so a nested call made during registration returns at once.
    bStarted = true;

    RegisterEnum<EComponentMobility::Type>("EComponentMobility", {{"Static", EComponentMobility::Static},
                                                                  {"Stationary", EComponentMobility::Stationary},
                                                                  {"Movable", EComponentMobility::Movable}});
    RegisterEnum<ECollisionEnabled::Type>("ECollisionEnabled",
                                          {{"NoCollision", ECollisionEnabled::NoCollision},
                                           {"QueryOnly", ECollisionEnabled::QueryOnly},
                                           {"PhysicsOnly", ECollisionEnabled::PhysicsOnly},
                                           {"QueryAndPhysics", ECollisionEnabled::QueryAndPhysics}});
    // Each text is the enumerator's own spelling, prefix included: "ECC_Pawn", not "Pawn". The
    // pairs are written by hand, so a new enumerator needs its own entry here.
    RegisterEnum<ECollisionChannel>("ECollisionChannel", {{"ECC_WorldStatic", ECC_WorldStatic},
                                                          {"ECC_WorldDynamic", ECC_WorldDynamic},
                                                          {"ECC_Pawn", ECC_Pawn},
                                                          {"ECC_Visibility", ECC_Visibility},
                                                          {"ECC_Camera", ECC_Camera},
                                                          {"ECC_PhysicsBody", ECC_PhysicsBody},
                                                          {"ECC_Vehicle", ECC_Vehicle},
                                                          {"ECC_Destructible", ECC_Destructible}});
    RegisterEnum<ESpawnActorCollisionHandlingMethod>(
        "ESpawnActorCollisionHandlingMethod",
        {{"Undefined", ESpawnActorCollisionHandlingMethod::Undefined},
         {"AlwaysSpawn", ESpawnActorCollisionHandlingMethod::AlwaysSpawn},
         {"AdjustIfPossibleButAlwaysSpawn", ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButAlwaysSpawn},
         {"AdjustIfPossibleButDontSpawnIfColliding",
          ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButDontSpawnIfColliding},
         {"DontSpawnIfColliding", ESpawnActorCollisionHandlingMethod::DontSpawnIfColliding}});
    RegisterEnum<EBlendMode>("EBlendMode", {{"BLEND_Opaque", BLEND_Opaque},
                                            {"BLEND_Masked", BLEND_Masked},
                                            {"BLEND_Translucent", BLEND_Translucent},
                                            {"BLEND_Additive", BLEND_Additive},
                                            {"BLEND_Modulate", BLEND_Modulate},
                                            {"BLEND_AlphaComposite", BLEND_AlphaComposite}});

    // Objects and framework.
    StaticClass<UEngine>();
    // The returned class is discarded; these calls matter only for what requesting the class does.
    StaticClass<UWorld>();
    StaticClass<UGameInstance>();
    StaticClass<AActor>();
    StaticClass<AInfo>();
    StaticClass<AGameModeBase>();
    StaticClass<AController>();
    StaticClass<APlayerController>();
    StaticClass<APlayerCameraManager>();
    StaticClass<APawn>();
    StaticClass<APlayerStart>();
    StaticClass<AStaticMeshActor>();
    // Components.
    StaticClass<UActorComponent>();
    StaticClass<USceneComponent>();
    StaticClass<UPrimitiveComponent>();
    StaticClass<UShapeComponent>();
    StaticClass<UBoxComponent>();
    StaticClass<USphereComponent>();
    StaticClass<UCapsuleComponent>();
    StaticClass<UMeshComponent>();
    StaticClass<UStaticMeshComponent>();
    StaticClass<UInstancedStaticMeshComponent>();
    StaticClass<UHierarchicalInstancedStaticMeshComponent>();
    StaticClass<USkinnedMeshComponent>();
    StaticClass<USkeletalMeshComponent>();
    // Assets.
    StaticClass<UStaticMesh>();
    StaticClass<USkeletalMesh>();
    StaticClass<UMaterialInterface>();
    StaticClass<UMaterial>();
    StaticClass<UMaterialInstance>();
    StaticClass<UMaterialInstanceConstant>();
    StaticClass<UMaterialInstanceDynamic>();
    StaticClass<UTexture>();
    StaticClass<UAnimInstance>();

    FBasicShapes::Register();
}

// Names are unique in the list, so a repeated registration replaces the callback instead of
// running two.
void FProcessStatics::RegisterTestReset(const std::string& Name, std::function<void()> Reset)
{
    for (auto& [Existing, Fn] : Resets())
    {
        if (Existing == Name)
        {
            // The entry keeps its place: registering A, B, then A again runs the new A first, then
            // B.
            Fn = std::move(Reset);
            return;
        }
    }
    Resets().emplace_back(Name, std::move(Reset));
}

void FProcessStatics::ResetForTests()
{
    // Iterates over a copy because a callback may itself call RegisterTestReset, which could
    // reallocate the live list or replace the function being run. A callback added during this
    // pass first runs at the next reset.
    const auto List = Resets();
    for (const auto& [Name, Fn] : List)
    {
        (void)Name;
        // Calling an empty std::function throws, so registering an empty one under an existing
        // name simply switches that reset off.
        if (Fn)
        {
            Fn();
        }
    }
    // Comes after the callbacks, so objects they let go of can be collected in this same reset.
    CollectGarbage();
    FObjectInternals::ResetTransientPackage();
    FObjectInternals::ResetNameCounters();
    FMapFile::ResetForTests();
    FAssetRegistry::ResetForTests();
    FApp::ResetForTests();
}
