// Numbers game code hands to the physics that are not finite (a NaN from a zero-length direction, an
// infinity from a division or a value past the float range) are refused at the boundary: the body
// keeps its motion, no NaN reaches the step, and the log says so once per scene.
#include "PhysicsTestWorld.h"

#include "World/PhysicsBody.h"

#include "Core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
const double Nan = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

bool IsFinite(const FVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

std::string Text(const FVector& V)
{
    return "(" + std::to_string(V.X) + ", " + std::to_string(V.Y) + ", " + std::to_string(V.Z) + ")";
}

// Collects the physics warnings while it lives.
class FWarningLog
{
public:
    FWarningLog()
    {
        FLog::SetSink(
            [this](ELogLevel Level, std::string_view Category, std::string_view Message)
            {
                if (Level == ELogLevel::Warning && Category == "Physics")
                {
                    Lines.emplace_back(Message);
                }
            });
    }
    ~FWarningLog() { FLog::SetSink(nullptr); }
    FWarningLog(const FWarningLog&) = delete;
    FWarningLog& operator=(const FWarningLog&) = delete;

    std::vector<std::string> Lines;
};

struct FBadInput
{
    const char* Name;
    std::function<void(FPhysicsBody& Body, IPhysicsScene& Scene)> Apply;
};

const std::vector<FBadInput>& BadInputs()
{
    static const std::vector<FBadInput> Cases = {
        {"linear velocity NaN", [](FPhysicsBody& B, IPhysicsScene&) { B.SetLinearVelocity(FVector(Nan, 0, 0)); }},
        {"linear velocity added, infinite",
         [](FPhysicsBody& B, IPhysicsScene&) { B.SetLinearVelocity(FVector(0, Inf, 0), true); }},
        {"linear velocity past the float range",
         [](FPhysicsBody& B, IPhysicsScene&) { B.SetLinearVelocity(FVector(0, 0, 1e40)); }},
        {"angular velocity NaN",
         [](FPhysicsBody& B, IPhysicsScene&) { B.SetAngularVelocityInRadians(FVector(0, 0, Nan)); }},
        {"impulse NaN", [](FPhysicsBody& B, IPhysicsScene&) { B.AddImpulse(FVector(Nan, 0, 0)); }},
        {"velocity change infinite", [](FPhysicsBody& B, IPhysicsScene&) { B.AddImpulse(FVector(0, 0, -Inf), true); }},
        {"impulse at a NaN point", [](FPhysicsBody& B, IPhysicsScene& S)
         { S.AddImpulseAtLocation(B.GetHandle(), FVector(100, 0, 0), FVector(Nan, 0, 0)); }},
        {"angular impulse infinite",
         [](FPhysicsBody& B, IPhysicsScene& S) { S.AddAngularImpulseInRadians(B.GetHandle(), FVector(Inf, 0, 0)); }},
        {"force NaN", [](FPhysicsBody& B, IPhysicsScene&) { B.AddForce(FVector(0, Nan, 0)); }},
        {"acceleration infinite", [](FPhysicsBody& B, IPhysicsScene&) { B.AddForce(FVector(Inf, 0, 0), true); }},
        {"force at a NaN point", [](FPhysicsBody& B, IPhysicsScene& S)
         { S.AddForceAtLocation(B.GetHandle(), FVector(0, 0, 1000), FVector(0, Nan, 0)); }},
        {"radial impulse from a NaN origin", [](FPhysicsBody& B, IPhysicsScene& S)
         { S.AddRadialImpulse(B.GetHandle(), FVector(Nan, 0, 0), 500.f, 1000.f, RIF_Linear); }},
        {"linear damping NaN", [](FPhysicsBody& B, IPhysicsScene&) { B.SetLinearDamping(std::nanf("")); }},
        {"angular damping infinite",
         [](FPhysicsBody& B, IPhysicsScene&) { B.SetAngularDamping(std::numeric_limits<float>::infinity()); }},
        {"mass NaN", [](FPhysicsBody& B, IPhysicsScene& S) { S.SetMassOverrideInKg(B.GetHandle(), std::nanf("")); }},
        {"depenetration cap NaN",
         [](FPhysicsBody& B, IPhysicsScene&) { B.SetMaxDepenetrationVelocity(std::nanf("")); }},
    };
    return Cases;
}
} // namespace

