#include "BulletScene.h"
#include "BulletSceneBody.h"

#include <algorithm>
#include <cmath>

// The step: sub-steps, damping and forces, the work after each sub-step (depenetration cap, exact
// free flight), gravity and solver settings.

void FBulletScene::SetGravityZ(float CmPerSecond2)
{
    if (!std::isfinite(CmPerSecond2))
    {
        WarnNonFinite("gravity", nullptr);
        return;
    }
    GravityZ = CmPerSecond2;
    World->setGravity(btVector3(0, 0, GravityZ * ToM));
    for (auto& B : Slots)
    {
        if (B && B->IsSimulating())
        {
            B->Rigid->setGravity(btVector3(0, 0, B->Desc.bGravity ? GravityZ * ToM : 0.f));
        }
    }
}

void FBulletScene::Step(float DeltaSeconds)
{
    btAlignedObjectArray<btRigidBody*>& Dynamic = World->getNonStaticRigidBodies();
    if (!std::isfinite(DeltaSeconds))
    {
        WarnNonFinite("step length", nullptr);
        DeltaSeconds = 0.f;
    }
    if (DeltaSeconds > 0.f)
    {
        const int Steps = std::max(1, static_cast<int>(std::ceil(DeltaSeconds / MaxSubstep - 1e-4f)));
        const float H = DeltaSeconds / static_cast<float>(Steps);
        for (int S = 0; S < Steps; ++S)
        {
            for (int I = 0; I < Dynamic.size(); ++I)
            {
                btRigidBody* R = Dynamic[I];
                auto* B = static_cast<FBody*>(R->getUserPointer());
                if (!B)
                {
                    continue;
                }
                if (!B->FrameForce.isZero() || !B->FrameTorque.isZero())
                {
                    R->activate();
                    R->applyCentralForce(B->FrameForce);
                    R->applyTorque(B->FrameTorque);
                }
                if (R->isActive())
                {
                    // Damping as v / (1 + c dt), the same for any step length.
                    if (B->Desc.LinearDamping > 0.f)
                    {
                        R->setLinearVelocity(R->getLinearVelocity() / (1.f + B->Desc.LinearDamping * H));
                    }
                    if (B->Desc.AngularDamping > 0.f)
                    {
                        R->setAngularVelocity(R->getAngularVelocity() / (1.f + B->Desc.AngularDamping * H));
                    }
                }
                B->PreStepPosition = R->getCenterOfMassPosition();
                B->PreStepVelocity = R->getLinearVelocity();
            }
            ++JointContext.Step;
            World->stepSimulation(H, 0, H);
            AfterSubstep(H);
            for (int I = 0; I < Dynamic.size(); ++I)
            {
                btRigidBody* R = Dynamic[I];
                auto* B = static_cast<FBody*>(R->getUserPointer());
                if (!B || !R->isActive())
                {
                    continue;
                }
                const bool bStill = R->getLinearVelocity().length2() < (SleepLinear * ToM) * (SleepLinear * ToM) &&
                                    R->getAngularVelocity().length2() < SleepAngular * SleepAngular;
                B->StillTime = bStill ? B->StillTime + H : 0.f;
            }
        }
    }
    for (int I = 0; I < Dynamic.size(); ++I)
    {
        if (auto* B = static_cast<FBody*>(Dynamic[I]->getUserPointer()))
        {
            B->FrameForce.setZero();
            B->FrameTorque.setZero();
        }
    }
    // Bullet refreshes bounds before it moves the bodies; queries made after the step need the new ones.
    World->updateAabbs();
    OptimizeTrees();
    if (DeltaSeconds > 0.f && Dynamic.size() > 0)
    {
        bQueryTreeMoved = true;
    }
}

void FBulletScene::AfterSubstep(float H)
{
    btAlignedObjectArray<btRigidBody*>& Dynamic = World->getNonStaticRigidBodies();
    for (int I = 0; I < Dynamic.size(); ++I)
    {
        if (auto* B = static_cast<FBody*>(Dynamic[I]->getUserPointer()))
        {
            B->bTouching = false;
        }
    }
    ClampDepenetration(H);
    // Bullet integrates v += a h, then x += v h, which puts a body in free flight a h^2 / 2 ahead of
    // the true parabola each step. Taking that back makes free flight exact for any step length, so a
    // throw with velocities scaled by s and gravity by s^2 follows the same path s times slower.
    for (int I = 0; I < Dynamic.size(); ++I)
    {
        btRigidBody* R = Dynamic[I];
        auto* B = static_cast<FBody*>(R->getUserPointer());
        if (!B || B->bTouching || !B->Joints.empty() || !R->isActive())
        {
            continue; // in contact or held by joints: not free flight
        }
        const btVector3 Accel = R->getGravity() + B->FrameForce * R->getInvMass();
        if (Accel.isZero())
        {
            continue;
        }
        btTransform T = R->getWorldTransform();
        T.setOrigin(T.getOrigin() - Accel * (0.5f * H * H));
        R->setWorldTransform(T);
        R->setInterpolationWorldTransform(T);
    }
}

