#pragma once

#include <cstdint>
#include <string>

// The looks of the world-space sign (ARBLButton). Interactive styles (Button, Primary, Disabled,
// Tile, Field) parse their labels with the label grammar below; the others show the label whole.
enum class ERBLSignStyle : uint8_t
{
    Auto = 0,
    Button = 1,
    Primary = 2,
    Disabled = 3,
    Card = 4,
    Title = 5,
    Logo = 6,
    Tile = 7,
    Track = 8,
    Marker = 9,
    Haze = 10,
    Reel = 11,
    Frame = 12,
    Backdrop = 13,
    Field = 14,
    Award = 15,
};

// A label split by the grammar of the interactive styles: an optional switch prefix "[ON]" /
// "[OFF]", a second line (sub text, heading form when the first line ends with ":"), and a value
// after ":  " or inside a trailing "  (...)"; a value of ON or OFF becomes the switch instead.
struct FRBLSignLabel
{
    std::string Label;
    std::string SubText;
    std::string Value;
    float Toggle = -1.f; // 1 on, 0 off, -1 no switch
    bool bHeadingForm = false;

    bool HasSubText() const { return !SubText.empty(); }
    bool HasValue() const { return !Value.empty(); }
    bool HasSwitch() const { return Toggle >= 0.f; }
};

// Border inset of a style in cm: 0.5 for Title, else clamp(0.4 * Height, 2.5, 6).
float RBLSignInset(ERBLSignStyle Style, float Height);

// No lowercase letter and at least one uppercase letter.
bool RBLIsAllCaps(const std::string& Text);

// True for Button, Primary, Disabled, Tile and Field.
bool RBLIsInteractiveSignStyle(ERBLSignStyle Style);

// The style a sign is laid out with: Style itself unless it is Auto, else chosen from the id, the
// enabled flag and the size (Width and Height in cm, TextSize the base text size in cm).
ERBLSignStyle RBLResolveSignStyle(ERBLSignStyle Style, int32_t Id, bool bEnabled, float Width, float Height,
                                  float TextSize);

// The label grammar of the interactive styles.
FRBLSignLabel RBLParseSignLabel(const std::string& Label);

// The card form: at least four non-empty lines with an all-caps first line (the title); the last
// line is the footer when it is all caps; the lines between are the body. False (outputs untouched)
// when the label is not in card form. Any output may be null.
bool RBLParseCardLabel(const std::string& Label, std::string* Title, std::string* Body, std::string* Footer,
                       int32_t* BodyLines);
