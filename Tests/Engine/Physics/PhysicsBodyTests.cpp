#include "PhysicsTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

// A ball thrown at 45 degrees, with velocities scaled by s and gravity by s^2 (engine gravity off, the
// scaled gravity added each frame as an acceleration, as the time subsystem does), passes the same
// points as the full-speed throw, s times later.
TEST(PhysicsBody, ScaledThrowFollowsTheSamePathSlower)
{
    const float Dt = 1.f / 90.f;
    auto Throw = [&](float S, int Frames, int Every)
    {
        FPhysicsTestWorld W;
        USphereComponent* Ball = W.SpawnBall({0, 0, 0}, 5.f, true);
        IPhysicsScene& Scene = W.Scene();
        const FPhysicsBodyHandle Body = Ball->GetBodyHandle();
        Scene.SetEnableGravity(Body, false);
        Scene.SetLinearDamping(Body, 0.f);
        Scene.SetLinearVelocity(Body, FVector(600.0, 0.0, 600.0) * S);
        std::vector<FVector> Path;
        for (int F = 1; F <= Frames; ++F)
        {
            Scene.AddForce(Body, FVector(0.0, 0.0, -980.0 * S * S), true);
            Scene.Step(Dt);
            if (F % Every == 0)
            {
                Path.push_back(Ball->GetComponentLocation());
            }
        }
        return Path;
    };
    const std::vector<FVector> Full = Throw(1.f, 90, 1);
    const std::vector<FVector> Quarter = Throw(0.25f, 360, 4);
    ASSERT_EQ(Full.size(), Quarter.size());
    double Worst = 0.0;
    for (std::size_t I = 0; I < Full.size(); ++I)
    {
        Worst = std::max(Worst, (Full[I] - Quarter[I]).Size());
    }
    EXPECT_LT(Worst, 0.05);
    // And the path is the parabola itself: after 1 s, x = 600, z = 600 - 490.
    EXPECT_NEAR(Full.back().X, 600.0, 0.05);
    EXPECT_NEAR(Full.back().Z, 110.0, 0.05);
}

TEST(PhysicsBody, BodyInsideAWallIsPushedOutNoFasterThanTheCap)
{
    struct FRun
    {
        double FastestOut = 0.0;
        double FinalX = 0.0;
    };
    auto Run = [](float Cap)
    {
        FPhysicsTestWorld W;
        W.SpawnBox({0, 0, 0}, {100, 100, 100});                       // the wall's face at X 100
        USphereComponent* Ball = W.SpawnBall({95, 0, 0}, 10.f, true); // 15 cm into it
        const FPhysicsBodyHandle Body = Ball->GetBodyHandle();
        W.Scene().SetEnableGravity(Body, false);
        W.Scene().SetMaxDepenetrationVelocity(Body, Cap);
        FRun R;
        double Prev = Ball->GetComponentLocation().X;
        for (int F = 0; F < 120; ++F)
        {
            W.Scene().Step(1.f / 60.f);
            const double X = Ball->GetComponentLocation().X;
            R.FastestOut = std::max(R.FastestOut, (X - Prev) * 60.0);
            Prev = X;
        }
        R.FinalX = Prev;
        return R;
    };
    const FRun Capped = Run(20.f);
    EXPECT_LE(Capped.FastestOut, 20.0 + 0.1);
    EXPECT_GT(Capped.FinalX, 110.0); // it did get out
    const FRun Free = Run(-1.f);
    EXPECT_GT(Free.FastestOut, 60.0); // without a cap the push is much faster
}

// In a corner a body is pushed by two walls at once: the cap holds for its motion along both normals
// together, not for each wall's push apart (which would let it out 1.4 times as fast).
TEST(PhysicsBody, ABodyInACornerIsPushedOutNoFasterThanTheCap)
{
    FPhysicsTestWorld W;
    W.SpawnBox({0, 200, 0}, {100, 100, 100});                      // x up to 100, y from 100
    W.SpawnBox({200, 0, 0}, {100, 100, 100});                      // x from 100, y up to 100
    USphereComponent* Ball = W.SpawnBall({92, 92, 0}, 15.f, true); // 7 cm into each
    const FPhysicsBodyHandle Body = Ball->GetBodyHandle();
    W.Scene().SetEnableGravity(Body, false);
    W.Scene().SetMaxDepenetrationVelocity(Body, 20.f);
    double Fastest = 0.0;
    FVector Prev = Ball->GetComponentLocation();
    for (int F = 0; F < 90; ++F)
    {
        W.Scene().Step(1.f / 60.f);
        const FVector At = Ball->GetComponentLocation();
        Fastest = std::max(Fastest, (At - Prev).Size() * 60.0);
        Prev = At;
    }
    EXPECT_LE(Fastest, 20.0 + 0.1);
    EXPECT_GT(Fastest, 15.0);
    EXPECT_LT(Prev.X, 86.0); // out of both walls, along the corner's diagonal
    EXPECT_LT(Prev.Y, 86.0);
}

