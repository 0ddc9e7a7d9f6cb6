#pragma once

#include "Scene/SceneDraw.h"

#include "Core/Vector.h"

#include <vector>

class FMaterialResolver;
class FRenderCaches;
class IDrawSectionProvider;
class UInstancedStaticMeshComponent;
class UMaterialInterface;
class UParticleSystemComponent;
class UPrimitiveComponent;
class UProceduralMeshComponent;
class USkinnedMeshComponent;
class UStaticMeshComponent;
class UTextRenderComponent;
struct FViewFrustum;

// What the collectors of one render share: the caches, the materials, the view and the two
// lists the draws go into.
struct FDrawCollector
{
    FRenderCaches& Caches;
    FMaterialResolver& Materials;
    const FViewFrustum& Frustum;
    std::vector<FDraw>& Opaque;
    std::vector<FDraw>& Translucent;

    const FVector& GetEye() const;
    // Resolves the material and files the draw as opaque or translucent (translucent casts no
    // shadow); a material that cannot be resolved drops the draw.
    void AddMesh(FDraw Draw, const UMaterialInterface* Material);
    // The overlay material drawn over the same range just in front of it; nothing when null.
    void AddOverlay(const FDraw& Source, const UMaterialInterface* Overlay);
    // A draw that is already complete (text, sprites), filed as translucent.
    void AddTranslucent(FDraw Draw);
};

// One collector per kind of primitive. Base holds what every draw of the primitive starts from
// (its transform, custom data, sort priority, distance and whether it is in view).
void RBLCollectStaticMesh(FDrawCollector& Collector, UStaticMeshComponent& Component, const FDraw& Base);
void RBLCollectSkinnedMesh(FDrawCollector& Collector, USkinnedMeshComponent& Component, const FDraw& Base);
void RBLCollectProceduralMesh(FDrawCollector& Collector, UProceduralMeshComponent& Component, const FDraw& Base);
void RBLCollectText(FDrawCollector& Collector, UTextRenderComponent& Component, const FDraw& Base);
void RBLCollectParticles(FDrawCollector& Collector, UParticleSystemComponent& Component, const FDraw& Base);
// A primitive that draws its own sections (a breakable mesh's chunks): each section is culled by
// its own bounds, so Base's view flag is not used.
void RBLCollectDrawSections(FDrawCollector& Collector, UPrimitiveComponent& Component,
                            const IDrawSectionProvider& Provider, const FDraw& Base);
