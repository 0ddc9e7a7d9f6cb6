/*
 * Converts between 8-bit colours and linear floats. FromSRGBColor decodes through a table and
 * ToFColor can encode back, while ReinterpretAsLinear and QuantizeRound merely scale. Alpha is
 * scaled linearly throughout.
 */
#include "Core/Color.h"

#include "Core/Vector.h"

#include <array>

namespace
{
// The decoded value of each 8-bit sRGB level, computed once in double and stored as float.
const std::array<float, 256>& SRGBTable()
{
    static const std::array<float, 256> Table = []
    {
        std::array<float, 256> T{};
        for (int I = 0; I < 256; ++I)
        {
            const double C = I / 255.0;
            const double L = C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4);
            T[I] = static_cast<float>(L);
        }
        return T;
    }();
    return Table;
}

std::uint8_t ToByteFloor(float C)
{
    // Splits 0..1 into 256 nearly equal steps; 255.999 rather than 256 keeps 1.0 at 255. An input
    // of 0.25 gives 63.
    return static_cast<std::uint8_t>(FMath::Clamp(FMath::FloorToInt(C * 255.999f), 0, 255));
}

float EncodeSRGB(float C)
{
    // The inverse of the table's curve: a straight line near black, a power above it.
    return C <= 0.0031308f ? C * 12.92f : std::pow(C, 1.0f / 2.4f) * 1.055f - 0.055f;
}
} // namespace

FLinearColor FColor::ReinterpretAsLinear() const
{
    return FLinearColor(R / 255.f, G / 255.f, B / 255.f, A / 255.f);
}

FLinearColor::FLinearColor(const FColor& C)
{
    *this = FromSRGBColor(C);
}

FLinearColor::FLinearColor(const FVector& V)
    : R(static_cast<float>(V.X)), G(static_cast<float>(V.Y)), B(static_cast<float>(V.Z)), A(1.f)
{
}

FLinearColor FLinearColor::FromSRGBColor(const FColor& C)
{
    const auto& T = SRGBTable();
    return FLinearColor(T[C.R], T[C.G], T[C.B], C.A / 255.f);
}

FColor FLinearColor::ToFColor(bool bSRGB) const
{
    // Clamping comes first, so values above 1 are cut off before encoding.
    float FR = FMath::Clamp(R, 0.f, 1.f);
    float FG = FMath::Clamp(G, 0.f, 1.f);
    float FB = FMath::Clamp(B, 0.f, 1.f);
    const float FA = FMath::Clamp(A, 0.f, 1.f);
    if (bSRGB)
    {
        FR = EncodeSRGB(FR);
        FG = EncodeSRGB(FG);
        FB = EncodeSRGB(FB);
    }
    return FColor(ToByteFloor(FR), ToByteFloor(FG), ToByteFloor(FB), ToByteFloor(FA));
}

FColor FLinearColor::QuantizeRound() const
{
    // Rounds to the nearest level, so 0.25 (63.75) gives 64 where ToByteFloor gives 63.
    auto Q = [](float C) { return static_cast<std::uint8_t>(FMath::RoundToInt(FMath::Clamp(C, 0.f, 1.f) * 255.f)); };
    return FColor(Q(R), Q(G), Q(B), Q(A));
}
