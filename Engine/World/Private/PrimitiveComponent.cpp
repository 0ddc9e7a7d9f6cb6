/*
 * Ties a scene component to the physics scene and the renderer. Settings are stored in
 * BodyInstance and in plain fields, and are also pushed to the scene while physics state exists.
 * OnRegister creates that state and OnUnregister destroys it; outside that span GetPhysicsScene
 * returns null, so setters only store, and getters return the stored value or a neutral default.
 * Bodies are addressed one at a time by bone name or all together through GetAllBodies. Changes
 * that affect drawing mark the render state dirty.
 */
#include "World/PrimitiveComponent.h"
#include "World/PropertyJson.h"

#include "World/Actor.h"
#include "World/PhysicsScene.h"
#include "World/World.h"

#include "Core/MathUtil.h"

namespace
{
constexpr double RadToDeg = 180.0 / FMath::PI;
constexpr double DegToRad = FMath::PI / 180.0;

// Copies the profile's values into Body and leaves it untouched when the profile is unknown. The
// scene is not told, so a caller with live physics state must follow up with
// UpdateCollisionSettings.
void ApplyProfile(FBodyInstance& Body, FName Profile)
{
    FCollisionResponseTemplate T;
    if (RBLGetCollisionProfile(Profile, T))
    {
        Body.CollisionProfileName = Profile;
        Body.CollisionEnabled = T.CollisionEnabled;
        Body.ObjectType = T.ObjectType;
        Body.ResponseToChannels = T.ResponseToChannels;
    }
}
} // namespace

// The strings are the keys that UObject::SetPropertyValue and GetPropertyValue look up, so
// changing one changes what callers must pass.
void UPrimitiveComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("bGenerateOverlapEvents", &UPrimitiveComponent::bGenerateOverlapEvents);
    Class.AddProperty("CastShadow", &UPrimitiveComponent::CastShadow);
    Class.AddProperty("bCastDynamicShadow", &UPrimitiveComponent::bCastDynamicShadow);
    Class.AddProperty("bCastStaticShadow", &UPrimitiveComponent::bCastStaticShadow);
    Class.AddProperty("bReceivesDecals", &UPrimitiveComponent::bReceivesDecals);
    Class.AddProperty("bHiddenInSceneCapture", &UPrimitiveComponent::bHiddenInSceneCapture);
    Class.AddProperty("bVisibleInSceneCaptureOnly", &UPrimitiveComponent::bVisibleInSceneCaptureOnly);
    Class.AddProperty("bRenderCustomDepth", &UPrimitiveComponent::bRenderCustomDepth);
    Class.AddProperty("CustomDepthStencilValue", &UPrimitiveComponent::CustomDepthStencilValue);
    Class.AddProperty("TranslucencySortPriority", &UPrimitiveComponent::TranslucencySortPriority);
    Class.AddProperty("MinDrawDistance", &UPrimitiveComponent::MinDrawDistance);
    Class.AddProperty("LDMaxDrawDistance", &UPrimitiveComponent::LDMaxDrawDistance);
}

UPrimitiveComponent::UPrimitiveComponent()
{
    // No scene update is needed, as physics state does not exist before OnRegister.
    ApplyProfile(BodyInstance, "BlockAllDynamic");
}

UPrimitiveComponent::~UPrimitiveComponent() = default;

IPhysicsScene* UPrimitiveComponent::GetPhysicsScene() const
{
    // Being in a world is not enough: the scene stays hidden until OnRegister has set this flag.
    // The scene calls in this class rely on that test.
    if (!bPhysicsStateCreated)
    {
        return nullptr;
    }
    const UWorld* World = GetWorld();
    return World ? World->GetPhysicsScene() : nullptr;
}

void UPrimitiveComponent::OnRegister()
{
    Super::OnRegister();
    const UWorld* World = GetWorld();
    // Asks the world directly, because GetPhysicsScene still returns null at this point.
    if (IPhysicsScene* Scene = World ? World->GetPhysicsScene() : nullptr)
    {
        // Set before the call, so that the scene can call back into this component and get a scene
        // from GetPhysicsScene.
        bPhysicsStateCreated = true;
        Scene->CreatePhysicsState(this);
    }
    MarkRenderStateDirty();
}

