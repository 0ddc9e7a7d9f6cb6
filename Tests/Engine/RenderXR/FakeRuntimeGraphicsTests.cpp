// The fake runtime's OpenGL side driven straight through the loader, on a headless GL context:
// what it refuses is what the stereo tests count on it to catch.

#include "FakeXRRuntimeControl.h"
#include "XRValidationLayer.h"

#include "Render/RenderModule.h"

#include "World/WorldModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <GL/glx.h>
#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_PLATFORM_XLIB
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

namespace
{
// Checks how the fake OpenXR runtime answers session, swapchain and frame calls, right and wrong
// ones alike. The fixture creates an instance and a system for each test; helpers then build on
// these in a fixed order: requirements query, session, begun session and reference space,
// swapchains, frames. Session, LocalSpace and DisplayTime carry the state from one helper to the
// next. Helpers whose failures are under test return the XrResult, while plain set-up steps
// assert. Counters read through the RBLFakeXR functions confirm what the runtime saw and what is
// still alive.
template <typename T> T MakeXr(XrStructureType Type)
{
    T Value{};
    Value.type = Type;
    return Value;
}

// Typed as int64_t, the type OpenXR uses for swapchain formats, so the enumerated list compares
// with these directly.
constexpr int64_t SRGBA8 = 0x8C43; // GL_SRGB8_ALPHA8
constexpr int64_t RGBA8 = 0x8058;  // GL_RGBA8

// The runtime only looks at whether the binding names a display and a context.
Display* const SomeDisplay = reinterpret_cast<Display*>(0x1000);
const GLXContext SomeContext = reinterpret_cast<GLXContext>(0x2000);
} // namespace

class FakeRuntimeGraphics : public ::testing::Test
{
public:
    // Runs once per suite, and again for the derived fixture, which inherits it. A failed start is
    // only recorded in bContext here; SetUp asserts on it, so each test reports the renderer's
    // error.
    static void SetUpTestSuite()
    {
        FWorldModule::Startup();
        FRenderStartupParams Params;
        Params.Mode = ERenderMode::Headless;
        bContext = FRenderModule::Startup(Params);
    }

    static void TearDownTestSuite() { FRenderModule::Shutdown(); }

protected:
    // A fatal failure here skips the test body but TearDown still runs, so the handles must be
    // valid or null at every step.
    void SetUp() override
    {
        ASSERT_TRUE(bContext) << FRenderModule::GetLastError();
        // Must be set before xrCreateInstance, since the loader reads the manifest path when it
        // looks for a runtime.
        setenv("XR_RUNTIME_JSON", RBL_FAKE_XR_MANIFEST, 1);
        setenv("XR_LOADER_DEBUG", "none", 1);
        RBLFakeXRReset();
        // Without this extension enabled on the instance, the requirements function could not be
        // looked up and a GL binding would not be accepted.
        const char* Extensions[] = {XR_KHR_OPENGL_ENABLE_EXTENSION_NAME};
        auto Info = MakeXr<XrInstanceCreateInfo>(XR_TYPE_INSTANCE_CREATE_INFO);
        std::strcpy(Info.applicationInfo.applicationName, "FakeRuntimeGraphics");
        Info.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
        Info.enabledExtensionCount = 1;
        Info.enabledExtensionNames = Extensions;
        ASSERT_EQ(xrCreateInstance(&Info, &Instance), XR_SUCCESS);
        auto SystemInfo = MakeXr<XrSystemGetInfo>(XR_TYPE_SYSTEM_GET_INFO);
        SystemInfo.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
        ASSERT_EQ(xrGetSystem(Instance, &SystemInfo, &System), XR_SUCCESS);
    }

