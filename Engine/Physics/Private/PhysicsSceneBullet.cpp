/*
 * Keeps Bullet bodies in step with the engine's components and answers traces, sweeps and overlaps
 * against them. Components maps each component to its state (kind, body ids, joints, last
 * transform), Bodies maps each body id back to its component and bone, and the two must change
 * together. Creation sorts a component into simple, skeletal or chunks, and that kind decides how
 * it is moved and written back. A step first pushes kinematic bones in, then runs Bullet, then
 * writes simulated motion out under bWritingBack. Queries turn engine parameters into FBulletQuery
 * and map hits back through Bodies.
 */
#include "PhysicsSceneBullet.h"
#include "Core/Check.h"

#include "Physics/BlastMesh.h"
#include "Physics/BlastMeshComponent.h"
#include "Physics/PhysicsAsset.h"

#include "World/Actor.h"
#include "World/BoxComponent.h"
#include "World/CapsuleComponent.h"
#include "World/InstancedStaticMeshComponent.h"
#include "World/PrimitiveComponent.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/SphereComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"

#include "Core/Quat.h"
#include "Core/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The cast to float rounds large coordinates: 16777217 comes out as 16777216. Anything that makes
// the round trip through Bullet returns with float precision.
btVector3 ToBt(const FVector& V)
{
    return btVector3(static_cast<float>(V.X), static_cast<float>(V.Y), static_cast<float>(V.Z));
}
FVector ToF(const btVector3& V)
{
    return FVector(V.x(), V.y(), V.z());
}
// Both sides order the parts X, Y, Z, W, and no axis is swapped or mirrored between the engine and
// Bullet.
btQuaternion ToBt(const FQuat& Q)
{
    return btQuaternion(static_cast<float>(Q.X), static_cast<float>(Q.Y), static_cast<float>(Q.Z),
                        static_cast<float>(Q.W));
}
FQuat ToF(const btQuaternion& Q)
{
    return FQuat(Q.x(), Q.y(), Q.z(), Q.w());
}
// The scale is dropped, because a btTransform holds only a rotation and an origin here. Callers
// that need it hand it over separately, in a description's Scale.
btTransform ToBt(const FTransform& T)
{
    return btTransform(ToBt(T.GetRotation().GetNormalized()), ToBt(T.GetLocation()));
}
// Bullet gives no scale back, so a caller that needs one passes it in; otherwise the result has a
// scale of one.
FTransform ToF(const btTransform& T, const FVector& Scale = FVector::OneVector)
{
    return FTransform(ToF(T.getRotation()), ToF(T.getOrigin()), Scale);
}
btVector3 AbsScale(const FVector& S)
{
    return btVector3(static_cast<float>(std::fabs(S.X)), static_cast<float>(std::fabs(S.Y)),
                     static_cast<float>(std::fabs(S.Z)));
}

// Copies the component's collision settings as raw enum values. The result is a snapshot, so a
// later change on the component reaches its bodies only through UpdateCollisionSettings or a
// rebuild.
FBulletFilter MakeFilter(const UPrimitiveComponent& Component)
{
    FBulletFilter F;
    F.CollisionEnabled = static_cast<std::uint8_t>(Component.GetCollisionEnabled());
    F.ObjectType = static_cast<std::uint8_t>(Component.GetCollisionObjectType());
    F.Responses.fill(0);
    const FCollisionResponseContainer& R = Component.GetCollisionResponseToChannels();
    for (int I = 0; I < ECC_MAX; ++I)
    {
        F.Responses[I] = static_cast<std::uint8_t>(R.EnumArray[I]);
    }
    return F;
}

// Simple collision elements placed by Local (component space, scale included); without elements, the
// hull of Positions when given.
void AppendGeomShapes(const FKAggregateGeom& Geom, const std::vector<FVector3f>* Positions, const FTransform& Local,
                      int32_t Item, std::vector<FBulletShapeDesc>& Out)
{
    // Sizes use the absolute scale, so a mirrored component still gets positive extents. Positions
    // below go through Local itself and keep the sign.
    const FVector S = Local.GetScale3D().GetAbs();
    // Spheres and capsules have to stay round, so they take the smallest axis scale: a radius of
    // 10 under scale (1, 2, 3) stays 10.
    const double MinS = S.GetMin();
    for (const FKBoxElem& E : Geom.BoxElems)
    {
        FBulletShapeDesc D;
        D.Kind = EBulletShape::Box;
        D.HalfExtent = btVector3(static_cast<float>(E.X * 0.5 * S.X), static_cast<float>(E.Y * 0.5 * S.Y),
                                 static_cast<float>(E.Z * 0.5 * S.Z));
        // The element's own rotation is applied first and Local's after it. The centre goes
        // through the whole of Local, scale included.
        D.Local = btTransform(ToBt(Local.GetRotation() * FQuat(E.Rotation)), ToBt(Local.TransformPosition(E.Center)));
        D.Item = Item;
        Out.push_back(D);
    }
    for (const FKSphereElem& E : Geom.SphereElems)
    {
        FBulletShapeDesc D;
        D.Kind = EBulletShape::Sphere;
        D.Radius = static_cast<float>(E.Radius * MinS);
        D.Local = btTransform(btQuaternion::getIdentity(), ToBt(Local.TransformPosition(E.Center)));
        D.Item = Item;
        Out.push_back(D);
    }
    for (const FKSphylElem& E : Geom.SphylElems)
    {
        FBulletShapeDesc D;
        D.Kind = EBulletShape::Capsule;
        D.Radius = static_cast<float>(E.Radius * MinS);
        // Length covers only the straight part, while HalfHeight reaches to the tip of the cap.
        // Length 60 and radius 20 at scale 0.5 give (30 + 20) * 0.5 = 25, with a radius of 10.
        D.HalfHeight = static_cast<float>((E.Length * 0.5 + E.Radius) * MinS);
        D.Local = btTransform(ToBt(Local.GetRotation() * FQuat(E.Rotation)), ToBt(Local.TransformPosition(E.Center)));
        D.Item = Item;
        Out.push_back(D);
    }
    for (const FKConvexElem& E : Geom.ConvexElems)
    {
        FBulletShapeDesc D;
        D.Kind = EBulletShape::Convex;
        for (const FVector& P : E.VertexData)
        {
            // The points themselves are carried into component space, scale included, so the
            // shape's own Local is not set.
            D.Points.push_back(ToBt(Local.TransformPosition(P)));
        }
        D.Item = Item;
        Out.push_back(D);
    }
    // Four points are the fewest that can enclose a volume. Callers that pass no Positions get no
    // shape at all from an empty Geom and must check for that.
    if (Geom.IsEmpty() && Positions && Positions->size() >= 4)
    {
        // No simple collision: the hull of the render geometry.
        FBulletShapeDesc D;
        D.Kind = EBulletShape::Convex;
        D.Points.reserve(Positions->size());
        for (const FVector3f& P : *Positions)
        {
            D.Points.push_back(ToBt(Local.TransformPosition(P.ToDouble())));
        }
        D.Item = Item;
        Out.push_back(D);
    }
}

// Offers the render positions as the fallback, so a static mesh without simple collision still
// collides as one convex hull. Item is stamped on every shape and comes back in query results.
void AppendMeshShapes(const UStaticMesh& Mesh, const FTransform& Local, int32_t Item,
                      std::vector<FBulletShapeDesc>& Out)
{
    AppendGeomShapes(Mesh.AggGeom, &Mesh.Positions, Local, Item, Out);
}
} // namespace

FPhysicsSceneBullet::FPhysicsSceneBullet(float InGravityZ)
{
    Bullet.SetGravityZ(InGravityZ);
}

FPhysicsSceneBullet::~FPhysicsSceneBullet()
{
    for (auto& Pair : Components)
    {
        if (Pair.second.Kind == EKind::Chunks)
        {
            // The weak pointer yields null for a component that is already gone, so only living
            // ones are told to release their bodies.
            if (auto* Blast = dynamic_cast<UBlastMeshComponent*>(Pair.second.Weak.Get()))
            {
                Blast->ReleaseActorBodies();
            }
        }
    }
}

// Null means the component has no physics state. The pointer goes stale once the component is
// destroyed or recreated here, so callers that rebuild must look it up again.
FPhysicsSceneBullet::FComponentState* FPhysicsSceneBullet::FindState(const UPrimitiveComponent* Component)
{
    auto It = Components.find(Component);
    return It == Components.end() ? nullptr : &It->second;
}

const FPhysicsSceneBullet::FComponentState* FPhysicsSceneBullet::FindState(const UPrimitiveComponent* Component) const
{
    auto It = Components.find(Component);
    return It == Components.end() ? nullptr : &It->second;
}

// Fills in what all bodies of a component share. Callers then override what differs: skeletal
// bodies take transform, mass and damping from the bone and the asset, and chunk bodies take their
// own frame and simulate flag.
FBulletBodyDesc FPhysicsSceneBullet::MakeBaseDesc(UPrimitiveComponent* Component, const FComponentState& State) const
{
    const FBodyInstance& BI = Component->BodyInstance;
    FBulletBodyDesc D;
    D.Transform = ToBt(Component->GetComponentTransform());
    D.Filter = MakeFilter(*Component);
    D.bSimulate = BI.bSimulatePhysics;
    D.bGravity = BI.bEnableGravity;
    // Zero stands for no override, the same value SetMassOverrideInKg sends when the override is
    // taken off.
    D.MassKg = BI.bOverrideMass ? BI.MassInKgOverride : 0.f;
    D.LinearDamping = BI.LinearDamping;
    D.AngularDamping = BI.AngularDamping;
    D.MaxDepenetrationVelocity = BI.MaxDepenetrationVelocity;
    D.Surface = BI.SurfaceType;
    // All bodies built from one state carry the same group number.
    D.IgnoreGroup = State.Group;
    D.Owner = Component;
    D.OwnerActor = Component->GetOwner();
    return D;
}

