#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct FBox;
struct FLinearColor;
struct FMatrix;
struct FQuat;
struct FTransform;
struct FTransform3f;
struct FVector;
struct FVector2D;

// The byte archive of the take payload: one routine serialises a record in both directions, as
// the archive is saving (appending to a byte array) or loading (reading from a byte range).
// Little-endian, no padding. Reading past the end, a bool above 1 or a count out of its limit sets
// the error flag; once in error a loading archive reads nothing more and leaves every value as it
// was, and a saving archive writes nothing more.
//
// Strings are written as the engine writes them: int32 count n, 0 for empty; n > 0 for n 8-bit
// characters with a terminating 0 (pure 7-bit text); n < 0 for -n UTF-16 code units with a
// terminating 0.
class FRBLTakeArchive
{
public:
    // A saving archive that appends to Out.
    explicit FRBLTakeArchive(std::vector<std::uint8_t>& Out);
    // A loading archive over Size bytes at Data (which must outlive it).
    FRBLTakeArchive(const std::uint8_t* Data, std::size_t Size);

    bool IsSaving() const { return Out != nullptr; }
    bool IsLoading() const { return Out == nullptr; }
    bool IsError() const { return bError; }
    void SetError() { bError = true; }
    // Bytes written, or bytes read so far.
    std::size_t Tell() const;
    // Loading: bytes left to read.
    std::size_t Remaining() const { return Size - Pos; }
    // Loading: every byte has been read.
    bool AtEnd() const { return IsLoading() && Pos == Size; }

    void Serialize(void* Bytes, std::size_t Count)
    {
        // Loading within the bytes left: the common case, kept inline.
        if (!Out && !bError && Count != 0 && Count <= Size - Pos)
        {
            std::memcpy(Bytes, Data + Pos, Count);
            Pos += Count;
            return;
        }
        SerializeOther(Bytes, Count);
    }
    void Int32(std::int32_t& Value) { Serialize(&Value, 4); }
    void UInt32(std::uint32_t& Value) { Serialize(&Value, 4); }
    void UInt8(std::uint8_t& Value) { Serialize(&Value, 1); }
    void Float(float& Value) { Serialize(&Value, 4); }
    void Double(double& Value) { Serialize(&Value, 8); }
    // 4 bytes, 0 or 1.
    void Bool(bool& Value);
    // A uint8 flag written as a 4-byte bool.
    void BoolByte(std::uint8_t& Value);
    void String(std::string& Value);
    void Vector(FVector& Value);
    void Vector2D(FVector2D& Value);
    void Quat(FQuat& Value);
    void Transform(FTransform& Value);
    void Transform3f(FTransform3f& Value);
    void LinearColor(FLinearColor& Value);
    void Matrix(FMatrix& Value);
    void Box(FBox& Value);

    // The count of a counted array. Saving writes Count, or sets the error when Count lies above
    // Limit. Loading reads it and sets the error when it is negative, above Limit, or when the bytes
    // left cannot hold Count elements of at least MinElementBytes each. False when in error (the
    // array is then neither written nor read).
    bool ArrayCount(std::int32_t& Count, std::int32_t Limit, std::size_t MinElementBytes);

    // A counted array of records: the count, then each element through Element(Archive, T&).
    // Loading resizes the array to the count first (new entries default-constructed) and stops
    // before the next element once in error.
    template <class T, class F>
    void Array(std::vector<T>& Values, std::int32_t Limit, std::size_t MinElementBytes, F&& Element);
    // The same arrays of transforms and of bytes as Array with Transform3f or UInt8 elements would
    // write, copied whole (a skinned key's bones are most of a take).
    void Transforms3f(std::vector<FTransform3f>& Values, std::int32_t Limit);
    void Bytes(std::vector<std::uint8_t>& Values, std::int32_t Limit);

private:
    // Serialize when saving, in error, or reading past the end.
    void SerializeOther(void* Bytes, std::size_t Count);
    template <class T> void PlainArray(std::vector<T>& Values, std::int32_t Limit);

    std::vector<std::uint8_t>* Out = nullptr;
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::size_t Pos = 0;
    bool bError = false;
};

template <class T, class F>
void FRBLTakeArchive::Array(std::vector<T>& Values, std::int32_t Limit, std::size_t MinElementBytes, F&& Element)
{
    std::int32_t Count = static_cast<std::int32_t>(
        Values.size() > static_cast<std::size_t>(INT32_MAX) ? static_cast<std::size_t>(INT32_MAX) : Values.size());
    if (IsSaving() && Values.size() > static_cast<std::size_t>(Limit))
    {
        SetError();
        return;
    }
    if (!ArrayCount(Count, Limit, MinElementBytes))
    {
        return;
    }
    if (IsLoading())
    {
        Values.resize(static_cast<std::size_t>(Count));
    }
    for (std::int32_t Index = 0; Index < Count && !bError; ++Index)
    {
        Element(*this, Values[static_cast<std::size_t>(Index)]);
    }
}
