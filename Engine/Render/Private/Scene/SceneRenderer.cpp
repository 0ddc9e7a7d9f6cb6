#include "Scene/SceneRenderer.h"

#include "Render/CpuSkinning.h"
#include "Render/Font.h"
#include "Render/LightComponent.h"
#include "Render/ParticleEmitter.h"
#include "Render/ParticleLODLevel.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/ProceduralMeshComponent.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/SkyLightComponent.h"
#include "Render/TextRenderComponent.h"
#include "Render/TextureRenderTarget2D.h"
#include "Scene/ViewMath.h"
#include "Text/FontFace.h"
#include "Text/TextLayout.h"

#include "World/Actor.h"
#include "World/DrawSectionProvider.h"
#include "World/InstancedStaticMeshComponent.h"
#include "World/MaterialInterface.h"
#include "World/MeshComponent.h"
#include "World/SkeletalMesh.h"
#include "World/SkinnedMeshComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace
{
constexpr float NearPlane = 2.f;
constexpr float FarPlane = 400000.f;
constexpr int ShadowSize = 2048;
constexpr float ShadowRadius = 2500.f;

void Identity(float Out[16])
{
    for (int I = 0; I < 16; ++I)
    {
        Out[I] = (I % 5 == 0) ? 1.f : 0.f;
    }
}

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

void FillCustomData(const UPrimitiveComponent& Primitive, float Out[36])
{
    std::memset(Out, 0, sizeof(float) * 36);
    const std::vector<float>& Data = !Primitive.GetCustomPrimitiveData().Data.empty()
                                         ? Primitive.GetCustomPrimitiveData().Data
                                         : Primitive.GetDefaultCustomPrimitiveData().Data;
    const size_t Count = std::min<size_t>(Data.size(), 36);
    for (size_t I = 0; I < Count; ++I)
    {
        Out[I] = Data[I];
    }
}

void MeshDataFromStaticMesh(const UStaticMesh& Mesh, FGpuMeshData& Out)
{
    const size_t Count = Mesh.Positions.size();
    Out.Positions.resize(Count * 3);
    Out.Normals.resize(Count * 3);
    Out.UVs.resize(Count * 2);
    for (size_t I = 0; I < Count; ++I)
    {
        Out.Positions[I * 3 + 0] = Mesh.Positions[I].X;
        Out.Positions[I * 3 + 1] = Mesh.Positions[I].Y;
        Out.Positions[I * 3 + 2] = Mesh.Positions[I].Z;
        const FVector3f N = I < Mesh.Normals.size() ? Mesh.Normals[I] : FVector3f(0.f, 0.f, 1.f);
        Out.Normals[I * 3 + 0] = N.X;
        Out.Normals[I * 3 + 1] = N.Y;
        Out.Normals[I * 3 + 2] = N.Z;
        const FVector2f UV = I < Mesh.UVs.size() ? Mesh.UVs[I] : FVector2f();
        Out.UVs[I * 2 + 0] = UV.X;
        Out.UVs[I * 2 + 1] = UV.Y;
    }
    if (Mesh.Colors.size() == Count)
    {
        Out.Colors.resize(Count * 4);
        for (size_t I = 0; I < Count; ++I)
        {
            const FLinearColor C = Mesh.Colors[I].ReinterpretAsLinear();
            Out.Colors[I * 4 + 0] = C.R;
            Out.Colors[I * 4 + 1] = C.G;
            Out.Colors[I * 4 + 2] = C.B;
            Out.Colors[I * 4 + 3] = C.A;
        }
    }
    Out.Indices.clear();
    Out.Indices.reserve(Mesh.Indices.size());
    for (uint32_t Index : Mesh.Indices)
    {
        Out.Indices.push_back(Index < Count ? Index : 0);
    }
}

struct FSceneLights
{
    bool bHasSun = false;
    FVector SunDirection = FVector(0.0, 0.0, -1.0);
    FLinearColor SunColor = FLinearColor::Black;
    bool bSunShadows = false;
    bool bHasSky = false;
    FLinearColor SkyColor = FLinearColor::Black;
    FLinearColor SkyLowerColor = FLinearColor::Black;
};

FSceneLights CollectLights(UWorld& World)
{
    FSceneLights Lights;
    float BestSun = -1.f;
    for (AActor* Actor : World.GetActorList())
    {
        if (!IsValid(Actor))
        {
            continue;
        }
        for (UActorComponent* Component : Actor->GetComponents())
        {
            if (!IsValid(Component) || !Component->IsRegistered())
            {
                continue;
            }
            if (auto* Sun = dynamic_cast<UDirectionalLightComponent*>(Component))
            {
                if (Sun->bAffectsWorld && Sun->IsVisible() && Sun->Intensity > BestSun)
                {
                    BestSun = Sun->Intensity;
                    Lights.bHasSun = true;
                    Lights.SunDirection = Sun->GetDirection();
                    Lights.SunColor = Sun->GetLightColor() * Sun->Intensity;
                    Lights.bSunShadows = Sun->CastShadows;
                }
            }
            else if (auto* Sky = dynamic_cast<USkyLightComponent*>(Component))
            {
                if (!Lights.bHasSky && Sky->bAffectsWorld && Sky->IsVisible())
                {
                    Lights.bHasSky = true;
                    const FLinearColor Upper = Sky->GetLightColor() * (Sky->Intensity * 0.5f);
                    Lights.SkyColor = Upper;
                    Lights.SkyLowerColor =
                        Sky->bLowerHemisphereIsBlack ? Sky->LowerHemisphereColor * (Sky->Intensity * 0.5f) : Upper;
                }
            }
        }
    }
    if (!Lights.bHasSun && !Lights.bHasSky)
    {
        // A level without lights still shows its shapes: a soft key light from above and a sky.
        Lights.bHasSun = true;
        Lights.SunDirection = FRotator(-50.0, 30.0, 0.0).Vector();
        // Key and sky together stay below full strength, so a white surface does not clip.
        Lights.SunColor = FLinearColor(0.7f, 0.7f, 0.68f, 1.f);
        Lights.bSunShadows = false;
        Lights.SkyColor = FLinearColor(0.25f, 0.25f, 0.27f, 1.f);
        Lights.SkyLowerColor = FLinearColor(0.12f, 0.12f, 0.12f, 1.f);
    }
    return Lights;
}

void Copy3(const FVector& V, float Out[3])
{
    Out[0] = static_cast<float>(V.X);
    Out[1] = static_cast<float>(V.Y);
    Out[2] = static_cast<float>(V.Z);
}

void Copy3(const FLinearColor& C, float Out[3])
{
    Out[0] = C.R;
    Out[1] = C.G;
    Out[2] = C.B;
}

bool IsDrawn(const UPrimitiveComponent* Primitive, const FSceneRenderRequest& Request)
{
    if (!IsValid(Primitive) || !Primitive->IsRegistered() || !Primitive->ShouldRender() ||
        !Primitive->bRenderInMainPass)
    {
        return false;
    }
    if (Request.Capture)
    {
        return Request.Capture->ShouldCapture(Primitive);
    }
    return !Primitive->bVisibleInSceneCaptureOnly;
}
} // namespace