    void TearDown() override
    {
        // Null when SetUp stopped before or at xrCreateInstance.
        if (Instance != XR_NULL_HANDLE)
        {
            // Destroying an instance also destroys its child handles, so tests may leave a session
            // or swapchains open and the live counts below must still be zero.
            xrDestroyInstance(Instance);
        }
        EXPECT_EQ(RBLFakeXRGetLiveInstanceCount(), 0);
        EXPECT_EQ(RBLFakeXRGetLiveSwapchainCount(), 0);
    }

    // Satisfies the rule that a session with a GL binding may be created only after this query. It
    // returns void because ASSERT macros need that; a failure leaves this helper, not the calling
    // test.
    void QueryRequirements()
    {
        // Extension functions are not exported by the loader and have to be fetched per instance.
        PFN_xrGetOpenGLGraphicsRequirementsKHR Get = nullptr;
        ASSERT_EQ(xrGetInstanceProcAddr(Instance, "xrGetOpenGLGraphicsRequirementsKHR",
                                        reinterpret_cast<PFN_xrVoidFunction*>(&Get)),
                  XR_SUCCESS);
        auto Requirements = MakeXr<XrGraphicsRequirementsOpenGLKHR>(XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR);
        ASSERT_EQ(Get(Instance, System, &Requirements), XR_SUCCESS);
        // The minimum may be at most 3.3, so a GL 3.3 context is new enough for the runtime.
        EXPECT_LE(Requirements.minApiVersionSupported, XR_MAKE_VERSION(3, 3, 0));
    }

    // Hands back the raw result so that tests can expect refusals. On success the new handle
    // replaces the one in Session.
    XrResult CreateSession(Display* XDisplay, GLXContext Context)
    {
        auto Binding = MakeXr<XrGraphicsBindingOpenGLXlibKHR>(XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR);
        Binding.xDisplay = XDisplay;
        Binding.glxContext = Context;
        auto Info = MakeXr<XrSessionCreateInfo>(XR_TYPE_SESSION_CREATE_INFO);
        // The binding travels in the next chain; it is a local, which is enough because it is read
        // during the xrCreateSession call below.
        Info.next = &Binding;
        Info.systemId = System;
        return xrCreateSession(Instance, &Info, &Session);
    }

    // A bound session that is running (its state events handled).
    void StartSession()
    {
        QueryRequirements();
        ASSERT_EQ(CreateSession(SomeDisplay, SomeContext), XR_SUCCESS);
        auto Event = MakeXr<XrEventDataBuffer>(XR_TYPE_EVENT_DATA_BUFFER);
        // An empty queue yields XR_EVENT_UNAVAILABLE, which is also a success code, so the loop
        // has to compare with XR_SUCCESS; XR_SUCCEEDED would never end it.
        while (xrPollEvent(Instance, &Event) == XR_SUCCESS)
        {
            // The cast comes before the type is known; state is read only after the type check on
            // the next line has passed.
            const auto& Changed = *reinterpret_cast<const XrEventDataSessionStateChanged*>(&Event);
            if (Event.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED && Changed.state == XR_SESSION_STATE_READY)
            {
                auto Begin = MakeXr<XrSessionBeginInfo>(XR_TYPE_SESSION_BEGIN_INFO);
                Begin.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
                ASSERT_EQ(xrBeginSession(Session, &Begin), XR_SUCCESS);
            }
            // The runtime overwrote the type with that of the event delivered, and the next poll
            // needs a buffer typed as an event buffer again.
            Event = MakeXr<XrEventDataBuffer>(XR_TYPE_EVENT_DATA_BUFFER);
        }
        auto Space = MakeXr<XrReferenceSpaceCreateInfo>(XR_TYPE_REFERENCE_SPACE_CREATE_INFO);
        Space.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_LOCAL;
        // MakeXr zeroes the pose, and an all-zero quaternion is no valid rotation; w = 1 makes it
        // the identity.
        Space.poseInReferenceSpace.orientation.w = 1.0f;
        ASSERT_EQ(xrCreateReferenceSpace(Session, &Space, &LocalSpace), XR_SUCCESS);
    }