// Builds the state and bodies of a component from scratch. Calling it for a component that already
// has a state replaces that state, with new body ids and a new group, so old handles no longer
// refer to its bodies.
void FPhysicsSceneBullet::CreatePhysicsState(UPrimitiveComponent* Component)
{
    RBL_CHECK(Component);
    if (FindState(Component))
    {
        DestroyPhysicsState(Component);
    }
    // The entry has to exist before any body is made, because CreateChunkBody finds its state
    // through this map.
    FComponentState& State = Components[Component];
    // Tells Step that its cached list of state pointers is out of date.
    ++ComponentsVersion;
    State.Component = Component;
    State.Weak = Component;
    State.Group = NextGroup++;
    State.LastTransform = Component->GetComponentTransform();
    if (auto* Skeletal = dynamic_cast<USkeletalMeshComponent*>(Component))
    {
        State.Kind = EKind::Skeletal;
        CreateSkeletalBodies(Skeletal, State);
    }
    else if (auto* Blast = dynamic_cast<UBlastMeshComponent*>(Component))
    {
        State.Kind = EKind::Chunks;
        // The fragments' bodies are not built here: the component calls back into CreateChunkBody
        // for them.
        Blast->RecreateActorBodies();
    }
    else
    {
        State.Kind = EKind::Simple;
        CreateSimpleBody(Component, State);
    }
}

// Picks shapes by the component's class and makes at most one body. The casts are tried in order
// and the first match wins, with the local bounds as the last resort. Several early returns leave
// the state without a body, which is a normal condition the other methods must allow for.
void FPhysicsSceneBullet::CreateSimpleBody(UPrimitiveComponent* Component, FComponentState& State)
{
    // Without collision a component gets no body (it could not simulate either), so moving and
    // rescaling it (tracers, glass shards, every frame) builds nothing; turning collision on builds
    // it (UpdateCollisionSettings).
    if (Component->GetCollisionEnabledSetting() == ECollisionEnabled::NoCollision)
    {
        return;
    }
    FBulletBodyDesc D = MakeBaseDesc(Component, State);
    const FTransform& World = Component->GetComponentTransform();
    if (auto* Box = dynamic_cast<UBoxComponent*>(Component))
    {
        FBulletShapeDesc S;
        S.Kind = EBulletShape::Box;
        // Box, sphere and capsule report sizes that already include the component's scale, so
        // these branches leave D.Scale alone. Setting it as well would scale them twice.
        S.HalfExtent = AbsScale(Box->GetScaledBoxExtent());
        D.Shapes.push_back(S);
    }
    else if (auto* Sphere = dynamic_cast<USphereComponent*>(Component))
    {
        FBulletShapeDesc S;
        S.Kind = EBulletShape::Sphere;
        S.Radius = std::fabs(Sphere->GetScaledSphereRadius());
        D.Shapes.push_back(S);
    }
    else if (auto* Capsule = dynamic_cast<UCapsuleComponent*>(Component))
    {
        FBulletShapeDesc S;
        S.Kind = EBulletShape::Capsule;
        Capsule->GetScaledCapsuleSize(S.Radius, S.HalfHeight);
        S.Radius = std::fabs(S.Radius);
        // The half height includes the caps, so it cannot be less than the radius. Radius 30 with
        // half height 20 becomes 30, which is a sphere.
        S.HalfHeight = std::max(std::fabs(S.HalfHeight), S.Radius);
        D.Shapes.push_back(S);
    }
    else if (auto* Instanced = dynamic_cast<UInstancedStaticMeshComponent*>(Component))
    {
        const UStaticMesh* Mesh = Instanced->GetStaticMesh();
        if (!Mesh || Instanced->GetInstanceCount() == 0)
        {
            return;
        }
        const std::vector<FTransform>& Instances = Instanced->GetInstanceTransforms();
        for (int32_t I = 0; I < static_cast<int32_t>(Instances.size()); ++I)
        {
            // The instance's index becomes the shape's Item, so a hit on the single shared body
            // still tells which instance was struck.
            AppendMeshShapes(*Mesh, Instances[I], I, D.Shapes);
        }
        // The shapes are in component space and hold only the instance's own scale; the
        // component's scale is added through the body.
        D.Scale = ToBt(World.GetScale3D());
    }
    else if (auto* MeshComponent = dynamic_cast<UStaticMeshComponent*>(Component))
    {
        const UStaticMesh* Mesh = MeshComponent->GetStaticMesh();
        if (!Mesh)
        {
            return;
        }
        // Item -1 means no particular part of the component.
        AppendMeshShapes(*Mesh, FTransform::Identity, -1, D.Shapes);
        D.Scale = ToBt(World.GetScale3D());
    }
    else if (FKAggregateGeom Geom; Component->GetSimpleCollision(Geom))
    {
        AppendGeomShapes(Geom, nullptr, FTransform::Identity, -1, D.Shapes);
        D.Scale = ToBt(World.GetScale3D());
    }
    else
    {
        // Any other primitive collides as the box of its local bounds.
        const FBoxSphereBounds Bounds = Component->CalcLocalBounds();
        const FVector Extent = Bounds.BoxExtent;
        // Bounds with no size on any axis give nothing to collide with. One positive axis is
        // enough to go on.
        if (Extent.X <= 0.0 && Extent.Y <= 0.0 && Extent.Z <= 0.0)
        {
            return;
        }
        FBulletShapeDesc S;
        S.Kind = EBulletShape::Box;
        // A flat component keeps a little thickness: extents (50, 50, 0) become (50, 50, 0.01).
        S.HalfExtent =
            btVector3(static_cast<float>(std::max(Extent.X, 0.01)), static_cast<float>(std::max(Extent.Y, 0.01)),
                      static_cast<float>(std::max(Extent.Z, 0.01)));
        S.Local.setOrigin(ToBt(Bounds.Origin));
        D.Shapes.push_back(S);
        D.Scale = ToBt(World.GetScale3D());
    }
    // Reached with no shapes when, for example, a mesh has no simple collision and fewer than four
    // vertices.
    if (D.Shapes.empty())
    {
        return;
    }
    const FBulletBodyId Id = Bullet.CreateBody(D);
    State.Bodies.push_back(Id);
    FBodyInfo Info;
    Info.Component = Component;
    // Each id in State.Bodies needs an entry here: FindBody uses Bodies.at, which throws when one
    // is missing.
    Bodies[Id] = Info;
}

