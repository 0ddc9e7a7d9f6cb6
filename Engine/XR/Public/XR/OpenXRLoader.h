#pragma once

#include "XR/OpenXRExtensionPlugin.h"

#include <cstdint>
#include <string>
#include <vector>

// The OpenXR loader as the OpenXR layer uses it, for plug-ins that call runtime functions.
struct FOpenXRLoader
{
    using FVoidFunction = void (*)();

    // The loader's xrGetInstanceProcAddr: the OpenXR result code (negative on failure) and, on
    // success, the function in OutFunction (null otherwise). Cast it to the PFN_ type of Name.
    static int32_t GetInstanceProcAddr(XrInstance Instance, const char* Name, FVoidFunction& OutFunction);

    // Whether the live instance was created with the extension. Look a function of an extension up
    // only when this holds: an API layer between the loader and the runtime may hand out its own
    // entry for a function the runtime never gave it, and calling that crashes.
    static bool IsExtensionEnabled(XrInstance Instance, const char* Extension);
    // The OpenXR layer notes each instance's extensions once it is created (before the plug-ins
    // hear of it), and forgets them when it destroys the instance.
    static void NoteInstanceExtensions(XrInstance Instance, const std::vector<std::string>& Extensions);
    static void ForgetInstance(XrInstance Instance);

    // True when an OpenXR runtime is selected: XR_RUNTIME_JSON names an existing file, or (when
    // it is not set) an active runtime manifest exists in the loader's configuration folders.
    static bool IsRuntimeSelected();
};
