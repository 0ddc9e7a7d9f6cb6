#include "VehicleTestFixture.h"

#include "Cast/RBLVehicle.h"
#include "SceneFlow/RBLGameMode.h"

#include "World/PhysicsTypes.h"
#include "World/World.h"

#include <gtest/gtest.h>

namespace
{
class FVehicleRules : public FVehicleTest
{
protected:
    void SetUp() override
    {
        FVehicleTest::SetUp();
        OpenStage();
    }
};

// A plain car stops rounds with one box, 430 x 172 x 68 cm on its wheels (46 cm up): a round
// aimed straight down just inside its edges meets its roof at 80 cm, just outside it the floor.
TEST_F(FVehicleRules, APlainCarsHullIsTheBoxThatStopsRounds)
{
    FTestCar Spec;
    Spec.Model.clear();
    Spec.At = FVector(0.0, 1500.0, 0.0);
    ARBLVehicle* Car = SpawnCar(Spec);
    RollTake();
    ASSERT_FALSE(Car->bKitBuilt);
    struct FCase
    {
        double X;
        double Y;
        bool bHull;
    };
    const FCase Cases[] = {
        {0, 0, true}, {213, 0, true}, {217, 0, false}, {-213, 0, true}, {-217, 0, false},
        {0, 84, true}, {0, 88, false}, {0, -84, true}, {0, -88, false},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << C.X << ", " << C.Y);
        const FVector Above = Spec.At + FVector(C.X, C.Y, 300.0);
        FHitResult Hit;
        const bool bHit = GetWorld()->LineTraceSingleByChannel(Hit, Above, Above - FVector(0, 0, 400), ECC_Visibility,
                                                               FCollisionQueryParams());
        ASSERT_TRUE(bHit);
        EXPECT_EQ(Hit.Actor.Get() == Car, C.bHull);
        EXPECT_NEAR(Hit.ImpactPoint.Z, C.bHull ? 80.0 : 0.0, 0.5);
    }
}
} // namespace