void UPrimitiveComponent::OnUnregister()
{
    // Must come before the flag is cleared; afterwards GetPhysicsScene returns null and the state
    // would not be destroyed.
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        Scene->DestroyPhysicsState(this);
    }
    bPhysicsStateCreated = false;
    Super::OnUnregister();
}

void UPrimitiveComponent::OnUpdateTransform(ETeleportType Teleport)
{
    Super::OnUpdateTransform(Teleport);
    ++Revision;
    NoteChangeToOwner();
    // Comes after the base update because the scene receives only this component and the teleport
    // type, not a transform.
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        Scene->UpdateBodyTransform(this, Teleport);
    }
}

// To be called after the component's shape has changed, since both its physics shape and its drawn
// form depend on it.
void UPrimitiveComponent::MarkShapeDirty()
{
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        Scene->UpdatePhysicsShape(this);
    }
    MarkRenderStateDirty();
}

void UPrimitiveComponent::UpdateCollisionSettings()
{
    // Without a scene nothing is lost, because the settings stay in BodyInstance.
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        Scene->UpdateCollisionSettings(this);
    }
}

void UPrimitiveComponent::MoveComponentTo(const FTransform& NewWorld, bool bSweep, FHitResult* OutHit,
                                          ETeleportType Teleport)
{
    // Left null when no sweep is wanted, so one test below covers both cases.
    IPhysicsScene* Scene = bSweep ? GetPhysicsScene() : nullptr;
    const FVector Start = GetComponentLocation();
    const FVector End = NewWorld.GetLocation();
    // With practically no travel there is nothing to sweep, so a pure rotation is applied without
    // being blocked.
    if (!Scene || !IsQueryCollisionEnabled() || Start.Equals(End, 1e-6))
    {
        Super::MoveComponentTo(NewWorld, false, OutHit, Teleport);
        return;
    }
    FCollisionQueryParams Params;
    // The component starts inside its own shape and often touches its actor's other parts, so both
    // are left out of the sweep.
    Params.AddIgnoredActor(GetOwner());
    Params.AddIgnoredComponent(this);
    const FCollisionResponseParams Responses(GetCollisionResponseToChannels());
    FHitResult Hit;
    FTransform Target = NewWorld;
    // The sweep uses the new rotation along the whole path, including at the start.
    if (Scene->SweepSingleByChannel(Hit, Start, End, NewWorld.GetRotation(), GetCollisionObjectType(),
                                    GetCollisionShape(), Params, Responses))
    {
        // Stop a hair short of the blocking surface.
        const FVector Dir = (End - Start).GetSafeNormal();
        // Capped by the hit distance so the pull cannot go back past the start: a hit at 50 stops
        // at 49.9, and one at 0.04 ends at Start.
        const double Pull = FMath::Min(0.1, static_cast<double>(Hit.Distance));
        // Only the translation is replaced. Even a move that starts in penetration, and so stays
        // at Start, takes on the new rotation and scale.
        Target.SetTranslation(Hit.bStartPenetrating ? Start : Hit.Location - Dir * Pull);
    }
    // The sweep is already done, so the base gets a plain move and the hit is reported below.
    Super::MoveComponentTo(Target, false, nullptr, Teleport);
    // Written after an unblocked sweep too, so callers must look at the hit's content and not at
    // whether it was set.
    if (OutHit)
    {
        *OutHit = Hit;
    }
}

FCollisionShape UPrimitiveComponent::GetCollisionShape(float Inflation) const
{
    const FBox Local = GetLocalBounds();
    // Without bounds the result is a default shape, and Inflation is ignored.
    if (!Local.IsValid())
    {
        return FCollisionShape();
    }
    // The absolute scale keeps a mirrored component's extent positive: extent 50, scale -2 and
    // inflation 1 give 101.
    const FVector Extent = Local.GetExtent() * GetComponentScale().GetAbs() + FVector(Inflation);
    return FCollisionShape::MakeBox(Extent);
}

// ---- collision settings ----

