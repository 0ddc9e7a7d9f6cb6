// The OpenXR layer against the fake runtime, through Debian's real loader.

#include "FakeXRRuntimeControl.h"

#include "Core/CommandLine.h"
#include "Core/Log.h"
#include "Input/InputApplication.h"
#include "Input/Key.h"
#include "World/ModularFeatures.h"
#include "XR/OpenXRExtensionPlugin.h"
#include "XR/XRModule.h"

#include <gtest/gtest.h>
#include <openxr/openxr.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Runs the XR module against the fake runtime: a test sets the fake up, starts FXRModule, and
// reads the outcome through IXRTrackingSystem, the player input or the fake's own logs. Poses and
// inputs are set before a BeginFrame, so that frame picks them up. The fake holds one state for
// the whole process, so the fixture resets it between tests. Engine positions are centimetres with
// X ahead, Y right and Z up, so an OpenXR (x, y, z) in metres is expected as (-100z, 100x, 100y).
// One test leaves the module out and checks the fake's binding rules directly.
constexpr int32_t StageSpace = 3; // XR_REFERENCE_SPACE_TYPE_STAGE
constexpr int32_t LocalSpace = 2; // XR_REFERENCE_SPACE_TYPE_LOCAL

class OpenXRRuntime : public ::testing::Test
{
protected:
    // The module goes down first, so the fake is not reset under a live session. The manifest path
    // is set anew for each test because NoRuntimeMeansFlatScreen points it elsewhere.
    void SetUp() override
    {
        FXRModule::Shutdown();
        setenv("XR_RUNTIME_JSON", RBL_FAKE_XR_MANIFEST, 1);
        RBLFakeXRReset();
    }

    // Every test is also a leak check: once the module is down, no session or instance may be left
    // in the runtime, including those a test made itself.
    void TearDown() override
    {
        FXRModule::Shutdown();
        EXPECT_EQ(RBLFakeXRGetLiveSessionCount(), 0);
        EXPECT_EQ(RBLFakeXRGetLiveInstanceCount(), 0);
    }

    // Whatever the frame should see must be set on the fake before this call. The result is null
    // when no XR system came up, so callers assert on it first. The frame is already ended on
    // return, and the tests read poses and keys after that.
    static IXRTrackingSystem* StartAndRunFrame()
    {
        FXRModule::Startup();
        FXRModule::BeginFrame();
        FXRModule::EndFrame();
        return FXRModule::Get();
    }

    // Reads what the last created instance enabled, which can be less than what the runtime
    // offers.
    static std::vector<std::string> EnabledExtensions()
    {
        std::vector<std::string> Names;
        for (uint32_t i = 0; i < RBLFakeXRGetEnabledExtensionCount(); ++i)
        {
            Names.emplace_back(RBLFakeXRGetEnabledExtension(i));
        }
        return Names;
    }

    static bool Has(const std::vector<std::string>& Names, const std::string& Name)
    {
        return std::find(Names.begin(), Names.end(), Name) != Names.end();
    }

    // This replaces the whole default offer, so a test must name everything it still needs. With
    // {"XR_MND_headless"} alone, for example, hand tracking is gone.
    static void SetExtensions(std::initializer_list<const char*> Names)
    {
        const std::vector<const char*> List(Names);
        RBLFakeXRSetExtensions(List.data(), static_cast<uint32_t>(List.size()));
    }
};

// Rotation about OpenXR's +Y (up) by Degrees: positive turns the view to the left.
void XrYaw(double Degrees, float* Out)
{
    // A quaternion holds the sine and cosine of half the angle, hence the division by 360 and not
    // 180. For 90 degrees Half is about 0.785 and the result is (0, 0.7071, 0, 0.7071).
    const double Half = Degrees * 3.14159265358979323846 / 360.0;
    Out[0] = 0.0f;
    Out[1] = static_cast<float>(std::sin(Half));
    Out[2] = 0.0f;
    Out[3] = static_cast<float>(std::cos(Half));
}

// Rotation about OpenXR's +X (right) by Degrees: positive tilts the view up.
void XrPitch(double Degrees, float* Out)
{
    // The half angle again, now on the x component: 30 degrees gives about (0.2588, 0, 0, 0.9659).
    const double Half = Degrees * 3.14159265358979323846 / 360.0;
    Out[0] = static_cast<float>(std::sin(Half));
    Out[1] = 0.0f;
    Out[2] = 0.0f;
    Out[3] = static_cast<float>(std::cos(Half));
}

