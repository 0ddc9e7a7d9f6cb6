/*
 * Turns the live particles of a component into draws, one per emitter instance: an instanced mesh
 * if the emitter has one, otherwise a list of sprites. Particle positions are brought to world
 * space here, on the CPU, so the draws themselves carry an identity matrix. The buffers lie in the
 * component's cache under the emitter's index and are refilled on each call. Draws refer to that
 * storage instead of owning a copy, so it must stay in place until they are done.
 */
#include "Scene/PrimitiveCollectors.h"

#include "Render/ParticleEmitter.h"
#include "Render/ParticleLODLevel.h"
#include "Render/ParticleSystemComponent.h"
#include "Scene/RenderCaches.h"
#include "Scene/ViewMath.h"

#include "World/MaterialInterface.h"
#include "World/StaticMesh.h"

#include <algorithm>
#include <vector>

namespace
{
void Identity(float Out[16])
{
    for (int I = 0; I < 16; ++I)
    {
        // In a 4x4 matrix the diagonal lies at 0, 5, 10 and 15, the multiples of 5.
        Out[I] = (I % 5 == 0) ? 1.f : 0.f;
    }
}

// Starts from opaque white. Intensity scales only the colour and Opacity only the alpha: colour
// (1, 0.5, 0, 1) with intensity 2 and opacity 0.5 gives (2, 1, 0, 0.5).
FLinearColor MaterialTint(const UMaterialInterface* Material)
{
    FLinearColor Color(1.f, 1.f, 1.f, 1.f);
    if (!Material)
    {
        return Color;
    }
    Material->GetVectorParameterValue(FName("Color"), Color);
    float Intensity = 1.f;
    Material->GetScalarParameterValue(FName("Intensity"), Intensity);
    float Opacity = 1.f;
    Material->GetScalarParameterValue(FName("Opacity"), Opacity);
    return FLinearColor(Color.R * Intensity, Color.G * Intensity, Color.B * Intensity, Color.A * Opacity);
}
} // namespace

