/*
 * Writes and reads the take payload through the same routines, with the direction set by which
 * constructor made the archive. Compound values break down into scalar calls, so the order of
 * those calls is the format and changing it makes existing payloads unreadable. Everything shares
 * one read position and one error flag that is never cleared, so a caller can run a whole record
 * and test the flag once at the end. Counts are checked against the bytes left before memory is
 * sized from them.
 */
#include "Takes/RBLTakeArchive.h"

#include "Core/Box.h"
#include "Core/Color.h"
#include "Core/Matrix.h"
#include "Core/Quat.h"
#include "Core/Transform.h"
#include "Core/Transform3f.h"
#include "Core/Utf8.h"
#include "Core/Vector.h"
#include "Core/Vector2D.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

// Numbers are copied as they lie in memory with no byte swapping, so a big-endian build would
// write a different format.
static_assert(std::endian::native == std::endian::little, "the take payload is little-endian");

namespace
{
// Longest string accepted: a count beyond the bytes left fails anyway; this keeps the count sane.
constexpr std::int32_t MaxStringUnits = 1 << 24;

bool IsAscii(const std::string& Text)
{
    for (const char C : Text)
    {
        // char may be signed, in which case bytes from 0x80 up would compare as negative without
        // the cast.
        if (static_cast<unsigned char>(C) >= 0x80)
        {
            return false;
        }
    }
    return true;
}

std::u16string ToUtf16(const std::string& Text)
{
    std::u16string Units;
    size_t Pos = 0;
    char32_t Code = 0;
    while (FUtf8::Next(Text, Pos, Code))
    {
        if (Code >= 0x10000)
        {
            // Code points above 0xFFFF need a surrogate pair: U+1F600 leaves 0xF600, whose upper
            // bits give 0xD83D and lower ten bits 0xDE00.
            Code -= 0x10000;
            Units.push_back(static_cast<char16_t>(0xD800 + (Code >> 10)));
            Units.push_back(static_cast<char16_t>(0xDC00 + (Code & 0x3FF)));
        }
        else
        {
            Units.push_back(static_cast<char16_t>(Code));
        }
    }
    return Units;
}

std::string FromUtf16(const std::u16string& Units)
{
    std::string Text;
    for (size_t I = 0; I < Units.size(); ++I)
    {
        char32_t Code = Units[I];
        // Joins a high surrogate with the low one after it, undoing ToUtf16: 0xD83D 0xDE00 becomes
        // U+1F600 again. The size test keeps a high surrogate at the very end from reading past
        // the string.
        if (Code >= 0xD800 && Code < 0xDC00 && I + 1 < Units.size() && Units[I + 1] >= 0xDC00 && Units[I + 1] < 0xE000)
        {
            Code = 0x10000 + ((Code - 0xD800) << 10) + (Units[I + 1] - 0xDC00);
            ++I;
        }
        else if (Code >= 0xD800 && Code < 0xE000)
        {
            // A surrogate without its partner is no valid code point, so it is replaced; saving
            // such a string again does not give back the same units.
            Code = FUtf8::ReplacementChar;
        }
        FUtf8::AppendCodePoint(Text, Code);
    }
    return Text;
}
} // namespace

// Keeps only a pointer, so the vector must outlive the archive.
FRBLTakeArchive::FRBLTakeArchive(std::vector<std::uint8_t>& InOut) : Out(&InOut) {}

// Null data counts as empty, so the first read sets the error instead of touching the pointer.
FRBLTakeArchive::FRBLTakeArchive(const std::uint8_t* InData, std::size_t InSize)
    : Data(InData), Size(InData ? InSize : 0)
{
}

std::size_t FRBLTakeArchive::Tell() const
{
    // When saving into a vector that already held bytes, those are counted too.
    return IsSaving() ? Out->size() : Pos;
}

void FRBLTakeArchive::SerializeOther(void* Bytes, std::size_t Count)
{
    // A zero count returns before the error is set, so reading an empty array at the very end is
    // no failure.
    if (bError || Count == 0)
    {
        return;
    }
    if (IsSaving())
    {
        const std::uint8_t* From = static_cast<const std::uint8_t*>(Bytes);
        Out->insert(Out->end(), From, From + Count);
        return;
    }
    bError = true; // loading past the end (the rest reads inline)
}