FViewFrustum::FViewFrustum(const FVector& InEye, const FVector& Forward, const FVector& Right, const FVector& Up,
                           float HorizontalFovDegrees, float Aspect, float Near, bool bInKeepShadowCasters)
    : Eye(InEye), bKeepShadowCasters(bInKeepShadowCasters)
{
    const double HalfX =
        std::clamp(static_cast<double>(HorizontalFovDegrees), 1.0, 170.0) * 0.5 * 3.14159265358979 / 180.0;
    const double HalfY = std::atan(std::tan(HalfX) / std::max(static_cast<double>(Aspect), 1e-4));
    Normals[0] = Forward;
    Points[0] = Eye + Forward * static_cast<double>(Near);
    Normals[1] = Forward * std::sin(HalfX) - Right * std::cos(HalfX); // right side
    Normals[2] = Forward * std::sin(HalfX) + Right * std::cos(HalfX); // left side
    Normals[3] = Forward * std::sin(HalfY) - Up * std::cos(HalfY);    // top
    Normals[4] = Forward * std::sin(HalfY) + Up * std::cos(HalfY);    // bottom
    for (int I = 1; I < 5; ++I)
    {
        Points[I] = Eye;
    }
}

FViewFrustum::FViewFrustum(const FVector& InEye, const FVector& Forward, const FVector& Right, const FVector& Up,
                           const FOffCenterProjection& Lens, float Near, bool bInKeepShadowCasters)
    : Eye(InEye), bKeepShadowCasters(bInKeepShadowCasters)
{
    Normals[0] = Forward;
    Points[0] = Eye + Forward * static_cast<double>(Near);
    Normals[1] = (Forward * static_cast<double>(Lens.TanRight) - Right).GetSafeNormal();
    Normals[2] = (Right - Forward * static_cast<double>(Lens.TanLeft)).GetSafeNormal();
    Normals[3] = (Forward * static_cast<double>(Lens.TanUp) - Up).GetSafeNormal();
    Normals[4] = (Up - Forward * static_cast<double>(Lens.TanDown)).GetSafeNormal();
    for (int I = 1; I < 5; ++I)
    {
        Points[I] = Eye;
    }
}

bool FViewFrustum::Intersects(const FBox& Box) const
{
    for (int I = 0; I < 5; ++I)
    {
        const FVector& N = Normals[I];
        const FVector Farthest(N.X >= 0.0 ? Box.Max.X : Box.Min.X, N.Y >= 0.0 ? Box.Max.Y : Box.Min.Y,
                               N.Z >= 0.0 ? Box.Max.Z : Box.Min.Z);
        if (((Farthest - Points[I]) | N) < 0.0)
        {
            return false;
        }
    }
    return true;
}

struct FSceneRenderer::FMeshCache
{
    uint32_t Serial = ~0u;
    FGpuMesh Mesh;
    std::vector<FMeshSection> Sections;
    uint64_t LastUsed = 0;
};

struct FSceneRenderer::FComponentCache
{
    uint64_t LastUsed = 0;
    FGpuStreamBuffer Instances;
    FGpuMesh Dynamic;
    std::vector<FGpuMesh> Sections;
    uint64_t GeometrySerial = 0;
    std::vector<int32_t> SectionMaterials;
    std::vector<FBox> SectionBounds;
    std::vector<FTransform> SectionTransforms;
    std::vector<float> TextVertices;
    uint32_t TextSerial = ~0u;
    std::string TextFontPath;
    FGpuMesh TextMesh;
    bool bTextMeshStale = true;
    FColor TextMeshColor;
    std::vector<std::vector<FSpriteVertex>> Sprites;
    std::vector<FGpuStreamBuffer> ParticleMeshes;
};

struct FSceneRenderer::FDraw
{
    enum EKind : uint8_t
    {
        Mesh,
        Text,
        Sprites,
    };
    EKind Kind = Mesh;
    const FGpuMesh* GpuMesh = nullptr;
    int FirstIndex = 0;
    int IndexCount = -1;
    GLuint InstanceBuffer = 0;
    int InstanceCount = 0;
    float Model[16];
    float Normal[9];
    const FResolvedMaterial* Material = nullptr;
    float CustomData[36];
    int SortPriority = 0;
    double Distance = 0.0;
    int Order = 0;
    bool bCastShadow = false;
    bool bInView = true;
    const std::vector<float>* TextVertices = nullptr;
    GLuint Atlas = 0;
    float Color[4] = {1.f, 1.f, 1.f, 1.f};
    const std::vector<FSpriteVertex>* SpriteList = nullptr;
    bool bAdditive = false;
};

FSceneRenderer& FSceneRenderer::Get()
{
    static FSceneRenderer Renderer;
    return Renderer;
}

