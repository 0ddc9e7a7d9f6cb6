/*
 * Checks keys on their own, with no application running: how a name becomes a key, which kinds a
 * key belongs to, and that the full list holds together. Most checks walk a table and name the
 * entry in the failure message, so covering another key means adding a row.
 */
#include "Input/Key.h"
#include "Input/Keys.h"

#include <gtest/gtest.h>

#include <unordered_set>

TEST(Key, NamesMatchWithoutCaseAndKeepTheirSpelling)
{
    // The lower-case name finds the engine key and takes over its spelling, which is why the name
    // reads back with capitals and the key equals the constant.
    const FKey Key("spacebar");
    EXPECT_TRUE(Key.IsValid());
    EXPECT_EQ(Key.GetName(), "SpaceBar");
    EXPECT_EQ(Key, EKeys::SpaceBar);
    EXPECT_NE(FKey("X"), EKeys::Z);
    // A name that matches no engine key is kept as it was given, but the key is not valid. A
    // default key is not valid either.
    const FKey Unknown("NoSuchKey");
    EXPECT_FALSE(Unknown.IsValid());
    EXPECT_EQ(Unknown.GetName(), "NoSuchKey");
    EXPECT_FALSE(FKey().IsValid());
}

// Every key name the game polls is an engine key.
TEST(Key, TheGamesKeyNamesExist)
{
    const char* Names[] = {"OculusTouch_Right_Trigger_Click",
                           "OculusTouch_Right_Trigger_Axis",
                           "OculusTouch_Left_Trigger_Click",
                           "OculusTouch_Left_Trigger_Axis",
                           "OculusTouch_Right_Grip_Click",
                           "OculusTouch_Right_Grip_Axis",
                           "OculusTouch_Left_Grip_Click",
                           "OculusTouch_Left_Grip_Axis",
                           "OculusTouch_Right_B_Click",
                           "OculusTouch_Left_Y_Click",
                           "OculusTouch_Right_A_Click",
                           "OculusTouch_Left_X_Click",
                           "LeftMouseButton",
                           "RightMouseButton",
                           "X",
                           "Tab",
                           "Enter",
                           "SpaceBar",
                           "Z",
                           "BackSpace",
                           "R",
                           "LeftControl",
                           "C",
                           "E",
                           "Q",
                           "Delete",
                           "Escape",
                           "V",
                           "MouseX",
                           "MouseY"};
    for (const char* Name : Names)
    {
        EXPECT_TRUE(FKey(Name).IsValid()) << Name;
        // Lookup ignores case, so the validity check alone would accept a name in the wrong case.
        // Comparing the name read back holds the list to the engine's exact spelling.
        EXPECT_EQ(FKey(Name).GetName(), Name);
    }
}

TEST(Key, KindsOfKeys)
{
    struct FCase
    {
        const FKey& Key;
        bool bModifier, bGamepad, bMouseButton, bTouch, bGesture, bAxis, bMotion;
    };
    // The kinds are not exclusive. The left grip axis is a gamepad key, an axis and a motion
    // controller key at once, while MouseX is an axis but not a mouse button.
    const FCase Cases[] = {
        {EKeys::A, false, false, false, false, false, false, false},
        {EKeys::LeftShift, true, false, false, false, false, false, false},
        {EKeys::RightCommand, true, false, false, false, false, false, false},
        {EKeys::LeftMouseButton, false, false, true, false, false, false, false},
        {EKeys::MouseX, false, false, false, false, false, true, false},
        {EKeys::Gamepad_FaceButton_Bottom, false, true, false, false, false, false, false},
        {EKeys::Gamepad_LeftX, false, true, false, false, false, true, false},
        {EKeys::OculusTouch_Right_Trigger_Click, false, true, false, false, false, false, true},
        {EKeys::OculusTouch_Left_Grip_Axis, false, true, false, false, false, true, true},
        {EKeys::Touch1, false, false, false, true, false, false, false},
        {EKeys::Gesture_Pinch, false, false, false, false, true, false, false},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Key.GetName());
        EXPECT_EQ(C.Key.IsModifierKey(), C.bModifier);
        EXPECT_EQ(C.Key.IsGamepadKey(), C.bGamepad);
        EXPECT_EQ(C.Key.IsMouseButton(), C.bMouseButton);
        EXPECT_EQ(C.Key.IsTouch(), C.bTouch);
        EXPECT_EQ(C.Key.IsGesture(), C.bGesture);
        EXPECT_EQ(C.Key.IsAxis1D(), C.bAxis);
        EXPECT_EQ(C.Key.IsMotionControllerKey(), C.bMotion);
        // Digital has no column of its own because it is the opposite of an axis: true for A,
        // false for MouseX.
        EXPECT_EQ(C.Key.IsDigital(), !C.bAxis);
    }
}

TEST(Key, AllKeysAreDistinctAndValid)
{
    size_t Count = 0;
    const FKey* Keys = EKeys::GetAllKeys(Count);
    // This is a lower bound, so keys can be added freely, and it keeps the loop below from passing
    // on an empty list.
    ASSERT_GT(Count, 150u);
    std::unordered_set<std::string> Names;
    for (size_t I = 0; I < Count; ++I)
    {
        EXPECT_TRUE(Keys[I].IsValid());
        // The second member of insert's result is false when the name is already in the set, so a
        // duplicate fails and prints its name.
        EXPECT_TRUE(Names.insert(Keys[I].GetName()).second) << Keys[I].GetName();
    }
}
