/*
 * Fills the registries with generated sounds, an overlay material and particle bursts, so that
 * lookups by the game's object paths find something. RBLRegisterSceneFlowStandIns drives it: the
 * sound table goes through RBLRegisterStandInSounds, then the overlay is made, then each impact
 * effect passes through a wrapper with fixed motion values into RBLRegisterBurstEffect. The three
 * builders outside the anonymous namespace take all their input as parameters, so other content
 * tables can use them too. The asset builders give up quietly when an asset cannot be created, and
 * the registrations after them still run.
 */
#include "SceneFlow/RBLStandInContent.h"

#include "Audio/SoundAssets.h"

#include "Render/MaterialShader.h"
#include "Render/ParticleEmitter.h"
#include "Render/ParticleLODLevel.h"
#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"

#include "World/AssetRegistry.h"
#include "World/Material.h"

#include <cstdint>

namespace
{

// Shots are noise bursts, blows thumps, mechanisms clicks, cues blips, swings sweeps.
constexpr FRBLStandInSound Sounds[] = {
    {"/Game/MilitaryWeapDark/Sound/Pistol/PistolB_Fire_Cue.PistolB_Fire_Cue", ESoundStandInKind::NoiseBurst, 0.25f, 0.f,
     0.f, 18.f, 0.8f, 0.8f},
    {"/Game/MilitaryWeapDark/Sound/Rifle/RifleB_Fire_Cue.RifleB_Fire_Cue", ESoundStandInKind::NoiseBurst, 0.32f, 0.f,
     0.f, 13.f, 0.7f, 0.85f},
    {"/Game/MilitaryWeapDark/Sound/Rifle/Rifle_ImpactBody_Cue.Rifle_ImpactBody_Cue", ESoundStandInKind::Thump, 0.15f,
     180.f, 60.f, 24.f, 0.3f, 0.7f},
    {"/Game/MilitaryWeapDark/Sound/Rifle/Rifle_ImpactSurface_Cue.Rifle_ImpactSurface_Cue",
     ESoundStandInKind::NoiseBurst, 0.09f, 0.f, 0.f, 40.f, 0.9f, 0.6f},
    {"/Game/MilitaryWeapDark/Sound/Rifle/Rifle_Reload_Cue.Rifle_Reload_Cue", ESoundStandInKind::Click, 0.06f, 0.f, 0.f,
     60.f, 0.8f, 0.6f},
    {"/Game/MilitaryWeapDark/Sound/Pistol/Pistol_Raise_Cue.Pistol_Raise_Cue", ESoundStandInKind::Blip, 0.08f, 660.f,
     660.f, 30.f, 0.5f, 0.5f},
    {"/Game/MilitaryWeapDark/Sound/Pistol/Pistol_MagEject_Cue.Pistol_MagEject_Cue", ESoundStandInKind::Click, 0.05f,
     0.f, 0.f, 70.f, 0.7f, 0.6f},
    {"/Game/RBL/Audio/SW_RBL_Punch_0.SW_RBL_Punch_0", ESoundStandInKind::Thump, 0.18f, 140.f, 50.f, 20.f, 0.4f, 0.8f},
    {"/Game/MilitaryWeapDark/Sound/Rifle/Rifle_Raise_Cue.Rifle_Raise_Cue", ESoundStandInKind::Blip, 0.09f, 520.f, 520.f,
     28.f, 0.5f, 0.5f},
    {"/Game/MilitaryWeapDark/Sound/Pistol/Pistol_ReloadInsert_Cue.Pistol_ReloadInsert_Cue", ESoundStandInKind::Click,
     0.03f, 0.f, 0.f, 90.f, 1.f, 0.4f},
    {"/Game/RBL/Audio/SW_RBL_Snap_0.SW_RBL_Snap_0", ESoundStandInKind::Click, 0.04f, 0.f, 0.f, 80.f, 1.f, 0.7f},
    {"/Game/RBL/Audio/SW_RBL_Whoosh.SW_RBL_Whoosh", ESoundStandInKind::Sweep, 0.3f, 300.f, 900.f, 6.f, 0.6f, 0.5f},
    {"/Game/RBL/Audio/SW_RBL_BoneBreak.SW_RBL_BoneBreak", ESoundStandInKind::NoiseBurst, 0.12f, 0.f, 0.f, 35.f, 0.95f,
     0.75f},
    {"/Game/RBL/Audio/SW_RBL_Pain_0.SW_RBL_Pain_0", ESoundStandInKind::Sweep, 0.35f, 420.f, 260.f, 5.f, 0.2f, 0.6f},
    {"/Game/RBL/Audio/SW_RBL_Pain_1.SW_RBL_Pain_1", ESoundStandInKind::Sweep, 0.3f, 380.f, 220.f, 6.f, 0.2f, 0.6f},
    {"/Game/RBL/Audio/SW_RBL_Pain_2.SW_RBL_Pain_2", ESoundStandInKind::Sweep, 0.4f, 460.f, 300.f, 5.f, 0.25f, 0.6f},
    {"/Game/RBL/Audio/SW_RBL_Pain_3.SW_RBL_Pain_3", ESoundStandInKind::Sweep, 0.28f, 340.f, 200.f, 7.f, 0.2f, 0.6f},
    // Combat feedback: blades, glass, the heavier guns, the film effects and the block banks (a
    // bank may hold fewer than three variants: the kick and grunt banks hold two).
    {"/Game/VR_Swords/Audio/SoundWaves/SW_Slice01.SW_Slice01", ESoundStandInKind::Sweep, 0.22f, 900.f, 2400.f, 9.f,
     0.9f, 0.6f},
    {"/Game/VR_Swords/Audio/SoundWaves/SW_Slice02.SW_Slice02", ESoundStandInKind::Sweep, 0.2f, 1000.f, 2600.f, 10.f,
     0.9f, 0.6f},
    {"/Game/VR_Swords/Audio/SoundWaves/SW_Slice03.SW_Slice03", ESoundStandInKind::Sweep, 0.24f, 800.f, 2200.f, 9.f,
     0.9f, 0.6f},
    {"/Game/VR_Swords/Audio/SoundWaves/SW_Slice04.SW_Slice04", ESoundStandInKind::Sweep, 0.21f, 950.f, 2500.f, 10.f,
     0.9f, 0.6f},
    {"/Game/VR_Swords/Audio/SoundWaves/SW_Swoosh01.SW_Swoosh01", ESoundStandInKind::Sweep, 0.3f, 260.f, 700.f, 6.f,
     0.5f, 0.5f},
    {"/Game/VR_Swords/Audio/SoundWaves/SW_Swoosh03.SW_Swoosh03", ESoundStandInKind::Sweep, 0.28f, 300.f, 760.f, 6.f,
     0.5f, 0.5f},
    {"/Game/VR_Swords/Audio/SoundWaves/SW_Swoosh05.SW_Swoosh05", ESoundStandInKind::Sweep, 0.32f, 240.f, 660.f, 6.f,
     0.5f, 0.5f},
    {"/Game/VR_Swords/Audio/SoundWaves/SW_SwordHitHard01.SW_SwordHitHard01", ESoundStandInKind::NoiseBurst, 0.3f, 0.f,
     0.f, 14.f, 1.f, 0.8f},
    {"/Game/VR_Swords/Audio/SoundWaves/SW_AxeHitHard02.SW_AxeHitHard02", ESoundStandInKind::Thump, 0.2f, 220.f, 80.f,
     18.f, 0.5f, 0.8f},
    {"/Game/RBL/Audio/SW_RBL_BreakGlass.SW_RBL_BreakGlass", ESoundStandInKind::NoiseBurst, 0.45f, 0.f, 0.f, 9.f, 1.f,
     0.75f},
    {"/Game/MilitaryWeapDark/Sound/Shotgun/ShotgunB_Fire_Cue.ShotgunB_Fire_Cue", ESoundStandInKind::NoiseBurst, 0.42f,
     0.f, 0.f, 9.f, 0.55f, 0.9f},
    {"/Game/MilitaryWeapDark/Sound/SniperRifle/SniperRifleB_Fire_Cue.SniperRifleB_Fire_Cue",
     ESoundStandInKind::NoiseBurst, 0.5f, 0.f, 0.f, 8.f, 0.75f, 0.95f},
    {"/Game/MilitaryWeapDark/Sound/RocketLauncher/RocketLauncherB_Fire_Cue.RocketLauncherB_Fire_Cue",
     ESoundStandInKind::Sweep, 0.6f, 180.f, 90.f, 4.f, 0.4f, 0.9f},
    {"/Game/RBL/Audio/SW_RBL_Explosion.SW_RBL_Explosion", ESoundStandInKind::NoiseBurst, 0.9f, 0.f, 0.f, 4.f, 0.3f,
     0.95f},
    {"/Game/RBL/Audio/SW_RBL_BlockPunch_0.SW_RBL_BlockPunch_0", ESoundStandInKind::Thump, 0.12f, 200.f, 90.f, 28.f,
     0.5f, 0.7f},
    {"/Game/RBL/Audio/SW_RBL_BlockPunch_1.SW_RBL_BlockPunch_1", ESoundStandInKind::Thump, 0.12f, 230.f, 95.f, 28.f,
     0.5f, 0.7f},
    {"/Game/RBL/Audio/SW_RBL_BlockPunch_2.SW_RBL_BlockPunch_2", ESoundStandInKind::Thump, 0.13f, 180.f, 85.f, 26.f,
     0.5f, 0.7f},
    {"/Game/RBL/Audio/SW_RBL_BlockKick_0.SW_RBL_BlockKick_0", ESoundStandInKind::Thump, 0.16f, 150.f, 60.f, 22.f, 0.4f,
     0.75f},
    {"/Game/RBL/Audio/SW_RBL_BlockKick_1.SW_RBL_BlockKick_1", ESoundStandInKind::Thump, 0.17f, 140.f, 55.f, 22.f, 0.4f,
     0.75f},
    {"/Game/RBL/Audio/SW_RBL_BlockGrunt_0.SW_RBL_BlockGrunt_0", ESoundStandInKind::Sweep, 0.25f, 300.f, 180.f, 8.f,
     0.2f, 0.6f},
    {"/Game/RBL/Audio/SW_RBL_BlockGrunt_1.SW_RBL_BlockGrunt_1", ESoundStandInKind::Sweep, 0.22f, 340.f, 200.f, 8.f,
     0.2f, 0.6f},
};

constexpr const char* OverlayPath = "/Game/RBL/Materials/M_RBL_Overlay.M_RBL_Overlay";
// Links the two halves of the overlay: the shader is registered under this name and the material
// refers to it by the same name, so both must use this constant.
constexpr const char* OverlayShader = "RBLOverlay";

// Registers the shader first and then the material that names it. The shader stays registered even
// if the material cannot be created.
void RegisterOverlayMaterial()
{
    FMaterialShaderDesc Shader;
    // The base colour is black and the colour goes out as emissive, which fits the unlit shading
    // model set below. V_Color and S_Opacity are the vector "Color" and the scalar "Opacity"
    // declared after the source, so renaming a parameter means changing the source as well.
    Shader.SurfaceSource = "void RBLSurface(inout FSurface S)\n"
                           "{\n"
                           "    S.BaseColor = vec3(0.0);\n"
                           "    S.Emissive = V_Color.rgb;\n"
                           "    S.Opacity = S_Opacity;\n"
                           "}\n";
    // These defaults are repeated on the material below; change both places together to keep them
    // equal.
    Shader.Vectors.push_back({"Color", {1.f, 0.62f, 0.05f, 1.f}});
    Shader.Scalars.push_back({"Opacity", {0.22f, 0.f, 0.f, 0.f}});
    FMaterialShaderRegistry::Register(OverlayShader, Shader);

    UMaterial* Overlay = FAssetRegistry::CreateAsset<UMaterial>(OverlayPath);
    if (!Overlay)
    {
        return;
    }
    // Translucent blending is what gives the opacity an effect. At 0.22, a white background keeps
    // 0.78 of its light, so its blue channel ends near 0.22 * 0.05 + 0.78 = 0.79 and the picture
    // turns amber.
    Overlay->BlendMode = BLEND_Translucent;
    Overlay->ShadingModel = MSM_Unlit;
    Overlay->ShaderName = OverlayShader;
    Overlay->SetVectorParameterDefault("Color", FLinearColor(1.f, 0.62f, 0.05f, 1.f));
    Overlay->SetScalarParameterDefault("Opacity", 0.22f);
}

// A short burst of small sprites thrown away from the hit point.
void RegisterImpactEffect(const char* Path, const FLinearColor& Color, int32_t Count)
{
    // Shared by the impact effects, which therefore differ only in colour and count: a 0.5 s
    // emitter, lives of 0.25 to 0.45 s, speeds of 120 to 320 cm/s and sprites 1.5 to 3 cm across.
    RBLRegisterBurstEffect(Path, Color, Count, 0.5f, 0.25f, 0.45f, 120.f, 320.f, 3.f);
}
} // namespace