// The default tolerance is a thousandth of a centimetre. Poses enter the fake as floats, so exact
// equality with the double constants cannot be expected.
void ExpectNear(const FVector& Actual, const FVector& Expected, double Tolerance = 1e-3)
{
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

// A plug-in that asks for the extension names a test gives it and records the handles it receives.
// Handles still null and a count of zero mean it was never called back. It must be unregistered
// before it goes out of scope, since it is registered by address.
class FRecordingPlugin final : public IOpenXRExtensionPlugin
{
public:
    std::vector<std::string> Required;
    std::vector<std::string> Optional;
    XrInstance Instance = nullptr;
    XrSession Session = nullptr;
    int SessionCalls = 0;

    // Appends to Out and leaves what is already there. The return value says whether this plug-in
    // asked for anything.
    bool GetRequiredExtensions(std::vector<std::string>& Out) override
    {
        Out.insert(Out.end(), Required.begin(), Required.end());
        return !Required.empty();
    }
    bool GetOptionalExtensions(std::vector<std::string>& Out) override
    {
        Out.insert(Out.end(), Optional.begin(), Optional.end());
        return !Optional.empty();
    }
    void PostCreateInstance(XrInstance InInstance) override { Instance = InInstance; }
    void PostCreateSession(XrSession InSession) override
    {
        Session = InSession;
        // Counted as well as stored, so a second call for the same session would show.
        ++SessionCalls;
    }
};
} // namespace

TEST_F(OpenXRRuntime, NoRuntimeMeansFlatScreen)
{
    // With a manifest that does not exist the loader finds no runtime, and instance creation fails
    // before the fake is reached.
    setenv("XR_RUNTIME_JSON", "/nonexistent/rbl/no_runtime.json", 1);
    FXRModule::Startup();
    EXPECT_EQ(FXRModule::Get(), nullptr);
    EXPECT_FALSE(FXRModule::IsHMDEnabled());
    // Frame calls must be harmless with no XR system, because the game loop need not know whether
    // a headset is there.
    FXRModule::BeginFrame();
    FXRModule::EndFrame();
    // Still zero from the reset in SetUp, as the fake never saw an instance being created.
    EXPECT_EQ(RBLFakeXRGetEnabledExtensionCount(), 0u);
}

TEST_F(OpenXRRuntime, NoHmdSwitchKeepsTheHeadsetOut)
{
    // A copy is kept because Set replaces the command line. It is put back straight after Startup,
    // the only call here that should see the switch.
    const std::string Saved = FCommandLine::Get();
    FCommandLine::Set(" -windowed -NOHMD");
    FXRModule::Startup();
    FCommandLine::Set(Saved);
    EXPECT_EQ(FXRModule::Get(), nullptr);
    EXPECT_EQ(RBLFakeXRGetLiveInstanceCount(), 0);
}

TEST_F(OpenXRRuntime, HeadlessSessionBeginsAtStartup)
{
    // No frame is run in this test: the session must already exist and have begun when Startup
    // returns.
    FXRModule::Startup();
    ASSERT_NE(FXRModule::Get(), nullptr);
    EXPECT_TRUE(FXRModule::IsHMDEnabled());
    EXPECT_EQ(FXRModule::Get()->GetSystemName(), "RBL Fake Headset");
    EXPECT_EQ(RBLFakeXRGetLiveSessionCount(), 1);
    EXPECT_EQ(RBLFakeXRGetBeginSessionCount(), 1);
    const auto Enabled = EnabledExtensions();
    EXPECT_TRUE(Has(Enabled, "XR_MND_headless"));
    EXPECT_TRUE(Has(Enabled, "XR_EXT_hand_tracking"));
    // Only a plug-in asks for the refresh-rate extension.
    EXPECT_FALSE(Has(Enabled, "XR_FB_display_refresh_rate"));
}

TEST_F(OpenXRRuntime, FailuresFallBackToFlatScreen)
{
    struct FCase
    {
        const char* What;
        bool bFailInstance;
        bool bFailSession;
        bool bHeadless;
    };
    // The first two cases make the fake refuse a call. The third refuses nothing but offers
    // neither headless sessions nor OpenGL, so there is no way to make a session.
    const FCase Cases[] = {
        {"instance refused", true, false, true},
        {"session refused", false, true, true},
        {"no headless sessions and no renderer", false, false, false},
    };
    for (const FCase& Case : Cases)
    {
        // Clears the failure flags of the case before, so each case tests one cause alone.
        RBLFakeXRReset();
        RBLFakeXRSetFailInstance(Case.bFailInstance);
        RBLFakeXRSetFailSession(Case.bFailSession);
        if (!Case.bHeadless)
        {
            SetExtensions({"XR_FB_display_refresh_rate", "XR_EXT_hand_tracking"});
        }
        FXRModule::Startup();
        EXPECT_EQ(FXRModule::Get(), nullptr) << Case.What;
        EXPECT_FALSE(FXRModule::IsHMDEnabled()) << Case.What;
        // Checked before the Shutdown below, so Startup itself has to clean up. In the "session
        // refused" case an instance was already made and must have been destroyed again.
        EXPECT_EQ(RBLFakeXRGetLiveInstanceCount(), 0) << Case.What;
        EXPECT_EQ(RBLFakeXRGetLiveSessionCount(), 0) << Case.What;
        FXRModule::Shutdown();
    }
}