// Makes one body for each asset body whose bone exists in the mesh, placed at the bone's current
// pose, and then joins them by the asset's constraints. Without an asset or a mesh the state stays
// empty.
void FPhysicsSceneBullet::CreateSkeletalBodies(USkeletalMeshComponent* Component, FComponentState& State)
{
    const UPhysicsAsset* Asset = Component->GetPhysicsAsset();
    const USkeletalMesh* Mesh = Component->GetSkeletalMeshAsset();
    if (!Asset || !Mesh)
    {
        return;
    }
    const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
    const FVector Scale = Component->GetComponentTransform().GetScale3D();
    struct FMade
    {
        int32_t BoneIndex;
        FBulletBodyId Id;
    };
    std::vector<FMade> Made;
    for (const FPhysicsAssetBody& Body : Asset->Bodies)
    {
        // A physics asset may name bones this mesh lacks; those bodies are left out, and so are
        // the constraints that need them.
        const int32_t BoneIndex = Skeleton.FindBoneIndex(Body.BoneName);
        if (BoneIndex < 0)
        {
            continue;
        }
        FBulletBodyDesc D = MakeBaseDesc(Component, State);
        const FTransform BoneWorld = Component->GetBoneTransform(BoneIndex);
        D.Transform = btTransform(ToBt(BoneWorld.GetRotation().GetNormalized()), ToBt(BoneWorld.GetLocation()));
        D.Scale = ToBt(Scale);
        // Mass and damping come from the asset body, replacing the component-wide values set by
        // MakeBaseDesc. A component's mass override would otherwise be given to every bone.
        D.MassKg = Body.MassKg;
        D.LinearDamping = Body.LinearDamping;
        D.AngularDamping = Body.AngularDamping;
        D.BoneName = Body.BoneName.ToString();
        D.BoneIndex = BoneIndex;
        AppendGeomShapes(Body.AggGeom, nullptr, FTransform::Identity, -1, D.Shapes);
        if (D.Shapes.empty())
        {
            continue;
        }
        Made.push_back({BoneIndex, Bullet.CreateBody(D)});
    }
    // Sorting by bone index puts the root-most body first. WriteBack moves the component by
    // State.Bodies[0], and FindBody returns it when no bone is named.
    std::sort(Made.begin(), Made.end(), [](const FMade& A, const FMade& B) { return A.BoneIndex < B.BoneIndex; });
    if (!Made.empty())
    {
        // Takes a point from component space into the root-most bone's space at the reference
        // pose. WriteBack uses it to work out where the component stands from where that body is.
        State.RootRefInverse = Skeleton.ComputeComponentSpaceRefPose()[Made[0].BoneIndex].Inverse();
    }
    for (const FMade& M : Made)
    {
        State.Bodies.push_back(M.Id);
        FBodyInfo Info;
        Info.Component = Component;
        Info.BoneIndex = M.BoneIndex;
        Info.BoneName = Skeleton.GetBoneName(M.BoneIndex);
        // A simulating component starts fully driven by physics. Otherwise weight 0 lets
        // SyncKinematicBones move the bodies with the animation.
        Info.BlendWeight = Component->BodyInstance.bSimulatePhysics ? 1.f : 0.f;
        Bodies[M.Id] = Info;
    }

    // Joints in the reference pose: each frame given in the child bone's space, carried into the
    // parent bone's space through the reference pose, so limits centre on it whatever the current pose.
    const std::vector<FTransform> RefCS = Skeleton.ComputeComponentSpaceRefPose();
    // Returns 0 for no body. A bone unknown to the skeleton has index -1, which no entry in Made
    // can have, so it also gives 0.
    auto BodyOfBone = [&](FName Bone) -> FBulletBodyId
    {
        const int32_t Index = Skeleton.FindBoneIndex(Bone);
        for (const FMade& M : Made)
        {
            if (M.BoneIndex == Index)
            {
                return M.Id;
            }
        }
        return 0;
    };
    // Works the component's scale into the location and leaves a scale of one, since joint frames
    // have no scale. At scale 2 a bone at (0, 0, 50) becomes (0, 0, 100).
    auto Unscaled = [&](const FTransform& T)
    { return FTransform(T.GetRotation(), T.GetLocation() * Scale, FVector::OneVector); };
    for (const FPhysicsAssetConstraint& C : Asset->Constraints)
    {
        const FBulletBodyId ChildId = BodyOfBone(C.ChildBone);
        const FBulletBodyId ParentId = BodyOfBone(C.ParentBone);
        // Both bodies exist past this point, so both bone names are in the skeleton and the RefCS
        // lookups below cannot use index -1.
        if (!ChildId || !ParentId)
        {
            continue;
        }
        const FTransform ChildRef = Unscaled(RefCS[Skeleton.FindBoneIndex(C.ChildBone)]);
        const FTransform ParentRef = Unscaled(RefCS[Skeleton.FindBoneIndex(C.ParentBone)]);
        const FTransform FrameInChild(C.FrameInChild.GetRotation(), C.FrameInChild.GetLocation() * Scale);
        // The left transform is applied first, so this is the joint in component space. With
        // unrotated bones, a parent at height 100, a child at 140 and the joint at the child's
        // origin, JointCS is at 140 and FrameInParent at 40.
        const FTransform JointCS = FrameInChild * ChildRef;
        const FTransform FrameInParent = JointCS.GetRelativeTransform(ParentRef);
        FBulletJointDesc J;
        J.Parent = ParentId;
        J.Child = ChildId;
        J.FrameInParent = ToBt(FrameInParent);
        J.FrameInChild = ToBt(FrameInChild);
        const float D2R = static_cast<float>(FMath::PI / 180.0);
        // The asset's limits are in degrees and are turned into radians, so 90 becomes about
        // 1.571.
        J.AngularLower = ToBt(C.AngularLower) * D2R;
        J.AngularUpper = ToBt(C.AngularUpper) * D2R;
        State.Joints.push_back(Bullet.CreateJoint(J));
    }
}

// Empties the state but leaves its entry in Components; DestroyPhysicsState removes that.
void FPhysicsSceneBullet::DestroyBodies(FComponentState& State)
{
    // Joints go first, because a Bullet constraint refers to the two bodies it connects and must
    // not outlive them.
    for (FBulletJointId J : State.Joints)
    {
        Bullet.DestroyJoint(J);
    }
    State.Joints.clear();
    for (FBulletBodyId Id : State.Bodies)
    {
        Bullet.DestroyBody(Id);
        Bodies.erase(Id);
    }
    State.Bodies.clear();
}

// Does nothing for a component without a state, so a second call is harmless.
void FPhysicsSceneBullet::DestroyPhysicsState(UPrimitiveComponent* Component)
{
    FComponentState* State = FindState(Component);
    if (!State)
    {
        return;
    }
    // The fragments are released while the state is still in the map, since DestroyChunkBody looks
    // it up. DestroyBodies then removes whatever is left.
    if (State->Kind == EKind::Chunks)
    {
        if (auto* Blast = dynamic_cast<UBlastMeshComponent*>(Component))
        {
            Blast->ReleaseActorBodies();
        }
    }
    DestroyBodies(*State);
    // State points into this map and must not be used after the erase.
    Components.erase(Component);
    ++ComponentsVersion;
}

// Rebuilds the bodies for a new shape or scale by destroying and creating the whole physics state.
// Body ids change, so motion is saved by bone name and given back to the new bodies.
void FPhysicsSceneBullet::UpdatePhysicsShape(UPrimitiveComponent* Component)
{
    FComponentState* State = FindState(Component);
    if (!State)
    {
        return;
    }
    if (State->Kind == EKind::Chunks)
    {
        return; // the fragments keep the asset's shapes
    }
    // Keep the motion of simulated bodies across the rebuild.
    struct FMotion
    {
        FName Bone;
        btTransform Frame;
        btVector3 V, W;
        bool bSim;
        float Weight;
    };
    // Everything is copied by value before the rebuild, because the old ids and Bodies entries are
    // gone afterwards.
    std::vector<FMotion> Kept;
    for (FBulletBodyId Id : State->Bodies)
    {
        const FBodyInfo& Info = Bodies[Id];
        Kept.push_back({Info.BoneName, Bullet.GetTransform(Id), Bullet.GetLinearVelocity(Id),
                        Bullet.GetAngularVelocity(Id), Bullet.IsSimulating(Id), Info.BlendWeight});
    }
    CreatePhysicsState(Component);
    // The rebuild erased the old entry and made a new one, so the earlier pointer cannot be used.
    State = FindState(Component);
    for (FBulletBodyId Id : State->Bodies)
    {
        FBodyInfo& Info = Bodies[Id];
        for (const FMotion& M : Kept)
        {
            // Only a body that simulated before and still does gets its old motion back; the
            // others stay where the rebuild put them. A simple component's single body has no bone
            // name set, so it matches itself.
            if (M.Bone == Info.BoneName && M.bSim && Bullet.IsSimulating(Id))
            {
                Bullet.SetTransform(Id, M.Frame);
                Bullet.SetLinearVelocity(Id, M.V);
                Bullet.SetAngularVelocity(Id, M.W);
                Info.BlendWeight = M.Weight;
            }
        }
    }
}

// Pushes changed collision settings to the existing bodies without a rebuild, so their motion is
// untouched.
void FPhysicsSceneBullet::UpdateCollisionSettings(UPrimitiveComponent* Component)
{
    FComponentState* State = FindState(Component);
    if (!State)
    {
        return;
    }
    if (State->Bodies.empty() && State->Kind == EKind::Simple &&
        Component->GetCollisionEnabledSetting() != ECollisionEnabled::NoCollision)
    {
        UpdatePhysicsShape(Component); // a component that had no collision gets its body now
        return;
    }
    // Turning collision off does not remove a body that exists; it only gets the new filter.
    const FBulletFilter Filter = MakeFilter(*Component);
    for (FBulletBodyId Id : State->Bodies)
    {
        Bullet.SetFilter(Id, Filter);
    }
}

// Carries a move of the component over to its bodies. A change of scale forces a rebuild;
// otherwise the kind and the teleport mode decide which bodies follow. LastTransform must keep the
// old placing until the end, because TeleportBodies measures the move against it.
void FPhysicsSceneBullet::UpdateBodyTransform(UPrimitiveComponent* Component, ETeleportType Teleport)
{
    // WriteBack is placing the component where its body already is. Following that move would send
    // the rounded result back into Bullet.
    if (bWritingBack)
    {
        return;
    }
    FComponentState* State = FindState(Component);
    if (!State)
    {
        return;
    }
    const FTransform& World = Component->GetComponentTransform();
    if (State->Kind == EKind::Simple && State->Bodies.empty())
    {
        State->LastTransform = World; // no body to move or reshape
        return;
    }
    // The small tolerance keeps rounding in the scale from causing a rebuild on every move. Chunks
    // are left out because UpdatePhysicsShape does nothing for them.
    if (!World.GetScale3D().Equals(State->LastTransform.GetScale3D(), 1e-6) && State->Kind != EKind::Chunks)
    {
        // A new scale changes the shapes themselves.
        UpdatePhysicsShape(Component);
        // UpdatePhysicsShape replaced the map entry, so the state must be fetched again.
        State = FindState(Component);
        State->LastTransform = World;
        return;
    }
    switch (State->Kind)
    {
    case EKind::Simple:
        for (FBulletBodyId Id : State->Bodies)
        {
            // A simulating body is moved by physics, so an ordinary move of the component does not
            // drag it along. Any teleport does.
            if (Bullet.IsSimulating(Id) && Teleport == ETeleportType::None)
            {
                continue;
            }
            Bullet.SetTransform(Id, ToBt(World));
            // Only ResetPhysics stops the body; the other teleport modes let it carry on at its
            // present velocity.
            if (Teleport == ETeleportType::ResetPhysics)
            {
                Bullet.SetLinearVelocity(Id, btVector3(0, 0, 0));
                Bullet.SetAngularVelocity(Id, btVector3(0, 0, 0));
            }
        }
        break;
    case EKind::Skeletal:
        if (Teleport != ETeleportType::None)
        {
            // Moves every body rigidly with the component, simulated ones included. The sync below
            // then puts the kinematic bones exactly on the current pose.
            TeleportBodies(Component, World);
        }
        SyncKinematicBones(*State, nullptr);
        break;
    case EKind::Chunks:
        // Fragments still joined to the component follow it; freed fragments fly on.
        if (Teleport != ETeleportType::None)
        {
            TeleportBodies(Component, World);
            break;
        }
        for (FBulletBodyId Id : State->Bodies)
        {
            // Only fragments that do not simulate take the component's transform; a teleport,
            // handled above, moves the simulating ones too.
            if (!Bullet.IsSimulating(Id))
            {
                Bullet.SetTransform(Id, ToBt(World));
            }
        }
        break;
    }
    State->LastTransform = World;
}

