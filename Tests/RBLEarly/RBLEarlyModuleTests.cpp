// The early module's refresh-rate plug-in against the fake OpenXR runtime, through the real loader.

#include "FakeXRRuntimeControl.h"
#include "RBLEarlyModule.h"

#include "Core/CommandLine.h"
#include "World/ModularFeatures.h"
#include "World/ModuleManager.h"
#include "XR/XRModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Drives the refresh-rate module against a fake runtime: a test sets what the runtime offers,
// starts the module and then the XR module, and reads back what the runtime was asked for. Two
// tests differ: one queries the module's interface without starting it, and the last loads it
// through the module manager's phases. The XR module, module manager and command line are
// process-wide, so the fixture resets them around each test, and teardown ends by checking that no
// XR instance is left alive.
class RBLEarlyModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FXRModule::Shutdown();
        // The final 1 overwrites a value already in the environment, so the loader picks the fake
        // runtime even on a machine with a real one configured.
        setenv("XR_RUNTIME_JSON", RBL_FAKE_XR_MANIFEST, 1);
        RBLFakeXRReset();
        SavedCommandLine = FCommandLine::Get();
        FCommandLine::ResetStartupFilterRun();
    }

    void TearDown() override
    {
        FXRModule::Shutdown();
        FModuleManager::Get().ResetForTests();
        FCommandLine::SetStartupFilter(nullptr);
        FCommandLine::ResetStartupFilterRun();
        FCommandLine::Set(SavedCommandLine);
        EXPECT_EQ(RBLFakeXRGetLiveInstanceCount(), 0);
    }

    // The rates requested when a runtime offering Offered starts a session with the module loaded.
    static std::vector<float> RequestsFor(const std::vector<float>& Offered)
    {
        // SetUp runs once per test, but the caller loops over several cases, so each case has to
        // clear the requests of the one before.
        RBLFakeXRReset();
        RBLFakeXRSetRefreshRates(Offered.data(), static_cast<uint32_t>(Offered.size()));
        FRBLEarlyModule Module;
        // The module starts before the XR module, so its plug-in is in place when the runtime
        // session is set up; teardown below goes in reverse.
        Module.StartupModule();
        FXRModule::Startup();
        EXPECT_TRUE(FXRModule::IsHMDEnabled());
        std::vector<float> Requests;
        for (uint32_t i = 0; i < RBLFakeXRGetRefreshRateRequestCount(); ++i)
        {
            Requests.push_back(RBLFakeXRGetRefreshRateRequest(i));
        }
        FXRModule::Shutdown();
        Module.ShutdownModule();
        return Requests;
    }

    std::string SavedCommandLine;
};
} // namespace

TEST_F(RBLEarlyModule, RequestsTheHighestRateNotAbove90_5)
{
    struct FCase
    {
        std::vector<float> Offered;
        std::vector<float> Requested;
    };
    // 90.5 itself is allowed, as the second row shows. With only 120 and 144 on offer nothing is
    // requested, rather than the lowest rate. The last row is unsorted and lists 90 twice, yet
    // gives one request.
    const FCase Cases[] = {
        {{72.0f, 80.0f, 90.0f, 120.0f}, {90.0f}}, {{60.0f, 90.5f, 120.0f}, {90.5f}}, {{120.0f, 144.0f}, {}}, {{}, {}},
        {{90.0f, 60.0f, 72.0f, 90.0f}, {90.0f}},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RequestsFor(Case.Offered), Case.Requested) << "offered " << Case.Offered.size() << " rates";
    }
}

TEST_F(RBLEarlyModule, RuntimeWithoutTheExtensionStillStarts)
{
    const char* Extensions[] = {"XR_MND_headless", "XR_EXT_hand_tracking"};
    RBLFakeXRSetExtensions(Extensions, 2);
    // Rates are on offer all the same, so the zero counts below come from the missing extension
    // and not from an empty list.
    const float Rates[] = {72.0f, 90.0f};
    RBLFakeXRSetRefreshRates(Rates, 2);
    FRBLEarlyModule Module;
    Module.StartupModule();
    FXRModule::Startup();
    EXPECT_TRUE(FXRModule::IsHMDEnabled());
    EXPECT_EQ(RBLFakeXRGetLiveInstanceCount(), 1);
    // Enabling an extension the runtime does not list would make instance creation fail.
    for (uint32_t i = 0; i < RBLFakeXRGetEnabledExtensionCount(); ++i)
    {
        EXPECT_STRNE(RBLFakeXRGetEnabledExtension(i), "XR_FB_display_refresh_rate");
    }
    EXPECT_EQ(RBLFakeXRGetRefreshRateEnumerateCount(), 0u);
    EXPECT_EQ(RBLFakeXRGetRefreshRateRequestCount(), 0u);
    // Not even looked up: under an API layer the lookup may succeed with an entry that crashes.
    EXPECT_EQ(RBLFakeXRGetDisabledExtensionLookupCount(), 0u);
    FXRModule::Shutdown();
    Module.ShutdownModule();
}

TEST_F(RBLEarlyModule, ExtensionInterface)
{
    FRBLEarlyModule Module;
    EXPECT_EQ(Module.GetDisplayName(), "RBLRefreshRate");
    EXPECT_FALSE(Module.IsGameModule());
    std::vector<std::string> Required;
    EXPECT_FALSE(Module.GetRequiredExtensions(Required));
    EXPECT_TRUE(Required.empty());
    // The list starts with another plug-in's entry to show that the module appends and does not
    // overwrite.
    std::vector<std::string> Optional = {"XR_KHR_other"};
    EXPECT_TRUE(Module.GetOptionalExtensions(Optional));
    EXPECT_EQ(Optional, (std::vector<std::string>{"XR_KHR_other", "XR_FB_display_refresh_rate"}));
    // No instance yet: a session changes nothing.
    Module.PostCreateSession(nullptr);
}

TEST_F(RBLEarlyModule, LoadsEarlyFiltersAndRegistersItsPlugin)
{
    const FName& Feature = IOpenXRExtensionPlugin::GetModularFeatureName();
    FCommandLine::Set("L_MainMenu -vr -RBLAutoPlay -ResX=1280");
    RBLRegisterEarlyModule();
    EXPECT_TRUE(FModuleManager::Get().IsModuleRegistered("RBLEarly"));
    // Loading the Default phase first proves that the module is tied to the earlier phase, not
    // merely loaded by whichever phase comes first.
    FModuleManager::Get().LoadModulesForPhase(ELoadingPhase::Default);
    EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded("RBLEarly"));

    FModuleManager::Get().LoadModulesForPhase(ELoadingPhase::PostConfigInit);
    ASSERT_TRUE(FModuleManager::Get().IsModuleLoaded("RBLEarly"));
    EXPECT_NE(dynamic_cast<FRBLEarlyModule*>(FModuleManager::Get().GetModule("RBLEarly")), nullptr);
    // The map name and -RBLAutoPlay are gone; each kept switch has a space before it.
    EXPECT_EQ(FCommandLine::Get(), " -vr -ResX=1280");
    EXPECT_EQ(IModularFeatures::Get().GetModularFeatureImplementationCount(Feature), 1);

    // The filter runs once per process: a later command line (the automation runner's) stays.
    FCommandLine::Set("-RBLAutoPlay");
    EXPECT_FALSE(FCommandLine::RunStartupFilter());
    EXPECT_EQ(FCommandLine::Get(), "-RBLAutoPlay");

    FModuleManager::Get().ShutdownModules();
    EXPECT_EQ(IModularFeatures::Get().GetModularFeatureImplementationCount(Feature), 0);
}