TEST(PhysicsBody, ImpulsesVelocitiesMassAndDamping)
{
    FPhysicsTestWorld W;
    USphereComponent* Ball = W.SpawnBall({0, 0, 1000}, 10.f, true);
    IPhysicsScene& Scene = W.Scene();
    const FPhysicsBodyHandle Body = Ball->GetBodyHandle();
    ASSERT_TRUE(Body.IsValid());
    EXPECT_NEAR(Scene.GetMass(Body), 4.0 / 3.0 * FMath::PI * 1000.0 * 0.001, 1e-3); // 1 g/cm3
    Scene.SetMassOverrideInKg(Body, 25.f);
    EXPECT_FLOAT_EQ(Scene.GetMass(Body), 25.f);
    Scene.SetEnableGravity(Body, false);
    Scene.SetLinearDamping(Body, 0.f);

    Scene.AddImpulse(Body, {500, 0, 0}); // kg cm/s over 25 kg
    EXPECT_NEAR(Scene.GetLinearVelocity(Body).X, 20.0, 1e-3);
    Scene.AddImpulse(Body, {0, 30, 0}, true); // a velocity change ignores mass
    EXPECT_NEAR(Scene.GetLinearVelocity(Body).Y, 30.0, 1e-3);
    Scene.SetLinearVelocity(Body, {0, 0, 0});
    Scene.SetAngularVelocityInRadians(Body, {0, 0, 2});
    EXPECT_NEAR(Scene.GetAngularVelocityInRadians(Body).Z, 2.0, 1e-5);

    // An acceleration lasts one step only.
    Scene.AddForce(Body, {100, 0, 0}, true);
    Scene.Step(0.1f);
    EXPECT_NEAR(Scene.GetLinearVelocity(Body).X, 10.0, 1e-3);
    Scene.Step(0.1f);
    EXPECT_NEAR(Scene.GetLinearVelocity(Body).X, 10.0, 1e-3);

    // Damping c slows by 1 / (1 + c dt) per sub-step.
    Scene.SetLinearDamping(Body, 0.7f);
    Scene.Step(1.f / 60.f);
    EXPECT_NEAR(Scene.GetLinearVelocity(Body).X, 10.0 / (1.0 + 0.7 / 60.0), 1e-3);

    // Gravity per body.
    Scene.SetLinearVelocity(Body, {0, 0, 0});
    Scene.SetLinearDamping(Body, 0.f);
    Scene.SetEnableGravity(Body, true);
    Scene.Step(0.5f);
    EXPECT_NEAR(Scene.GetLinearVelocity(Body).Z, -490.0, 0.01);
    EXPECT_FALSE(Scene.IsBodyAtRest(Body));

    // Sleep zeroes the motion; a wake lets gravity act again.
    Scene.PutBodyToSleep(Body);
    EXPECT_FALSE(Scene.IsBodyAwake(Body));
    EXPECT_TRUE(Scene.IsBodyAtRest(Body));
    EXPECT_EQ(Scene.GetLinearVelocity(Body).Z, 0.0);
    Scene.WakeBody(Body);
    Scene.Step(0.1f);
    EXPECT_LT(Scene.GetLinearVelocity(Body).Z, -90.0);

    // Turning simulation off freezes it where it is; the component keeps the last place.
    Ball->SetSimulatePhysics(false);
    EXPECT_FALSE(Scene.IsSimulatingPhysics(Body));
    const FVector Stopped = Ball->GetComponentLocation();
    Scene.Step(0.5f);
    EXPECT_TRUE(Ball->GetComponentLocation().Equals(Stopped, 1e-3));
}

