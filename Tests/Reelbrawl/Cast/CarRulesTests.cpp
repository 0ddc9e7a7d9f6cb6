#include "Cast/RBLCarKit.h"
#include "Cast/RBLCarRoute.h"
#include "Cast/RBLVehicle.h"

#include "Core/MathUtil.h"
#include "Core/Rotator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double Pi = 3.14159265358979323846;

FRBLCarRoute Circuit(float Width, float LeadIn, float Distance)
{
    FRBLCarRoute Route;
    Route.Width = Width;
    Route.LeadIn = LeadIn;
    Route.Distance = Distance;
    return Route;
}
} // namespace

TEST(CarKit, ReadsWellFormedCarsAndIgnoresMalformedOnes)
{
    FRBLCarKitTable Kit;
    RBLParseCarKit(R"({"cars": {
        "Sedan": {"wheels": [[150, -84, 35], [150, 84, 35], [-140, -84, 35], [-140, 84, 35]], "wheelRadius": 36},
        "Three": {"wheels": [[1, 2, 3], [1, 2, 3], [1, 2, 3]]},
        "Five": {"wheels": [[1, 2, 3], [1, 2, 3], [1, 2, 3], [1, 2, 3], [1, 2, 3]]},
        "TwoValues": {"wheels": [[1, 2, 3], [1, 2], [1, 2, 3], [1, 2, 3]]},
        "NotAnObject": [1, 2],
        "Small": {"wheels": [[1, 2, 3], [4, 5, 6], [7, 8, 9], [10, 11, 12]], "wheelRadius": 4},
        "Odd": {"wheels": [["12", true, null], [1, 2, 3], [1, 2, 3], [1, 2, 3]], "wheelRadius": "x"},
        "sedan": {"wheels": [[10, -1, 1], [10, 1, 1], [-10, -1, 1], [-10, 1, 1]]}
    }})",
                   Kit);

    EXPECT_EQ(Kit.size(), 3u); // Sedan (replaced by "sedan"), Small, Odd
    EXPECT_EQ(Kit.count("Three") + Kit.count("Five") + Kit.count("TwoValues") + Kit.count("NotAnObject"), 0u);

    // A later key equal without regard to case replaces the earlier one; lookups ignore case too.
    ASSERT_EQ(Kit.count("SEDAN"), 1u);
    EXPECT_EQ(Kit.at("Sedan").Wheels[0], FVector(10.0, -1.0, 1.0));
    EXPECT_FLOAT_EQ(Kit.at("Sedan").WheelRadius, 35.f); // absent: 35

    EXPECT_FLOAT_EQ(Kit.at("Small").WheelRadius, 10.f); // at least 10
    EXPECT_EQ(Kit.at("Small").Wheels[3], FVector(10.0, 11.0, 12.0));

    // Values convert as numbers ("12" is 12, true is 1), anything else counts as 0.
    EXPECT_EQ(Kit.at("Odd").Wheels[0], FVector(12.0, 1.0, 0.0));
    EXPECT_FLOAT_EQ(Kit.at("Odd").WheelRadius, 35.f);
}

TEST(CarKit, UnreadableTextLeavesTheKitEmpty)
{
    FRBLCarKitTable Kit;
    for (const char* Text : {"", "{", "[]", R"({"trucks": {}})", R"({"cars": [1]})"})
    {
        Kit["Stale"] = FRBLCarKitEntry();
        RBLParseCarKit(Text, Kit);
        EXPECT_TRUE(Kit.empty()) << Text;
    }
}

