/*
 * Keeps the rigid bodies and joints of one Bullet world behind generation-checked handles, and
 * converts between a body frame in centimetres and Bullet's frame in metres at the centre of mass.
 * Creating a body bakes its scaled shapes, derives the centre of mass from them, builds the Bullet
 * shapes and then enters the world, provided collision is on and the bounds are in range. Filter
 * and simulation changes take the body out and put it back, so that pairs, mass and joints are
 * settled again. Motion changes are rolled back when they yield a non-finite value, and forces are
 * summed per body instead of being applied at once. Joints refer to their bodies, so constraints
 * leave the world first and are destroyed first.
 */
#include "BulletScene.h"
#include "Core/Check.h"

#include "BulletSceneBody.h"
#include "BulletSolver.h"
#include "CapsuleBoxAlgorithm.h"
#include "HullBoxAlgorithm.h"

#include "Core/Log.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// An id holds the slot plus one in its low 24 bits and the generation above them. Bodies and
// joints share this layout but have separate slot arrays, so an id means something only to the
// array it came from.
constexpr std::uint32_t SlotBits = 24;
constexpr std::uint64_t SlotMask = (1ull << SlotBits) - 1;

// Adding one to the slot keeps 0 free to mean "none". Slot 0 with generation 1 gives 0x1000001.
FBulletBodyId MakeId(std::uint32_t Slot, std::uint32_t Generation)
{
    return (static_cast<std::uint64_t>(Generation) << SlotBits) | (Slot + 1);
}

// Undoes the plus one of MakeId. Id 0 would wrap to 0xFFFFFFFF, so callers must reject 0 or check
// the bounds before indexing.
std::uint32_t SlotOf(std::uint64_t Id)
{
    return static_cast<std::uint32_t>((Id & SlotMask) - 1);
}

std::uint32_t GenerationOf(std::uint64_t Id)
{
    return static_cast<std::uint32_t>(Id >> SlotBits);
}

// Scale factor of the body scale along a direction of the body frame.
float ScaleAlong(const btVector3& Scale, const btVector3& Axis)
{
    // The length of the axis after scaling, so the sign of a mirroring scale is lost. Scale (2, 1,
    // 1) along (0.707, 0.707, 0) gives about 1.58.
    return btVector3(Scale.x() * Axis.x(), Scale.y() * Axis.y(), Scale.z() * Axis.z()).length();
}
} // namespace

namespace
{
// The broadphase and the query tree work in floats: a body whose bounds are not finite or reach
// further from the origin than this is kept out of both (a scale of 1e20 corrupted their trees).
constexpr float MaxBoundsM = 1e6f;
// Largest absolute scale on an axis. BuildShape tests the same limit before it hands points to the
// hull builder.
constexpr float MaxScale = 1e6f;

bool IsWithin(const btVector3& V, float Limit)
{
    // False for NaN too.
    return std::fabs(V.x()) <= Limit && std::fabs(V.y()) <= Limit && std::fabs(V.z()) <= Limit;
}

bool IsFinite(const btVector3& V)
{
    return std::isfinite(V.x()) && std::isfinite(V.y()) && std::isfinite(V.z());
}

// Decides whether a body may be in the world. Scale is tested first, then the bounds at the rigid
// body's current transform, so SetTransform must move the body before asking.
bool IsInRange(const FBulletScene::FBody& B)
{
    if (!IsWithin(B.Desc.Scale, MaxScale))
    {
        return false;
    }
    btVector3 Min, Max;
    B.Rigid->getCollisionShape()->getAabb(B.Rigid->getWorldTransform(), Min, Max);
    return IsWithin(Min, MaxBoundsM) && IsWithin(Max, MaxBoundsM);
}
} // namespace

// Physics contacts only between bodies that block each other's object type, that both have physics
// collision and that are not parts of one owner.
struct FBulletPairFilter : public btOverlapFilterCallback
{
    // Bullet asks this when a broadphase pair is about to be made, not on each step. A changed
    // filter therefore needs the body taken out and put back, as RefreshInWorld does.
    bool needBroadphaseCollision(btBroadphaseProxy* P0, btBroadphaseProxy* P1) const override
    {
        const auto* O0 = static_cast<const btCollisionObject*>(P0->m_clientObject);
        const auto* O1 = static_cast<const btCollisionObject*>(P1->m_clientObject);
        const auto* B0 = static_cast<const FBulletScene::FBody*>(O0->getUserPointer());
        const auto* B1 = static_cast<const FBulletScene::FBody*>(O1->getUserPointer());
        if (!B0 || !B1)
        {
            // An object without a body record has no filter to consult, so it is let through.
            return true;
        }
        // Two bodies that both stand still to the solver can never push each other, so the pair is
        // not worth keeping.
        if (!B0->IsSimulating() && !B1->IsSimulating())
        {
            return false;
        }
        const FBulletFilter& F0 = B0->Desc.Filter;
        const FBulletFilter& F1 = B1->Desc.Filter;
        // Bit 2 of CollisionEnabled is the physics part. UpdateMassProps tests the same bit before
        // it makes a body dynamic.
        if (!(F0.CollisionEnabled & 2) || !(F1.CollisionEnabled & 2))
        {
            return false;
        }
        // Group 0 means no group, so two bodies that both have 0 are not excluded here.
        if (B0->Desc.IgnoreGroup != 0 && B0->Desc.IgnoreGroup == B1->Desc.IgnoreGroup)
        {
            return false;
        }
        // The response must be 2 in both directions; one side alone is not enough. The mask keeps
        // the index within 0..31.
        return F0.Responses[F1.ObjectType & 31] == 2 && F1.Responses[F0.ObjectType & 31] == 2;
    }
};

// ---------------------------------------------------------------------------------------------------