// Two balls thrown alike, far apart: one also gets the bad number before every step. Both fly the
// same path, with finite motion, and the scene logs one warning.
TEST(PhysicsInput, NonFiniteNumbersFromGameCodeAreRefused)
{
    const FVector Apart(0, 2000, 0);
    for (const FBadInput& Case : BadInputs())
    {
        FWarningLog Log;
        FPhysicsTestWorld W;
        USphereComponent* Hit = W.SpawnBall(FVector(0, 0, 400), 20.f, true);
        USphereComponent* Twin = W.SpawnBall(FVector(0, 0, 400) + Apart, 20.f, true);
        FPhysicsBody Body = Hit->GetBody();
        FPhysicsBody Other = Twin->GetBody();
        ASSERT_TRUE(Body.IsValid() && Other.IsValid()) << Case.Name;
        for (FPhysicsBody* B : {&Body, &Other})
        {
            B->SetLinearVelocity(FVector(300, 0, 200));
            B->SetAngularVelocityInRadians(FVector(0, 2, 1));
        }
        for (int Frame = 0; Frame < 30; ++Frame)
        {
            Case.Apply(Body, W.Scene());
            W.Step(1);
        }
        const FVector V = Body.GetLinearVelocity();
        const FVector Spin = Body.GetAngularVelocityInRadians();
        const FVector At = Hit->GetComponentLocation();
        ASSERT_TRUE(IsFinite(V) && IsFinite(Spin) && IsFinite(At)) << Case.Name;
        EXPECT_TRUE(V.Equals(Other.GetLinearVelocity(), 1e-3)) << Case.Name << ": " << Text(V);
        EXPECT_TRUE(Spin.Equals(Other.GetAngularVelocityInRadians(), 1e-4)) << Case.Name;
        EXPECT_TRUE(At.Equals(Twin->GetComponentLocation() - Apart, 1e-2)) << Case.Name << ": " << Text(At);
        // It flew: 30 frames at 300 cm/s is 150 cm along X.
        EXPECT_NEAR(At.X, 150.0, 2.0) << Case.Name;
        EXPECT_FALSE(std::isnan(Body.GetMass()) || std::isnan(Body.GetMaxDepenetrationVelocity())) << Case.Name;
        ASSERT_EQ(Log.Lines.size(), 1u) << Case.Name;
        EXPECT_NE(Log.Lines[0].find("refused a non-finite"), std::string::npos) << Log.Lines[0];
    }
}

// A finite push still works beside the refusals: the guard undoes only what is not finite.
TEST(PhysicsInput, FiniteNumbersStillTakeEffect)
{
    FPhysicsTestWorld W;
    USphereComponent* Ball = W.SpawnBall(FVector(0, 0, 400), 20.f, true);
    FPhysicsBody Body = Ball->GetBody();
    Body.SetLinearVelocity(FVector(Nan, 0, 0));
    Body.AddImpulse(FVector(0, 250, 0), true);
    Body.AddImpulse(FVector(0, Inf, 0), true);
    EXPECT_TRUE(Body.GetLinearVelocity().Equals(FVector(0, 250, 0), 1e-3)) << Text(Body.GetLinearVelocity());
    Body.SetLinearDamping(0.5f);
    W.Scene().SetLinearDamping(Body.GetHandle(), std::nanf(""));
    EXPECT_FLOAT_EQ(W.Scene().GetLinearDamping(Body.GetHandle()), 0.5f);
}

// The scene's own numbers: a NaN gravity is refused, and a step of NaN or infinite length does not
// step (the ball stays where it was) while the next sane step goes on as before.
TEST(PhysicsInput, NonFiniteGravityAndStepLengthAreRefused)
{
    FWarningLog Log;
    FPhysicsTestWorld W;
    USphereComponent* Ball = W.SpawnBall(FVector(0, 0, 400), 20.f, true);
    const float Gravity = W.Scene().GetGravityZ();
    W.Scene().SetGravityZ(std::nanf(""));
    EXPECT_EQ(W.Scene().GetGravityZ(), Gravity);
    W.Step(10);
    const FVector Before = Ball->GetComponentLocation();
    const FVector VBefore = Ball->GetBody().GetLinearVelocity();
    ASSERT_TRUE(IsFinite(Before) && IsFinite(VBefore));
    EXPECT_LT(VBefore.Z, -100.0) << "it falls under the old gravity";
    W.Scene().Step(std::nanf(""));
    W.Scene().Step(std::numeric_limits<float>::infinity());
    EXPECT_TRUE(Ball->GetComponentLocation().Equals(Before, 1e-6));
    W.Step(1);
    EXPECT_TRUE(IsFinite(Ball->GetComponentLocation()));
    EXPECT_LT(Ball->GetComponentLocation().Z, Before.Z);
    EXPECT_EQ(Log.Lines.size(), 1u);
}
