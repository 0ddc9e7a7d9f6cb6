/*
 * The tests pin down the byte form of values that pass through FRBLTakeArchive, which writes into
 * a byte vector or reads from a pointer and a size with the same calls. Write runs a body against
 * a writing archive and hands back the bytes; a test then checks their count or content, or opens
 * a second archive on them to read. Hand-built byte lists stand in where the input has to be
 * malformed or in a form the writer doesn't produce. Since the calls take their value by reference
 * in both directions, many tests start the target with a recognisable value, to show whether a
 * read replaced it or left it alone.
 */
#include "Core/Box.h"
#include "Core/Color.h"
#include "Core/Matrix.h"
#include "Core/Quat.h"
#include "Core/Transform.h"
#include "Core/Transform3f.h"
#include "Core/Vector.h"
#include "Core/Vector2D.h"
#include "Takes/RBLTakeArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Expects the archive to end without error, so a test of a failing write has to build its own
// archive, as the array limit test does.
std::vector<uint8_t> Write(const std::function<void(FRBLTakeArchive&)>& Body)
{
    std::vector<uint8_t> Bytes;
    FRBLTakeArchive Ar(Bytes);
    Body(Ar);
    EXPECT_FALSE(Ar.IsError());
    return Bytes;
}

// Copies the value in the machine's own byte order, which has to be little-endian to match the
// counts spelled out byte by byte in these tests.
std::vector<uint8_t> Int32Bytes(int32_t Value)
{
    std::vector<uint8_t> Bytes(4);
    std::memcpy(Bytes.data(), &Value, 4);
    return Bytes;
}
} // namespace

TEST(TakeArchive, ElementSizesAreTheEncodedOnes)
{
    struct FCase
    {
        const char* What;
        size_t Bytes;
        std::function<void(FRBLTakeArchive&)> Body;
    };
    // The sizes build on each other: a vector is three 8-byte numbers (24), a box two vectors and
    // one byte (49), a transform 32 + 24 + 24 = 80, and its 3f form the same ten numbers at 4
    // bytes each (40). A bool takes 4 bytes, not 1. A changed size here means takes already saved
    // no longer line up when read.
    const std::vector<FCase> Cases = {
        {"int32", 4,
         [](FRBLTakeArchive& A)
         {
             int32_t V = -3;
             A.Int32(V);
         }},
        {"float", 4,
         [](FRBLTakeArchive& A)
         {
             float V = 1.5f;
             A.Float(V);
         }},
        {"uint8", 1,
         [](FRBLTakeArchive& A)
         {
             uint8_t V = 7;
             A.UInt8(V);
         }},
        {"bool", 4,
         [](FRBLTakeArchive& A)
         {
             bool V = true;
             A.Bool(V);
         }},
        {"FVector", 24,
         [](FRBLTakeArchive& A)
         {
             FVector V(1, 2, 3);
             A.Vector(V);
         }},
        {"FVector2D", 16,
         [](FRBLTakeArchive& A)
         {
             FVector2D V(1, 2);
             A.Vector2D(V);
         }},
        {"FQuat", 32,
         [](FRBLTakeArchive& A)
         {
             FQuat V = FQuat::Identity;
             A.Quat(V);
         }},
        {"FTransform", 80,
         [](FRBLTakeArchive& A)
         {
             FTransform V;
             A.Transform(V);
         }},
        {"FTransform3f", 40,
         [](FRBLTakeArchive& A)
         {
             FTransform3f V;
             A.Transform3f(V);
         }},
        {"FLinearColor", 16,
         [](FRBLTakeArchive& A)
         {
             FLinearColor V(1, 0, 0, 1);
             A.LinearColor(V);
         }},
        {"FMatrix", 128,
         [](FRBLTakeArchive& A)
         {
             FMatrix V;
             A.Matrix(V);
         }},
        {"FBox", 49,
         [](FRBLTakeArchive& A)
         {
             FBox V(FVector(0.0), FVector(1.0));
             A.Box(V);
         }},
        {"empty string", 4,
         [](FRBLTakeArchive& A)
         {
             // An empty string is its count alone, with no terminating 0 after it.
             std::string V;
             A.String(V);
         }},
        {"ASCII string", 4 + 5,
         [](FRBLTakeArchive& A)
         {
             // Four characters and the terminating 0 make 5 bytes after the 4-byte count.
             std::string V = "Take";
             A.String(V);
         }},
        {"non-ASCII string", 4 + 2 * 5,
         [](FRBLTakeArchive& A)
         {
             // Five UTF-8 bytes but four characters: as UTF-16 that is 4 units and a terminating
             // 0, so 5 units of 2 bytes after the count, 14 bytes in all.
             std::string V = "Caf\xC3\xA9";
             A.String(V);
         }},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Write(Case.Body).size(), Case.Bytes) << Case.What;
    }
}