TEST(PhysicsBody, RadialImpulseAndTeleport)
{
    FPhysicsTestWorld W;
    USphereComponent* Near = W.SpawnBall({100, 0, 1000}, 10.f, true);
    USphereComponent* Far = W.SpawnBall({0, 300, 1000}, 10.f, true);
    IPhysicsScene& Scene = W.Scene();
    for (USphereComponent* Ball : {Near, Far})
    {
        Scene.SetEnableGravity(Ball->GetBodyHandle(), false);
        Scene.SetLinearDamping(Ball->GetBodyHandle(), 0.f);
    }
    Scene.AddRadialImpulse(Near->GetBodyHandle(), {0, 0, 1000}, 200.f, 400.f, RIF_Linear, true);
    Scene.AddRadialImpulse(Far->GetBodyHandle(), {0, 0, 1000}, 200.f, 400.f, RIF_Linear, true);
    EXPECT_NEAR(Scene.GetLinearVelocity(Near->GetBodyHandle()).X, 200.0, 1e-3); // half way out: half strength
    EXPECT_EQ(Scene.GetLinearVelocity(Far->GetBodyHandle()).Size(), 0.0);       // outside the radius

    // A teleport keeps the velocity.
    Near->SetWorldLocation({0, 0, 2000}, false, nullptr, ETeleportType::TeleportPhysics);
    EXPECT_NEAR(Scene.GetBodyTransform(Near->GetBodyHandle()).GetLocation().Z, 2000.0, 1e-2);
    EXPECT_NEAR(Scene.GetLinearVelocity(Near->GetBodyHandle()).X, 200.0, 1e-3);
    Scene.Step(0.5f);
    EXPECT_NEAR(Near->GetComponentLocation().X, 100.0, 0.05);
}

TEST(PhysicsBody, FastSmallBodyStopsAtAThinWall)
{
    FPhysicsTestWorld W;
    W.SpawnBox({500, 0, 0}, {1, 200, 200}); // 2 cm thick
    USphereComponent* Pellet = W.SpawnBall({0, 0, 0}, 1.f, true);
    IPhysicsScene& Scene = W.Scene();
    const FPhysicsBodyHandle Body = Pellet->GetBodyHandle();
    Scene.SetEnableGravity(Body, false);
    Scene.SetLinearVelocity(Body, {30000, 0, 0}); // 5 m per 1/60 s step
    W.Step(30);
    EXPECT_LT(Pellet->GetComponentLocation().X, 500.0);
}

TEST(PhysicsBody, SimulatedComponentsMoveInTheWorldPhysicsStep)
{
    FPhysicsTestWorld W;
    W.SpawnBox({0, 0, -50}, {500, 500, 50});
    USphereComponent* Ball = W.SpawnBall({0, 0, 100}, 10.f, true);
    W.World->BeginPlay();
    for (int F = 0; F < 120; ++F)
    {
        W.World->Tick(LEVELTICK_All, 1.f / 60.f);
    }
    EXPECT_NEAR(Ball->GetComponentLocation().Z, 10.0, 0.5);
    EXPECT_NEAR(Ball->GetOwner()->GetActorLocation().Z, 10.0, 0.5);
}

// The step writes back only components that may move, and keeps that list between steps. A ball
// that comes to simulate after some steps, in any of the ways a body can start, must still fall with
// its component; one that stops simulating keeps its place.
TEST(PhysicsBody, AComponentThatStartsSimulatingLaterIsWrittenBack)
{
    struct FCase
    {
        const char* Name;
        bool bSimulateAtSpawn;
        ECollisionEnabled::Type CollisionAtSpawn;
        bool bFalls;
        std::function<void(FPhysicsTestWorld&, USphereComponent*&)> Change;
    };
    const std::vector<FCase> Cases = {
        {"simulation switched on", false, ECollisionEnabled::QueryAndPhysics, true,
         [](FPhysicsTestWorld&, USphereComponent*& Ball) { Ball->SetSimulatePhysics(true); }},
        {"physics collision switched on", true, ECollisionEnabled::QueryOnly, true,
         [](FPhysicsTestWorld&, USphereComponent*& Ball)
         { Ball->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics); }},
        {"registered after the steps", true, ECollisionEnabled::QueryAndPhysics, true,
         [](FPhysicsTestWorld& W, USphereComponent*& Ball) {
             Ball = W.SpawnBall({300, 0, 100}, 10.f, true);
         }},
        {"shape rebuilt while simulating", true, ECollisionEnabled::QueryAndPhysics, true,
         [](FPhysicsTestWorld&, USphereComponent*& Ball) { Ball->SetSphereRadius(12.f); }},
        {"simulation switched off", true, ECollisionEnabled::QueryAndPhysics, false,
         [](FPhysicsTestWorld&, USphereComponent*& Ball) { Ball->SetSimulatePhysics(false); }},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FPhysicsTestWorld W;
        W.SpawnBox({0, 0, -50}, {1000, 1000, 50});
        USphereComponent* Ball = W.SpawnBall({0, 0, 100}, 10.f, Case.bSimulateAtSpawn);
        Ball->SetCollisionEnabled(Case.CollisionAtSpawn);
        W.Step(5);
        Case.Change(W, Ball);
        const double Before = Ball->GetComponentLocation().Z;
        W.Step(30);
        const double After = Ball->GetComponentLocation().Z;
        if (Case.bFalls)
        {
            EXPECT_LT(After, Before - 20.0);
            EXPECT_NEAR(After, W.Scene().GetBodyTransform(W.Scene().FindBody(Ball)).GetLocation().Z, 1e-3);
        }
        else
        {
            EXPECT_EQ(After, Before);
        }
    }
}

