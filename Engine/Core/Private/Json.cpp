/*
 * Turns JSON text into FJson values, reads typed fields out of them, and computes a randomly keyed
 * hash of a string. Parse screens the text for NUL bytes and deep nesting before the parser sees
 * it. The field readers look their key up through FindField and then check or convert the value. A
 * missing key, a value that is no object and an unsuitable type all end in false, null or the
 * caller's default, not in an exception.
 */
#include "Core/Json.h"

#include <cmath>
#include <cstring>
#include <random>

#include <sys/random.h>

#include "Core/StringUtil.h"

namespace
{
constexpr int32_t MaxDepth = 512;

// Bits must lie between 1 and 63: a shift by the full 64 bits is undefined.
uint64_t Rotl(uint64_t X, int Bits)
{
    return (X << Bits) | (X >> (64 - Bits));
}

// The four working words of SipHash. The steps of Round depend on each other's results, so their
// order is part of the hash.
struct FSipState
{
    uint64_t V0, V1, V2, V3;
    void Round()
    {
        V0 += V1;
        V1 = Rotl(V1, 13) ^ V0;
        V0 = Rotl(V0, 32);
        V2 += V3;
        V3 = Rotl(V3, 16) ^ V2;
        V0 += V3;
        V3 = Rotl(V3, 21) ^ V0;
        V2 += V1;
        V1 = Rotl(V1, 17) ^ V2;
        V2 = Rotl(V2, 32);
    }
    // One round per message word, with the word mixed in on both sides of it; together with the
    // three closing rounds in RBLJsonKeyHash this is SipHash-1-3.
    void Absorb(uint64_t M)
    {
        V3 ^= M;
        Round();
        V0 ^= M;
    }
};

struct FSipKey
{
    uint64_t K0 = 0, K1 = 0;
    FSipKey()
    {
        uint64_t Bytes[2] = {0, 0};
        if (::getrandom(Bytes, sizeof(Bytes), 0) != static_cast<ssize_t>(sizeof(Bytes)))
        {
            std::random_device Device;
            // The device yields 32 bits a call, so each half of the key takes two calls.
            Bytes[0] = (uint64_t(Device()) << 32) ^ Device();
            Bytes[1] = (uint64_t(Device()) << 32) ^ Device();
        }
        K0 = Bytes[0];
        K1 = Bytes[1];
    }
};

// Bracket depth of the text outside strings, so hostile input cannot exhaust the stack of
// whoever walks the result.
bool DepthWithinLimit(std::string_view Text)
{
    int32_t Depth = 0;
    bool bInString = false;
    for (size_t I = 0; I < Text.size(); ++I)
    {
        const char C = Text[I];
        if (bInString)
        {
            if (C == '\\')
                ++I;
            else if (C == '"')
                bInString = false;
            continue;
        }
        if (C == '"')
            bInString = true;
        else if (C == '[' || C == '{')
        {
            // Bracket 512 still passes, a 513th open at once is refused. Unbalanced brackets are
            // left for the parser to reject.
            if (++Depth > MaxDepth)
                return false;
        }
        else if (C == ']' || C == '}')
            --Depth;
    }
    return true;
}
} // namespace

// The key is drawn once, on the first call, and shared by all threads. Equal strings hash alike
// within a process but differently in the next run, so a hash must not be stored or sent
// elsewhere.
uint64_t RBLJsonKeyHash(std::string_view Key)
{
    static const FSipKey SipKey;
    FSipState S{SipKey.K0 ^ 0x736f6d6570736575ull, SipKey.K1 ^ 0x646f72616e646f6dull, SipKey.K0 ^ 0x6c7967656e657261ull,
                SipKey.K1 ^ 0x7465646279746573ull};
    const char* Data = Key.data();
    // Rounds down to a multiple of eight: a 13-byte string gives one whole word and five tail
    // bytes.
    const size_t Whole = Key.size() & ~size_t(7);
    for (size_t I = 0; I < Whole; I += 8)
    {
        uint64_t M = 0;
        std::memcpy(&M, Data + I, 8);
        S.Absorb(M);
    }
    // The length's low byte takes the top byte and the tail at most the seven below it. For 13
    // bytes that is 0x0D on top and bytes 8 to 12 at shifts 0 to 32.
    uint64_t Last = uint64_t(Key.size()) << 56;
    for (size_t I = Whole; I < Key.size(); ++I)
    {
        // Without the unsigned cast a byte above 0x7F could be sign-extended and overwrite the
        // bits above it.
        Last |= uint64_t(static_cast<unsigned char>(Data[I])) << (8 * (I - Whole));
    }
    S.Absorb(Last);
    S.V2 ^= 0xff;
    S.Round();
    S.Round();
    S.Round();
    return S.V0 ^ S.V1 ^ S.V2 ^ S.V3;
}

