#pragma once

#include "XR/OpenXRExtensionPlugin.h"

#include <cstdint>
#include <string>
#include <vector>

// The hook through which a renderer draws the game view into the runtime's swapchains. The
// renderer installs one with FXRModule::SetStereoRenderer before FXRModule::Startup; without
// one the OpenXR layer makes a headless session (when the runtime offers XR_MND_headless) and
// submits empty frames. OpenXR structures pass as pointers to their first member (XrStructureType)
// so that this header needs no OpenXR include; the renderer's private sources cast them.
class IXRStereoRenderer
{
public:
    virtual ~IXRStereoRenderer() = default;

    // Instance extensions the renderer's graphics binding needs (an OpenGL enable extension).
    virtual void GetRequiredExtensions(std::vector<std::string>& OutExtensions) = 0;
    // After the instance and system exist: the graphics-binding structure to chain into
    // xrCreateSession, or null when the renderer cannot bind (the session then fails and play
    // stays flat-screen). SystemId is the XrSystemId.
    virtual const void* GetGraphicsBinding(XrInstance Instance, uint64_t SystemId) = 0;
    // The session exists: make the swapchains.
    virtual void OnSessionCreated(XrSession Session) = 0;
    // Inside a begun frame the runtime wants drawn: Views points to ViewCount XrView records
    // located in Space (an XrSpace) at DisplayTime; append the composition layers to submit
    // (each an XrCompositionLayerBaseHeader*, valid until the frame ends).
    virtual void RenderFrame(int64_t DisplayTime, const void* Space, const void* Views, uint32_t ViewCount,
                             std::vector<const void*>& OutLayers) = 0;
    // Before the session is destroyed: release the swapchains.
    virtual void OnSessionDestroyed() = 0;
};