void RBLRegisterSceneFlowStandIns()
{
    // Seeds start at 1 and follow the table order, so a row inserted in the middle shifts the
    // seed, and with it the generator's input, of each row after it. Appending at the end leaves
    // the existing seeds alone.
    RBLRegisterStandInSounds(Sounds, 1);

    RegisterOverlayMaterial();
    RegisterImpactEffect("/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Hit/P_Brick.P_Brick",
                         FLinearColor(0.55f, 0.42f, 0.33f, 1.f), 10);
    RegisterImpactEffect("/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Blood/P_Blood_Splat_Cone.P_Blood_Splat_Cone",
                         FLinearColor(0.45f, 0.02f, 0.02f, 1.f), 14);
    RegisterImpactEffect(
        "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Destruction/P_Destruction_Glass.P_Destruction_Glass",
        FLinearColor(0.7f, 0.85f, 0.9f, 1.f), 24);
    // The largest count of the group, but with the same speed and size as the others, so this
    // burst is denser, not wider.
    RegisterImpactEffect(
        "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Explosion/P_Explosion_Big_A.P_Explosion_Big_A",
        FLinearColor(1.f, 0.55f, 0.12f, 1.f), 40);
    RegisterImpactEffect("/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Sparks/P_Sparks_B.P_Sparks_B",
                         FLinearColor(1.f, 0.85f, 0.4f, 1.f), 18);
    RegisterImpactEffect(
        "/Game/Realistic_Starter_VFX_Pack_Vol2/Particles/Destruction/P_Destruction_Concrete.P_Destruction_Concrete",
        FLinearColor(0.5f, 0.48f, 0.45f, 1.f), 20);
}

