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
    return static_cast<std::uint8_t>(FMath::Clamp(FMath::FloorToInt(C * 255.999f), 0, 255));
}

float EncodeSRGB(float C)
{
    return C <= 0.0031308f ? C * 12.92f : std::pow(C, 1.0f / 2.4f) * 1.055f - 0.055f;
}
} // namespace

FLinearColor FColor::ReinterpretAsLinear() const
{
    return FLinearColor(R / 255.f, G / 255.f, B / 255.f, A / 255.f);
}

FColor FColor::MakeFromHSV8(std::uint8_t H, std::uint8_t S, std::uint8_t V)
{
    return FLinearColor(H * 360.f / 255.f, S / 255.f, V / 255.f).HSVToLinearRGB().QuantizeRound();
}

FLinearColor::FLinearColor(const FColor& C)
{
    *this = FromSRGBColor(C);
}

FLinearColor::FLinearColor(const FVector& V)
    : R(static_cast<float>(V.X)), G(static_cast<float>(V.Y)), B(static_cast<float>(V.Z)), A(1.f)
{
}

float FLinearColor::SRGBToLinearChannel(std::uint8_t C)
{
    return SRGBTable()[C];
}

FLinearColor FLinearColor::FromSRGBColor(const FColor& C)
{
    const auto& T = SRGBTable();
    return FLinearColor(T[C.R], T[C.G], T[C.B], C.A / 255.f);
}

FLinearColor FLinearColor::FromPow22Color(const FColor& C)
{
    return FLinearColor(std::pow(C.R / 255.f, 2.2f), std::pow(C.G / 255.f, 2.2f), std::pow(C.B / 255.f, 2.2f),
                        C.A / 255.f);
}

FColor FLinearColor::ToFColor(bool bSRGB) const
{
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

FColor FLinearColor::Quantize() const
{
    auto Q = [](float C) { return static_cast<std::uint8_t>(FMath::TruncToInt(FMath::Clamp(C, 0.f, 1.f) * 255.f)); };
    return FColor(Q(R), Q(G), Q(B), Q(A));
}

FColor FLinearColor::QuantizeRound() const
{
    auto Q = [](float C) { return static_cast<std::uint8_t>(FMath::RoundToInt(FMath::Clamp(C, 0.f, 1.f) * 255.f)); };
    return FColor(Q(R), Q(G), Q(B), Q(A));
}

FLinearColor FLinearColor::LinearRGBToHSV() const
{
    const float Min = FMath::Min3(R, G, B);
    const float Max = FMath::Max3(R, G, B);
    const float Range = Max - Min;
    float Hue = 0.f;
    if (Max != Min)
    {
        if (Max == R)
        {
            Hue = std::fmod((G - B) / Range * 60.f + 360.f, 360.f);
        }
        else if (Max == G)
        {
            Hue = (B - R) / Range * 60.f + 120.f;
        }
        else
        {
            Hue = (R - G) / Range * 60.f + 240.f;
        }
    }
    const float Saturation = Max == 0.f ? 0.f : Range / Max;
    return FLinearColor(Hue, Saturation, Max, A);
}

FLinearColor FLinearColor::HSVToLinearRGB() const
{
    const float Hue = R, Saturation = G, Value = B;
    const float HDiv60 = Hue / 60.f;
    const float HDiv60Floor = std::floor(HDiv60);
    const float Fraction = HDiv60 - HDiv60Floor;
    const float Values[4] = {Value, Value * (1.f - Saturation), Value * (1.f - Fraction * Saturation),
                             Value * (1.f - (1.f - Fraction) * Saturation)};
    static constexpr int Swizzle[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};
    int Index = static_cast<int>(HDiv60Floor) % 6;
    if (Index < 0)
    {
        Index += 6;
    }
    return FLinearColor(Values[Swizzle[Index][0]], Values[Swizzle[Index][1]], Values[Swizzle[Index][2]], A);
}

FLinearColor FLinearColor::LerpUsingHSV(const FLinearColor& From, const FLinearColor& To, float Progress)
{
    const FLinearColor FromHSV = From.LinearRGBToHSV();
    const FLinearColor ToHSV = To.LinearRGBToHSV();
    float FromHue = FromHSV.R;
    float ToHue = ToHSV.R;
    if (FMath::Abs(FromHue - ToHue) > 180.f)
    {
        if (ToHue > FromHue)
        {
            FromHue += 360.f;
        }
        else
        {
            ToHue += 360.f;
        }
    }
    float Hue = std::fmod(FMath::Lerp(FromHue, ToHue, Progress), 360.f);
    if (Hue < 0.f)
    {
        Hue += 360.f;
    }
    FLinearColor Result =
        FLinearColor(Hue, FMath::Lerp(FromHSV.G, ToHSV.G, Progress), FMath::Lerp(FromHSV.B, ToHSV.B, Progress))
            .HSVToLinearRGB();
    Result.A = FMath::Lerp(From.A, To.A, Progress);
    return Result;
}