// Puts kinematic bodies on their animated bones. With OutReads it also records what each body was
// like at that moment. State must be skeletal, because the component is cast without a check.
void FPhysicsSceneBullet::SyncKinematicBones(FComponentState& State, std::vector<FBodyRead>* OutReads)
{
    auto* Skeletal = static_cast<USkeletalMeshComponent*>(State.Component);
    for (FBulletBodyId Id : State.Bodies)
    {
        const auto It = Bodies.find(Id);
        const bool bSimulating = Bullet.IsSimulating(Id);
        // One record is added for every body, before the test that may skip it. WriteBack pairs
        // Reads[B] with State.Bodies[B], so skipping a record would shift all later ones.
        if (OutReads)
        {
            OutReads->push_back({It == Bodies.end() ? -1 : It->second.BoneIndex,
                                 It == Bodies.end() ? 0.f : It->second.BlendWeight, It != Bodies.end(), bSimulating});
        }
        if (bSimulating || It == Bodies.end() || It->second.BlendWeight > 0.f)
        {
            continue; // simulated, or held where it was put
        }
        // The bone is read in world space, since Bullet's bodies live there.
        const FTransform Bone = Skeletal->GetBoneTransform(It->second.BoneIndex);
        Bullet.SetTransform(Id, btTransform(ToBt(Bone.GetRotation().GetNormalized()), ToBt(Bone.GetLocation())));
    }
}

// Runs in three passes over the same components: sync kinematic bones in, step Bullet, write
// results out. All syncing is done before the one Bullet step, so every body enters it with an
// up-to-date placing.
void FPhysicsSceneBullet::Step(float DeltaSeconds)
{
    // Each live component once, in the map's order; a skeletal one's bodies are read as its kinematic
    // bones are synced, and the write-back uses those reads (nothing in the step changes them).
    if (CandidatesVersion != ComponentsVersion || CandidatesSimulation != Bullet.GetSimulationVersion())
    {
        // Static and chunk components have nothing to write back.
        StepCandidates.clear();
        // Walks all components only when one was created or destroyed, or when Bullet's simulation
        // version moved. In other steps the saved list is used, so static components cost nothing.
        for (auto& Pair : Components)
        {
            FComponentState& State = Pair.second;
            const bool bSimulating = std::any_of(State.Bodies.begin(), State.Bodies.end(),
                                                 [this](FBulletBodyId Id) { return Bullet.IsSimulating(Id); });
            // Skeletal components are kept even when nothing simulates, because their kinematic
            // bodies must follow the animation.
            if (State.Kind == EKind::Skeletal || (State.Kind == EKind::Simple && bSimulating))
            {
                StepCandidates.push_back(&State);
            }
        }
        // Records the versions this list was built for. The pointers in StepCandidates stay usable
        // only while ComponentsVersion is unchanged.
        CandidatesVersion = ComponentsVersion;
        CandidatesSimulation = Bullet.GetSimulationVersion();
    }
    StepStates.clear();
    StepReads.clear();
    for (FComponentState* Candidate : StepCandidates)
    {
        FComponentState& State = *Candidate;
        // Passes over a component that has gone away while its state is still in the map.
        if (!State.Weak.IsValid())
        {
            continue;
        }
        // Remembers where this component's records start in the shared list. Two skeletal
        // components with 15 and 10 bodies get 0 and 15. A simple component adds no records and
        // never reads its start.
        StepStates.push_back({&State, StepReads.size()});
        if (State.Kind == EKind::Skeletal)
        {
            SyncKinematicBones(State, &StepReads);
        }
    }
    Bullet.Step(DeltaSeconds);
    // While this is set, UpdateBodyTransform ignores the moves made by WriteBack.
    bWritingBack = true;
    for (const FStepState& S : StepStates)
    {
        // An offset is stored rather than a pointer, because StepReads may reallocate while it is
        // being filled; data() is taken only now that it is complete.
        WriteBack(*S.State, StepReads.data() + S.FirstRead);
    }
    bWritingBack = false;
}

// Brings Bullet's result back to the component. A simple component just takes its body's placing.
// A skeletal one first follows its root-most body, and then gets a new pose built bone by bone
// from the parents down, mixing physics and animation by weight.
void FPhysicsSceneBullet::WriteBack(FComponentState& State, const FBodyRead* Reads)
{
    UPrimitiveComponent* Component = State.Component;
    if (State.Kind == EKind::Simple)
    {
        // The saved list may hold this component although its body no longer simulates, so that is
        // tested again.
        if (State.Bodies.size() == 1 && Bullet.IsSimulating(State.Bodies[0]))
        {
            const btTransform T = Bullet.GetTransform(State.Bodies[0]);
            Component->SetWorldLocationAndRotation(ToF(T.getOrigin()), ToF(T.getRotation()), false, nullptr,
                                                   ETeleportType::None);
            // Read back from the component, so the saved value is what it actually holds after the
            // move.
            State.LastTransform = Component->GetComponentTransform();
        }
        return;
    }
    if (State.Kind != EKind::Skeletal || State.Bodies.empty())
    {
        return;
    }
    auto* Skeletal = static_cast<USkeletalMeshComponent*>(Component);
    const USkeletalMesh* Mesh = Skeletal->GetSkeletalMeshAsset();
    if (!Mesh)
    {
        return;
    }
    const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
    const int32_t Count = Skeleton.GetNum();
    // Each body's weight, once: the bones' weights and bodies.
    std::vector<float>& Weight = ScratchWeight;
    std::vector<FBulletBodyId>& BodyOfBone = ScratchBodyOfBone;
    // Bones without a body keep weight 0 and id 0. The scratch arrays are reused from call to
    // call, so both must be reset in full here.
    Weight.assign(Count, 0.f);
    BodyOfBone.assign(Count, 0);
    bool bAny = false;
    bool bAllAsleep = true;
    float RootWeight = 0.f;
    bool bRootSimulating = false;
    for (std::size_t B = 0; B < State.Bodies.size(); ++B)
    {
        const FBulletBodyId Id = State.Bodies[B];
        const FBodyRead& Read = Reads[B];
        const bool bSimulating = Read.bSimulating;
        // A body without a Bodies entry counts for nothing. A simulating one counts fully unless
        // the component blends physics. In all other cases the stored weight applies, so a body
        // held still at weight 0.5 pulls its bone halfway.
        const float W = !Read.bKnown ? 0.f : bSimulating && !Skeletal->bBlendPhysics ? 1.f : Read.BlendWeight;
        // Bodies are sorted by bone index, so the first one is the root-most.
        if (B == 0)
        {
            RootWeight = W;
            bRootSimulating = bSimulating;
        }
        const int32_t Bone = Read.Bone;
        if (Bone >= 0 && Bone < Count)
        {
            Weight[Bone] = W;
            BodyOfBone[Bone] = Id;
        }
        if (W > 0.f)
        {
            bAny = true;
            // A weighted body that does not simulate makes this false, so a component with a held
            // body is written in every step.
            bAllAsleep = bAllAsleep && bSimulating && !Bullet.IsAwake(Id);
        }
    }
    // No body has any weight, so the animated pose stands as it is.
    if (!bAny)
    {
        return;
    }
    // Nothing to do while the weighted bodies sleep, the component stands still and nobody has
    // written another pose since ours.
    // Bit for bit (a zero of the other sign only costs a fresh start).
    static_assert(sizeof(FTransform) == 10 * sizeof(double), "FTransform is ten doubles");
    // Comparing raw bytes works only when the struct has no padding, whose content is undefined;
    // the size check above ensures that. An equal length is tested first, so memcmp stays inside
    // both arrays.
    const auto SamePose = [](const std::vector<FTransform>& A, const std::vector<FTransform>& B)
    { return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(FTransform)) == 0; };
    // All three tests are needed: a moved component or a fresh animation pose calls for new bone
    // transforms even when every body sleeps.
    if (bAllAsleep && Component->GetComponentTransform().Equals(State.LastTransform, 0.0) &&
        SamePose(Skeletal->GetComponentSpaceTransforms(), State.WrittenPose))
    {
        return;
    }
    const FVector Scale = Component->GetComponentTransform().GetScale3D();

    // The component follows its root-most body while that body simulates.
    const FBulletBodyId Root = State.Bodies[0];
    // At partial weight the component stays under the game's control and only the bones are
    // blended.
    if (bRootSimulating && RootWeight >= 1.f)
    {
        const FTransform RootWorld = ToF(Bullet.GetTransform(Root), Scale);
        // Read left to right: from component space to the root bone at its reference pose, then to
        // where the body is. Placed so, the component has its root bone in the reference pose
        // exactly on the body.
        const FTransform NewComponent = State.RootRefInverse * RootWorld;
        Component->SetWorldTransform(
            FTransform(NewComponent.GetRotation().GetNormalized(), NewComponent.GetLocation(), Scale), false, nullptr,
            ETeleportType::None);
    }

    // Read again after the move above, because body transforms are turned into component space
    // against the new placing.
    const FTransform ComponentWorld = Component->GetComponentTransform();
    const std::vector<FTransform>& Anim = Skeletal->GetComponentSpaceTransforms();
    // The loop below reads Anim by bone index and needs one entry for each bone.
    if (static_cast<int32_t>(Anim.size()) != Count)
    {
        return;
    }
    // Bones without a weighted body keep their animated offset from the parent. While the pose is the
    // one written last, those offsets are the ones worked out then.
    if (State.LocalPose.size() != static_cast<std::size_t>(Count) || !SamePose(Anim, State.WrittenPose))
    {
        // The pose is not our own last output, so the kept offsets are dropped and taken again
        // from it as bones need them. Reworking them from our own output in each step would let
        // rounding errors build up.
        State.LocalPose.assign(Count, FTransform::Identity);
        State.LocalValid.assign(Count, 0);
    }
    const FQuat ComponentInverse = ComponentWorld.GetRotation().Inverse();
    // Blend in parent space, top-down (every bone is set below, after its parent), so bones without a
    // body ride along with whatever the physics does above them. A fully weighted body sets its bone
    // directly.
    std::vector<FTransform>& Pose = ScratchPose;
    // Old values remain after the resize. That is harmless, since every bone is written before a
    // child reads it.
    Pose.resize(Count);
    for (int32_t I = 0; I < Count; ++I)
    {
        const int32_t Parent = Skeleton.GetParentIndex(I);
        // Requires parents to come before their children in the skeleton's order. A root has no
        // parent and uses the identity.
        const FTransform& ParentNew = Parent >= 0 ? Pose[Parent] : FTransform::Identity;
        if (Weight[I] > 0.f)
        {
            // Physics drives this bone now, so a kept offset would be out of date. When its weight
            // drops to 0, the offset is taken afresh from the pose at that time.
            State.LocalValid[I] = 0;
            const btTransform B = Bullet.GetTransform(BodyOfBone[I]);
            FTransform PhysCS;
            // Body transforms are in world space and the pose is in component space; this removes
            // the component's rotation, and the next line its full transform.
            PhysCS.SetRotation((ComponentInverse * ToF(B.getRotation())).GetNormalized());
            PhysCS.SetLocation(ComponentWorld.InverseTransformPosition(ToF(B.getOrigin())));
            // Physics knows nothing of bone scale, so the animated one is kept.
            PhysCS.SetScale3D(Anim[I].GetScale3D());
            // With full weight and an unscaled parent, going through the parent's space and back
            // would give the same transform apart from rounding, so the detour is skipped.
            if (Weight[I] >= 1.f && (Parent < 0 || ParentNew.GetScale3D() == FVector::OneVector))
            {
                Pose[I] = PhysCS;
                continue;
            }
            // The animated offset is measured from the animated parent and the physical one from
            // the parent's new pose. Blending offsets instead of component-space places keeps the
            // bone attached to a parent that physics has moved.
            const FTransform AnimLocal = Parent >= 0 ? Anim[I].GetRelativeTransform(Anim[Parent]) : Anim[I];
            const FTransform PhysLocal = Parent >= 0 ? PhysCS.GetRelativeTransform(ParentNew) : PhysCS;
            // At full weight the animation has no part in it, so no blend is made. This case is
            // reached when the parent is scaled.
            const FTransform Local =
                Weight[I] >= 1.f ? PhysLocal : FTransform::BlendTransforms(AnimLocal, PhysLocal, Weight[I]);
            Pose[I] = Parent >= 0 ? Local * ParentNew : Local;
            continue;
        }
        if (!State.LocalValid[I])
        {
            // Worked out once and used until the pose changes or a body takes over this bone.
            State.LocalPose[I] = Parent >= 0 ? Anim[I].GetRelativeTransform(Anim[Parent]) : Anim[I];
            State.LocalValid[I] = 1;
        }
        Pose[I] = Parent >= 0 ? State.LocalPose[I] * ParentNew : State.LocalPose[I];
    }
    Skeletal->SetComponentSpaceTransforms(Pose);
    // Stored as the component returns it, not as Pose was computed, so the byte comparison in the
    // next step still matches if the setter altered a value.
    State.WrittenPose = Skeletal->GetComponentSpaceTransforms();
    // Includes the move made above; otherwise the next step would take our own move for someone
    // else's and do the work again.
    State.LastTransform = Component->GetComponentTransform();
}