// The parameter Sounds hides the table of the same name above, so the loop walks the rows the
// caller passed. An empty span registers nothing.
void RBLRegisterStandInSounds(std::span<const FRBLStandInSound> Sounds, uint32_t FirstSeed)
{
    uint32_t Seed = FirstSeed;
    for (const FRBLStandInSound& Sound : Sounds)
    {
        FSoundStandInDesc Desc;
        Desc.Kind = Sound.Kind;
        Desc.Duration = Sound.Duration;
        Desc.StartHz = Sound.StartHz;
        Desc.EndHz = Sound.EndHz;
        Desc.Decay = Sound.Decay;
        Desc.Brightness = Sound.Brightness;
        Desc.Volume = Sound.Volume;
        // The post-increment gives the first row FirstSeed itself. With FirstSeed 1, the third row
        // gets 3. Distinct seeds let rows with equal settings still differ in their generator
        // input.
        Desc.Seed = Seed++;
        FSoundAssets::RegisterStandIn(Sound.Path, Desc);
    }
}

// Builds a particle system with one emitter and sets up its first detail level: the required and
// spawn modules already there are adjusted, and the modules for life, motion, size and colour are
// added.
void RBLRegisterBurstEffect(const char* Path, const FLinearColor& Color, int32_t Count, float Duration, float LifeMin,
                            float LifeMax, float SpeedMin, float SpeedMax, float Size)
{
    UParticleSystem* System = FAssetRegistry::CreateAsset<UParticleSystem>(Path);
    if (!System)
    {
        return;
    }
    UParticleEmitter* Emitter = System->AddEmitter("Burst");
    UParticleLODLevel* Level = Emitter ? Emitter->GetLODLevel(0) : nullptr;
    // The required and spawn modules are written to directly below, so all of these must exist
    // before anything is set.
    if (!Level || !Level->RequiredModule || !Level->SpawnModule)
    {
        return;
    }
    Level->RequiredModule->EmitterDuration = Duration;
    // One loop together with the kill flag makes this a one-shot effect: it plays through once and
    // the finished component is removed instead of staying idle.
    Level->RequiredModule->EmitterLoops = 1;
    Level->RequiredModule->bKillOnCompleted = true;
    // No continuous spawning, so the sprites come from the burst entry alone.
    Level->SpawnModule->Rate = {0.f, 0.f};
    // The entry fires at time 0, the start of the loop. The -1 is the low end of a random count
    // range and switches that range off, so exactly Count sprites appear.
    Level->SpawnModule->BurstList.push_back({Count, -1, 0.f});
    Level->AddModule<UParticleModuleLifetime>()->Lifetime = {LifeMin, LifeMax};
    // Radial speed points away from the emitter's origin, so the sprites spread without a
    // preferred direction and the caller need not give one.
    Level->AddModule<UParticleModuleVelocity>()->StartVelocityRadial = {SpeedMin, SpeedMax};
    // Both ends of the range are equal, so each sprite gets the same pull of 980 cm/s² downward,
    // which is earth gravity in centimetres. A sprite living 0.45 s drops about 0.5 * 980 * 0.45²
    // = 99 cm below its straight path.
    Level->AddModule<UParticleModuleAcceleration>()->Acceleration = {FVector(0.0, 0.0, -980.0),
                                                                     FVector(0.0, 0.0, -980.0)};
    // One number fills all three axes. A Size of 3 gives a range from 1.5 to 3.
    Level->AddModule<UParticleModuleSize>()->StartSize = {FVector(0.5 * Size), FVector(Size)};
    UParticleModuleColor* StartColor = Level->AddModule<UParticleModuleColor>();
    // Equal ends keep the colour from varying between sprites. Only red, green and blue are passed
    // on; the alpha of Color is not used.
    StartColor->StartColor = {FVector(Color.R, Color.G, Color.B), FVector(Color.R, Color.G, Color.B)};
}

// Unlike the overlay, this material is lit and sets no shader name of its own; it only supplies
// parameter defaults. The caller must check the result for null before changing it further.
UMaterial* RBLMakeStandInMaterial(const std::string& Path, const FLinearColor& Color, EBlendMode Blend, float Opacity)
{
    UMaterial* Material = FAssetRegistry::CreateAsset<UMaterial>(Path);
    if (!Material)
    {
        return nullptr;
    }
    Material->BlendMode = Blend;
    Material->ShadingModel = MSM_DefaultLit;
    Material->SetVectorParameterDefault("Color", Color);
    // For other blend modes the Opacity argument is ignored and no such parameter is set, so
    // passing 0.5 with an opaque blend has no effect.
    if (Blend == BLEND_Translucent)
    {
        Material->SetScalarParameterDefault("Opacity", Opacity);
    }
    return Material;
}
