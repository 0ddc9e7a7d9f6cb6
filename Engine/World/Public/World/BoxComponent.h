#pragma once

#include "World/ShapeComponent.h"

// A box of half size BoxExtent (cm, before the component's scale), centred on the component.
class UBoxComponent : public UShapeComponent
{
public:
    using Super = UShapeComponent;

    UBoxComponent();

    static void DeclareProperties(UClass& Class);

    void SetBoxExtent(const FVector& InBoxExtent, bool bUpdateOverlaps = true);
    const FVector& GetUnscaledBoxExtent() const { return BoxExtent; }
    FVector GetScaledBoxExtent() const;

    FBoxSphereBounds CalcLocalBounds() const override;
    FCollisionShape GetCollisionShape(float Inflation = 0.f) const override;

private:
    FVector BoxExtent = FVector(32.0, 32.0, 32.0);
};