FBulletScene::FBulletScene()
{
    Config = std::make_unique<btDefaultCollisionConfiguration>();
    Dispatcher = std::make_unique<btCollisionDispatcher>(Config.get());
    CapsuleBoxFunc = std::make_unique<FCapsuleBoxAlgorithm::FCreateFunc>();
    BoxCapsuleFunc = std::make_unique<FCapsuleBoxAlgorithm::FCreateFunc>();
    // Bullet looks algorithms up by the ordered pair of shape types, so each pair is registered
    // both ways round. The swapped flag tells the algorithm that the box comes first.
    BoxCapsuleFunc->m_swapped = true;
    Dispatcher->registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, CapsuleBoxFunc.get());
    Dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, BoxCapsuleFunc.get());
    // Taken from the configuration, whose table the dispatcher's registrations do not change, so
    // this remains Bullet's general algorithm for the pair. Config owns it and must outlive both
    // hull-box functions.
    btCollisionAlgorithmCreateFunc& HullBoxGeneral =
        *Config->getCollisionAlgorithmCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE);
    HullBoxFunc = std::make_unique<FHullBoxAlgorithm::FCreateFunc>(HullBoxGeneral);
    BoxHullFunc = std::make_unique<FHullBoxAlgorithm::FCreateFunc>(HullBoxGeneral);
    BoxHullFunc->m_swapped = true;
    Dispatcher->registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, HullBoxFunc.get());
    Dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE, BoxHullFunc.get());
    Broadphase = std::make_unique<btDbvtBroadphase>();
    Solver = std::make_unique<FBulletJointSolver>();
    World = std::make_unique<FBulletDynamicsWorld>(Dispatcher.get(), Broadphase.get(), Solver.get(), Config.get());
    World->setGravity(btVector3(0, 0, GravityZ * ToM));
    // Bullet then refreshes the bounds of active bodies only. A body moved by hand needs its own
    // update, which SetTransform makes.
    World->setForceUpdateAllAabbs(false);
    // The world asks here for the thinner shape to sweep. The answer is null for a body made of
    // several shapes, since BuildShape makes a sweep shape only for a single one.
    World->SetSweepShapeSource(
        [](const btRigidBody& Body) -> const btConvexShape*
        {
            const auto* B = static_cast<const FBody*>(Body.getUserPointer());
            return B ? B->SweepShape.get() : nullptr;
        });
    PairFilter = std::make_unique<FBulletPairFilter>();
    World->getPairCache()->setOverlapFilterCallback(PairFilter.get());
    btContactSolverInfo& Info = World->getSolverInfo();
    Info.m_numIterations = 8;
    // Penetration is pushed out through separate velocities that do not remain in the body's
    // motion, so resolving an overlap adds no bounce.
    Info.m_splitImpulse = 1;
    // Friction along two directions in the contact plane: with one, along the sliding direction only, a
    // body at rest could creep sideways and never settle.
    Info.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    // A global of Bullet, not a setting of this world: it applies to every Bullet world in the
    // process.
    gDeactivationTime = 1.0f;
}

// Constraints hold references to rigid bodies, so they leave the world and are destroyed before
// any body. Both must be out of the world before their memory goes, because Bullet keeps plain
// pointers to them.
FBulletScene::~FBulletScene()
{
    for (auto& J : JointSlots)
    {
        if (J && J->bInWorld)
        {
            World->removeConstraint(J->Constraint.get());
        }
    }
    JointSlots.clear();
    for (auto& B : Slots)
    {
        if (B && B->bInWorld)
        {
            World->removeRigidBody(B->Rigid.get());
        }
    }
    Slots.clear();
}

// Turns an id into a body, or null for 0, an emptied slot or a slot since given to another body.
// The pointer is good until that body is destroyed; growing Slots does not move the body itself.
FBulletScene::FBody* FBulletScene::Find(FBulletBodyId Id)
{
    if (Id == 0)
    {
        return nullptr;
    }
    const std::uint32_t Slot = SlotOf(Id);
    // A stale handle reads as no body; one this scene never gave out is a programmer error.
    RBL_CHECK(Slot < Slots.size() && GenerationOf(Id) <= Generations[Slot]);
    if (!Slots[Slot] || Generations[Slot] != GenerationOf(Id))
    {
        return nullptr;
    }
    return Slots[Slot].get();
}

const FBulletScene::FBody* FBulletScene::Find(FBulletBodyId Id) const
{
    return const_cast<FBulletScene*>(this)->Find(Id);
}

bool FBulletScene::IsValid(FBulletBodyId Id) const
{
    return Find(Id) != nullptr;
}

