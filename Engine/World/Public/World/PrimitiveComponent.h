#pragma once

#include "World/BoxSphereBounds.h"
#include "World/PhysicsBody.h"
#include "World/PhysicsBodyHandle.h"
#include "World/PhysicsTypes.h"
#include "World/SceneComponent.h"

#include "Core/Vector.h"
#include "Core/Vector4.h"

#include <cstdint>
#include <functional>
#include <vector>

class IPhysicsScene;
class UMaterialInterface;
struct FKAggregateGeom;

// Body settings of a primitive, read by the physics scene when it builds the body and kept in
// step by the component's setters.
struct FBodyInstance
{
    ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
    ECollisionChannel ObjectType = ECC_WorldStatic;
    FCollisionResponseContainer ResponseToChannels;
    FName CollisionProfileName = FName("BlockAllDynamic");
    bool bSimulatePhysics = false;
    bool bEnableGravity = true;
    bool bOverrideMass = false;
    float MassInKgOverride = 100.f;
    float LinearDamping = 0.01f; // 1/s
    float AngularDamping = 0.f;  // 1/s
    // cm/s; negative: no cap.
    float MaxDepenetrationVelocity = -1.f;
    uint8_t SurfaceType = SurfaceType_Default;
};

// Which lights affect the primitive.
struct FLightingChannels
{
    bool bChannel0 = true;
    bool bChannel1 = false;
    bool bChannel2 = false;
};

// The layer a primitive is drawn in: the world's, or the foreground's, drawn after the whole world
// over a cleared depth buffer (so it shows in front of everything, sorted only among itself).
enum ESceneDepthPriorityGroup : uint8_t
{
    SDPG_World,
    SDPG_Foreground,
};

// Per-primitive float data the materials read (index = float slot).
struct FCustomPrimitiveData
{
    std::vector<float> Data;
};

// A scene component that can collide and be drawn. Collision and rendering settings are data here;
// the physics calls forward to the world's physics scene (IPhysicsScene) and do nothing, or return
// zero / false, when the world has no physics scene or the component is not registered. Bone names
// pick a body of a skeletal mesh; None is the component's own body (or its root bone's).
// Angular velocities: radians or degrees per second as named.
class UPrimitiveComponent : public USceneComponent
{
public:
    using Super = USceneComponent;

    UPrimitiveComponent();
    ~UPrimitiveComponent() override;

    static void DeclareProperties(UClass& Class);