void FRBLTakeArchive::Bool(bool& Value)
{
    // Goes through a local word, so a failed read or a word above 1 leaves Value as it was.
    std::uint32_t Word = Value ? 1u : 0u;
    const bool bWasError = bError;
    Serialize(&Word, 4);
    if (IsLoading() && !bWasError && !bError)
    {
        if (Word > 1)
        {
            bError = true;
            return;
        }
        Value = Word != 0;
    }
}

void FRBLTakeArchive::BoolByte(std::uint8_t& Value)
{
    // Any nonzero flag is written as 1, so a 5 comes back as 1.
    bool bValue = Value != 0;
    Bool(bValue);
    if (IsLoading() && !bError)
    {
        Value = bValue ? 1 : 0;
    }
}

void FRBLTakeArchive::String(std::string& Value)
{
    if (bError)
    {
        return;
    }
    if (IsSaving())
    {
        if (Value.empty())
        {
            std::int32_t Zero = 0;
            Int32(Zero);
        }
        else if (IsAscii(Value) && Value.find('\0') == std::string::npos)
        {
            // The count includes the terminator: "Take" is written as 5 and takes 9 bytes with its
            // count.
            std::int32_t Count = static_cast<std::int32_t>(Value.size() + 1);
            Int32(Count);
            Out->insert(Out->end(), Value.begin(), Value.end());
            Out->push_back(0);
        }
        else
        {
            std::u16string Units = ToUtf16(Value);
            Units.push_back(0);
            // The negative sign marks UTF-16. A single "é" is one unit plus the terminator, so the
            // count is -2 and the string takes 8 bytes.
            std::int32_t Count = -static_cast<std::int32_t>(Units.size());
            Int32(Count);
            for (char16_t& Unit : Units)
            {
                Serialize(&Unit, 2);
            }
        }
        return;
    }

    std::int32_t Count = 0;
    Int32(Count);
    if (bError)
    {
        return;
    }
    if (Count == 0)
    {
        Value.clear();
        return;
    }
    // INT32_MIN is tested first because negating it overflows.
    if (Count == INT32_MIN || Count > MaxStringUnits || -Count > MaxStringUnits)
    {
        bError = true;
        return;
    }
    const bool bWide = Count < 0;
    const std::size_t Units = static_cast<std::size_t>(bWide ? -Count : Count);
    const std::size_t Bytes = Units * (bWide ? 2 : 1);
    // Tested before anything is allocated, so a damaged count cannot ask for a huge buffer. The
    // 8-bit branch below also relies on it, as it reads Data directly.
    if (Bytes > Remaining())
    {
        bError = true;
        return;
    }
    std::string Text;
    if (bWide)
    {
        std::u16string Wide(Units, u'\0');
        Serialize(Wide.data(), Bytes);
        // Units is at least 1 here, since a zero count has already returned. The last unit is
        // dropped without a check that it is 0, and the text then ends at the first 0 found.
        Wide.resize(Units - 1); // the terminating 0
        const size_t Nul = Wide.find(u'\0');
        if (Nul != std::u16string::npos)
        {
            Wide.resize(Nul);
        }
        Text = FromUtf16(Wide);
    }
    else
    {
        std::string Narrow(reinterpret_cast<const char*>(Data + Pos), Units - 1);
        // These bytes did not go through Serialize, so the position is moved by hand.
        Pos += Bytes;
        const size_t Nul = Narrow.find('\0');
        if (Nul != std::string::npos)
        {
            Narrow.resize(Nul);
        }
        if (IsAscii(Narrow))
        {
            Value = std::move(Narrow);
            return;
        }
        // 8-bit characters are Latin-1.
        for (const char C : Narrow)
        {
            // The unsigned cast keeps 0xE9 as U+00E9; a negative char would turn into a huge code
            // point.
            FUtf8::AppendCodePoint(Text, static_cast<unsigned char>(C));
        }
    }
    Value = std::move(Text);
}

// Each component is read on its own: with 16 bytes left, X and Y are loaded before Z sets the
// error.
void FRBLTakeArchive::Vector(FVector& Value)
{
    Double(Value.X);
    Double(Value.Y);
    Double(Value.Z);
}