    // Creates a single-sample, single-layer colour swapchain. A result other than Expected is a
    // non-fatal failure, so the caller may get a null handle and should check it where it matters.
    XrSwapchain MakeSwapchain(int64_t Format, uint32_t Width, uint32_t Height, XrResult Expected = XR_SUCCESS)
    {
        auto Info = MakeXr<XrSwapchainCreateInfo>(XR_TYPE_SWAPCHAIN_CREATE_INFO);
        Info.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT;
        Info.format = Format;
        Info.sampleCount = 1;
        Info.width = Width;
        Info.height = Height;
        Info.faceCount = 1;
        Info.arraySize = 1;
        Info.mipCount = 1;
        XrSwapchain Swapchain = XR_NULL_HANDLE;
        EXPECT_EQ(xrCreateSwapchain(Session, &Info, &Swapchain), Expected);
        return Swapchain;
    }

    // The image index is dropped, since these tests care about call order and not about which
    // image comes up.
    static XrResult Acquire(XrSwapchain Swapchain)
    {
        auto Info = MakeXr<XrSwapchainImageAcquireInfo>(XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO);
        uint32_t Index = 0;
        return xrAcquireSwapchainImage(Swapchain, &Info, &Index);
    }
    static XrResult Wait(XrSwapchain Swapchain)
    {
        auto Info = MakeXr<XrSwapchainImageWaitInfo>(XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO);
        // With no time limit the wait cannot end in XR_TIMEOUT_EXPIRED, so a result other than
        // success points to call order or the handle.
        Info.timeout = XR_INFINITE_DURATION;
        return xrWaitSwapchainImage(Swapchain, &Info);
    }
    static XrResult Release(XrSwapchain Swapchain)
    {
        auto Info = MakeXr<XrSwapchainImageReleaseInfo>(XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO);
        return xrReleaseSwapchainImage(Swapchain, &Info);
    }
    // Renders nothing: one full acquire, wait and release cycle gives the swapchain a released
    // image, without which EndFrame refuses a layer that uses it.
    static void Draw(XrSwapchain Swapchain)
    {
        EXPECT_EQ(Acquire(Swapchain), XR_SUCCESS);
        EXPECT_EQ(Wait(Swapchain), XR_SUCCESS);
        EXPECT_EQ(Release(Swapchain), XR_SUCCESS);
    }

    void BeginFrame()
    {
        auto WaitInfo = MakeXr<XrFrameWaitInfo>(XR_TYPE_FRAME_WAIT_INFO);
        auto FrameState = MakeXr<XrFrameState>(XR_TYPE_FRAME_STATE);
        ASSERT_EQ(xrWaitFrame(Session, &WaitInfo, &FrameState), XR_SUCCESS);
        // Kept for EndFrame, which must pass the time predicted for this frame.
        DisplayTime = FrameState.predictedDisplayTime;
        auto BeginInfo = MakeXr<XrFrameBeginInfo>(XR_TYPE_FRAME_BEGIN_INFO);
        // Accepts XR_FRAME_DISCARDED too, a success code returned when the previously begun frame
        // was never ended, as can happen after a refused EndFrame.
        ASSERT_TRUE(XR_SUCCEEDED(xrBeginFrame(Session, &BeginInfo)));
    }

    // Submits one projection layer, or an empty frame when Layer is null. Needs a BeginFrame
    // before it.
    XrResult EndFrame(const XrCompositionLayerProjection* Layer)
    {
        // OpenXR takes an array of pointers to layer headers, hence the one-element array around
        // the cast pointer.
        const XrCompositionLayerBaseHeader* Layers[] = {reinterpret_cast<const XrCompositionLayerBaseHeader*>(Layer)};
        auto Info = MakeXr<XrFrameEndInfo>(XR_TYPE_FRAME_END_INFO);
        Info.displayTime = DisplayTime;
        Info.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
        Info.layerCount = Layer ? 1 : 0;
        Info.layers = Layer ? Layers : nullptr;
        return xrEndFrame(Session, &Info);
    }