void RBLCollectParticles(FDrawCollector& Collector, UParticleSystemComponent& Component, const FDraw& Base)
{
    FComponentCache& Cache = Collector.Caches.GetComponentCache(&Component);
    // Sized before the loop because draws keep pointers to these elements; growing the vectors
    // while collecting could move them.
    Cache.Sprites.resize(Component.EmitterInstances.size());
    Cache.ParticleMeshes.resize(Component.EmitterInstances.size());
    const FVector Scale = Component.GetComponentTransform().GetScale3D().GetAbs();
    // Sizes take a single factor from the component, its largest absolute axis: a scale of (1, -3,
    // 2) gives 3.
    const double SizeScale = std::max({Scale.X, Scale.Y, Scale.Z});
    for (size_t E = 0; E < Component.EmitterInstances.size(); ++E)
    {
        const FParticleEmitterInstance& Instance = *Component.EmitterInstances[E];
        if (Instance.ActiveParticles <= 0 || !Instance.CurrentLODLevel)
        {
            continue;
        }
        const UParticleModuleRequired* Required = Instance.CurrentLODLevel->RequiredModule;
        const UMaterialInterface* Material = Required ? Required->Material : nullptr;
        const auto* MeshData =
            dynamic_cast<const UParticleModuleTypeDataMesh*>(Instance.CurrentLODLevel->TypeDataModule);
        FDraw Draw = Base;
        Identity(Draw.Model);
        RBLViewMath::NormalMatrix(Draw.Model, Draw.Normal);
        // An instance without valid bounds keeps the distance that came with Base.
        if (Instance.ParticleBounds.IsValid())
        {
            Draw.Distance = FVector::Dist(Instance.ParticleBounds.GetCenter(), Collector.GetEye());
        }
        if (MeshData && MeshData->Mesh)
        {
            FMeshCache* MeshCache = Collector.Caches.GetMeshCache(MeshData->Mesh);
            if (!MeshCache)
            {
                continue;
            }
            std::vector<float> Matrices(static_cast<size_t>(Instance.ActiveParticles) * 16);
            for (int32_t I = 0; I < Instance.ActiveParticles; ++I)
            {
                const FBaseParticle& P = *Instance.GetParticle(I);
                const FVector Location = Instance.SimulationToWorld.TransformPosition(P.Location.ToDouble());
                // Rotation is held in radians and the rotator takes degrees, so 1.5708 becomes
                // about 90. A particle size of 50 with a SizeScale of 2 scales the mesh by 1.
                const FTransform T(FRotator(0.0, P.Rotation * 57.29577951308232, 0.0), Location,
                                   FVector(P.Size.X, P.Size.Y, P.Size.Z) * (SizeScale / 100.0));
                RBLViewMath::ToGL(T, &Matrices[static_cast<size_t>(I) * 16]);
            }
            // One matrix of 16 floats per particle, tightly packed in particle order, so the
            // upload matches the instance count set below.
            Cache.ParticleMeshes[E].Upload(Matrices.data(), Matrices.size() * sizeof(float));
            Draw.GpuMesh = &MeshCache->Mesh;
            Draw.InstanceBuffer = Cache.ParticleMeshes[E].Get();
            Draw.InstanceCount = Instance.ActiveParticles;
            // The emitter's own material wins over the mesh's first slot. AddMesh then picks the
            // opaque or translucent list from it.
            Collector.AddMesh(Draw, Material ? Material : MeshData->Mesh->GetMaterial(0));
            continue;
        }
        // Sprites bypass AddMesh, so the material's colour parameters are folded into the vertex
        // colours here.
        const FLinearColor Tint = MaterialTint(Material);
        // Either side is enough: an additive material, or an additive blend mode on the required
        // module.
        const bool bAdditive = (Material && Material->GetBlendMode() == BLEND_Additive) ||
                               (!Material && Required && Required->BlendMode == EParticleBlendMode::Additive) ||
                               (Required && Required->BlendMode == EParticleBlendMode::Additive);
        std::vector<FSpriteVertex>& Sprites = Cache.Sprites[E];
        Sprites.clear();
        Sprites.reserve(static_cast<size_t>(Instance.ActiveParticles));
        const bool bRectangle = Required && Required->ScreenAlignment != EParticleScreenAlignment::Square;
        for (int32_t I = 0; I < Instance.ActiveParticles; ++I)
        {
            const FBaseParticle& P = *Instance.GetParticle(I);
            const FVector Location = Instance.SimulationToWorld.TransformPosition(P.Location.ToDouble());
            FSpriteVertex V;
            V.Center[0] = static_cast<float>(Location.X);
            V.Center[1] = static_cast<float>(Location.Y);
            V.Center[2] = static_cast<float>(Location.Z);
            V.Size = static_cast<float>(P.Size.X * SizeScale);
            V.Color[0] = P.Color.R * Tint.R;
            V.Color[1] = P.Color.G * Tint.G;
            V.Color[2] = P.Color.B * Tint.B;
            // Only alpha is clamped; the colour may exceed 1, so an intensity above 1 is not lost.
            V.Color[3] = std::clamp(P.Color.A * Tint.A, 0.f, 1.f);
            V.Rotation = P.Rotation;
            // Height over width: a size of 20 by 10 gives 0.5. Square alignment, or a width of 0
            // that would divide by zero, gives 1.
            V.Aspect = bRectangle && P.Size.X > 0.f ? P.Size.Y / P.Size.X : 1.f;
            Sprites.push_back(V);
        }
        Draw.Kind = FDraw::Sprites;
        Draw.SpriteList = &Sprites;
        Draw.bAdditive = bAdditive;
        Draw.bCastShadow = false;
        Collector.AddTranslucent(Draw);
    }
}
