#pragma once

#include "World/EngineTypes.h"

#include <functional>
#include <memory>
#include <string>

class IPhysicsScene;
class UWorld;

// Where modules plug into the engine. Each module's start-up registers its hooks once per process:
// the physics module a physics-scene factory (worlds made later get a scene), input a begin-frame
// callback, render and screenshots an end-frame callback, and anyone who keeps per-world state the
// world-initialised callbacks. Callbacks run in registration order, on the game thread.
struct FEngineHooks
{
    using FPhysicsSceneFactory = std::function<std::unique_ptr<IPhysicsScene>(UWorld& World)>;
    using FFrameCallback = std::function<void(float DeltaSeconds)>;
    using FWorldFrameCallback = std::function<void(UWorld* World, float DeltaSeconds)>;
    using FWorldCallback = std::function<void(UWorld& World)>;

    // Null clears it (worlds then have no physics and every query misses).
    static void SetPhysicsSceneFactory(FPhysicsSceneFactory Factory);
    // A new scene for World; null without a factory.
    static std::unique_ptr<IPhysicsScene> CreatePhysicsScene(UWorld& World);

    // Before the world ticks (input polling); DeltaSeconds is the application frame time.
    static FDelegateHandle AddBeginFrameCallback(FFrameCallback Callback);
    // After the world ticked and before a pending level change (rendering, screenshots).
    static FDelegateHandle AddEndFrameCallback(FWorldFrameCallback Callback);
    // After a world's subsystems are made and before its map actors load.
    static FDelegateHandle AddWorldInitializedCallback(FWorldCallback Callback);
    // After a world's actors ended play, before they are freed.
    static void RemoveCallback(FDelegateHandle Handle);

    // Internal: the engine runs the callbacks.
    static void BroadcastBeginFrame(float DeltaSeconds);
    static void BroadcastEndFrame(UWorld* World, float DeltaSeconds);
    static void BroadcastWorldInitialized(UWorld& World);
};