    static inline bool bContext = false;
    XrInstance Instance = XR_NULL_HANDLE;
    XrSystemId System = XR_NULL_SYSTEM_ID;
    XrSession Session = XR_NULL_HANDLE;
    XrSpace LocalSpace = XR_NULL_HANDLE;
    XrTime DisplayTime = 0;
};

TEST_F(FakeRuntimeGraphics, BoundSessionNeedsTheRequirementsQueryADisplayAndAContext)
{
    // Has to come first: once QueryRequirements has run on this instance, this error can no longer
    // be provoked.
    EXPECT_EQ(CreateSession(SomeDisplay, SomeContext), XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING);
    QueryRequirements();
    struct FCase
    {
        const char* What;
        Display* XDisplay;
        GLXContext Context;
        bool bRefuse;
        XrResult Expected;
    };
    // The successful case stands last, so the refusals are tried with no session alive and Session
    // ends up holding the good handle for the checks below.
    const FCase Cases[] = {
        {"no display", nullptr, SomeContext, false, XR_ERROR_GRAPHICS_DEVICE_INVALID},
        {"no context", SomeDisplay, nullptr, false, XR_ERROR_GRAPHICS_DEVICE_INVALID},
        {"refused", SomeDisplay, SomeContext, true, XR_ERROR_GRAPHICS_DEVICE_INVALID},
        {"bound", SomeDisplay, SomeContext, false, XR_SUCCESS},
    };
    for (const FCase& Case : Cases)
    {
        // Set for each case, so the refusal is switched off again before the "bound" case.
        RBLFakeXRSetRefuseGraphicsBinding(Case.bRefuse);
        EXPECT_EQ(CreateSession(Case.XDisplay, Case.Context), Case.Expected) << Case.What;
    }
    // Four attempts, one success: the refused ones must leave no session behind.
    EXPECT_EQ(RBLFakeXRGetLiveSessionCount(), 1);

    uint32_t Count = 0;
    // A capacity of 0 asks only for the count; the second call fills a buffer of that size.
    ASSERT_EQ(xrEnumerateSwapchainFormats(Session, 0, &Count, nullptr), XR_SUCCESS);
    std::vector<int64_t> Formats(Count);
    ASSERT_EQ(xrEnumerateSwapchainFormats(Session, Count, &Count, Formats.data()), XR_SUCCESS);
    // Order counts in this comparison: the runtime lists its preferred format first, here sRGB.
    EXPECT_EQ(Formats, (std::vector<int64_t>{SRGBA8, RGBA8}));
}