void FSceneRenderer::BeginFrame()
{
    ++FrameNumber;
    Materials.Clear();
    if (FrameNumber % 30 == 0)
    {
        std::erase_if(MeshCaches, [this](const auto& Entry)
                      { return !Entry.first.GetEvenIfPendingKill() || Entry.second->LastUsed + 600 < FrameNumber; });
        std::erase_if(ComponentCaches, [this](const auto& Entry)
                      { return !Entry.first.GetEvenIfPendingKill() || Entry.second->LastUsed + 30 < FrameNumber; });
    }
}

void FSceneRenderer::Release()
{
    MeshCaches.clear();
    ComponentCaches.clear();
    Materials.Clear();
    SceneColor = FGpuRenderTarget();
    ShadowFramebuffer.Reset();
    ShadowDepth.Reset();
}

FSceneRenderer::FMeshCache* FSceneRenderer::GetMeshCache(UStaticMesh* Mesh)
{
    if (!Mesh || Mesh->Positions.empty() || Mesh->Indices.empty())
    {
        return nullptr;
    }
    std::unique_ptr<FMeshCache>& Cache = MeshCaches[FWeakObjectPtr(Mesh)];
    if (!Cache)
    {
        Cache = std::make_unique<FMeshCache>();
    }
    if (Cache->Serial != Mesh->GetDataSerial() || Cache->Mesh.IsEmpty())
    {
        FGpuMeshData Data;
        MeshDataFromStaticMesh(*Mesh, Data);
        Cache->Mesh.Upload(Data);
        Cache->Sections = Mesh->Sections;
        if (Cache->Sections.empty())
        {
            FMeshSection All;
            All.NumTriangles = static_cast<uint32_t>(Mesh->Indices.size() / 3);
            Cache->Sections.push_back(All);
        }
        Cache->Serial = Mesh->GetDataSerial();
    }
    Cache->LastUsed = FrameNumber;
    return Cache.get();
}

FSceneRenderer::FComponentCache& FSceneRenderer::GetComponentCache(const UPrimitiveComponent* Component)
{
    std::unique_ptr<FComponentCache>& Cache = ComponentCaches[FWeakObjectPtr(Component)];
    if (!Cache)
    {
        Cache = std::make_unique<FComponentCache>();
    }
    Cache->LastUsed = FrameNumber;
    return *Cache;
}

