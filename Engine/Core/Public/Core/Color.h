#pragma once

#include "Core/MathUtil.h"

#include <cstdint>

struct FLinearColor;
struct FVector;

// An 8-bit colour. Members are laid out B, G, R, A, as 32-bit BGRA pixels are in memory.
struct FColor
{
    std::uint8_t B = 0;
    std::uint8_t G = 0;
    std::uint8_t R = 0;
    std::uint8_t A = 0;

    static const FColor White;
    static const FColor Black;
    static const FColor Transparent;
    static const FColor Red;
    static const FColor Green;
    static const FColor Blue;
    static const FColor Yellow;
    static const FColor Cyan;
    static const FColor Magenta;
    static const FColor Orange;
    static const FColor Purple;
    static const FColor Turquoise;
    static const FColor Silver;
    static const FColor Emerald;

    constexpr FColor() = default;
    constexpr FColor(std::uint8_t InR, std::uint8_t InG, std::uint8_t InB, std::uint8_t InA = 255)
        : B(InB), G(InG), R(InR), A(InA)
    {
    }
    // From a packed 0xAARRGGBB value.
    constexpr explicit FColor(std::uint32_t InColor)
        : B(static_cast<std::uint8_t>(InColor & 0xFF)), G(static_cast<std::uint8_t>((InColor >> 8) & 0xFF)),
          R(static_cast<std::uint8_t>((InColor >> 16) & 0xFF)), A(static_cast<std::uint8_t>((InColor >> 24) & 0xFF))
    {
    }

    constexpr bool operator==(const FColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
    constexpr bool operator!=(const FColor& C) const { return !(*this == C); }

    // Each channel / 255, no sRGB conversion.
    FLinearColor ReinterpretAsLinear() const;
};

// A colour in linear space, one float per channel (not clamped).
struct FLinearColor
{
    float R = 0.f;
    float G = 0.f;
    float B = 0.f;
    float A = 0.f;

    static const FLinearColor White;
    static const FLinearColor Gray;
    static const FLinearColor Black;
    static const FLinearColor Transparent;
    static const FLinearColor Red;
    static const FLinearColor Green;
    static const FLinearColor Blue;
    static const FLinearColor Yellow;

    constexpr FLinearColor() = default;
    constexpr FLinearColor(float InR, float InG, float InB, float InA = 1.f) : R(InR), G(InG), B(InB), A(InA) {}
    // From an 8-bit sRGB colour (same as FromSRGBColor); alpha is linear / 255.
    explicit FLinearColor(const FColor& C);
    // From (X, Y, Z) as (R, G, B), alpha 1.
    explicit FLinearColor(const FVector& V);

    // sRGB decoding per channel through the 256-entry table (c / 12.92 up to 0.04045, else
    // ((c + 0.055) / 1.055)^2.4); alpha / 255.
    static FLinearColor FromSRGBColor(const FColor& C);
    // Channels clamped to 0..1, then (with bSRGB) encoded c * 12.92 up to 0.0031308, else
    // 1.055 c^(1/2.4) - 0.055; each channel becomes floor(c * 255.999).
    FColor ToFColor(bool bSRGB) const;
    // Each channel clamped to 0..1, times 255, rounded half up (no sRGB).
    FColor QuantizeRound() const;

    constexpr FLinearColor operator+(const FLinearColor& C) const { return {R + C.R, G + C.G, B + C.B, A + C.A}; }
    constexpr FLinearColor operator-(const FLinearColor& C) const { return {R - C.R, G - C.G, B - C.B, A - C.A}; }
    constexpr FLinearColor operator*(float S) const { return {R * S, G * S, B * S, A * S}; }
    constexpr FLinearColor operator/(float S) const { return {R / S, G / S, B / S, A / S}; }
    constexpr bool operator==(const FLinearColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
    constexpr bool operator!=(const FLinearColor& C) const { return !(*this == C); }
    bool Equals(const FLinearColor& C, float Tolerance = FMath::FLOAT_KINDA_SMALL_NUMBER) const
    {
        return FMath::Abs(R - C.R) <= Tolerance && FMath::Abs(G - C.G) <= Tolerance &&
               FMath::Abs(B - C.B) <= Tolerance && FMath::Abs(A - C.A) <= Tolerance;
    }

    FLinearColor GetClamped(float Min = 0.f, float Max = 1.f) const
    {
        return {FMath::Clamp(R, Min, Max), FMath::Clamp(G, Min, Max), FMath::Clamp(B, Min, Max),
                FMath::Clamp(A, Min, Max)};
    }
};

constexpr FLinearColor operator*(float S, const FLinearColor& C)
{
    return C * S;
}

inline constexpr FColor FColor::White{255, 255, 255, 255};
inline constexpr FColor FColor::Black{0, 0, 0, 255};
inline constexpr FColor FColor::Transparent{0, 0, 0, 0};
inline constexpr FColor FColor::Red{255, 0, 0, 255};
inline constexpr FColor FColor::Green{0, 255, 0, 255};
inline constexpr FColor FColor::Blue{0, 0, 255, 255};
inline constexpr FColor FColor::Yellow{255, 255, 0, 255};
inline constexpr FColor FColor::Cyan{0, 255, 255, 255};
inline constexpr FColor FColor::Magenta{255, 0, 255, 255};
inline constexpr FColor FColor::Orange{243, 156, 18, 255};
inline constexpr FColor FColor::Purple{169, 7, 228, 255};
inline constexpr FColor FColor::Turquoise{26, 188, 156, 255};
inline constexpr FColor FColor::Silver{189, 195, 199, 255};
inline constexpr FColor FColor::Emerald{46, 204, 113, 255};

inline constexpr FLinearColor FLinearColor::White{1.f, 1.f, 1.f, 1.f};
inline constexpr FLinearColor FLinearColor::Gray{0.5f, 0.5f, 0.5f, 1.f};
inline constexpr FLinearColor FLinearColor::Black{0.f, 0.f, 0.f, 1.f};
inline constexpr FLinearColor FLinearColor::Transparent{0.f, 0.f, 0.f, 0.f};
inline constexpr FLinearColor FLinearColor::Red{1.f, 0.f, 0.f, 1.f};
inline constexpr FLinearColor FLinearColor::Green{0.f, 1.f, 0.f, 1.f};
inline constexpr FLinearColor FLinearColor::Blue{0.f, 0.f, 1.f, 1.f};
inline constexpr FLinearColor FLinearColor::Yellow{1.f, 1.f, 0.f, 1.f};