TEST_F(FakeRuntimeGraphics, SwapchainImagesGoAcquireWaitReleaseInOrder)
{
    StartSession();
    MakeSwapchain(0x8051 /* GL_RGB8 */, 64, 64, XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED);
    const XrSwapchain Swapchain = MakeSwapchain(SRGBA8, 64, 32);
    ASSERT_NE(Swapchain, XR_NULL_HANDLE);
    EXPECT_EQ(RBLFakeXRGetLiveSwapchainCount(), 1);

    uint32_t Count = 0;
    ASSERT_EQ(xrEnumerateSwapchainImages(Swapchain, 0, &Count, nullptr), XR_SUCCESS);
    // Each element needs its type set before the call, as the runtime fills in existing
    // structures.
    std::vector<XrSwapchainImageOpenGLKHR> Images(
        Count, MakeXr<XrSwapchainImageOpenGLKHR>(XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR));
    ASSERT_EQ(xrEnumerateSwapchainImages(Swapchain, Count, &Count,
                                         reinterpret_cast<XrSwapchainImageBaseHeader*>(Images.data())),
              XR_SUCCESS);
    // The acquire loop further down relies on exactly three images.
    ASSERT_EQ(Count, 3u);
    EXPECT_NE(Images[0].image, 0u);
    EXPECT_NE(Images[0].image, Images[1].image);

    // Nothing is acquired yet, so both wait and release are out of order. The calls that follow
    // walk one image through the cycle, trying a wrong step in each state.
    EXPECT_EQ(Wait(Swapchain), XR_ERROR_CALL_ORDER_INVALID);
    EXPECT_EQ(Release(Swapchain), XR_ERROR_CALL_ORDER_INVALID);
    EXPECT_EQ(Acquire(Swapchain), XR_SUCCESS);
    EXPECT_EQ(Release(Swapchain), XR_ERROR_CALL_ORDER_INVALID); // not waited on
    EXPECT_EQ(Wait(Swapchain), XR_SUCCESS);
    // The only acquired image has already been waited on, so there is none left to wait for.
    EXPECT_EQ(Wait(Swapchain), XR_ERROR_CALL_ORDER_INVALID);
    EXPECT_EQ(Release(Swapchain), XR_SUCCESS);
    // The image above was released, so all three are free again. Several may be acquired in a row
    // without waiting, and the fourth attempt fails.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Acquire(Swapchain), XR_SUCCESS);
    }
    EXPECT_EQ(Acquire(Swapchain), XR_ERROR_CALL_ORDER_INVALID); // every image is held

    // Destroying succeeds even with three images still acquired.
    EXPECT_EQ(xrDestroySwapchain(Swapchain), XR_SUCCESS);
    EXPECT_EQ(RBLFakeXRGetLiveSwapchainCount(), 0);
    EXPECT_EQ(xrDestroySession(Session), XR_SUCCESS);
    // The swapchain went before its session, so none counts as orphaned.
    EXPECT_EQ(RBLFakeXRGetOrphanedSwapchainCount(), 0);
}

// The runtime's own checks of bad frames, which the validation layer would stop before it.
class FakeRuntimeGraphicsUnvalidated : public FakeRuntimeGraphics
{
protected:
    // As a member it is constructed before SetUp creates the instance and destroyed after
    // TearDown, so it covers the instance's whole life.
    FScopedNoXRValidationLayer NoLayer;
};