void FBulletScene::ClampDepenetration(float H)
{
    // Bullet has no per-body limit on how fast penetration is resolved: after the step, the part of a
    // capped body's motion along its contact normals that exceeds the cap (or its own speed before
    // the step, when that was larger) is taken back.
    // Each pushed body once, in the order first pushed, with its normals summed.
    std::vector<FPush>& Pushes = ScratchPushes;
    Pushes.clear();
    const int Count = Dispatcher->getNumManifolds();
    for (int M = 0; M < Count; ++M)
    {
        btPersistentManifold* Manifold = Dispatcher->getManifoldByIndexInternal(M);
        auto* B0 = static_cast<FBody*>(const_cast<btCollisionObject*>(Manifold->getBody0())->getUserPointer());
        auto* B1 = static_cast<FBody*>(const_cast<btCollisionObject*>(Manifold->getBody1())->getUserPointer());
        // In contact: a point within a millimetre, or one that pushed during the step (a contact
        // still ahead of the body can stop it short, and then the body is not in free flight either).
        bool bTouch = false;
        bool bPushed = false;
        for (int P = 0; P < Manifold->getNumContacts(); ++P)
        {
            const btManifoldPoint& Point = Manifold->getContactPoint(P);
            bTouch = bTouch || Point.getDistance() < 0.001f;
            bPushed = bPushed || Point.getAppliedImpulse() > 0.f;
        }
        if (bPushed)
        {
            for (FBody* B : {B0, B1})
            {
                if (B)
                {
                    B->bTouching = true;
                }
            }
        }
        if (!bTouch)
        {
            continue;
        }
        for (int Side = 0; Side < 2; ++Side)
        {
            FBody* B = Side == 0 ? B0 : B1;
            if (B)
            {
                B->bTouching = true;
            }
            if (!B || B->Desc.MaxDepenetrationVelocity < 0.f || !B->IsSimulating())
            {
                continue;
            }
            btVector3 N(0, 0, 0);
            for (int P = 0; P < Manifold->getNumContacts(); ++P)
            {
                const btManifoldPoint& Point = Manifold->getContactPoint(P);
                const float Depth = -Point.getDistance() * ToCm;
                if (Depth > DepenetrationSlop)
                {
                    // The normal on body 1 points towards body 0.
                    N += (Side == 0 ? Point.m_normalWorldOnB : -Point.m_normalWorldOnB) * Depth;
                }
            }
            if (N.length2() > 0.f)
            {
                if (B->PushIndex < 0)
                {
                    B->PushIndex = static_cast<std::int32_t>(Pushes.size());
                    Pushes.push_back({B, N});
                }
                else
                {
                    Pushes[static_cast<std::size_t>(B->PushIndex)].Normal += N;
                }
            }
        }
    }
    for (FPush& P : Pushes)
    {
        P.Body->PushIndex = -1;
        if (P.Normal.length2() <= 1e-12f)
        {
            continue;
        }
        const btVector3 N = P.Normal.normalized();
        btRigidBody& R = *P.Body->Rigid;
        const float Cap = P.Body->Desc.MaxDepenetrationVelocity * ToM;
        const float Allowed = std::max(P.Body->PreStepVelocity.dot(N), Cap);
        btTransform T = R.getWorldTransform();
        const float Moved = (T.getOrigin() - P.Body->PreStepPosition).dot(N);
        if (Moved > Allowed * H)
        {
            T.setOrigin(T.getOrigin() - N * (Moved - Allowed * H));
            R.setWorldTransform(T);
            R.setInterpolationWorldTransform(T);
        }
        const float VN = R.getLinearVelocity().dot(N);
        if (VN > Allowed)
        {
            R.setLinearVelocity(R.getLinearVelocity() - N * (VN - Allowed));
        }
    }
}
