/*
 * Owns the current tracking system and drives it from the engine's frame hooks. One shared state
 * object holds the system, the renderer pointer, both hook handles and the key states last sent to
 * input. A begin-frame runs the system, then the controller components, then key forwarding, so
 * the later steps see the poses and keys just read. The hooks stay registered without a system, so
 * one installed later is picked up at the next frame.
 */
#include "XR/XRModule.h"

#include "Core/CommandLine.h"
#include "Core/Parse.h"
#include "Input/InputApplication.h"
#include "Input/Key.h"
#include "OpenXRHMD.h"
#include "World/Class.h"
#include "World/EngineHooks.h"
#include "XR/MotionControllerComponent.h"
#include "XR/MotionControllerKeys.h"

#include <map>
#include <string>

namespace
{
struct FForwardedKey
{
    bool bDown = false;
    float Value = 0.0f;
};

struct FXRModuleState
{
    std::unique_ptr<IXRTrackingSystem> System;
    IXRStereoRenderer* StereoRenderer = nullptr;
    FDelegateHandle BeginFrameHook;
    FDelegateHandle EndFrameHook;
    // What the input front was last told about each motion-controller key.
    std::map<std::string_view, FForwardedKey> Forwarded;
};

FXRModuleState& ModuleState()
{
    static FXRModuleState State;
    return State;
}

void RemoveHooks(FXRModuleState& State)
{
    if (State.BeginFrameHook.IsValid())
    {
        FEngineHooks::RemoveCallback(State.BeginFrameHook);
    }
    if (State.EndFrameHook.IsValid())
    {
        FEngineHooks::RemoveCallback(State.EndFrameHook);
    }
    State.BeginFrameHook.Reset();
    State.EndFrameHook.Reset();
}

// Keys and axes that changed since the last frame go to the input front; without a system
// (or without a headset) every key reads released.
void ForwardKeys(FXRModuleState& State)
{
    if (!FInputApplication::IsInitialized())
    {
        // Forwarded is left as it is, so a key still held when the input front appears is sent
        // then.
        return;
    }
    FInputApplication& Input = FInputApplication::Get();
    for (std::string_view Name : FMotionControllerKeys::GetKeyNames())
    {
        // Starts released and at 0, so when the system goes away a held key differs from Last and
        // its release is sent.
        FForwardedKey Now;
        if (State.System && State.System->IsHeadTrackingAllowed())
        {
            State.System->GetKeyState(Name, Now.bDown, Now.Value);
        }
        // A first lookup creates a released entry, so an untouched key sends nothing. The map
        // stores views, not copies, so the key names must outlive it.
        FForwardedKey& Last = State.Forwarded[Name];
        if (FMotionControllerKeys::IsAxisKey(Name))
        {
            // An axis reading 0, 0.4, 0.4, 0 over four frames is injected twice, as 0.4 and then
            // as 0.
            if (Now.Value != Last.Value)
            {
                Input.InjectAxis(FKey(Name), Now.Value);
            }
        }
        else if (Now.bDown != Last.bDown)
        {
            Input.InjectKey(FKey(Name), Now.bDown);
        }
        Last = Now;
    }
}

// The input front hears that every key it was told is down has gone up, and every axis is back at
// rest, so no press outlives the module.
void ReleaseForwardedKeys(FXRModuleState& State)
{
    if (FInputApplication::IsInitialized())
    {
        FInputApplication& Input = FInputApplication::Get();
        for (const auto& [Name, Last] : State.Forwarded)
        {
            if (FMotionControllerKeys::IsAxisKey(Name))
            {
                if (Last.Value != 0.0f)
                {
                    Input.InjectAxis(FKey(Name), 0.0f);
                }
            }
            else if (Last.bDown)
            {
                Input.InjectKey(FKey(Name), false);
            }
        }
    }
    // Cleared even without an input front, so a later Startup begins with every key released.
    State.Forwarded.clear();
}

// Overwrites the stored handle without removing the old callback, so callers remove that one
// first; otherwise EndFrame would run twice a frame.
void AddEndFrameHook(FXRModuleState& State)
{
    State.EndFrameHook = FEngineHooks::AddEndFrameCallback([](UWorld*, float) { FXRModule::EndFrame(); });
}

// "-nohmd" keeps the headset out of play.
bool IsHeadsetAllowed()
{
    return !FParse::Param(FCommandLine::Get(), "nohmd");
}
} // namespace