TEST(TakeArchive, StringsUseTheEngineForms)
{
    const std::vector<uint8_t> Ascii = Write(
        [](FRBLTakeArchive& A)
        {
            std::string V = "Ab";
            A.String(V);
        });
    // The count of 3 includes the terminating 0.
    EXPECT_EQ(Ascii, (std::vector<uint8_t>{3, 0, 0, 0, 'A', 'b', 0}));
    // Outside 7-bit ASCII: a negative count of UTF-16 units with a terminating 0.
    const std::vector<uint8_t> Wide = Write(
        [](FRBLTakeArchive& A)
        {
            std::string V = "\xC3\xA9!";
            A.String(V);
        });
    // FD FF FF FF is -3 in little-endian order: two characters and the terminating 0, each as a
    // 2-byte unit.
    EXPECT_EQ(Wide, (std::vector<uint8_t>{0xFD, 0xFF, 0xFF, 0xFF, 0xE9, 0x00, '!', 0x00, 0x00, 0x00}));

    // The last text starts with a character of four UTF-8 bytes, which needs two UTF-16 units (a
    // surrogate pair), so the count of units differs from the count of characters.
    for (const std::string& Text : {std::string(""), std::string("L_TakeStage"), std::string("\xC3\xA9t\xC3\xA9"),
                                    std::string("\xF0\x9F\x8E\xAC clap")})
    {
        std::vector<uint8_t> Bytes = Write(
            [&Text](FRBLTakeArchive& A)
            {
                std::string V = Text;
                A.String(V);
            });
        FRBLTakeArchive Reader(Bytes.data(), Bytes.size());
        // Starts non-empty so that the empty text passes only if the reader clears the string.
        std::string Read = "junk";
        Reader.String(Read);
        EXPECT_FALSE(Reader.IsError());
        EXPECT_TRUE(Reader.AtEnd());
        EXPECT_EQ(Read, Text);
    }
    // 8-bit characters above 127 read as Latin-1.
    const std::vector<uint8_t> Latin{3, 0, 0, 0, 0xE9, 'a', 0};
    FRBLTakeArchive Reader(Latin.data(), Latin.size());
    std::string Read;
    Reader.String(Read);
    // The literal is split because a hex escape takes in every hex digit that follows: joined, the
    // "a" would become part of \xA9.
    EXPECT_EQ(Read, "\xC3\xA9"
                    "a");
    // A string ends at its first 0, and the next value starts after its count of bytes.
    const std::vector<uint8_t> Cut{4, 0, 0, 0, 'a', 0, 'b', 0, 7, 0, 0, 0};
    // The count of 4 covers 'a', 0, 'b', 0, so the int32 starts at offset 8 although the text is
    // over after one character.
    FRBLTakeArchive CutReader(Cut.data(), Cut.size());
    std::string Short = "junk";
    int32_t After = 0;
    CutReader.String(Short);
    CutReader.Int32(After);
    EXPECT_EQ(Short, "a");
    EXPECT_EQ(After, 7);
    EXPECT_TRUE(CutReader.AtEnd());
}

TEST(TakeArchive, ValuesRoundTrip)
{
    // The narrowing to float happens here, before anything is written, so the round trip itself
    // has no precision to lose.
    FTransform3f T(FTransform(FRotator(10.0, 20.0, 30.0), FVector(1.25, -2.5, 3.0), FVector(1.0, 2.0, 0.5)));
    FMatrix M;
    M.M[1][2] = 0.25;
    M.M[3][0] = 400.0;
    FBox Box(FVector(-1.0, -2.0, -3.0), FVector(4.0, 5.0, 6.0));
    FBox Invalid;
    const std::vector<uint8_t> Bytes = Write(
        [&](FRBLTakeArchive& A)
        {
            A.Transform3f(T);
            A.Matrix(M);
            A.Box(Box);
            A.Box(Invalid);
        });
    FTransform3f T2;
    FMatrix M2;
    // Invalid2 starts as a valid box, so its flag can only turn false through the bytes read.
    FBox Box2, Invalid2(FVector(1.0), FVector(2.0));
    FRBLTakeArchive Reader(Bytes.data(), Bytes.size());
    // The bytes carry no type tags, so the reads must follow the order of the writes exactly.
    Reader.Transform3f(T2);
    Reader.Matrix(M2);
    Reader.Box(Box2);
    Reader.Box(Invalid2);
    EXPECT_FALSE(Reader.IsError());
    EXPECT_EQ(T2, T);
    EXPECT_EQ(M2, M);
    EXPECT_EQ(Box2, Box);
    EXPECT_TRUE(Box2.bIsValid);
    EXPECT_FALSE(Invalid2.bIsValid);
}

