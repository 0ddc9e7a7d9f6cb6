#pragma once

#include <cstdint>

// Test-side view of the watch layer: an OpenXR API layer (a shared library the loader puts between
// the game and the runtime when XR_ENABLE_API_LAYERS names "XR_APILAYER_RBL_watch") that passes every
// call on and writes down what the game asked of the runtime and what the runtime answered. A test
// links the same library, so both see one record. One instance at a time; not thread-safe.

extern "C"
{
    // Forgets everything written down (the instance the layer is on stays).
    void RBLXRWatchReset();

    // Session states the game was told of (xrPollEvent), in order, as XrSessionState values.
    uint32_t RBLXRWatchGetStateCount();
    int32_t RBLXRWatchGetState(uint32_t Index);
    // Sessions made, and destroyed, through the layer.
    int32_t RBLXRWatchGetCreatedSessionCount();
    int32_t RBLXRWatchGetDestroyedSessionCount();

    // xrEndFrame calls; of those, the ones the runtime refused; and the accepted ones that carried
    // a projection layer of two views.
    int32_t RBLXRWatchGetEndFrameCount();
    int32_t RBLXRWatchGetRefusedFrameCount();
    int32_t RBLXRWatchGetStereoFrameCount();

    // xrLocateSpace of the head (a VIEW reference space) in another space: calls, calls whose
    // position or orientation was not valid, and the last valid position (metres, x y z).
    int32_t RBLXRWatchGetHeadLocateCount();
    int32_t RBLXRWatchGetHeadInvalidCount();
    void RBLXRWatchGetLastHeadPosition(float* OutPosition);

    // xrLocateSpace of the action space of the pose action named Action ("right_grip_pose"): calls,
    // calls that were not valid, and the last valid position.
    int32_t RBLXRWatchGetPoseLocateCount(const char* Action);
    int32_t RBLXRWatchGetPoseInvalidCount(const char* Action);
    void RBLXRWatchGetLastPosePosition(const char* Action, float* OutPosition);

    // The last xrSuggestInteractionProfileBindings: its result and how many bindings it suggested.
    int32_t RBLXRWatchGetLastSuggestResult();
    uint32_t RBLXRWatchGetLastSuggestedBindingCount();
    // The interaction profile the runtime reports for a hand ("/user/hand/left") after the last
    // xrSyncActions (asked by the layer); empty when none is bound.
    const char* RBLXRWatchGetInteractionProfile(const char* Hand);

    // One view of the last accepted projection layer.
    typedef struct FRBLXRWatchView
    {
        uint32_t SwapchainWidth;
        uint32_t SwapchainHeight;
        int64_t SwapchainFormat;
        int32_t RectX;
        int32_t RectY;
        int32_t RectWidth;
        int32_t RectHeight;
        float Position[3];
        float Fov[4]; // left, right, up, down (radians)
    } FRBLXRWatchView;
    int RBLXRWatchGetLastView(uint32_t View, FRBLXRWatchView* Out);
    // The pixels of the image that view's swapchain last released, as RGBA8 top row first (width x
    // height x 4 bytes), read from the runtime's OpenGL swapchain image with the game's GL context
    // current. 0 without such a view or context, or when Capacity (bytes) is too small.
    int RBLXRWatchReadView(uint32_t View, uint8_t* OutPixels, uint32_t Capacity);
}