void UPrimitiveComponent::SetCollisionEnabled(ECollisionEnabled::Type NewType)
{
    // Compares with the stored value, because GetCollisionEnabled may report the actor's switch
    // instead.
    if (BodyInstance.CollisionEnabled == NewType)
    {
        return;
    }
    BodyInstance.CollisionEnabled = NewType;
    UpdateCollisionSettings();
}

ECollisionEnabled::Type UPrimitiveComponent::GetCollisionEnabled() const
{
    const AActor* Actor = GetOwner();
    // The owner's switch overrides the component but does not alter its stored setting, which
    // applies again once the actor's collision is back on.
    if (Actor && !Actor->GetActorEnableCollision())
    {
        return ECollisionEnabled::NoCollision;
    }
    return BodyInstance.CollisionEnabled;
}

void UPrimitiveComponent::SetCollisionObjectType(ECollisionChannel Channel)
{
    if (BodyInstance.ObjectType == Channel)
    {
        return;
    }
    // The profile name is kept here; only changes to the responses turn it into "Custom".
    BodyInstance.ObjectType = Channel;
    UpdateCollisionSettings();
}

void UPrimitiveComponent::SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse)
{
    // SetResponse tells whether anything changed. Setting a response to its present value keeps
    // the profile name and spares the scene an update.
    if (BodyInstance.ResponseToChannels.SetResponse(Channel, NewResponse))
    {
        BodyInstance.CollisionProfileName = FName("Custom");
        UpdateCollisionSettings();
    }
}

void UPrimitiveComponent::SetCollisionResponseToAllChannels(ECollisionResponse NewResponse)
{
    // Copied first so that a real change can be told from a call that sets what is already there.
    const FCollisionResponseContainer Before = BodyInstance.ResponseToChannels;
    BodyInstance.ResponseToChannels.SetAllChannels(NewResponse);
    if (Before != BodyInstance.ResponseToChannels)
    {
        BodyInstance.CollisionProfileName = FName("Custom");
        UpdateCollisionSettings();
    }
}

void UPrimitiveComponent::SetCollisionResponseToChannels(const FCollisionResponseContainer& NewResponses)
{
    if (BodyInstance.ResponseToChannels != NewResponses)
    {
        BodyInstance.ResponseToChannels = NewResponses;
        BodyInstance.CollisionProfileName = FName("Custom");
        UpdateCollisionSettings();
    }
}

ECollisionResponse UPrimitiveComponent::GetCollisionResponseToChannel(ECollisionChannel Channel) const
{
    return BodyInstance.ResponseToChannels.GetResponse(Channel);
}

void UPrimitiveComponent::SetCollisionProfileName(FName InCollisionProfileName, bool bUpdateOverlaps)
{
    (void)bUpdateOverlaps;
    FCollisionResponseTemplate T;
    // ApplyProfile does not report failure, so the profile is looked up here first; an unknown
    // name changes nothing and skips the scene update.
    if (!RBLGetCollisionProfile(InCollisionProfileName, T))
    {
        return;
    }
    ApplyProfile(BodyInstance, InCollisionProfileName);
    UpdateCollisionSettings();
}

// ---- rigid body ----

FPhysicsBodyHandle UPrimitiveComponent::GetBodyHandle(FName BoneName) const
{
    const IPhysicsScene* Scene = GetPhysicsScene();
    // Without a scene this is a default handle.
    return Scene ? Scene->FindBody(this, BoneName) : FPhysicsBodyHandle();
}

FPhysicsBody UPrimitiveComponent::GetBody(FName BoneName) const
{
    // Returns a wrapper even if no such body exists, so callers should test it with IsValid.
    return FPhysicsBody(this, GetBodyHandle(BoneName));
}

void UPrimitiveComponent::ForEachBody(const std::function<void(FPhysicsBody& Body)>& Visit) const
{
    // Walks a separate list of handles, so Visit may change the component's bodies without
    // disturbing the loop, though a later handle may then be stale.
    for (const FPhysicsBodyHandle Handle : GetAllBodies())
    {
        FPhysicsBody Body(this, Handle);
        Visit(Body);
    }
}

std::vector<FPhysicsBodyHandle> UPrimitiveComponent::GetAllBodies() const
{
    std::vector<FPhysicsBodyHandle> Bodies;
    if (const IPhysicsScene* Scene = GetPhysicsScene())
    {
        Scene->GetBodies(this, Bodies);
    }
    return Bodies;
}