TEST(CarKit, SeatTableByModelWithoutRegardToCase)
{
    EXPECT_EQ(ARBLVehicle::GetSeatCount("Sedan"), 4);
    EXPECT_EQ(ARBLVehicle::GetSeatCount("suv"), 4);
    EXPECT_EQ(ARBLVehicle::GetSeatCount("HATCH"), 2);
    EXPECT_EQ(ARBLVehicle::GetSeatCount("Van"), 0);
    EXPECT_EQ(ARBLVehicle::GetSeatLocation("sedan", 2), FVector(-100.0, 38.0, 30.0));
    EXPECT_EQ(ARBLVehicle::GetSeatLocation("Suv", 0), FVector(-10.0, -40.0, 42.0));
    EXPECT_EQ(ARBLVehicle::GetSeatLocation("Hatch", 1), FVector(-25.0, 36.0, 30.0));
    EXPECT_EQ(ARBLVehicle::GetSeatLocation("Hatch", 2), FVector(0.0, 0.0, 0.0));
    EXPECT_EQ(ARBLVehicle::GetSeatLocation("Sedan", -1), FVector(0.0, 0.0, 0.0));
    EXPECT_EQ(ARBLVehicle::GetSeatLocation("Van", 0), FVector(0.0, 0.0, 0.0));
}

