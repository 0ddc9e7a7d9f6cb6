/*
 * Filters the command line at startup, then offers itself to the engine as an OpenXR plug-in that
 * picks the headset's refresh rate. RBLRegisterEarlyModule hands the engine a factory for the
 * module, and StartupModule publishes the object under the feature name. The OpenXR side depends
 * on order: PostCreateInstance stores the handle that PostCreateSession needs for its extension
 * check and function lookups.
 */
#include "RBLEarlyModule.h"

#include "RBLFilterCommandLine.h"

#include "Core/CommandLine.h"
#include "World/ModularFeatures.h"
#include "World/ModuleManager.h"
#include "XR/OpenXRLoader.h"

#include <openxr/openxr.h>

#include <memory>

namespace
{
const FName& OpenXRFeatureName()
{
    static const FName Name("OpenXRExtension");
    return Name;
}

// Rates above this are never asked for.
constexpr float MaxRefreshRate = 90.5f;
} // namespace

FRBLEarlyModule::~FRBLEarlyModule() = default;

void FRBLEarlyModule::StartupModule()
{
    // The engine runs the installed filter once per process.
    FCommandLine::SetStartupFilter(&RBLFilterCommandLine);
    FCommandLine::RunStartupFilter();
    // The cast selects the IOpenXRExtensionPlugin base, whose address can differ from this under
    // multiple inheritance. ShutdownModule must pass the same cast pointer to take out what was
    // registered here.
    IModularFeatures::Get().RegisterModularFeature(OpenXRFeatureName(), static_cast<IOpenXRExtensionPlugin*>(this));
}

void FRBLEarlyModule::ShutdownModule()
{
    IModularFeatures::Get().UnregisterModularFeature(OpenXRFeatureName(), static_cast<IOpenXRExtensionPlugin*>(this));
}

std::string FRBLEarlyModule::GetDisplayName()
{
    return "RBLRefreshRate";
}

bool FRBLEarlyModule::GetOptionalExtensions(std::vector<std::string>& OutExtensions)
{
    OutExtensions.push_back(XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME);
    return true;
}

void FRBLEarlyModule::PostCreateInstance(XrInstance InInstance)
{
    Instance = InInstance;
}

void FRBLEarlyModule::PostCreateSession(XrSession InSession)
{
    // Without the extension there is nothing to look up: a lookup through an API layer may
    // succeed with an entry that leads nowhere.
    if (Instance == nullptr || !FOpenXRLoader::IsExtensionEnabled(Instance, XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME))
    {
        return;
    }
    FOpenXRLoader::FVoidFunction Enumerate = nullptr;
    FOpenXRLoader::FVoidFunction Request = nullptr;
    if (FOpenXRLoader::GetInstanceProcAddr(Instance, "xrEnumerateDisplayRefreshRatesFB", Enumerate) < 0 ||
        Enumerate == nullptr)
    {
        return;
    }
    if (FOpenXRLoader::GetInstanceProcAddr(Instance, "xrRequestDisplayRefreshRateFB", Request) < 0 ||
        Request == nullptr)
    {
        return;
    }
    const auto EnumerateRates = reinterpret_cast<PFN_xrEnumerateDisplayRefreshRatesFB>(Enumerate);
    const auto RequestRate = reinterpret_cast<PFN_xrRequestDisplayRefreshRateFB>(Request);

    uint32_t Count = 0;
    // OpenXR's two-call pattern: a capacity of 0 asks only for the count, and the second call
    // fills an array of that size.
    if (XR_FAILED(EnumerateRates(InSession, 0, &Count, nullptr)) || Count == 0)
    {
        return;
    }
    std::vector<float> Rates(Count, 0.0f);
    if (XR_FAILED(EnumerateRates(InSession, Count, &Count, Rates.data())))
    {
        return;
    }
    // Starting from 0 means rates of 0 or below never win. Offered 72, 80, 90 and 120, the loop
    // ends at 90; offered only 120, Best stays 0 and nothing is requested.
    float Best = 0.0f;
    for (float Rate : Rates)
    {
        if (Rate <= MaxRefreshRate && Rate > Best)
        {
            Best = Rate;
        }
    }
    if (Best > 0.0f)
    {
        RequestRate(InSession, Best);
    }
}

void RBLRegisterEarlyModule()
{
    FModuleManager::Get().RegisterStaticModule("RBLEarly", ELoadingPhase::PostConfigInit,
                                               [] { return std::make_unique<FRBLEarlyModule>(); });
}