TEST(TakeArchive, BoolAboveOneIsAnError)
{
    // The second bool is well formed and would read as true, so Value staying false shows that the
    // error stops it. Tell gives 4: the bad value's own bytes were consumed, the next ones not.
    const std::vector<uint8_t> Bytes{2, 0, 0, 0, 1, 0, 0, 0};
    FRBLTakeArchive Reader(Bytes.data(), Bytes.size());
    bool Value = false;
    Reader.Bool(Value);
    EXPECT_TRUE(Reader.IsError());
    EXPECT_FALSE(Value);
    // Once in error nothing more is read.
    Reader.Bool(Value);
    EXPECT_FALSE(Value);
    EXPECT_EQ(Reader.Tell(), 4u);
}

TEST(TakeArchive, ReadingPastTheEndIsAnError)
{
    const std::vector<uint8_t> Bytes{1, 2, 3};
    FRBLTakeArchive Reader(Bytes.data(), Bytes.size());
    int32_t Value = 77;
    Reader.Int32(Value);
    EXPECT_TRUE(Reader.IsError());
    EXPECT_EQ(Value, 77);
}

TEST(TakeArchive, CountsOutsideTheirLimitAreErrors)
{
    // Reads an array whose payload is all zeros into a list that starts with a single 9, so an
    // untouched list can be told from a read one. The 4 is the encoded size of one float.
    auto ReadArray = [](int32_t Count, int32_t Limit, size_t Payload)
    {
        std::vector<uint8_t> Bytes = Int32Bytes(Count);
        Bytes.resize(Bytes.size() + Payload, 0);
        FRBLTakeArchive Reader(Bytes.data(), Bytes.size());
        std::vector<float> Values{9.f};
        Reader.Array(Values, Limit, 4, [](FRBLTakeArchive& A, float& V) { A.Float(V); });
        return std::make_pair(Reader.IsError(), Values);
    };
    struct FCase
    {
        int32_t Count;
        int32_t Limit;
        size_t Payload;
        bool bError;
    };
    // 11 of 10 comes with all its 44 bytes, so it can be refused for the limit alone. The last
    // case is within its limit, but 1000000 floats need 4000000 bytes and 40 are there.
    for (const FCase& Case : {FCase{0, 10, 0, false}, FCase{10, 10, 40, false}, FCase{11, 10, 44, true},
                              FCase{-1, 10, 40, true}, FCase{INT32_MIN, 10, 40, true},
                              // More elements than the bytes left can hold: refused before reading.
                              FCase{1000000, 2000000, 40, true}})
    {
        SCOPED_TRACE(testing::Message() << Case.Count << " of " << Case.Limit);
        const auto [bError, Values] = ReadArray(Case.Count, Case.Limit, Case.Payload);
        EXPECT_EQ(bError, Case.bError);
        if (bError)
        {
            EXPECT_EQ(Values, std::vector<float>{9.f}) << "nothing of a refused array is read";
        }
        else
        {
            EXPECT_EQ(Values.size(), static_cast<size_t>(Case.Count));
        }
    }

    // Writing a list longer than its limit is an error too.
    std::vector<uint8_t> Bytes;
    // Built directly because Write expects no error. Bytes stays empty, so not even the count goes
    // out ahead of the refusal.
    FRBLTakeArchive Writer(Bytes);
    std::vector<float> Values(11, 1.f);
    Writer.Array(Values, 10, 4, [](FRBLTakeArchive& A, float& V) { A.Float(V); });
    EXPECT_TRUE(Writer.IsError());
    EXPECT_TRUE(Bytes.empty());
}

TEST(TakeArchive, AStringLongerThanTheBytesLeftIsAnError)
{
    // One byte follows each count. -100 asks for 200 bytes of UTF-16, and INT32_MIN has no
    // positive counterpart in 32 bits, so plain negation of the count would overflow.
    for (const int32_t Count : {100, -100, INT32_MIN, INT32_MAX})
    {
        std::vector<uint8_t> Bytes = Int32Bytes(Count);
        Bytes.push_back('a');
        FRBLTakeArchive Reader(Bytes.data(), Bytes.size());
        std::string Value = "kept";
        Reader.String(Value);
        EXPECT_TRUE(Reader.IsError()) << Count;
        EXPECT_EQ(Value, "kept");
    }
}
