#pragma once

#include "World/Name.h"

#include <cstdint>

// Small engine enums and rule structs shared by actors, components and the world.

// Tick groups in frame order. Pre-physics runs before the physics step; during/end/post-physics
// after it; tickable world subsystems run between post-physics and post-update-work.
enum ETickingGroup : uint8_t
{
    TG_PrePhysics,
    TG_StartPhysics,
    TG_DuringPhysics,
    TG_EndPhysics,
    TG_PostPhysics,
    TG_PostUpdateWork,
    TG_LastDemotable,
    TG_MAX,
};

enum ELevelTick : uint8_t
{
    LEVELTICK_TimeOnly,
    LEVELTICK_ViewportsOnly,
    LEVELTICK_All,
    LEVELTICK_PauseTick,
};

namespace EEndPlayReason
{
enum Type : uint8_t
{
    Destroyed,
    LevelTransition,
    EndPlayInEditor,
    RemovedFromWorld,
    Quit,
};
}

namespace EWorldType
{
enum Type : uint8_t
{
    None,
    Game,
    Editor,
    PIE,
    EditorPreview,
    GamePreview,
    GameRPC,
    Inactive,
};
}

enum class ETeleportType : uint8_t
{
    None,
    TeleportPhysics,
    ResetPhysics,
};

namespace EComponentMobility
{
enum Type : uint8_t
{
    Static,
    Stationary,
    Movable,
};
}

enum ERelativeTransformSpace : uint8_t
{
    RTS_World,
    RTS_Actor,
    RTS_Component,
    RTS_ParentBoneSpace,
};

enum class EAttachmentRule : uint8_t
{
    KeepRelative,
    KeepWorld,
    SnapToTarget,
};

// How a component's transform is treated when it is attached to a new parent.
struct FAttachmentTransformRules
{
    EAttachmentRule LocationRule = EAttachmentRule::KeepRelative;
    EAttachmentRule RotationRule = EAttachmentRule::KeepRelative;
    EAttachmentRule ScaleRule = EAttachmentRule::KeepRelative;
    bool bWeldSimulatedBodies = false;

    constexpr FAttachmentTransformRules() = default;
    constexpr FAttachmentTransformRules(EAttachmentRule InRule, bool bInWeld)
        : LocationRule(InRule), RotationRule(InRule), ScaleRule(InRule), bWeldSimulatedBodies(bInWeld)
    {
    }
    constexpr FAttachmentTransformRules(EAttachmentRule InLocation, EAttachmentRule InRotation, EAttachmentRule InScale,
                                        bool bInWeld)
        : LocationRule(InLocation), RotationRule(InRotation), ScaleRule(InScale), bWeldSimulatedBodies(bInWeld)
    {
    }

    static const FAttachmentTransformRules KeepRelativeTransform;
    static const FAttachmentTransformRules KeepWorldTransform;
    static const FAttachmentTransformRules SnapToTargetNotIncludingScale;
    static const FAttachmentTransformRules SnapToTargetIncludingScale;
};
inline constexpr FAttachmentTransformRules FAttachmentTransformRules::KeepRelativeTransform{
    EAttachmentRule::KeepRelative, false};
inline constexpr FAttachmentTransformRules FAttachmentTransformRules::KeepWorldTransform{EAttachmentRule::KeepWorld,
                                                                                         false};
inline constexpr FAttachmentTransformRules FAttachmentTransformRules::SnapToTargetNotIncludingScale{
    EAttachmentRule::SnapToTarget, EAttachmentRule::SnapToTarget, EAttachmentRule::KeepWorld, false};
inline constexpr FAttachmentTransformRules FAttachmentTransformRules::SnapToTargetIncludingScale{
    EAttachmentRule::SnapToTarget, false};

enum class EDetachmentRule : uint8_t
{
    KeepRelative,
    KeepWorld,
};

struct FDetachmentTransformRules
{
    EDetachmentRule LocationRule = EDetachmentRule::KeepRelative;
    EDetachmentRule RotationRule = EDetachmentRule::KeepRelative;
    EDetachmentRule ScaleRule = EDetachmentRule::KeepRelative;
    bool bCallModify = true;

    constexpr FDetachmentTransformRules() = default;
    constexpr FDetachmentTransformRules(EDetachmentRule InRule, bool bInCallModify)
        : LocationRule(InRule), RotationRule(InRule), ScaleRule(InRule), bCallModify(bInCallModify)
    {
    }

    static const FDetachmentTransformRules KeepRelativeTransform;
    static const FDetachmentTransformRules KeepWorldTransform;
};
inline constexpr FDetachmentTransformRules FDetachmentTransformRules::KeepRelativeTransform{
    EDetachmentRule::KeepRelative, true};
inline constexpr FDetachmentTransformRules FDetachmentTransformRules::KeepWorldTransform{EDetachmentRule::KeepWorld,
                                                                                         true};

// What a spawn does when the new actor would overlap blocking geometry. Without a physics scene
// nothing overlaps. "Adjust" is not attempted: the adjusting methods spawn where asked (or, with
// DontSpawn, refuse when colliding).
enum class ESpawnActorCollisionHandlingMethod : uint8_t
{
    Undefined,
    AlwaysSpawn,
    AdjustIfPossibleButAlwaysSpawn,
    AdjustIfPossibleButDontSpawnIfColliding,
    DontSpawnIfColliding,
};

// Tick settings of an actor or component. The world keeps the registration fields.
struct FTickFunction
{
    // Can this ever tick; set in the constructor.
    bool bCanEverTick = false;
    // Enabled at BeginPlay when bCanEverTick.
    bool bStartWithTickEnabled = true;
    ETickingGroup TickGroup = TG_PrePhysics;

    bool IsTickFunctionEnabled() const { return bTickEnabled; }
    void SetTickFunctionEnable(bool bEnabled) { bTickEnabled = bEnabled; }
    bool IsTickFunctionRegistered() const { return RegisteredIndex >= 0; }

    // World bookkeeping.
    bool bTickEnabled = false;
    int32_t RegisteredIndex = -1;
    ETickingGroup RegisteredGroup = TG_PrePhysics;
};

struct FActorTickFunction : FTickFunction
{
};

struct FActorComponentTickFunction : FTickFunction
{
};

// Opaque handle returned when a callback is registered.
struct FDelegateHandle
{
    uint64_t Id = 0;
    bool IsValid() const { return Id != 0; }
    void Reset() { Id = 0; }
};