    // ---- collision settings ----
    void SetCollisionEnabled(ECollisionEnabled::Type NewType);
    ECollisionEnabled::Type GetCollisionEnabled() const;
    bool IsCollisionEnabled() const { return GetCollisionEnabled() != ECollisionEnabled::NoCollision; }
    bool IsQueryCollisionEnabled() const { return CollisionEnabledHasQuery(GetCollisionEnabled()); }
    // The component's own setting, ignoring the owner's collision switch.
    ECollisionEnabled::Type GetCollisionEnabledSetting() const { return BodyInstance.CollisionEnabled; }
    void SetCollisionObjectType(ECollisionChannel Channel);
    ECollisionChannel GetCollisionObjectType() const { return BodyInstance.ObjectType; }
    void SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse);
    void SetCollisionResponseToAllChannels(ECollisionResponse NewResponse);
    void SetCollisionResponseToChannels(const FCollisionResponseContainer& NewResponses);
    ECollisionResponse GetCollisionResponseToChannel(ECollisionChannel Channel) const;
    const FCollisionResponseContainer& GetCollisionResponseToChannels() const
    {
        return BodyInstance.ResponseToChannels;
    }
    // Applies a named profile ("BlockAll", "NoCollision", ...). Unknown names change nothing.
    void SetCollisionProfileName(FName InCollisionProfileName, bool bUpdateOverlaps = true);
    FName GetCollisionProfileName() const { return BodyInstance.CollisionProfileName; }
    void SetGenerateOverlapEvents(bool bInGenerateOverlapEvents) { bGenerateOverlapEvents = bInGenerateOverlapEvents; }
    bool GetGenerateOverlapEvents() const { return bGenerateOverlapEvents; }
    void SetCanEverAffectNavigation(bool bRelevant) { bCanEverAffectNavigation = bRelevant; }
    // The shape sweeps of this component use (a box of its local bounds unless overridden).
    virtual FCollisionShape GetCollisionShape(float Inflation = 0.f) const;
    // The simple collision (component space) a primitive with a shape of its own collides as, such
    // as a procedural mesh's convex hulls. False: the physics builds its default for the kind (for
    // a kind it does not know, the box of the local bounds).
    virtual bool GetSimpleCollision(FKAggregateGeom& OutGeom) const
    {
        (void)OutGeom;
        return false;
    }

    // ---- rigid body ----
    void SetSimulatePhysics(bool bSimulate);
    bool IsSimulatingPhysics(FName BoneName = NAME_None) const;
    void AddImpulse(const FVector& Impulse, FName BoneName = NAME_None, bool bVelChange = false);
    // To every body of the component.
    void AddRadialImpulse(const FVector& Origin, float Radius, float Strength, ERadialImpulseFalloff Falloff,
                          bool bVelChange = false);
    void SetPhysicsLinearVelocity(const FVector& NewVel, bool bAddToCurrent = false, FName BoneName = NAME_None);
    FVector GetPhysicsLinearVelocity(FName BoneName = NAME_None) const;
    void SetPhysicsAngularVelocityInDegrees(const FVector& NewAngVel, bool bAddToCurrent = false,
                                            FName BoneName = NAME_None);
    void SetPhysicsAngularVelocityInRadians(const FVector& NewAngVel, bool bAddToCurrent = false,
                                            FName BoneName = NAME_None);
    FVector GetPhysicsAngularVelocityInDegrees(FName BoneName = NAME_None) const;
    FVector GetPhysicsAngularVelocityInRadians(FName BoneName = NAME_None) const;
    void SetAllPhysicsLinearVelocity(const FVector& NewVel, bool bAddToCurrent = false);
    void SetAllPhysicsAngularVelocityInRadians(const FVector& NewAngVel, bool bAddToCurrent = false);
    void SetEnableGravity(bool bGravityEnabled);
    bool IsGravityEnabled() const;
    void WakeAllRigidBodies();
    // Asleep, not simulating, or slow for a while (every body of the component).
    bool IsAtRest() const;
    void SetMassOverrideInKg(FName BoneName = NAME_None, float MassInKg = 1.f, bool bOverrideMass = true);
    // kg: the body's mass (the sum over bodies for a skeletal mesh); 0 without a body.
    float GetMass() const;
    void SetLinearDamping(float InDamping);
    float GetLinearDamping() const;
    void SetAngularDamping(float InDamping);
    float GetAngularDamping() const;
    void SetMaxDepenetrationVelocity(float MaxVelocity);
    // The body of a bone (or the component's own: the root-most bone's for a skeletal mesh); a body
    // that reads as none without physics.
    FPhysicsBody GetBody(FName BoneName = NAME_None) const;
    // Calls Visit for every body of the component: one per bone of a skeletal mesh (in bone order),
    // one per fragment of a fractured mesh, the one body of other primitives; none without physics.
    void ForEachBody(const std::function<void(FPhysicsBody& Body)>& Visit) const;
    // The body of a bone (or the component's); invalid without physics.
    FPhysicsBodyHandle GetBodyHandle(FName BoneName = NAME_None) const;
    // The world's physics scene when this component is registered in a world that has one.
    IPhysicsScene* GetPhysicsScene() const;

    // ---- rendering ----
    void SetCastShadow(bool bNewCastShadow);
    void SetHiddenInSceneCapture(bool bValue)
    {
        bHiddenInSceneCapture = bValue;
        MarkRenderStateDirty();
    }
    void SetVisibleInSceneCaptureOnly(bool bValue)
    {
        bVisibleInSceneCaptureOnly = bValue;
        MarkRenderStateDirty();
    }
    void SetTranslucentSortPriority(int32_t NewTranslucentSortPriority);
    void SetDepthPriorityGroup(ESceneDepthPriorityGroup NewDepthPriorityGroup)
    {
        DepthPriorityGroup = NewDepthPriorityGroup;
        MarkRenderStateDirty();
    }
    void SetReceivesDecals(bool bNewReceivesDecals)
    {
        bReceivesDecals = bNewReceivesDecals;
        MarkRenderStateDirty();
    }
    void SetCullDistance(float NewCullDistance)
    {
        LDMaxDrawDistance = NewCullDistance;
        MarkRenderStateDirty();
    }
    // Custom primitive data: one float per index, grown with zeros as needed.
    void SetCustomPrimitiveDataFloat(int32_t DataIndex, float Value);
    void SetCustomPrimitiveDataVector4(int32_t DataIndex, const FVector4& Value);
    const FCustomPrimitiveData& GetCustomPrimitiveData() const { return CustomPrimitiveData; }
    void SetDefaultCustomPrimitiveDataVector4(int32_t DataIndex, const FVector4& Value);
    const FCustomPrimitiveData& GetDefaultCustomPrimitiveData() const { return DefaultCustomPrimitiveData; }

    // ---- materials (meshes override) ----
    virtual int32_t GetNumMaterials() const { return 0; }
    virtual UMaterialInterface* GetMaterial(int32_t ElementIndex) const
    {
        (void)ElementIndex;
        return nullptr;
    }
    virtual void SetMaterial(int32_t ElementIndex, UMaterialInterface* Material)
    {
        (void)ElementIndex;
        (void)Material;
    }

    // ---- bounds ----
    // Local bounds (component space); invalid when the primitive has no extent.
    FBox GetLocalBounds() const override;
    FBox GetWorldBounds() const override;
    // World bounds as box and sphere.
    FBoxSphereBounds GetBounds() const;
    // Bounds of the primitive's shape in component space (override point).
    virtual FBoxSphereBounds CalcLocalBounds() const { return FBoxSphereBounds(); }

    // Changes whenever a render-relevant setting changes; the renderer compares it.
    uint32_t GetRenderStateSerial() const { return RenderStateSerial; }
    void MarkRenderStateDirty()
    {
        ++RenderStateSerial;
        ++Revision;
        NoteChangeToOwner();
    }
    // Changes whenever the world transform or a render-relevant setting changes (visibility, the
    // owner's hidden flag, mesh, materials, pose, instances): a component whose revision is unchanged
    // shows what it showed. Parameter changes inside a material do not count.
    uint32_t GetRevision() const { return Revision; }
    // The shape changed: the physics body is rebuilt and the render state refreshed.
    void MarkShapeDirty();

    // ---- public settings (the engine's reflected defaults) ----
    FBodyInstance BodyInstance;
    bool bGenerateOverlapEvents = true;
    bool bCanEverAffectNavigation = true;
    bool CastShadow = true;
    bool bCastDynamicShadow = true;
    bool bCastStaticShadow = true;
    bool bReceivesDecals = true;
    bool bHiddenInSceneCapture = false;
    bool bVisibleInSceneCaptureOnly = false;
    bool bRenderCustomDepth = false;
    bool bRenderInMainPass = true;
    int32_t CustomDepthStencilValue = 0;
    int32_t TranslucencySortPriority = 0;
    ESceneDepthPriorityGroup DepthPriorityGroup = SDPG_World;
    float MinDrawDistance = 0.f;
    float LDMaxDrawDistance = 0.f; // 0: no limit
    FLightingChannels LightingChannels;
    FCustomPrimitiveData CustomPrimitiveData;
    FCustomPrimitiveData DefaultCustomPrimitiveData;

protected:
    void OnRegister() override;
    void OnUnregister() override;
    void OnUpdateTransform(ETeleportType Teleport) override;
    void OnVisibilityChanged() override { MarkRenderStateDirty(); }
    void MoveComponentTo(const FTransform& NewWorld, bool bSweep, FHitResult* OutHit, ETeleportType Teleport) override;
    // Tells the physics scene that collision settings changed.
    void UpdateCollisionSettings();
    // Every body of the component (empty without physics).
    std::vector<FPhysicsBodyHandle> GetAllBodies() const;

private:
    friend class AActor;
    uint32_t RenderStateSerial = 0;
    uint32_t Revision = 0;
    bool bPhysicsStateCreated = false;
};