void UPrimitiveComponent::SetSimulatePhysics(bool bSimulate)
{
    // Stored first, so the choice is kept even when there is no scene to receive it.
    BodyInstance.bSimulatePhysics = bSimulate;
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        for (FPhysicsBodyHandle B : GetAllBodies())
        {
            Scene->SetSimulatePhysics(B, bSimulate);
        }
    }
}

bool UPrimitiveComponent::IsSimulatingPhysics(FName BoneName) const
{
    const IPhysicsScene* Scene = GetPhysicsScene();
    // Reads the scene only. Before registration the answer is false even if
    // SetSimulatePhysics(true) was called.
    return Scene ? Scene->IsSimulatingPhysics(Scene->FindBody(this, BoneName)) : false;
}

void UPrimitiveComponent::AddImpulse(const FVector& Impulse, FName BoneName, bool bVelChange)
{
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        // Without a scene the impulse is dropped; it is not saved for a later registration.
        Scene->AddImpulse(Scene->FindBody(this, BoneName), Impulse, bVelChange);
    }
}

void UPrimitiveComponent::AddRadialImpulse(const FVector& Origin, float Radius, float Strength,
                                           ERadialImpulseFalloff Falloff, bool bVelChange)
{
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        for (FPhysicsBodyHandle B : GetAllBodies())
        {
            // Each body gets its own call with the full Strength; it is not shared out among them.
            Scene->AddRadialImpulse(B, Origin, Radius, Strength, Falloff, bVelChange);
        }
    }
}

void UPrimitiveComponent::SetPhysicsLinearVelocity(const FVector& NewVel, bool bAddToCurrent, FName BoneName)
{
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        // Affects just the body found for BoneName; SetAllPhysicsLinearVelocity reaches the
        // others.
        Scene->SetLinearVelocity(Scene->FindBody(this, BoneName), NewVel, bAddToCurrent);
    }
}

FVector UPrimitiveComponent::GetPhysicsLinearVelocity(FName BoneName) const
{
    const IPhysicsScene* Scene = GetPhysicsScene();
    return Scene ? Scene->GetLinearVelocity(Scene->FindBody(this, BoneName)) : FVector::ZeroVector;
}

void UPrimitiveComponent::SetPhysicsAngularVelocityInDegrees(const FVector& NewAngVel, bool bAddToCurrent,
                                                             FName BoneName)
{
    // The scene works in radians, so 180 degrees per second is passed on as about 3.1416.
    SetPhysicsAngularVelocityInRadians(NewAngVel * DegToRad, bAddToCurrent, BoneName);
}

void UPrimitiveComponent::SetPhysicsAngularVelocityInRadians(const FVector& NewAngVel, bool bAddToCurrent,
                                                             FName BoneName)
{
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        Scene->SetAngularVelocityInRadians(Scene->FindBody(this, BoneName), NewAngVel, bAddToCurrent);
    }
}

FVector UPrimitiveComponent::GetPhysicsAngularVelocityInDegrees(FName BoneName) const
{
    return GetPhysicsAngularVelocityInRadians(BoneName) * RadToDeg;
}

FVector UPrimitiveComponent::GetPhysicsAngularVelocityInRadians(FName BoneName) const
{
    const IPhysicsScene* Scene = GetPhysicsScene();
    // Zero without a scene, and the degree version above scales this same result.
    return Scene ? Scene->GetAngularVelocityInRadians(Scene->FindBody(this, BoneName)) : FVector::ZeroVector;
}

void UPrimitiveComponent::SetAllPhysicsLinearVelocity(const FVector& NewVel, bool bAddToCurrent)
{
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        for (FPhysicsBodyHandle B : GetAllBodies())
        {
            Scene->SetLinearVelocity(B, NewVel, bAddToCurrent);
        }
    }
}

void UPrimitiveComponent::SetAllPhysicsAngularVelocityInRadians(const FVector& NewAngVel, bool bAddToCurrent)
{
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        for (FPhysicsBodyHandle B : GetAllBodies())
        {
            Scene->SetAngularVelocityInRadians(B, NewAngVel, bAddToCurrent);
        }
    }
}