TEST_F(OpenXRRuntime, FloorOriginUsesTheStageOrLocalSpace)
{
    FXRModule::Startup();
    ASSERT_NE(FXRModule::Get(), nullptr);
    EXPECT_EQ(FXRModule::Get()->GetTrackingOrigin(), EHMDTrackingOrigin::Floor);
    EXPECT_EQ(RBLFakeXRGetLastReferenceSpaceType(), StageSpace);
    FXRModule::Get()->SetTrackingOrigin(EHMDTrackingOrigin::Eye);
    // No frame runs between the two lines, so the new reference space has to be created inside
    // SetTrackingOrigin.
    EXPECT_EQ(RBLFakeXRGetLastReferenceSpaceType(), LocalSpace);
    FXRModule::Shutdown();

    RBLFakeXRReset();
    // This must come after the reset, which brings the STAGE space back. The default floor origin
    // then has to make do with LOCAL.
    RBLFakeXRSetStageSpace(0);
    FXRModule::Startup();
    ASSERT_NE(FXRModule::Get(), nullptr);
    EXPECT_EQ(RBLFakeXRGetLastReferenceSpaceType(), LocalSpace);
}

TEST_F(OpenXRRuntime, HeadPoseInTheEngineFrame)
{
    float Yaw[4];
    XrYaw(90.0, Yaw);
    // In engine terms this is X = 0.5 m ahead, Y = 0.1 m right and Z = 1.6 m up, times 100.
    const float Position[3] = {0.1f, 1.6f, -0.5f};
    RBLFakeXRSetHeadPose(Yaw, Position);
    IXRTrackingSystem* XR = StartAndRunFrame();
    ASSERT_NE(XR, nullptr);

    FQuat Orientation;
    FVector Location;
    ASSERT_TRUE(XR->GetCurrentPose(Orientation, Location));
    // Half a metre ahead, 10 cm right, 1.6 m up; turned left, the view looks along -Y.
    ExpectNear(Location, FVector(50.0, 10.0, 160.0));
    ExpectNear(Orientation.RotateVector(FVector(1, 0, 0)), FVector(0, -1, 0));
    // Up must stay up under a yaw. A conversion with a swapped axis could pass the forward check
    // alone.
    ExpectNear(Orientation.RotateVector(FVector(0, 0, 1)), FVector(0, 0, 1));

    float Pitch[4];
    XrPitch(30.0, Pitch);
    RBLFakeXRSetHeadPose(Pitch, Position);
    // The new head pose needs a new frame to arrive. This time it is read between BeginFrame and
    // EndFrame, where the game itself would use it.
    FXRModule::BeginFrame();
    ASSERT_TRUE(XR->GetCurrentPose(Orientation, Location));
    // The angle is 30 degrees in radians, so the view points along about (0.866, 0, 0.5), ahead
    // and upward.
    ExpectNear(Orientation.RotateVector(FVector(1, 0, 0)), FVector(std::cos(0.5235987756), 0, std::sin(0.5235987756)));
    FXRModule::EndFrame();
}

TEST_F(OpenXRRuntime, EyesSitEitherSideOfTheHead)
{
    float Yaw[4];
    // The head is turned so that the test can tell a head-relative offset from one in tracking
    // space. Unrotated, the left eye would come out near (-2.06, -2.45, 0) and not (0, -3.2, 0).
    XrYaw(40.0, Yaw);
    const float Position[3] = {0.0f, 1.7f, 0.0f};
    RBLFakeXRSetHeadPose(Yaw, Position);
    RBLFakeXRSetEyeSeparation(0.064f);
    IXRTrackingSystem* XR = StartAndRunFrame();
    ASSERT_NE(XR, nullptr);
    ASSERT_EQ(XR->GetViewCount(), 2);

    FQuat Orientation;
    FVector Offset;
    ASSERT_TRUE(XR->GetRelativeEyePose(0, Orientation, Offset));
    // Half of the 64 mm separation is 3.2 cm, and left is negative Y.
    ExpectNear(Offset, FVector(0.0, -3.2, 0.0));
    EXPECT_TRUE(Orientation.Equals(FQuat::Identity, 1e-4));
    ASSERT_TRUE(XR->GetRelativeEyePose(1, Orientation, Offset));
    ExpectNear(Offset, FVector(0.0, 3.2, 0.0));
    // There are two views, so index 2 is the first one out of range and must be refused.
    EXPECT_FALSE(XR->GetRelativeEyePose(2, Orientation, Offset));
}

