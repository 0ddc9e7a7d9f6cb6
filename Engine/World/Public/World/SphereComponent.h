#pragma once

#include "World/ShapeComponent.h"

// A sphere of SphereRadius (cm, before the component's scale; the smallest axis scale applies).
class USphereComponent : public UShapeComponent
{
public:
    using Super = UShapeComponent;

    USphereComponent();

    static void DeclareProperties(UClass& Class);

    void SetSphereRadius(float InSphereRadius, bool bUpdateOverlaps = true);
    float GetUnscaledSphereRadius() const { return SphereRadius; }
    float GetScaledSphereRadius() const;
    float GetShapeScale() const;

    FBoxSphereBounds CalcLocalBounds() const override;
    FCollisionShape GetCollisionShape(float Inflation = 0.f) const override;

private:
    float SphereRadius = 32.f;
};