// ---------------------------------------------------------------------------------------------------
// Queries

FBulletQuery FPhysicsSceneBullet::MakeChannelQuery(ECollisionChannel Channel, const FCollisionQueryParams& Params,
                                                   const FCollisionResponseParams& ResponseParams, bool bMulti) const
{
    // Builds the query used by every channel test. The ignored components and actors are passed as
    // pointers, matching the Owner and OwnerActor that MakeBaseDesc puts on each body.
    FBulletQuery Q;
    Q.Channel = static_cast<std::uint8_t>(Channel);
    Q.QueryResponses.fill(2);
    for (int I = 0; I < ECC_MAX; ++I)
    {
        // The caller's response to each channel replaces the fill value above.
        Q.QueryResponses[I] = static_cast<std::uint8_t>(ResponseParams.CollisionResponse.EnumArray[I]);
    }
    Q.bMulti = bMulti;
    Q.bFindInitialOverlaps = Params.bFindInitialOverlaps;
    Q.bIgnoreTouches = Params.bIgnoreTouches;
    Q.bIgnoreBlocks = Params.bIgnoreBlocks;
    for (const UPrimitiveComponent* C : Params.GetIgnoredComponents())
    {
        Q.IgnoredOwners.push_back(C);
    }
    for (const AActor* A : Params.GetIgnoredActors())
    {
        Q.IgnoredActors.push_back(A);
    }
    return Q;
}

FBulletQuery FPhysicsSceneBullet::MakeObjectQuery(const FCollisionObjectQueryParams& ObjectParams,
                                                  const FCollisionQueryParams& Params, bool bMulti) const
{
    // Reuses the channel query for the flags and ignore lists. The channel named here is only a
    // placeholder argument, as the two fields below turn it into a query by object type.
    FBulletQuery Q = MakeChannelQuery(ECC_WorldStatic, Params, FCollisionResponseParams::DefaultResponseParam, bMulti);
    Q.bObjectQuery = true;
    Q.ObjectTypeMask = ObjectParams.ObjectTypesToQuery;
    return Q;
}

// Turns one Bullet hit into an engine result. What the hit itself lacks, such as the component,
// actor and bone, is looked up in Bodies by id.
void FPhysicsSceneBullet::FillHit(const FBulletHit& Hit, const FVector& Start, const FVector& End,
                                  FHitResult& Out) const
{
    // Starts from a fresh result for this trace, so nothing from an earlier use of Out remains.
    Out = FHitResult(Start, End);
    Out.bBlockingHit = Hit.bBlocking;
    Out.bStartPenetrating = Hit.bStartPenetrating;
    Out.Time = Hit.Time;
    Out.Location = ToF(Hit.Location);
    // Measured to Location, not to ImpactPoint.
    Out.Distance = static_cast<float>((Out.Location - Start).Size());
    Out.ImpactPoint = ToF(Hit.ImpactPoint);
    Out.Normal = ToF(Hit.Normal);
    Out.ImpactNormal = ToF(Hit.ImpactNormal);
    Out.PenetrationDepth = Hit.PenetrationDepth;
    Out.Item = Hit.Item;
    Out.SurfaceType = Bullet.GetSurface(Hit.Body);
    auto It = Bodies.find(Hit.Body);
    // A body without an entry leaves the component, actor and bone at their defaults, while the
    // geometry of the hit is still reported.
    if (It != Bodies.end())
    {
        Out.BoneName = It->second.BoneName;
        Out.Component = It->second.Component;
        Out.Actor = It->second.Component ? It->second.Component->GetOwner() : nullptr;
        // Item normally comes from the shape: an instance index or a chunk index. Only when the
        // shape gave none does the fragment's actor index take its place.
        if (It->second.ActorIndex >= 0 && Out.Item < 0)
        {
            Out.Item = It->second.ActorIndex;
        }
    }
}

// Replaces the content of Out and keeps the hits in the order Bullet gave them, which the single
// traces rely on when they take the first.
void FPhysicsSceneBullet::ToHitResults(const std::vector<FBulletHit>& Hits, const FVector& Start, const FVector& End,
                                       const FCollisionQueryParams& Params, std::vector<FHitResult>& Out) const
{
    (void)Params;
    Out.clear();
    Out.reserve(Hits.size());
    for (const FBulletHit& H : Hits)
    {
        FHitResult R;
        FillHit(H, Start, End, R);
        Out.push_back(R);
    }
}

// The overlap counterpart of FillHit, with the same rule for the item: the shape's own index
// first, the fragment's actor index otherwise.
void FPhysicsSceneBullet::ToOverlapResults(const std::vector<FBulletHit>& Hits, const FCollisionQueryParams& Params,
                                           std::vector<FOverlapResult>& Out) const
{
    (void)Params;
    Out.clear();
    for (const FBulletHit& H : Hits)
    {
        FOverlapResult R;
        R.bBlockingHit = H.bBlocking;
        R.ItemIndex = H.Item;
        auto It = Bodies.find(H.Body);
        if (It != Bodies.end())
        {
            R.Component = It->second.Component;
            R.Actor = It->second.Component ? It->second.Component->GetOwner() : nullptr;
            R.BoneName = It->second.BoneName;
            if (It->second.ActorIndex >= 0 && R.ItemIndex < 0)
            {
                R.ItemIndex = It->second.ActorIndex;
            }
        }
        Out.push_back(R);
    }
}

