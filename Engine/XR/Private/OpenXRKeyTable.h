/*
 * Maps engine key names to OpenXR action names and touch-controller input paths through a constant
 * table and a lookup over it. A caller passes a key name to the lookup and gets back the matching
 * row, whose flag tells whether the input is read as a number or as pressed/not pressed. The data
 * is fixed at compile time, so there is no setup order and concurrent reads need no lock.
 */
#pragma once

#include <string_view>

// The motion-controller keys and the touch-controller input each is bound to. A click key on an
// analog input ("trigger/value") is a boolean action: the runtime applies its press threshold.
struct FOpenXRKey
{
    // Matched exactly, including case, so a changed spelling here makes lookups by the old name
    // return null.
    std::string_view KeyName;
    // Must be unique within an action set, since OpenXR refuses a second action of the same name.
    std::string_view ActionName; // lower case, as OpenXR action names must be
    std::string_view Binding;    // full input path on /interaction_profiles/oculus/touch_controller
    // True for a float action, such as a thumbstick axis from -1 to 1 or a trigger from 0 to 1;
    // false for a boolean one.
    bool bAxis = false;
};

// Squeeze and trigger values appear in two rows per hand: "/user/hand/left/input/trigger/value"
// feeds both left_trigger_click as a boolean and left_trigger_axis as a float. The path alone
// therefore doesn't identify a row. Being inline, the array is one object across all translation
// units, so row addresses agree everywhere.
inline constexpr FOpenXRKey GOpenXRKeyTable[] = {
    {"OculusTouch_Left_X_Click", "left_x_click", "/user/hand/left/input/x/click", false},
    {"OculusTouch_Left_Y_Click", "left_y_click", "/user/hand/left/input/y/click", false},
    {"OculusTouch_Left_X_Touch", "left_x_touch", "/user/hand/left/input/x/touch", false},
    {"OculusTouch_Left_Y_Touch", "left_y_touch", "/user/hand/left/input/y/touch", false},
    {"OculusTouch_Left_Menu_Click", "left_menu_click", "/user/hand/left/input/menu/click", false},
    {"OculusTouch_Left_Grip_Click", "left_grip_click", "/user/hand/left/input/squeeze/value", false},
    {"OculusTouch_Left_Grip_Axis", "left_grip_axis", "/user/hand/left/input/squeeze/value", true},
    {"OculusTouch_Left_Trigger_Click", "left_trigger_click", "/user/hand/left/input/trigger/value", false},
    {"OculusTouch_Left_Trigger_Axis", "left_trigger_axis", "/user/hand/left/input/trigger/value", true},
    {"OculusTouch_Left_Trigger_Touch", "left_trigger_touch", "/user/hand/left/input/trigger/touch", false},
    {"OculusTouch_Left_Thumbstick_X", "left_thumbstick_x", "/user/hand/left/input/thumbstick/x", true},
    {"OculusTouch_Left_Thumbstick_Y", "left_thumbstick_y", "/user/hand/left/input/thumbstick/y", true},
    {"OculusTouch_Left_Thumbstick_Click", "left_thumbstick_click", "/user/hand/left/input/thumbstick/click", false},
    {"OculusTouch_Left_Thumbstick_Touch", "left_thumbstick_touch", "/user/hand/left/input/thumbstick/touch", false},
    {"OculusTouch_Right_A_Click", "right_a_click", "/user/hand/right/input/a/click", false},
    {"OculusTouch_Right_B_Click", "right_b_click", "/user/hand/right/input/b/click", false},
    {"OculusTouch_Right_A_Touch", "right_a_touch", "/user/hand/right/input/a/touch", false},
    {"OculusTouch_Right_B_Touch", "right_b_touch", "/user/hand/right/input/b/touch", false},
    {"OculusTouch_Right_Grip_Click", "right_grip_click", "/user/hand/right/input/squeeze/value", false},
    {"OculusTouch_Right_Grip_Axis", "right_grip_axis", "/user/hand/right/input/squeeze/value", true},
    {"OculusTouch_Right_Trigger_Click", "right_trigger_click", "/user/hand/right/input/trigger/value", false},
    {"OculusTouch_Right_Trigger_Axis", "right_trigger_axis", "/user/hand/right/input/trigger/value", true},
    {"OculusTouch_Right_Trigger_Touch", "right_trigger_touch", "/user/hand/right/input/trigger/touch", false},
    {"OculusTouch_Right_Thumbstick_X", "right_thumbstick_x", "/user/hand/right/input/thumbstick/x", true},
    {"OculusTouch_Right_Thumbstick_Y", "right_thumbstick_y", "/user/hand/right/input/thumbstick/y", true},
    {"OculusTouch_Right_Thumbstick_Click", "right_thumbstick_click", "/user/hand/right/input/thumbstick/click", false},
    {"OculusTouch_Right_Thumbstick_Touch", "right_thumbstick_touch", "/user/hand/right/input/thumbstick/touch", false},
};

// Returns a pointer into the table, valid for the whole program and not to be freed; subtracting
// the table's start gives the row index, 0 for "OculusTouch_Left_X_Click".
inline const FOpenXRKey* FindOpenXRKey(std::string_view KeyName)
{
    for (const FOpenXRKey& Key : GOpenXRKeyTable)
    {
        if (Key.KeyName == KeyName)
        {
            return &Key;
        }
    }
    // Unknown and empty names end here, so callers must test for null before reading a row.
    return nullptr;
}