void UPrimitiveComponent::SetEnableGravity(bool bGravityEnabled)
{
    BodyInstance.bEnableGravity = bGravityEnabled;
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        for (FPhysicsBodyHandle B : GetAllBodies())
        {
            Scene->SetEnableGravity(B, bGravityEnabled);
        }
    }
}

bool UPrimitiveComponent::IsGravityEnabled() const
{
    const IPhysicsScene* Scene = GetPhysicsScene();
    const FPhysicsBodyHandle B = Scene ? Scene->FindBody(this) : FPhysicsBodyHandle();
    // The live body wins over the stored flag. Scene can be used here because B is a default,
    // invalid handle when Scene is null.
    return B.IsValid() ? Scene->IsGravityEnabled(B) : BodyInstance.bEnableGravity;
}

void UPrimitiveComponent::WakeAllRigidBodies()
{
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        for (FPhysicsBodyHandle B : GetAllBodies())
        {
            Scene->WakeBody(B);
        }
    }
}

bool UPrimitiveComponent::IsAtRest() const
{
    const IPhysicsScene* Scene = GetPhysicsScene();
    if (!Scene)
    {
        // No scene means nothing can move. A component without bodies also falls through to true,
        // while a single moving body is enough for false.
        return true;
    }
    for (FPhysicsBodyHandle B : GetAllBodies())
    {
        if (!Scene->IsBodyAtRest(B))
        {
            return false;
        }
    }
    return true;
}

void UPrimitiveComponent::SetMassOverrideInKg(FName BoneName, float MassInKg, bool bOverrideMass)
{
    // Only an override without a bone name is stored. One for a named bone goes to its live body
    // alone, so BodyInstance cannot restore it when the physics state is created again.
    if (BoneName.IsNone())
    {
        BodyInstance.bOverrideMass = bOverrideMass;
        BodyInstance.MassInKgOverride = MassInKg;
    }
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        Scene->SetMassOverrideInKg(Scene->FindBody(this, BoneName), MassInKg, bOverrideMass);
    }
}

float UPrimitiveComponent::GetMass() const
{
    const IPhysicsScene* Scene = GetPhysicsScene();
    if (!Scene)
    {
        return 0.f;
    }
    // Adds up the live bodies, so two of 10 and 2.5 give 12.5. A stored mass override is not
    // consulted when there is no scene.
    float Total = 0.f;
    for (FPhysicsBodyHandle B : GetAllBodies())
    {
        Total += Scene->GetMass(B);
    }
    return Total;
}

void UPrimitiveComponent::SetLinearDamping(float InDamping)
{
    // The stored value serves as the fallback in GetLinearDamping, while the loop brings existing
    // bodies into line.
    BodyInstance.LinearDamping = InDamping;
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        for (FPhysicsBodyHandle B : GetAllBodies())
        {
            Scene->SetLinearDamping(B, InDamping);
        }
    }
}

float UPrimitiveComponent::GetLinearDamping() const
{
    const IPhysicsScene* Scene = GetPhysicsScene();
    const FPhysicsBodyHandle B = Scene ? Scene->FindBody(this) : FPhysicsBodyHandle();
    // Reports one body for the whole component, so it does not show damping set on another bone's
    // body through FPhysicsBody.
    return B.IsValid() ? Scene->GetLinearDamping(B) : BodyInstance.LinearDamping;
}

void UPrimitiveComponent::SetAngularDamping(float InDamping)
{
    BodyInstance.AngularDamping = InDamping;
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        for (FPhysicsBodyHandle B : GetAllBodies())
        {
            Scene->SetAngularDamping(B, InDamping);
        }
    }
}

float UPrimitiveComponent::GetAngularDamping() const
{
    const IPhysicsScene* Scene = GetPhysicsScene();
    const FPhysicsBodyHandle B = Scene ? Scene->FindBody(this) : FPhysicsBodyHandle();
    // Falls back to the stored value while no body exists, in the same way as GetLinearDamping.
    return B.IsValid() ? Scene->GetAngularDamping(B) : BodyInstance.AngularDamping;
}