// Works in two passes. The first bakes every shape into the scaled body frame in centimetres and
// sums volume, centre and bounds; the second builds Bullet shapes in metres around the centre
// found. The second needs the totals of the first, so the passes cannot be merged.
void FBulletScene::BuildShape(FBody& B)
{
    const btVector3& S = B.Desc.Scale;
    B.Baked.clear();
    float TotalVolume = 0.f;
    btVector3 WeightedCenter(0, 0, 0);
    // An inside-out box, so that the first shape's bounds replace it whatever they are.
    B.LocalMin = btVector3(3.4e38f, 3.4e38f, 3.4e38f);
    B.LocalMax = -B.LocalMin;

    for (const FBulletShapeDesc& D : B.Desc.Shapes)
    {
        FBakedShape K;
        K.Kind = D.Kind;
        K.Item = D.Item;
        const btMatrix3x3& R = D.Local.getBasis();
        const btVector3 T = D.Local.getOrigin();
        // Scale moves the shape's origin but leaves its rotation alone. Uneven scale on a turned
        // shape is handled by the factors along its own axes below, so no shear enters the
        // transform.
        K.Local = btTransform(R, btVector3(T.x() * S.x(), T.y() * S.y(), T.z() * S.z()));
        const float SX = ScaleAlong(S, R.getColumn(0));
        const float SY = ScaleAlong(S, R.getColumn(1));
        const float SZ = ScaleAlong(S, R.getColumn(2));
        switch (D.Kind)
        {
        case EBulletShape::Box:
            K.HalfExtent = btVector3(std::fabs(D.HalfExtent.x()) * SX, std::fabs(D.HalfExtent.y()) * SY,
                                     std::fabs(D.HalfExtent.z()) * SZ);
            K.Volume = 8.f * K.HalfExtent.x() * K.HalfExtent.y() * K.HalfExtent.z();
            K.Centroid = K.Local.getOrigin();
            break;
        case EBulletShape::Sphere:
            // A sphere cannot become an ellipsoid, so the smallest factor is used: radius 50 at
            // scale (1, 2, 3) stays 50.
            K.Radius = std::fabs(D.Radius) * std::min({SX, SY, SZ});
            K.Volume = 4.f / 3.f * SIMD_PI * K.Radius * K.Radius * K.Radius;
            K.Centroid = K.Local.getOrigin();
            break;
        case EBulletShape::Capsule:
            K.Radius = std::fabs(D.Radius) * std::min(SX, SY);
            // HalfHeight includes the round caps. Holding it at the radius or more keeps the
            // straight part from going negative; at the limit the capsule is a sphere. Half height
            // 80 with radius 30 leaves a straight part of 2 * (80 - 30) = 100.
            K.HalfHeight = std::max(std::fabs(D.HalfHeight) * SZ, K.Radius);
            K.Volume = SIMD_PI * K.Radius * K.Radius * (2.f * (K.HalfHeight - K.Radius)) +
                       4.f / 3.f * SIMD_PI * K.Radius * K.Radius * K.Radius;
            K.Centroid = K.Local.getOrigin();
            break;
        case EBulletShape::Convex:
        {
            if (!IsWithin(S, MaxScale))
            {
                continue; // never in the world (see IsInRange); spare the hull builder the infinities
            }
            std::vector<btVector3> Points;
            Points.reserve(D.Points.size());
            for (const btVector3& P : D.Points)
            {
                const btVector3 Q = D.Local * P;
                Points.push_back(btVector3(Q.x() * S.x(), Q.y() * S.y(), Q.z() * S.z()));
            }
            // When no hull can be built the shape is dropped and adds nothing to volume or bounds.
            // If every shape is dropped, the fallback sphere below steps in.
            if (!HullCache.Build(Points, K.Hull))
            {
                continue;
            }
            // The points already went through D.Local and the scale, so the hull lies in the body
            // frame and a further transform would place it twice.
            K.Local = btTransform::getIdentity();
            K.Volume = K.Hull.Volume;
            K.Centroid = K.Hull.Centroid;
            break;
        }
        }
        // Bounds in the body frame.
        btVector3 Min, Max;
        if (K.Kind == EBulletShape::Convex)
        {
            K.Hull.GetBounds(Min, Max);
        }
        else
        {
            btVector3 E = K.Kind == EBulletShape::Box      ? K.HalfExtent
                          : K.Kind == EBulletShape::Sphere ? btVector3(K.Radius, K.Radius, K.Radius)
                                                           : btVector3(K.Radius, K.Radius, K.HalfHeight);
            // Absolute values of the rotation give the tight axis-aligned box of a turned box.
            // Half extents (10, 2, 1) turned 90 degrees about Z become (2, 10, 1). For spheres and
            // capsules the result encloses the shape but may be larger than needed.
            const btMatrix3x3 Abs = K.Local.getBasis().absolute();
            const btVector3 Ext(Abs[0].dot(E), Abs[1].dot(E), Abs[2].dot(E));
            Min = K.Local.getOrigin() - Ext;
            Max = K.Local.getOrigin() + Ext;
        }
        B.LocalMin.setMin(Min);
        B.LocalMax.setMax(Max);
        TotalVolume += K.Volume;
        WeightedCenter += K.Centroid * K.Volume;
        B.Baked.push_back(std::move(K));
    }
    if (B.Baked.empty())
    {
        // A body needs a shape: a tiny sphere that queries can still find.
        FBakedShape K;
        K.Kind = EBulletShape::Sphere;
        K.Radius = 0.5f;
        // 0.125 is the radius 0.5 cubed.
        K.Volume = 4.f / 3.f * SIMD_PI * 0.125f;
        B.LocalMin = btVector3(-0.5f, -0.5f, -0.5f);
        B.LocalMax = -B.LocalMin;
        TotalVolume = K.Volume;
        B.Baked.push_back(K);
    }
    // Mean of the shape centres weighted by volume: volumes 1 and 3 at x = 0 and x = 8 give x = 6.
    // Where shapes overlap, the shared part counts once for each of them.
    const btVector3 Center = TotalVolume > 0.f ? WeightedCenter / TotalVolume : btVector3(0, 0, 0);
    // The floor keeps the mass above zero, which Bullet would read as an immovable body.
    B.ComputedMass = std::max(TotalVolume * Density, 0.001f);

    // The Bullet frame sits at the centre of mass; a single shape also lends it its rotation, so its
    // inertia is exact along the shape's axes.
    B.Children.clear();
    B.ChildItems.clear();
    // Offset matters only to hulls, whose vertices are in the body frame and must be moved to the
    // centre of mass. The other kinds are built around their own origin and placed by a transform.
    auto MakeBulletShape = [this](const FBakedShape& K, const btVector3& Offset) -> std::unique_ptr<btCollisionShape>
    {
        switch (K.Kind)
        {
        case EBulletShape::Box:
        {
            const btVector3 H = K.HalfExtent * ToM;
            auto Box = std::make_unique<btBoxShape>(H);
            const float MinH = std::min({H.x(), H.y(), H.z()});
            // A Bullet box keeps its outer size whatever the margin, so this only sets how much of
            // it is rounding. A smallest half extent of 0.05 m gives 0.01 m; 1 m is capped at 0.04
            // m.
            Box->setMargin(std::clamp(0.2f * MinH, 0.0005f, 0.04f));
            return Box;
        }
        case EBulletShape::Sphere:
            return std::make_unique<btSphereShape>(K.Radius * ToM);
        case EBulletShape::Capsule:
            // Bullet wants the distance between the cap centres, so the caps are taken off the
            // full height.
            return std::make_unique<btCapsuleShapeZ>(K.Radius * ToM, 2.f * (K.HalfHeight - K.Radius) * ToM);
        case EBulletShape::Convex:
        {
            btVector3 Min, Max;
            K.Hull.GetBounds(Min, Max);
            const btVector3 Size = (Max - Min) * ToM;
            // A tenth of the thinnest side, between 0.5 mm and 1 cm: a hull 0.06 m thin gets 0.006
            // m.
            const float Margin = std::clamp(0.1f * std::min({Size.x(), Size.y(), Size.z()}), 0.0005f, 0.01f);
            std::vector<btVector3> Points;
            Points.reserve(K.Hull.Vertices.size());
            for (const btVector3& V : K.Hull.Vertices)
            {
                Points.push_back((V - Offset) * ToM);
            }
            std::vector<btVector3> ShrunkVertices;
            // Bullet adds a hull's margin outside its points. The points are therefore drawn in
            // first and the margin is set to the amount returned, which brings the surface back to
            // about its true place.
            const float Shrink = HullCache.Shrink(Points, Margin, ShrunkVertices);
            auto Hull = std::make_unique<btConvexHullShape>();
            // Fewer than four points cannot enclose a volume. In that case the full points are
            // used with a margin so small that the hull hardly grows.
            if (Shrink > 0.f && ShrunkVertices.size() >= 4)
            {
                for (const btVector3& V : ShrunkVertices)
                {
                    Hull->addPoint(V, false);
                }
                Hull->setMargin(Shrink);
            }
            else
            {
                for (const btVector3& P : Points)
                {
                    Hull->addPoint(P, false);
                }
                Hull->setMargin(0.0005f);
            }
            // The points were added without updating the bounds each time, so the bounds must be
            // computed once here, after the margin is set.
            Hull->recalcLocalAabb();
            return Hull;
        }
        }
        return nullptr;
    };

    // The shape continuous collision sweeps: a quarter of the body's thickness thinner (whole for a
    // hull, shrunk towards its centroid by the same share).
    B.SweepShape.reset();
    const btVector3 Size = B.LocalMax - B.LocalMin;
    // Thin comes off each side: a box 20 cm thick has Thin 5 and its half extent goes from 10 to
    // 5.
    const float Thin = 0.25f * std::min({Size.x(), Size.y(), Size.z()});
    auto MakeSweepShape = [Thin, &Size](const FBakedShape& K, const btVector3& Offset) -> std::unique_ptr<btConvexShape>
    {
        switch (K.Kind)
        {
        case EBulletShape::Box:
        {
            const btVector3 H = (K.HalfExtent - btVector3(Thin, Thin, Thin)).absolute() * ToM;
            auto Box = std::make_unique<btBoxShape>(H);
            Box->setMargin(std::min({H.x(), H.y(), H.z(), 0.0005f}));
            return Box;
        }
        case EBulletShape::Sphere:
            return std::make_unique<btSphereShape>(std::max(K.Radius - Thin, 0.001f) * ToM);
        case EBulletShape::Capsule:
            // Only the radius shrinks. The distance between the cap centres stays, so the ends
            // draw in by the same amount as the sides.
            return std::make_unique<btCapsuleShapeZ>(std::max(K.Radius - Thin, 0.001f) * ToM,
                                                     2.f * (K.HalfHeight - K.Radius) * ToM);
        case EBulletShape::Convex:
        {
            const float Largest = std::max({Size.x(), Size.y(), Size.z(), 0.001f});
            // Measured against the longest side: bounds of 100 x 40 x 40 give Thin 10 and a scale
            // of 1 - 20 / 100 = 0.8, while a cube gives 0.5.
            const float Scale = std::max(1.f - 2.f * Thin / Largest, 0.1f);
            auto Hull = std::make_unique<btConvexHullShape>();
            for (const btVector3& V : K.Hull.Vertices)
            {
                Hull->addPoint((K.Centroid + (V - K.Centroid) * Scale - Offset) * ToM, false);
            }
            Hull->setMargin(0.0005f);
            Hull->recalcLocalAabb();
            return Hull;
        }
        }
        return nullptr;
    };

    // A single shape goes to Bullet directly, which spares the compound and allows a sweep shape.
    // It also covers the fallback sphere.
    if (B.Baked.size() == 1)
    {
        const FBakedShape& K = B.Baked[0];
        if (K.Kind == EBulletShape::Convex)
        {
            // The hull's vertices carry its orientation already, so the Bullet frame is only
            // shifted to the centroid. The same centroid is subtracted from the vertices in both
            // calls below.
            B.ComOffset = btTransform(btMatrix3x3::getIdentity(), K.Centroid);
            B.Shape = MakeBulletShape(K, K.Centroid);
            B.SweepShape = MakeSweepShape(K, K.Centroid);
        }
        else
        {
            // The Bullet frame takes over the shape's own placement, so the shape needs no
            // transform inside the rigid body.
            B.ComOffset = K.Local;
            B.Shape = MakeBulletShape(K, btVector3(0, 0, 0));
            B.SweepShape = MakeSweepShape(K, btVector3(0, 0, 0));
        }
        // Entries follow the order of Baked, in this branch and in the compound one, so a child
        // index leads back to the Item it came from.
        B.ChildItems.push_back(K.Item);
    }
    else
    {
        // Several shapes have no common axes, so the frame is only shifted to the joint centre and
        // keeps the body's rotation.
        B.ComOffset = btTransform(btMatrix3x3::getIdentity(), Center);
        auto Compound = std::make_unique<btCompoundShape>(true, static_cast<int>(B.Baked.size()));
        for (const FBakedShape& K : B.Baked)
        {
            std::unique_ptr<btCollisionShape> Child;
            btTransform ChildLocal;
            if (K.Kind == EBulletShape::Convex)
            {
                Child = MakeBulletShape(K, Center);
                // Center was already subtracted from the hull's vertices, so shifting the child as
                // well would move it twice.
                ChildLocal = btTransform::getIdentity();
            }
            else
            {
                Child = MakeBulletShape(K, btVector3(0, 0, 0));
                ChildLocal = btTransform(K.Local.getBasis(), (K.Local.getOrigin() - Center) * ToM);
            }
            // The compound keeps a plain pointer to the child, so B.Children owns the shapes and
            // must keep them as long as B.Shape is in use.
            Compound->addChildShape(ChildLocal, Child.get());
            B.ChildItems.push_back(K.Item);
            B.Children.push_back(std::move(Child));
        }
        B.Shape = std::move(Compound);
    }
    const btTransform ToBody = B.ComOffset.inverse();
    for (FBakedShape& K : B.Baked)
    {
        // Where each baked shape lies as seen from the Bullet frame, still in centimetres.
        K.InBullet = ToBody * K.Local;
        // True when the shape's own frame and the Bullet frame coincide within rounding, as for a
        // lone box, sphere or capsule. The squared limit 1e-12 means an offset below 1e-6 cm.
        K.bInBulletFrame = K.InBullet.getOrigin().length2() < 1e-12f && (K.InBullet.getRotation().getAngle() < 1e-6f);
    }
}

