/*
 * Holds the fixed table of known keys and builds FKey objects from it by name. The FKey
 * constructor looks a name up through FindDetails and keeps a pointer to the matching row, which
 * the flag and character queries then read. The EKeys constants and GetAllKeys both go through
 * that constructor, so the table is the one place where a key's properties are set. A name without
 * a row still makes an FKey, but one with no flags and no character.
 */
#include "Input/Key.h"
#include "Input/Keys.h"

#include "Core/StringUtil.h"

#include <unordered_map>
#include <vector>

// One row of the key table. FKey objects point at these rows instead of copying them, so a row
// must outlive every key made from it.
struct FKey::FKeyDetails
{
    // The spelling that FKey takes over, whatever case the caller used.
    const char* Name;
    // EKeyFlags bits combined with OR; 0 for a plain keyboard key.
    uint32_t Flags;
    // The character typed without shift, or 0 when the key types none. TranslateCharacter treats 0
    // here as "no text" and does not look at the shifted one.
    char32_t Character;
    // The character typed with shift, as on a US layout: Two gives '2' plain and '@' shifted. Keys
    // that ignore shift repeat the plain character.
    char32_t ShiftedCharacter;
};

namespace
{
// Row order is the order GetAllKeys reports. Names must differ by more than case, because lookups
// are made in lower case. A new key needs a row here as well as its EKeys constant: a constant
// whose name matches no row still compiles, but has no flags or character.
const FKey::FKeyDetails KeyTable[] = {
    {"A", 0, U'a', U'A'},
    {"B", 0, U'b', U'B'},
    {"C", 0, U'c', U'C'},
    {"D", 0, U'd', U'D'},
    {"E", 0, U'e', U'E'},
    {"F", 0, U'f', U'F'},
    {"G", 0, U'g', U'G'},
    {"H", 0, U'h', U'H'},
    {"I", 0, U'i', U'I'},
    {"J", 0, U'j', U'J'},
    {"K", 0, U'k', U'K'},
    {"L", 0, U'l', U'L'},
    {"M", 0, U'm', U'M'},
    {"N", 0, U'n', U'N'},
    {"O", 0, U'o', U'O'},
    {"P", 0, U'p', U'P'},
    {"Q", 0, U'q', U'Q'},
    {"R", 0, U'r', U'R'},
    {"S", 0, U's', U'S'},
    {"T", 0, U't', U'T'},
    {"U", 0, U'u', U'U'},
    {"V", 0, U'v', U'V'},
    {"W", 0, U'w', U'W'},
    {"X", 0, U'x', U'X'},
    {"Y", 0, U'y', U'Y'},
    {"Z", 0, U'z', U'Z'},
    {"Zero", 0, U'0', U')'},
    {"One", 0, U'1', U'!'},
    {"Two", 0, U'2', U'@'},
    {"Three", 0, U'3', U'#'},
    {"Four", 0, U'4', U'$'},
    {"Five", 0, U'5', U'%'},
    {"Six", 0, U'6', U'^'},
    {"Seven", 0, U'7', U'&'},
    {"Eight", 0, U'8', U'*'},
    {"Nine", 0, U'9', U'('},
    {"NumPadZero", 0, U'0', U'0'},
    {"NumPadOne", 0, U'1', U'1'},
    {"NumPadTwo", 0, U'2', U'2'},
    {"NumPadThree", 0, U'3', U'3'},
    {"NumPadFour", 0, U'4', U'4'},
    {"NumPadFive", 0, U'5', U'5'},
    {"NumPadSix", 0, U'6', U'6'},
    {"NumPadSeven", 0, U'7', U'7'},
    {"NumPadEight", 0, U'8', U'8'},
    {"NumPadNine", 0, U'9', U'9'},
    {"Multiply", 0, U'*', U'*'},
    {"Add", 0, U'+', U'+'},
    {"Subtract", 0, U'-', U'-'},
    {"Decimal", 0, U'.', U'.'},
    {"Divide", 0, U'/', U'/'},
    {"F1", 0, 0, 0},
    {"F2", 0, 0, 0},
    {"F3", 0, 0, 0},
    {"F4", 0, 0, 0},
    {"F5", 0, 0, 0},
    {"F6", 0, 0, 0},
    {"F7", 0, 0, 0},
    {"F8", 0, 0, 0},
    {"F9", 0, 0, 0},
    {"F10", 0, 0, 0},
    {"F11", 0, 0, 0},
    {"F12", 0, 0, 0},
    {"BackSpace", 0, 0, 0},
    {"Tab", 0, 0, 0},
    {"Enter", 0, 0, 0},
    {"Pause", 0, 0, 0},
    {"CapsLock", 0, 0, 0},
    {"Escape", 0, 0, 0},
    {"SpaceBar", 0, U' ', U' '},
    {"PageUp", 0, 0, 0},
    {"PageDown", 0, 0, 0},
    {"End", 0, 0, 0},
    {"Home", 0, 0, 0},
    {"Left", 0, 0, 0},
    {"Up", 0, 0, 0},
    {"Right", 0, 0, 0},
    {"Down", 0, 0, 0},
    {"Insert", 0, 0, 0},
    {"Delete", 0, 0, 0},
    {"NumLock", 0, 0, 0},
    {"ScrollLock", 0, 0, 0},
    {"Semicolon", 0, U';', U':'},
    {"Equals", 0, U'=', U'+'},
    {"Comma", 0, U',', U'<'},
    {"Hyphen", 0, U'-', U'_'},
    {"Period", 0, U'.', U'>'},
    {"Slash", 0, U'/', U'?'},
    {"Tilde", 0, U'`', U'~'},
    {"LeftBracket", 0, U'[', U'{'},
    {"Backslash", 0, U'\\', U'|'},
    {"RightBracket", 0, U']', U'}'},
    {"Apostrophe", 0, U'\'', U'"'},
    {"LeftShift", EKeyFlags::Modifier, 0, 0},
    {"RightShift", EKeyFlags::Modifier, 0, 0},
    {"LeftControl", EKeyFlags::Modifier, 0, 0},
    {"RightControl", EKeyFlags::Modifier, 0, 0},
    {"LeftAlt", EKeyFlags::Modifier, 0, 0},
    {"RightAlt", EKeyFlags::Modifier, 0, 0},
    {"LeftCommand", EKeyFlags::Modifier, 0, 0},
    {"RightCommand", EKeyFlags::Modifier, 0, 0},
    {"LeftMouseButton", EKeyFlags::MouseButton | EKeyFlags::Mouse, 0, 0},
    {"RightMouseButton", EKeyFlags::MouseButton | EKeyFlags::Mouse, 0, 0},
    {"MiddleMouseButton", EKeyFlags::MouseButton | EKeyFlags::Mouse, 0, 0},
    {"ThumbMouseButton", EKeyFlags::MouseButton | EKeyFlags::Mouse, 0, 0},
    {"ThumbMouseButton2", EKeyFlags::MouseButton | EKeyFlags::Mouse, 0, 0},
    {"MouseX", EKeyFlags::Axis1D | EKeyFlags::Mouse, 0, 0},
    {"MouseY", EKeyFlags::Axis1D | EKeyFlags::Mouse, 0, 0},
    {"MouseWheelAxis", EKeyFlags::Axis1D | EKeyFlags::Mouse, 0, 0},
    {"MouseScrollUp", EKeyFlags::MouseButton | EKeyFlags::Mouse, 0, 0},
    {"MouseScrollDown", EKeyFlags::MouseButton | EKeyFlags::Mouse, 0, 0},
    {"Gamepad_LeftX", EKeyFlags::Gamepad | EKeyFlags::Axis1D, 0, 0},
    {"Gamepad_LeftY", EKeyFlags::Gamepad | EKeyFlags::Axis1D, 0, 0},
    {"Gamepad_RightX", EKeyFlags::Gamepad | EKeyFlags::Axis1D, 0, 0},
    {"Gamepad_RightY", EKeyFlags::Gamepad | EKeyFlags::Axis1D, 0, 0},
    {"Gamepad_LeftTriggerAxis", EKeyFlags::Gamepad | EKeyFlags::Axis1D, 0, 0},
    {"Gamepad_RightTriggerAxis", EKeyFlags::Gamepad | EKeyFlags::Axis1D, 0, 0},
    {"Gamepad_LeftThumbstick", EKeyFlags::Gamepad, 0, 0},
    {"Gamepad_RightThumbstick", EKeyFlags::Gamepad, 0, 0},
    {"Gamepad_Special_Left", EKeyFlags::Gamepad, 0, 0},
    {"Gamepad_Special_Right", EKeyFlags::Gamepad, 0, 0},
    {"Gamepad_FaceButton_Bottom", EKeyFlags::Gamepad, 0, 0},
    {"Gamepad_FaceButton_Right", EKeyFlags::Gamepad, 0, 0},
    {"Gamepad_FaceButton_Left", EKeyFlags::Gamepad, 0, 0},
    {"Gamepad_FaceButton_Top", EKeyFlags::Gamepad, 0, 0},
    {"Gamepad_LeftShoulder", EKeyFlags::Gamepad, 0, 0},
    {"Gamepad_RightShoulder", EKeyFlags::Gamepad, 0, 0},
    {"Gamepad_LeftTrigger", EKeyFlags::Gamepad, 0, 0},
    {"Gamepad_RightTrigger", EKeyFlags::Gamepad, 0, 0},
    {"Gamepad_DPad_Up", EKeyFlags::Gamepad, 0, 0},
    {"Gamepad_DPad_Down", EKeyFlags::Gamepad, 0, 0},
    {"Gamepad_DPad_Right", EKeyFlags::Gamepad, 0, 0},
    {"Gamepad_DPad_Left", EKeyFlags::Gamepad, 0, 0},
    {"OculusTouch_Left_X_Click", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Left_X_Touch", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Left_Y_Click", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Left_Y_Touch", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Left_Menu_Click", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Left_Grip_Click", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Left_Grip_Axis", EKeyFlags::Gamepad | EKeyFlags::MotionController | EKeyFlags::Axis1D, 0, 0},
    {"OculusTouch_Left_Trigger_Click", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Left_Trigger_Axis", EKeyFlags::Gamepad | EKeyFlags::MotionController | EKeyFlags::Axis1D, 0, 0},
    {"OculusTouch_Left_Trigger_Touch", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Left_Thumbstick_X", EKeyFlags::Gamepad | EKeyFlags::MotionController | EKeyFlags::Axis1D, 0, 0},
    {"OculusTouch_Left_Thumbstick_Y", EKeyFlags::Gamepad | EKeyFlags::MotionController | EKeyFlags::Axis1D, 0, 0},
    {"OculusTouch_Left_Thumbstick_Click", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Left_Thumbstick_Touch", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Left_Thumbstick_Up", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Left_Thumbstick_Down", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Left_Thumbstick_Left", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Left_Thumbstick_Right", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Right_A_Click", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Right_A_Touch", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Right_B_Click", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Right_B_Touch", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Right_System_Click", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Right_Grip_Click", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Right_Grip_Axis", EKeyFlags::Gamepad | EKeyFlags::MotionController | EKeyFlags::Axis1D, 0, 0},
    {"OculusTouch_Right_Trigger_Click", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Right_Trigger_Axis", EKeyFlags::Gamepad | EKeyFlags::MotionController | EKeyFlags::Axis1D, 0, 0},
    {"OculusTouch_Right_Trigger_Touch", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Right_Thumbstick_X", EKeyFlags::Gamepad | EKeyFlags::MotionController | EKeyFlags::Axis1D, 0, 0},
    {"OculusTouch_Right_Thumbstick_Y", EKeyFlags::Gamepad | EKeyFlags::MotionController | EKeyFlags::Axis1D, 0, 0},
    {"OculusTouch_Right_Thumbstick_Click", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Right_Thumbstick_Touch", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Right_Thumbstick_Up", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Right_Thumbstick_Down", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Right_Thumbstick_Left", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"OculusTouch_Right_Thumbstick_Right", EKeyFlags::Gamepad | EKeyFlags::MotionController, 0, 0},
    {"Touch1", EKeyFlags::Touch, 0, 0},
    {"Touch2", EKeyFlags::Touch, 0, 0},
    {"Touch3", EKeyFlags::Touch, 0, 0},
    {"Touch4", EKeyFlags::Touch, 0, 0},
    {"Touch5", EKeyFlags::Touch, 0, 0},
    {"Touch6", EKeyFlags::Touch, 0, 0},
    {"Touch7", EKeyFlags::Touch, 0, 0},
    {"Touch8", EKeyFlags::Touch, 0, 0},
    {"Touch9", EKeyFlags::Touch, 0, 0},
    {"Touch10", EKeyFlags::Touch, 0, 0},
    {"Gesture_Pinch", EKeyFlags::Gesture, 0, 0},
    {"Gesture_Flick", EKeyFlags::Gesture, 0, 0},
    {"Gesture_Rotate", EKeyFlags::Gesture, 0, 0},
};

// Finds the row for a name regardless of case, so "spacebar" and "SpaceBar" give the same one.
// Returns null for an unknown name.
const FKey::FKeyDetails* FindDetails(std::string_view Name)
{
    // Keys are made during static initialisation too, so the index is built on first use.
    static const std::unordered_map<std::string, const FKey::FKeyDetails*> Index = []
    {
        std::unordered_map<std::string, const FKey::FKeyDetails*> Map;
        for (const FKey::FKeyDetails& Details : KeyTable)
        {
            // The value is the address of the table's own row, which stays valid because the table
            // never moves. On a duplicate name emplace would keep the first row.
            Map.emplace(FStringUtil::ToLower(Details.Name), &Details);
        }
        return Map;
    }();
    // Lowered the same way as the index keys; without this, only names already in lower case would
    // match.
    auto It = Index.find(FStringUtil::ToLower(Name));
    return It == Index.end() ? nullptr : It->second;
}
} // namespace

// Makes a key from a name in any case. Details is set first, in the initialiser list, because the
// body uses it to choose the name.
FKey::FKey(std::string_view InName) : Details(FindDetails(InName))
{
    // A known key takes the table's spelling, so FKey("leftshift") is named "LeftShift". An
    // unknown name is kept as given.
    Name = Details ? std::string(Details->Name) : std::string(InName);
}

// True for the left and right shift, control, alt and command keys. CapsLock has no Modifier flag
// and gives false, although it changes the modifier state. Like the other flag queries, this one
// first checks Details, which is null for an unknown key.
bool FKey::IsModifierKey() const
{
    return Details && (Details->Flags & EKeyFlags::Modifier);
}
// Also true for the motion-controller keys, whose rows carry both flags. Code that treats the two
// differently must test IsMotionControllerKey as well.
bool FKey::IsGamepadKey() const
{
    return Details && (Details->Flags & EKeyFlags::Gamepad);
}
// Includes MouseScrollUp and MouseScrollDown, which behave as buttons. MouseX, MouseY and
// MouseWheelAxis carry only the broader Mouse flag and give false.
bool FKey::IsMouseButton() const
{
    return Details && (Details->Flags & EKeyFlags::MouseButton);
}
// True for Touch1 to Touch10. The motion-controller keys whose names end in _Touch do not have
// this flag.
bool FKey::IsTouch() const
{
    return Details && (Details->Flags & EKeyFlags::Touch);
}
bool FKey::IsGesture() const
{
    return Details && (Details->Flags & EKeyFlags::Gesture);
}
bool FKey::IsMotionControllerKey() const
{
    return Details && (Details->Flags & EKeyFlags::MotionController);
}
// Tells keys that carry a value, such as MouseX or Gamepad_LeftX, from those that are pressed and
// released.
bool FKey::IsAxis1D() const
{
    return Details && (Details->Flags & EKeyFlags::Axis1D);
}

// Looks only at bShifted; the effect of caps lock is worked out by
// FInputApplication::TranslateCharacter. Returns 0 for an unknown key or one that types nothing.
char32_t FKey::GetCharacter(bool bShifted) const
{
    if (!Details)
    {
        return 0;
    }
    return bShifted ? Details->ShiftedCharacter : Details->Character;
}

// These constants are built at run time during static initialisation, and the order between source
// files is not fixed. A static object elsewhere may therefore run before them and should build its
// key by name, as in FKey("A"), which works at any time.
const FKey EKeys::A("A");
const FKey EKeys::B("B");
const FKey EKeys::C("C");
const FKey EKeys::D("D");
const FKey EKeys::E("E");
const FKey EKeys::F("F");
const FKey EKeys::G("G");
const FKey EKeys::H("H");
const FKey EKeys::I("I");
const FKey EKeys::J("J");
const FKey EKeys::K("K");
const FKey EKeys::L("L");
const FKey EKeys::M("M");
const FKey EKeys::N("N");
const FKey EKeys::O("O");
const FKey EKeys::P("P");
const FKey EKeys::Q("Q");
const FKey EKeys::R("R");
const FKey EKeys::S("S");
const FKey EKeys::T("T");
const FKey EKeys::U("U");
const FKey EKeys::V("V");
const FKey EKeys::W("W");
const FKey EKeys::X("X");
const FKey EKeys::Y("Y");
const FKey EKeys::Z("Z");
// The digit row. Shift gives symbols, as in One's '!', and caps lock leaves these keys alone
// because their plain characters are not letters.
const FKey EKeys::Zero("Zero");
const FKey EKeys::One("One");
const FKey EKeys::Two("Two");
const FKey EKeys::Three("Three");
const FKey EKeys::Four("Four");
const FKey EKeys::Five("Five");
const FKey EKeys::Six("Six");
const FKey EKeys::Seven("Seven");
const FKey EKeys::Eight("Eight");
const FKey EKeys::Nine("Nine");
// Separate keys from the digit row, although they type the same digits: a check for One does not
// notice NumPadOne. Shift does not change their character.
const FKey EKeys::NumPadZero("NumPadZero");
const FKey EKeys::NumPadOne("NumPadOne");
const FKey EKeys::NumPadTwo("NumPadTwo");
const FKey EKeys::NumPadThree("NumPadThree");
const FKey EKeys::NumPadFour("NumPadFour");
const FKey EKeys::NumPadFive("NumPadFive");
const FKey EKeys::NumPadSix("NumPadSix");
const FKey EKeys::NumPadSeven("NumPadSeven");
const FKey EKeys::NumPadEight("NumPadEight");
const FKey EKeys::NumPadNine("NumPadNine");
// The operator keys type the same character with or without shift. Some characters have two
// sources: '+' comes from Add and from shifted Equals, so a character alone does not identify a
// key.
const FKey EKeys::Multiply("Multiply");
const FKey EKeys::Add("Add");
const FKey EKeys::Subtract("Subtract");
const FKey EKeys::Decimal("Decimal");
const FKey EKeys::Divide("Divide");
// Function keys have no character, so TranslateCharacter gives 0 for them with any modifiers.
const FKey EKeys::F1("F1");
const FKey EKeys::F2("F2");
const FKey EKeys::F3("F3");
const FKey EKeys::F4("F4");
const FKey EKeys::F5("F5");
const FKey EKeys::F6("F6");
const FKey EKeys::F7("F7");
const FKey EKeys::F8("F8");
const FKey EKeys::F9("F9");
const FKey EKeys::F10("F10");
const FKey EKeys::F11("F11");
const FKey EKeys::F12("F12");
// BackSpace, Tab and Enter have character 0 in the table, not their control codes. Code that edits
// text has to react to the keys themselves.
const FKey EKeys::BackSpace("BackSpace");
const FKey EKeys::Tab("Tab");
const FKey EKeys::Enter("Enter");
const FKey EKeys::Pause("Pause");
// A press toggles Modifiers.bCapsLock in FInputApplication::UpdateModifiers, unlike the shift
// keys, whose state lasts only while they are held.
const FKey EKeys::CapsLock("CapsLock");
const FKey EKeys::Escape("Escape");
// The one key in this run with a character: a space, with or without shift.
const FKey EKeys::SpaceBar("SpaceBar");
const FKey EKeys::PageUp("PageUp");
const FKey EKeys::PageDown("PageDown");
const FKey EKeys::End("End");
const FKey EKeys::Home("Home");
const FKey EKeys::Left("Left");
const FKey EKeys::Up("Up");
const FKey EKeys::Right("Right");
const FKey EKeys::Down("Down");
const FKey EKeys::Insert("Insert");
const FKey EKeys::Delete("Delete");
const FKey EKeys::NumLock("NumLock");
const FKey EKeys::ScrollLock("ScrollLock");
// Punctuation keys are named after one of their two characters, which is not always the plain one:
// Tilde types '`' and needs shift for '~'.
const FKey EKeys::Semicolon("Semicolon");
const FKey EKeys::Equals("Equals");
const FKey EKeys::Comma("Comma");
const FKey EKeys::Hyphen("Hyphen");
const FKey EKeys::Period("Period");
const FKey EKeys::Slash("Slash");
const FKey EKeys::Tilde("Tilde");
const FKey EKeys::LeftBracket("LeftBracket");
const FKey EKeys::Backslash("Backslash");
const FKey EKeys::RightBracket("RightBracket");
const FKey EKeys::Apostrophe("Apostrophe");
// Left and right are separate keys, and UpdateModifiers compares against each of these constants.
// A check for either shift needs both, or the combined IsShiftDown of the modifier state.
const FKey EKeys::LeftShift("LeftShift");
const FKey EKeys::RightShift("RightShift");
const FKey EKeys::LeftControl("LeftControl");
const FKey EKeys::RightControl("RightControl");
const FKey EKeys::LeftAlt("LeftAlt");
const FKey EKeys::RightAlt("RightAlt");
const FKey EKeys::LeftCommand("LeftCommand");
const FKey EKeys::RightCommand("RightCommand");
const FKey EKeys::LeftMouseButton("LeftMouseButton");
const FKey EKeys::RightMouseButton("RightMouseButton");
const FKey EKeys::MiddleMouseButton("MiddleMouseButton");
const FKey EKeys::ThumbMouseButton("ThumbMouseButton");
const FKey EKeys::ThumbMouseButton2("ThumbMouseButton2");
// Axes rather than buttons: IsAxis1D is true for these three and IsMouseButton is false.
const FKey EKeys::MouseX("MouseX");
const FKey EKeys::MouseY("MouseY");
const FKey EKeys::MouseWheelAxis("MouseWheelAxis");
// The wheel as two buttons. ProcessMouseWheelEvent presses and releases one of them within the
// same frame, so code that asks whether it is held can miss it; MouseWheelAxis is the wheel's axis
// key.
const FKey EKeys::MouseScrollUp("MouseScrollUp");
const FKey EKeys::MouseScrollDown("MouseScrollDown");
// Each stick has one key per direction of travel, X and Y, and each key carries a single value.
const FKey EKeys::Gamepad_LeftX("Gamepad_LeftX");
const FKey EKeys::Gamepad_LeftY("Gamepad_LeftY");
const FKey EKeys::Gamepad_RightX("Gamepad_RightX");
const FKey EKeys::Gamepad_RightY("Gamepad_RightY");
// The analogue side of the triggers. Gamepad_LeftTrigger and Gamepad_RightTrigger further down are
// separate keys without the Axis1D flag.
const FKey EKeys::Gamepad_LeftTriggerAxis("Gamepad_LeftTriggerAxis");
const FKey EKeys::Gamepad_RightTriggerAxis("Gamepad_RightTriggerAxis");
// Despite the name this is not an axis: its row has only the Gamepad flag. The stick's position is
// in Gamepad_LeftX and Gamepad_LeftY.
const FKey EKeys::Gamepad_LeftThumbstick("Gamepad_LeftThumbstick");
const FKey EKeys::Gamepad_RightThumbstick("Gamepad_RightThumbstick");
const FKey EKeys::Gamepad_Special_Left("Gamepad_Special_Left");
const FKey EKeys::Gamepad_Special_Right("Gamepad_Special_Right");
const FKey EKeys::Gamepad_FaceButton_Bottom("Gamepad_FaceButton_Bottom");
const FKey EKeys::Gamepad_FaceButton_Right("Gamepad_FaceButton_Right");
const FKey EKeys::Gamepad_FaceButton_Left("Gamepad_FaceButton_Left");
const FKey EKeys::Gamepad_FaceButton_Top("Gamepad_FaceButton_Top");
const FKey EKeys::Gamepad_LeftShoulder("Gamepad_LeftShoulder");
const FKey EKeys::Gamepad_RightShoulder("Gamepad_RightShoulder");
const FKey EKeys::Gamepad_LeftTrigger("Gamepad_LeftTrigger");
const FKey EKeys::Gamepad_RightTrigger("Gamepad_RightTrigger");
const FKey EKeys::Gamepad_DPad_Up("Gamepad_DPad_Up");
const FKey EKeys::Gamepad_DPad_Down("Gamepad_DPad_Down");
const FKey EKeys::Gamepad_DPad_Right("Gamepad_DPad_Right");
const FKey EKeys::Gamepad_DPad_Left("Gamepad_DPad_Left");
// Motion-controller keys, flagged both Gamepad and MotionController. For one control, _Click,
// _Touch and _Axis are separate keys, and only the _Axis, _X and _Y thumbstick or trigger values
// are flagged Axis1D.
const FKey EKeys::OculusTouch_Left_X_Click("OculusTouch_Left_X_Click");
const FKey EKeys::OculusTouch_Left_X_Touch("OculusTouch_Left_X_Touch");
const FKey EKeys::OculusTouch_Left_Y_Click("OculusTouch_Left_Y_Click");
const FKey EKeys::OculusTouch_Left_Y_Touch("OculusTouch_Left_Y_Touch");
const FKey EKeys::OculusTouch_Left_Menu_Click("OculusTouch_Left_Menu_Click");
const FKey EKeys::OculusTouch_Left_Grip_Click("OculusTouch_Left_Grip_Click");
const FKey EKeys::OculusTouch_Left_Grip_Axis("OculusTouch_Left_Grip_Axis");
const FKey EKeys::OculusTouch_Left_Trigger_Click("OculusTouch_Left_Trigger_Click");
const FKey EKeys::OculusTouch_Left_Trigger_Axis("OculusTouch_Left_Trigger_Axis");
const FKey EKeys::OculusTouch_Left_Trigger_Touch("OculusTouch_Left_Trigger_Touch");
const FKey EKeys::OculusTouch_Left_Thumbstick_X("OculusTouch_Left_Thumbstick_X");
const FKey EKeys::OculusTouch_Left_Thumbstick_Y("OculusTouch_Left_Thumbstick_Y");
const FKey EKeys::OculusTouch_Left_Thumbstick_Click("OculusTouch_Left_Thumbstick_Click");
const FKey EKeys::OculusTouch_Left_Thumbstick_Touch("OculusTouch_Left_Thumbstick_Touch");
// The four thumbstick directions are button-like keys without the Axis1D flag, beside the _X and
// _Y axes of the same stick.
const FKey EKeys::OculusTouch_Left_Thumbstick_Up("OculusTouch_Left_Thumbstick_Up");
const FKey EKeys::OculusTouch_Left_Thumbstick_Down("OculusTouch_Left_Thumbstick_Down");
const FKey EKeys::OculusTouch_Left_Thumbstick_Left("OculusTouch_Left_Thumbstick_Left");
const FKey EKeys::OculusTouch_Left_Thumbstick_Right("OculusTouch_Left_Thumbstick_Right");
// The right hand does not mirror the left by name: it has A and B where the left has X and Y, and
// System where the left has Menu. Swapping Left for Right in a name can thus give an unknown key.
const FKey EKeys::OculusTouch_Right_A_Click("OculusTouch_Right_A_Click");
const FKey EKeys::OculusTouch_Right_A_Touch("OculusTouch_Right_A_Touch");
const FKey EKeys::OculusTouch_Right_B_Click("OculusTouch_Right_B_Click");
const FKey EKeys::OculusTouch_Right_B_Touch("OculusTouch_Right_B_Touch");
const FKey EKeys::OculusTouch_Right_System_Click("OculusTouch_Right_System_Click");
const FKey EKeys::OculusTouch_Right_Grip_Click("OculusTouch_Right_Grip_Click");
const FKey EKeys::OculusTouch_Right_Grip_Axis("OculusTouch_Right_Grip_Axis");
const FKey EKeys::OculusTouch_Right_Trigger_Click("OculusTouch_Right_Trigger_Click");
const FKey EKeys::OculusTouch_Right_Trigger_Axis("OculusTouch_Right_Trigger_Axis");
const FKey EKeys::OculusTouch_Right_Trigger_Touch("OculusTouch_Right_Trigger_Touch");
const FKey EKeys::OculusTouch_Right_Thumbstick_X("OculusTouch_Right_Thumbstick_X");
const FKey EKeys::OculusTouch_Right_Thumbstick_Y("OculusTouch_Right_Thumbstick_Y");
const FKey EKeys::OculusTouch_Right_Thumbstick_Click("OculusTouch_Right_Thumbstick_Click");
const FKey EKeys::OculusTouch_Right_Thumbstick_Touch("OculusTouch_Right_Thumbstick_Touch");
const FKey EKeys::OculusTouch_Right_Thumbstick_Up("OculusTouch_Right_Thumbstick_Up");
const FKey EKeys::OculusTouch_Right_Thumbstick_Down("OculusTouch_Right_Thumbstick_Down");
const FKey EKeys::OculusTouch_Right_Thumbstick_Left("OculusTouch_Right_Thumbstick_Left");
const FKey EKeys::OculusTouch_Right_Thumbstick_Right("OculusTouch_Right_Thumbstick_Right");
// Numbered from 1, not 0, so code that maps a zero-based finger index to a key must add one.
const FKey EKeys::Touch1("Touch1");
const FKey EKeys::Touch2("Touch2");
const FKey EKeys::Touch3("Touch3");
const FKey EKeys::Touch4("Touch4");
const FKey EKeys::Touch5("Touch5");
const FKey EKeys::Touch6("Touch6");
const FKey EKeys::Touch7("Touch7");
const FKey EKeys::Touch8("Touch8");
const FKey EKeys::Touch9("Touch9");
const FKey EKeys::Touch10("Touch10");
// Gesture keys carry only the Gesture flag, so IsAxis1D is false for them, even for Gesture_Pinch
// and Gesture_Rotate.
const FKey EKeys::Gesture_Pinch("Gesture_Pinch");
const FKey EKeys::Gesture_Flick("Gesture_Flick");
const FKey EKeys::Gesture_Rotate("Gesture_Rotate");
// Gives every key in the table as an array, with its length in OutCount. The array has no end
// marker, so callers must use the count. It belongs to this function and must not be freed.
const FKey* EKeys::GetAllKeys(size_t& OutCount)
{
    // Built once, on first call, and never changed afterwards, so the returned pointer stays valid
    // between calls. Reading the table instead of the EKeys constants means it does not depend on
    // those being constructed yet.
    static const std::vector<FKey> All = []
    {
        std::vector<FKey> Keys;
        for (const FKey::FKeyDetails& Details : KeyTable)
        {
            // Goes through the FKey constructor, so each key here has the same name and details as
            // one made by name elsewhere.
            Keys.emplace_back(Details.Name);
        }
        return Keys;
    }();
    OutCount = All.size();
    return All.data();
}