// Capsules against boxes have contacts of their own: both ends of a capsule lying on a floor, the
// middle of one lying across a beam narrower than itself, and a crate resting on two capsule rails.
// Each comes to rest where it touches, not above it (a contact ahead of a falling body stops it short
// and must not leave it hovering) and not in it.
TEST(PhysicsBody, CapsulesAndBoxesRestOnEachOther)
{
    struct FCase
    {
        const char* Name;
        bool bCapsuleFalls; // else a crate falls onto two fixed capsules
        FRotator CapsuleRotation;
        double DropZ;
        double RestZ; // the falling body's centre at rest
    };
    // Floor top at 0; the beam is 6 cm wide with its top at 50; capsules are 10 cm thick, 60 cm long.
    const FCase Cases[] = {
        {"lying on the floor", true, FRotator(90.0, 0.0, 0.0), 25.0, 5.0},
        {"lying on the floor, dropped higher", true, FRotator(90.0, 0.0, 0.0), 35.0, 5.0},
        {"standing on the floor", true, FRotator(0.0, 0.0, 0.0), 50.0, 30.0},
        {"across the beam", true, FRotator(90.0, 0.0, 0.0), 75.0, 55.0},
        {"crate on two rails", false, FRotator(0.0, 0.0, 90.0), 40.0, 15.0},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        FPhysicsTestWorld W;
        W.SpawnBox({0, 0, -50}, {500, 500, 50});
        W.SpawnBox({300, 0, 45}, {3, 200, 5});
        auto SpawnCapsule = [&](const FVector& At, bool bSimulate)
        {
            return W.Spawn<UCapsuleComponent>(FTransform(C.CapsuleRotation, At),
                                              [&](UCapsuleComponent& Shape)
                                              {
                                                  Shape.SetCapsuleSize(5.f, 30.f);
                                                  Shape.SetCollisionProfileName(bSimulate ? "PhysicsActor"
                                                                                          : "BlockAll");
                                                  Shape.SetSimulatePhysics(bSimulate);
                                              });
        };
        const double X = std::string(C.Name) == "across the beam" ? 300.0 : 0.0;
        UPrimitiveComponent* Falling = nullptr;
        if (C.bCapsuleFalls)
        {
            Falling = SpawnCapsule({X, 0, C.DropZ}, true);
        }
        else
        {
            // Rails along Y at x = +-8, 100 cm up so the crate never reaches the floor.
            SpawnCapsule({-8, 0, 100}, false);
            SpawnCapsule({8, 0, 100}, false);
            Falling = W.Spawn<UBoxComponent>(FTransform(FVector(0, 0, 100 + C.DropZ)),
                                             [](UBoxComponent& Shape)
                                             {
                                                 Shape.SetBoxExtent({20, 10, 10});
                                                 Shape.SetCollisionProfileName("PhysicsActor");
                                                 Shape.SetSimulatePhysics(true);
                                             });
        }
        const double RestZ = C.bCapsuleFalls ? C.RestZ : 100.0 + C.RestZ;
        W.Step(180);
        EXPECT_NEAR(Falling->GetComponentLocation().Z, RestZ, 0.3);
        EXPECT_NEAR(Falling->GetComponentLocation().X, X, 0.5);
        EXPECT_TRUE(Falling->IsAtRest());
    }
}
