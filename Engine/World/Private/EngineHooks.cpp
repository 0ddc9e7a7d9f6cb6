/*
 * Holds the process-wide callbacks through which other code joins the frame loop, world start-up
 * and physics creation. The Add functions return a handle that RemoveCallback takes back, and the
 * Broadcast functions call a list in order of registration. The state is created on first use and
 * never freed, so it still exists while static objects are destroyed.
 */
#include "World/EngineHooks.h"

#include "World/PhysicsScene.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
template <class F> struct FCallbackList
{
    std::vector<std::pair<uint64_t, F>> Items;

    void Remove(uint64_t Id)
    {
        Items.erase(std::remove_if(Items.begin(), Items.end(), [Id](const auto& P) { return P.first == Id; }),
                    Items.end());
    }
};

struct FHookState
{
    FEngineHooks::FPhysicsSceneFactory PhysicsFactory;
    FCallbackList<FEngineHooks::FFrameCallback> BeginFrame;
    FCallbackList<FEngineHooks::FWorldFrameCallback> EndFrame;
    FCallbackList<FEngineHooks::FWorldCallback> WorldInitialized;
    uint64_t NextId = 0;
};

FHookState& GetHooks()
{
    static FHookState* State = new FHookState();
    return *State;
}

template <class F> FDelegateHandle AddTo(FCallbackList<F>& List, F Callback)
{
    // One counter serves all three lists, starting at 1, so an id is unique across them and
    // RemoveCallback can try each list.
    FDelegateHandle Handle{++GetHooks().NextId};
    List.Items.emplace_back(Handle.Id, std::move(Callback));
    return Handle;
}
} // namespace

void FEngineHooks::SetPhysicsSceneFactory(FPhysicsSceneFactory Factory)
{
    GetHooks().PhysicsFactory = std::move(Factory);
}

std::unique_ptr<IPhysicsScene> FEngineHooks::CreatePhysicsScene(UWorld& World)
{
    // Without a factory the result is null, meaning no physics scene.
    const FPhysicsSceneFactory& Factory = GetHooks().PhysicsFactory;
    return Factory ? Factory(World) : nullptr;
}

FDelegateHandle FEngineHooks::AddBeginFrameCallback(FFrameCallback Callback)
{
    return AddTo(GetHooks().BeginFrame, std::move(Callback));
}

FDelegateHandle FEngineHooks::AddEndFrameCallback(FWorldFrameCallback Callback)
{
    return AddTo(GetHooks().EndFrame, std::move(Callback));
}

FDelegateHandle FEngineHooks::AddWorldInitializedCallback(FWorldCallback Callback)
{
    return AddTo(GetHooks().WorldInitialized, std::move(Callback));
}

void FEngineHooks::RemoveCallback(FDelegateHandle Handle)
{
    FHookState& H = GetHooks();
    H.BeginFrame.Remove(Handle.Id);
    H.EndFrame.Remove(Handle.Id);
    H.WorldInitialized.Remove(Handle.Id);
}

void FEngineHooks::BroadcastBeginFrame(float DeltaSeconds)
{
    // Iterates over a copy, so callbacks may add or remove entries. One removed during the
    // broadcast is still called this time; one added waits for the next.
    const auto Items = GetHooks().BeginFrame.Items;
    for (const auto& [Id, F] : Items)
    {
        (void)Id;
        F(DeltaSeconds);
    }
}

// World is null when the engine has none.
void FEngineHooks::BroadcastEndFrame(UWorld* World, float DeltaSeconds)
{
    const auto Items = GetHooks().EndFrame.Items;
    for (const auto& [Id, F] : Items)
    {
        (void)Id;
        F(World, DeltaSeconds);
    }
}

void FEngineHooks::BroadcastWorldInitialized(UWorld& World)
{
    const auto Items = GetHooks().WorldInitialized.Items;
    for (const auto& [Id, F] : Items)
    {
        (void)Id;
        F(World);
    }
}
