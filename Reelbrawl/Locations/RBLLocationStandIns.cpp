/*
 * Creates in the asset registry the materials, sky domes, grey cubemap and simple meshes that the
 * locations refer to by path, building them from tables and code. RBLRegisterLocationStandIns
 * drives it: materials go in first, then skies and cubemap, then one mesh for each description
 * from RBLLocationStandInMeshes. A description's Build callback fills an FRBLStandInMesh with
 * sections and colliders, which RegisterMesh turns into a static mesh with material slots and box
 * collision. The parts are tied together by strings, since asset paths, shader names and shader
 * parameter names must match wherever they are repeated.
 */
#include "Locations/RBLLocationStandIns.h"

#include "Physics/PhysicsModule.h"

#include "Render/MaterialShader.h"
#include "Render/SkyLightComponent.h"

#include "World/AssetRegistry.h"
#include "World/BasicShapes.h"
#include "World/Material.h"
#include "World/StaticMesh.h"

#include "Core/Color.h"

#include <cstdint>

namespace
{
// Picks the branch of the switch in RegisterMaterials, which sets blend mode, shading model and
// the one extra parameter. That switch has no default, so a new look needs its own case there.
enum class EMaterialLook : uint8_t
{
    Lit,
    Glass, // translucent
    Glow,  // lit with an emissive colour
    Unlit,
};

// A named material of the kits: its colour, how much the colour wanders over the surface, and its look.
struct FStandInMaterial
{
    // Serves as both package and object name in the asset path, and is the key that mesh slots use
    // through FindMaterial. Renaming a row means renaming it in the mesh descriptions too.
    const char* Name;
    FLinearColor Color;
    float Variation;
    EMaterialLook Look;
    // For Unlit it becomes the Intensity parameter; Lit rows ignore it.
    float Extra; // opacity of glass, emissive strength of glow
};

const FStandInMaterial Materials[] = {
    // The built-in fallback of the theme kits.
    {"MI_RBL_Brick", {0.40f, 0.19f, 0.12f, 1.f}, 0.2f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Metal", {0.34f, 0.35f, 0.37f, 1.f}, 0.08f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Glass", {0.6f, 0.8f, 0.9f, 1.f}, 0.f, EMaterialLook::Glass, 0.3f},
    {"MI_RBL_Concrete", {0.30f, 0.29f, 0.27f, 1.f}, 0.2f, EMaterialLook::Lit, 0.f},
    // Floors, walls and ceilings of the themes.
    {"MI_RBL_FloorConcrete", {0.24f, 0.23f, 0.22f, 1.f}, 0.22f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_FloorTile", {0.55f, 0.55f, 0.52f, 1.f}, 0.08f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Carpet", {0.16f, 0.18f, 0.26f, 1.f}, 0.12f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Lino", {0.42f, 0.5f, 0.46f, 1.f}, 0.06f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_FloorWood", {0.33f, 0.2f, 0.11f, 1.f}, 0.2f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Asphalt", {0.1f, 0.1f, 0.105f, 1.f}, 0.18f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Dirt", {0.33f, 0.27f, 0.19f, 1.f}, 0.25f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Plaster", {0.55f, 0.5f, 0.43f, 1.f}, 0.08f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_OfficeWall", {0.5f, 0.52f, 0.53f, 1.f}, 0.05f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_WardWall", {0.55f, 0.62f, 0.6f, 1.f}, 0.05f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Shopfront", {0.46f, 0.4f, 0.36f, 1.f}, 0.1f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Facade", {0.38f, 0.36f, 0.34f, 1.f}, 0.14f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_FacadeDark", {0.16f, 0.17f, 0.19f, 1.f}, 0.12f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_CityBlock", {0.32f, 0.31f, 0.31f, 1.f}, 0.16f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_CityGlass", {0.14f, 0.2f, 0.27f, 1.f}, 0.06f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_CeilingTile", {0.6f, 0.6f, 0.58f, 1.f}, 0.04f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Slab", {0.34f, 0.33f, 0.31f, 1.f}, 0.18f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Grass", {0.16f, 0.24f, 0.1f, 1.f}, 0.3f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Pavement", {0.36f, 0.35f, 0.33f, 1.f}, 0.15f, EMaterialLook::Lit, 0.f},
    // Set pieces, furniture and dressing.
    {"MI_RBL_PaintRed", {0.55f, 0.06f, 0.04f, 1.f}, 0.06f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_PaintYellow", {0.7f, 0.52f, 0.05f, 1.f}, 0.06f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_PaintGreen", {0.1f, 0.3f, 0.14f, 1.f}, 0.06f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_PaintBlue", {0.08f, 0.16f, 0.42f, 1.f}, 0.06f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_PaintWhite", {0.75f, 0.75f, 0.72f, 1.f}, 0.04f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_PaintOlive", {0.25f, 0.26f, 0.14f, 1.f}, 0.1f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Steel", {0.22f, 0.23f, 0.25f, 1.f}, 0.06f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Chrome", {0.6f, 0.62f, 0.64f, 1.f}, 0.02f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Rubber", {0.04f, 0.04f, 0.045f, 1.f}, 0.05f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Fabric", {0.2f, 0.12f, 0.1f, 1.f}, 0.15f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Leather", {0.25f, 0.13f, 0.06f, 1.f}, 0.1f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Plastic", {0.45f, 0.46f, 0.47f, 1.f}, 0.03f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Cardboard", {0.45f, 0.33f, 0.19f, 1.f}, 0.12f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Sandbag", {0.5f, 0.43f, 0.3f, 1.f}, 0.2f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Foliage", {0.1f, 0.26f, 0.08f, 1.f}, 0.35f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Bark", {0.2f, 0.13f, 0.08f, 1.f}, 0.2f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Paper", {0.78f, 0.76f, 0.7f, 1.f}, 0.03f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Burnt", {0.07f, 0.06f, 0.055f, 1.f}, 0.3f, EMaterialLook::Lit, 0.f},
    {"MI_RBL_Screen", {0.05f, 0.08f, 0.12f, 1.f}, 0.f, EMaterialLook::Glow, 0.6f},
    {"MI_RBL_LampGlow", {0.9f, 0.82f, 0.65f, 1.f}, 0.f, EMaterialLook::Glow, 1.6f},
    {"MI_RBL_WindowGlow", {0.55f, 0.5f, 0.35f, 1.f}, 0.f, EMaterialLook::Glow, 0.5f},
    {"MI_RBL_Horizon", {0.17f, 0.2f, 0.25f, 1.f}, 0.f, EMaterialLook::Unlit, 1.f},
};

// Links a registered shader to the materials that use it: the same string goes to the shader
// registry and into ShaderName.
constexpr const char* SkyShader = "RBLSkyDome";
constexpr const char* KitSkyShader = "RBLKitSky";

// The plain dome: horizon colour in the custom data at 0, zenith at 4, blended by the view's height.
void RegisterSkyMaterials()
{
    FMaterialShaderDesc Plain;
    // T runs from 0 at the horizon to 1 straight up, and the exponent below 1 makes the zenith
    // colour come in early: a view height of 0.25 already gives about 0.47. The clamp holds
    // everything below the horizon at the horizon colour and keeps pow away from negative input.
    // Colour goes out as emissive with a black base, so lighting adds nothing.
    Plain.SurfaceSource = "void RBLSurface(inout FSurface S)\n"
                          "{\n"
                          "    vec3 D = normalize(S.WorldPos - uEye);\n"
                          "    float T = pow(clamp(D.z, 0.0, 1.0), 0.55);\n"
                          "    S.BaseColor = vec3(0.0);\n"
                          "    S.Emissive = mix(CustomPrimitiveData4(0).rgb, CustomPrimitiveData4(4).rgb, T);\n"
                          "}\n";
    FMaterialShaderRegistry::Register(SkyShader, Plain);
    if (UMaterial* Sky = FAssetRegistry::CreateAsset<UMaterial>("/Game/RBL/Materials/M_RBL_Sky.M_RBL_Sky"))
    {
        Sky->ShadingModel = MSM_Unlit;
        // The camera sits inside the dome and looks at the back of its faces, which one-sided
        // rendering would cull.
        Sky->TwoSided = true;
        Sky->ShaderName = SkyShader;
    }

    // The kit skies: their own horizon and zenith, a band of haze, times the tint in the custom data at 0.
    FMaterialShaderDesc Kit;
    // Haze is added on top of the blend, not mixed in, and fades with distance from the horizon on
    // both sides: its factor is 1 at height 0 and about 0.25 at height 0.1. For the dusk sky the
    // red at the horizon is thus 0.78 + 0.25 = 1.03. A tint of exactly zero counts as unset and
    // becomes white, as otherwise a dome without custom data would be black.
    Kit.SurfaceSource = "void RBLSurface(inout FSurface S)\n"
                        "{\n"
                        "    vec3 D = normalize(S.WorldPos - uEye);\n"
                        "    float T = pow(clamp(D.z, 0.0, 1.0), 0.5);\n"
                        "    float Haze = exp(-abs(D.z) * 14.0);\n"
                        "    vec3 Tint = CustomPrimitiveData4(0).rgb;\n"
                        "    if (dot(Tint, Tint) == 0.0) Tint = vec3(1.0);\n"
                        "    vec3 C = mix(V_Horizon.rgb, V_Zenith.rgb, T) + V_Haze.rgb * Haze;\n"
                        "    S.BaseColor = vec3(0.0);\n"
                        "    S.Emissive = C * Tint;\n"
                        "}\n";
    // These names appear in the shader source with a V_ prefix, and again without it in the
    // SetVectorParameterDefault calls below. The values here are the shader's defaults; each sky
    // in the table sets its own.
    Kit.Vectors.push_back({"Horizon", {0.6f, 0.7f, 0.8f, 1.f}});
    Kit.Vectors.push_back({"Zenith", {0.15f, 0.3f, 0.6f, 1.f}});
    Kit.Vectors.push_back({"Haze", {0.f, 0.f, 0.f, 1.f}});
    FMaterialShaderRegistry::Register(KitSkyShader, Kit);
    struct FSkyLook
    {
        const char* Path;
        FLinearColor Horizon, Zenith, Haze;
    };
    const FSkyLook Looks[] = {
        {"/Game/RBL/Materials/M_RBL_SkyDay.M_RBL_SkyDay",
         {0.62f, 0.72f, 0.82f, 1.f},
         {0.12f, 0.28f, 0.62f, 1.f},
         {0.12f, 0.12f, 0.1f, 1.f}},
        {"/Game/RBL/Materials/M_RBL_SkyDusk.M_RBL_SkyDusk",
         {0.78f, 0.42f, 0.22f, 1.f},
         {0.12f, 0.12f, 0.3f, 1.f},
         {0.25f, 0.1f, 0.05f, 1.f}},
        {"/Game/RBL/Materials/M_RBL_SkyNight.M_RBL_SkyNight",
         {0.05f, 0.06f, 0.1f, 1.f},
         {0.01f, 0.012f, 0.03f, 1.f},
         {0.04f, 0.035f, 0.03f, 1.f}},
    };
    for (const FSkyLook& Look : Looks)
    {
        if (UMaterial* Sky = FAssetRegistry::CreateAsset<UMaterial>(Look.Path))
        {
            Sky->ShadingModel = MSM_Unlit;
            Sky->TwoSided = true;
            Sky->ShaderName = KitSkyShader;
            Sky->SetVectorParameterDefault("Horizon", Look.Horizon);
            Sky->SetVectorParameterDefault("Zenith", Look.Zenith);
            Sky->SetVectorParameterDefault("Haze", Look.Haze);
        }
    }
    // The kit dome: a sphere of 10 m radius (the set spawner scales it to the sky's size).
    if (UStaticMesh* Dome =
            FAssetRegistry::CreateAsset<UStaticMesh>("/Game/RBL/Meshes/Sky/SM_RBL_SkyDome.SM_RBL_SkyDome"))
    {
        FBasicShapes::BuildSphere(*Dome, 48, 24);
        for (FVector3f& P : Dome->Positions)
        {
            // Only positions need changing, because a uniform scale leaves the directions of the
            // normals as they were.
            P = P * 20.f;
        }
        // One named slot without a material, so the sky to show has to be assigned by whoever
        // places the dome.
        Dome->StaticMaterials.assign(1, FMeshMaterialSlot{nullptr, FName("Sky")});
        // An empty set of shapes leaves the dome without simple collision, so it does not enclose
        // the level in a solid ball.
        Dome->AggGeom = FKAggregateGeom();
        Dome->MarkDataChanged();
    }
}

void RegisterMaterials()
{
    for (const FStandInMaterial& M : Materials)
    {
        const std::string Name(M.Name);
        // The path has the form package.object with the name given twice, for example
        // /Game/RBL/Materials/MI_RBL_Brick.MI_RBL_Brick. FindMaterial builds the same string, so
        // both must change together.
        UMaterial* Material = FAssetRegistry::CreateAsset<UMaterial>("/Game/RBL/Materials/" + Name + "." + Name);
        if (!Material)
        {
            continue;
        }
        Material->SetVectorParameterDefault("Color", M.Color);
        Material->SetScalarParameterDefault("Variation", M.Variation);
        switch (M.Look)
        {
        case EMaterialLook::Lit:
            Material->BlendMode = BLEND_Opaque;
            Material->ShadingModel = MSM_DefaultLit;
            break;
        case EMaterialLook::Glass:
            Material->BlendMode = BLEND_Translucent;
            Material->ShadingModel = MSM_DefaultLit;
            Material->SetScalarParameterDefault("Opacity", M.Extra);
            break;
        case EMaterialLook::Glow:
            Material->BlendMode = BLEND_Opaque;
            Material->ShadingModel = MSM_DefaultLit;
            // Strength is multiplied into the colour here, so there is no separate strength
            // parameter. MI_RBL_LampGlow gets 0.9 * 1.6 = 1.44 in red, above 1, while Color keeps
            // the plain 0.9 as its base.
            Material->SetVectorParameterDefault("EmissiveColor", M.Color * M.Extra);
            break;
        case EMaterialLook::Unlit:
            Material->BlendMode = BLEND_Opaque;
            Material->ShadingModel = MSM_Unlit;
            Material->SetScalarParameterDefault("Intensity", M.Extra);
            break;
        }
    }
}

// The grey cubemap a generated sky light takes.
void RegisterCubemap()
{
    if (UTextureCube* Cube = FAssetRegistry::CreateAsset<UTextureCube>(
            "/Engine/EngineResources/GrayLightTextureCube.GrayLightTextureCube"))
    {
        // With sRGB off, texels are read as linear values without gamma decoding.
        Cube->SRGB = false;
    }
}

UMaterialInterface* FindMaterial(const char* Name)
{
    const std::string N(Name);
    return FAssetRegistry::Find<UMaterialInterface>("/Game/RBL/Materials/" + N + "." + N);
}

// Runs the description's Build callback into a temporary FRBLStandInMesh, writes the geometry,
// then derives collision. The geometry has to be written before the collision step, because the
// fallback box is measured from the finished mesh.
void RegisterMesh(const FRBLStandInMeshDesc& Desc)
{
    const std::string Path = RBLStandInMeshPath(Desc);
    UStaticMesh* Mesh = FAssetRegistry::CreateAsset<UStaticMesh>(Path);
    if (!Mesh)
    {
        return;
    }
    FRBLStandInMesh Parts;
    Parts.Builder.SetPlanarUVScale(0.01f);
    Desc.Build(Parts);
    std::vector<FMeshBuilder::FSlot> Slots;
    for (size_t I = 0; I < Desc.Slots.size(); ++I)
    {
        // The slot index is the position in Desc.Slots, so the Slot number that Build passes to
        // Box or Cylinder must be an index into that list. Each pair holds the slot name first and
        // the material name second.
        Slots.push_back({static_cast<int32_t>(I), FindMaterial(Desc.Slots[I].second), FName(Desc.Slots[I].first)});
    }
    Parts.Builder.WriteTo(*Mesh, Slots);
    Mesh->MarkDataChanged();
    Mesh->AggGeom = FKAggregateGeom();
    // A description without colliders gets one box around the whole mesh. As soon as it adds a
    // single collider this fallback is off, and parts not covered by its own boxes have no
    // collision.
    if (Parts.Colliders.empty())
    {
        const FBox Bounds = Mesh->GetBoundingBox();
        Parts.Colliders.emplace_back(Bounds.Min, Bounds.Max);
    }
    for (const auto& [Min, Max] : Parts.Colliders)
    {
        FKBoxElem Box;
        // Boxes are stored as centre and full edge lengths, not half extents: a span from -50 to
        // 150 gives centre 50 and length 200. Min must not exceed Max on any axis, or the length
        // turns negative.
        Box.Center = (Min + Max) * 0.5;
        Box.X = Max.X - Min.X;
        Box.Y = Max.Y - Min.Y;
        Box.Z = Max.Z - Min.Z;
        Mesh->AggGeom.BoxElems.push_back(Box);
    }
    if (Desc.bBreakable)
    {
        // Keyed by the same path the mesh was created under.
        FPhysicsModule::RegisterBreakableMesh(Path, 10);
    }
}
} // namespace

// Adds visible geometry only; collision is a separate call to Collider. Returning the object lets
// Build chain its calls.
FRBLStandInMesh& FRBLStandInMesh::Box(int32_t Slot, const FVector& Min, const FVector& Max)
{
    Builder.SetSection(Slot).AddBoxMinMax(Min, Max);
    return *this;
}

// Adds no collider either, so a lone pole without one collides as its bounding box.
FRBLStandInMesh& FRBLStandInMesh::Cylinder(int32_t Slot, const FVector& A, const FVector& B, double Radius,
                                           int32_t Segments)
{
    Builder.SetSection(Slot).AddCylinder(A, B, Radius, Segments);
    return *this;
}

// Corners are in the mesh's own space, like those of Box. Nothing is drawn for a collider.
FRBLStandInMesh& FRBLStandInMesh::Collider(const FVector& Min, const FVector& Max)
{
    Colliders.emplace_back(Min, Max);
    return *this;
}

// A Folder of Props and a Name of Crate give /Game/RBL/Meshes/Props/Crate.Crate. Code that refers
// to one of these meshes should build its path here, so that it matches the registered one.
std::string RBLStandInMeshPath(const FRBLStandInMeshDesc& Desc)
{
    const std::string Name(Desc.Name);
    return "/Game/RBL/Meshes/" + std::string(Desc.Folder) + "/" + Name + "." + Name;
}

// Materials must come before the meshes, because RegisterMesh looks up its slot materials in the
// registry at once and does not return to them later.
void RBLRegisterLocationStandIns()
{
    RegisterMaterials();
    RegisterSkyMaterials();
    RegisterCubemap();
    for (const FRBLStandInMeshDesc& Desc : RBLLocationStandInMeshes())
    {
        RegisterMesh(Desc);
    }
}