// Each case starts from a valid two-eye layer and spoils one thing, so the expected error can have
// only that cause.
TEST_F(FakeRuntimeGraphicsUnvalidated, EndFrameRefusesBadProjectionLayers)
{
    StartSession();
    const XrSwapchain Eyes[2] = {MakeSwapchain(SRGBA8, 64, 64), MakeSwapchain(SRGBA8, 64, 64)};
    // Never acquired, so it has no released image to show.
    const XrSwapchain Unused = MakeSwapchain(SRGBA8, 64, 64);

    struct FCase
    {
        const char* What;
        // Edits the otherwise finished layer and its views in place.
        std::function<void(XrCompositionLayerProjection&, std::vector<XrCompositionLayerProjectionView>&)> Change;
        // Leaves the right eye's image acquired and waited on, not released.
        bool bHoldRightImage;
        XrResult Expected;
    };
    // Keeps the stale handle value after destruction, for the case that submits it.
    const XrSwapchain Destroyed = MakeSwapchain(SRGBA8, 64, 64);
    xrDestroySwapchain(Destroyed);
    // The images are 64 wide and the rect covers them fully, so an x offset of 1 ends at 65 and is
    // refused. Just the first of the eight cases is valid.
    const FCase Cases[] = {
        {"good", [](auto&, auto&) {}, false, XR_SUCCESS},
        {"one view", [](auto& Layer, auto&) { Layer.viewCount = 1; }, false, XR_ERROR_VALIDATION_FAILURE},
        {"rect past the image", [](auto&, auto& Views) { Views[1].subImage.imageRect.offset.x = 1; }, false,
         XR_ERROR_SWAPCHAIN_RECT_INVALID},
        {"empty rect", [](auto&, auto& Views) { Views[0].subImage.imageRect.extent.height = 0; }, false,
         XR_ERROR_SWAPCHAIN_RECT_INVALID},
        {"image still held", [](auto&, auto&) {}, true, XR_ERROR_LAYER_INVALID},
        {"never released", [Unused](auto&, auto& Views) { Views[1].subImage.swapchain = Unused; }, false,
         XR_ERROR_LAYER_INVALID},
        {"destroyed swapchain", [Destroyed](auto&, auto& Views) { Views[0].subImage.swapchain = Destroyed; }, false,
         XR_ERROR_HANDLE_INVALID},
        {"no space", [](auto& Layer, auto&) { Layer.space = XR_NULL_HANDLE; }, false, XR_ERROR_HANDLE_INVALID},
    };
    int32_t Rejected = 0;
    for (const FCase& Case : Cases)
    {
        BeginFrame();
        Draw(Eyes[0]);
        Draw(Eyes[1]);
        if (Case.bHoldRightImage)
        {
            // Draw has already released an image of this eye; this takes another and keeps it over
            // EndFrame.
            EXPECT_EQ(Acquire(Eyes[1]), XR_SUCCESS);
            EXPECT_EQ(Wait(Eyes[1]), XR_SUCCESS);
        }
        std::vector<XrCompositionLayerProjectionView> Views(
            2, MakeXr<XrCompositionLayerProjectionView>(XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW));
        for (int i = 0; i < 2; ++i)
        {
            Views[i].pose.orientation.w = 1.0f;
            Views[i].fov = {-0.7f, 0.7f, 0.7f, -0.7f};
            Views[i].subImage.swapchain = Eyes[i];
            Views[i].subImage.imageRect = {{0, 0}, {64, 64}};
        }
        auto Layer = MakeXr<XrCompositionLayerProjection>(XR_TYPE_COMPOSITION_LAYER_PROJECTION);
        Layer.space = LocalSpace;
        Layer.viewCount = 2;
        Case.Change(Layer, Views);
        // Set after Change, so the pointer stays right even if a case resizes the vector.
        Layer.views = Views.data();
        EXPECT_EQ(EndFrame(&Layer), Case.Expected) << Case.What;
        Rejected += Case.Expected == XR_SUCCESS ? 0 : 1;
        if (Case.bHoldRightImage)
        {
            // Gives the image back, or it would still be held in the following cases and hide
            // their own errors.
            EXPECT_EQ(Release(Eyes[1]), XR_SUCCESS);
        }
    }
    // Seven of the eight cases expect an error, so seven rejected frames; the "good" case is the
    // one projection frame.
    EXPECT_EQ(RBLFakeXRGetRejectedFrameCount(), Rejected);
    EXPECT_EQ(RBLFakeXRGetProjectionFrameCount(), 1);

    // A frame without layers is fine and records none.
    BeginFrame();
    EXPECT_EQ(EndFrame(nullptr), XR_SUCCESS);
    EXPECT_EQ(RBLFakeXRGetLastFrameLayerCount(), 0u);
    FRBLFakeXRSubmittedView View{};
    // The empty frame is now the last one, so the views of the earlier good frame must no longer
    // be reported.
    EXPECT_FALSE(RBLFakeXRGetLastSubmittedView(0, &View));

    // Swapchains the application leaves behind go with the session, and are counted.
    xrDestroySwapchain(Eyes[0]);
    EXPECT_EQ(xrDestroySession(Session), XR_SUCCESS);
    // Four swapchains were made; Destroyed and Eyes[0] were destroyed by hand, which leaves
    // Eyes[1] and Unused to the session.
    EXPECT_EQ(RBLFakeXRGetOrphanedSwapchainCount(), 2);
    EXPECT_EQ(RBLFakeXRGetLiveSwapchainCount(), 0);
}