TEST_F(OpenXRRuntime, ControllerAimAndGripPoses)
{
    float Yaw[4];
    XrYaw(-90.0, Yaw);
    const float Aim[3] = {0.2f, 1.0f, -0.3f};
    const float Grip[3] = {-0.2f, 0.9f, -0.25f};
    const float Identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Only right aim and left grip are given poses. The other two stay untracked, which the last
    // two checks rely on.
    RBLFakeXRSetControllerPose(1, 0, Yaw, Aim, 1);
    RBLFakeXRSetControllerPose(0, 1, Identity, Grip, 1);
    IXRTrackingSystem* XR = StartAndRunFrame();
    ASSERT_NE(XR, nullptr);

    FQuat Orientation;
    FVector Location;
    ASSERT_TRUE(XR->GetControllerPose(EControllerHand::Right, EXRControllerPose::Aim, Orientation, Location));
    ExpectNear(Location, FVector(30.0, 20.0, 100.0));
    ExpectNear(Orientation.RotateVector(FVector(1, 0, 0)), FVector(0, 1, 0)); // turned right
    ASSERT_TRUE(XR->GetControllerPose(EControllerHand::Left, EXRControllerPose::Grip, Orientation, Location));
    ExpectNear(Location, FVector(25.0, -20.0, 90.0));
    // Tracking is per hand and per pose: a tracked aim must not make the same hand's grip valid,
    // nor the other way round.
    EXPECT_FALSE(XR->GetControllerPose(EControllerHand::Right, EXRControllerPose::Grip, Orientation, Location));
    EXPECT_FALSE(XR->GetControllerPose(EControllerHand::Left, EXRControllerPose::Aim, Orientation, Location));
}

TEST_F(OpenXRRuntime, TouchControllerInputsBecomeKeys)
{
    RBLFakeXRSetInput("/user/hand/right/input/trigger/value", 0.7f);
    RBLFakeXRSetInput("/user/hand/left/input/x/click", 1.0f);
    RBLFakeXRSetInput("/user/hand/right/input/thumbstick/x", -0.5f);
    RBLFakeXRSetInput("/user/hand/left/input/squeeze/value", 0.3f);
    IXRTrackingSystem* XR = StartAndRunFrame();
    ASSERT_NE(XR, nullptr);

    struct FKeyCase
    {
        const char* Key;
        bool bDown;
        float Value;
    };
    // An axis key counts as down as soon as it is off zero, in either direction, as the stick at
    // -0.5 and the grip at 0.3 show. The trigger and grip click keys come from the analog value,
    // since the touch profile has no click path for them: 0.7 on the trigger clicks, 0.3 on the
    // grip does not. A click reports 1.0, not the amount of pull.
    const FKeyCase Cases[] = {
        {"OculusTouch_Right_Trigger_Axis", true, 0.7f}, {"OculusTouch_Right_Trigger_Click", true, 1.0f},
        {"OculusTouch_Left_X_Click", true, 1.0f},       {"OculusTouch_Right_Thumbstick_X", true, -0.5f},
        {"OculusTouch_Left_Grip_Axis", true, 0.3f},     {"OculusTouch_Left_Grip_Click", false, 0.0f},
        {"OculusTouch_Right_A_Click", false, 0.0f},     {"OculusTouch_Left_Trigger_Axis", false, 0.0f},
    };
    for (const FKeyCase& Case : Cases)
    {
        bool bDown = false;
        float Value = 0.0f;
        ASSERT_TRUE(XR->GetKeyState(Case.Key, bDown, Value)) << Case.Key;
        EXPECT_EQ(bDown, Case.bDown) << Case.Key;
        EXPECT_FLOAT_EQ(Value, Case.Value) << Case.Key;
    }
    // Both start out set, so the checks below prove that an unknown key clears the outputs and
    // does not just leave them alone.
    bool bDown = true;
    float Value = 1.0f;
    EXPECT_FALSE(XR->GetKeyState("SpaceBar", bDown, Value));
    EXPECT_FALSE(bDown);
    EXPECT_EQ(Value, 0.0f);
}

