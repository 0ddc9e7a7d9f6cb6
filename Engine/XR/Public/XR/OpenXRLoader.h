#pragma once

#include "XR/OpenXRExtensionPlugin.h"

#include <cstdint>

// The OpenXR loader as the OpenXR layer uses it, for plug-ins that call runtime functions.
struct FOpenXRLoader
{
    using FVoidFunction = void (*)();

    // The loader's xrGetInstanceProcAddr: the OpenXR result code (negative on failure) and, on
    // success, the function in OutFunction (null otherwise). Cast it to the PFN_ type of Name.
    static int32_t GetInstanceProcAddr(XrInstance Instance, const char* Name, FVoidFunction& OutFunction);

    // True when an OpenXR runtime is selected: XR_RUNTIME_JSON names an existing file, or (when
    // it is not set) an active runtime manifest exists in the loader's configuration folders.
    static bool IsRuntimeSelected();
};
