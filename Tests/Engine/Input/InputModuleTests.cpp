/*
 * Runs input through whole engine frames: events are injected into the input application,
 * Loop.Tick polls them, and the results are read back for a player controller. The fixture starts
 * the input module before the engine loop and takes the two down in the reverse order. A quit
 * request set on the input application travels the same way and reaches the engine within a frame.
 */
#include "Input/InputApplication.h"
#include "Input/InputModule.h"
#include "Input/Keys.h"
#include "Input/PlayerControllerInput.h"
#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/PlayerController.h"
#include "World/Url.h"
#include "World/World.h"

#include <gtest/gtest.h>

namespace
{
// An engine with an empty level and the input module without the platform.
class InputModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FInputModule::Startup(false);
        std::string Error;
        // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can use Player
        // without checking it again.
        ASSERT_TRUE(Loop.Init(FEngineLoopParams(), Error)) << Error;
        FMapData Map;
        Map.PackagePath = "/Game/Tests/InputTest";
        // The controller is looked up in the current world, so a map has to be open first, even an
        // empty one.
        ASSERT_TRUE(GEngine->BrowseMapData(Map, FURL(), Error)) << Error;
        Player = GEngine->GetCurrentWorld()->GetFirstPlayerController();
        ASSERT_NE(Player, nullptr);
    }
    void TearDown() override
    {
        Loop.Exit();
        FInputModule::Shutdown();
    }

    FEngineLoop Loop;
    // Taken from the world in SetUp and not deleted by the fixture.
    APlayerController* Player = nullptr;
};
} // namespace

// The engine's frame polls the input: an injected press is pressed in exactly the next frame and
// down until its release.
TEST_F(InputModuleTest, EngineFramesPollInjectedKeys)
{
    FInputApplication& App = FInputApplication::Get();
    App.InjectKey(EKeys::OculusTouch_Right_Trigger_Click, true);
    App.InjectAxis(EKeys::OculusTouch_Right_Grip_Axis, 0.61f);
    App.InjectMouseDelta(2.0f, -1.0f);
    Loop.Tick();
    EXPECT_TRUE(FPlayerControllerInput::WasInputKeyJustPressed(Player, EKeys::OculusTouch_Right_Trigger_Click));
    EXPECT_TRUE(FPlayerControllerInput::IsInputKeyDown(Player, EKeys::OculusTouch_Right_Trigger_Click));
    EXPECT_FLOAT_EQ(FPlayerControllerInput::GetInputAnalogKeyState(Player, EKeys::OculusTouch_Right_Grip_Axis), 0.61f);
    float X = 0.0f;
    float Y = 0.0f;
    FPlayerControllerInput::GetInputMouseDelta(Player, X, Y);
    EXPECT_FLOAT_EQ(X, 2.0f);
    EXPECT_FLOAT_EQ(Y, -1.0f);

    Loop.Tick();
    EXPECT_FALSE(FPlayerControllerInput::WasInputKeyJustPressed(Player, EKeys::OculusTouch_Right_Trigger_Click));
    EXPECT_TRUE(FPlayerControllerInput::IsInputKeyDown(Player, EKeys::OculusTouch_Right_Trigger_Click));
    // X and Y still hold 2.0 and -1.0 from the read before, so a zero here shows that the call
    // wrote to them.
    FPlayerControllerInput::GetInputMouseDelta(Player, X, Y);
    EXPECT_EQ(X, 0.0f);

    App.InjectKey(EKeys::OculusTouch_Right_Trigger_Click, false);
    Loop.Tick();
    EXPECT_FALSE(FPlayerControllerInput::IsInputKeyDown(Player, EKeys::OculusTouch_Right_Trigger_Click));
    EXPECT_TRUE(FPlayerControllerInput::WasInputKeyJustReleased(Player, EKeys::OculusTouch_Right_Trigger_Click));
}

TEST_F(InputModuleTest, NoControllerReadsReleased)
{
    FInputApplication::Get().InjectKey(EKeys::SpaceBar, true);
    Loop.Tick();
    // Reading through the real controller first proves that the key is down, so the false below
    // can only come from the null controller.
    EXPECT_TRUE(FPlayerControllerInput::IsInputKeyDown(Player, EKeys::SpaceBar));
    EXPECT_FALSE(FPlayerControllerInput::IsInputKeyDown(nullptr, EKeys::SpaceBar));
    EXPECT_EQ(FPlayerControllerInput::GetInputAnalogKeyState(nullptr, EKeys::SpaceBar), 0.0f);
    // Starting from 5.0 shows that the outputs are set to zero for a null controller and not left
    // untouched.
    float X = 5.0f;
    float Y = 5.0f;
    FPlayerControllerInput::GetInputMouseDelta(nullptr, X, Y);
    EXPECT_EQ(X, 0.0f);
    EXPECT_EQ(Y, 0.0f);
}

TEST_F(InputModuleTest, PlatformQuitRequestAsksTheEngineToQuit)
{
    FInputApplication::Get().SetQuitRequested(true);
    Loop.Tick();
    EXPECT_TRUE(GEngine->IsExitRequested());
}
