/*
 * Builds the heart meshes and plays the timed display of the heart row. BuildHeartMesh samples a
 * curve into an outline, closes it into a thin solid and passes the triangles to
 * AddTwoSidedTriangle, which appends to the shared BuildVertices, BuildNormals and BuildIndices.
 * UpdateHearts takes its time from HitAge: the broken heart swells until 0.36 s, two halves
 * replace it until 1.36 s, and at 2 s HitAge is set to -1.
 */
#include "Player/RBLPlayerPawn.h"

#include "Render/ProceduralMeshComponent.h"

#include "World/MaterialInstanceDynamic.h"

#include "Core/MathUtil.h"

#include <cmath>

namespace
{
constexpr float HeartSpacing = 6.2f; // cm between hearts
constexpr float BreakSeconds = 0.36f;
constexpr float HalvesSeconds = 1.36f;
constexpr float DisplaySeconds = 2.f;

struct FPoint2
{
    float X = 0.f;
    float Y = 0.f;
};

// The classic heart curve scaled by 0.16: top cusp at y 1.2, tip at y -2.32.
FPoint2 HeartPoint(float T)
{
    const float S = std::sin(T);
    return {2.56f * S * S * S,
            0.16f * (13.f * std::cos(T) - 5.f * std::cos(2.f * T) - 2.f * std::cos(3.f * T) - std::cos(4.f * T)) +
                0.39999998f};
}
} // namespace

// Kind 0 gives the whole heart, 1 the half with negative x, and other values the half with
// positive x. A null Mesh is ignored.
void ARBLPlayerPawn::BuildHeartMesh(UProceduralMeshComponent* Mesh, int32_t Kind)
{
    if (!Mesh)
    {
        return;
    }
    std::vector<FPoint2> Outline;
    if (Kind == 0)
    {
        for (int32_t I = 0; I < 44; ++I)
        {
            Outline.push_back(HeartPoint(2.f * FMath::FLOAT_PI * I / 44.f));
        }
    }
    else
    {
        // Half an outline, then a zig-zag crack back to where it began.
        const float Start = Kind == 1 ? FMath::FLOAT_PI : 0.f;
        for (int32_t I = 0; I <= 22; ++I)
        {
            Outline.push_back(HeartPoint(Start + FMath::FLOAT_PI * I / 22.f));
        }
        for (int32_t J = 1; J <= 6; ++J)
        {
            // Both halves need the same crack points or their edges would not match. Kind 1 walks
            // down from the cusp and the other half walks up from the tip, so Step reverses J: J 6
            // for Kind 1 and J 1 for the other both give y -1.817 and x -0.28.
            const float Y = Kind == 1 ? 1.2f - 3.52f * J / 7.f : 3.52f * J / 7.f - 2.32f;
            const int32_t Step = Kind == 1 ? J : 7 - J;
            Outline.push_back({Step % 2 == 1 ? 0.28f : -0.28f, Y});
        }
    }

    const int32_t Count = static_cast<int32_t>(Outline.size());
    FPoint2 Center;
    for (const FPoint2& P : Outline)
    {
        Center.X += P.X;
        Center.Y += P.Y;
    }
    Center.X /= static_cast<float>(Count);
    Center.Y /= static_cast<float>(Count);

    // AddTwoSidedTriangle only appends, so leftovers of an earlier mesh must be cleared first.
    BuildVertices.clear();
    BuildIndices.clear();
    BuildNormals.clear();
    auto V = [](float X, const FPoint2& P) { return FVector(X, P.X, P.Y); };
    for (int32_t K = 1; K <= Count; ++K)
    {
        const FPoint2& A = Outline[K - 1];
        // The modulo joins the last outline point to the first and closes the rim.
        const FPoint2& B = Outline[K % Count];
        AddTwoSidedTriangle(V(-1.125f, Center), V(-0.75f, B), V(-0.75f, A));
        AddTwoSidedTriangle(V(1.125f, Center), V(0.75f, B), V(0.75f, A));
        AddTwoSidedTriangle(V(-0.75f, A), V(0.75f, A), V(0.75f, B));
        AddTwoSidedTriangle(V(-0.75f, A), V(0.75f, B), V(-0.75f, B));
    }
    Mesh->CreateMeshSection(0, BuildVertices, BuildIndices, BuildNormals, {}, {}, {}, false);
}