TEST_F(OpenXRRuntime, KeysReachThePlayerInput)
{
    // The input application has to exist before the XR frames run, because the controller keys end
    // up in its player input.
    FInputApplication::Create(false);
    FXRModule::Startup();
    ASSERT_NE(FXRModule::Get(), nullptr);
    FPlayerInput& Input = FInputApplication::Get().GetPlayerInput();
    const FKey Click("OculusTouch_Right_Trigger_Click");
    const FKey Axis("OculusTouch_Right_Trigger_Axis");

    RBLFakeXRSetInput("/user/hand/right/input/trigger/value", 0.8f);
    // BeginFrame fetches the controller state and Tick passes it to the player input, so they run
    // in this order before the keys are read.
    FXRModule::BeginFrame();
    FInputApplication::Get().Tick(0.0f);
    EXPECT_TRUE(Input.IsInputKeyDown(Click));
    EXPECT_TRUE(Input.WasInputKeyJustPressed(Click));
    EXPECT_FLOAT_EQ(Input.GetInputAnalogKeyState(Axis), 0.8f);
    FXRModule::EndFrame();

    // The trigger has not moved: the key stays down, but the press belongs to the frame before and
    // must not be reported twice.
    FXRModule::BeginFrame();
    FInputApplication::Get().Tick(0.0f);
    EXPECT_TRUE(Input.IsInputKeyDown(Click));
    EXPECT_FALSE(Input.WasInputKeyJustPressed(Click));
    FXRModule::EndFrame();

    // The runtime ends the session: play goes flat and the held keys are released.
    RBLFakeXRRequestSessionExit();
    // The trigger is still at 0.8 in the fake, so the keys can only come up because the session
    // ended. One BeginFrame must be enough to notice the request, destroy the session and turn the
    // headset off.
    FXRModule::BeginFrame();
    FInputApplication::Get().Tick(0.0f);
    EXPECT_FALSE(FXRModule::IsHMDEnabled());
    EXPECT_EQ(RBLFakeXRGetLiveSessionCount(), 0);
    EXPECT_FALSE(Input.IsInputKeyDown(Click));
    EXPECT_FLOAT_EQ(Input.GetInputAnalogKeyState(Axis), 0.0f);
    FXRModule::EndFrame();
    // Taken down in the reverse order of creation. TearDown calls Shutdown once more, which must
    // do nothing further.
    FXRModule::Shutdown();
    FInputApplication::Destroy();
}

TEST_F(OpenXRRuntime, TrackedHandJoints)
{
    // 26 joints of three floats each. The joints step 1 cm to the right per index, so a shifted or
    // reversed joint order shows in the positions.
    std::vector<float> Joints(26 * 3);
    for (int i = 0; i < 26; ++i)
    {
        Joints[3 * i] = 0.01f * static_cast<float>(i); // right
        Joints[3 * i + 1] = 1.2f;                      // up
        Joints[3 * i + 2] = -0.4f;                     // ahead
    }
    RBLFakeXRSetHandJoints(0, Joints.data(), 1);
    IXRTrackingSystem* XR = StartAndRunFrame();
    ASSERT_NE(XR, nullptr);

    FXRHandTrackingState Left;
    ASSERT_TRUE(XR->GetHandTrackingState(EControllerHand::Left, Left));
    EXPECT_TRUE(Left.bValid);
    EXPECT_EQ(Left.TrackingStatus, ETrackingStatus::Tracked);
    ExpectNear(Left.Positions[0], FVector(40.0, 0.0, 120.0));
    // Joint 25 lies at x = 0.25 m, which is Y = 25 in the engine, with the same 40 ahead and 120
    // up as joint 0.
    ExpectNear(Left.Positions[25], FVector(40.0, 25.0, 120.0));
    // The fake reports a radius of 0.01 m, so radii are scaled to centimetres like positions.
    EXPECT_NEAR(Left.Radii[10], 1.0f, 1e-4);

    FXRHandTrackingState Right;
    // The right hand was never given joints. It must fail by itself while the left one succeeds.
    EXPECT_FALSE(XR->GetHandTrackingState(EControllerHand::Right, Right));
    EXPECT_FALSE(Right.bValid);

    // The tracking space placed in the world: joints follow it.
    XR->SetTrackingToWorldTransform(FTransform(FQuat::Identity, FVector(1000.0, 0.0, 0.0)));
    ASSERT_TRUE(XR->GetWorldHandTrackingState(EControllerHand::Left, Left));
    // Only X moves: 1000 from the transform plus the joint's 40. No new frame is needed, as the
    // transform is applied to the joints already fetched.
    ExpectNear(Left.Positions[0], FVector(1040.0, 0.0, 120.0));
}

TEST_F(OpenXRRuntime, NoHandTrackingWithoutTheExtension)
{
    // Headless stays on offer so that a session still starts. Only hand tracking is missing, even
    // though the fake has joints marked as tracked.
    SetExtensions({"XR_MND_headless"});
    std::vector<float> Joints(26 * 3, 0.5f);
    RBLFakeXRSetHandJoints(0, Joints.data(), 1);
    IXRTrackingSystem* XR = StartAndRunFrame();
    ASSERT_NE(XR, nullptr);
    FXRHandTrackingState Left;
    EXPECT_FALSE(XR->GetHandTrackingState(EControllerHand::Left, Left));
}