void FSceneRenderer::CollectPrimitive(UPrimitiveComponent* Primitive, const FViewFrustum& Frustum,
                                      std::vector<FDraw>& Opaque, std::vector<FDraw>& Translucent)
{
    const FVector& Eye = Frustum.Eye;
    const FTransform& ToWorld = Primitive->GetComponentTransform();
    const FBox Bounds = Primitive->GetWorldBounds();
    const double Distance = FVector::Dist(Bounds.IsValid() ? Bounds.GetCenter() : ToWorld.GetLocation(), Eye);
    // Skinned bounds are the bind pose's, which a posed or falling body leaves: those are not culled.
    const bool bSkinned = dynamic_cast<const USkinnedMeshComponent*>(Primitive) != nullptr;
    const bool bInView = (Primitive->LDMaxDrawDistance <= 0.f || Distance <= Primitive->LDMaxDrawDistance) &&
                         (bSkinned || !Bounds.IsValid() || Frustum.Intersects(Bounds));
    // Self-drawn sections move apart from the component: each is culled by its own bounds.
    const auto* Provider = dynamic_cast<const IDrawSectionProvider*>(Primitive);
    const bool bKeepForShadow = Frustum.bKeepShadowCasters && Primitive->CastShadow;
    if (!Provider && !bInView && !bKeepForShadow)
    {
        return;
    }
    FDraw Base;
    Base.bInView = bInView;
    RBLViewMath::ToGL(ToWorld, Base.Model);
    RBLViewMath::NormalMatrix(Base.Model, Base.Normal);
    FillCustomData(*Primitive, Base.CustomData);
    Base.SortPriority = Primitive->TranslucencySortPriority;
    Base.Distance = Distance;
    Base.bCastShadow = Primitive->CastShadow;

    auto AddMeshDraw = [&](FDraw Draw, const UMaterialInterface* Material)
    {
        Draw.Material = Materials.Resolve(Material, Draw.Atlas != 0);
        if (!Draw.Material)
        {
            return;
        }
        if (Draw.Material->IsTranslucent())
        {
            Draw.bCastShadow = false;
            Draw.Order = static_cast<int>(Translucent.size());
            Translucent.push_back(Draw);
        }
        else
        {
            Draw.Order = static_cast<int>(Opaque.size());
            Opaque.push_back(Draw);
        }
    };
    auto AddOverlay = [&](const FDraw& Source, const UMaterialInterface* Overlay)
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
        Draw.bCastShadow = false;
        Draw.Distance = Source.Distance - 0.01;
        Draw.Order = static_cast<int>(Translucent.size());
        Translucent.push_back(Draw);
    };

    if (Provider)
    {
        const uint64_t Revision = Provider->GetDrawSectionsRevision();
        if (Revision == 0)
        {
            return;
        }
        FComponentCache& Cache = GetComponentCache(Primitive);
        if (Cache.GeometrySerial != Revision)
        {
            std::vector<FDrawSection> Sections;
            Provider->GetDrawSections(Sections);
            Cache.Sections.clear();
            Cache.Sections.resize(Sections.size());
            Cache.SectionMaterials.assign(Sections.size(), 0);
            Cache.SectionBounds.assign(Sections.size(), FBox());
            for (size_t S = 0; S < Sections.size(); ++S)
            {
                const FDrawSection& Section = Sections[S];
                FGpuMeshData Data;
                const size_t Count = Section.Positions.size();
                Data.Positions.resize(Count * 3);
                Data.Normals.resize(Count * 3);
                Data.UVs.resize(Count * 2);
                for (size_t I = 0; I < Count; ++I)
                {
                    std::memcpy(&Data.Positions[I * 3], &Section.Positions[I], sizeof(float) * 3);
                    const FVector3f N = I < Section.Normals.size() ? Section.Normals[I] : FVector3f(0.f, 0.f, 1.f);
                    std::memcpy(&Data.Normals[I * 3], &N, sizeof(float) * 3);
                    const FVector2f UV = I < Section.UVs.size() ? Section.UVs[I] : FVector2f();
                    Data.UVs[I * 2] = UV.X;
                    Data.UVs[I * 2 + 1] = UV.Y;
                }
                for (uint32_t Index : Section.Indices)
                {
                    Data.Indices.push_back(Index < Count ? Index : 0);
                }
                Cache.Sections[S].Upload(Data);
                Cache.SectionMaterials[S] = Section.MaterialIndex;
                Cache.SectionBounds[S] = Section.LocalBounds;
            }
            Cache.GeometrySerial = Revision;
        }
        Provider->GetDrawSectionTransforms(Cache.SectionTransforms);
        const auto* MeshComponent = dynamic_cast<const UMeshComponent*>(Primitive);
        const size_t Count = std::min(Cache.Sections.size(), Cache.SectionTransforms.size());
        for (size_t S = 0; S < Count; ++S)
        {
            if (Cache.Sections[S].IsEmpty())
            {
                continue;
            }
            const FTransform& Transform = Cache.SectionTransforms[S];
            const FBox SectionBounds =
                Cache.SectionBounds[S].IsValid() ? Cache.SectionBounds[S].TransformBy(Transform) : FBox();
            const double SectionDistance =
                FVector::Dist(SectionBounds.IsValid() ? SectionBounds.GetCenter() : Transform.GetLocation(), Eye);
            const bool bSectionInView =
                (Primitive->LDMaxDrawDistance <= 0.f || SectionDistance <= Primitive->LDMaxDrawDistance) &&
                (!SectionBounds.IsValid() || Frustum.Intersects(SectionBounds));
            if (!bSectionInView && !bKeepForShadow)
            {
                continue;
            }
            FDraw Draw = Base;
            Draw.bInView = bSectionInView;
            Draw.Distance = SectionDistance;
            RBLViewMath::ToGL(Transform, Draw.Model);
            RBLViewMath::NormalMatrix(Draw.Model, Draw.Normal);
            Draw.GpuMesh = &Cache.Sections[S];
            AddMeshDraw(Draw, Primitive->GetMaterial(Cache.SectionMaterials[S]));
            AddOverlay(Draw, MeshComponent ? MeshComponent->GetOverlayMaterial() : nullptr);
        }
        return;
    }
    if (auto* StaticMeshComponent = dynamic_cast<UStaticMeshComponent*>(Primitive))
    {
        FMeshCache* Cache = GetMeshCache(StaticMeshComponent->GetStaticMesh());
        if (!Cache)
        {
            return;
        }
        FDraw Draw = Base;
        Draw.GpuMesh = &Cache->Mesh;
        if (auto* Instanced = dynamic_cast<UInstancedStaticMeshComponent*>(Primitive))
        {
            const std::vector<FTransform>& Transforms = Instanced->GetInstanceTransforms();
            if (Transforms.empty())
            {
                return;
            }
            FComponentCache& ComponentCache = GetComponentCache(Primitive);
            std::vector<float> Matrices(Transforms.size() * 16);
            for (size_t I = 0; I < Transforms.size(); ++I)
            {
                RBLViewMath::ToGL(Transforms[I], &Matrices[I * 16]);
            }
            ComponentCache.Instances.Upload(Matrices.data(), Matrices.size() * sizeof(float));
            Draw.InstanceBuffer = ComponentCache.Instances.Get();
            Draw.InstanceCount = static_cast<int>(Transforms.size());
        }
        for (const FMeshSection& Section : Cache->Sections)
        {
            FDraw SectionDraw = Draw;
            SectionDraw.FirstIndex = static_cast<int>(Section.FirstIndex);
            SectionDraw.IndexCount = static_cast<int>(Section.NumTriangles * 3);
            AddMeshDraw(SectionDraw, StaticMeshComponent->GetMaterial(Section.MaterialIndex));
            AddOverlay(SectionDraw, StaticMeshComponent->GetOverlayMaterial());
        }
        return;
    }
    if (auto* Skinned = dynamic_cast<USkinnedMeshComponent*>(Primitive))
    {
        const USkeletalMesh* Mesh = Skinned->GetSkeletalMeshAsset();
        if (!Mesh || Mesh->Positions.empty() || Mesh->Indices.empty())
        {
            return;
        }
        std::vector<FVector3f> Positions;
        std::vector<FVector3f> Normals;
        if (!FCpuSkinning::ComputeSkinnedPositions(*Skinned, Positions, &Normals))
        {
            Positions = Mesh->Positions;
            Normals = Mesh->Normals;
        }
        FGpuMeshData Data;
        const size_t Count = Positions.size();
        Data.Positions.resize(Count * 3);
        Data.Normals.resize(Count * 3);
        Data.UVs.resize(Count * 2);
        for (size_t I = 0; I < Count; ++I)
        {
            std::memcpy(&Data.Positions[I * 3], &Positions[I], sizeof(float) * 3);
            const FVector3f N = I < Normals.size() ? Normals[I] : FVector3f(0.f, 0.f, 1.f);
            std::memcpy(&Data.Normals[I * 3], &N, sizeof(float) * 3);
            const FVector2f UV = I < Mesh->UVs.size() ? Mesh->UVs[I] : FVector2f();
            Data.UVs[I * 2] = UV.X;
            Data.UVs[I * 2 + 1] = UV.Y;
        }
        for (uint32_t Index : Mesh->Indices)
        {
            Data.Indices.push_back(Index < Count ? Index : 0);
        }
        FComponentCache& Cache = GetComponentCache(Primitive);
        Cache.Dynamic.Upload(Data);
        FDraw Draw = Base;
        Draw.GpuMesh = &Cache.Dynamic;
        std::vector<FMeshSection> Sections = Mesh->Sections;
        if (Sections.empty())
        {
            FMeshSection All;
            All.NumTriangles = static_cast<uint32_t>(Mesh->Indices.size() / 3);
            Sections.push_back(All);
        }
        for (const FMeshSection& Section : Sections)
        {
            FDraw SectionDraw = Draw;
            SectionDraw.FirstIndex = static_cast<int>(Section.FirstIndex);
            SectionDraw.IndexCount = static_cast<int>(Section.NumTriangles * 3);
            AddMeshDraw(SectionDraw, Skinned->GetMaterial(Section.MaterialIndex));
            AddOverlay(SectionDraw, Skinned->GetOverlayMaterial());
        }
        return;
    }
    if (auto* Procedural = dynamic_cast<UProceduralMeshComponent*>(Primitive))
    {
        FComponentCache& Cache = GetComponentCache(Primitive);
        const int32_t Count = Procedural->GetNumSections();
        if (Cache.GeometrySerial != Procedural->GetGeometrySerial() ||
            static_cast<int32_t>(Cache.Sections.size()) != Count)
        {
            Cache.Sections.clear();
            Cache.Sections.resize(static_cast<size_t>(Count));
            for (int32_t S = 0; S < Count; ++S)
            {
                const FProcMeshSection* Section = Procedural->GetProcMeshSection(S);
                FGpuMeshData Data;
                const size_t Vertices = Section->ProcVertexBuffer.size();
                Data.Positions.reserve(Vertices * 3);
                Data.Normals.reserve(Vertices * 3);
                Data.UVs.reserve(Vertices * 2);
                Data.Colors.reserve(Vertices * 4);
                for (const FProcMeshVertex& V : Section->ProcVertexBuffer)
                {
                    Data.Positions.insert(Data.Positions.end(),
                                          {static_cast<float>(V.Position.X), static_cast<float>(V.Position.Y),
                                           static_cast<float>(V.Position.Z)});
                    Data.Normals.insert(Data.Normals.end(),
                                        {static_cast<float>(V.Normal.X), static_cast<float>(V.Normal.Y),
                                         static_cast<float>(V.Normal.Z)});
                    Data.UVs.insert(Data.UVs.end(), {static_cast<float>(V.UV0.X), static_cast<float>(V.UV0.Y)});
                    const FLinearColor C = V.Color.ReinterpretAsLinear();
                    Data.Colors.insert(Data.Colors.end(), {C.R, C.G, C.B, C.A});
                }
                for (uint32_t Index : Section->ProcIndexBuffer)
                {
                    Data.Indices.push_back(Index < Vertices ? Index : 0);
                }
                Cache.Sections[static_cast<size_t>(S)].Upload(Data);
            }
            Cache.GeometrySerial = Procedural->GetGeometrySerial();
        }
        for (int32_t S = 0; S < Count; ++S)
        {
            const FProcMeshSection* Section = Procedural->GetProcMeshSection(S);
            if (!Section || !Section->bSectionVisible || Cache.Sections[static_cast<size_t>(S)].IsEmpty())
            {
                continue;
            }
            FDraw Draw = Base;
            Draw.GpuMesh = &Cache.Sections[static_cast<size_t>(S)];
            AddMeshDraw(Draw, Procedural->GetMaterial(S));
            AddOverlay(Draw, Procedural->GetOverlayMaterial());
        }
        return;
    }
    if (auto* Text = dynamic_cast<UTextRenderComponent*>(Primitive))
    {
        if (Text->Text.empty())
        {
            return;
        }
        std::shared_ptr<FFontFace> FaceHolder = Text->Font ? Text->Font->GetFace() : nullptr;
        if (!FaceHolder)
        {
            FaceHolder = FFontFace::GetDefault();
        }
        if (!FaceHolder)
        {
            return;
        }
        FComponentCache& Cache = GetComponentCache(Primitive);
        if (Cache.TextSerial != Primitive->GetRenderStateSerial() || Cache.TextFontPath != FaceHolder->GetPath())
        {
            FTextLayoutParams Params;
            Params.WorldSize = Text->WorldSize;
            Params.XScale = Text->XScale;
            Params.YScale = Text->YScale;
            Params.HorizSpacingAdjust = Text->HorizSpacingAdjust;
            Params.VertSpacingAdjust = Text->VertSpacingAdjust;
            Params.HorizontalAlignment = static_cast<int>(Text->HorizontalAlignment);
            Params.VerticalAlignment = static_cast<int>(Text->VerticalAlignment);
            const FTextLayoutResult Layout = RBLLayoutText(*FaceHolder, Text->Text, Params, true);
            Cache.TextVertices.clear();
            Cache.TextVertices.reserve(Layout.Quads.size() * 30);
            for (const FTextGlyphQuad& Q : Layout.Quads)
            {
                // Local (0, -u, v): the text reads from the +X side.
                const float L = -Q.Left;
                const float R = -Q.Right;
                const float Corners[6][5] = {{0.f, L, Q.Top, Q.U0, Q.V0},    {0.f, R, Q.Top, Q.U1, Q.V0},
                                             {0.f, R, Q.Bottom, Q.U1, Q.V1}, {0.f, L, Q.Top, Q.U0, Q.V0},
                                             {0.f, R, Q.Bottom, Q.U1, Q.V1}, {0.f, L, Q.Bottom, Q.U0, Q.V1}};
                for (const auto& Corner : Corners)
                {
                    Cache.TextVertices.insert(Cache.TextVertices.end(), Corner, Corner + 5);
                }
            }
            Cache.TextSerial = Primitive->GetRenderStateSerial();
            Cache.TextFontPath = FaceHolder->GetPath();
            Cache.bTextMeshStale = true;
        }
        FRenderDevice* Device = FRenderDevice::Get();
        if (const UMaterialInterface* TextMaterial = Text->GetMaterial(0))
        {
            // With a material the glyphs are a mesh drawn by that material's surface.
            if (Cache.bTextMeshStale || Cache.TextMeshColor != Text->TextRenderColor)
            {
                const FLinearColor Color(Text->TextRenderColor);
                const size_t Count = Cache.TextVertices.size() / 5;
                FGpuMeshData Data;
                Data.Positions.reserve(Count * 3);
                Data.Normals.reserve(Count * 3);
                Data.UVs.reserve(Count * 2);
                Data.Colors.reserve(Count * 4);
                Data.Indices.reserve(Count);
                for (size_t I = 0; I < Count; ++I)
                {
                    const float* V = &Cache.TextVertices[I * 5];
                    Data.Positions.insert(Data.Positions.end(), {V[0], V[1], V[2]});
                    Data.Normals.insert(Data.Normals.end(), {1.f, 0.f, 0.f});
                    Data.UVs.insert(Data.UVs.end(), {V[3], V[4]});
                    Data.Colors.insert(Data.Colors.end(), {Color.R, Color.G, Color.B, Color.A});
                    Data.Indices.push_back(static_cast<uint32_t>(I));
                }
                Cache.TextMesh.Upload(Data);
                Cache.TextMeshColor = Text->TextRenderColor;
                Cache.bTextMeshStale = false;
            }
            if (Cache.TextMesh.IsEmpty())
            {
                return;
            }
            FDraw Draw = Base;
            Draw.GpuMesh = &Cache.TextMesh;
            Draw.Atlas = Device->GetAtlasTexture(*FaceHolder);
            Draw.bCastShadow = false;
            AddMeshDraw(Draw, TextMaterial);
            return;
        }
        FDraw Draw = Base;
        Draw.Kind = FDraw::Text;
        Draw.TextVertices = &Cache.TextVertices;
        Draw.Atlas = Device->GetAtlasTexture(*FaceHolder);
        const FLinearColor Color(Text->TextRenderColor);
        Draw.Color[0] = Color.R;
        Draw.Color[1] = Color.G;
        Draw.Color[2] = Color.B;
        Draw.Color[3] = Color.A;
        Draw.bCastShadow = false;
        Draw.Order = static_cast<int>(Translucent.size());
        Translucent.push_back(Draw);
        return;
    }
    if (auto* Particles = dynamic_cast<UParticleSystemComponent*>(Primitive))
    {
        FComponentCache& Cache = GetComponentCache(Primitive);
        Cache.Sprites.resize(Particles->EmitterInstances.size());
        Cache.ParticleMeshes.resize(Particles->EmitterInstances.size());
        const FVector Scale = ToWorld.GetScale3D().GetAbs();
        const double SizeScale = std::max({Scale.X, Scale.Y, Scale.Z});
        for (size_t E = 0; E < Particles->EmitterInstances.size(); ++E)
        {
            const FParticleEmitterInstance& Instance = *Particles->EmitterInstances[E];
            if (Instance.ActiveParticles <= 0 || !Instance.CurrentLODLevel)
            {
                continue;
            }
            const UParticleModuleRequired* Required = Instance.CurrentLODLevel->RequiredModule;
            const UMaterialInterface* Material = Required ? Required->Material : nullptr;
            const auto* MeshData =
                dynamic_cast<const UParticleModuleTypeDataMesh*>(Instance.CurrentLODLevel->TypeDataModule);
            FDraw Draw = Base;
            Draw.Model[0] = 1.f;
            Identity(Draw.Model);
            RBLViewMath::NormalMatrix(Draw.Model, Draw.Normal);
            if (Instance.ParticleBounds.IsValid())
            {
                Draw.Distance = FVector::Dist(Instance.ParticleBounds.GetCenter(), Eye);
            }
            if (MeshData && MeshData->Mesh)
            {
                FMeshCache* MeshCache = GetMeshCache(MeshData->Mesh);
                if (!MeshCache)
                {
                    continue;
                }
                std::vector<float> Matrices(static_cast<size_t>(Instance.ActiveParticles) * 16);
                for (int32_t I = 0; I < Instance.ActiveParticles; ++I)
                {
                    const FBaseParticle& P = *Instance.GetParticle(I);
                    const FVector Location = Instance.SimulationToWorld.TransformPosition(P.Location.ToDouble());
                    const FTransform T(FRotator(0.0, P.Rotation * 57.29577951308232, 0.0), Location,
                                       FVector(P.Size.X, P.Size.Y, P.Size.Z) * (SizeScale / 100.0));
                    RBLViewMath::ToGL(T, &Matrices[static_cast<size_t>(I) * 16]);
                }
                Cache.ParticleMeshes[E].Upload(Matrices.data(), Matrices.size() * sizeof(float));
                Draw.GpuMesh = &MeshCache->Mesh;
                Draw.InstanceBuffer = Cache.ParticleMeshes[E].Get();
                Draw.InstanceCount = Instance.ActiveParticles;
                AddMeshDraw(Draw, Material ? Material : MeshData->Mesh->GetMaterial(0));
                continue;
            }
            const FLinearColor Tint = MaterialTint(Material);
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
                V.Color[3] = std::clamp(P.Color.A * Tint.A, 0.f, 1.f);
                V.Rotation = P.Rotation;
                V.Aspect = bRectangle && P.Size.X > 0.f ? P.Size.Y / P.Size.X : 1.f;
                Sprites.push_back(V);
            }
            Draw.Kind = FDraw::Sprites;
            Draw.SpriteList = &Sprites;
            Draw.bAdditive = bAdditive;
            Draw.bCastShadow = false;
            Draw.Order = static_cast<int>(Translucent.size());
            Translucent.push_back(Draw);
        }
        return;
    }
}