namespace
{
// The offset is applied while both are in centimetres, and only then is the result brought to
// metres. A body at x = 100 with its centre 20 further along X lands at 1.2 m.
btTransform BodyFrameToBullet(const btTransform& BodyCm, const btTransform& ComOffsetCm)
{
    const btTransform T = BodyCm * ComOffsetCm;
    return ScaleTransform(T, ToM);
}
// The exact reverse order: first back to centimetres, then the offset undone, so 1.2 m gives 120 -
// 20 = 100.
btTransform BulletToBodyFrame(const btTransform& BulletM, const btTransform& ComOffsetCm)
{
    return ScaleTransform(BulletM, ToCm) * ComOffsetCm.inverse();
}
} // namespace

// Makes the rigid body dynamic or static to match its description. It must run while the body is
// outside the world, because Bullet sorts bodies into static and moving ones as they are added.
void FBulletScene::UpdateMassProps(FBody& B)
{
    btRigidBody& R = *B.Rigid;
    // Simulation without physics collision would let the body fall through everything, so such a
    // body is held static.
    const bool bDynamic = B.Desc.bSimulate && (B.Desc.Filter.CollisionEnabled & 2);
    if (bDynamic)
    {
        const float Mass = B.Mass();
        btVector3 Inertia(0, 0, 0);
        B.Shape->calculateLocalInertia(Mass, Inertia);
        R.setMassProps(Mass, Inertia);
        R.setCollisionFlags(R.getCollisionFlags() &
                            ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
        R.updateInertiaTensor();
        // Comes after setMassProps because Bullet stores gravity as a force, the acceleration
        // times the current mass.
        R.setGravity(btVector3(0, 0, B.Desc.bGravity ? GravityZ * ToM : 0.f));
        // Continuous collision for every moving body: a step that would carry it farther than its
        // thickness sweeps it first (FBulletDynamicsWorld), so a fast small body (a limb thrown at
        // 40 m/s, a blast) cannot pass through a wall. Slower steps cost nothing.
        const btVector3 Size = (B.LocalMax - B.LocalMin) * ToM;
        const float MinSize = std::min({Size.x(), Size.y(), Size.z()});
        // In metres. The floor matters because Bullet treats a threshold of 0 as continuous
        // collision switched off, which is how the static branch uses it.
        R.setCcdMotionThreshold(std::max(MinSize, 0.001f));
    }
    else
    {
        R.setMassProps(0.f, btVector3(0, 0, 0));
        R.setCollisionFlags(R.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        // A static body must not keep a speed, since contacts would still feel it as a moving
        // surface. RefreshInWorld saves the velocities beforehand for bodies that go on
        // simulating.
        R.setLinearVelocity(btVector3(0, 0, 0));
        R.setAngularVelocity(btVector3(0, 0, 0));
        R.updateInertiaTensor();
        R.setCcdMotionThreshold(0.f);
    }
}

// Does nothing for a body already inside, with collision off or out of range, so callers need not
// check first. Joints that were waiting for this body enter along with it.
void FBulletScene::AddToWorld(FBody& B)
{
    if (B.bInWorld || B.Desc.Filter.CollisionEnabled == 0 || !IsInRange(B))
    {
        return;
    }
    UpdateMassProps(B);
    World->addRigidBody(B.Rigid.get());
    B.bInWorld = true;
    ++SimulationVersion;
    bQueryTreeStale = true;
    // Gravity is per body (world gravity is never copied in).
    B.Rigid->setGravity(btVector3(0, 0, B.IsSimulating() && B.Desc.bGravity ? GravityZ * ToM : 0.f));
    if (B.IsSimulating())
    {
        B.Rigid->activate(true);
    }
    for (FBulletJointId JointId : B.Joints)
    {
        const std::uint32_t Slot = SlotOf(JointId);
        // The same test as in DestroyJoint: the slot must exist, be filled and still belong to
        // this id.
        if (Slot < JointSlots.size() && JointSlots[Slot] && JointGenerations[Slot] == GenerationOf(JointId))
        {
            FJoint& J = *JointSlots[Slot];
            const FBody* P = Find(J.Desc.Parent);
            const FBody* C = Find(J.Desc.Child);
            // A constraint needs both ends in the world and at least one that can move; between
            // two static bodies it would have nothing to solve.
            const bool bWant = P && C && P->bInWorld && C->bInWorld && (P->IsSimulating() || C->IsSimulating());
            if (bWant && !J.bInWorld)
            {
                // The second argument stops the two joined bodies from colliding with each other,
                // as their shapes usually overlap at the joint.
                World->addConstraint(J.Constraint.get(), true);
                J.bInWorld = true;
            }
        }
    }
}

// Takes the joints out before the body, so that no active constraint refers to a body the world
// does not hold. The joints stay in B.Joints and can return with AddToWorld.
void FBulletScene::RemoveFromWorld(FBody& B)
{
    if (!B.bInWorld)
    {
        return;
    }
    for (FBulletJointId JointId : B.Joints)
    {
        const std::uint32_t Slot = SlotOf(JointId);
        if (Slot < JointSlots.size() && JointSlots[Slot] && JointGenerations[Slot] == GenerationOf(JointId))
        {
            FJoint& J = *JointSlots[Slot];
            if (J.bInWorld)
            {
                World->removeConstraint(J.Constraint.get());
                J.bInWorld = false;
            }
        }
    }
    World->removeRigidBody(B.Rigid.get());
    B.bInWorld = false;
    ++SimulationVersion;
    bQueryTreeStale = true;
}

// Going out and in makes Bullet build the body's pairs anew through the pair filter and lets
// UpdateMassProps choose dynamic or static again. Velocities are carried across only if the body
// still simulates.
void FBulletScene::RefreshInWorld(FBody& B)
{
    const btVector3 V = B.Rigid->getLinearVelocity();
    const btVector3 W = B.Rigid->getAngularVelocity();
    RemoveFromWorld(B);
    AddToWorld(B);
    if (B.IsSimulating())
    {
        B.Rigid->setLinearVelocity(V);
        B.Rigid->setAngularVelocity(W);
    }
    // Joints whose other body changed state come back too.
    for (FBulletJointId JointId : B.Joints)
    {
        const std::uint32_t Slot = SlotOf(JointId);
        if (Slot < JointSlots.size() && JointSlots[Slot] && JointGenerations[Slot] == GenerationOf(JointId))
        {
            FJoint& J = *JointSlots[Slot];
            const FBody* P = Find(J.Desc.Parent);
            const FBody* C = Find(J.Desc.Child);
            // Checked again here because AddToWorld may have returned early, and because a joint
            // whose other end stopped moving has to be taken out, which AddToWorld never does.
            const bool bWant = P && C && P->bInWorld && C->bInWorld && (P->IsSimulating() || C->IsSimulating());
            if (bWant && !J.bInWorld)
            {
                World->addConstraint(J.Constraint.get(), true);
                J.bInWorld = true;
            }
            else if (!bWant && J.bInWorld)
            {
                World->removeConstraint(J.Constraint.get());
                J.bInWorld = false;
            }
        }
    }
}

// Always returns a valid id, even when the body stays outside the world because its collision is
// off or its bounds are out of range. SetTransform or SetFilter can bring it in later.
FBulletBodyId FBulletScene::CreateBody(const FBulletBodyDesc& Desc)
{
    std::uint32_t Slot;
    if (!FreeSlots.empty())
    {
        Slot = FreeSlots.back();
        FreeSlots.pop_back();
    }
    else
    {
        Slot = static_cast<std::uint32_t>(Slots.size());
        Slots.emplace_back();
        Generations.push_back(0);
    }
    // Raised on each use of the slot, so ids of its earlier bodies no longer match. It wraps
    // within 24 bits and skips 0, the value of a slot never used.
    Generations[Slot] = (Generations[Slot] + 1) & 0xFFFFFFu;
    if (Generations[Slot] == 0)
    {
        Generations[Slot] = 1;
    }
    auto B = std::make_unique<FBody>();
    B->Id = MakeId(Slot, Generations[Slot]);
    B->Desc = Desc;
    const FBulletBodyDesc Defaults;
    // Only NaN is refused for the depenetration cap; an infinite one is accepted. Each bad value
    // is replaced by its default, and the good ones are kept.
    if (!std::isfinite(Desc.MassKg) || !std::isfinite(Desc.LinearDamping) || !std::isfinite(Desc.AngularDamping) ||
        std::isnan(Desc.MaxDepenetrationVelocity))
    {
        WarnNonFinite("mass or damping", &B->Desc.BoneName);
        B->Desc.MassKg = std::isfinite(Desc.MassKg) ? Desc.MassKg : Defaults.MassKg;
        B->Desc.LinearDamping = std::isfinite(Desc.LinearDamping) ? Desc.LinearDamping : Defaults.LinearDamping;
        B->Desc.AngularDamping = std::isfinite(Desc.AngularDamping) ? Desc.AngularDamping : Defaults.AngularDamping;
        B->Desc.MaxDepenetrationVelocity = std::isnan(Desc.MaxDepenetrationVelocity) ? Defaults.MaxDepenetrationVelocity
                                                                                     : Desc.MaxDepenetrationVelocity;
    }
    BuildShape(*B);
    // Mass 0 and no motion state: UpdateMassProps sets the real mass below, and the transform is
    // written straight to the rigid body.
    btRigidBody::btRigidBodyConstructionInfo Info(0.f, nullptr, B->Shape.get(), btVector3(0, 0, 0));
    Info.m_friction = 0.7f;
    Info.m_rollingFriction = 0.f;
    Info.m_restitution = 0.f;
    B->Rigid = std::make_unique<btRigidBody>(Info);
    // Points at the record on the heap, which stays in place when its owner moves into Slots.
    B->Rigid->setUserPointer(B.get());
    B->Rigid->setUserIndex(NextSerial++);
    // Without this flag, adding the body to the world would overwrite its own gravity with the
    // world's.
    B->Rigid->setFlags(B->Rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Bullet's own damping stays at zero. The values in Desc are not passed to it here, nor in
    // SetDamping.
    B->Rigid->setDamping(0.f, 0.f);
    B->Rigid->setSleepingThresholds(SleepLinear * ToM, SleepAngular);
    B->Rigid->setWorldTransform(BodyFrameToBullet(Desc.Transform, B->ComOffset));
    // Set together with the world transform, so that no motion is read from the difference between
    // an old pose and the new one.
    B->Rigid->setInterpolationWorldTransform(B->Rigid->getWorldTransform());
    // AddToWorld does this as well, but returns before it for a body that stays outside, which
    // would then have no proper mass state.
    UpdateMassProps(*B);
    FBody& Ref = *B;
    Slots[Slot] = std::move(B);
    AddToWorld(Ref);
    return Ref.Id;
}

void FBulletScene::DestroyBody(FBulletBodyId Id)
{
    FBody* B = Find(Id);
    if (!B)
    {
        return;
    }
    // A copy, because DestroyJoint erases the id from B->Joints while this loop runs.
    const std::vector<FBulletJointId> Joints = B->Joints;
    for (FBulletJointId J : Joints)
    {
        DestroyJoint(J);
    }
    RemoveFromWorld(*B);
    const std::uint32_t Slot = SlotOf(Id);
    Slots[Slot].reset();
    // The generation stays as it is: until the slot is reused the empty slot makes the old id
    // invalid, and afterwards the raised generation does.
    FreeSlots.push_back(Slot);
}

std::uint8_t FBulletScene::GetSurface(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B ? B->Desc.Surface : 0;
}

btTransform FBulletScene::GetTransform(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    if (!B)
    {
        return btTransform::getIdentity();
    }
    return BulletToBodyFrame(B->Rigid->getWorldTransform(), B->ComOffset);
}

// Teleports the body and keeps its velocities. Depending on the new place the body leaves the
// world, enters it, or stays and has its bounds refreshed.
void FBulletScene::SetTransform(FBulletBodyId Id, const btTransform& Transform)
{
    FBody* B = Find(Id);
    if (!B)
    {
        return;
    }
    const btTransform New = BodyFrameToBullet(Transform, B->ComOffset);
    B->Rigid->setWorldTransform(New);
    B->Rigid->setInterpolationWorldTransform(New);
    B->Desc.Transform = Transform;
    if (B->bInWorld && !IsInRange(*B))
    {
        RemoveFromWorld(*B);
    }
    else if (!B->bInWorld)
    {
        // Back from out of range (nothing happens while its collision is off).
        AddToWorld(*B);
    }
    else
    {
        // The body only moved, so this marks a lighter change than bQueryTreeStale, which is set
        // when bodies come or go.
        bQueryTreeMoved = true;
        // Bullet does not refresh the bounds of static or sleeping bodies by itself here (see
        // setForceUpdateAllAabbs in the constructor), so the broadphase would keep the old place.
        World->updateSingleAabb(B->Rigid.get());
        if (B->IsSimulating())
        {
            B->Rigid->activate(true);
        }
    }
}

btVector3 FBulletScene::GetScale(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B ? B->Desc.Scale : btVector3(1, 1, 1);
}

void FBulletScene::SetFilter(FBulletBodyId Id, const FBulletFilter& Filter)
{
    FBody* B = Find(Id);
    if (!B)
    {
        return;
    }
    const bool bSame = B->Desc.Filter.CollisionEnabled == Filter.CollisionEnabled &&
                       B->Desc.Filter.ObjectType == Filter.ObjectType && B->Desc.Filter.Responses == Filter.Responses;
    // An unchanged filter returns early, since a refresh would throw away the body's contacts and
    // their stored impulses.
    if (bSame)
    {
        return;
    }
    B->Desc.Filter = Filter;
    RefreshInWorld(*B);
}

void FBulletScene::SetSimulate(FBulletBodyId Id, bool bSimulate)
{
    FBody* B = Find(Id);
    if (!B || B->Desc.bSimulate == bSimulate)
    {
        return;
    }
    B->Desc.bSimulate = bSimulate;
    // The time spent still under the old state must not count, or the body could be reported at
    // rest as soon as it starts.
    B->StillTime = 0.f;
    ++SimulationVersion;
    RefreshInWorld(*B);
}

bool FBulletScene::IsSimulating(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B && B->IsSimulating();
}

void FBulletScene::SetMass(FBulletBodyId Id, float MassKg)
{
    FBody* B = Find(Id);
    if (!B)
    {
        return;
    }
    if (!std::isfinite(MassKg))
    {
        RefuseNonFinite(*B, "mass");
        return;
    }
    // Zero and negative masses are all stored as 0; Mass() decides what that means. For a body
    // that is not simulating the value waits until UpdateMassProps runs.
    B->Desc.MassKg = MassKg > 0.f ? MassKg : 0.f;
    if (B->IsSimulating())
    {
        const float Mass = B->Mass();
        btVector3 Inertia(0, 0, 0);
        // Inertia grows with mass, so both are set together and the world-space tensor is renewed;
        // otherwise spin would still answer to the old mass.
        B->Shape->calculateLocalInertia(Mass, Inertia);
        B->Rigid->setMassProps(Mass, Inertia);
        B->Rigid->updateInertiaTensor();
        B->Rigid->setGravity(btVector3(0, 0, B->Desc.bGravity ? GravityZ * ToM : 0.f));
    }
}

float FBulletScene::GetMass(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B ? B->Mass() : 0.f;
}

void FBulletScene::SetDamping(FBulletBodyId Id, float Linear, float Angular)
{
    if (FBody* B = Find(Id))
    {
        // One bad value refuses both, so the pair never ends up half changed.
        if (!std::isfinite(Linear) || !std::isfinite(Angular))
        {
            RefuseNonFinite(*B, "damping");
            return;
        }
        B->Desc.LinearDamping = std::max(Linear, 0.f);
        B->Desc.AngularDamping = std::max(Angular, 0.f);
    }
}

float FBulletScene::GetLinearDamping(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B ? B->Desc.LinearDamping : 0.f;
}

float FBulletScene::GetAngularDamping(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B ? B->Desc.AngularDamping : 0.f;
}

void FBulletScene::SetGravityEnabled(FBulletBodyId Id, bool bEnabled)
{
    FBody* B = Find(Id);
    if (!B)
    {
        return;
    }
    B->Desc.bGravity = bEnabled;
    // For a body not simulating only the setting is kept, and AddToWorld applies it later.
    if (B->IsSimulating())
    {
        B->Rigid->setGravity(btVector3(0, 0, bEnabled ? GravityZ * ToM : 0.f));
    }
}

bool FBulletScene::IsGravityEnabled(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B && B->Desc.bGravity;
}

void FBulletScene::SetMaxDepenetrationVelocity(FBulletBodyId Id, float CmPerSecond)
{
    if (FBody* B = Find(Id))
    {
        if (std::isnan(CmPerSecond))
        {
            RefuseNonFinite(*B, "depenetration cap");
            return;
        }
        B->Desc.MaxDepenetrationVelocity = CmPerSecond;
    }
}

float FBulletScene::GetMaxDepenetrationVelocity(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    // An unknown body gives -1, not 0, because 0 could be read as a real cap.
    return B ? B->Desc.MaxDepenetrationVelocity : -1.f;
}

btVector3 FBulletScene::GetLinearVelocity(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B && B->IsSimulating() ? B->Rigid->getLinearVelocity() * ToCm : btVector3(0, 0, 0);
}

btVector3 FBulletScene::GetAngularVelocity(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B && B->IsSimulating() ? B->Rigid->getAngularVelocity() : btVector3(0, 0, 0);
}

btVector3 FBulletScene::GetVelocityAtPoint(FBulletBodyId Id, const btVector3& WorldPoint) const
{
    const FBody* B = Find(Id);
    if (!B || !B->IsSimulating())
    {
        return btVector3(0, 0, 0);
    }
    // Bullet takes the offset from the centre of mass along world axes and adds spin cross offset
    // to the linear velocity. A spin of 2 rad/s about Z at 50 cm along X adds 100 cm/s along Y.
    const btVector3 Rel = WorldPoint * ToM - B->Rigid->getCenterOfMassPosition();
    return B->Rigid->getVelocityInLocalPoint(Rel) * ToCm;
}

// Saves velocities and summed forces, runs Change, and restores all four if any result is not
// finite. Checking the result and not the input also catches finite inputs that overflow when
// added or scaled.
template <class F> void FBulletScene::ChangeMotion(FBody& B, const char* What, F&& Change)
{
    const btVector3 V = B.Rigid->getLinearVelocity();
    const btVector3 W = B.Rigid->getAngularVelocity();
    const btVector3 Force = B.FrameForce;
    const btVector3 Torque = B.FrameTorque;
    Change();
    if (!IsFinite(B.Rigid->getLinearVelocity()) || !IsFinite(B.Rigid->getAngularVelocity()) ||
        !IsFinite(B.FrameForce) || !IsFinite(B.FrameTorque))
    {
        B.Rigid->setLinearVelocity(V);
        B.Rigid->setAngularVelocity(W);
        B.FrameForce = Force;
        B.FrameTorque = Torque;
        RefuseNonFinite(B, What);
    }
}

void FBulletScene::RefuseNonFinite(const FBody& B, const char* What)
{
    WarnNonFinite(What, &B.Desc.BoneName);
}

void FBulletScene::WarnNonFinite(const char* What, const std::string* BoneName)
{
    // Every refusal is counted, but only the first in the scene is logged, so a caller that sends
    // NaN each frame cannot flood the log.
    ++RefusedInputs;
    if (RefusedInputs > 1)
    {
        return;
    }
    std::string Line = std::string("refused a non-finite ") + What;
    if (BoneName && !BoneName->empty())
    {
        Line += " for the body of bone '" + *BoneName + "'";
    }
    FLog::Write(ELogLevel::Warning, "Physics", Line + " (later ones are refused without a line)");
}

// Ignored for bodies that do not simulate. The body is not activated here; Wake is the call for
// that.
void FBulletScene::SetLinearVelocity(FBulletBodyId Id, const btVector3& V)
{
    FBody* B = Find(Id);
    if (B && B->IsSimulating())
    {
        ChangeMotion(*B, "linear velocity", [&] { B->Rigid->setLinearVelocity(V * ToM); });
    }
}

void FBulletScene::SetAngularVelocity(FBulletBodyId Id, const btVector3& W)
{
    FBody* B = Find(Id);
    if (B && B->IsSimulating())
    {
        ChangeMotion(*B, "angular velocity", [&] { B->Rigid->setAngularVelocity(W); });
    }
}

btVector3 FBulletScene::GetCenterOfMass(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B ? B->Rigid->getCenterOfMassPosition() * ToCm : btVector3(0, 0, 0);
}

// With bVelChange the value is a speed added whatever the mass; otherwise it is divided by the
// mass. 1000 kg cm/s on 10 kg adds 100 cm/s.
void FBulletScene::AddImpulse(FBulletBodyId Id, const btVector3& Impulse, bool bVelChange)
{
    FBody* B = Find(Id);
    if (!B || !B->IsSimulating())
    {
        return;
    }
    ChangeMotion(*B, "impulse",
                 [&]
                 {
                     if (bVelChange)
                     {
                         B->Rigid->setLinearVelocity(B->Rigid->getLinearVelocity() + Impulse * ToM);
                     }
                     else
                     {
                         B->Rigid->applyCentralImpulse(Impulse * ToM);
                     }
                 });
}

void FBulletScene::AddImpulseAtLocation(FBulletBodyId Id, const btVector3& Impulse, const btVector3& WorldPoint)
{
    FBody* B = Find(Id);
    if (!B || !B->IsSimulating())
    {
        return;
    }
    ChangeMotion(*B, "impulse",
                 [&]
                 { B->Rigid->applyImpulse(Impulse * ToM, WorldPoint * ToM - B->Rigid->getCenterOfMassPosition()); });
}

void FBulletScene::AddAngularImpulse(FBulletBodyId Id, const btVector3& Impulse, bool bVelChange)
{
    FBody* B = Find(Id);
    if (!B || !B->IsSimulating())
    {
        return;
    }
    ChangeMotion(*B, "angular impulse",
                 [&]
                 {
                     if (bVelChange)
                     {
                         B->Rigid->setAngularVelocity(B->Rigid->getAngularVelocity() + Impulse);
                     }
                     else
                     {
                         // Angular impulse contains length squared, so the conversion to metres is
                         // applied twice: 10000 kg cm2/s become 1 kg m2/s. The velocity branch
                         // needs none, as radians have no length.
                         B->Rigid->applyTorqueImpulse(Impulse * (ToM * ToM));
                     }
                 });
}

void FBulletScene::AddForce(FBulletBodyId Id, const btVector3& Force, bool bAccelChange)
{
    FBody* B = Find(Id);
    if (!B || !B->IsSimulating())
    {
        return;
    }
    // Only added to the body's sum, in newtons; nothing moves in this call. An acceleration is
    // turned into a force first: 980 cm/s2 on 10 kg gives 98 N.
    ChangeMotion(*B, "force", [&] { B->FrameForce += (bAccelChange ? Force * B->Mass() : Force) * ToM; });
}

void FBulletScene::AddForceAtLocation(FBulletBodyId Id, const btVector3& Force, const btVector3& WorldPoint)
{
    FBody* B = Find(Id);
    if (!B || !B->IsSimulating())
    {
        return;
    }
    const btVector3 F = Force * ToM;
    ChangeMotion(*B, "force",
                 [&]
                 {
                     B->FrameForce += F;
                     // The lever arm is taken now, from the present centre of mass, so the torque
                     // does not follow if the body moves before the sum is used.
                     B->FrameTorque += (WorldPoint * ToM - B->Rigid->getCenterOfMassPosition()).cross(F);
                 });
}

void FBulletScene::Wake(FBulletBodyId Id)
{
    FBody* B = Find(Id);
    if (B && B->IsSimulating())
    {
        B->Rigid->activate(true);
    }
}

// The velocities are cleared so that the body does not resume its old motion when woken. StillTime
// is set to the full rest time so that it agrees with the sleeping state.
void FBulletScene::Sleep(FBulletBodyId Id)
{
    FBody* B = Find(Id);
    if (B && B->IsSimulating())
    {
        B->Rigid->setLinearVelocity(btVector3(0, 0, 0));
        B->Rigid->setAngularVelocity(btVector3(0, 0, 0));
        B->Rigid->forceActivationState(ISLAND_SLEEPING);
        B->StillTime = AtRestSeconds;
    }
}

bool FBulletScene::IsAwake(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B && B->IsSimulating() && B->Rigid->isActive();
}

// A body that does not simulate counts as at rest, while a missing one does not. A body that is
// still active counts too, once it has been still long enough.
bool FBulletScene::IsAtRest(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    if (!B)
    {
        return false;
    }
    return !B->IsSimulating() || !B->Rigid->isActive() || B->StillTime >= AtRestSeconds;
}

// Returns 0 if either body is missing or both are the same. Parent and child are not
// interchangeable: the parent's depth sets the child's place in the solving order.
FBulletJointId FBulletScene::CreateJoint(const FBulletJointDesc& Desc)
{
    FBody* P = Find(Desc.Parent);
    FBody* C = Find(Desc.Child);
    if (!P || !C || P == C)
    {
        return 0;
    }
    std::uint32_t Slot;
    if (!FreeJointSlots.empty())
    {
        Slot = FreeJointSlots.back();
        FreeJointSlots.pop_back();
    }
    else
    {
        Slot = static_cast<std::uint32_t>(JointSlots.size());
        JointSlots.emplace_back();
        JointGenerations.push_back(0);
    }
    JointGenerations[Slot] = (JointGenerations[Slot] + 1) & 0xFFFFFFu;
    if (JointGenerations[Slot] == 0)
    {
        JointGenerations[Slot] = 1;
    }
    auto J = std::make_unique<FJoint>();
    J->Id = MakeId(Slot, JointGenerations[Slot]);
    J->Desc = Desc;
    // Body frame -> Bullet frame (centre of mass), in metres.
    const btTransform InParent = ScaleTransform(P->ComOffset.inverse() * Desc.FrameInParent, ToM);
    // The inverse offset leads from the body frame to the Bullet frame. If the centre of mass lies
    // 20 cm along X, a joint 50 cm along X ends up at 0.3 m.
    const btTransform InChild = ScaleTransform(C->ComOffset.inverse() * Desc.FrameInChild, ToM);
    // The joint refers to JointContext instead of copying it, so the scene's context must live as
    // long as its joints.
    J->Constraint = std::make_unique<FBulletRagdollJoint>(*P->Rigid, *C->Rigid, InParent, InChild, Desc.AngularLower,
                                                          Desc.AngularUpper, JointContext);
    // Root outward: a joint nearer the figure's root is solved before those beyond it, so each
    // sweep of the solver carries the root's correction out along the limbs.
    C->JointDepth = P->JointDepth + 1;
    // Depth fills the upper half and a running serial the lower, so equal depths are ordered by
    // creation. Depth 2 with serial 7 gives 0x200000007.
    J->Constraint->SetSolveKey((std::uint64_t{C->JointDepth} << 32) | static_cast<std::uint32_t>(NextSerial++));
    const FBulletJointId Id = J->Id;
    JointSlots[Slot] = std::move(J);
    P->Joints.push_back(Id);
    C->Joints.push_back(Id);
    // The joint must be in its slot and in both lists by now, because the refresh finds it through
    // C->Joints. Refreshing the child alone is enough, as the check there looks at both ends.
    RefreshInWorld(*C);
    return Id;
}

void FBulletScene::DestroyJoint(FBulletJointId Id)
{
    if (Id == 0)
    {
        return;
    }
    const std::uint32_t Slot = SlotOf(Id);
    // Unlike Find, this quietly ignores any id that does not match, so destroying a joint twice
    // does no harm.
    if (Slot >= JointSlots.size() || !JointSlots[Slot] || JointGenerations[Slot] != GenerationOf(Id))
    {
        return;
    }
    FJoint& J = *JointSlots[Slot];
    if (J.bInWorld)
    {
        World->removeConstraint(J.Constraint.get());
    }
    for (FBulletBodyId BodyId : {J.Desc.Parent, J.Desc.Child})
    {
        // Each body is looked up again by id and skipped if it is gone. Erasing the id here is why
        // DestroyBody loops over a copy.
        if (FBody* B = Find(BodyId))
        {
            B->Joints.erase(std::remove(B->Joints.begin(), B->Joints.end(), Id), B->Joints.end());
        }
    }
    // Destroys the constraint, which has to be out of the world by now because Bullet holds only a
    // plain pointer to it.
    JointSlots[Slot].reset();
    FreeJointSlots.push_back(Slot);
}
