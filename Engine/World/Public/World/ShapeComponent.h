#pragma once

#include "World/PrimitiveComponent.h"

#include "Core/Color.h"

// A primitive with a simple analytic collision shape (box, sphere, capsule). Its collision profile
// is "OverlapAllDynamic" by default. Not drawn in game (ShapeColor is for debug views).
class UShapeComponent : public UPrimitiveComponent
{
public:
    using Super = UPrimitiveComponent;

    UShapeComponent();

    static void DeclareProperties(UClass& Class);

    FColor ShapeColor = FColor(223, 149, 157, 255);
};
