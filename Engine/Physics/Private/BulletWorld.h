#pragma once

#include <btBulletDynamicsCommon.h>

#include <functional>

// Bullet's dynamics world with continuous collision by each body's own shape. A body's CCD motion
// threshold is its thickness: a step that would carry it farther first sweeps its sweep shape (the
// body's shape made a quarter of its thickness thinner, turned as it starts the step) along the step
// and stops a little before that shape meets something it collides with. So the body goes in by at
// most a quarter of its thickness and its velocity is kept: the contacts of the next step stop it.
// Grazing what it slides along, the thinner shape meets nothing. What the thinner shape is already
// inside is left to the contacts. Bullet's own continuous collision sweeps a small sphere instead (a
// long limb flying end first still goes through a wall), and its predictive contacts, made from the
// same sphere, are left out.
//
// Bullet finds new contact pairs in the order it walks its broadphase trees, so the order of its
// manifolds, and with it the order the solver meets contacts in, would follow the trees' shape.
// After each collision pass the manifolds are put in the order of their bodies' creation serials
// (each body's user index), so the step's result does not depend on how the trees are built.
class FBulletDynamicsWorld final : public btDiscreteDynamicsWorld
{
public:
    using FSweepShapeSource = std::function<const btConvexShape*(const btRigidBody& Body)>;

    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // Puts Manifolds in order, keeping the order of equals: by the lower, then the higher of their
    // bodies' serials, then by the parts of compound shapes their first contacts are on.
    static void SortManifolds(btPersistentManifold** Manifolds, int Count);

    // Where the sweep shapes come from; a body without one (null) is not swept.
    void SetSweepShapeSource(FSweepShapeSource Source) { SweepShapeOf = std::move(Source); }
    // The share of Motion (world, metres) Body can move before its sweep shape meets something it
    // collides with (1 when nothing is in the way).
    btScalar SweepBody(const btRigidBody& Body, const btVector3& Motion) const;

    void performDiscreteCollisionDetection() override;

protected:
    void predictUnconstraintMotion(btScalar TimeStep) override;
    void integrateTransforms(btScalar TimeStep) override;
    void createPredictiveContacts(btScalar TimeStep) override;

private:
    FSweepShapeSource SweepShapeOf;
};
