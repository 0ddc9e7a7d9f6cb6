#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What kind of input a key is; a key may be several (a motion-controller trigger axis is a
// gamepad key, a motion-controller key and an axis).
namespace EKeyFlags
{
enum : uint32_t
{
    Modifier = 1u << 0,
    Gamepad = 1u << 1,
    MouseButton = 1u << 2,
    Mouse = 1u << 3,
    Touch = 1u << 4,
    Axis1D = 1u << 5,
    Gesture = 1u << 6,
    MotionController = 1u << 7,
};
} // namespace EKeyFlags

// A key by its engine name ("SpaceBar", "LeftMouseButton", "Gamepad_FaceButton_Bottom",
// "OculusTouch_Right_Trigger_Click"). Names match without case and keep their canonical spelling;
// a name that is no engine key makes an invalid key that is never down.
struct FKey
{
    FKey() = default;
    explicit FKey(std::string_view InName);
    explicit FKey(const char* InName) : FKey(std::string_view(InName ? InName : "")) {}

    const std::string& GetName() const { return Name; }
    bool IsValid() const { return Details != nullptr; }

    bool IsModifierKey() const;
    bool IsGamepadKey() const;
    bool IsMouseButton() const;
    bool IsTouch() const;
    bool IsGesture() const;
    bool IsMotionControllerKey() const;
    // An axis (mouse movement, sticks, triggers) rather than a button.
    bool IsAxis1D() const;
    bool IsDigital() const { return IsValid() && !IsAxis1D(); }

    // The character the key types on a US layout (0 for keys that type none).
    char32_t GetCharacter(bool bShifted) const;

    bool operator==(const FKey& Other) const { return Name == Other.Name; }
    bool operator!=(const FKey& Other) const { return Name != Other.Name; }

    struct FKeyDetails;

private:
    std::string Name;
    const FKeyDetails* Details = nullptr;
};

struct FKeyHash
{
    size_t operator()(const FKey& Key) const { return std::hash<std::string>()(Key.GetName()); }
};