TEST_F(OpenXRRuntime, HapticsPerHand)
{
    IXRTrackingSystem* XR = StartAndRunFrame();
    ASSERT_NE(XR, nullptr);
    XR->SetHapticValue(EControllerHand::Left, 1.0f, 0.6f);
    // An amplitude above the range must be cut to 1.0, the most OpenXR allows.
    XR->SetHapticValue(EControllerHand::Right, 1.0f, 3.0f);
    // All zeros must reach the runtime as xrStopHapticFeedback, not as a vibration of zero
    // strength.
    XR->SetHapticValue(EControllerHand::Right, 0.0f, 0.0f);
    ASSERT_EQ(RBLFakeXRGetHapticEventCount(), 3u);

    // The start values differ from what event 0 should hold, so an output that was never written
    // cannot pass.
    uint32_t Hand = 9;
    float Amplitude = 0.0f, Frequency = -1.0f;
    int64_t Duration = 0;
    int bStop = 1;
    RBLFakeXRGetHapticEvent(0, &Hand, &Amplitude, &Frequency, &Duration, &bStop);
    EXPECT_EQ(Hand, 0u);
    EXPECT_FLOAT_EQ(Amplitude, 0.6f);
    EXPECT_GT(Duration, 0);
    EXPECT_EQ(bStop, 0);
    RBLFakeXRGetHapticEvent(1, &Hand, &Amplitude, &Frequency, &Duration, &bStop);
    EXPECT_EQ(Hand, 1u);
    EXPECT_FLOAT_EQ(Amplitude, 1.0f);
    RBLFakeXRGetHapticEvent(2, &Hand, &Amplitude, &Frequency, &Duration, &bStop);
    EXPECT_EQ(Hand, 1u);
    EXPECT_EQ(bStop, 1);
}

TEST_F(OpenXRRuntime, FramesReachTheRuntime)
{
    FXRModule::Startup();
    ASSERT_NE(FXRModule::Get(), nullptr);
    // Each BeginFrame and EndFrame pair must give exactly one xrEndFrame, also in a headless
    // session with nothing to draw.
    for (int i = 0; i < 3; ++i)
    {
        FXRModule::BeginFrame();
        FXRModule::EndFrame();
    }
    EXPECT_EQ(RBLFakeXRGetEndFrameCount(), 3);
}

TEST_F(OpenXRRuntime, PluginsAddExtensionsAndSeeTheHandles)
{
    // One plug-in wants an optional extension the fake offers and one it does not, the other
    // requires one it does not. A missing optional name is dropped, while a missing required name
    // shuts out that plug-in alone.
    FRecordingPlugin Wanted;
    Wanted.Optional = {"XR_FB_display_refresh_rate", "XR_RBL_not_offered"};
    FRecordingPlugin Unsatisfied;
    Unsatisfied.Required = {"XR_RBL_not_offered"};
    const FName& Feature = IOpenXRExtensionPlugin::GetModularFeatureName();
    EXPECT_EQ(Feature, FName("OpenXRExtension"));
    IModularFeatures::Get().RegisterModularFeature(Feature, &Wanted);
    IModularFeatures::Get().RegisterModularFeature(Feature, &Unsatisfied);

    FXRModule::Startup();
    // An ASSERT here would return before the unregister calls below and leave the registry
    // pointing at destroyed locals.
    EXPECT_NE(FXRModule::Get(), nullptr);
    const auto Enabled = EnabledExtensions();
    EXPECT_TRUE(Has(Enabled, "XR_FB_display_refresh_rate"));
    EXPECT_FALSE(Has(Enabled, "XR_RBL_not_offered"));
    EXPECT_NE(Wanted.Instance, nullptr);
    EXPECT_NE(Wanted.Session, nullptr);
    EXPECT_EQ(Wanted.SessionCalls, 1);
    // Startup went through, yet the plug-in whose requirement was not met must hear nothing of it.
    EXPECT_EQ(Unsatisfied.Instance, nullptr);
    EXPECT_EQ(Unsatisfied.SessionCalls, 0);

    // The plug-ins are gone by the time TearDown shuts the module down, so they have to leave the
    // registry here.
    IModularFeatures::Get().UnregisterModularFeature(Feature, &Wanted);
    IModularFeatures::Get().UnregisterModularFeature(Feature, &Unsatisfied);
    EXPECT_EQ(IModularFeatures::Get().GetModularFeatureImplementationCount(Feature), 0);
}

