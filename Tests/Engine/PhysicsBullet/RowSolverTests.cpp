/*
 * Runs two solvers on the same input and compares what they leave behind. The first test feeds
 * 2000 random rows to matching row functions taken from FBulletJointSolver and from Bullet's
 * sequential impulse solver, each working on its own copy of the row and of both bodies. The
 * second steps a small world once with each solver and compares where the box ends up. Near sets
 * the tolerance for the first test, while the second has fixed limits for distance and rotation.
 */
#include "BulletSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// The solver's own row solver (four lanes at a time where the processor has SSE2) must give what
// Bullet's scalar rows give: the same impulse, clamped to the same bounds, and the same velocity
// changes of both bodies.

namespace
{
btVector3 RandomVector(std::mt19937& Random, float Size)
{
    std::uniform_real_distribution<float> U(-Size, Size);
    return btVector3(U(Random), U(Random), U(Random));
}

// The draws come from the shared generator in a fixed order, so adding or moving one changes the
// values of every later case. The inverse mass is one number on the three axes, and factors of 1
// leave the motion unrestricted. Original may be null.
void Fill(btSolverBody& Body, std::mt19937& Random, btRigidBody* Original)
{
    std::uniform_real_distribution<float> Mass(0.05f, 4.f);
    Body.m_deltaLinearVelocity = RandomVector(Random, 3.f);
    Body.m_deltaAngularVelocity = RandomVector(Random, 5.f);
    Body.m_invMass = btVector3(1, 1, 1) * Mass(Random);
    Body.m_linearFactor = btVector3(1, 1, 1);
    Body.m_angularFactor = btVector3(1, 1, 1);
    Body.m_originalBody = Original;
}

bool Near(float A, float B)
{
    // The tolerance is absolute below 1 and relative above it: 1e-4 for values near 0.5, but 2e-3
    // for values near 20. A NaN on either side fails the comparison, so it never counts as near.
    return std::fabs(A - B) <= 1e-4f * std::max({1.f, std::fabs(A), std::fabs(B)});
}

bool Near(const btVector3& A, const btVector3& B)
{
    return Near(A.x(), B.x()) && Near(A.y(), B.y()) && Near(A.z(), B.z());
}
} // namespace

TEST(RowSolver, MatchesBulletsScalarRows)
{
    FBulletJointSolver Own;
    btSequentialImpulseConstraintSolver Reference;
    // The first index is the kind of row, the second the solver: 0 for our own, 1 for the
    // reference.
    const btSingleConstraintRowSolver Rows[2][2] = {
        {Own.getActiveConstraintRowSolverGeneric(), Reference.getScalarConstraintRowSolverGeneric()},
        {Own.getActiveConstraintRowSolverLowerLimit(), Reference.getScalarConstraintRowSolverLowerLimit()},
    };
    btRigidBody Original(btRigidBody::btRigidBodyConstructionInfo(1.f, nullptr, nullptr));
    // A fixed seed repeats the same cases on each run, so the case number in a failure message is
    // enough to find it again.
    std::mt19937 Random(77);
    std::uniform_real_distribution<float> U(0.f, 1.f);
    int Clamped = 0;
    for (int Case = 0; Case < 2000; ++Case)
    {
        const int Kind = Case % 2; // 0: bounded both ways, 1: lower bound only
        btSolverBody A{}, B{};
        Fill(A, Random, &Original);
        // Since 5 is odd, the static bodies fall on both kinds: case 10 is bounded both ways, case
        // 15 has the lower bound only.
        Fill(B, Random, Case % 5 == 0 ? nullptr : &Original); // now and then a static body
        btSolverConstraint Row{};
        Row.m_contactNormal1 = RandomVector(Random, 1.f).safeNormalize();
        Row.m_contactNormal2 = -Row.m_contactNormal1;
        Row.m_relpos1CrossNormal = RandomVector(Random, 0.5f);
        Row.m_relpos2CrossNormal = RandomVector(Random, 0.5f);
        Row.m_angularComponentA = RandomVector(Random, 2.f);
        Row.m_angularComponentB = RandomVector(Random, 2.f);
        Row.m_jacDiagABInv = 0.05f + U(Random);
        Row.m_rhs = (U(Random) - 0.5f) * 20.f;
        Row.m_cfm = U(Random) < 0.5f ? 0.f : 0.01f * U(Random);
        // Starts between -1.2 and 2.8, so it may already lie outside the limits below. Those never
        // cross, as the lower one is at most 0 and the upper one at least 0.
        Row.m_appliedImpulse = (U(Random) - 0.3f) * 4.f;
        Row.m_lowerLimit = -2.f * U(Random);
        Row.m_upperLimit = 2.f * U(Random);

        // The row functions write to the bodies and the row in place, so each solver needs fresh
        // copies. Row itself stays untouched and still holds the limits for the count below.
        btSolverBody OwnA = A, OwnB = B, RefA = A, RefB = B;
        btSolverConstraint OwnRow = Row, RefRow = Row;
        const btScalar OwnResult = Rows[Kind][0](OwnA, OwnB, OwnRow);
        const btScalar RefResult = Rows[Kind][1](RefA, RefB, RefRow);
        SCOPED_TRACE(Case);
        EXPECT_TRUE(Near(OwnRow.m_appliedImpulse, RefRow.m_appliedImpulse))
            << OwnRow.m_appliedImpulse << " vs " << RefRow.m_appliedImpulse;
        EXPECT_TRUE(Near(OwnResult, RefResult)) << OwnResult << " vs " << RefResult;
        EXPECT_TRUE(Near(OwnA.m_deltaLinearVelocity, RefA.m_deltaLinearVelocity));
        EXPECT_TRUE(Near(OwnA.m_deltaAngularVelocity, RefA.m_deltaAngularVelocity));
        EXPECT_TRUE(Near(OwnB.m_deltaLinearVelocity, RefB.m_deltaLinearVelocity));
        EXPECT_TRUE(Near(OwnB.m_deltaAngularVelocity, RefB.m_deltaAngularVelocity));
        // Exact equality is meant here: a clamped impulse takes the value of the limit itself.
        Clamped += RefRow.m_appliedImpulse == Row.m_lowerLimit || RefRow.m_appliedImpulse == Row.m_upperLimit;
    }
    // The cases reach the bounds as well as the inside.
    EXPECT_GT(Clamped, 200);
    EXPECT_LT(Clamped, 1800);
}

