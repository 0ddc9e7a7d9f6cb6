#include "CastTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"

#include "World/World.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using FBlastReach = FCastTest;

constexpr double Radius = 400.0;
const FVector Origin(0, 0, 92); // at the height of the enemies' capsules

FVector Around(double Distance, double Degrees)
{
    const double A = Degrees * 3.14159265358979 / 180.0;
    return Origin + FVector(std::cos(A), std::sin(A), 0.0) * Distance;
}

// Every enemy within the radius is caught by the blast (killed and flung away from it), in the
// outer half too; one just outside stands. A breakable prop breaks within 0.85 of the radius, a
// barrel within the radius has its fuse lit for 0.12 s plus 0.1 s at the edge.
TEST_F(FBlastReach, WhatABlastReaches)
{
    struct FCase
    {
        double Fraction; // of the radius
        bool bReached;
    };
    const FCase EnemyCases[] = {{0.3, true}, {0.6, true}, {0.98, true}, {1.02, false}};
    const FCase PropCases[] = {{0.5, true}, {0.83, true}, {0.87, false}};
    const FCase BarrelCases[] = {{0.4, true}, {0.97, true}, {1.03, false}};
    std::string Actors;
    for (size_t I = 0; I < std::size(EnemyCases); ++I)
    {
        const FVector At = Around(EnemyCases[I].Fraction * Radius, 20.0 + 40.0 * I) - FVector(0, 0, 92);
        Actors += (I ? ",\n" : "") + EnemyJson(FStringUtil::Printf("E%zu", I), At, 0, R"("WeaponType": "None")");
    }
    for (size_t I = 0; I < std::size(PropCases); ++I)
    {
        // A crate whose middle is at the blast's height.
        const FVector At = Around(PropCases[I].Fraction * Radius, 190.0 + 40.0 * I);
        Actors += FStringUtil::Printf(R"(,
            { "class": "RBLProp", "name": "P%zu", "location": [%.3f, %.3f, %.3f], "scale": [0.4, 0.4, 0.4],
              "properties": { "Surface": "Wood" },
              "components": { "Mesh": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })",
                                      I, At.X, At.Y, At.Z);
    }
    for (size_t I = 0; I < std::size(BarrelCases); ++I)
    {
        Actors += FStringUtil::Printf(R"(,
            { "class": "RBLBarrel", "name": "B%zu", "location": [-2500, %g, 45],
              "properties": { "bStartsCut": false } })",
                                      I, -1200.0 + 1200.0 * I);
    }
    OpenStage(Actors);
    RollTake();
    ARBLGameMode* GM = GameMode();
    // One barrel at a time comes to the blast: each would set its neighbours off.
    for (size_t I = 0; I < std::size(BarrelCases); ++I)
    {
        SCOPED_TRACE(BarrelCases[I].Fraction);
        ARBLBarrel* B = Cast<ARBLBarrel>(GetWorld()->FindActorByName(FName(FStringUtil::Printf("B%zu", I))));
        ASSERT_NE(B, nullptr);
        const FVector Home = B->GetActorLocation();
        // Placed so that the middle of its bounds is at the distance.
        const FVector Offset = B->GetEditBounds().GetCenter() - B->GetActorLocation();
        B->SetActorLocation(Around(BarrelCases[I].Fraction * Radius, 300.0) - Offset);
        const double T = (B->GetEditBounds().GetCenter() - Origin).Size();
        ASSERT_NEAR(T, BarrelCases[I].Fraction * Radius, 0.5);
        GM->HandleExplosion(nullptr, Origin, static_cast<float>(Radius));
        EXPECT_EQ(B->FuseTime >= 0.f, BarrelCases[I].bReached);
        if (BarrelCases[I].bReached)
        {
            EXPECT_NEAR(B->FuseTime, 0.12f + 0.1f * T / Radius, 1e-4);
        }
        B->FuseTime = -1.f;
        B->SetActorLocation(Home);
    }

    std::vector<FVector> Before;
    for (size_t I = 0; I < std::size(EnemyCases); ++I)
    {
        Before.push_back(Enemy(FStringUtil::Printf("E%zu", I))->GetPelvisLocation());
    }
    GM->HandleExplosion(nullptr, Origin, static_cast<float>(Radius));
    for (size_t I = 0; I < std::size(PropCases); ++I)
    {
        SCOPED_TRACE(PropCases[I].Fraction);
        ARBLProp* P = Cast<ARBLProp>(GetWorld()->FindActorByName(FName(FStringUtil::Printf("P%zu", I))));
        ASSERT_NE(P, nullptr);
        EXPECT_EQ(P->bBroken, PropCases[I].bReached);
    }
    Game().StepSeconds(0.3);
    for (size_t I = 0; I < std::size(EnemyCases); ++I)
    {
        SCOPED_TRACE(EnemyCases[I].Fraction);
        ARBLEnemy* E = Enemy(FStringUtil::Printf("E%zu", I));
        EXPECT_EQ(!E->bAlive, EnemyCases[I].bReached);
        if (EnemyCases[I].bReached)
        {
            const FVector Away = (Before[I] - Origin).GetSafeNormal2D();
            const FVector Moved = E->GetPelvisLocation() - Before[I];
            EXPECT_GT(FVector::DotProduct(Moved, Away), 20.0) << "flung away from the blast";
        }
    }
}
} // namespace