namespace
{
// Turns an engine shape into a Bullet query shape. Negative sizes are made positive, and a
// capsule's half height is raised to at least its radius, as in CreateSimpleBody.
FBulletQueryShape ToQueryShape(const FCollisionShape& Shape)
{
    FBulletQueryShape S;
    switch (Shape.ShapeType)
    {
    case FCollisionShape::EType::Box:
        S.Kind = EBulletShape::Box;
        S.HalfExtent = AbsScale(Shape.HalfExtent);
        break;
    case FCollisionShape::EType::Sphere:
        S.Kind = EBulletShape::Sphere;
        S.Radius = std::fabs(Shape.Radius);
        break;
    case FCollisionShape::EType::Capsule:
        S.Kind = EBulletShape::Capsule;
        S.Radius = std::fabs(Shape.Radius);
        S.HalfHeight = std::max(std::fabs(Shape.HalfHeight), S.Radius);
        break;
    // Trace sends lines elsewhere, but the overlap functions come straight here, so a line needs
    // an answer too: a sphere of radius 0, which is a point.
    case FCollisionShape::EType::Line:
        S.Kind = EBulletShape::Sphere;
        S.Radius = 0.f;
        break;
    }
    return S;
}
} // namespace

// All line traces and sweeps end up here. The result is the one Bullet returns, which is not the
// same as OutHits being non-empty.
bool FPhysicsSceneBullet::Trace(std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                                const FQuat& Rot, const FCollisionShape* Shape, const FBulletQuery& Query,
                                const FCollisionQueryParams& Params) const
{
    // Kept for each thread, so repeated queries reuse the memory and two threads never share a
    // buffer.
    thread_local std::vector<FBulletHit> Hits;
    bool bResult;
    // A shape without size is traced as a ray, and Rot then has no effect.
    if (!Shape || Shape->IsLine() || Shape->IsNearlyZero())
    {
        bResult = Bullet.LineTrace(ToBt(Start), ToBt(End), Query, Hits);
    }
    else
    {
        bResult = Bullet.Sweep(ToQueryShape(*Shape), ToBt(Rot.GetNormalized()), ToBt(Start), ToBt(End), Query, Hits);
    }
    ToHitResults(Hits, Start, End, Params, OutHits);
    return bResult;
}

bool FPhysicsSceneBullet::LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                                   ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                                                   const FCollisionResponseParams& ResponseParams) const
{
    // Not the same buffer as the one in Trace, which is read while this one is being filled.
    thread_local std::vector<FHitResult> Hits;
    const bool bHit = Trace(Hits, Start, End, FQuat::Identity, nullptr,
                            MakeChannelQuery(TraceChannel, Params, ResponseParams, false), Params);
    // Without a hit the caller gets a fresh result for the segment, never one left over from an
    // earlier trace.
    OutHit = bHit && !Hits.empty() ? Hits[0] : FHitResult(Start, End);
    return bHit;
}

bool FPhysicsSceneBullet::LineTraceMultiByChannel(std::vector<FHitResult>& OutHits, const FVector& Start,
                                                  const FVector& End, ECollisionChannel TraceChannel,
                                                  const FCollisionQueryParams& Params,
                                                  const FCollisionResponseParams& ResponseParams) const
{
    return Trace(OutHits, Start, End, FQuat::Identity, nullptr,
                 MakeChannelQuery(TraceChannel, Params, ResponseParams, true), Params);
}

// Goes the way of LineTraceSingleByChannel, but selects bodies by the mask of object types instead
// of by channel.
bool FPhysicsSceneBullet::LineTraceSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                                      const FCollisionObjectQueryParams& ObjectParams,
                                                      const FCollisionQueryParams& Params) const
{
    std::vector<FHitResult> Hits;
    const bool bHit =
        Trace(Hits, Start, End, FQuat::Identity, nullptr, MakeObjectQuery(ObjectParams, Params, false), Params);
    OutHit = bHit && !Hits.empty() ? Hits[0] : FHitResult(Start, End);
    return bHit;
}

bool FPhysicsSceneBullet::LineTraceMultiByObjectType(std::vector<FHitResult>& OutHits, const FVector& Start,
                                                     const FVector& End,
                                                     const FCollisionObjectQueryParams& ObjectParams,
                                                     const FCollisionQueryParams& Params) const
{
    return Trace(OutHits, Start, End, FQuat::Identity, nullptr, MakeObjectQuery(ObjectParams, Params, true), Params);
}

// The single form asks with bMulti false and hands over only the first hit; SweepMultiByChannel
// sets it and returns the whole list.
bool FPhysicsSceneBullet::SweepSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                               const FQuat& Rot, ECollisionChannel TraceChannel,
                                               const FCollisionShape& Shape, const FCollisionQueryParams& Params,
                                               const FCollisionResponseParams& ResponseParams) const
{
    std::vector<FHitResult> Hits;
    const bool bHit =
        Trace(Hits, Start, End, Rot, &Shape, MakeChannelQuery(TraceChannel, Params, ResponseParams, false), Params);
    OutHit = bHit && !Hits.empty() ? Hits[0] : FHitResult(Start, End);
    return bHit;
}

bool FPhysicsSceneBullet::SweepMultiByChannel(std::vector<FHitResult>& OutHits, const FVector& Start,
                                              const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel,
                                              const FCollisionShape& Shape, const FCollisionQueryParams& Params,
                                              const FCollisionResponseParams& ResponseParams) const
{
    return Trace(OutHits, Start, End, Rot, &Shape, MakeChannelQuery(TraceChannel, Params, ResponseParams, true),
                 Params);
}

bool FPhysicsSceneBullet::SweepSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                                  const FQuat& Rot, const FCollisionObjectQueryParams& ObjectParams,
                                                  const FCollisionShape& Shape,
                                                  const FCollisionQueryParams& Params) const
{
    std::vector<FHitResult> Hits;
    const bool bHit = Trace(Hits, Start, End, Rot, &Shape, MakeObjectQuery(ObjectParams, Params, false), Params);
    OutHit = bHit && !Hits.empty() ? Hits[0] : FHitResult(Start, End);
    return bHit;
}

bool FPhysicsSceneBullet::SweepMultiByObjectType(std::vector<FHitResult>& OutHits, const FVector& Start,
                                                 const FVector& End, const FQuat& Rot,
                                                 const FCollisionObjectQueryParams& ObjectParams,
                                                 const FCollisionShape& Shape,
                                                 const FCollisionQueryParams& Params) const
{
    return Trace(OutHits, Start, End, Rot, &Shape, MakeObjectQuery(ObjectParams, Params, true), Params);
}

bool FPhysicsSceneBullet::OverlapMultiByChannel(std::vector<FOverlapResult>& OutOverlaps, const FVector& Pos,
                                                const FQuat& Rot, ECollisionChannel TraceChannel,
                                                const FCollisionShape& Shape, const FCollisionQueryParams& Params,
                                                const FCollisionResponseParams& ResponseParams) const
{
    std::vector<FBulletHit> Hits;
    Bullet.Overlap(ToQueryShape(Shape), btTransform(ToBt(Rot.GetNormalized()), ToBt(Pos)),
                   MakeChannelQuery(TraceChannel, Params, ResponseParams, true), false, Hits);
    ToOverlapResults(Hits, Params, OutOverlaps);
    // OutOverlaps may hold entries although this is false: touching overlaps are listed, but only
    // a blocking one counts for the result.
    return std::any_of(OutOverlaps.begin(), OutOverlaps.end(), [](const FOverlapResult& R) { return R.bBlockingHit; });
}

bool FPhysicsSceneBullet::OverlapMultiByObjectType(std::vector<FOverlapResult>& OutOverlaps, const FVector& Pos,
                                                   const FQuat& Rot, const FCollisionObjectQueryParams& ObjectParams,
                                                   const FCollisionShape& Shape,
                                                   const FCollisionQueryParams& Params) const
{
    std::vector<FBulletHit> Hits;
    Bullet.Overlap(ToQueryShape(Shape), btTransform(ToBt(Rot.GetNormalized()), ToBt(Pos)),
                   MakeObjectQuery(ObjectParams, Params, true), false, Hits);
    ToOverlapResults(Hits, Params, OutOverlaps);
    // Unlike the channel version, any overlap found counts here, blocking or not.
    return !OutOverlaps.empty();
}

// Wants only a yes or no, so it passes true where the multi versions pass false, and drops the hit
// list.
bool FPhysicsSceneBullet::OverlapAnyTestByChannel(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel,
                                                  const FCollisionShape& Shape, const FCollisionQueryParams& Params,
                                                  const FCollisionResponseParams& ResponseParams) const
{
    std::vector<FBulletHit> Hits;
    return Bullet.Overlap(ToQueryShape(Shape), btTransform(ToBt(Rot.GetNormalized()), ToBt(Pos)),
                          MakeChannelQuery(TraceChannel, Params, ResponseParams, true), true, Hits);
}

bool FPhysicsSceneBullet::OverlapBlockingTestByChannel(const FVector& Pos, const FQuat& Rot,
                                                       ECollisionChannel TraceChannel, const FCollisionShape& Shape,
                                                       const FCollisionQueryParams& Params,
                                                       const FCollisionResponseParams& ResponseParams) const
{
    FBulletQuery Q = MakeChannelQuery(TraceChannel, Params, ResponseParams, true);
    // With touches ignored, only blocking overlaps remain to answer the test. This overrides
    // whatever the caller set in Params.
    Q.bIgnoreTouches = true;
    std::vector<FBulletHit> Hits;
    return Bullet.Overlap(ToQueryShape(Shape), btTransform(ToBt(Rot.GetNormalized()), ToBt(Pos)), Q, true, Hits);
}

