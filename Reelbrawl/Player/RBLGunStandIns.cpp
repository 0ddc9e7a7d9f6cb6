#include "Player/RBLPlayerStandIns.h"

#include "Player/RBLPawnAssetPaths.h"

#include "Anim/AnimSequence.h"

#include "Audio/SoundAssets.h"

#include "Render/MaterialShader.h"
#include "Render/ParticleEmitter.h"
#include "Render/ParticleLODLevel.h"
#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"

#include "World/AssetRegistry.h"
#include "World/BasicShapes.h"
#include "World/Material.h"
#include "World/MeshBuilder.h"
#include "World/StaticMesh.h"

#include <string>

// Stand-ins for what the guns need beyond their models: a short recoil clip per gun family, the
// muzzle flashes, the sniper's bolt handle, the tracer and brass materials, the scope's lens
// material and the near-miss whooshes. Plain and honest: nothing here imitates a real asset.
namespace
{
namespace P = RBLPawnAssetPaths;

// A recoil clip on the gun model's root: the gun kicks back along its barrel (the models lie along
// +Y) and its muzzle climbs (a turn about X), then settles by the clip's end.
struct FRecoil
{
    const char* Path;
    float Length;   // s
    float KickAt;   // s
    double Back;    // cm
    double Climb;   // degrees
    float SettleAt; // s; the second, smaller kick of a pump or bolt, 0 none
};

constexpr FRecoil Recoils[] = {
    {P::PistolFireAnim, 0.16f, 0.03f, 1.6, 6.0, 0.f},
    {P::RifleFireAnim, 0.12f, 0.025f, 1.0, 2.5, 0.f},
    {P::ShotgunFireAnim, 0.45f, 0.04f, 3.0, 9.0, 0.2f},
    {P::SniperFireAnim, 0.6f, 0.05f, 3.5, 10.0, 0.f},
};

void RegisterRecoil(const FRecoil& Recoil)
{
    UAnimSequence* Clip = FAssetRegistry::CreateAsset<UAnimSequence>(Recoil.Path);
    if (!Clip)
    {
        return;
    }
    const FName Root("root");
    Clip->SetPlayLength(Recoil.Length);
    Clip->AddKey(Root, 0.f, FRotator(0.0, 0.0, 0.0), FVector::ZeroVector);
    Clip->AddKey(Root, Recoil.KickAt, FRotator(0.0, 0.0, Recoil.Climb), FVector(0.0, -Recoil.Back, 0.0));
    if (Recoil.SettleAt > 0.f)
    {
        Clip->AddKey(Root, Recoil.SettleAt, FRotator(0.0, 0.0, Recoil.Climb / 3.0),
                     FVector(0.0, -Recoil.Back / 3.0, 0.0));
    }
    Clip->AddKey(Root, Recoil.Length, FRotator(0.0, 0.0, 0.0), FVector::ZeroVector);
}

// A muzzle flash: a quick bright burst of sprites thrown forward (+X of the muzzle).
void RegisterFlash(const char* Path, int32_t Count, float Size, float Seconds)
{
    UParticleSystem* System = FAssetRegistry::CreateAsset<UParticleSystem>(Path);
    UParticleEmitter* Emitter = System ? System->AddEmitter("Flash") : nullptr;
    UParticleLODLevel* Level = Emitter ? Emitter->GetLODLevel(0) : nullptr;
    if (!Level || !Level->RequiredModule || !Level->SpawnModule)
    {
        return;
    }
    Level->RequiredModule->EmitterDuration = Seconds;
    Level->RequiredModule->EmitterLoops = 1;
    Level->SpawnModule->Rate = {0.f, 0.f};
    Level->SpawnModule->BurstList.push_back({Count, -1, 0.f});
    Level->AddModule<UParticleModuleLifetime>()->Lifetime = {Seconds * 0.5f, Seconds};
    Level->AddModule<UParticleModuleVelocity>()->StartVelocity = {FVector(60.0, -40.0, -40.0),
                                                                  FVector(260.0, 40.0, 40.0)};
    Level->AddModule<UParticleModuleSize>()->StartSize = {FVector(Size * 0.5), FVector(Size)};
    UParticleModuleColor* Color = Level->AddModule<UParticleModuleColor>();
    Color->StartColor = {FVector(1.0, 0.85, 0.45), FVector(1.0, 0.6, 0.15)};
}

// The bolt handle: a short stem out to the side and a round knob.
void RegisterBolt()
{
    UStaticMesh* Mesh = FAssetRegistry::CreateAsset<UStaticMesh>(P::Bolt);
    if (!Mesh)
    {
        return;
    }
    const FColor Steel(150, 154, 160, 255);
    FMeshBuilder Builder;
    Builder.SetColor(Steel).AddCylinder(FVector(0.0, 0.0, 0.0), FVector(0.0, 2.6, 0.0), 0.35, 8);
    Builder.AddCylinder(FVector(0.0, 2.4, 0.0), FVector(0.0, 3.4, 0.0), 0.75, 10);
    Mesh->StaticMaterials = {
        FMeshMaterialSlot{FAssetRegistry::Find<UMaterialInterface>(FBasicShapes::MaterialPath), FName("Material")}};
    Builder.WriteTo(*Mesh);
}

// The tracer's plane glows Color x Intensity and fades toward its long edges.
void RegisterTracer()
{
    FMaterialShaderDesc Shader;
    Shader.SurfaceSource = "void RBLSurface(inout FSurface S)\n"
                           "{\n"
                           "    float Edge = 1.0 - abs(S.UV.y - 0.5) * 2.0;\n"
                           "    S.BaseColor = vec3(0.0);\n"
                           "    S.Emissive = V_Color.rgb * S_Intensity;\n"
                           "    S.Opacity = V_Color.a * smoothstep(0.0, 0.6, Edge);\n"
                           "}\n";
    Shader.Vectors.push_back({"Color", {1.f, 0.62f, 0.2f, 1.f}});
    Shader.Scalars.push_back({"Intensity", {3.2f, 0.f, 0.f, 0.f}});
    FMaterialShaderRegistry::Register("RBLTracer", Shader);
    if (UMaterial* Material = FAssetRegistry::CreateAsset<UMaterial>(P::Tracer))
    {
        Material->BlendMode = BLEND_Additive;
        Material->ShadingModel = MSM_Unlit;
        Material->ShaderName = "RBLTracer";
        Material->SetVectorParameterDefault("Color", FLinearColor(1.f, 0.62f, 0.2f, 1.f));
        Material->SetScalarParameterDefault("Intensity", 3.2f);
    }
}

void RegisterBrass()
{
    if (UMaterial* Material = FAssetRegistry::CreateAsset<UMaterial>(P::Brass))
    {
        Material->SetVectorParameterDefault("Color", FLinearColor(0.78f, 0.57f, 0.11f, 1.f));
    }
}

// The scope's lens shows the "Screen" texture, unlit; the render target's rows run bottom up.
void RegisterScopeImage()
{
    FMaterialShaderDesc Shader;
    Shader.SurfaceSource = "void RBLSurface(inout FSurface S)\n"
                           "{\n"
                           "    vec4 C = texture(T_Screen, vec2(S.UV.x, 1.0 - S.UV.y));\n"
                           "    S.BaseColor = vec3(0.0);\n"
                           "    S.Emissive = C.rgb;\n"
                           "    S.Opacity = 1.0;\n"
                           "}\n";
    Shader.Textures.push_back("Screen");
    FMaterialShaderRegistry::Register("RBLScopeImage", Shader);
    if (UMaterial* Material = FAssetRegistry::CreateAsset<UMaterial>(P::ScopeImage))
    {
        Material->BlendMode = BLEND_Opaque;
        Material->ShadingModel = MSM_Unlit;
        Material->ShaderName = "RBLScopeImage";
    }
}

// Near-miss whooshes: rising sweeps in slow time, short bright ones at speed.
void RegisterWhooshes()
{
    const char* const Slow[] = {"BulletPassMed16", "BulletPassMed17", "BulletPassMed19", "BulletPassMed20",
                                "BulletPassMed22"};
    const char* const Fast[] = {"Bullet_RealLayer02", "Bullet_RealLayer03", "Bullet_RealLayer07", "Bullet_RealLayer08"};
    uint32_t Seed = 71;
    for (int32_t Index = 0; Index < 5; ++Index)
    {
        FSoundStandInDesc Desc;
        Desc.Kind = ESoundStandInKind::Sweep;
        Desc.Duration = 0.6f + 0.05f * Index;
        Desc.StartHz = 180.f + 30.f * Index;
        Desc.EndHz = 620.f + 40.f * Index;
        Desc.Decay = 3.f;
        Desc.Brightness = 0.6f;
        Desc.Volume = 0.6f;
        Desc.Seed = Seed++;
        FSoundAssets::RegisterStandIn(std::string(P::WhooshFolder) + Slow[Index] + "." + Slow[Index], Desc);
    }
    for (int32_t Index = 0; Index < 4; ++Index)
    {
        FSoundStandInDesc Desc;
        Desc.Kind = ESoundStandInKind::Sweep;
        Desc.Duration = 0.18f + 0.02f * Index;
        Desc.StartHz = 900.f + 100.f * Index;
        Desc.EndHz = 2400.f;
        Desc.Decay = 12.f;
        Desc.Brightness = 0.9f;
        Desc.Volume = 0.6f;
        Desc.Seed = Seed++;
        FSoundAssets::RegisterStandIn(std::string(P::WhooshFolder) + Fast[Index] + "." + Fast[Index], Desc);
    }
}
} // namespace

void RBLRegisterGunStandIns()
{
    for (const FRecoil& Recoil : Recoils)
    {
        RegisterRecoil(Recoil);
    }
    RegisterFlash(P::PistolMuzzleFX, 10, 3.f, 0.06f);
    RegisterFlash(P::RifleMuzzleFX, 12, 4.f, 0.05f);
    RegisterFlash(P::ShotgunMuzzleFX, 22, 6.f, 0.08f);
    RegisterFlash(P::SniperMuzzleFX, 16, 7.f, 0.09f);
    RegisterBolt();
    RegisterTracer();
    RegisterBrass();
    RegisterScopeImage();
    RegisterWhooshes();
}
