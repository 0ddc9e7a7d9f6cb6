#include "BulletScene.h"

#include "BulletSolver.h"
#include "CapsuleBoxAlgorithm.h"
#include "ConvexHull.h"

#include "Core/Log.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{
constexpr float ToM = 0.01f;               // cm -> m
constexpr float ToCm = 100.f;              // m -> cm
constexpr float Density = 0.001f;          // kg per cm3
constexpr float DepenetrationSlop = 0.1f;  // cm of penetration below which the cap is not applied
constexpr float PenetrationReport = 0.01f; // cm: a sweep starting deeper than this starts penetrating

constexpr std::uint32_t SlotBits = 24;
constexpr std::uint64_t SlotMask = (1ull << SlotBits) - 1;

FBulletBodyId MakeId(std::uint32_t Slot, std::uint32_t Generation)
{
    return (static_cast<std::uint64_t>(Generation) << SlotBits) | (Slot + 1);
}
std::uint32_t SlotOf(std::uint64_t Id)
{
    return static_cast<std::uint32_t>((Id & SlotMask) - 1);
}
std::uint32_t GenerationOf(std::uint64_t Id)
{
    return static_cast<std::uint32_t>(Id >> SlotBits);
}

btTransform ScaleTransform(const btTransform& T, float S)
{
    return btTransform(T.getBasis(), T.getOrigin() * S);
}

// Scale factor of the body scale along a direction of the body frame.
float ScaleAlong(const btVector3& Scale, const btVector3& Axis)
{
    return btVector3(Scale.x() * Axis.x(), Scale.y() * Axis.y(), Scale.z() * Axis.z()).length();
}
} // namespace

// A shape as placed in its body frame, scale applied, kept in cm for the exact queries.
struct FBakedShape
{
    EBulletShape Kind = EBulletShape::Box;
    btTransform Local = btTransform::getIdentity();
    btVector3 HalfExtent{0, 0, 0};
    float Radius = 0.f;
    float HalfHeight = 0.f;
    FConvexHull Hull;                                  // convex only, in the shape frame (identity local)
    btTransform InBullet = btTransform::getIdentity(); // the shape frame in the Bullet frame (cm)
    bool bInBulletFrame = false;                       // InBullet is the identity
    std::int32_t Item = -1;
    float Volume = 0.f;
    btVector3 Centroid{0, 0, 0}; // body frame
};

struct FBulletScene::FBody
{
    FBulletBodyId Id = 0;
    FBulletBodyDesc Desc;
    std::vector<FBakedShape> Baked;
    btTransform ComOffset = btTransform::getIdentity(); // cm, body frame -> Bullet frame
    float ComputedMass = 1.f;
    btVector3 LocalMin{0, 0, 0};
    btVector3 LocalMax{0, 0, 0};
    std::unique_ptr<btCollisionShape> Shape;
    std::unique_ptr<btConvexShape> SweepShape; // thinner, for continuous collision (single shapes)
    std::vector<std::unique_ptr<btCollisionShape>> Children;
    std::vector<std::int32_t> ChildItems;
    std::unique_ptr<btRigidBody> Rigid;
    bool bInWorld = false;
    btVector3 FrameForce{0, 0, 0};  // N
    btVector3 FrameTorque{0, 0, 0}; // N m
    btVector3 PreStepPosition{0, 0, 0};
    btVector3 PreStepVelocity{0, 0, 0};
    float StillTime = 0.f;
    bool bTouching = false;
    std::vector<FBulletJointId> Joints;

    bool IsSimulating() const { return Desc.bSimulate && (Desc.Filter.CollisionEnabled & 2) && bInWorld; }
    bool HasQuery() const { return (Desc.Filter.CollisionEnabled & 1) != 0 && bInWorld; }
    float Mass() const { return Desc.MassKg > 0.f ? Desc.MassKg : ComputedMass; }
};

