/*
 * Defines box, sphere and capsule collision components that share one pattern. Each stores
 * unscaled dimensions, and its size setter calls MarkShapeDirty after a change. CalcLocalBounds
 * reports the unscaled size centred on the origin, while GetCollisionShape applies the component's
 * scale and then adds the inflation.
 */
#include "World/BoxComponent.h"
#include "World/CapsuleComponent.h"
#include "World/PropertyJson.h"
#include "World/ShapeComponent.h"
#include "World/SphereComponent.h"

#include "Core/MathUtil.h"

void UShapeComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("ShapeColor", &UShapeComponent::ShapeColor);
}

// Starting hidden in game makes ShouldRender return false until SetHiddenInGame(false) is called.
UShapeComponent::UShapeComponent()
{
    SetCollisionProfileName("OverlapAllDynamic");
    SetHiddenInGame(true);
    CastShadow = false;
}

// ---- box ----

void UBoxComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("BoxExtent", &UBoxComponent::BoxExtent);
}

UBoxComponent::UBoxComponent() = default;

void UBoxComponent::SetBoxExtent(const FVector& InBoxExtent, bool bUpdateOverlaps)
{
    (void)bUpdateOverlaps;
    BoxExtent = InBoxExtent;
    MarkShapeDirty();
}

FVector UBoxComponent::GetScaledBoxExtent() const
{
    // The absolute value keeps the extents positive under mirroring: an extent of 32 with scale -2
    // gives 64.
    return BoxExtent * GetComponentScale().GetAbs();
}

FBoxSphereBounds UBoxComponent::CalcLocalBounds() const
{
    return FBoxSphereBounds(FVector::ZeroVector, BoxExtent, BoxExtent.Size());
}

FCollisionShape UBoxComponent::GetCollisionShape(float Inflation) const
{
    return FCollisionShape::MakeBox(GetScaledBoxExtent() + FVector(Inflation));
}

// ---- sphere ----

void USphereComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("SphereRadius", &USphereComponent::SphereRadius);
}

USphereComponent::USphereComponent() = default;

void USphereComponent::SetSphereRadius(float InSphereRadius, bool bUpdateOverlaps)
{
    (void)bUpdateOverlaps;
    SphereRadius = InSphereRadius;
    MarkShapeDirty();
}

float USphereComponent::GetShapeScale() const
{
    // A sphere cannot stretch along one axis, so the smallest absolute scale is used and the
    // sphere stays within the scaled dimensions. A radius of 10 with scale (2, 3, -1) stays 10.
    return static_cast<float>(GetComponentScale().GetAbsMin());
}

float USphereComponent::GetScaledSphereRadius() const
{
    return SphereRadius * GetShapeScale();
}

FBoxSphereBounds USphereComponent::CalcLocalBounds() const
{
    return FBoxSphereBounds(FVector::ZeroVector, FVector(SphereRadius), SphereRadius);
}

FCollisionShape USphereComponent::GetCollisionShape(float Inflation) const
{
    // Inflation is added after scaling, so it is not multiplied by the component's scale.
    return FCollisionShape::MakeSphere(GetScaledSphereRadius() + Inflation);
}

// ---- capsule ----

void UCapsuleComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("CapsuleRadius", &UCapsuleComponent::CapsuleRadius);
    Class.AddProperty("CapsuleHalfHeight", &UCapsuleComponent::CapsuleHalfHeight);
}

UCapsuleComponent::UCapsuleComponent() = default;

void UCapsuleComponent::SetCapsuleSize(float InRadius, float InHalfHeight, bool bUpdateOverlaps)
{
    (void)bUpdateOverlaps;
    // The half height includes the round caps, so it cannot be below the radius. The radius is
    // clamped first because the second line uses it: radius 50 with half height 30 is stored as 50
    // and 50.
    CapsuleRadius = FMath::Max(0.f, InRadius);
    CapsuleHalfHeight = FMath::Max(CapsuleRadius, InHalfHeight);
    MarkShapeDirty();
}

float UCapsuleComponent::GetScaledCapsuleRadius() const
{
    const FVector S = GetComponentScale().GetAbs();
    // The cross-section must stay round, so the smaller of the two sideways scales sets the
    // radius; Z affects only the half height.
    return CapsuleRadius * static_cast<float>(FMath::Min(S.X, S.Y));
}

float UCapsuleComponent::GetScaledCapsuleHalfHeight() const
{
    return CapsuleHalfHeight * static_cast<float>(FMath::Abs(GetComponentScale().Z));
}

void UCapsuleComponent::GetScaledCapsuleSize(float& OutRadius, float& OutHalfHeight) const
{
    OutRadius = GetScaledCapsuleRadius();
    OutHalfHeight = GetScaledCapsuleHalfHeight();
}

FBoxSphereBounds UCapsuleComponent::CalcLocalBounds() const
{
    const FVector Extent(CapsuleRadius, CapsuleRadius, CapsuleHalfHeight);
    return FBoxSphereBounds(FVector::ZeroVector, Extent, CapsuleHalfHeight);
}

FCollisionShape UCapsuleComponent::GetCollisionShape(float Inflation) const
{
    return FCollisionShape::MakeCapsule(GetScaledCapsuleRadius() + Inflation, GetScaledCapsuleHalfHeight() + Inflation);
}