bool FPhysicsSceneBullet::OverlapAnyTestByObjectType(const FVector& Pos, const FQuat& Rot,
                                                     const FCollisionObjectQueryParams& ObjectParams,
                                                     const FCollisionShape& Shape,
                                                     const FCollisionQueryParams& Params) const
{
    std::vector<FBulletHit> Hits;
    return Bullet.Overlap(ToQueryShape(Shape), btTransform(ToBt(Rot.GetNormalized()), ToBt(Pos)),
                          MakeObjectQuery(ObjectParams, Params, true), true, Hits);
}

// ---------------------------------------------------------------------------------------------------
// Bodies

FPhysicsBodyHandle FPhysicsSceneBullet::FindBody(const UPrimitiveComponent* Component, FName BoneName) const
{
    // Without a bone name this gives the component's main body; with one, the body of that bone,
    // on skeletal components only. An empty handle is returned when there is no match.
    const FComponentState* State = FindState(Component);
    if (!State || State->Bodies.empty())
    {
        return {};
    }
    if (BoneName.IsNone())
    {
        if (State->Kind == EKind::Chunks)
        {
            for (FBulletBodyId Id : State->Bodies)
            {
                // For a fractured mesh the main body is the fragment with actor index 0. If that
                // one is gone, the first body left is used.
                if (Bodies.at(Id).ActorIndex == 0)
                {
                    return {Id};
                }
            }
        }
        return {State->Bodies[0]};
    }
    if (State->Kind != EKind::Skeletal)
    {
        return {};
    }
    for (FBulletBodyId Id : State->Bodies)
    {
        if (Bodies.at(Id).BoneName == BoneName)
        {
            return {Id};
        }
    }
    return {};
}

// OutBodies is cleared first, so a component without a state gives an empty list. Skeletal bodies
// come in bone order, root-most first.
void FPhysicsSceneBullet::GetBodies(const UPrimitiveComponent* Component,
                                    std::vector<FPhysicsBodyHandle>& OutBodies) const
{
    OutBodies.clear();
    if (const FComponentState* State = FindState(Component))
    {
        for (FBulletBodyId Id : State->Bodies)
        {
            OutBodies.push_back({Id});
        }
    }
}

bool FPhysicsSceneBullet::IsValidBody(FPhysicsBodyHandle Body) const
{
    return Bullet.IsValid(Body.Id);
}

// An unknown handle gives NAME_None, and so does a body that was never given a bone name.
FName FPhysicsSceneBullet::GetBodyBoneName(FPhysicsBodyHandle Body) const
{
    auto It = Bodies.find(Body.Id);
    return It == Bodies.end() ? NAME_None : It->second.BoneName;
}

bool FPhysicsSceneBullet::IsSimulatingPhysics(FPhysicsBodyHandle Body) const
{
    return Bullet.IsSimulating(Body.Id);
}

void FPhysicsSceneBullet::SetSimulatePhysics(FPhysicsBodyHandle Body, bool bSimulate)
{
    Bullet.SetSimulate(Body.Id, bSimulate);
}

float FPhysicsSceneBullet::GetMass(FPhysicsBodyHandle Body) const
{
    return Bullet.GetMass(Body.Id);
}

// The override is not stored on the component, so a body rebuilt later takes its mass from there
// or from the asset again.
void FPhysicsSceneBullet::SetMassOverrideInKg(FPhysicsBodyHandle Body, float MassKg, bool bOverride)
{
    Bullet.SetMass(Body.Id, bOverride ? MassKg : 0.f);
}

float FPhysicsSceneBullet::GetLinearDamping(FPhysicsBodyHandle Body) const
{
    return Bullet.GetLinearDamping(Body.Id);
}

float FPhysicsSceneBullet::GetAngularDamping(FPhysicsBodyHandle Body) const
{
    return Bullet.GetAngularDamping(Body.Id);
}

// Bullet takes both dampings in one call, so the angular one is read and passed back unchanged.
void FPhysicsSceneBullet::SetLinearDamping(FPhysicsBodyHandle Body, float Damping)
{
    Bullet.SetDamping(Body.Id, Damping, Bullet.GetAngularDamping(Body.Id));
}

void FPhysicsSceneBullet::SetAngularDamping(FPhysicsBodyHandle Body, float Damping)
{
    Bullet.SetDamping(Body.Id, Bullet.GetLinearDamping(Body.Id), Damping);
}

FVector FPhysicsSceneBullet::GetLinearVelocity(FPhysicsBodyHandle Body) const
{
    return ToF(Bullet.GetLinearVelocity(Body.Id));
}

FVector FPhysicsSceneBullet::GetAngularVelocityInRadians(FPhysicsBodyHandle Body) const
{
    return ToF(Bullet.GetAngularVelocity(Body.Id));
}

FVector FPhysicsSceneBullet::GetVelocityAtPoint(FPhysicsBodyHandle Body, const FVector& Point) const
{
    return ToF(Bullet.GetVelocityAtPoint(Body.Id, ToBt(Point)));
}

// With bAddToCurrent the given velocity is added to the present one; otherwise it replaces it.
void FPhysicsSceneBullet::SetLinearVelocity(FPhysicsBodyHandle Body, const FVector& Velocity, bool bAddToCurrent)
{
    const btVector3 V = ToBt(Velocity);
    Bullet.SetLinearVelocity(Body.Id, bAddToCurrent ? Bullet.GetLinearVelocity(Body.Id) + V : V);
}

void FPhysicsSceneBullet::SetAngularVelocityInRadians(FPhysicsBodyHandle Body, const FVector& AngularVelocity,
                                                      bool bAddToCurrent)
{
    const btVector3 W = ToBt(AngularVelocity);
    Bullet.SetAngularVelocity(Body.Id, bAddToCurrent ? Bullet.GetAngularVelocity(Body.Id) + W : W);
}

void FPhysicsSceneBullet::AddImpulse(FPhysicsBodyHandle Body, const FVector& Impulse, bool bVelChange)
{
    Bullet.AddImpulse(Body.Id, ToBt(Impulse), bVelChange);
    // A sleeping body is not moved by Bullet, so it is woken for the impulse to show.
    Bullet.Wake(Body.Id);
}

void FPhysicsSceneBullet::AddImpulseAtLocation(FPhysicsBodyHandle Body, const FVector& Impulse, const FVector& Location)
{
    Bullet.AddImpulseAtLocation(Body.Id, ToBt(Impulse), ToBt(Location));
    Bullet.Wake(Body.Id);
}

void FPhysicsSceneBullet::AddAngularImpulseInRadians(FPhysicsBodyHandle Body, const FVector& Impulse, bool bVelChange)
{
    Bullet.AddAngularImpulse(Body.Id, ToBt(Impulse), bVelChange);
    Bullet.Wake(Body.Id);
}

void FPhysicsSceneBullet::AddForce(FPhysicsBodyHandle Body, const FVector& Force, bool bAccelChange)
{
    Bullet.AddForce(Body.Id, ToBt(Force), bAccelChange);
}

void FPhysicsSceneBullet::AddForceAtLocation(FPhysicsBodyHandle Body, const FVector& Force, const FVector& Location)
{
    Bullet.AddForceAtLocation(Body.Id, ToBt(Force), ToBt(Location));
}

namespace
{
// Direction and strength of a radial push at P; false outside the radius or at the origin itself.
bool RadialPush(const FVector& P, const FVector& Origin, float Radius, float Strength, ERadialImpulseFalloff Falloff,
                FVector& OutPush)
{
    const FVector Delta = P - Origin;
    const double Dist = Delta.Size();
    // The lower limit also keeps the division below away from zero, since a point at the origin
    // has no direction to be pushed in.
    if (Dist > Radius || Dist < 1e-4)
    {
        return false;
    }
    double S = Strength;
    if (Falloff == RIF_Linear && Radius > 0.f)
    {
        // Fades evenly to nothing at the edge: strength 1000 and radius 200 give 750 at distance
        // 50. With any other falloff the full strength holds out to the radius.
        S *= 1.0 - Dist / Radius;
    }
    OutPush = Delta / Dist * S;
    return true;
}
} // namespace

// Distance and direction are measured to the body's centre of mass, so a large body whose centre
// lies outside the radius is not pushed even if part of it is inside.
void FPhysicsSceneBullet::AddRadialImpulse(FPhysicsBodyHandle Body, const FVector& Origin, float Radius, float Strength,
                                           ERadialImpulseFalloff Falloff, bool bVelChange)
{
    FVector Push;
    if (Bullet.IsSimulating(Body.Id) &&
        RadialPush(ToF(Bullet.GetCenterOfMass(Body.Id)), Origin, Radius, Strength, Falloff, Push))
    {
        AddImpulse(Body, Push, bVelChange);
    }
}

bool FPhysicsSceneBullet::IsGravityEnabled(FPhysicsBodyHandle Body) const
{
    return Bullet.IsGravityEnabled(Body.Id);
}

void FPhysicsSceneBullet::SetEnableGravity(FPhysicsBodyHandle Body, bool bEnable)
{
    Bullet.SetGravityEnabled(Body.Id, bEnable);
}

void FPhysicsSceneBullet::WakeBody(FPhysicsBodyHandle Body)
{
    Bullet.Wake(Body.Id);
}

void FPhysicsSceneBullet::PutBodyToSleep(FPhysicsBodyHandle Body)
{
    Bullet.Sleep(Body.Id);
}

bool FPhysicsSceneBullet::IsBodyAwake(FPhysicsBodyHandle Body) const
{
    return Bullet.IsAwake(Body.Id);
}

bool FPhysicsSceneBullet::IsBodyAtRest(FPhysicsBodyHandle Body) const
{
    return Bullet.IsAtRest(Body.Id);
}