// A whole solve: a box dropped tilted onto a floor, with Bullet's solver and with ours, one body's
// motion restricted by factors or not. The solver takes a shorter pass when no body has factors;
// a body with factors must still move as Bullet moves it.
TEST(RowSolver, ABodyWithFactorsMovesAsBulletMovesIt)
{
    struct FCase
    {
        const char* Name;
        btVector3 Linear;
        btVector3 Angular;
    };
    // One restricted axis a case, so each axis of each factor counts.
    const FCase Cases[] = {
        {"free", btVector3(1, 1, 1), btVector3(1, 1, 1)},
        {"linear x", btVector3(0.5f, 1, 1), btVector3(1, 1, 1)},
        {"linear y", btVector3(1, 0.5f, 1), btVector3(1, 1, 1)},
        {"linear z", btVector3(1, 1, 0.5f), btVector3(1, 1, 1)},
        {"angular x", btVector3(1, 1, 1), btVector3(0.5f, 1, 1)},
        {"angular y", btVector3(1, 1, 1), btVector3(1, 0.5f, 1)},
        {"angular z", btVector3(1, 1, 1), btVector3(1, 1, 0.5f)},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        btTransform Results[2];
        for (int Solver = 0; Solver < 2; ++Solver)
        {
            btDefaultCollisionConfiguration Config;
            btCollisionDispatcher Dispatcher(&Config);
            btDbvtBroadphase Broadphase;
            FBulletJointSolver Own;
            btSequentialImpulseConstraintSolver Reference;
            // The cast gives both branches of the conditional a common pointer type.
            btConstraintSolver* Used = Solver == 0 ? static_cast<btConstraintSolver*>(&Own) : &Reference;
            btDiscreteDynamicsWorld World(&Dispatcher, &Broadphase, Used, &Config);
            World.setGravity(btVector3(0, 0, -9.8f));
            btBoxShape FloorShape(btVector3(5, 5, 0.5f));
            btRigidBody Floor(btRigidBody::btRigidBodyConstructionInfo(0.f, nullptr, &FloorShape));
            // With a half height of 0.5 the floor's top lies at z = 0. The box's lowest corner
            // starts about 0.07 above it, so contact comes early in the 40 steps.
            Floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, -0.5f)));
            World.addRigidBody(&Floor);
            btBoxShape BoxShape(btVector3(0.3f, 0.2f, 0.1f));
            btVector3 Inertia;
            BoxShape.calculateLocalInertia(2.f, Inertia);
            btRigidBody Box(btRigidBody::btRigidBodyConstructionInfo(2.f, nullptr, &BoxShape, Inertia));
            Box.setWorldTransform(
                btTransform(btQuaternion(btVector3(1, 1, 0).normalized(), 0.6f), btVector3(0, 0, 0.35f)));
            Box.setLinearVelocity(btVector3(1.5f, 0.8f, 0));
            Box.setLinearFactor(Case.Linear);
            Box.setAngularFactor(Case.Angular);
            World.addRigidBody(&Box);
            for (int Step = 0; Step < 40; ++Step)
            {
                // With zero substeps allowed, Bullet advances by exactly the time given, without
                // splitting or interpolating it.
                World.stepSimulation(1.f / 60.f, 0);
            }
            Results[Solver] = Box.getWorldTransform();
            // The bodies are declared after the world and so are destroyed before it. They must
            // leave it first, or the world would be left with pointers to dead bodies.
            World.removeRigidBody(&Box);
            World.removeRigidBody(&Floor);
        }
        EXPECT_LT((Results[0].getOrigin() - Results[1].getOrigin()).length(), 1e-4f);
        // A quaternion and its negative are the same rotation, hence the absolute value. The limit
        // allows an angle of about 0.003 radians between the two results.
        EXPECT_GT(std::fabs(Results[0].getRotation().dot(Results[1].getRotation())), 1.f - 1e-6f);
    }
}
