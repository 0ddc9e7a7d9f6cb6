/*
 * Brings up the audio module, an engine loop and a map with nothing but a package path around each
 * test, so the body starts with World set. Derived fixtures pick the device and the step length
 * through the two virtual getters, which SetUp reads before the loop starts.
 */
#pragma once

#include "Audio/AudioModule.h"
#include "World/AssetRegistry.h"
#include "World/Engine.h"
#include "World/EngineHooks.h"
#include "World/EngineLoop.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/Url.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace AudioTest
{
// An engine with an empty level and the audio module on a device of the given kind.
class FAudioWorldTest : public ::testing::Test
{
protected:
    virtual EAudioDeviceKind GetDeviceKind() const { return EAudioDeviceKind::Offline; }
    // Seconds per engine frame (fixed step).
    virtual double GetFixedDeltaSeconds() const { return 1.0 / 90.0; }

    void SetUp() override
    {
        FAudioModule::Startup(GetDeviceKind());
        std::string Error;
        FEngineLoopParams Params;
        Params.FixedDeltaSeconds = GetFixedDeltaSeconds();
        ASSERT_TRUE(Loop.Init(Params, Error)) << Error;
        FMapData Map;
        Map.PackagePath = "/Game/Tests/AudioTest";
        ASSERT_TRUE(GEngine->BrowseMapData(Map, FURL(), Error)) << Error;
        World = GEngine->GetCurrentWorld();
        ASSERT_NE(World, nullptr);
    }

    // gtest calls this even when an ASSERT in SetUp failed, so Loop.Exit can follow an Init that
    // did not succeed. The order is the reverse of SetUp: the loop ends before the audio module it
    // was started on.
    void TearDown() override
    {
        Loop.Exit();
        FAudioModule::Shutdown();
        FAssetRegistry::ResetForTests();
    }

    FAudioMixer& Mixer() { return FAudioDevice::GetMain()->GetMixer(); }

    FEngineLoop Loop;
    UWorld* World = nullptr;
};
} // namespace AudioTest
