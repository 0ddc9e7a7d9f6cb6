#pragma once

#include "World/ModuleInterface.h"
#include "XR/OpenXRExtensionPlugin.h"

#include <string>
#include <vector>

// The early module: it filters the command line before anyone reads it and, as an OpenXR
// extension plug-in, asks for the display-refresh-rate extension and sets the headset's rate to
// the highest one it offers that is not above 90.5 Hz after each session is created.
class FRBLEarlyModule final : public IModuleInterface, public IOpenXRExtensionPlugin
{
public:
    ~FRBLEarlyModule() override;
    // Runs the command-line filter, then registers the plug-in under "OpenXRExtension".
    void StartupModule() override;
    void ShutdownModule() override;

    // "RBLRefreshRate".
    std::string GetDisplayName() override;
    // Appends "XR_FB_display_refresh_rate"; true.
    bool GetOptionalExtensions(std::vector<std::string>& OutExtensions) override;
    void PostCreateInstance(XrInstance InInstance) override;
    // Requests the chosen refresh rate; nothing without an instance, the extension or a rate.
    void PostCreateSession(XrSession InSession) override;

private:
    // Null until the runtime's instance exists.
    XrInstance Instance = nullptr;
};

// Registers the module with the engine as the statically linked module "RBLEarly", loaded in the
// PostConfigInit phase (before the OpenXR instance, the renderer and every command-line reader).
void RBLRegisterEarlyModule();
