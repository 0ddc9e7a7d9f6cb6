#include "PhysicsTestWorld.h"

#include "World/SkeletalMeshComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Bodies that move farther than their own size in one step (a thrown ragdoll, a blast) still stop at
// walls: none ends up beyond a wall it was thrown at.

namespace
{
enum class EThrown
{
    Ball,         // radius 5
    Box,          // 10 cm cube
    Capsule,      // radius 6, 40 cm long, flying sideways
    CapsuleEndOn, // the same, flying along its axis
    Ragdoll,
};

struct FThrowCase
{
    const char* Name;
    EThrown Kind;
    float Speed;     // cm/s along +X
    float Thickness; // of the wall, cm
    float DeltaSeconds;
};

// The wall's near face is at X 300.
constexpr double WallFace = 300.0;

UPrimitiveComponent* SpawnThrown(FPhysicsTestWorld& W, EThrown Kind)
{
    const FTransform At(FVector(0.0, 0.0, 150.0));
    switch (Kind)
    {
    case EThrown::Ball:
        return W.SpawnBall(At.GetLocation(), 5.f, true);
    case EThrown::Box:
        return W.Spawn<UBoxComponent>(At,
                                      [](UBoxComponent& B)
                                      {
                                          B.SetBoxExtent(FVector(5.0, 5.0, 5.0));
                                          B.SetCollisionProfileName("PhysicsActor");
                                          B.SetSimulatePhysics(true);
                                      });
    case EThrown::Capsule:
    case EThrown::CapsuleEndOn:
        return W.Spawn<UCapsuleComponent>(
            FTransform(Kind == EThrown::Capsule ? FRotator(0.0, 0.0, 90.0) : FRotator(90.0, 0.0, 0.0),
                       At.GetLocation()),
            [](UCapsuleComponent& C)
            {
                C.SetCapsuleSize(6.f, 20.f);
                C.SetCollisionProfileName("PhysicsActor");
                C.SetSimulatePhysics(true);
            });
    case EThrown::Ragdoll:
        return W.Spawn<USkeletalMeshComponent>(FTransform(FRotator(0.0, -90.0, 0.0), FVector(0.0, 0.0, 60.0)),
                                               [](USkeletalMeshComponent& C)
                                               {
                                                   C.SetSkeletalMesh(TestHumanoid());
                                                   C.SetCollisionProfileName("Ragdoll");
                                                   C.SetSimulatePhysics(true);
                                               });
    }
    return nullptr;
}

// The largest X any body of the component reached over the run.
double FarthestX(FPhysicsTestWorld& W, UPrimitiveComponent* Thrown, int Steps, float DeltaSeconds)
{
    double Farthest = -1e9;
    for (int S = 0; S < Steps; ++S)
    {
        W.Step(1, DeltaSeconds);
        Thrown->ForEachBody([&](FPhysicsBody& Body) { Farthest = std::max(Farthest, Body.GetCenterOfMass().X); });
    }
    return Farthest;
}

class FThrownAtAWall : public ::testing::TestWithParam<FThrowCase>
{
};

TEST_P(FThrownAtAWall, StopsAtTheWall)
{
    const FThrowCase& Case = GetParam();
    FPhysicsTestWorld W;
    W.SpawnBox({0, 0, -50}, {3000, 3000, 50});
    W.SpawnBox({WallFace + Case.Thickness / 2, 0, 1000}, {Case.Thickness / 2, 3000, 1000});
    UPrimitiveComponent* Thrown = SpawnThrown(W, Case.Kind);
    ASSERT_NE(Thrown, nullptr);
    Thrown->ForEachBody(
        [&](FPhysicsBody& Body)
        {
            Body.SetLinearVelocity(FVector(Case.Speed, 0.0, 0.0));
            Body.SetAngularVelocityInRadians(FVector(0.0, 3.0, 1.0));
        });
    const double Farthest = FarthestX(W, Thrown, static_cast<int>(1.5f / Case.DeltaSeconds), Case.DeltaSeconds);
    EXPECT_LT(Farthest, WallFace) << "a body got into or through the wall";
}

INSTANTIATE_TEST_SUITE_P(
    Physics, FThrownAtAWall,
    ::testing::Values(FThrowCase{"BallAt40mThroughTen", EThrown::Ball, 4000.f, 10.f, 1.f / 60.f},
                      FThrowCase{"BallAt80mThroughTen", EThrown::Ball, 8000.f, 10.f, 1.f / 60.f},
                      FThrowCase{"BoxAt40mThroughTen", EThrown::Box, 4000.f, 10.f, 1.f / 60.f},
                      FThrowCase{"CapsuleAt40mThroughTen", EThrown::Capsule, 4000.f, 10.f, 1.f / 60.f},
                      FThrowCase{"CapsuleAt60mThroughTwenty", EThrown::Capsule, 6000.f, 20.f, 1.f / 30.f},
                      FThrowCase{"CapsuleEndOnAt40mThroughTen", EThrown::CapsuleEndOn, 4000.f, 10.f, 1.f / 60.f},
                      FThrowCase{"RagdollAt40mThroughTwenty", EThrown::Ragdoll, 4000.f, 20.f, 1.f / 60.f},
                      FThrowCase{"RagdollAt40mThroughTen", EThrown::Ragdoll, 4000.f, 10.f, 1.f / 90.f}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A charge going off behind a ragdoll that stands before a wall throws every limb at it.
TEST(Physics, BlastDoesNotThrowARagdollThroughAWall)
{
    FPhysicsTestWorld W;
    W.SpawnBox({0, 0, -50}, {3000, 3000, 50});
    W.SpawnBox({WallFace + 5, 0, 1000}, {5, 3000, 1000}); // too tall and wide to fly round
    UPrimitiveComponent* Ragdoll = SpawnThrown(W, EThrown::Ragdoll);
    W.Step(2);
    Ragdoll->AddRadialImpulse(FVector(-40.0, 0.0, 80.0), 500.f, 6000.f, RIF_Constant, true);
    const double Farthest = FarthestX(W, Ragdoll, 90, 1.f / 60.f);
    EXPECT_LT(Farthest, WallFace);
}
} // namespace