void UPrimitiveComponent::SetMaxDepenetrationVelocity(float MaxVelocity)
{
    // Kept for the component as a whole; FPhysicsBody can later give one body a different limit
    // without touching this value.
    BodyInstance.MaxDepenetrationVelocity = MaxVelocity;
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        for (FPhysicsBodyHandle B : GetAllBodies())
        {
            Scene->SetMaxDepenetrationVelocity(B, MaxVelocity);
        }
    }
}

// ---- rendering ----

void UPrimitiveComponent::SetCastShadow(bool bNewCastShadow)
{
    CastShadow = bNewCastShadow;
    MarkRenderStateDirty();
}

void UPrimitiveComponent::SetTranslucentSortPriority(int32_t NewTranslucentSortPriority)
{
    TranslucencySortPriority = NewTranslucentSortPriority;
    MarkRenderStateDirty();
}

// Writes one float and grows the array on demand, filling the gap with zeros: index 5 on an empty
// array makes six entries, the first five 0. A negative index is ignored.
static void SetDataFloat(FCustomPrimitiveData& Data, int32_t Index, float Value)
{
    if (Index < 0)
    {
        return;
    }
    if (static_cast<size_t>(Index) >= Data.Data.size())
    {
        Data.Data.resize(static_cast<size_t>(Index) + 1, 0.f);
    }
    Data.Data[static_cast<size_t>(Index)] = Value;
}

void UPrimitiveComponent::SetCustomPrimitiveDataFloat(int32_t DataIndex, float Value)
{
    SetDataFloat(CustomPrimitiveData, DataIndex, Value);
    MarkRenderStateDirty();
}

void UPrimitiveComponent::SetCustomPrimitiveDataVector4(int32_t DataIndex, const FVector4& Value)
{
    // The vector takes four consecutive entries, so DataIndex 4 fills 4 to 7, and a vector
    // starting at 6 would overwrite the last two.
    SetDataFloat(CustomPrimitiveData, DataIndex, static_cast<float>(Value.X));
    SetDataFloat(CustomPrimitiveData, DataIndex + 1, static_cast<float>(Value.Y));
    SetDataFloat(CustomPrimitiveData, DataIndex + 2, static_cast<float>(Value.Z));
    SetDataFloat(CustomPrimitiveData, DataIndex + 3, static_cast<float>(Value.W));
    MarkRenderStateDirty();
}

void UPrimitiveComponent::SetDefaultCustomPrimitiveDataVector4(int32_t DataIndex, const FVector4& Value)
{
    // Same layout as above but in the separate default array; values set in CustomPrimitiveData
    // are left as they are.
    SetDataFloat(DefaultCustomPrimitiveData, DataIndex, static_cast<float>(Value.X));
    SetDataFloat(DefaultCustomPrimitiveData, DataIndex + 1, static_cast<float>(Value.Y));
    SetDataFloat(DefaultCustomPrimitiveData, DataIndex + 2, static_cast<float>(Value.Z));
    SetDataFloat(DefaultCustomPrimitiveData, DataIndex + 3, static_cast<float>(Value.W));
    MarkRenderStateDirty();
}

// ---- bounds ----

FBox UPrimitiveComponent::GetLocalBounds() const
{
    const FBoxSphereBounds B = CalcLocalBounds();
    // Zero bounds mean there is no shape. They become an empty box whose IsValid is false, which
    // is the test the callers use; a zero-sized box could pass for real bounds.
    if (B.BoxExtent.IsZero() && B.SphereRadius == 0.0)
    {
        return FBox();
    }
    return B.GetBox();
}

FBoxSphereBounds UPrimitiveComponent::GetBounds() const
{
    const FBox Local = GetLocalBounds();
    if (!Local.IsValid())
    {
        // A component without a shape is reduced to a point at its location, so callers still get
        // a usable position.
        return FBoxSphereBounds(GetComponentLocation(), FVector::ZeroVector, 0.0);
    }
    return FBoxSphereBounds(Local).TransformBy(GetComponentTransform());
}

FBox UPrimitiveComponent::GetWorldBounds() const
{
    const FBox Local = GetLocalBounds();
    if (!Local.IsValid())
    {
        // Here the base class decides what a component without a shape occupies, whereas GetBounds
        // returns a point.
        return Super::GetWorldBounds();
    }
    return GetBounds().GetBox();
}
