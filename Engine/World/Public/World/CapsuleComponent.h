#pragma once

#include "World/ShapeComponent.h"

// A capsule along the component's Z: radius and half height (caps included), cm before scale
// (radius by the smaller of the X and Y scales, half height by Z).
class UCapsuleComponent : public UShapeComponent
{
public:
    using Super = UShapeComponent;

    UCapsuleComponent();

    static void DeclareProperties(UClass& Class);

    // Half height below the radius is raised to the radius.
    void SetCapsuleSize(float InRadius, float InHalfHeight, bool bUpdateOverlaps = true);
    float GetUnscaledCapsuleRadius() const { return CapsuleRadius; }
    float GetUnscaledCapsuleHalfHeight() const { return CapsuleHalfHeight; }
    float GetScaledCapsuleRadius() const;
    float GetScaledCapsuleHalfHeight() const;
    void GetScaledCapsuleSize(float& OutRadius, float& OutHalfHeight) const;

    FBoxSphereBounds CalcLocalBounds() const override;
    FCollisionShape GetCollisionShape(float Inflation = 0.f) const override;

private:
    float CapsuleRadius = 22.f;
    float CapsuleHalfHeight = 44.f;
};
