/*
 * Draws random 128-bit identifiers from the system and converts them to and from hexadecimal text.
 * A value is four 32-bit words, A to D, written in that order with the highest digit first. Parse
 * reads back each form ToString writes and takes either letter case.
 */
#include "Core/Guid.h"

#include <cstdio>
#include <random>

#include <sys/random.h>

namespace
{
int HexValue(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}
} // namespace

FGuid FGuid::NewGuid()
{
    uint32_t Words[4] = {};
    size_t Filled = 0;
    while (Filled < sizeof(Words))
    {
        const ssize_t Got = getrandom(reinterpret_cast<char*>(Words) + Filled, sizeof(Words) - Filled, 0);
        if (Got <= 0)
            break;
        Filled += static_cast<size_t>(Got);
    }
    // After a short or failed read all four words are drawn again, so a partly filled value is
    // never used.
    if (Filled < sizeof(Words))
    {
        std::random_device Device;
        for (uint32_t& Word : Words)
            Word = Device();
    }
    FGuid Guid{Words[0], Words[1], Words[2], Words[3]};
    // Version 4 and the RFC 4122 variant, in the places the hyphenated form shows them.
    Guid.B = (Guid.B & 0xFFFF0FFFu) | 0x00004000u;
    // The top two bits become 10, so 0xF2345678 turns into 0xB2345678 and the fourth group starts
    // with 8, 9, A or B.
    Guid.C = (Guid.C & 0x3FFFFFFFu) | 0x80000000u;
    return Guid;
}

std::string FGuid::ToString(EGuidFormats Format) const
{
    const bool bLower = Format == EGuidFormats::DigitsLower || Format == EGuidFormats::DigitsWithHyphensLower;
    char Buffer[48];
    switch (Format)
    {
    case EGuidFormats::Digits:
    case EGuidFormats::DigitsLower:
        std::snprintf(Buffer, sizeof(Buffer), bLower ? "%08x%08x%08x%08x" : "%08X%08X%08X%08X", A, B, C, D);
        break;
    case EGuidFormats::DigitsWithHyphens:
    case EGuidFormats::DigitsWithHyphensLower:
        // B and C are split into 16-bit halves for the middle groups; the low half of C and all of
        // D form the last twelve digits.
        std::snprintf(Buffer, sizeof(Buffer), bLower ? "%08x-%04x-%04x-%04x-%04x%08x" : "%08X-%04X-%04X-%04X-%04X%08X",
                      A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
        break;
    case EGuidFormats::DigitsWithHyphensInBraces:
        std::snprintf(Buffer, sizeof(Buffer), "{%08X-%04X-%04X-%04X-%04X%08X}", A, B >> 16, B & 0xFFFF, C >> 16,
                      C & 0xFFFF, D);
        break;
    }
    return Buffer;
}

bool FGuid::Parse(std::string_view Text, FGuid& OutGuid)
{
    std::string_view Body = Text;
    if (Body.size() == 38 && Body.front() == '{' && Body.back() == '}')
        Body = Body.substr(1, 36);
    std::string Digits;
    if (Body.size() == 36)
    {
        for (size_t I : {8u, 13u, 18u, 23u})
        {
            if (Body[I] != '-')
                return false;
        }
        for (size_t I = 0; I < Body.size(); ++I)
        {
            // Leaves exactly 32 characters. A hyphen anywhere else is kept here and refused as a
            // digit below.
            if (I != 8 && I != 13 && I != 18 && I != 23)
                Digits.push_back(Body[I]);
        }
    }
    else if (Body.size() == 32)
    {
        Digits.assign(Body);
    }
    else
    {
        return false;
    }
    uint32_t Words[4] = {};
    for (size_t I = 0; I < 32; ++I)
    {
        const int Value = HexValue(Digits[I]);
        if (Value < 0)
            return false;
        Words[I / 8] = (Words[I / 8] << 4) | static_cast<uint32_t>(Value);
    }
    // Written only once every digit has passed, so a failed parse leaves OutGuid as it was.
    OutGuid = FGuid{Words[0], Words[1], Words[2], Words[3]};
    return true;
}
