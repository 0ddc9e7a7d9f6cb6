#pragma once

#include <cstdint>

// Test-side control of the fake OpenXR runtime. The runtime is a shared library that the OpenXR
// loader opens through its manifest (XR_RUNTIME_JSON); a test links the same library, so both see
// one state. Poses are in OpenXR's own frame (metres, right-handed, Y up, -Z forward), relative to
// the runtime's floor-level reference space; every reference space except VIEW coincides with it.
// Nothing here is thread-safe: tests drive it from one thread.

extern "C"
{
    // Back to the defaults: extensions XR_MND_headless, XR_FB_display_refresh_rate and
    // XR_EXT_hand_tracking offered; rates 72 and 90 Hz; a STAGE space; no failures; head at
    // 1.6 m looking down -Z; eyes 64 mm apart; controllers and hands untracked; all logs empty.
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

    // Orientation as x, y, z, w; position as x, y, z.
    void RBLFakeXRSetHeadPose(const float* Orientation, const float* Position);
    void RBLFakeXRSetEyeSeparation(float Metres);
    // Hand 0 left, 1 right; Kind 0 aim, 1 grip.
    void RBLFakeXRSetControllerPose(uint32_t Hand, uint32_t Kind, const float* Orientation, const float* Position,
                                    int bTracked);
    // An input source by its full path ("/user/hand/right/input/trigger/value"); 0 and 1 for clicks.
    void RBLFakeXRSetInput(const char* Path, float Value);
    // 26 joint positions (x, y, z each) in the floor space; orientation identity, radius 1 cm.
    void RBLFakeXRSetHandJoints(uint32_t Hand, const float* Positions, int bTracked);

    // Every xrApplyHapticFeedback (bStop 0) and xrStopHapticFeedback (bStop 1), in order.
    uint32_t RBLFakeXRGetHapticEventCount();
    void RBLFakeXRGetHapticEvent(uint32_t Index, uint32_t* OutHand, float* OutAmplitude, float* OutFrequency,
                                 int64_t* OutDuration, int* OutStop);
}