void FPhysicsSceneBullet::SetMaxDepenetrationVelocity(FPhysicsBodyHandle Body, float MaxVelocity)
{
    Bullet.SetMaxDepenetrationVelocity(Body.Id, MaxVelocity);
}

float FPhysicsSceneBullet::GetMaxDepenetrationVelocity(FPhysicsBodyHandle Body) const
{
    return Bullet.GetMaxDepenetrationVelocity(Body.Id);
}

// An invalid handle gives the identity, which a caller cannot tell from a body at the origin;
// IsValidBody makes the difference.
FTransform FPhysicsSceneBullet::GetBodyTransform(FPhysicsBodyHandle Body) const
{
    if (!Bullet.IsValid(Body.Id))
    {
        return FTransform::Identity;
    }
    const btVector3 S = Bullet.GetScale(Body.Id);
    auto It = Bodies.find(Body.Id);
    FVector Scale(1.0, 1.0, 1.0);
    if (It != Bodies.end() && It->second.Component)
    {
        // Bullet's transform has no scale, so the component's is put in to make the result usable
        // as a component-style transform.
        Scale = It->second.Component->GetComponentTransform().GetScale3D();
    }
    (void)S;
    return ToF(Bullet.GetTransform(Body.Id), Scale);
}

// The scale in Transform is ignored. Velocities are kept unless the teleport resets physics.
void FPhysicsSceneBullet::SetBodyTransform(FPhysicsBodyHandle Body, const FTransform& Transform, ETeleportType Teleport)
{
    Bullet.SetTransform(Body.Id, ToBt(Transform));
    if (Teleport == ETeleportType::ResetPhysics)
    {
        Bullet.SetLinearVelocity(Body.Id, btVector3(0, 0, 0));
        Bullet.SetAngularVelocity(Body.Id, btVector3(0, 0, 0));
    }
}

FVector FPhysicsSceneBullet::GetBodyCenterOfMass(FPhysicsBodyHandle Body) const
{
    return ToF(Bullet.GetCenterOfMass(Body.Id));
}

// The weight is held between 0 and 1, so 1.5 becomes 1. On a body that does not simulate, any
// weight above 0 also stops SyncKinematicBones from moving it with the animation.
void FPhysicsSceneBullet::SetPhysicsBlendWeight(FPhysicsBodyHandle Body, float Weight)
{
    auto It = Bodies.find(Body.Id);
    if (It != Bodies.end())
    {
        It->second.BlendWeight = std::clamp(Weight, 0.f, 1.f);
    }
}

// Switches simulation for the bodies in one branch of the skeleton, for instance to let an arm
// hang loose. It leaves blend weights alone; SetAllBodiesBelowPhysicsBlendWeight sets those.
void FPhysicsSceneBullet::SetAllBodiesBelowSimulatePhysics(UPrimitiveComponent* Component, FName BoneName,
                                                           bool bSimulate, bool bIncludeSelf)
{
    FComponentState* State = FindState(Component);
    auto* Skeletal = dynamic_cast<USkeletalMeshComponent*>(Component);
    if (!State || !Skeletal || !Skeletal->GetSkeletalMeshAsset())
    {
        return;
    }
    const FReferenceSkeleton& Skeleton = Skeletal->GetSkeletalMeshAsset()->GetRefSkeleton();
    const int32_t Top = Skeleton.FindBoneIndex(BoneName);
    // An unknown bone changes nothing, rather than falling back to the whole skeleton.
    if (Top < 0)
    {
        return;
    }
    for (FBulletBodyId Id : State->Bodies)
    {
        const int32_t Bone = Bodies[Id].BoneIndex;
        // Without bIncludeSelf the body of the named bone is left as it was.
        if (Skeleton.BoneIsChildOf(Bone, Top) && (bIncludeSelf || Bone != Top))
        {
            Bullet.SetSimulate(Id, bSimulate);
        }
    }
}

// Chooses bodies just as SetAllBodiesBelowSimulatePhysics does. WriteBack uses these weights for a
// simulating body only when the component blends physics; otherwise such a body counts fully.
void FPhysicsSceneBullet::SetAllBodiesBelowPhysicsBlendWeight(UPrimitiveComponent* Component, FName BoneName,
                                                              float Weight, bool bIncludeSelf)
{
    FComponentState* State = FindState(Component);
    auto* Skeletal = dynamic_cast<USkeletalMeshComponent*>(Component);
    if (!State || !Skeletal || !Skeletal->GetSkeletalMeshAsset())
    {
        return;
    }
    const FReferenceSkeleton& Skeleton = Skeletal->GetSkeletalMeshAsset()->GetRefSkeleton();
    const int32_t Top = Skeleton.FindBoneIndex(BoneName);
    if (Top < 0)
    {
        return;
    }
    for (FBulletBodyId Id : State->Bodies)
    {
        const int32_t Bone = Bodies[Id].BoneIndex;
        if (Skeleton.BoneIsChildOf(Bone, Top) && (bIncludeSelf || Bone != Top))
        {
            Bodies[Id].BlendWeight = std::clamp(Weight, 0.f, 1.f);
        }
    }
}

// Moves all bodies rigidly with the component and turns their velocities by the same rotation, so
// a falling ragdoll keeps its shape and its motion relative to the component. LastTransform must
// still hold the placing before the move.
void FPhysicsSceneBullet::TeleportBodies(UPrimitiveComponent* Component, const FTransform& NewComponentTransform)
{
    FComponentState* State = FindState(Component);
    if (!State)
    {
        return;
    }
    // Each body keeps its place relative to the component: B' = (B relative to Old) * New.
    const FTransform Old(State->LastTransform.GetRotation(), State->LastTransform.GetLocation());
    const FTransform New(NewComponentTransform.GetRotation().GetNormalized(), NewComponentTransform.GetLocation());
    // The rotation from the old placing to the new one. After a quarter turn about Z, a velocity
    // along X points along Y.
    const FQuat Turn = (New.GetRotation() * Old.GetRotation().Inverse()).GetNormalized();
    for (FBulletBodyId Id : State->Bodies)
    {
        const FTransform B = ToF(Bullet.GetTransform(Id));
        const FTransform Moved = B.GetRelativeTransform(Old) * New;
        // Velocities are read before the transform is set, so they are the ones the body had
        // before the teleport.
        const btVector3 V = Bullet.GetLinearVelocity(Id);
        const btVector3 W = Bullet.GetAngularVelocity(Id);
        Bullet.SetTransform(Id, ToBt(Moved));
        Bullet.SetLinearVelocity(Id, ToBt(Turn.RotateVector(ToF(V))));
        Bullet.SetAngularVelocity(Id, ToBt(Turn.RotateVector(ToF(W))));
    }
    // Makes this move the new starting point; a second teleport measured from the old one would
    // shift the bodies twice.
    State->LastTransform = NewComponentTransform;
}

// ---------------------------------------------------------------------------------------------------
// Fracture fragments

FPhysicsBodyHandle FPhysicsSceneBullet::CreateChunkBody(UBlastMeshComponent* Component, int32_t ActorIndex,
                                                        const std::vector<int32_t>& Chunks, const FTransform& Frame,
                                                        bool bSimulate)
{
    // Makes one body from a group of chunks. The component needs a state first, which
    // CreatePhysicsState sets up before it asks for the fragments.
    FComponentState* State = FindState(Component);
    const UBlastMesh* Mesh = Component ? Component->GetBlastMesh() : nullptr;
    if (!State || !Mesh || Chunks.empty())
    {
        return {};
    }
    FBulletBodyDesc D = MakeBaseDesc(Component, *State);
    D.Transform = ToBt(Frame);
    D.Scale = ToBt(Component->GetComponentTransform().GetScale3D());
    D.bSimulate = bSimulate;
    // Clears any mass override from the component; otherwise each fragment would get the mass
    // meant for the whole.
    D.MassKg = 0.f;
    for (int32_t Chunk : Chunks)
    {
        const FBlastChunk* C = Mesh->GetChunk(Chunk);
        if (!C)
        {
            // Indices the mesh does not know are skipped. If none is left, no body is made and the
            // handle is empty.
            continue;
        }
        FBulletShapeDesc S;
        S.Kind = EBulletShape::Convex;
        for (const FVector& P : C->HullPoints)
        {
            // The points stay in the mesh's own space; the component's scale reaches them through
            // D.Scale.
            S.Points.push_back(ToBt(P));
        }
        // A hit on this body then names the chunk that was struck.
        S.Item = Chunk;
        D.Shapes.push_back(std::move(S));
    }
    if (D.Shapes.empty())
    {
        return {};
    }
    const FBulletBodyId Id = Bullet.CreateBody(D);
    State->Bodies.push_back(Id);
    FBodyInfo Info;
    Info.Component = Component;
    // FindBody uses this to find the main fragment, and query results use it when a shape has no
    // item of its own.
    Info.ActorIndex = ActorIndex;
    Bodies[Id] = Info;
    return {Id};
}

// Removes one fragment's body and leaves the component's others alone.
void FPhysicsSceneBullet::DestroyChunkBody(UBlastMeshComponent* Component, FPhysicsBodyHandle Body)
{
    FComponentState* State = FindState(Component);
    if (!State)
    {
        return;
    }
    // A handle that does not belong to this component is ignored, so one component cannot destroy
    // another's body.
    auto It = std::find(State->Bodies.begin(), State->Bodies.end(), Body.Id);
    if (It == State->Bodies.end())
    {
        return;
    }
    // The id is taken out of the state, Bullet and Bodies together; one left in the state would
    // make FindBody throw.
    State->Bodies.erase(It);
    Bullet.DestroyBody(Body.Id);
    Bodies.erase(Body.Id);
}
