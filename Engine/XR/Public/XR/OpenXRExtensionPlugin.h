#pragma once

#include "World/ModularFeatures.h"

#include <string>
#include <vector>

// OpenXR handles, declared as the OpenXR headers declare them (no OpenXR include needed here).
typedef struct XrInstance_T* XrInstance;
typedef struct XrSession_T* XrSession;

// An OpenXR extension plug-in: a module that wants OpenXR extensions and hooks on the runtime's
// instance and sessions registers one under GetModularFeatureName(). The OpenXR layer asks every
// registered plug-in for its extensions when it creates its instance, so plug-ins register
// before that (in an early start-up step). A plug-in whose required extensions the runtime does
// not offer is left out; optional extensions are enabled only when offered.
class IOpenXRExtensionPlugin : public IModularFeature
{
public:
    ~IOpenXRExtensionPlugin() override = default;

    // "OpenXRExtension".
    static const FName& GetModularFeatureName();

    virtual std::string GetDisplayName() { return "OpenXRExtension"; }
    // Appends the extensions the plug-in cannot work without; true when it appended any.
    virtual bool GetRequiredExtensions(std::vector<std::string>& /*OutExtensions*/) { return false; }
    // Appends the extensions the plug-in uses when the runtime offers them; true when it appended any.
    virtual bool GetOptionalExtensions(std::vector<std::string>& /*OutExtensions*/) { return false; }
    // After the instance exists; the handle stays valid while the OpenXR layer lives.
    virtual void PostCreateInstance(XrInstance /*Instance*/) {}
    // After each session is created, before it begins.
    virtual void PostCreateSession(XrSession /*Session*/) {}
};