void FRBLTakeArchive::Vector2D(FVector2D& Value)
{
    Double(Value.X);
    Double(Value.Y);
}

void FRBLTakeArchive::Quat(FQuat& Value)
{
    Double(Value.X);
    Double(Value.Y);
    Double(Value.Z);
    Double(Value.W);
}

void FRBLTakeArchive::Transform(FTransform& Value)
{
    // Rotation, translation, then scale: 32 + 24 + 24 = 80 bytes.
    Quat(Value.Rotation);
    Vector(Value.Translation);
    Vector(Value.Scale3D);
}

// A transform's ten floats lie in memory in the order they are written: rotation, translation, scale.
static_assert(sizeof(FTransform3f) == 40 && offsetof(FTransform3f, RotationW) == 12 &&
              offsetof(FTransform3f, Translation) == 16 && offsetof(FTransform3f, Scale3D) == 28 &&
              sizeof(FVector3f) == 12 && std::is_trivially_copyable_v<FTransform3f>);

void FRBLTakeArchive::Transform3f(FTransform3f& Value)
{
    // One copy of 40 bytes, which matches the format only while the layout asserted above holds.
    Serialize(&Value, sizeof(FTransform3f));
}

void FRBLTakeArchive::Transforms3f(std::vector<FTransform3f>& Values, std::int32_t Limit)
{
    PlainArray(Values, Limit);
}

void FRBLTakeArchive::Bytes(std::vector<std::uint8_t>& Values, std::int32_t Limit)
{
    PlainArray(Values, Limit);
}

template <class T> void FRBLTakeArchive::PlainArray(std::vector<T>& Values, std::int32_t Limit)
{
    // Compared at full width before the cast below, which could wrap a very large size into a
    // count that looks valid.
    if (IsSaving() && Values.size() > static_cast<std::size_t>(Limit))
    {
        SetError();
        return;
    }
    std::int32_t Count = static_cast<std::int32_t>(Values.size());
    if (!ArrayCount(Count, Limit, sizeof(T)))
    {
        return;
    }
    if (IsLoading())
    {
        // ArrayCount has already shown that the bytes left can fill this many elements.
        Values.resize(static_cast<std::size_t>(Count));
    }
    Serialize(Values.data(), Values.size() * sizeof(T));
}

void FRBLTakeArchive::LinearColor(FLinearColor& Value)
{
    Float(Value.R);
    Float(Value.G);
    Float(Value.B);
    Float(Value.A);
}

void FRBLTakeArchive::Matrix(FMatrix& Value)
{
    for (auto& Row : Value.M)
    {
        for (double& Cell : Row)
        {
            Double(Cell);
        }
    }
}

void FRBLTakeArchive::Box(FBox& Value)
{
    Vector(Value.Min);
    Vector(Value.Max);
    // The flag is a single byte, not the 4-byte Bool, so a box takes 49 bytes; any nonzero value
    // loads as valid.
    std::uint8_t Valid = Value.bIsValid ? 1 : 0;
    UInt8(Valid);
    if (IsLoading() && !bError)
    {
        Value.bIsValid = Valid != 0;
    }
}

bool FRBLTakeArchive::ArrayCount(std::int32_t& Count, std::int32_t Limit, std::size_t MinElementBytes)
{
    if (bError)
    {
        return false;
    }
    if (IsSaving())
    {
        if (Count < 0 || Count > Limit)
        {
            bError = true;
            return false;
        }
        Int32(Count);
        return !bError;
    }
    std::int32_t Read = 0;
    Int32(Read);
    if (bError)
    {
        return false;
    }
    // Dividing the bytes left avoids the overflow a multiplication could have: with 100 left and
    // 40-byte elements at most 2 fit, so a count of 3 fails. A MinElementBytes of 0 leaves Limit
    // as the only upper bound.
    if (Read < 0 || Read > Limit ||
        (MinElementBytes > 0 && static_cast<std::size_t>(Read) > Remaining() / MinElementBytes))
    {
        bError = true;
        return false;
    }
    // Set only after every check, so a refused count leaves the caller's value alone.
    Count = Read;
    return true;
}