void FXRModule::Startup()
{
    FXRModuleState& State = ModuleState();
    StaticClass<UMotionControllerComponent>();
    if (!State.System && IsHeadsetAllowed())
    {
        State.System = FOpenXRHMD::Create(State.StereoRenderer);
    }
    // Drops the hooks of an earlier call, so a second Startup does not run each frame twice.
    RemoveHooks(State);
    State.BeginFrameHook = FEngineHooks::AddBeginFrameCallback([](float) { FXRModule::BeginFrame(); });
    AddEndFrameHook(State);
}

bool FXRModule::RestartSystem()
{
    FXRModuleState& State = ModuleState();
    // The begin-frame handle doubles as the started flag; Shutdown resets it.
    const bool bStarted = State.BeginFrameHook.IsValid();
    // The cast fails for an installed system of another type, which is then kept. A null system
    // passes, so a restart can succeed where Startup found no runtime.
    if (!bStarted || !IsHeadsetAllowed() || (State.System && !dynamic_cast<FOpenXRHMD*>(State.System.get())))
    {
        return false;
    }
    // The old session ends before the new one is made: runtimes allow one at a time.
    State.System.reset();
    State.System = FOpenXRHMD::Create(State.StereoRenderer);
    if (State.EndFrameHook.IsValid())
    {
        FEngineHooks::RemoveCallback(State.EndFrameHook);
    }
    AddEndFrameHook(State);
    return State.System != nullptr;
}

void FXRModule::Shutdown()
{
    FXRModuleState& State = ModuleState();
    RemoveHooks(State);
    State.System.reset();
    ReleaseForwardedKeys(State);
}

void FXRModule::BeginFrame()
{
    FXRModuleState& State = ModuleState();
    if (State.System)
    {
        State.System->OnBeginFrame();
    }
    UMotionControllerComponent::UpdateAllPoses();
    ForwardKeys(State);
}

void FXRModule::EndFrame()
{
    FXRModuleState& State = ModuleState();
    if (State.System)
    {
        State.System->OnEndFrame();
    }
}

IXRTrackingSystem* FXRModule::Get()
{
    return ModuleState().System.get();
}

bool FXRModule::IsHMDEnabled()
{
    const IXRTrackingSystem* System = Get();
    return System != nullptr && System->IsHeadTrackingAllowed();
}

void FXRModule::SetSystem(std::unique_ptr<IXRTrackingSystem> System)
{
    // The replaced system is destroyed here, so pointers taken earlier from Get dangle.
    ModuleState().System = std::move(System);
}

void FXRModule::SetStereoRenderer(IXRStereoRenderer* Renderer)
{
    ModuleState().StereoRenderer = Renderer;
}

IXRStereoRenderer* FXRModule::GetStereoRenderer()
{
    return ModuleState().StereoRenderer;
}

bool IXRTrackingSystem::GetWorldHandTrackingState(EControllerHand Hand, FXRHandTrackingState& OutState) const
{
    if (!GetHandTrackingState(Hand, OutState))
    {
        return false;
    }
    const FTransform& ToWorld = GetTrackingToWorldTransform();
    // Radii take a single factor, the X scale, which suits a uniform scale: at scale 2 a radius of
    // 1.5 becomes 3.
    const double Scale = ToWorld.Scale3D.X;
    for (int32_t i = 0; i < XRHandJointCount; ++i)
    {
        OutState.Positions[i] = ToWorld.TransformPosition(OutState.Positions[i]);
        OutState.Rotations[i] = ToWorld.Rotation * OutState.Rotations[i];
        OutState.Radii[i] = static_cast<float>(OutState.Radii[i] * Scale);
    }
    return true;
}
