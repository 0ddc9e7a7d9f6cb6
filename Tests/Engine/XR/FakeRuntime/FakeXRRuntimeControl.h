#pragma once

#include <cstdint>

// Test-side control of the fake OpenXR runtime. The runtime is a shared library that the OpenXR
// loader opens through its manifest (XR_RUNTIME_JSON); a test links the same library, so both see
// one state. Poses are in OpenXR's own frame (metres, right-handed, Y up, -Z forward), relative to
// the runtime's floor-level reference space; every reference space except VIEW coincides with it.
// Nothing here is thread-safe: tests drive it from one thread.

extern "C"
{
    // Back to the defaults: extensions XR_MND_headless, XR_FB_display_refresh_rate,
    // XR_EXT_hand_tracking and XR_KHR_opengl_enable offered; rates 72 and 90 Hz; a STAGE space; no
    // failures; head at 1.6 m looking down -Z; eyes 64 mm apart, each with a 90 degree square field
    // of view; 1024 x 1024 recommended images; controllers and hands untracked; all logs empty.
    void RBLFakeXRReset();

    // The instance extensions the runtime offers (replaces the list).
    void RBLFakeXRSetExtensions(const char* const* Names, uint32_t Count);
    // The rates xrEnumerateDisplayRefreshRatesFB reports (Hz).
    void RBLFakeXRSetRefreshRates(const float* Rates, uint32_t Count);
    // Every xrRequestDisplayRefreshRateFB call, in order.
    uint32_t RBLFakeXRGetRefreshRateRequestCount();
    float RBLFakeXRGetRefreshRateRequest(uint32_t Index);
    // Number of xrEnumerateDisplayRefreshRatesFB calls.
    uint32_t RBLFakeXRGetRefreshRateEnumerateCount();
    // xrGetInstanceProcAddr calls, after the instance's first xrGetSystem (the loader's own lookups
    // come before it), that asked for a function of an extension the instance did not enable
    // (answered XR_ERROR_FUNCTION_UNSUPPORTED). An API layer between loader and runtime may
    // answer such a lookup with an entry of its own that leads nowhere, so a caller must not ask.
    uint32_t RBLFakeXRGetDisabledExtensionLookupCount();

    // The extensions the last instance was created with.
    uint32_t RBLFakeXRGetEnabledExtensionCount();
    const char* RBLFakeXRGetEnabledExtension(uint32_t Index);

    void RBLFakeXRSetFailInstance(int bFail);
    void RBLFakeXRSetFailSession(int bFail);
    void RBLFakeXRSetStageSpace(int bOffered);
    // The reference-space type of the last xrCreateReferenceSpace that was not VIEW (-1 for none).
    int32_t RBLFakeXRGetLastReferenceSpaceType();

    int32_t RBLFakeXRGetLiveInstanceCount();
    int32_t RBLFakeXRGetLiveSessionCount();
    int32_t RBLFakeXRGetBeginSessionCount();
    int32_t RBLFakeXRGetEndFrameCount();
    // The runtime asks the application to end its session (as when the user quits the headset).
    void RBLFakeXRRequestSessionExit();
    // xrRequestExitSession is answered but the session is never stopped (a runtime that hangs on).
    void RBLFakeXRSetHoldSessionOnExit(int bHold);
    // The state (an XrSessionState) the last session destroyed was in; -1 before any.
    int32_t RBLFakeXRGetDestroyedSessionState();

    // Orientation as x, y, z, w; position as x, y, z.
    void RBLFakeXRSetHeadPose(const float* Orientation, const float* Position);
    void RBLFakeXRSetEyeSeparation(float Metres);
    // Hand 0 left, 1 right; Kind 0 aim, 1 grip.
    void RBLFakeXRSetControllerPose(uint32_t Hand, uint32_t Kind, const float* Orientation, const float* Position,
                                    int bTracked);
    // An input source by its full path ("/user/hand/right/input/trigger/value"); 0 and 1 for clicks.
    void RBLFakeXRSetInput(const char* Path, float Value);
    // Bindings suggested for the touch controller's profile must name its inputs and outputs: one
    // other path refuses the whole suggestion (XR_ERROR_PATH_UNSUPPORTED), as a real runtime does.
    // RemoveProfileInput takes a path out of the profile (as a runtime whose controllers lack it).
    void RBLFakeXRRemoveProfileInput(const char* Path);
    // 26 joint positions (x, y, z each) in the floor space; orientation identity, radius 1 cm.
    void RBLFakeXRSetHandJoints(uint32_t Hand, const float* Positions, int bTracked);

    // ---- graphics (XR_KHR_opengl_enable) ----
    // A session made with an OpenGL Xlib binding (after xrGetOpenGLGraphicsRequirementsKHR, with a
    // display and a context) has swapchains of GL_SRGB8_ALPHA8 or GL_RGBA8 textures, three images
    // each, made in the GL context current when xrCreateSwapchain is called (the runtime lives in
    // the application's process). Images are acquired, waited on and released in order; any other
    // order is XR_ERROR_CALL_ORDER_INVALID. xrEndFrame takes only projection layers with two views
    // on live swapchains, rects inside the image and a released image (none still held), and
    // refuses the frame otherwise.

    // Refuse every graphics binding at xrCreateSession (XR_ERROR_GRAPHICS_DEVICE_INVALID).
    void RBLFakeXRSetRefuseGraphicsBinding(int bRefuse);
    // The field of view xrLocateViews reports for view 0 (left) or 1 (right), in radians; left and
    // down are negative.
    void RBLFakeXRSetViewFov(uint32_t View, float AngleLeft, float AngleRight, float AngleUp, float AngleDown);
    // The recommended image size of both views.
    void RBLFakeXRSetRecommendedImageSize(uint32_t Width, uint32_t Height);
    int32_t RBLFakeXRGetLiveSwapchainCount();
    // Swapchains still alive when their session was destroyed (the application did not destroy them).
    int32_t RBLFakeXRGetOrphanedSwapchainCount();
    // xrEndFrame calls refused for their layers, and the result of the last refusal.
    int32_t RBLFakeXRGetRejectedFrameCount();
    int32_t RBLFakeXRGetLastFrameError();
    // Accepted frames that carried a projection layer.
    int32_t RBLFakeXRGetProjectionFrameCount();
    // Layers of the last accepted frame.
    uint32_t RBLFakeXRGetLastFrameLayerCount();

    // One view of the last projection layer accepted.
    typedef struct FRBLFakeXRSubmittedView
    {
        uint32_t SwapchainWidth;
        uint32_t SwapchainHeight;
        int64_t SwapchainFormat;
        int32_t RectX;
        int32_t RectY;
        int32_t RectWidth;
        int32_t RectHeight;
        float Orientation[4]; // x, y, z, w
        float Position[3];
        float Fov[4]; // left, right, up, down (radians)
        // The GL texture of the image last released on the view's swapchain.
        uint32_t Texture;
        // That image was released in the frame that submitted it.
        int bReleasedThisFrame;
    } FRBLFakeXRSubmittedView;

    // False (0) when the last accepted frame had no projection layer or View is not 0 or 1.
    int RBLFakeXRGetLastSubmittedView(uint32_t View, FRBLFakeXRSubmittedView* Out);
    // The pixels of that view's image as RGBA8, top row first (width x height x 4 bytes), read
    // with the application's GL context current. 0 without such a view or context, or when
    // Capacity (bytes) is too small.
    int RBLFakeXRReadSubmittedImage(uint32_t View, uint8_t* OutPixels, uint32_t Capacity);

    // Every xrApplyHapticFeedback (bStop 0) and xrStopHapticFeedback (bStop 1), in order.
    uint32_t RBLFakeXRGetHapticEventCount();
    void RBLFakeXRGetHapticEvent(uint32_t Index, uint32_t* OutHand, float* OutAmplitude, float* OutFrequency,
                                 int64_t* OutDuration, int* OutStop);
}
