/*
 * These tests pin down how 8-bit colours and linear float colours turn into each other. FColor
 * holds the packed bytes and FLinearColor the floats. Decoding goes through the sRGB curve or a
 * plain reinterpretation, and ToFColor goes back with the matching flag, so a round trip must use
 * the same choice both ways.
 */
#include "Core/Color.h"

#include <gtest/gtest.h>

TEST(Color, FColorLayoutAndPacking)
{
    const FColor C(1, 2, 3, 4);
    EXPECT_EQ(C.R, 1);
    EXPECT_EQ(C.G, 2);
    EXPECT_EQ(C.B, 3);
    EXPECT_EQ(C.A, 4);
    // The integer form reads as alpha, red, green, blue from the top byte down: 0x04010203 gives
    // A=4, R=1, G=2, B=3. Stored little-endian, that is the byte order checked below.
    EXPECT_EQ(FColor(0x04010203u), C);
    // In memory the bytes are B, G, R, A (as 32-bit BGRA pixels).
    const auto* Bytes = reinterpret_cast<const std::uint8_t*>(&C);
    EXPECT_EQ(Bytes[0], 3);
    EXPECT_EQ(Bytes[2], 1);
    EXPECT_EQ(sizeof(FColor), 4u);
    EXPECT_EQ(FColor(255, 176, 32).A, 255); // alpha defaults to opaque
    EXPECT_EQ(FColor::White, FColor(255, 255, 255, 255));
    EXPECT_EQ(FColor::Transparent.A, 0);
}

TEST(Color, SRGBDecodingTable)
{
    struct FCase
    {
        std::uint8_t In;
        float Expected;
    };
    const FCase Cases[] = {
        {0, 0.f},
        {10, static_cast<float>(10.0 / 255.0 / 12.92)}, // below the 0.04045 knee: linear segment
        {11, static_cast<float>(std::pow((11.0 / 255.0 + 0.055) / 1.055, 2.4))},
        {128, 0.21586050011389926f},
        {188, 0.5028864580325687f},
        {255, 1.f},
    };
    for (const FCase& C : Cases)
    {
        const FLinearColor L = FLinearColor::FromSRGBColor(FColor(C.In, C.In, C.In, C.In));
        EXPECT_FLOAT_EQ(L.R, C.Expected) << int(C.In);
        EXPECT_FLOAT_EQ(L.A, C.In / 255.f); // alpha stays linear
        // Constructing from an FColor must decode sRGB just as FromSRGBColor does.
        EXPECT_EQ(FLinearColor(FColor(C.In, 0, 0)).R, L.R);
    }
}

TEST(Color, SRGBRoundTripOfEveryLevel)
{
    for (int I = 0; I < 256; ++I)
    {
        // The channels get different values at most levels, so a swap of two of them fails the
        // comparison.
        const FColor C(static_cast<std::uint8_t>(I), static_cast<std::uint8_t>(255 - I),
                       static_cast<std::uint8_t>(I / 2), static_cast<std::uint8_t>(I));
        EXPECT_EQ(FLinearColor::FromSRGBColor(C).ToFColor(true), C) << I;
        EXPECT_EQ(C.ReinterpretAsLinear().ToFColor(false), C) << I;
    }
}

TEST(Color, ToFColorClampsAndFloors)
{
    struct FCase
    {
        float In;
        std::uint8_t Linear, SRGB;
    };
    const FCase Cases[] = {
        {0.f, 0, 0},         {1.f, 255, 255},       {2.f, 255, 255},
        {-1.f, 0, 0},        {0.5f, 127, 188}, // floor(0.5 * 255.999); sRGB 0.7354 * 255.999
        {0.0031308f, 0, 10}, {0.2158605f, 55, 128},
    };
    for (const FCase& C : Cases)
    {
        // One value fills all four channels, so R shows the colour path and A the alpha path.
        const FLinearColor L(C.In, C.In, C.In, C.In);
        EXPECT_EQ(L.ToFColor(false).R, C.Linear) << C.In;
        EXPECT_EQ(L.ToFColor(true).R, C.SRGB) << C.In;
        EXPECT_EQ(L.ToFColor(true).A, C.Linear) << C.In; // alpha is never encoded
    }
    // QuantizeRound goes to the nearest level instead of flooring: 0.5 * 255 = 127.5 gives 128,
    // where ToFColor(false) gives 127.
    EXPECT_EQ(FLinearColor(0.5f, 0.5f, 0.5f, 0.5f).QuantizeRound(), FColor(128, 128, 128, 128));
    EXPECT_EQ(FLinearColor(1.f, 0.434f, 0.014f).QuantizeRound(), FColor(255, 111, 4));
}

TEST(Color, LinearColorArithmetic)
{
    const FLinearColor A(0.1f, 0.2f, 0.3f, 1.f);
    EXPECT_TRUE((A * 2.f).Equals(FLinearColor(0.2f, 0.4f, 0.6f, 2.f)));
    EXPECT_TRUE((A + A).Equals(A * 2.f));
    EXPECT_TRUE(FLinearColor(2, -1, 0.5f, 1).GetClamped().Equals(FLinearColor(1, 0, 0.5f, 1)));
    EXPECT_EQ(FLinearColor::Gray, FLinearColor(0.5f, 0.5f, 0.5f, 1.f));
}
