#pragma once

#include <span>
#include <string_view>

// The motion-controller keys the headset layer reports, by engine key name: the touch
// controller's buttons, touches and axes ("OculusTouch_Left_X_Click", "OculusTouch_Right_Grip_Axis",
// ...). Clicks of the trigger and grip are their analog values pressed past the runtime's threshold.
struct FMotionControllerKeys
{
    static std::span<const std::string_view> GetKeyNames();
    // True for one of GetKeyNames (exact case).
    static bool IsMotionControllerKey(std::string_view KeyName);
    // True for the analog keys (axes); the others are buttons and touches.
    static bool IsAxisKey(std::string_view KeyName);
};