// A real runtime refuses the whole suggestion for one path its controllers do not have, and so does
// the fake. The game names the refused path and binds the rest: one missing input costs only its
// own key, not every control.
TEST_F(OpenXRRuntime, ARefusedBindingIsNamedAndTheRestStillBind)
{
    // First the untouched profile as a baseline, then a missing button and a missing pose. The
    // cast gives the null the same type as the strings, which the braced list needs to compile.
    for (const char* Removed :
         {static_cast<const char*>(nullptr), "/user/hand/left/input/y/touch", "/user/hand/right/input/aim/pose"})
    {
        SCOPED_TRACE(Removed ? Removed : "nothing removed");
        // The session of the round before is still running and must end before the fake is reset.
        FXRModule::Shutdown();
        RBLFakeXRReset();
        std::vector<std::string> Warnings;
        // The sink keeps a reference to Warnings, a local of this round, so it must be taken out
        // again before the round ends.
        FLog::SetSink(
            [&Warnings](ELogLevel Level, std::string_view, std::string_view Message)
            {
                if (Level != ELogLevel::Info)
                {
                    Warnings.emplace_back(Message);
                }
            });
        if (Removed)
        {
            RBLFakeXRRemoveProfileInput(Removed);
        }
        RBLFakeXRSetInput("/user/hand/right/input/trigger/value", 0.9f);
        // The touch is reported even when its path has been removed, so a key that stays up is due
        // to the missing binding and not to a zero input.
        RBLFakeXRSetInput("/user/hand/left/input/y/touch", 1.0f);
        const float Identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const float At[3] = {0.2f, 1.2f, -0.4f};
        for (uint32_t Kind = 0; Kind < 2; ++Kind)
        {
            RBLFakeXRSetControllerPose(1, Kind, Identity, At, 1);
        }
        IXRTrackingSystem* XR = StartAndRunFrame();
        // Removed before the ASSERT below, which can leave the test and would leave the sink with
        // a dangling reference.
        FLog::SetSink({});
        ASSERT_NE(XR, nullptr);

        if (Removed)
        {
            // Exactly one warning: the refused path is reported once, and the paths that were
            // bound without it cause no more.
            ASSERT_EQ(Warnings.size(), 1u);
            EXPECT_NE(Warnings[0].find(std::string(Removed) + " of /interaction_profiles/oculus/touch_controller"),
                      std::string::npos)
                << Warnings[0];
        }
        else
        {
            // The streamed part is evaluated only when the check fails, so front() is never called
            // on an empty list.
            EXPECT_TRUE(Warnings.empty()) << Warnings.front();
        }
        const bool bYRemoved = Removed && std::strstr(Removed, "y/touch");
        const bool bAimRemoved = Removed && std::strstr(Removed, "aim");
        bool bDown = false;
        float Value = 0.0f;
        ASSERT_TRUE(XR->GetKeyState("OculusTouch_Right_Trigger_Click", bDown, Value));
        EXPECT_TRUE(bDown);
        // The key must still be known when its path was removed. It just reads as up.
        ASSERT_TRUE(XR->GetKeyState("OculusTouch_Left_Y_Touch", bDown, Value));
        EXPECT_EQ(bDown, !bYRemoved);
        FQuat Orientation;
        FVector Position;
        // The grip has to survive in all three rounds, also when the aim pose of the same hand is
        // the one removed.
        EXPECT_TRUE(XR->GetControllerPose(EControllerHand::Right, EXRControllerPose::Grip, Orientation, Position));
        EXPECT_EQ(XR->GetControllerPose(EControllerHand::Right, EXRControllerPose::Aim, Orientation, Position),
                  !bAimRemoved);
    }
}

