#include "SetPieces/RBLSetPieceContent.h"

#include "SceneFlow/RBLStandInContent.h"

#include "SetPieces/RBLSetPieceAssets.h"

#include "Audio/SoundAssets.h"

#include "Physics/PhysicsModule.h"

#include "Render/MaterialShader.h"
#include "Render/ParticleEmitter.h"
#include "Render/ParticleLODLevel.h"
#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"

#include "World/AssetRegistry.h"
#include "World/Material.h"
#include "World/MaterialInterface.h"
#include "World/MeshBuilder.h"
#include "World/StaticMesh.h"

#include <cmath>
#include <vector>

namespace
{
namespace A = RBLSetPieceAssets;

constexpr const char* GlowShader = "RBLGlow";

// A flat convex outline in the Y-Z plane (counter-clockwise seen from +X), Thickness cm along X.
void WritePrism(UStaticMesh& Mesh, const std::vector<FVector2f>& Outline, float Thickness)
{
    FMeshBuilder B;
    const float H = Thickness * 0.5f;
    std::vector<FVector> Front;
    std::vector<FVector> Back;
    for (const FVector2f& P : Outline)
    {
        Front.push_back(FVector(H, P.X, P.Y));
    }
    for (size_t I = Outline.size(); I-- > 0;)
    {
        Back.push_back(FVector(-H, Outline[I].X, Outline[I].Y));
    }
    B.AddPolygon(Front, FVector(1.0, 0.0, 0.0));
    B.AddPolygon(Back, FVector(-1.0, 0.0, 0.0));
    for (size_t I = 0; I < Outline.size(); ++I)
    {
        const FVector2f& P = Outline[I];
        const FVector2f& Q = Outline[(I + 1) % Outline.size()];
        const float DY = Q.X - P.X;
        const float DZ = Q.Y - P.Y;
        const float Length = std::sqrt(DY * DY + DZ * DZ);
        B.AddPolygon({FVector(-H, P.X, P.Y), FVector(-H, Q.X, Q.Y), FVector(H, Q.X, Q.Y), FVector(H, P.X, P.Y)},
                     FVector(0.0, DZ / Length, -DY / Length));
    }
    B.WriteTo(Mesh);
}

// A shard 100 cm across at scale 1 and 0.8 cm thin along X: an uneven five-sided splinter.
void RegisterGlassShard()
{
    UStaticMesh* Mesh = FAssetRegistry::CreateAsset<UStaticMesh>(A::GlassShardMesh);
    if (!Mesh)
    {
        return;
    }
    WritePrism(*Mesh, {{-50.f, -38.f}, {42.f, -50.f}, {50.f, 8.f}, {-4.f, 50.f}, {-46.f, 22.f}}, 0.8f);
    Mesh->StaticMaterials[0].MaterialInterface =
        RBLMakeStandInMaterial("/Game/RBL/Materials/MI_RBL_GlassShard.MI_RBL_GlassShard",
                               FLinearColor(0.72f, 0.88f, 1.f, 1.f), BLEND_Translucent, 0.55f);
}

// The edge frame of a pane: a 100 x 100 cm frame in the Y-Z plane, bars 2.5 cm wide and 3 cm deep.
void RegisterGlassEdges()
{
    UStaticMesh* Mesh = FAssetRegistry::CreateAsset<UStaticMesh>(A::GlassEdgesMesh);
    if (!Mesh)
    {
        return;
    }
    const FColor Edge(255, 255, 255, 255);
    FMeshBuilder B;
    B.SetColor(Edge).AddBoxMinMax(FVector(-1.5, -50.0, -50.0), FVector(1.5, 50.0, -47.5));
    B.AddBoxMinMax(FVector(-1.5, -50.0, 47.5), FVector(1.5, 50.0, 50.0));
    B.AddBoxMinMax(FVector(-1.5, -50.0, -47.5), FVector(1.5, -47.5, 47.5));
    B.AddBoxMinMax(FVector(-1.5, 47.5, -47.5), FVector(1.5, 50.0, 47.5));
    B.WriteTo(*Mesh);
    Mesh->StaticMaterials[0].MaterialInterface = RBLMakeStandInMaterial(
        "/Game/RBL/Materials/MI_RBL_GlassEdge.MI_RBL_GlassEdge", FLinearColor(0.55f, 0.72f, 0.82f, 1.f));
}

// A wooden table 100 cm long (Y), 60 cm deep and 90 cm tall, standing on Z 0: a top over four legs.
void RegisterPropsTable()
{
    UStaticMesh* Mesh = FAssetRegistry::CreateAsset<UStaticMesh>(A::PropsTableMesh);
    if (!Mesh)
    {
        return;
    }
    const FColor Wood(255, 255, 255, 255);
    FMeshBuilder B;
    B.SetColor(Wood).AddBoxMinMax(FVector(-30.0, -50.0, 84.0), FVector(30.0, 50.0, 90.0));
    for (const double X : {-25.0, 25.0})
    {
        for (const double Y : {-45.0, 45.0})
        {
            B.SetColor(Wood).AddBoxMinMax(FVector(X - 3.0, Y - 3.0, 0.0), FVector(X + 3.0, Y + 3.0, 84.0));
        }
    }
    B.SetColor(Wood).AddBoxMinMax(FVector(-26.0, -44.0, 70.0), FVector(26.0, 44.0, 74.0));
    B.WriteTo(*Mesh);
    Mesh->StaticMaterials[0].MaterialInterface = LoadObject<UMaterialInterface>(nullptr, A::DojoWood);
}

void RegisterMaterials()
{
    if (UMaterial* Flat = RBLMakeStandInMaterial(A::Flat, FLinearColor(0.5f, 0.5f, 0.5f, 1.f)))
    {
        Flat->SetScalarParameterDefault("Roughness", 0.5f);
        Flat->SetScalarParameterDefault("Metallic", 0.f);
    }
    RBLMakeStandInMaterial(A::MenuFloor, FLinearColor(0.035f, 0.037f, 0.045f, 1.f));
    RBLMakeStandInMaterial(A::DojoWood, FLinearColor(0.42f, 0.27f, 0.14f, 1.f));
    // The flat glow of entrances, icons and tracers: unlit, Color times Intensity. Past full
    // brightness it keeps its hue and whitens a little, so a bright green glow still reads green
    // and a pulse still shows.
    FMaterialShaderDesc Glow;
    Glow.SurfaceSource = "void RBLSurface(inout FSurface S)\n"
                         "{\n"
                         "    vec3 E = V_Color.rgb * S_Intensity;\n"
                         "    float M = max(max(E.r, E.g), E.b);\n"
                         "    if (M > 1.0)\n"
                         "    {\n"
                         "        E = E / M + vec3(0.2 * (1.0 - 1.0 / M));\n"
                         "    }\n"
                         "    S.BaseColor = vec3(0.0);\n"
                         "    S.Emissive = E;\n"
                         "}\n";
    Glow.Vectors.push_back({"Color", {1.f, 1.f, 1.f, 1.f}});
    Glow.Scalars.push_back({"Intensity", {1.f, 0.f, 0.f, 0.f}});
    FMaterialShaderRegistry::Register(GlowShader, Glow);
    if (UMaterial* Emissive = FAssetRegistry::CreateAsset<UMaterial>(A::Emissive))
    {
        Emissive->BlendMode = BLEND_Opaque;
        Emissive->ShadingModel = MSM_Unlit;
        Emissive->ShaderName = GlowShader;
        Emissive->SetVectorParameterDefault("Color", FLinearColor(1.f, 1.f, 1.f, 1.f));
        Emissive->SetScalarParameterDefault("Intensity", 1.f);
    }
}

// Wood cracks dull, metal rings bright, footsteps are a few soft thumps.
constexpr FRBLStandInSound Sounds[] = {
    {A::BreakWood, ESoundStandInKind::NoiseBurst, 0.4f, 0.f, 0.f, 10.f, 0.35f, 0.8f},
    {A::BreakMetal, ESoundStandInKind::NoiseBurst, 0.55f, 0.f, 0.f, 7.f, 0.9f, 0.8f},
    {A::Footsteps, ESoundStandInKind::Thump, 0.5f, 120.f, 70.f, 8.f, 0.3f, 0.6f},
};

void RegisterSounds()
{
    RBLRegisterStandInSounds(Sounds, 401);
}

// A short burst of small sprites thrown away from the point.
void RegisterBurst(const char* Path, const FLinearColor& Color, int32_t Count, float Speed, float Size)
{
    RBLRegisterBurstEffect(Path, Color, Count, 0.6f, 0.3f, 0.6f, 0.4f * Speed, Speed, Size);
}

void RegisterEffects()
{
    // Bullet impacts by surface (the sparks and the glass break are the scene flow's).
    RegisterBurst(A::FxHitWood, FLinearColor(0.5f, 0.34f, 0.18f, 1.f), 10, 260.f, 2.5f);
    RegisterBurst(A::FxHitRubber, FLinearColor(0.12f, 0.12f, 0.13f, 1.f), 8, 200.f, 2.5f);
    RegisterBurst(A::FxHitConcrete, FLinearColor(0.55f, 0.53f, 0.5f, 1.f), 12, 280.f, 3.f);
    RegisterBurst(A::FxHitCeramic, FLinearColor(0.85f, 0.85f, 0.82f, 1.f), 10, 300.f, 2.f);
    // Breaks: bigger, slower clouds of debris.
    RegisterBurst(A::FxBreakMetal, FLinearColor(0.6f, 0.6f, 0.62f, 1.f), 30, 380.f, 4.f);
    RegisterBurst(A::FxBreakWood, FLinearColor(0.45f, 0.3f, 0.15f, 1.f), 34, 340.f, 5.f);
    RegisterBurst(A::FxBreakCeramic, FLinearColor(0.8f, 0.78f, 0.74f, 1.f), 30, 320.f, 4.f);
}
} // namespace

void RBLRegisterSetPieceContent()
{
    RegisterGlassShard();
    RegisterGlassEdges();
    RegisterMaterials();
    RegisterPropsTable();
    RegisterSounds();
    // Props of the engine's cube (crates) burst into chunks.
    FPhysicsModule::RegisterBreakableMesh(A::Cube, 12);
    RBLRegisterDoorKitContent();
    RegisterEffects();
}