void FSceneRenderer::DrawItem(const FDraw& Draw, const FViewConstants& View, bool bDepthOnly)
{
    FRenderDevice* Device = FRenderDevice::Get();
    if (Draw.Kind == FDraw::Text)
    {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        Device->DrawTextTriangles(*Draw.TextVertices, Draw.Model, View.ViewProj, Draw.Atlas, Draw.Color);
        return;
    }
    if (Draw.Kind == FDraw::Sprites)
    {
        glEnable(GL_BLEND);
        if (Draw.bAdditive)
        {
            glBlendFunc(GL_ONE, GL_ONE);
        }
        else
        {
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        glDepthMask(GL_FALSE);
        Device->DrawSprites(*Draw.SpriteList, View, Draw.bAdditive);
        return;
    }
    FMeshProgram* Program = nullptr;
    if (bDepthOnly)
    {
        Program = Device->GetDepthProgram();
        if (!Program)
        {
            return;
        }
        glUseProgram(Program->Program.Get());
        glUniformMatrix4fv(Program->Location("uViewProj"), 1, GL_FALSE, View.ViewProj);
    }
    else
    {
        Draw.Material->Apply();
        Program = Draw.Material->Program;
        Device->SetViewConstants(*Program, View);
        glUniform4fv(Program->Location("uCustomData"), 9, Draw.CustomData);
        switch (Draw.Material->Blend)
        {
        case 2:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            break;
        case 3:
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glDepthMask(GL_FALSE);
            break;
        case 4:
            glEnable(GL_BLEND);
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            glDepthMask(GL_FALSE);
            break;
        default:
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            break;
        }
    }
    glUniformMatrix4fv(Program->Location("uModel"), 1, GL_FALSE, Draw.Model);
    glUniformMatrix3fv(Program->Location("uNormalMatrix"), 1, GL_FALSE, Draw.Normal);
    glUniform1i(Program->Location("uInstanced"), Draw.InstanceBuffer ? 1 : 0);
    glUniform1i(Program->Location("uGlyphs"), Draw.Atlas ? 1 : 0);
    if (Draw.Atlas)
    {
        glActiveTexture(GL_TEXTURE6);
        glBindTexture(GL_TEXTURE_2D, Draw.Atlas);
        glActiveTexture(GL_TEXTURE0);
    }
    if (Draw.InstanceBuffer)
    {
        Draw.GpuMesh->DrawInstanced(Draw.InstanceBuffer, Draw.InstanceCount, Draw.FirstIndex, Draw.IndexCount);
    }
    else
    {
        Draw.GpuMesh->Draw(Draw.FirstIndex, Draw.IndexCount);
    }
}

bool FSceneRenderer::Render(const FSceneRenderRequest& Request, FGpuRenderTarget& Output)
{
    FRenderDevice* Device = FRenderDevice::Get();
    if (!Device || !Request.World || !Output.IsValid())
    {
        return false;
    }
    const int Width = Output.GetWidth();
    const int Height = Output.GetHeight();
    if (!SceneColor.Create(Width, Height, EGpuTextureFormat::RGBA16F, true))
    {
        return false;
    }
    // Materials are resolved per render: textures updated between two renders upload again.
    Materials.Clear();
    UWorld& World = *Request.World;
    const FMinimalViewInfo& ViewInfo = Request.View;
    const FVector Eye = ViewInfo.Location;
    const FRotationMatrix Axes(ViewInfo.Rotation);
    const FVector Forward = Axes.GetUnitAxis(EAxis::X);
    const FVector Right = Axes.GetUnitAxis(EAxis::Y);
    const FVector Up = Axes.GetUnitAxis(EAxis::Z);

    // Collect what the view sees (and, with key-light shadows, what may cast into it).
    const FSceneLights Lights = CollectLights(World);
    const float Aspect = static_cast<float>(Width) / static_cast<float>(std::max(Height, 1));
    const bool bKeepShadowCasters = Lights.bHasSun && Lights.bSunShadows;
    const FViewFrustum Frustum =
        Request.OffCenter ? FViewFrustum(Eye, Forward, Right, Up, *Request.OffCenter, NearPlane, bKeepShadowCasters)
                          : FViewFrustum(Eye, Forward, Right, Up, ViewInfo.FOV, Aspect, NearPlane, bKeepShadowCasters);
    std::vector<FDraw> Opaque;
    std::vector<FDraw> Translucent;
    for (AActor* Actor : World.GetActorList())
    {
        if (!IsValid(Actor) || Actor->IsHidden())
        {
            continue;
        }
        for (UActorComponent* Component : Actor->GetComponents())
        {
            auto* Primitive = dynamic_cast<UPrimitiveComponent*>(Component);
            if (Primitive && IsDrawn(Primitive, Request))
            {
                CollectPrimitive(Primitive, Frustum, Opaque, Translucent);
            }
        }
    }
    LastDrawCount = 0;
    for (const std::vector<FDraw>* List : {&Opaque, &Translucent})
    {
        for (const FDraw& Draw : *List)
        {
            LastDrawCount += Draw.bInView ? 1 : 0;
        }
    }

    FViewConstants View;
    float ViewMatrix[16];
    float Projection[16];
    RBLViewMath::LookMatrix(Eye, Forward, Right, Up, ViewMatrix);
    if (Request.OffCenter)
    {
        const FOffCenterProjection& Lens = *Request.OffCenter;
        RBLViewMath::PerspectiveOffCenter(Lens.TanLeft, Lens.TanRight, Lens.TanUp, Lens.TanDown, NearPlane, FarPlane,
                                          true, Projection);
    }
    else
    {
        RBLViewMath::Perspective(ViewInfo.FOV, Aspect, NearPlane, FarPlane, true, Projection);
    }
    RBLViewMath::Multiply(Projection, ViewMatrix, View.ViewProj);
    Copy3(Eye, View.Eye);
    Copy3(Right, View.CameraRight);
    Copy3(Up, View.CameraUp);
    Copy3(Lights.SunDirection, View.SunDirection);
    Copy3(Lights.bHasSun ? Lights.SunColor : FLinearColor::Black, View.SunColor);
    Copy3(Lights.SkyColor, View.SkyColor);
    Copy3(Lights.SkyLowerColor, View.SkyLowerColor);
    View.Time = static_cast<float>(World.GetTimeSeconds());

    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    // Shadow map of the key light around the view.
    bool bAnyCaster = false;
    for (const FDraw& Draw : Opaque)
    {
        bAnyCaster = bAnyCaster || Draw.bCastShadow;
    }
    if (Lights.bHasSun && Lights.bSunShadows && bAnyCaster)
    {
        if (!ShadowDepth.IsValid())
        {
            ShadowDepth = FGLTexture(GLGenTexture());
            glBindTexture(GL_TEXTURE_2D, ShadowDepth.Get());
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, ShadowSize, ShadowSize, 0, GL_DEPTH_COMPONENT,
                         GL_UNSIGNED_INT, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
            ShadowFramebuffer = FGLFramebuffer(GLGenFramebuffer());
            glBindFramebuffer(GL_FRAMEBUFFER, ShadowFramebuffer.Get());
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, ShadowDepth.Get(), 0);
            glDrawBuffer(GL_NONE);
            glReadBuffer(GL_NONE);
        }
        const FVector Center = Eye + Forward * static_cast<double>(ShadowRadius * 0.6f);
        const FVector LightDir = Lights.SunDirection.GetSafeNormal();
        const FMatrix LightAxes = FRotationMatrix::MakeFromX(LightDir);
        const FVector LightEye = Center - LightDir * static_cast<double>(ShadowRadius * 4.f);
        float LightView[16];
        float LightProjection[16];
        RBLViewMath::LookMatrix(LightEye, LightDir, LightAxes.GetUnitAxis(EAxis::Y), LightAxes.GetUnitAxis(EAxis::Z),
                                LightView);
        RBLViewMath::Ortho(-ShadowRadius, ShadowRadius, -ShadowRadius, ShadowRadius, 1.f, ShadowRadius * 8.f,
                           LightProjection);
        FViewConstants ShadowView = View;
        RBLViewMath::Multiply(LightProjection, LightView, ShadowView.ViewProj);
        glBindFramebuffer(GL_FRAMEBUFFER, ShadowFramebuffer.Get());
        glViewport(0, 0, ShadowSize, ShadowSize);
        glDisable(GL_FRAMEBUFFER_SRGB);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_BLEND);
        for (const FDraw& Draw : Opaque)
        {
            if (Draw.bCastShadow && Draw.Kind == FDraw::Mesh)
            {
                DrawItem(Draw, ShadowView, true);
            }
        }
        View.bShadows = true;
        std::memcpy(View.ShadowMatrix, ShadowView.ViewProj, sizeof(View.ShadowMatrix));
        View.ShadowTexture = ShadowDepth.Get();
    }

    // Scene colour: opaque surfaces front to back (early depth rejection), then translucency.
    std::stable_sort(Opaque.begin(), Opaque.end(),
                     [](const FDraw& A, const FDraw& B) { return A.Distance < B.Distance; });
    SceneColor.Clear(0.f, 0.f, 0.f, 1.f);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const FDraw& Draw : Opaque)
    {
        if (Draw.bInView)
        {
            DrawItem(Draw, View, false);
        }
    }
    std::stable_sort(Translucent.begin(), Translucent.end(),
                     [](const FDraw& A, const FDraw& B)
                     {
                         if (A.SortPriority != B.SortPriority)
                         {
                             return A.SortPriority < B.SortPriority;
                         }
                         if (A.Distance != B.Distance)
                         {
                             return A.Distance > B.Distance;
                         }
                         return A.Order < B.Order;
                     });
    for (const FDraw& Draw : Translucent)
    {
        if (Draw.bInView)
        {
            DrawItem(Draw, View, false);
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (View.bShadows)
    {
        glActiveTexture(GL_TEXTURE7);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }

    // Final pass into the output.
    Output.Bind();
    const bool bEncode = Output.GetFormat() == EGpuTextureFormat::RGBA8;
    if (Request.bApplyPost)
    {
        Device->DrawPost(SceneColor.GetColorTexture(), Width, Height, Request.Post, bEncode, false);
    }
    else
    {
        FPostSettings Plain;
        Device->DrawPost(SceneColor.GetColorTexture(), Width, Height, Plain, false, false);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    return true;
}

void RBLApplyPostSettings(const FPostProcessSettings& Settings, float Weight, FPostSettings& InOut)
{
    const float W = std::clamp(Weight, 0.f, 1.f);
    if (W <= 0.f)
    {
        return;
    }
    auto Blend = [W](float* Target, const FVector4& Value)
    {
        Target[0] += (static_cast<float>(Value.X) - Target[0]) * W;
        Target[1] += (static_cast<float>(Value.Y) - Target[1]) * W;
        Target[2] += (static_cast<float>(Value.Z) - Target[2]) * W;
        Target[3] += (static_cast<float>(Value.W) - Target[3]) * W;
    };
    if (Settings.bOverride_ColorSaturation)
    {
        Blend(InOut.Saturation, Settings.ColorSaturation);
    }
    if (Settings.bOverride_ColorContrast)
    {
        Blend(InOut.Contrast, Settings.ColorContrast);
    }
    if (Settings.bOverride_VignetteIntensity)
    {
        InOut.Vignette += (Settings.VignetteIntensity - InOut.Vignette) * W;
    }
}

bool RBLRenderSceneCapture(USceneCaptureComponent2D& Capture)
{
    UTextureRenderTarget2D* Target = Capture.TextureTarget;
    UWorld* World = Capture.GetWorld();
    if (!Target || !World || !FRenderDevice::Get())
    {
        return false;
    }
    FGpuRenderTarget* Gpu = Target->GetGpuTarget();
    if (!Gpu)
    {
        return false;
    }
    FSceneRenderRequest Request;
    Request.World = World;
    Request.Capture = &Capture;
    Request.View.Location = Capture.GetComponentLocation();
    Request.View.Rotation = Capture.GetComponentRotation();
    Request.View.FOV = Capture.FOVAngle;
    const bool bFinal = Capture.CaptureSource == SCS_FinalColorLDR || Capture.CaptureSource == SCS_FinalColorHDR ||
                        Capture.CaptureSource == SCS_FinalToneCurveHDR;
    Request.bApplyPost = bFinal;
    if (bFinal)
    {
        RBLApplyPostSettings(Capture.PostProcessSettings, Capture.PostProcessBlendWeight, Request.Post);
    }
    const bool bOk = FSceneRenderer::Get().Render(Request, *Gpu);
    if (bOk)
    {
        Target->NoteDrawn();
    }
    return bOk;
}