bool FJsonUtil::Parse(std::string_view Text, FJson& Out)
{
    // Skips a UTF-8 byte order mark. The casts matter where char is signed, as 0xEF would then
    // compare as a negative number.
    if (Text.size() >= 3 && static_cast<unsigned char>(Text[0]) == 0xEF &&
        static_cast<unsigned char>(Text[1]) == 0xBB && static_cast<unsigned char>(Text[2]) == 0xBF)
        Text.remove_prefix(3);
    // Clears any earlier value, so every failure leaves null. Text must therefore not point into a
    // string held by Out.
    Out = nullptr;
    // The parser takes a NUL byte for the end of the text: refuse it, so nothing after it passes
    // unread (outside strings it is trailing garbage, inside one a raw control character).
    if (Text.find('\0') != std::string_view::npos || !DepthWithinLimit(Text))
        return false;
    // With exceptions off, a syntax error comes back as a discarded value, which is tested next.
    FJson Parsed = FJson::parse(Text.begin(), Text.end(), nullptr, /*allow_exceptions=*/false);
    if (Parsed.is_discarded())
        return false;
    Out = std::move(Parsed);
    return true;
}

bool FJsonUtil::ParseObject(std::string_view Text, FJson& Out)
{
    if (!Parse(Text, Out))
        return false;
    // Valid JSON of another kind, such as an array or a bare number, is refused too and Out goes
    // back to null.
    if (!Out.is_object())
    {
        Out = nullptr;
        return false;
    }
    return true;
}

// The result points into Obj and lasts only as long as that member does. Null means no such key or
// no object; a key holding JSON null still gives a pointer.
const FJson* FJsonUtil::FindField(const FJson& Obj, std::string_view Key)
{
    if (!Obj.is_object())
        return nullptr;
    const auto& Members = Obj.get_ref<const FJson::object_t&>();
    const auto Found = Members.find(Key);
    return Found == Members.end() ? nullptr : &Found->second;
}

// Booleans count as 1 or 0 and strings go through ParseDouble; null, arrays and objects are
// refused. Integers beyond 2^53 may lose their last digits in the double.
bool FJsonUtil::AsNumber(const FJson& Value, double& Out)
{
    switch (Value.type())
    {
    case FJson::value_t::number_integer:
        Out = static_cast<double>(Value.get<int64_t>());
        return true;
    case FJson::value_t::number_unsigned:
        Out = static_cast<double>(Value.get<uint64_t>());
        return true;
    case FJson::value_t::number_float:
        Out = Value.get<double>();
        return true;
    case FJson::value_t::boolean:
        Out = Value.get<bool>() ? 1.0 : 0.0;
        return true;
    case FJson::value_t::string:
        return FStringUtil::ParseDouble(Value.get_ref<const std::string&>(), Out);
    default:
        return false;
    }
}

bool FJsonUtil::TryGetNumberField(const FJson& Obj, std::string_view Key, double& Out)
{
    const FJson* Field = FindField(Obj, Key);
    return Field && AsNumber(*Field, Out);
}