// The fake runtime knows the touch controller's paths: a path of the profile, whole or by one of its
// components, is taken; a path the controller does not have refuses the whole suggestion.
TEST_F(OpenXRRuntime, TheFakeRuntimeRefusesPathsOutsideTheTouchProfile)
{
    setenv("XR_RUNTIME_JSON", RBL_FAKE_XR_MANIFEST, 1);
    // Giving only the type leaves the other members zero, so the next pointer is null and the
    // counts are 0, as OpenXR expects of unused fields.
    auto Info = XrInstanceCreateInfo{XR_TYPE_INSTANCE_CREATE_INFO};
    std::strcpy(Info.applicationInfo.applicationName, "BindingCheck");
    // A fixed 1.0 and not the version of the headers, which may be newer than a runtime supports.
    Info.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
    const char* Headless = XR_MND_HEADLESS_EXTENSION_NAME;
    Info.enabledExtensionCount = 1;
    Info.enabledExtensionNames = &Headless;
    XrInstance Instance = XR_NULL_HANDLE;
    ASSERT_EQ(xrCreateInstance(&Info, &Instance), XR_SUCCESS);
    auto SetInfo = XrActionSetCreateInfo{XR_TYPE_ACTION_SET_CREATE_INFO};
    // OpenXR takes only lower-case letters, digits and a few marks in this name. The localized
    // name below is free text.
    std::strcpy(SetInfo.actionSetName, "check");
    std::strcpy(SetInfo.localizedActionSetName, "check");
    XrActionSet Set = XR_NULL_HANDLE;
    ASSERT_EQ(xrCreateActionSet(Instance, &SetInfo, &Set), XR_SUCCESS);
    auto ActionInfo = XrActionCreateInfo{XR_TYPE_ACTION_CREATE_INFO};
    std::strcpy(ActionInfo.actionName, "press");
    std::strcpy(ActionInfo.localizedActionName, "press");
    // One float action serves for all paths, even the haptic output, since the test is about which
    // paths are taken and not about matching types.
    ActionInfo.actionType = XR_ACTION_TYPE_FLOAT_INPUT;
    XrAction Action = XR_NULL_HANDLE;
    ASSERT_EQ(xrCreateAction(Set, &ActionInfo, &Action), XR_SUCCESS);
    XrPath Profile = XR_NULL_PATH;
    ASSERT_EQ(xrStringToPath(Instance, "/interaction_profiles/oculus/touch_controller", &Profile), XR_SUCCESS);

    const struct
    {
        const char* Path;
        bool bTaken;
    } Cases[] = {
        {"/user/hand/right/input/a/click", true},       {"/user/hand/left/input/trigger", true},
        {"/user/hand/left/input/thumbstick/y", true},   {"/user/hand/right/output/haptic", true},
        {"/user/hand/left/input/a/click", false},       {"/user/hand/right/input/menu/click", false},
        {"/user/hand/left/input/trigger/click", false}, {"/user/hand/left/input/squeeze/click", false},
        {"/user/hand/right/input/thumbstick/z", false}, {"/user/head/input/trigger/value", false},
    };
    for (const auto& Case : Cases)
    {
        XrPath Good = XR_NULL_PATH;
        XrPath Path = XR_NULL_PATH;
        ASSERT_EQ(xrStringToPath(Instance, "/user/hand/right/input/trigger/value", &Good), XR_SUCCESS);
        // Turning a string into a path works for any well-formed one. Whether the controller has
        // it is decided only when the binding is suggested.
        ASSERT_EQ(xrStringToPath(Instance, Case.Path, &Path), XR_SUCCESS) << Case.Path;
        // A path known to be good goes along each time, so an error shows that one bad path sinks
        // the whole suggestion.
        const XrActionSuggestedBinding Bindings[2] = {{Action, Good}, {Action, Path}};
        auto Suggested = XrInteractionProfileSuggestedBinding{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
        Suggested.interactionProfile = Profile;
        Suggested.countSuggestedBindings = 2;
        Suggested.suggestedBindings = Bindings;
        // Repeated suggestions for one profile are allowed because no action set is ever attached
        // to a session here.
        EXPECT_EQ(xrSuggestInteractionProfileBindings(Instance, &Suggested),
                  Case.bTaken ? XR_SUCCESS : XR_ERROR_PATH_UNSUPPORTED)
            << Case.Path;
    }
    // This instance was made without FXRModule, so the module's Shutdown cannot free it and the
    // count in TearDown would fail. The action goes with its set.
    xrDestroyActionSet(Set);
    xrDestroyInstance(Instance);
}

// Shutting down asks the runtime to end the session and follows it through STOPPING to EXITING
// before destroying it; a runtime that never lets go is waited for only a while.
TEST_F(OpenXRRuntime, ShutdownEndsTheSessionThroughTheRuntime)
{
    for (const bool bHold : {false, true})
    {
        SCOPED_TRACE(bHold ? "the runtime hangs on" : "the runtime lets go");
        FXRModule::Shutdown();
        RBLFakeXRReset();
        // Set after the reset, which would clear it, and before the shutdown it is meant to
        // affect.
        RBLFakeXRSetHoldSessionOnExit(bHold ? 1 : 0);
        ASSERT_NE(StartAndRunFrame(), nullptr);
        FXRModule::Shutdown();
        EXPECT_EQ(RBLFakeXRGetLiveSessionCount(), 0);
        // A runtime that lets go has brought the session to EXITING by the time it is destroyed.
        // One that hangs on leaves it in FOCUSED, where the frame had brought it, and it is
        // destroyed from there once the wait is over.
        EXPECT_EQ(RBLFakeXRGetDestroyedSessionState(), bHold ? XR_SESSION_STATE_FOCUSED : XR_SESSION_STATE_EXITING);
    }
}
