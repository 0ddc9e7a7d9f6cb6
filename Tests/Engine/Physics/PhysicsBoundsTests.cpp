// Bodies with absurd or non-finite bounds (a map's scale of 1e20, a location past the float range)
// stay out of the broadphase and the query tree: the scene steps and answers traces as if they
// were not there, and takes them back once they are moved somewhere sane.
#include "PhysicsTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
struct FAbsurdCase
{
    const char* Name;
    FVector Location;
    FVector Scale;
};

const std::vector<FAbsurdCase>& AbsurdCases()
{
    const double Nan = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    static const std::vector<FAbsurdCase> Cases = {
        {"scale 1e20", {0, 0, 50}, {1e20, 1e20, 1e20}}, {"scale 1e85", {0, 0, 50}, {1e85, 1, 1}},
        {"location 1e39", {1e39, 0, 50}, {1, 1, 1}},    {"location 1e12", {0, 1e12, 50}, {1, 1, 1}},
        {"location NaN", {Nan, 0, 50}, {1, 1, 1}},      {"scale infinite", {0, 0, 50}, {1, Inf, 1}},
    };
    return Cases;
}
} // namespace

TEST(PhysicsBounds, AbsurdBodiesStayOutOfTheSceneAndTheRestStillWorks)
{
    FPhysicsTestWorld W;
    W.SpawnBox(FVector(0, 0, -50), FVector(1000, 1000, 50));
    USphereComponent* Ball = W.SpawnBall(FVector(300, 0, 200), 20.f, true);
    std::vector<UBoxComponent*> Absurd;
    for (const FAbsurdCase& Case : AbsurdCases())
    {
        for (const char* Profile : {"BlockAll", "PhysicsActor"})
        {
            UBoxComponent* Box = W.Spawn<UBoxComponent>(FTransform(FQuat::Identity, Case.Location, Case.Scale),
                                                        [&](UBoxComponent& C)
                                                        {
                                                            C.SetBoxExtent(FVector(50, 50, 50));
                                                            C.SetCollisionProfileName(Profile);
                                                            C.SetSimulatePhysics(std::string(Profile) != "BlockAll");
                                                        });
            Absurd.push_back(Box);
        }
    }
    W.Step(60);

    // The ball fell onto the floor and rests on it.
    EXPECT_NEAR(Ball->GetComponentLocation().Z, 20.0, 1.0);
    // A line straight down finds the floor, not a box scaled over the whole world.
    FHitResult Hit;
    ASSERT_TRUE(W.Scene().LineTraceSingleByChannel(Hit, {-300, 0, 500}, {-300, 0, -10}, ECC_Visibility));
    EXPECT_NEAR(Hit.ImpactPoint.Z, 0.0, 0.01);
    std::vector<FOverlapResult> Overlaps;
    W.Scene().OverlapMultiByChannel(Overlaps, FVector(0, 0, 50), FQuat::Identity, ECC_Visibility,
                                    FCollisionShape::MakeSphere(10.f));
    for (const FOverlapResult& Overlap : Overlaps)
    {
        for (const UBoxComponent* Box : Absurd)
        {
            EXPECT_NE(Overlap.GetComponent(), Box);
        }
    }
}

TEST(PhysicsBounds, ABodyMovedOutOfRangeLeavesTheSceneAndComesBack)
{
    FPhysicsTestWorld W;
    UBoxComponent* Box = W.SpawnBox(FVector(0, 0, 50), FVector(50, 50, 50));
    FHitResult Hit;
    const FVector Above(0, 0, 500);
    const FVector Below(0, 0, -10);
    ASSERT_TRUE(W.Scene().LineTraceSingleByChannel(Hit, Above, Below, ECC_Visibility));
    EXPECT_NEAR(Hit.ImpactPoint.Z, 100.0, 0.01);

    for (const FAbsurdCase& Case : AbsurdCases())
    {
        Box->SetWorldTransform(FTransform(FQuat::Identity, Case.Location, Case.Scale));
        W.Step(2);
        EXPECT_FALSE(W.Scene().LineTraceSingleByChannel(Hit, Above, Below, ECC_Visibility)) << Case.Name;
        Box->SetWorldTransform(FTransform(FVector(0, 0, 50)));
        W.Step(2);
        ASSERT_TRUE(W.Scene().LineTraceSingleByChannel(Hit, Above, Below, ECC_Visibility)) << Case.Name;
        EXPECT_NEAR(Hit.ImpactPoint.Z, 100.0, 0.01) << Case.Name;
    }
}