namespace
{
// The broadphase and the query tree work in floats: a body whose bounds are not finite or reach
// further from the origin than this is kept out of both (a scale of 1e20 corrupted their trees).
constexpr float MaxBoundsM = 1e6f;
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

struct FBulletScene::FJoint
{
    FBulletJointId Id = 0;
    FBulletJointDesc Desc;
    std::unique_ptr<FBulletRagdollJoint> Constraint;
    bool bInWorld = false;
};

bool FBulletQueryShape::IsLine() const
{
    switch (Kind)
    {
    case EBulletShape::Box:
        return HalfExtent.x() <= 1e-4f && HalfExtent.y() <= 1e-4f && HalfExtent.z() <= 1e-4f;
    case EBulletShape::Sphere:
    case EBulletShape::Capsule:
        return Radius <= 1e-4f;
    default:
        return true;
    }
}

// Physics contacts only between bodies that block each other's object type, that both have physics
// collision and that are not parts of one owner.
struct FBulletPairFilter : public btOverlapFilterCallback
{
    bool needBroadphaseCollision(btBroadphaseProxy* P0, btBroadphaseProxy* P1) const override
    {
        const auto* O0 = static_cast<const btCollisionObject*>(P0->m_clientObject);
        const auto* O1 = static_cast<const btCollisionObject*>(P1->m_clientObject);
        const auto* B0 = static_cast<const FBulletScene::FBody*>(O0->getUserPointer());
        const auto* B1 = static_cast<const FBulletScene::FBody*>(O1->getUserPointer());
        if (!B0 || !B1)
        {
            return true;
        }
        if (!B0->IsSimulating() && !B1->IsSimulating())
        {
            return false;
        }
        const FBulletFilter& F0 = B0->Desc.Filter;
        const FBulletFilter& F1 = B1->Desc.Filter;
        if (!(F0.CollisionEnabled & 2) || !(F1.CollisionEnabled & 2))
        {
            return false;
        }
        if (B0->Desc.IgnoreGroup != 0 && B0->Desc.IgnoreGroup == B1->Desc.IgnoreGroup)
        {
            return false;
        }
        return F0.Responses[F1.ObjectType & 31] == 2 && F1.Responses[F0.ObjectType & 31] == 2;
    }
};

// ---------------------------------------------------------------------------------------------------
// Exact ray tests in a shape's frame. The ray runs from O over D (t in [0, 1]). They return the entry
// time and the outward normal there; bInside when O lies in the shape.

namespace
{
struct FRayShapeHit
{
    float T = 0.f;
    btVector3 Normal{0, 0, 0};
    bool bInside = false;
};

bool RayPlanes(const btVector3& O, const btVector3& D, const btVector3* Normals, const float* Distances,
               std::size_t Count, FRayShapeHit& Out)
{
    float TEnter = -std::numeric_limits<float>::infinity();
    float TExit = std::numeric_limits<float>::infinity();
    std::size_t EnterPlane = Count;
    for (std::size_t I = 0; I < Count; ++I)
    {
        const float Denom = Normals[I].dot(D);
        const float Num = Distances[I] - Normals[I].dot(O);
        if (std::fabs(Denom) < 1e-12f)
        {
            if (Num < 0.f)
            {
                return false;
            }
            continue;
        }
        const float T = Num / Denom;
        if (Denom < 0.f)
        {
            if (T > TEnter)
            {
                TEnter = T;
                EnterPlane = I;
            }
        }
        else if (T < TExit)
        {
            TExit = T;
        }
        if (TEnter > TExit)
        {
            return false;
        }
    }
    if (TExit < 0.f || TEnter > 1.f)
    {
        return false;
    }
    if (TEnter < 0.f || EnterPlane == Count)
    {
        Out.bInside = true;
        Out.T = 0.f;
        Out.Normal = D.length2() > 0.f ? -D.normalized() : btVector3(0, 0, 1);
        return true;
    }
    Out.bInside = false;
    Out.T = TEnter;
    Out.Normal = Normals[EnterPlane];
    return true;
}

bool RayBox(const btVector3& O, const btVector3& D, const btVector3& H, FRayShapeHit& Out)
{
    static const btVector3 N[6] = {btVector3(1, 0, 0),  btVector3(-1, 0, 0), btVector3(0, 1, 0),
                                   btVector3(0, -1, 0), btVector3(0, 0, 1),  btVector3(0, 0, -1)};
    const float Dist[6] = {H.x(), H.x(), H.y(), H.y(), H.z(), H.z()};
    return RayPlanes(O, D, N, Dist, 6, Out);
}

bool RaySphere(const btVector3& O, const btVector3& D, const btVector3& C, float R, FRayShapeHit& Out)
{
    const btVector3 M = O - C;
    const float Cc = M.length2() - R * R;
    if (Cc <= 0.f)
    {
        Out.bInside = true;
        Out.T = 0.f;
        Out.Normal = D.length2() > 0.f ? -D.normalized() : btVector3(0, 0, 1);
        return true;
    }
    const float A = D.length2();
    if (A <= 0.f)
    {
        return false;
    }
    const float B = M.dot(D);
    const float Disc = B * B - A * Cc;
    if (B > 0.f || Disc < 0.f)
    {
        return false;
    }
    const float T = (-B - std::sqrt(Disc)) / A;
    if (T < 0.f || T > 1.f)
    {
        return false;
    }
    Out.bInside = false;
    Out.T = T;
    Out.Normal = (M + D * T) / R;
    return true;
}

float SegmentDistanceSq(const btVector3& P, float HalfSeg)
{
    const float Z = std::clamp(P.z(), -HalfSeg, HalfSeg);
    return btVector3(P.x(), P.y(), P.z() - Z).length2();
}

bool RayCapsule(const btVector3& O, const btVector3& D, float R, float HalfHeight, FRayShapeHit& Out)
{
    const float L = std::max(HalfHeight - R, 0.f);
    if (SegmentDistanceSq(O, L) <= R * R)
    {
        Out.bInside = true;
        Out.T = 0.f;
        Out.Normal = D.length2() > 0.f ? -D.normalized() : btVector3(0, 0, 1);
        return true;
    }
    bool bHit = false;
    float Best = 2.f;
    btVector3 BestN(0, 0, 0);
    // The side: (Ox + t Dx)^2 + (Oy + t Dy)^2 = R^2 with |z| <= L.
    const float A = D.x() * D.x() + D.y() * D.y();
    if (A > 1e-12f)
    {
        const float B = O.x() * D.x() + O.y() * D.y();
        const float C = O.x() * O.x() + O.y() * O.y() - R * R;
        const float Disc = B * B - A * C;
        if (Disc >= 0.f)
        {
            const float T = (-B - std::sqrt(Disc)) / A;
            const float Z = O.z() + D.z() * T;
            if (T >= 0.f && T <= 1.f && Z >= -L && Z <= L)
            {
                bHit = true;
                Best = T;
                const btVector3 P = O + D * T;
                BestN = btVector3(P.x(), P.y(), 0.f) / R;
            }
        }
    }
    for (int Cap = 0; Cap < 2; ++Cap)
    {
        FRayShapeHit S;
        if (RaySphere(O, D, btVector3(0, 0, Cap == 0 ? L : -L), R, S) && !S.bInside && S.T < Best)
        {
            bHit = true;
            Best = S.T;
            BestN = S.Normal;
        }
    }
    if (!bHit)
    {
        return false;
    }
    Out.bInside = false;
    Out.T = Best;
    Out.Normal = BestN;
    return true;
}

bool RayBakedShape(const FBakedShape& S, const btVector3& O, const btVector3& D, FRayShapeHit& Out)
{
    switch (S.Kind)
    {
    case EBulletShape::Box:
        return RayBox(O, D, S.HalfExtent, Out);
    case EBulletShape::Sphere:
        return RaySphere(O, D, btVector3(0, 0, 0), S.Radius, Out);
    case EBulletShape::Capsule:
        return RayCapsule(O, D, S.Radius, S.HalfHeight, Out);
    case EBulletShape::Convex:
        return RayPlanes(O, D, S.Hull.PlaneNormals.data(), S.Hull.PlaneDistances.data(), S.Hull.PlaneNormals.size(),
                         Out);
    }
    return false;
}

std::unique_ptr<btConvexShape> MakeQueryShape(const FBulletQueryShape& Shape)
{
    switch (Shape.Kind)
    {
    case EBulletShape::Box:
    {
        const btVector3 H = Shape.HalfExtent * ToM;
        auto Box = std::make_unique<btBoxShape>(H);
        Box->setMargin(std::clamp(0.5f * std::min({H.x(), H.y(), H.z()}), 1e-5f, 0.01f));
        return Box;
    }
    case EBulletShape::Capsule:
        return std::make_unique<btCapsuleShapeZ>(Shape.Radius * ToM,
                                                 std::max(2.f * (Shape.HalfHeight - Shape.Radius), 0.f) * ToM);
    default:
        return std::make_unique<btSphereShape>(Shape.Radius * ToM);
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------------

FBulletScene::FBulletScene()
{
    Config = std::make_unique<btDefaultCollisionConfiguration>();
    Dispatcher = std::make_unique<btCollisionDispatcher>(Config.get());
    CapsuleBoxFunc = std::make_unique<FCapsuleBoxAlgorithm::FCreateFunc>();
    BoxCapsuleFunc = std::make_unique<FCapsuleBoxAlgorithm::FCreateFunc>();
    BoxCapsuleFunc->m_swapped = true;
    Dispatcher->registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, CapsuleBoxFunc.get());
    Dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, BoxCapsuleFunc.get());
    Broadphase = std::make_unique<btDbvtBroadphase>();
    Solver = std::make_unique<FBulletJointSolver>();
    World = std::make_unique<FBulletDynamicsWorld>(Dispatcher.get(), Broadphase.get(), Solver.get(), Config.get());
    World->setGravity(btVector3(0, 0, GravityZ * ToM));
    World->setForceUpdateAllAabbs(false);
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
    Info.m_splitImpulse = 1;
    // Friction along two directions in the contact plane: with one, along the sliding direction only, a
    // body at rest could creep sideways and never settle.
    Info.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    gDeactivationTime = 1.0f;
}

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

FBulletScene::FBody* FBulletScene::Find(FBulletBodyId Id)
{
    if (Id == 0)
    {
        return nullptr;
    }
    const std::uint32_t Slot = SlotOf(Id);
    if (Slot >= Slots.size() || !Slots[Slot] || Generations[Slot] != GenerationOf(Id))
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

void FBulletScene::BuildShape(FBody& B)
{
    const btVector3& S = B.Desc.Scale;
    B.Baked.clear();
    float TotalVolume = 0.f;
    btVector3 WeightedCentre(0, 0, 0);
    B.LocalMin = btVector3(3.4e38f, 3.4e38f, 3.4e38f);
    B.LocalMax = -B.LocalMin;

    for (const FBulletShapeDesc& D : B.Desc.Shapes)
    {
        FBakedShape K;
        K.Kind = D.Kind;
        K.Item = D.Item;
        const btMatrix3x3& R = D.Local.getBasis();
        const btVector3 T = D.Local.getOrigin();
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
            K.Radius = std::fabs(D.Radius) * std::min({SX, SY, SZ});
            K.Volume = 4.f / 3.f * SIMD_PI * K.Radius * K.Radius * K.Radius;
            K.Centroid = K.Local.getOrigin();
            break;
        case EBulletShape::Capsule:
            K.Radius = std::fabs(D.Radius) * std::min(SX, SY);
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
            if (!RBLBuildConvexHull(Points, K.Hull))
            {
                continue;
            }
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
            const btMatrix3x3 Abs = K.Local.getBasis().absolute();
            const btVector3 Ext(Abs[0].dot(E), Abs[1].dot(E), Abs[2].dot(E));
            Min = K.Local.getOrigin() - Ext;
            Max = K.Local.getOrigin() + Ext;
        }
        B.LocalMin.setMin(Min);
        B.LocalMax.setMax(Max);
        TotalVolume += K.Volume;
        WeightedCentre += K.Centroid * K.Volume;
        B.Baked.push_back(std::move(K));
    }
    if (B.Baked.empty())
    {
        // A body needs a shape: a tiny sphere that queries can still find.
        FBakedShape K;
        K.Kind = EBulletShape::Sphere;
        K.Radius = 0.5f;
        K.Volume = 4.f / 3.f * SIMD_PI * 0.125f;
        B.LocalMin = btVector3(-0.5f, -0.5f, -0.5f);
        B.LocalMax = -B.LocalMin;
        TotalVolume = K.Volume;
        B.Baked.push_back(K);
    }
    const btVector3 Centre = TotalVolume > 0.f ? WeightedCentre / TotalVolume : btVector3(0, 0, 0);
    B.ComputedMass = std::max(TotalVolume * Density, 0.001f);

    // The Bullet frame sits at the centre of mass; a single shape also lends it its rotation, so its
    // inertia is exact along the shape's axes.
    B.Children.clear();
    B.ChildItems.clear();
    auto MakeBulletShape = [](const FBakedShape& K, const btVector3& Offset) -> std::unique_ptr<btCollisionShape>
    {
        switch (K.Kind)
        {
        case EBulletShape::Box:
        {
            const btVector3 H = K.HalfExtent * ToM;
            auto Box = std::make_unique<btBoxShape>(H);
            const float MinH = std::min({H.x(), H.y(), H.z()});
            Box->setMargin(std::clamp(0.2f * MinH, 0.0005f, 0.04f));
            return Box;
        }
        case EBulletShape::Sphere:
            return std::make_unique<btSphereShape>(K.Radius * ToM);
        case EBulletShape::Capsule:
            return std::make_unique<btCapsuleShapeZ>(K.Radius * ToM, 2.f * (K.HalfHeight - K.Radius) * ToM);
        case EBulletShape::Convex:
        {
            btVector3 Min, Max;
            K.Hull.GetBounds(Min, Max);
            const btVector3 Size = (Max - Min) * ToM;
            const float Margin = std::clamp(0.1f * std::min({Size.x(), Size.y(), Size.z()}), 0.0005f, 0.01f);
            std::vector<float> Coords;
            for (const btVector3& V : K.Hull.Vertices)
            {
                const btVector3 P = (V - Offset) * ToM;
                Coords.push_back(P.x());
                Coords.push_back(P.y());
                Coords.push_back(P.z());
            }
            btConvexHullComputer Shrunk;
            const float Shrink = Shrunk.compute(Coords.data(), static_cast<int>(sizeof(float) * 3),
                                                static_cast<int>(K.Hull.Vertices.size()), Margin, 0.3f);
            auto Hull = std::make_unique<btConvexHullShape>();
            if (Shrink > 0.f && Shrunk.vertices.size() >= 4)
            {
                for (int I = 0; I < Shrunk.vertices.size(); ++I)
                {
                    Hull->addPoint(Shrunk.vertices[I], false);
                }
                Hull->setMargin(Shrink);
            }
            else
            {
                for (std::size_t I = 0; I < Coords.size(); I += 3)
                {
                    Hull->addPoint(btVector3(Coords[I], Coords[I + 1], Coords[I + 2]), false);
                }
                Hull->setMargin(0.0005f);
            }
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
            return std::make_unique<btCapsuleShapeZ>(std::max(K.Radius - Thin, 0.001f) * ToM,
                                                     2.f * (K.HalfHeight - K.Radius) * ToM);
        case EBulletShape::Convex:
        {
            const float Largest = std::max({Size.x(), Size.y(), Size.z(), 0.001f});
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

    if (B.Baked.size() == 1)
    {
        const FBakedShape& K = B.Baked[0];
        if (K.Kind == EBulletShape::Convex)
        {
            B.ComOffset = btTransform(btMatrix3x3::getIdentity(), K.Centroid);
            B.Shape = MakeBulletShape(K, K.Centroid);
            B.SweepShape = MakeSweepShape(K, K.Centroid);
        }
        else
        {
            B.ComOffset = K.Local;
            B.Shape = MakeBulletShape(K, btVector3(0, 0, 0));
            B.SweepShape = MakeSweepShape(K, btVector3(0, 0, 0));
        }
        B.ChildItems.push_back(K.Item);
    }
    else
    {
        B.ComOffset = btTransform(btMatrix3x3::getIdentity(), Centre);
        auto Compound = std::make_unique<btCompoundShape>(true, static_cast<int>(B.Baked.size()));
        for (const FBakedShape& K : B.Baked)
        {
            std::unique_ptr<btCollisionShape> Child;
            btTransform ChildLocal;
            if (K.Kind == EBulletShape::Convex)
            {
                Child = MakeBulletShape(K, Centre);
                ChildLocal = btTransform::getIdentity();
            }
            else
            {
                Child = MakeBulletShape(K, btVector3(0, 0, 0));
                ChildLocal = btTransform(K.Local.getBasis(), (K.Local.getOrigin() - Centre) * ToM);
            }
            Compound->addChildShape(ChildLocal, Child.get());
            B.ChildItems.push_back(K.Item);
            B.Children.push_back(std::move(Child));
        }
        B.Shape = std::move(Compound);
    }
    const btTransform ToBody = B.ComOffset.inverse();
    for (FBakedShape& K : B.Baked)
    {
        K.InBullet = ToBody * K.Local;
        K.bInBulletFrame = K.InBullet.getOrigin().length2() < 1e-12f && (K.InBullet.getRotation().getAngle() < 1e-6f);
    }
}

btTransform FBulletScene::BulletTransform(const FBody& B) const
{
    return B.Rigid->getWorldTransform();
}

namespace
{
btTransform BodyFrameToBullet(const btTransform& BodyCm, const btTransform& ComOffsetCm)
{
    const btTransform T = BodyCm * ComOffsetCm;
    return ScaleTransform(T, ToM);
}
btTransform BulletToBodyFrame(const btTransform& BulletM, const btTransform& ComOffsetCm)
{
    return ScaleTransform(BulletM, ToCm) * ComOffsetCm.inverse();
}
} // namespace

void FBulletScene::UpdateMassProps(FBody& B)
{
    btRigidBody& R = *B.Rigid;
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
        R.setGravity(btVector3(0, 0, B.Desc.bGravity ? GravityZ * ToM : 0.f));
        // Continuous collision for every moving body: a step that would carry it farther than its
        // thickness sweeps it first (FBulletDynamicsWorld), so a fast small body (a limb thrown at
        // 40 m/s, a blast) cannot pass through a wall. Slower steps cost nothing.
        const btVector3 Size = (B.LocalMax - B.LocalMin) * ToM;
        const float MinSize = std::min({Size.x(), Size.y(), Size.z()});
        R.setCcdMotionThreshold(std::max(MinSize, 0.001f));
    }
    else
    {
        R.setMassProps(0.f, btVector3(0, 0, 0));
        R.setCollisionFlags(R.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        R.setLinearVelocity(btVector3(0, 0, 0));
        R.setAngularVelocity(btVector3(0, 0, 0));
        R.updateInertiaTensor();
        R.setCcdMotionThreshold(0.f);
    }
}

void FBulletScene::AddToWorld(FBody& B)
{
    if (B.bInWorld || B.Desc.Filter.CollisionEnabled == 0 || !IsInRange(B))
    {
        return;
    }
    UpdateMassProps(B);
    World->addRigidBody(B.Rigid.get());
    B.bInWorld = true;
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
        if (Slot < JointSlots.size() && JointSlots[Slot] && JointGenerations[Slot] == GenerationOf(JointId))
        {
            FJoint& J = *JointSlots[Slot];
            const FBody* P = Find(J.Desc.Parent);
            const FBody* C = Find(J.Desc.Child);
            const bool bWant = P && C && P->bInWorld && C->bInWorld && (P->IsSimulating() || C->IsSimulating());
            if (bWant && !J.bInWorld)
            {
                World->addConstraint(J.Constraint.get(), true);
                J.bInWorld = true;
            }
        }
    }
}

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
    bQueryTreeStale = true;
}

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
    Generations[Slot] = (Generations[Slot] + 1) & 0xFFFFFFu;
    if (Generations[Slot] == 0)
    {
        Generations[Slot] = 1;
    }
    auto B = std::make_unique<FBody>();
    B->Id = MakeId(Slot, Generations[Slot]);
    B->Desc = Desc;
    const FBulletBodyDesc Defaults;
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
    btRigidBody::btRigidBodyConstructionInfo Info(0.f, nullptr, B->Shape.get(), btVector3(0, 0, 0));
    Info.m_friction = 0.7f;
    Info.m_rollingFriction = 0.f;
    Info.m_restitution = 0.f;
    B->Rigid = std::make_unique<btRigidBody>(Info);
    B->Rigid->setUserPointer(B.get());
    B->Rigid->setFlags(B->Rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    B->Rigid->setDamping(0.f, 0.f);
    B->Rigid->setSleepingThresholds(SleepLinear * ToM, SleepAngular);
    B->Rigid->setWorldTransform(BodyFrameToBullet(Desc.Transform, B->ComOffset));
    B->Rigid->setInterpolationWorldTransform(B->Rigid->getWorldTransform());
    UpdateMassProps(*B);
    FBody& Ref = *B;
    Slots[Slot] = std::move(B);
    ++LiveBodies;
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
    const std::vector<FBulletJointId> Joints = B->Joints;
    for (FBulletJointId J : Joints)
    {
        DestroyJoint(J);
    }
    RemoveFromWorld(*B);
    const std::uint32_t Slot = SlotOf(Id);
    Slots[Slot].reset();
    FreeSlots.push_back(Slot);
    --LiveBodies;
}

const void* FBulletScene::GetOwner(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B ? B->Desc.Owner : nullptr;
}

const void* FBulletScene::GetOwnerActor(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B ? B->Desc.OwnerActor : nullptr;
}

const std::string& FBulletScene::GetBoneName(FBulletBodyId Id) const
{
    static const std::string Empty;
    const FBody* B = Find(Id);
    return B ? B->Desc.BoneName : Empty;
}

std::int32_t FBulletScene::GetBoneIndex(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B ? B->Desc.BoneIndex : -1;
}

std::uint8_t FBulletScene::GetSurface(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B ? B->Desc.Surface : 0;
}

void FBulletScene::SetSurface(FBulletBodyId Id, std::uint8_t Surface)
{
    if (FBody* B = Find(Id))
    {
        B->Desc.Surface = Surface;
    }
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
        bQueryTreeMoved = true;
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

void FBulletScene::SetShapes(FBulletBodyId Id, const std::vector<FBulletShapeDesc>& Shapes, const btVector3& Scale)
{
    FBody* B = Find(Id);
    if (!B)
    {
        return;
    }
    const btTransform Frame = GetTransform(Id);
    const btVector3 V = B->Rigid->getLinearVelocity();
    const btVector3 W = B->Rigid->getAngularVelocity();
    const bool bWasIn = B->bInWorld;
    RemoveFromWorld(*B);
    B->Desc.Shapes = Shapes;
    B->Desc.Scale = Scale;
    BuildShape(*B);
    B->Rigid->setCollisionShape(B->Shape.get());
    B->Rigid->setWorldTransform(BodyFrameToBullet(Frame, B->ComOffset));
    B->Rigid->setInterpolationWorldTransform(B->Rigid->getWorldTransform());
    B->Desc.Transform = Frame;
    if (bWasIn || B->Desc.Filter.CollisionEnabled != 0)
    {
        AddToWorld(*B);
    }
    UpdateMassProps(*B);
    if (B->IsSimulating())
    {
        B->Rigid->setLinearVelocity(V);
        B->Rigid->setAngularVelocity(W);
    }
}

void FBulletScene::SetScale(FBulletBodyId Id, const btVector3& Scale)
{
    FBody* B = Find(Id);
    if (!B || B->Desc.Scale == Scale)
    {
        return;
    }
    const std::vector<FBulletShapeDesc> Shapes = B->Desc.Shapes;
    SetShapes(Id, Shapes, Scale);
}

void FBulletScene::GetLocalBounds(FBulletBodyId Id, btVector3& OutMin, btVector3& OutMax) const
{
    const FBody* B = Find(Id);
    OutMin = B ? B->LocalMin : btVector3(0, 0, 0);
    OutMax = B ? B->LocalMax : btVector3(0, 0, 0);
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
    if (bSame)
    {
        return;
    }
    B->Desc.Filter = Filter;
    RefreshInWorld(*B);
}

const FBulletFilter& FBulletScene::GetFilter(FBulletBodyId Id) const
{
    static const FBulletFilter None;
    const FBody* B = Find(Id);
    return B ? B->Desc.Filter : None;
}

void FBulletScene::SetSimulate(FBulletBodyId Id, bool bSimulate)
{
    FBody* B = Find(Id);
    if (!B || B->Desc.bSimulate == bSimulate)
    {
        return;
    }
    B->Desc.bSimulate = bSimulate;
    B->StillTime = 0.f;
    RefreshInWorld(*B);
}

bool FBulletScene::IsSimulating(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B && B->IsSimulating();
}

bool FBulletScene::GetSimulateFlag(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    return B && B->Desc.bSimulate;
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
    B->Desc.MassKg = MassKg > 0.f ? MassKg : 0.f;
    if (B->IsSimulating())
    {
        const float Mass = B->Mass();
        btVector3 Inertia(0, 0, 0);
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
    const btVector3 Rel = WorldPoint * ToM - B->Rigid->getCenterOfMassPosition();
    return B->Rigid->getVelocityInLocalPoint(Rel) * ToCm;
}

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
                     B->FrameTorque += (WorldPoint * ToM - B->Rigid->getCenterOfMassPosition()).cross(F);
                 });
}

void FBulletScene::AddTorque(FBulletBodyId Id, const btVector3& Torque, bool bAccelChange)
{
    FBody* B = Find(Id);
    if (!B || !B->IsSimulating())
    {
        return;
    }
    ChangeMotion(*B, "torque",
                 [&]
                 {
                     if (bAccelChange)
                     {
                         // An angular acceleration: the torque that gives it through the world inertia.
                         const btMatrix3x3& InvInertia = B->Rigid->getInvInertiaTensorWorld();
                         const btMatrix3x3 Inertia = InvInertia.inverse();
                         B->FrameTorque += Inertia * Torque;
                     }
                     else
                     {
                         B->FrameTorque += Torque * (ToM * ToM);
                     }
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

bool FBulletScene::IsAtRest(FBulletBodyId Id) const
{
    const FBody* B = Find(Id);
    if (!B)
    {
        return false;
    }
    return !B->IsSimulating() || !B->Rigid->isActive() || B->StillTime >= AtRestSeconds;
}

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
    const btTransform InChild = ScaleTransform(C->ComOffset.inverse() * Desc.FrameInChild, ToM);
    J->Constraint = std::make_unique<FBulletRagdollJoint>(*P->Rigid, *C->Rigid, InParent, InChild, Desc.AngularLower,
                                                          Desc.AngularUpper, JointContext);
    const FBulletJointId Id = J->Id;
    JointSlots[Slot] = std::move(J);
    P->Joints.push_back(Id);
    C->Joints.push_back(Id);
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
        if (FBody* B = Find(BodyId))
        {
            B->Joints.erase(std::remove(B->Joints.begin(), B->Joints.end(), Id), B->Joints.end());
        }
    }
    JointSlots[Slot].reset();
    FreeJointSlots.push_back(Slot);
}

bool FBulletScene::IsJointValid(FBulletJointId Id) const
{
    if (Id == 0)
    {
        return false;
    }
    const std::uint32_t Slot = SlotOf(Id);
    return Slot < JointSlots.size() && JointSlots[Slot] && JointGenerations[Slot] == GenerationOf(Id);
}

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

void FBulletScene::SetSolverIterations(int Iterations)
{
    World->getSolverInfo().m_numIterations = std::max(Iterations, 1);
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

struct FQueryTreeBuilder
{
    std::vector<FBulletScene::FQueryNode>& Nodes;
    std::vector<const FBulletScene::FBody*>& Items;
    std::vector<btVector3> Centres;

    static void Bounds(const FBulletScene::FBody* B, btVector3& Min, btVector3& Max)
    {
        const btBroadphaseProxy* Proxy = B->Rigid->getBroadphaseHandle();
        Min = Proxy->m_aabbMin;
        Max = Proxy->m_aabbMax;
    }

    std::vector<btVector3> Mins;
    std::vector<btVector3> Maxs;

    static float Area(const btVector3& Min, const btVector3& Max)
    {
        const btVector3 D = Max - Min;
        return D.x() * D.y() + D.y() * D.z() + D.z() * D.x();
    }

    // Items [First, First + Count) under a new node, split where the surface-area cost is least
    // (12 bins along the widest axis of the centres); small or unsplittable sets become leaves.
    void Build(std::int32_t First, std::int32_t Count, int Level)
    {
        const std::int32_t Index = static_cast<std::int32_t>(Nodes.size());
        Nodes.emplace_back();
        auto MakeLeaf = [&]
        {
            Nodes[Index].First = First;
            Nodes[Index].Count = Count;
        };
        if (Count <= 1 || Level >= 60)
        {
            MakeLeaf();
            return;
        }
        btVector3 Lo(3.4e38f, 3.4e38f, 3.4e38f);
        btVector3 Hi = -Lo;
        btVector3 BoxLo = Lo;
        btVector3 BoxHi = Hi;
        for (std::int32_t I = First; I < First + Count; ++I)
        {
            Lo.setMin(Centres[I]);
            Hi.setMax(Centres[I]);
            BoxLo.setMin(Mins[I]);
            BoxHi.setMax(Maxs[I]);
        }
        const int Axis = (Hi - Lo).maxAxis();
        const float Span = Hi[Axis] - Lo[Axis];
        constexpr int Bins = 12;
        std::int32_t Split = First + Count / 2;
        if (Span > 1e-6f)
        {
            struct FBin
            {
                btVector3 Min{3.4e38f, 3.4e38f, 3.4e38f};
                btVector3 Max{-3.4e38f, -3.4e38f, -3.4e38f};
                int N = 0;
            } Bin[Bins];
            auto BinOf = [&](std::int32_t I)
            {
                const int B = static_cast<int>((Centres[I][Axis] - Lo[Axis]) / Span * Bins);
                return std::clamp(B, 0, Bins - 1);
            };
            for (std::int32_t I = First; I < First + Count; ++I)
            {
                FBin& B = Bin[BinOf(I)];
                B.Min.setMin(Mins[I]);
                B.Max.setMax(Maxs[I]);
                ++B.N;
            }
            float Best = 3.4e38f;
            int BestCut = -1;
            for (int Cut = 1; Cut < Bins; ++Cut)
            {
                btVector3 LMin(3.4e38f, 3.4e38f, 3.4e38f), LMax = -LMin, RMin = LMin, RMax = -LMin;
                int NL = 0, NR = 0;
                for (int K = 0; K < Cut; ++K)
                {
                    if (Bin[K].N)
                    {
                        LMin.setMin(Bin[K].Min);
                        LMax.setMax(Bin[K].Max);
                        NL += Bin[K].N;
                    }
                }
                for (int K = Cut; K < Bins; ++K)
                {
                    if (Bin[K].N)
                    {
                        RMin.setMin(Bin[K].Min);
                        RMax.setMax(Bin[K].Max);
                        NR += Bin[K].N;
                    }
                }
                if (NL == 0 || NR == 0)
                {
                    continue;
                }
                const float Cost = Area(LMin, LMax) * NL + Area(RMin, RMax) * NR;
                if (Cost < Best)
                {
                    Best = Cost;
                    BestCut = Cut;
                }
            }
            const float LeafCost = Area(BoxLo, BoxHi) * Count;
            if (BestCut < 0 || (Count <= 4 && Best >= LeafCost))
            {
                if (Count <= 4)
                {
                    MakeLeaf();
                    return;
                }
            }
            else
            {
                // Partition in place by bin.
                std::int32_t L = First;
                std::int32_t R = First + Count - 1;
                while (L <= R)
                {
                    if (BinOf(L) < BestCut)
                    {
                        ++L;
                    }
                    else
                    {
                        std::swap(Items[L], Items[R]);
                        std::swap(Centres[L], Centres[R]);
                        std::swap(Mins[L], Mins[R]);
                        std::swap(Maxs[L], Maxs[R]);
                        --R;
                    }
                }
                Split = L;
            }
        }
        if (Split <= First || Split >= First + Count)
        {
            Split = First + Count / 2;
        }
        Build(First, Split - First, Level + 1);
        Nodes[Index].First = static_cast<std::int32_t>(Nodes.size());
        Build(Split, First + Count - Split, Level + 1);
    }
};

void FBulletScene::PrepareQueryTree() const
{
    if (bQueryTreeStale)
    {
        QueryItems.clear();
        for (const auto& B : Slots)
        {
            if (B && B->HasQuery())
            {
                QueryItems.push_back(B.get());
            }
        }
        QueryNodes.clear();
        FQueryTreeBuilder Builder{QueryNodes, QueryItems, {}, {}, {}};
        for (const FBody* B : QueryItems)
        {
            btVector3 Min, Max;
            FQueryTreeBuilder::Bounds(B, Min, Max);
            Builder.Centres.push_back((Min + Max) * 0.5f);
            Builder.Mins.push_back(Min);
            Builder.Maxs.push_back(Max);
        }
        if (!QueryItems.empty())
        {
            Builder.Build(0, static_cast<std::int32_t>(QueryItems.size()), 0);
        }
        bQueryTreeStale = false;
        bQueryTreeMoved = true;
    }
    if (bQueryTreeMoved)
    {
        // Children come after their parent: refit from the back.
        for (std::int32_t I = static_cast<std::int32_t>(QueryNodes.size()) - 1; I >= 0; --I)
        {
            FQueryNode& Node = QueryNodes[I];
            if (Node.Count > 0)
            {
                FQueryTreeBuilder::Bounds(QueryItems[Node.First], Node.Min, Node.Max);
                for (std::int32_t K = 1; K < Node.Count; ++K)
                {
                    btVector3 Min, Max;
                    FQueryTreeBuilder::Bounds(QueryItems[Node.First + K], Min, Max);
                    Node.Min.setMin(Min);
                    Node.Max.setMax(Max);
                }
            }
            else
            {
                const FQueryNode& A = QueryNodes[I + 1];
                const FQueryNode& B = QueryNodes[Node.First];
                Node.Min = A.Min;
                Node.Max = A.Max;
                Node.Min.setMin(B.Min);
                Node.Max.setMax(B.Max);
            }
        }
        bQueryTreeMoved = false;
    }
}

void FBulletScene::OptimizeTrees() const
{
    // Bullet grows its trees by insertion and improves them a little each step; a tree that gained or
    // lost leaves is rebuilt top-down instead, so traces walk few nodes.
    for (int I = 0; I < 2; ++I)
    {
        btDbvt& Tree = Broadphase->m_sets[I];
        if (Tree.m_leaves != TreeLeaves[I])
        {
            Tree.optimizeTopDown();
            TreeLeaves[I] = Tree.m_leaves;
        }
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
    struct FPush
    {
        FBody* Body;
        btVector3 Normal;
    };
    std::vector<FPush> Pushes;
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
                auto It = std::find_if(Pushes.begin(), Pushes.end(), [B](const FPush& X) { return X.Body == B; });
                if (It == Pushes.end())
                {
                    Pushes.push_back({B, N});
                }
                else
                {
                    It->Normal += N;
                }
            }
        }
    }
    for (FPush& P : Pushes)
    {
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

// ---------------------------------------------------------------------------------------------------
// Queries

std::uint8_t FBulletScene::ResponseFor(const FBody& B, const FBulletQuery& Q) const
{
    if (!B.HasQuery())
    {
        return 0;
    }
    for (const void* Owner : Q.IgnoredOwners)
    {
        if (Owner && Owner == B.Desc.Owner)
        {
            return 0;
        }
    }
    for (const void* Actor : Q.IgnoredActors)
    {
        if (Actor && Actor == B.Desc.OwnerActor)
        {
            return 0;
        }
    }
    const std::uint8_t Type = B.Desc.Filter.ObjectType & 31;
    std::uint8_t Response;
    if (Q.bObjectQuery)
    {
        Response = ((Q.ObjectTypeMask >> Type) & 1u) ? 2 : 0;
    }
    else
    {
        Response = std::min(B.Desc.Filter.Responses[Q.Channel & 31], Q.QueryResponses[Type]);
    }
    if ((Response == 1 && Q.bIgnoreTouches) || (Response == 2 && Q.bIgnoreBlocks))
    {
        return 0;
    }
    return Response;
}

void FBulletScene::FinishHits(std::vector<FBulletHit>& Hits, const FBulletQuery& Query) const
{
    // By time; at equal times blocks first, then by body and item so the order never depends on the
    // broadphase's walk.
    std::sort(Hits.begin(), Hits.end(),
              [](const FBulletHit& A, const FBulletHit& B)
              {
                  if (A.Time != B.Time)
                  {
                      return A.Time < B.Time;
                  }
                  if (A.bBlocking != B.bBlocking)
                  {
                      return A.bBlocking;
                  }
                  if (A.Body != B.Body)
                  {
                      return A.Body < B.Body;
                  }
                  return A.Item < B.Item;
              });
    if (Query.bObjectQuery)
    {
        if (!Query.bMulti)
        {
            if (Hits.size() > 1)
            {
                Hits.resize(1);
            }
            for (FBulletHit& H : Hits)
            {
                H.bBlocking = true;
            }
        }
        else
        {
            for (FBulletHit& H : Hits)
            {
                H.bBlocking = false;
            }
        }
        return;
    }
    if (!Query.bMulti)
    {
        auto It = std::find_if(Hits.begin(), Hits.end(), [](const FBulletHit& H) { return H.bBlocking; });
        if (It == Hits.end())
        {
            Hits.clear();
        }
        else
        {
            const FBulletHit First = *It;
            Hits.assign(1, First);
        }
        return;
    }
    auto It = std::find_if(Hits.begin(), Hits.end(), [](const FBulletHit& H) { return H.bBlocking; });
    if (It != Hits.end())
    {
        Hits.erase(It + 1, Hits.end());
    }
}

struct FBulletRayCallback
{
    const FBulletScene* Scene = nullptr;
    const FBulletQuery* Query = nullptr;
    btVector3 Start{0, 0, 0}; // cm
    btVector3 Delta{0, 0, 0};
    std::vector<FBulletHit>* Hits = nullptr;
    // Hits beyond Cap cannot matter: past the first block for channel queries, past any hit for a
    // single object query.
    float Cap = 1.f;
    bool bPrune = true;

    void Process(const FBulletScene::FBody* B)
    {
        const btCollisionObject* Object = B->Rigid.get();
        const std::uint8_t Response = Scene->ResponseFor(*B, *Query);
        if (Response == 0 || (!Query->bMulti && !Query->bObjectQuery && Response != 2))
        {
            return;
        }
        const btTransform& Bullet = Object->getWorldTransform();
        const btTransform BulletCm(Bullet.getBasis(), Bullet.getOrigin() * ToCm);
        for (const FBakedShape& S : B->Baked)
        {
            const btTransform ShapeWorld = S.bInBulletFrame ? BulletCm : BulletCm * S.InBullet;
            const btVector3 O = ShapeWorld.invXform(Start);
            const btVector3 D = Delta * ShapeWorld.getBasis(); // the transpose applied
            FRayShapeHit R;
            if (!RayBakedShape(S, O, D, R) || (R.bInside && !Query->bFindInitialOverlaps) || R.T > Cap)
            {
                continue;
            }
            FBulletHit H;
            H.Body = B->Id;
            H.Time = R.T;
            H.ImpactPoint = Start + Delta * R.T;
            H.Location = H.ImpactPoint;
            if (R.bInside)
            {
                H.ImpactNormal = Delta.length2() > 0.f ? -Delta.normalized() : btVector3(0, 0, 1);
            }
            else
            {
                H.ImpactNormal = ShapeWorld.getBasis() * R.Normal;
            }
            H.Normal = H.ImpactNormal;
            H.bBlocking = Response == 2;
            H.bStartPenetrating = R.bInside;
            H.Item = S.Item;
            Hits->push_back(H);
            if (bPrune && (H.bBlocking || Query->bObjectQuery))
            {
                Cap = std::min(Cap, H.Time);
            }
        }
    }
};

namespace
{
// Entry time of the segment From + t Delta (t in [0, TMax]) into a box; false when it misses.
// Sign picks the near and far faces per axis from the segment's direction.
inline bool SegmentEntersBox(const btVector3& From, const btVector3& Inv, const int Sign[3], const btVector3* Bounds,
                             float TMax, float& OutEnter)
{
    float T0 = (Bounds[Sign[0]].x() - From.x()) * Inv.x();
    float T1 = (Bounds[1 - Sign[0]].x() - From.x()) * Inv.x();
    const float Y0 = (Bounds[Sign[1]].y() - From.y()) * Inv.y();
    const float Y1 = (Bounds[1 - Sign[1]].y() - From.y()) * Inv.y();
    T0 = Y0 > T0 ? Y0 : T0;
    T1 = Y1 < T1 ? Y1 : T1;
    const float Z0 = (Bounds[Sign[2]].z() - From.z()) * Inv.z();
    const float Z1 = (Bounds[1 - Sign[2]].z() - From.z()) * Inv.z();
    T0 = Z0 > T0 ? Z0 : T0;
    T1 = Z1 < T1 ? Z1 : T1;
    T0 = T0 > 0.f ? T0 : 0.f;
    T1 = T1 < TMax ? T1 : TMax;
    OutEnter = T0;
    return T0 <= T1;
}

// Walks the flat query tree along the segment, nearer children first, skipping what lies past the
// callback's cap.
void WalkQueryTree(const std::vector<FBulletScene::FQueryNode>& Nodes,
                   const std::vector<const FBulletScene::FBody*>& Items, const btVector3& From, const btVector3& Inv,
                   FBulletRayCallback& Callback)
{
    if (Nodes.empty())
    {
        return;
    }
    const int Sign[3] = {Inv.x() < 0.f ? 1 : 0, Inv.y() < 0.f ? 1 : 0, Inv.z() < 0.f ? 1 : 0};
    struct FEntry
    {
        std::int32_t Node;
        float Enter;
    };
    constexpr int Depth = 128; // the builder keeps the tree shallower than this
    FEntry Stack[Depth];
    int Top = 0;
    float Enter;
    if (!SegmentEntersBox(From, Inv, Sign, &Nodes[0].Min, Callback.Cap, Enter))
    {
        return;
    }
    Stack[Top++] = {0, Enter};
    while (Top > 0)
    {
        const FEntry E = Stack[--Top];
        if (E.Enter > Callback.Cap)
        {
            continue;
        }
        const FBulletScene::FQueryNode& Node = Nodes[E.Node];
        if (Node.Count > 0)
        {
            for (std::int32_t I = 0; I < Node.Count; ++I)
            {
                Callback.Process(Items[Node.First + I]);
            }
            continue;
        }
        const std::int32_t A = E.Node + 1;
        const std::int32_t B = Node.First;
        float EnterA = 0.f, EnterB = 0.f;
        const bool bA = SegmentEntersBox(From, Inv, Sign, &Nodes[A].Min, Callback.Cap, EnterA);
        const bool bB = SegmentEntersBox(From, Inv, Sign, &Nodes[B].Min, Callback.Cap, EnterB);
        if (bA && bB && Top + 2 <= Depth)
        {
            // The farther goes first so the nearer is taken next.
            if (EnterA <= EnterB)
            {
                Stack[Top++] = {B, EnterB};
                Stack[Top++] = {A, EnterA};
            }
            else
            {
                Stack[Top++] = {A, EnterA};
                Stack[Top++] = {B, EnterB};
            }
        }
        else if (bA && Top < Depth)
        {
            Stack[Top++] = {A, EnterA};
        }
        else if (bB && Top < Depth)
        {
            Stack[Top++] = {B, EnterB};
        }
    }
}
} // namespace

bool FBulletScene::LineTrace(const btVector3& Start, const btVector3& End, const FBulletQuery& Query,
                             std::vector<FBulletHit>& OutHits) const
{
    OutHits.clear();
    const btVector3 Delta = End - Start;
    if (Delta.length2() < 1e-8f)
    {
        return false;
    }
    FBulletRayCallback Callback;
    Callback.Scene = this;
    Callback.Query = &Query;
    Callback.Start = Start;
    Callback.Delta = Delta;
    Callback.Hits = &OutHits;
    Callback.bPrune = !(Query.bObjectQuery && Query.bMulti);
    const btVector3 From = Start * ToM;
    const btVector3 D = Delta * ToM;
    btVector3 Inv;
    for (int I = 0; I < 3; ++I)
    {
        Inv[I] = std::fabs(D[I]) > 1e-12f ? 1.f / D[I] : 1e30f;
    }
    PrepareQueryTree();
    WalkQueryTree(QueryNodes, QueryItems, From, Inv, Callback);
    FinishHits(OutHits, Query);
    if (Query.bObjectQuery)
    {
        return !OutHits.empty();
    }
    return std::any_of(OutHits.begin(), OutHits.end(), [](const FBulletHit& H) { return H.bBlocking; });
}

struct FBulletContactCallback : public btCollisionWorld::ContactResultCallback
{
    const FBulletScene* Scene = nullptr;
    const FBulletQuery* Query = nullptr;
    const btCollisionObject* QueryObject = nullptr;
    // Per body and item: the deepest penetration and its normal (pointing out of the body).
    struct FFound
    {
        const FBulletScene::FBody* Body;
        std::int32_t Item;
        std::uint8_t Response;
        float Depth;
        btVector3 Normal;
        btVector3 Point;
    };
    std::vector<FFound> Found;

    bool needsCollision(btBroadphaseProxy* Proxy) const override
    {
        const auto* Object = static_cast<const btCollisionObject*>(Proxy->m_clientObject);
        const auto* B = static_cast<const FBulletScene::FBody*>(Object->getUserPointer());
        return B && Scene->ResponseFor(*B, *Query) != 0;
    }

    btScalar addSingleResult(btManifoldPoint& Cp, const btCollisionObjectWrapper* W0, int, int Index0,
                             const btCollisionObjectWrapper* W1, int, int Index1) override
    {
        const bool bQueryIsFirst = W0->getCollisionObject() == QueryObject;
        const btCollisionObjectWrapper* Other = bQueryIsFirst ? W1 : W0;
        const int OtherIndex = bQueryIsFirst ? Index1 : Index0;
        const auto* B = static_cast<const FBulletScene::FBody*>(Other->getCollisionObject()->getUserPointer());
        if (!B)
        {
            return 0.f;
        }
        std::int32_t Item = -1;
        if (B->ChildItems.size() == 1)
        {
            Item = B->ChildItems[0];
        }
        else if (OtherIndex >= 0 && OtherIndex < static_cast<int>(B->ChildItems.size()))
        {
            Item = B->ChildItems[OtherIndex];
        }
        // The normal on B points towards A; out of the hit body means towards the query shape.
        const btVector3 Normal = bQueryIsFirst ? Cp.m_normalWorldOnB : -Cp.m_normalWorldOnB;
        const btVector3 Point = (bQueryIsFirst ? Cp.getPositionWorldOnB() : Cp.getPositionWorldOnA()) * ToCm;
        const float Depth = -Cp.getDistance() * ToCm;
        auto It = std::find_if(Found.begin(), Found.end(),
                               [B, Item](const FFound& F) { return F.Body == B && F.Item == Item; });
        if (It == Found.end())
        {
            Found.push_back({B, Item, Scene->ResponseFor(*B, *Query), Depth, Normal, Point});
        }
        else if (Depth > It->Depth)
        {
            It->Depth = Depth;
            It->Normal = Normal;
            It->Point = Point;
        }
        return 0.f;
    }
};

struct FBulletSweepCallback : public btCollisionWorld::ConvexResultCallback
{
    const FBulletScene* Scene = nullptr;
    const FBulletQuery* Query = nullptr;
    const std::vector<const FBulletScene::FBody*>* Skip = nullptr;
    btVector3 Start{0, 0, 0};
    btVector3 Delta{0, 0, 0};
    std::vector<FBulletHit>* Hits = nullptr;

    bool needsCollision(btBroadphaseProxy* Proxy) const override
    {
        const auto* Object = static_cast<const btCollisionObject*>(Proxy->m_clientObject);
        const auto* B = static_cast<const FBulletScene::FBody*>(Object->getUserPointer());
        if (!B)
        {
            return false;
        }
        const std::uint8_t Response = Scene->ResponseFor(*B, *Query);
        if (Response == 0 || (!Query->bMulti && !Query->bObjectQuery && Response != 2))
        {
            return false;
        }
        return std::find(Skip->begin(), Skip->end(), B) == Skip->end();
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& R, bool bNormalInWorldSpace) override
    {
        const auto* B = static_cast<const FBulletScene::FBody*>(R.m_hitCollisionObject->getUserPointer());
        if (!B)
        {
            return 1.f;
        }
        btVector3 Normal = bNormalInWorldSpace
                               ? R.m_hitNormalLocal
                               : R.m_hitCollisionObject->getWorldTransform().getBasis() * R.m_hitNormalLocal;
        Normal.safeNormalize();
        // Touching at the start while moving away is no hit.
        if (R.m_hitFraction <= 1e-4f && Normal.dot(Delta) >= 0.f)
        {
            return 1.f;
        }
        FBulletHit H;
        H.Body = B->Id;
        H.Time = R.m_hitFraction;
        H.Location = Start + Delta * R.m_hitFraction;
        H.ImpactPoint = R.m_hitPointLocal * ToCm;
        H.ImpactNormal = Normal;
        H.Normal = Normal;
        H.bBlocking = Scene->ResponseFor(*B, *Query) == 2;
        const int Child = R.m_localShapeInfo ? R.m_localShapeInfo->m_triangleIndex : -1;
        if (B->ChildItems.size() == 1)
        {
            H.Item = B->ChildItems[0];
        }
        else if (Child >= 0 && Child < static_cast<int>(B->ChildItems.size()))
        {
            H.Item = B->ChildItems[Child];
        }
        Hits->push_back(H);
        if (!Query->bMulti && H.bBlocking && R.m_hitFraction < m_closestHitFraction)
        {
            m_closestHitFraction = R.m_hitFraction;
        }
        return R.m_hitFraction;
    }
};

bool FBulletScene::Overlap(const FBulletQueryShape& Shape, const btTransform& Pose, const FBulletQuery& Query,
                           bool bAny, std::vector<FBulletHit>& OutHits) const
{
    OutHits.clear();
    std::unique_ptr<btConvexShape> QueryShape = MakeQueryShape(Shape);
    if (Shape.IsLine())
    {
        return false;
    }
    btCollisionObject Object;
    Object.setCollisionShape(QueryShape.get());
    Object.setWorldTransform(ScaleTransform(Pose, ToM));
    FBulletContactCallback Callback;
    Callback.Scene = this;
    Callback.Query = &Query;
    Callback.QueryObject = &Object;
    World->contactTest(&Object, Callback);
    for (const auto& F : Callback.Found)
    {
        if (F.Response == 0)
        {
            continue;
        }
        FBulletHit H;
        H.Body = F.Body->Id;
        H.Time = 0.f;
        H.Item = F.Item;
        H.bBlocking = Query.bObjectQuery || F.Response == 2;
        H.ImpactPoint = F.Point;
        H.Location = Pose.getOrigin();
        H.Normal = F.Normal;
        H.ImpactNormal = F.Normal;
        H.PenetrationDepth = std::max(F.Depth, 0.f);
        OutHits.push_back(H);
        if (bAny)
        {
            break;
        }
    }
    return !OutHits.empty();
}

bool FBulletScene::Sweep(const FBulletQueryShape& Shape, const btQuaternion& Rotation, const btVector3& Start,
                         const btVector3& End, const FBulletQuery& Query, std::vector<FBulletHit>& OutHits) const
{
    OutHits.clear();
    if (Shape.IsLine())
    {
        return LineTrace(Start, End, Query, OutHits);
    }
    std::unique_ptr<btConvexShape> QueryShape = MakeQueryShape(Shape);
    const btVector3 Delta = End - Start;

    // Bodies the shape starts inside are hits at time 0 with the way out.
    std::vector<const FBody*> Skip;
    if (Query.bFindInitialOverlaps)
    {
        btCollisionObject Object;
        Object.setCollisionShape(QueryShape.get());
        Object.setWorldTransform(btTransform(Rotation, Start * ToM));
        FBulletContactCallback Callback;
        Callback.Scene = this;
        Callback.Query = &Query;
        Callback.QueryObject = &Object;
        World->contactTest(&Object, Callback);
        for (const auto& F : Callback.Found)
        {
            if (F.Depth <= PenetrationReport || F.Response == 0)
            {
                continue;
            }
            if (!Query.bMulti && !Query.bObjectQuery && F.Response != 2)
            {
                continue;
            }
            FBulletHit H;
            H.Body = F.Body->Id;
            H.Time = 0.f;
            H.Location = Start;
            H.ImpactPoint = F.Point;
            H.Normal = F.Normal;
            H.ImpactNormal = F.Normal;
            H.bStartPenetrating = true;
            H.PenetrationDepth = F.Depth;
            H.bBlocking = F.Response == 2;
            H.Item = F.Item;
            OutHits.push_back(H);
            Skip.push_back(F.Body);
        }
    }
    if (Delta.length2() >= 1e-8f)
    {
        FBulletSweepCallback Callback;
        Callback.Scene = this;
        Callback.Query = &Query;
        Callback.Skip = &Skip;
        Callback.Start = Start;
        Callback.Delta = Delta;
        Callback.Hits = &OutHits;
        World->convexSweepTest(QueryShape.get(), btTransform(Rotation, Start * ToM), btTransform(Rotation, End * ToM),
                               Callback, 0.f);
    }
    // The shape's own normal at the contact: from the contact to the nearest point of its core.
    for (FBulletHit& H : OutHits)
    {
        if (H.bStartPenetrating)
        {
            continue;
        }
        btVector3 Core = H.Location;
        if (Shape.Kind == EBulletShape::Capsule)
        {
            const btVector3 Axis = btMatrix3x3(Rotation).getColumn(2);
            const float L = std::max(Shape.HalfHeight - Shape.Radius, 0.f);
            const float S = std::clamp((H.ImpactPoint - H.Location).dot(Axis), -L, L);
            Core = H.Location + Axis * S;
        }
        if (Shape.Kind != EBulletShape::Box)
        {
            btVector3 N = Core - H.ImpactPoint;
            if (N.length2() > 1e-8f)
            {
                H.Normal = N.normalized();
            }
        }
    }
    FinishHits(OutHits, Query);
    if (Query.bObjectQuery)
    {
        return !OutHits.empty();
    }
    return std::any_of(OutHits.begin(), OutHits.end(), [](const FBulletHit& H) { return H.bBlocking; });
}

void FBulletScene::QueryBounds(const btVector3& Min, const btVector3& Max, std::vector<FBulletBodyId>& Out) const
{
    struct FCollect : public btBroadphaseAabbCallback
    {
        std::vector<FBulletBodyId>* Out = nullptr;
        bool process(const btBroadphaseProxy* Proxy) override
        {
            const auto* Object = static_cast<const btCollisionObject*>(Proxy->m_clientObject);
            if (const auto* B = static_cast<const FBulletScene::FBody*>(Object->getUserPointer()))
            {
                Out->push_back(B->Id);
            }
            return true;
        }
    } Collect;
    Out.clear();
    Collect.Out = &Out;
    Broadphase->aabbTest(Min * ToM, Max * ToM, Collect);
}