void ARBLPlayerPawn::AddTwoSidedTriangle(const FVector& A, const FVector& B, const FVector& C)
{
    FVector N = FVector::CrossProduct(B - A, C - A);
    const double SizeSquared = N.SizeSquared();
    if (SizeSquared < 1e-8)
    {
        // A triangle without area gets a zero normal instead of a division by nearly zero; its
        // vertices are still added.
        N = FVector::ZeroVector;
    }
    else if (SizeSquared != 1.0)
    {
        N = N / std::sqrt(SizeSquared);
    }
    const int32_t First = static_cast<int32_t>(BuildVertices.size());
    // The second three corners run the other way round and take the opposite normal, so the
    // triangle shows from both sides. No vertex is shared, which keeps the shading flat.
    const FVector Corners[6] = {A, B, C, A, C, B};
    for (int32_t I = 0; I < 6; ++I)
    {
        BuildVertices.push_back(Corners[I]);
        BuildNormals.push_back(I < 3 ? N : -N);
        BuildIndices.push_back(First + I);
    }
}

void ARBLPlayerPawn::UpdateHearts()
{
    const float T = HitAge;

    // The row pops in over 0.14 s with an overshoot and shrinks away over the last quarter second.
    const float L = FMath::Clamp(T / 0.14f, 0.f, 1.f);
    // Halfway through the pop, at 0.07 s, the scale is 1.22 * 0.5 = 0.61; at 1.875 s the last
    // factor has fallen to 0.5.
    const float RowScale =
        (1.f + 0.22f * FMath::Sin(FMath::FLOAT_PI * L)) * L * FMath::Clamp((DisplaySeconds - T) * 4.f, 0.f, 1.f);
    HeartRoot->SetRelativeScale3D(FVector(RowScale));
    // This also shows attached children, so the visibility of single hearts and halves has to be
    // set after it.
    HeartRoot->SetVisibility(true, true);

    const float U = T - BreakSeconds;
    for (int32_t Index = 0; Index < static_cast<int32_t>(Hearts.size()); ++Index)
    {
        UProceduralMeshComponent* Heart = Hearts[Index];
        const bool bBreaking = Index == BrokenHeart && T < BreakSeconds;
        const bool bKept = Index < HeartsLeft;
        Heart->SetVisibility(bKept || bBreaking, true);
        float Scale = 1.f;
        float Green = 0.02f;
        float Blue = 0.05f;
        float Intensity = 1.1f;
        if (bBreaking)
        {
            // Swells white-hot until it breaks.
            Scale = 1.f + 1.5277778f * T;
            // At 0.36 s the ramps reach green 0.95, blue 0.9 and intensity 6.1, with the scale at
            // 1.55.
            Green = 0.02f + 2.5833333f * T;
            Blue = 0.05f + 2.361111f * T;
            Intensity = 1.1f + 13.888888f * T;
        }
        else if (bKept)
        {
            // U is negative before the break and clamps to 0, so kept hearts stay at scale 1. They
            // then pulse once, to 1.2 at U 0.15 and back by 0.3.
            Scale = 1.f + 0.2f * FMath::Sin(FMath::FLOAT_PI * FMath::Clamp(U / 0.3f, 0.f, 1.f));
        }
        Heart->SetRelativeScale3D(FVector(Scale));
        if (Index < static_cast<int32_t>(HeartMIDs.size()) && HeartMIDs[Index])
        {
            HeartMIDs[Index]->SetVectorParameterValue("Color", FLinearColor(1.f, Green, Blue, 1.f));
            HeartMIDs[Index]->SetScalarParameterValue("Intensity", Intensity);
        }
    }

    // The broken heart's halves hop apart and fall.
    const bool bHalves = T >= BreakSeconds && T < HalvesSeconds;
    HeartHalfL->SetVisibility(bHalves, true);
    HeartHalfR->SetVisibility(bHalves, true);
    if (bHalves)
    {
        // Heart 1 is the middle of the row, so index 0 gives -6.2 and index 2 gives 6.2.
        const float X0 = (BrokenHeart - 1) * HeartSpacing;
        const float Z = 1.5f * U - 26.f * U * U;
        const float Scale = FMath::Clamp(1.4f - 1.3f * U, 0.f, 1.4f);
        HeartHalfL->SetRelativeLocationAndRotation(FVector(0.0, X0 - 9.f * U, Z), FRotator(0.0, 0.0, -150.f * U));
        HeartHalfR->SetRelativeLocationAndRotation(FVector(0.0, X0 + 9.f * U, Z), FRotator(0.0, 0.0, 150.f * U));
        HeartHalfL->SetRelativeScale3D(FVector(Scale));
        HeartHalfR->SetRelativeScale3D(FVector(Scale));
        if (HalfMID)
        {
            HalfMID->SetVectorParameterValue("Color", FLinearColor(0.55f, 0.03f, 0.06f, 1.f));
            HalfMID->SetScalarParameterValue("Intensity", 4.f - 3.f * FMath::Clamp(2.f * U, 0.f, 1.f));
        }
    }

    if (T >= DisplaySeconds)
    {
        HitAge = -1.f;
    }
}