bool FJsonUtil::TryGetIntField(const FJson& Obj, std::string_view Key, int32_t& Out)
{
    const FJson* Field = FindField(Obj, Key);
    if (!Field)
        return false;
    if (Field->is_number_integer())
    {
        const int64_t Value = Field->get<int64_t>();
        if (Value < INT32_MIN || Value > INT32_MAX)
            return false;
        Out = static_cast<int32_t>(Value);
        return true;
    }
    double Number = 0.0;
    if (!AsNumber(*Field, Number))
        return false;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double Rounded = std::round(Number);
    // Written as a negated range so NaN, which fails every comparison, is refused as well.
    // Converting an out-of-range double to an integer would be undefined.
    if (!(Rounded >= INT32_MIN && Rounded <= INT32_MAX))
        return false;
    Out = static_cast<int32_t>(Rounded);
    return true;
}

bool FJsonUtil::TryGetInt64Field(const FJson& Obj, std::string_view Key, int64_t& Out)
{
    const FJson* Field = FindField(Obj, Key);
    if (!Field)
        return false;
    // Integers skip the double to stay exact: 9007199254740993 would otherwise become
    // 9007199254740992. The second test is needed because is_number_integer also holds for
    // unsigned values.
    if (Field->is_number_integer() && !Field->is_number_unsigned())
    {
        Out = Field->get<int64_t>();
        return true;
    }
    if (Field->is_number_unsigned())
    {
        const uint64_t Value = Field->get<uint64_t>();
        if (Value > static_cast<uint64_t>(INT64_MAX))
            return false;
        Out = static_cast<int64_t>(Value);
        return true;
    }
    double Number = 0.0;
    if (!AsNumber(*Field, Number))
        return false;
    const double Rounded = std::round(Number);
    // 2^63 is not representable as int64; stay strictly below it.
    if (!(Rounded >= -9223372036854775808.0 && Rounded < 9223372036854775808.0))
        return false;
    Out = static_cast<int64_t>(Rounded);
    return true;
}

bool FJsonUtil::TryGetStringField(const FJson& Obj, std::string_view Key, std::string& Out)
{
    const FJson* Field = FindField(Obj, Key);
    // No conversion here: a number or boolean is refused, not turned into text.
    if (!Field || !Field->is_string())
        return false;
    Out = Field->get_ref<const std::string&>();
    return true;
}

bool FJsonUtil::TryGetBoolField(const FJson& Obj, std::string_view Key, bool& Out)
{
    const FJson* Field = FindField(Obj, Key);
    if (!Field)
        return false;
    if (Field->is_boolean())
    {
        Out = Field->get<bool>();
        return true;
    }
    if (Field->is_number())
    {
        // Any nonzero number is true, 0.5 included. Strings are refused, unlike in AsNumber.
        Out = Field->get<double>() != 0.0;
        return true;
    }
    return false;
}

double FJsonUtil::GetNumberField(const FJson& Obj, std::string_view Key, double Default)
{
    double Value = Default;
    // Default also stands in for a field that is present but cannot be converted.
    return TryGetNumberField(Obj, Key, Value) ? Value : Default;
}

int32_t FJsonUtil::GetIntField(const FJson& Obj, std::string_view Key, int32_t Default)
{
    int32_t Value = Default;
    return TryGetIntField(Obj, Key, Value) ? Value : Default;
}

std::string FJsonUtil::GetStringField(const FJson& Obj, std::string_view Key, std::string_view Default)
{
    const FJson* Field = FindField(Obj, Key);
    if (!Field || !Field->is_string())
        return std::string(Default);
    // Returns a copy, so the text outlives Obj.
    return Field->get_ref<const std::string&>();
}

bool FJsonUtil::GetBoolField(const FJson& Obj, std::string_view Key, bool Default)
{
    bool Value = Default;
    return TryGetBoolField(Obj, Key, Value) ? Value : Default;
}

const FJson* FJsonUtil::GetArrayField(const FJson& Obj, std::string_view Key)
{
    const FJson* Field = FindField(Obj, Key);
    // An empty array still gives a pointer; null means the key is missing or holds something else.
    return Field && Field->is_array() ? Field : nullptr;
}

const FJson* FJsonUtil::GetObjectField(const FJson& Obj, std::string_view Key)
{
    const FJson* Field = FindField(Obj, Key);
    return Field && Field->is_object() ? Field : nullptr;
}
