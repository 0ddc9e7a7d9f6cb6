/*
 * Runs the same spinning, moving sphere through FBulletDynamicsWorld and through
 * btDiscreteDynamicsWorld and compares the velocities left after half a second. Each pass builds
 * its own solver, broadphase and body, so nothing carries over from one world to the other.
 */
#include "BulletWorld.h"

#include <gtest/gtest.h>

#include <cmath>

// The scene's dynamics world takes some of Bullet's passes itself. Where a body uses Bullet's own
// damping, it must slow down as in Bullet's world.
TEST(DynamicsWorld, BulletsDampingSlowsABodyAsInBulletsWorld)
{
    struct FCase
    {
        const char* Name;
        float Linear;
        float Angular;
    };
    // Linear and angular damping are set one at a time, so a mix-up of the two would show.
    const FCase Cases[] = {{"none", 0.f, 0.f}, {"linear", 0.4f, 0.f}, {"angular", 0.f, 0.4f}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        btVector3 Linear[2], Angular[2];
        for (int Kind = 0; Kind < 2; ++Kind)
        {
            btDefaultCollisionConfiguration Config;
            btCollisionDispatcher Dispatcher(&Config);
            btDbvtBroadphase Broadphase;
            btSequentialImpulseConstraintSolver Solver;
            FBulletDynamicsWorld Own(&Dispatcher, &Broadphase, &Solver, &Config);
            btDiscreteDynamicsWorld Reference(&Dispatcher, &Broadphase, &Solver, &Config);
            btDiscreteDynamicsWorld& World = Kind == 0 ? Own : Reference;
            // Without gravity or contacts, damping alone changes the velocities.
            World.setGravity(btVector3(0, 0, 0));
            btSphereShape Shape(0.2f);
            btVector3 Inertia;
            Shape.calculateLocalInertia(1.f, Inertia);
            btRigidBody Body(btRigidBody::btRigidBodyConstructionInfo(1.f, nullptr, &Shape, Inertia));
            Body.setDamping(Case.Linear, Case.Angular);
            Body.setLinearVelocity(btVector3(2, 0, 1));
            Body.setAngularVelocity(btVector3(0, 0, 3));
            Body.setActivationState(DISABLE_DEACTIVATION);
            World.addRigidBody(&Body);
            for (int Step = 0; Step < 30; ++Step)
            {
                // With 0 as the maximum of substeps Bullet takes one step of exactly the time
                // given, so 30 calls make 0.5 s.
                World.stepSimulation(1.f / 60.f, 0);
            }
            Linear[Kind] = Body.getLinearVelocity();
            Angular[Kind] = Body.getAngularVelocity();
            // Body is destroyed before the worlds, being declared after them, so it has to leave
            // its world first.
            World.removeRigidBody(&Body);
        }
        EXPECT_LT((Linear[0] - Linear[1]).length(), 1e-6f);
        EXPECT_LT((Angular[0] - Angular[1]).length(), 1e-6f);
        // Bullet scales velocity by (1 - damping)^time: 0.6^0.5 is about 0.775, so 2 falls to
        // about 1.549. This also catches both worlds being wrong alike.
        const float Slowed = std::pow(1.f - Case.Linear, 0.5f); // half a second of damping
        EXPECT_NEAR(Linear[0].x(), 2.f * Slowed, 1e-4f);
        EXPECT_NEAR(Angular[0].z(), 3.f * std::pow(1.f - Case.Angular, 0.5f), 1e-4f);
    }
}
