/*
 * Fills the asset registry with generated materials, logo textures, a sound description and two
 * meshes, each under a fixed object path. The helpers ask the registry for an asset and set it up
 * only if they get one, so a failed creation skips that asset and the rest go on. A custom shader
 * is registered under a name, and the material made next refers to it by that same name.
 * RBLRegisterPlayerStandIns runs these helpers in turn, then the hand, weapon, gun and hint
 * registrations.
 */
#include "Player/RBLPlayerStandIns.h"

#include "Player/RBLPawnAssetPaths.h"
#include "SceneFlow/RBLTextUtilities.h"

#include "Audio/SoundAssets.h"

#include "Render/Canvas.h"
#include "Render/Font.h"
#include "Render/MaterialShader.h"
#include "Render/RenderModule.h"
#include "Render/TextureRenderTarget2D.h"

#include "World/AssetRegistry.h"
#include "World/BasicShapes.h"
#include "World/Material.h"
#include "World/MeshBuilder.h"
#include "World/StaticMesh.h"

#include "Core/MathUtil.h"

#include <string>

namespace
{
namespace P = RBLPawnAssetPaths;

// Returns null when the registry gives no asset, so callers test the result before setting more
// parameters. A null Shader leaves ShaderName as the new material has it.
UMaterial* MakeMaterial(const char* Path, EBlendMode Blend, EMaterialShadingModel Shading, const FLinearColor& Color,
                        const char* Shader = nullptr)
{
    UMaterial* Material = FAssetRegistry::CreateAsset<UMaterial>(Path);
    if (!Material)
    {
        return nullptr;
    }
    Material->BlendMode = Blend;
    Material->ShadingModel = Shading;
    Material->SetVectorParameterDefault("Color", Color);
    if (Shader)
    {
        Material->ShaderName = Shader;
    }
    return Material;
}

// Glow for the hearts and beams: emission = Color x Intensity.
void RegisterEmissive()
{
    if (UMaterial* Material = MakeMaterial(P::Emissive, BLEND_Opaque, MSM_Unlit, FLinearColor(1.f, 1.f, 1.f, 1.f)))
    {
        Material->SetScalarParameterDefault("Intensity", 1.f);
    }
}

// A dark see-through card behind the HUD's sub line.
void RegisterSlate()
{
    if (UMaterial* Material =
            MakeMaterial(P::Slate, BLEND_Translucent, MSM_Unlit, FLinearColor(0.02f, 0.025f, 0.035f, 1.f)))
    {
        Material->SetScalarParameterDefault("Opacity", 0.85f);
    }
}

// Red at the edges of the view, scaled by "Opacity" (the plane spans far wider than the view: the
// visible part is the middle fifth of its width).
void RegisterVignette()
{
    FMaterialShaderDesc Shader;
    // D is the distance from the centre in units of 0.11, so the plane is clear up to 0.055 out
    // and the ramp is full at 0.143. The side edge of the visible fifth lies 0.1 out: D is 0.91
    // there and smoothstep gives about 0.52. The factor 2 lifts that to full opacity when
    // "Opacity" is 1, and the clamp holds whatever goes beyond.
    Shader.SurfaceSource = "void RBLSurface(inout FSurface S)\n"
                           "{\n"
                           "    float D = length(S.UV - vec2(0.5)) / 0.11;\n"
                           "    S.BaseColor = vec3(0.0);\n"
                           "    S.Emissive = V_Color.rgb;\n"
                           "    S.Opacity = clamp(S_Opacity * 2.0 * smoothstep(0.5, 1.3, D), 0.0, 1.0);\n"
                           "}\n";
    Shader.Vectors.push_back({"Color", {0.6f, 0.f, 0.02f, 1.f}});
    Shader.Scalars.push_back({"Opacity", {0.f, 0.f, 0.f, 0.f}});
    // This name must match the one handed to MakeMaterial below: the string is the only link
    // between the two.
    FMaterialShaderRegistry::Register("RBLVignette", Shader);
    if (UMaterial* Material =
            MakeMaterial(P::Vignette, BLEND_Translucent, MSM_Unlit, FLinearColor(0.6f, 0.f, 0.02f, 1.f), "RBLVignette"))
    {
        // Zero keeps the whole plane clear until "Opacity" is raised.
        Material->SetScalarParameterDefault("Opacity", 0.f);
    }
}

// The crosshair: a thin ring with a dot.
void RegisterReticle()
{
    FMaterialShaderDesc Shader;
    // D is 0 at the centre and 1 at the middle of each side. The ring fades in from 0.6 to 0.68,
    // is solid up to 0.82 and gone at 0.9; the dot is solid up to 0.1 and gone at 0.17. The
    // corners, where D passes 1, stay clear.
    Shader.SurfaceSource = "void RBLSurface(inout FSurface S)\n"
                           "{\n"
                           "    float D = length(S.UV - vec2(0.5)) * 2.0;\n"
                           "    float Ring = smoothstep(0.6, 0.68, D) * (1.0 - smoothstep(0.82, 0.9, D));\n"
                           "    float Dot = 1.0 - smoothstep(0.1, 0.17, D);\n"
                           "    S.BaseColor = vec3(0.0);\n"
                           "    S.Emissive = V_Color.rgb;\n"
                           "    S.Opacity = S_Opacity * max(Ring, Dot);\n"
                           "}\n";
    Shader.Vectors.push_back({"Color", {0.95f, 0.93f, 0.86f, 1.f}});
    Shader.Scalars.push_back({"Opacity", {0.9f, 0.f, 0.f, 0.f}});
    FMaterialShaderRegistry::Register("RBLReticle", Shader);
    if (UMaterial* Material = MakeMaterial(P::Reticle, BLEND_Translucent, MSM_Unlit,
                                           FLinearColor(0.95f, 0.93f, 0.86f, 1.f), "RBLReticle"))
    {
        Material->SetScalarParameterDefault("Opacity", 0.9f);
    }
}

// A picture drawn by the renderer, shown unlit on a plane of the view: a render target's rows run
// bottom up, and so does the planes' second texture coordinate, so the picture is read turned over.
void RegisterPictureShader(const char* ShaderName, const char* Texture)
{
    FMaterialShaderDesc Shader;
    // The shader text has to name the sampler as "T_" plus the texture parameter's name: "Screen"
    // is read through T_Screen.
    const std::string Sampler = std::string("T_") + Texture;
    Shader.SurfaceSource = "void RBLSurface(inout FSurface S)\n"
                           "{\n"
                           "    vec4 C = texture(" +
                           Sampler +
                           ", vec2(S.UV.x, 1.0 - S.UV.y));\n"
                           "    S.BaseColor = vec3(0.0);\n"
                           "    S.Emissive = C.rgb * V_Color.rgb;\n"
                           "    S.Opacity = S_Opacity * C.a;\n"
                           "}\n";
    // White leaves the picture's colours as they are, since the shader multiplies by this value.
    Shader.Vectors.push_back({"Color", {1.f, 1.f, 1.f, 1.f}});
    Shader.Scalars.push_back({"Opacity", {1.f, 0.f, 0.f, 0.f}});
    Shader.Textures.push_back(Texture);
    FMaterialShaderRegistry::Register(ShaderName, Shader);
}

// The film monitor shows its "Screen" texture.
void RegisterMonitor()
{
    RegisterPictureShader("RBLMonitorScreen", "Screen");
    // No default "Screen" texture is set here, and with nothing more to set the result is not
    // kept.
    MakeMaterial(P::Monitor, BLEND_Opaque, MSM_Unlit, FLinearColor(1.f, 1.f, 1.f, 1.f), "RBLMonitorScreen");
}

// A logo card: the name drawn from text on a dark card, faded by "Opacity".
void RegisterLogo(const char* MaterialPath, const char* TexturePath, int32_t Width, int32_t Height,
                  const std::string& Title, const std::string& Subtitle)
{
    UTextureRenderTarget2D* Card = FAssetRegistry::CreateAsset<UTextureRenderTarget2D>(TexturePath);
    if (Card)
    {
        Card->ClearColor = FLinearColor(0.012f, 0.012f, 0.016f, 1.f);
        Card->InitCustomFormat(static_cast<uint32_t>(Width), static_cast<uint32_t>(Height), RTF_RGBA8, false);
        // Without a running renderer the texture gets its size and clear colour but no text.
        if (FRenderModule::IsRendering())
        {
            FRenderingLibrary::ClearRenderTarget2D(nullptr, Card, Card->ClearColor);
            UCanvas* Canvas = nullptr;
            FVector2D Size;
            FDrawToRenderTargetContext Context;
            // Fills in Canvas, Size and Context. DrawLine works through the first two, and the
            // same Context must go to the matching end call.
            FRenderingLibrary::BeginDrawCanvasToRenderTarget(nullptr, Card, Canvas, Size, Context);
            UFont* Font = RBLGetHeadingFont();
            if (!Font)
            {
                Font = UFont::GetDefaultFont();
            }
            // A line of text centred at a height, as large as Size allows within 80 % of the width.
            auto DrawLine = [&](const std::string& Text, double CenterY, double LineScale, const FLinearColor& Color)
            {
                if (!Canvas || Text.empty())
                {
                    return;
                }
                const FVector2D Natural = Canvas->TextSize(Font, Text);
                double Scale = LineScale;
                // Text that measures zero wide keeps the asked scale, which avoids a division by
                // zero.
                if (Natural.X > 0.0)
                {
                    // On a card 512 wide the limit is 409.6. A title 100 wide at scale 1 asks for
                    // 512 / 110 = 4.65, would come out 465 wide, and is cut to scale 4.096.
                    Scale = FMath::Min(Scale, Size.X * 0.8 / Natural.X);
                }
                FCanvasTextItem Item(FVector2D(Size.X * 0.5, CenterY), Text, Font, Color);
                Item.Scale = FVector2D(Scale, Scale);
                Item.bCenterX = true;
                Item.bCenterY = true;
                Canvas->DrawItem(Item);
            };
            // Positions and scales follow the card's height, so cards of different shape keep the
            // same layout: 512 high gives a title scale of 4.65, 268 high gives 2.44.
            DrawLine(Title, Size.Y * 0.44, Size.Y / 110.0, FLinearColor(0.93f, 0.86f, 0.7f, 1.f));
            // An empty subtitle returns early in DrawLine, which is how the game's card ends up
            // with its title alone.
            DrawLine(Subtitle, Size.Y * 0.72, Size.Y / 320.0, FLinearColor(1.f, 0.43f, 0.02f, 1.f));
            FRenderingLibrary::EndDrawCanvasToRenderTarget(nullptr, Context);
        }
    }
    // Both logos use this one shader, so the second call registers the same description under the
    // same name again. What differs is the texture each material holds.
    RegisterPictureShader("RBLLogoCard", "Texture");
    if (UMaterial* Material =
            MakeMaterial(MaterialPath, BLEND_Translucent, MSM_Unlit, FLinearColor(1.f, 1.f, 1.f, 1.f), "RBLLogoCard"))
    {
        Material->SetScalarParameterDefault("Opacity", 1.f);
        // The material is made even when no render target was; Card is then null here.
        Material->SetTextureParameterDefault("Texture", Card);
    }
}

// The clap is described by parameters instead of recorded samples: a noise burst of 0.12 s. The
// constant seed keeps the description the same at each registration.
void RegisterClapSound()
{
    FSoundStandInDesc Clap;
    Clap.Kind = ESoundStandInKind::NoiseBurst;
    Clap.Duration = 0.12f;
    Clap.Decay = 45.f;
    Clap.Brightness = 0.95f;
    Clap.Volume = 0.9f;
    Clap.Seed = 1977;
    FSoundAssets::RegisterStandIn(P::ClapSound, Clap);
}

// The clapperboard: a dark slate 57 cm wide facing +Y with the striped lower stick on top, and the
// striped arm hinged at its own origin (it lies along +X and opens by pitching up).
void RegisterClapperboard()
{
    // Both meshes share this one material; the stripes and lines differ only by the colour set on
    // the builder before each box.
    UMaterialInterface* Paint = FAssetRegistry::Find<UMaterialInterface>(FBasicShapes::MaterialPath);
    const FColor Slate(24, 25, 29, 255);
    const FColor Chalk(214, 206, 188, 255);
    const FColor Black(12, 12, 14, 255);

    FMeshBuilder Board;
    Board.SetColor(Slate).AddBoxMinMax(FVector(-28.5, -0.8, -27.0), FVector(28.5, 1.2, 19.5));
    for (const double Z : {5.6, -6.8})
    {
        // The lines start on the slate's front face at Y 1.2 and stand 0.15 cm proud of it. Flush
        // with the face, the two surfaces would flicker against each other.
        Board.SetColor(Chalk).AddBoxMinMax(FVector(-27.0, 1.2, Z - 0.2), FVector(27.0, 1.35, Z + 0.2));
    }
    for (int32_t Stripe = 0; Stripe < 8; ++Stripe)
    {
        // Eight stripes of 7.125 cm fill the 57 cm exactly: stripe 1 starts at -21.375 and stripe
        // 7 ends at 28.5.
        const double X0 = -28.5 + Stripe * 57.0 / 8.0;
        Board.SetColor(Stripe % 2 == 0 ? Chalk : Black)
            .AddBoxMinMax(FVector(X0, -0.8, 19.5), FVector(X0 + 57.0 / 8.0, 1.2, 24.5));
    }
    if (UStaticMesh* Mesh = FAssetRegistry::CreateAsset<UStaticMesh>(P::ClapBoard))
    {
        Mesh->StaticMaterials = {FMeshMaterialSlot{Paint, FName("Material")}};
        Board.WriteTo(*Mesh);
    }

    FMeshBuilder Arm;
    for (int32_t Stripe = 0; Stripe < 8; ++Stripe)
    {
        // X starts at 0 rather than -28.5, which puts the hinge at the mesh's origin. Stripe
        // widths equal the lower stick's but the colours are swapped, so with the arm closed and
        // its origin at the board's left edge, chalk lies over black.
        const double X0 = Stripe * 57.0 / 8.0;
        Arm.SetColor(Stripe % 2 == 0 ? Black : Chalk)
            .AddBoxMinMax(FVector(X0, -0.8, -0.85), FVector(X0 + 57.0 / 8.0, 1.2, 4.15));
    }
    if (UStaticMesh* Mesh = FAssetRegistry::CreateAsset<UStaticMesh>(P::ClapArm))
    {
        Mesh->StaticMaterials = {FMeshMaterialSlot{Paint, FName("Material")}};
        Arm.WriteTo(*Mesh);
    }
}
} // namespace

// RegisterLogo asks on each call whether a renderer runs, so a call made before rendering starts
// leaves the logo cards without text and a later one draws it.
void RBLRegisterPlayerStandIns()
{
    RegisterEmissive();
    RegisterSlate();
    RegisterVignette();
    RegisterReticle();
    RegisterMonitor();
    RegisterLogo(P::LogoStudio, "/Game/RBL/Branding/T_RBL_Logo_Quenbor.T_RBL_Logo_Quenbor", 512, 512, "QUENBOR",
                 "STUDIOS");
    RegisterLogo(P::LogoGame, "/Game/RBL/Branding/T_RBL_Logo_Game.T_RBL_Logo_Game", 512, 268, "REELBRAWL", "");
    RegisterClapSound();
    RegisterClapperboard();
    RBLRegisterHandStandIns();
    RBLRegisterWeaponStandIns();
    RBLRegisterGunStandIns();
    RBLRegisterHintStandIns();
}