TEST(CarKit, ModelNamesPaintAndGlassSeed)
{
    struct FName
    {
        const char* Model;
        bool bValid;
    };
    for (const FName& Case : {FName{"Sedan", true}, FName{"Car_2", true}, FName{"", false}, FName{"../Sedan", false},
                              FName{"Sedan.Sedan", false}, FName{"Se dan", false}, FName{"/Game/X", false}})
    {
        EXPECT_EQ(RBLIsCarModelName(Case.Model), Case.bValid) << Case.Model;
    }

    EXPECT_EQ(RBLCarPaintFromPlan(2.5), 3);
    EXPECT_EQ(RBLCarPaintFromPlan(2.49), 2);
    EXPECT_EQ(RBLCarPaintFromPlan(-3.0), 0);
    EXPECT_EQ(RBLCarPaintFromPlan(1e20), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(RBLCarPaintFromPlan(std::numeric_limits<double>::quiet_NaN()), 0);

    EXPECT_EQ(RBLCarGlassSeed(0, 0), 7919);
    EXPECT_EQ(RBLCarGlassSeed(5, 3), 6 * 7919 + 3);
    // The largest paint wraps round instead of overflowing.
    EXPECT_EQ(RBLCarGlassSeed(7, std::numeric_limits<int32_t>::max()),
              static_cast<int32_t>(static_cast<uint32_t>(8 * 7919) + 2147483647u));
}

TEST(CarRoute, WorkedPointsAroundTheCircuit)
{
    // W 600, no lead-in, Distance 1000: one lap is 2000 + 600 pi.
    const FRBLCarRoute Route = Circuit(600.f, 0.f, 1000.f);
    EXPECT_NEAR(Route.GetLapLength(), 2000.0 + 600.0 * Pi, 1e-9);

    struct FPoint
    {
        double D;
        FVector At;
        float Yaw;
        float Turning;
    };
    const FPoint Points[] = {
        {500.0, FVector(500.0, 0.0, 0.0), 0.f, 0.f},
        {1000.0 + 150.0 * Pi, FVector(1300.0, -300.0, 0.0), -90.f, 1.f},   // half-way round the first bend
        {1000.0 + 300.0 * Pi, FVector(1000.0, -600.0, 0.0), 180.f, -1.f},  // the bend's end: either side
        {1500.0 + 300.0 * Pi, FVector(500.0, -600.0, 0.0), 180.f, 0.f},    // the back straight
        {2000.0 + 450.0 * Pi, FVector(-300.0, -300.0, 0.0), 90.f, 1.f},    // the second bend
        {2000.0 + 600.0 * Pi + 250.0, FVector(250.0, 0.0, 0.0), 0.f, 0.f}, // a lap later
    };
    for (const FPoint& P : Points)
    {
        FVector At;
        float Yaw = 0.f;
        float Turning = -1.f;
        RBLGetCarRoutePoint(Route, static_cast<float>(P.D), At, Yaw, Turning);
        EXPECT_NEAR(At.X, P.At.X, 0.05) << P.D;
        EXPECT_NEAR(At.Y, P.At.Y, 0.05) << P.D;
        EXPECT_EQ(At.Z, 0.0);
        EXPECT_NEAR(FRotator::NormalizeAxis(Yaw - P.Yaw), 0.0, 0.01) << P.D;
        if (P.Turning >= 0.f)
        {
            EXPECT_EQ(Turning, P.Turning) << P.D;
        }
    }
    EXPECT_EQ(RBLCarLapsAt(Route, 2000.f + 600.f * 3.1415927f - 1.f), 0);
    EXPECT_EQ(RBLCarLapsAt(Route, 2000.f + 600.f * 3.1415927f + 1.f), 1);
}

TEST(CarRoute, LeadInStraightRouteAndShortStraight)
{
    FVector At;
    float Yaw = 0.f;
    float Turning = 0.f;

    // Without a circuit the route is the straight line, however far.
    RBLGetCarRoutePoint(Circuit(0.f, 0.f, 1000.f), 5000.f, At, Yaw, Turning);
    EXPECT_EQ(At, FVector(5000.0, 0.0, 0.0));
    EXPECT_EQ(Turning, 0.f);

    // The lead-in and the first straight are one line; the loop starts after the lead-in.
    const FRBLCarRoute LeadIn = Circuit(400.f, 300.f, 1000.f); // s = 700
    RBLGetCarRoutePoint(LeadIn, 250.f, At, Yaw, Turning);
    EXPECT_EQ(At, FVector(250.0, 0.0, 0.0));
    RBLGetCarRoutePoint(LeadIn, 1000.f + 200.f * static_cast<float>(Pi) + 100.f, At, Yaw, Turning);
    EXPECT_NEAR(At.X, 900.0, 0.05);
    EXPECT_NEAR(At.Y, -400.0, 0.05);
    EXPECT_EQ(Yaw, 180.f);
    EXPECT_EQ(Turning, 0.f);

    // A lead-in longer than a lap (here 5000 against 100 + 100 + 400 pi) is still one straight line.
    const FRBLCarRoute Long = Circuit(400.f, 5000.f, 5100.f);
    for (const float D : {0.f, 100.f, 4999.f})
    {
        RBLGetCarRoutePoint(Long, D, At, Yaw, Turning);
        EXPECT_EQ(At, FVector(D, 0.0, 0.0)) << D;
        EXPECT_EQ(Turning, 0.f) << D;
    }
    EXPECT_DOUBLE_EQ(RBLCarDistanceToBend(Long, 100.f), 5000.0);
    EXPECT_EQ(RBLCarLapsAt(Long, 100.f), 0);

    // A first straight shorter than 100 becomes 100.
    const FRBLCarRoute Short = Circuit(400.f, 900.f, 950.f);
    EXPECT_DOUBLE_EQ(Short.GetStraight(), 100.0);
    RBLGetCarRoutePoint(Short, 990.f, At, Yaw, Turning);
    EXPECT_EQ(At, FVector(990.0, 0.0, 0.0));
    EXPECT_EQ(Turning, 0.f);
    RBLGetCarRoutePoint(Short, 1010.f, At, Yaw, Turning);
    EXPECT_EQ(Turning, 1.f);
}

TEST(CarRoute, SpeedProfileThroughABend)
{
    const FRBLCarRoute Route = Circuit(600.f, 0.f, 1000.f);
    const double Cap2 = 430.0 * 430.0;
    struct FRow
    {
        float Travelled;
        bool bOnBend;
        float Speed;
        float Expected;
    };
    const FRow Rows[] = {
        {0.f, false, 1000.f, 1000.f},                                                 // 1000 cm to go: no braking yet
        {700.f, false, 1000.f, static_cast<float>(std::sqrt(300.0 * 1750.0 + Cap2))}, // braking zone
        {950.f, false, 1000.f, static_cast<float>(std::sqrt(50.0 * 1750.0 + Cap2))},
        {999.99f, false, 1000.f, 430.f},
        {1100.f, true, 1000.f, 430.f},                       // on the bend: the cap
        {1100.f, true, 300.f, 300.f},                        // never faster than Speed
        {1000.f + 300.f * 3.1415927f + 900.f, false, 1000.f, // back straight, 100 to go
         static_cast<float>(std::sqrt(100.0 * 1750.0 + Cap2))},
        {700.f, false, 350.f, 350.f},
    };
    for (const FRow& Row : Rows)
    {
        EXPECT_NEAR(RBLCarTargetSpeed(Route, Row.Speed, Row.Travelled, Row.bOnBend), Row.Expected, 0.05f)
            << Row.Travelled;
    }

    // Driving it at 60 frames a second from 1000 cm/s: the car reaches the bend at 430 cm/s and takes
    // the bend at it.
    float Speed = 1000.f;
    float Travelled = 0.f;
    float Fastest = 0.f;
    float AtBend = -1.f;
    for (int Frame = 0; Frame < 180; ++Frame)
    {
        FVector At;
        float Yaw = 0.f;
        float Turning = 0.f;
        RBLGetCarRoutePoint(Route, Travelled, At, Yaw, Turning);
        Speed = RBLCarApproachSpeed(Speed, RBLCarTargetSpeed(Route, 1000.f, Travelled, Turning > 0.f), 1.f / 60.f);
        Travelled += Speed / 60.f;
        Fastest = FMath::Max(Fastest, Speed);
        RBLGetCarRoutePoint(Route, Travelled, At, Yaw, Turning);
        if (Turning > 0.f && AtBend < 0.f)
        {
            AtBend = Speed;
        }
    }
    EXPECT_LE(Fastest, 1000.f);
    EXPECT_NEAR(AtBend, 430.f, 25.f);
    EXPECT_FLOAT_EQ(Speed, 430.f);
}

TEST(CarRoute, OnTheLeadInTheBendIsMeasuredToTheBendItself)
{
    // The lead-in (1500) is longer than Distance (1000): the first bend lies at 1500 + 100.
    const FRBLCarRoute Route = Circuit(600.f, 1500.f, 1000.f);
    EXPECT_DOUBLE_EQ(RBLCarDistanceToBend(Route, 1200.f), 400.0);
    EXPECT_NEAR(RBLCarTargetSpeed(Route, 1000.f, 1200.f, false), std::sqrt(400.0 * 1750.0 + 430.0 * 430.0), 0.05);
    EXPECT_FLOAT_EQ(RBLCarTargetSpeed(Route, 1000.f, 0.f, false), 1000.f);
}

TEST(CarRoute, SpeedAndSteerApproachTheirTargets)
{
    EXPECT_FLOAT_EQ(RBLCarApproachSpeed(0.f, 1000.f, 0.1f), 62.f);   // speeding up at 620
    EXPECT_FLOAT_EQ(RBLCarApproachSpeed(1000.f, 0.f, 0.1f), 875.f);  // slowing down at 1250
    EXPECT_FLOAT_EQ(RBLCarApproachSpeed(429.f, 430.f, 0.1f), 430.f); // snaps when closer
    EXPECT_FLOAT_EQ(RBLCarApproach(0.f, -30.f, 110.f, 0.1f), -11.f);
    EXPECT_FLOAT_EQ(RBLCarApproach(-25.f, -30.f, 110.f, 0.1f), -30.f);
    EXPECT_FLOAT_EQ(RBLCarSkidTurnRate(-38.f, 1150.f), 38.f); // the turn takes the stop's 1 s
    EXPECT_FLOAT_EQ(RBLCarSkidTurnRate(55.f, 100.f), 220.f);  // at least 0.25 s
}
