/*
 * Works out how a sign is drawn from its plain properties and text. One part turns an Auto style
 * into a concrete one from id, enabled flag and size, and gives the border inset. The other part
 * takes label strings apart, either by the switch and value grammar or as a title, body and footer
 * card. The helpers at the top handle ASCII only, and nothing here keeps state, so the functions
 * can be called in any order.
 */
#include "SceneFlow/RBLSignStyle.h"

#include "Core/MathUtil.h"

#include <vector>

namespace
{
bool IsBlank(char C)
{
    return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

std::string TrimStart(const std::string& Text)
{
    size_t Begin = 0;
    while (Begin < Text.size() && IsBlank(Text[Begin]))
    {
        ++Begin;
    }
    return Text.substr(Begin);
}

std::string TrimEnd(const std::string& Text)
{
    size_t End = Text.size();
    while (End > 0 && IsBlank(Text[End - 1]))
    {
        --End;
    }
    return Text.substr(0, End);
}

std::string Trim(const std::string& Text)
{
    return TrimStart(TrimEnd(Text));
}

// Only ASCII letters are folded. The loop stops at the shorter text, so the final test on both
// ends is what keeps "O" from matching "ON".
bool EqualsNoCase(const std::string& A, const char* B)
{
    size_t I = 0;
    for (; I < A.size() && B[I] != '\0'; ++I)
    {
        char X = A[I];
        char Y = B[I];
        X = (X >= 'a' && X <= 'z') ? static_cast<char>(X - 32) : X;
        Y = (Y >= 'a' && Y <= 'z') ? static_cast<char>(Y - 32) : Y;
        if (X != Y)
        {
            return false;
        }
    }
    return I == A.size() && B[I] == '\0';
}

// Lines split at any kind of line break, empty ones dropped.
std::vector<std::string> SplitLines(const std::string& Text)
{
    std::vector<std::string> Lines;
    std::string Current;
    for (size_t I = 0; I < Text.size(); ++I)
    {
        const char C = Text[I];
        if (C == '\r' || C == '\n')
        {
            if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n')
            {
                ++I;
            }
            if (!Current.empty())
            {
                Lines.push_back(Current);
            }
            Current.clear();
            continue;
        }
        Current.push_back(C);
    }
    // The last line usually has no break after it, so it is still held in Current when the loop
    // ends.
    if (!Current.empty())
    {
        Lines.push_back(Current);
    }
    return Lines;
}
} // namespace

float RBLSignInset(ERBLSignStyle Style, float Height)
{
    // The factor 0.4 acts between heights of 6.25 and 15 cm: a 10 cm sign gets 4 cm, a 5 cm sign
    // 2.5 and a 20 cm sign 6.
    return Style == ERBLSignStyle::Title ? 0.5f : FMath::Clamp(0.4f * Height, 2.5f, 6.f);
}

// Digits, blanks and punctuation are neutral: "SCENE 3" passes, "123" does not.
bool RBLIsAllCaps(const std::string& Text)
{
    bool bUpper = false;
    for (char C : Text)
    {
        if (C >= 'a' && C <= 'z')
        {
            return false;
        }
        bUpper = bUpper || (C >= 'A' && C <= 'Z');
    }
    return bUpper;
}

bool RBLIsInteractiveSignStyle(ERBLSignStyle Style)
{
    return Style == ERBLSignStyle::Button || Style == ERBLSignStyle::Primary || Style == ERBLSignStyle::Disabled ||
           Style == ERBLSignStyle::Tile || Style == ERBLSignStyle::Field;
}

ERBLSignStyle RBLResolveSignStyle(ERBLSignStyle Style, int32_t Id, bool bEnabled, float Width, float Height,
                                  float TextSize)
{
    if (Style != ERBLSignStyle::Auto)
    {
        return Style;
    }
    // Tested before the enabled flag, so this id is a Track whether enabled or not.
    if (Id == 34)
    {
        return ERBLSignStyle::Track;
    }
    if (bEnabled)
    {
        switch (Id)
        {
        case 1:
        case 39:
        case 41:
        case 43:
        case 700:
        case 710:
        case 739:
        case 771:
            return ERBLSignStyle::Primary;
        default:
            // At 10 cm high, a sign up to 22 cm wide is a Tile and a wider one a Button.
            return Width <= 2.2f * Height ? ERBLSignStyle::Tile : ERBLSignStyle::Button;
        }
    }
    if (Id != 0)
    {
        return ERBLSignStyle::Disabled;
    }
    // Only disabled signs with id 0 get here, so size alone decides.
    if (Width >= 3.f)
    {
        return TextSize >= 7.9f ? ERBLSignStyle::Title : ERBLSignStyle::Card;
    }
    return ERBLSignStyle::Marker;
}

FRBLSignLabel RBLParseSignLabel(const std::string& Label)
{
    FRBLSignLabel Out;
    std::string Text = Label;

    // "[ON]  SHIFT": a switch shown before the label.
    if (!Text.empty() && Text[0] == '[')
    {
        const size_t Close = Text.find(']');
        // The limit of 4 just admits "[OFF]", whose bracket closes at index 4. Longer bracketed
        // text stays part of the label.
        if (Close != std::string::npos && Close <= 4)
        {
            Out.Toggle = EqualsNoCase(Trim(Text.substr(1, Close - 1)), "ON") ? 1.f : 0.f;
            Text = TrimStart(Text.substr(Close + 1));
        }
    }

    const size_t Break = Text.find('\n');
    if (Break != std::string::npos)
    {
        Out.SubText = Text.substr(Break + 1);
        Text = TrimEnd(Text.substr(0, Break));
        if (!Text.empty() && Text.back() == ':')
        {
            Text.pop_back();
            Out.bHeadingForm = true;
        }
    }

    const size_t Colon = Text.find(":  ");
    if (Colon != std::string::npos)
    {
        Out.Value = Trim(Text.substr(Colon + 3));
        Text = Text.substr(0, Colon);
    }
    else
    {
        const size_t Paren = Text.find("  (");
        // For "MUSIC  (ON)" Paren is 5 and the size 11, so two characters from index 8 are taken:
        // "ON". Empty brackets give an empty value.
        if (Paren != std::string::npos && !Text.empty() && Text.back() == ')' && Text.size() >= Paren + 4)
        {
            Out.Value = Text.substr(Paren + 3, Text.size() - Paren - 4);
            Text = TrimEnd(Text.substr(0, Paren));
        }
    }

    // Runs last, so a value of ON or OFF overrides a switch read from the prefix.
    if (EqualsNoCase(Out.Value, "ON") || EqualsNoCase(Out.Value, "OFF"))
    {
        Out.Toggle = EqualsNoCase(Out.Value, "ON") ? 1.f : 0.f;
        Out.Value.clear();
    }
    Out.Label = Text;
    return Out;
}

bool RBLParseCardLabel(const std::string& Label, std::string* Title, std::string* Body, std::string* Footer,
                       int32_t* BodyLines)
{
    const std::vector<std::string> Lines = SplitLines(Label);
    if (Lines.size() < 4 || !RBLIsAllCaps(Lines.front()))
    {
        return false;
    }
    const bool bFooter = RBLIsAllCaps(Lines.back());
    // BodyEnd is one past the last body line. Four lines with a footer give 3, hence two body
    // lines; without a footer it is 4, hence three.
    const size_t BodyEnd = bFooter ? Lines.size() - 1 : Lines.size();
    std::string Joined;
    for (size_t I = 1; I < BodyEnd; ++I)
    {
        if (I > 1)
        {
            Joined += "\n";
        }
        Joined += Lines[I];
    }
    if (Title)
    {
        *Title = Lines.front();
    }
    if (Body)
    {
        *Body = Joined;
    }
    if (Footer)
    {
        *Footer = bFooter ? Lines.back() : std::string();
    }
    if (BodyLines)
    {
        *BodyLines = static_cast<int32_t>(BodyEnd - 1);
    }
    return true;
}
