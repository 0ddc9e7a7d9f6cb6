/*
 * Resolves the material of each draw and files the draw in the opaque or translucent list,
 * dropping it when no material results.
 */
#include "Scene/MaterialBinding.h"
#include "Scene/PrimitiveCollectors.h"
#include "Scene/ViewFrustum.h"

const FVector& FDrawCollector::GetEye() const
{
    return Frustum.Eye;
}

void FDrawCollector::AddMesh(FDraw Draw, const UMaterialInterface* Material)
{
    Draw.Material = Materials.Resolve(Material, Draw.Atlas != 0);
    if (!Draw.Material)
    {
        return;
    }
    if (Draw.Material->IsTranslucent())
    {
        AddTranslucent(Draw);
        return;
    }
    // Order is the position within its own list: the third opaque draw gets 2.
    Draw.Order = static_cast<int>(Opaque.size());
    Opaque.push_back(Draw);
}

void FDrawCollector::AddOverlay(const FDraw& Source, const UMaterialInterface* Overlay)
{
    if (!Overlay)
    {
        return;
    }
    FDraw Draw = Source;
    Draw.Material = Materials.Resolve(Overlay);
    if (!Draw.Material)
    {
        return;
    }
    // An overlay shares its base's geometry, so it is placed 0.01 nearer to tell them apart. It
    // joins the translucent list whatever its own blend mode.
    Draw.Distance = Source.Distance - 0.01;
    AddTranslucent(Draw);
}

void FDrawCollector::AddTranslucent(FDraw Draw)
{
    Draw.bCastShadow = false;
    Draw.Order = static_cast<int>(Translucent.size());
    Translucent.push_back(Draw);
}
