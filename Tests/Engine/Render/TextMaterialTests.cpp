/*
 * Checks how text takes its colour from a material, by drawing one large glyph in front of a
 * capture and comparing the pixel in the middle of the picture. SpawnText and SpawnWall build the
 * scene, and CenterColor draws it and reads the pixel. Materials are given in linear values while
 * the expected colours are sRGB bytes, so linear 0.5 reads as 188 and linear 0.25 as 137.
 */
#include "RenderTestWorld.h"

#include "Render/MaterialShader.h"
#include "Render/TextRenderComponent.h"

#include <cstdlib>
#include <functional>

namespace
{
constexpr int Width = 320;
constexpr int Height = 180;
// The block covers the middle of the picture, where CenterColor reads; the star leaves it open.
const char* const FullBlock = "\xE2\x96\x88";
const char* const OutlineStar = "\xE2\x98\x86";

// Compares each colour channel on its own and ignores alpha. With the default tolerance an
// expected 188 accepts 182 to 194.
bool Near(const FColor& C, const FColor& Expected, int Tolerance = 6)
{
    return std::abs(C.R - Expected.R) <= Tolerance && std::abs(C.G - Expected.G) <= Tolerance &&
           std::abs(C.B - Expected.B) <= Tolerance;
}

std::string Show(const FColor& C)
{
    return "(" + std::to_string(C.R) + ", " + std::to_string(C.G) + ", " + std::to_string(C.B) + ")";
}
} // namespace

// Text 3 m ahead of a capture at the origin, one line about 100 pixels high, centred on the picture.
class TextMaterials : public FRenderTestWorld
{
protected:
    UTextRenderComponent* SpawnText(const char* Glyphs, FColor Color, UMaterialInterface* Material)
    {
        const FVector Location(300.0, 0.0, 0.0);
        // The capture looks along +X, so the text is turned by 180 degrees to show it its front.
        AActor* Actor = World->SpawnActor<AActor>(Location, FRotator(0.0, 180.0, 0.0));
        UTextRenderComponent* Text = NewObject<UTextRenderComponent>(Actor);
        Actor->SetRootComponent(Text);
        Actor->AddInstanceComponent(Text);
        Text->RegisterComponent();
        Text->SetWorldLocationAndRotation(Location, FRotator(0.0, 180.0, 0.0));
        Text->SetHorizontalAlignment(EHTA_Center);
        Text->SetVerticalAlignment(EVRTA_TextCenter);
        // At a distance of 300 and a focal length of 160 pixels, a line of 200 units is 200 / 300
        // * 160, about 107 pixels high.
        Text->SetWorldSize(200.f);
        Text->SetText(Glyphs);
        Text->SetTextRenderColor(Color);
        Text->SetTextMaterial(Material);
        return Text;
    }

    // An unlit wall of a linear grey behind the text.
    AActor* SpawnWall(float Gray)
    {
        // The plane stands upright 100 units behind the text and is scaled to reach past the edges
        // of the picture.
        return SpawnMesh("/Engine/BasicShapes/Plane.Plane", FVector(400.0, 0.0, 0.0), FVector(20.0, 20.0, 1.0),
                         MakeMaterial(FLinearColor(Gray, Gray, Gray, 1.f), BLEND_Opaque, MSM_Unlit),
                         FRotator(90.0, 0.0, 0.0));
    }

    FColor CenterColor()
    {
        // The capture is made on first use and kept for the rest of the test. Each call draws the
        // scene again, so changes made since the last call show.
        if (!Capture)
        {
            Capture = SpawnCapture(FVector::ZeroVector, Width, Height);
        }
        Capture->CaptureScene();
        return At(ReadCapture(Capture), Width, Width / 2, Height / 2);
    }

    USceneCaptureComponent2D* Capture = nullptr;

    // Unlit by default, so the expected colours don't depend on any light in the world.
    static UMaterial* Text(const FLinearColor& Color, EBlendMode Blend = BLEND_Translucent,
                           EMaterialShadingModel Shading = MSM_Unlit)
    {
        return MakeMaterial(Color, Blend, Shading);
    }
};

TEST_F(TextMaterials, ParametersOfTheDefaultLookColorTheGlyphs)
{
    struct FCase
    {
        const char* Name;
        // A function rather than a pointer, so a material is made when its case runs.
        std::function<UMaterialInterface*()> Material;
        FColor TextColor;
        float Wall; // linear grey behind the text; negative: none
        FColor Expected;
    };
    // Without a wall the background counts as black, so white at opacity 0.5 gives linear 0.5, or
    // 188. Colour times text colour is (0.5, 1, 1) * (1, 0, 1) = (0.5, 0, 1), or (188, 0, 255).
    // Additive adds red 0.25 to the wall's 0.25 and leaves green and blue at 137. Modulate
    // multiplies the wall's 0.5 by (0, 1, 0).
    const FCase Cases[] = {
        {"no material: the text colour", [] { return nullptr; }, FColor(255, 0, 0), -1.f, FColor(255, 0, 0)},
        {"white keeps the text colour", [] { return Text(FLinearColor::White); }, FColor(255, 0, 0), -1.f,
         FColor(255, 0, 0)},
        {"colour times the text colour", [] { return Text(FLinearColor(0.5f, 1.f, 1.f, 1.f)); }, FColor(255, 0, 255),
         -1.f, FColor(188, 0, 255)},
        {"opacity", [] { return MakeMaterial(FLinearColor::White, BLEND_Translucent, MSM_Unlit, 0.5f); },
         FColor(255, 255, 255), -1.f, FColor(188, 188, 188)},
        {"intensity",
         []
         {
             // 0.25 times the intensity of 2 is linear 0.5, hence 188.
             UMaterial* M = Text(FLinearColor(0.25f, 0.25f, 0.25f, 1.f));
             M->SetScalarParameterDefault(FName("Intensity"), 2.f);
             return M;
         },
         FColor(255, 255, 255), -1.f, FColor(188, 188, 188)},
        {"lit: emissive colour",
         []
         {
             // The base colour is black, so the blue can come only from the emissive parameter.
             UMaterial* M = Text(FLinearColor::Black, BLEND_Translucent, MSM_DefaultLit);
             M->SetVectorParameterDefault(FName("EmissiveColor"), FLinearColor(0.f, 0.f, 1.f, 1.f));
             return M;
         },
         FColor(255, 255, 255), -1.f, FColor(0, 0, 255)},
        {"additive over a wall", [] { return Text(FLinearColor(0.25f, 0.f, 0.f, 1.f), BLEND_Additive); },
         FColor(255, 255, 255), 0.25f, FColor(188, 137, 137)},
        {"modulate over a wall", [] { return Text(FLinearColor(0.f, 1.f, 0.f, 1.f), BLEND_Modulate); },
         FColor(255, 255, 255), 0.5f, FColor(0, 188, 0)},
    };
    for (const FCase& Case : Cases)
    {
        AActor* Wall = Case.Wall >= 0.f ? SpawnWall(Case.Wall) : nullptr;
        UTextRenderComponent* Text = SpawnText(FullBlock, Case.TextColor, Case.Material());
        const FColor C = CenterColor();
        EXPECT_TRUE(Near(C, Case.Expected)) << Case.Name << ": " << Show(C) << ", expected " << Show(Case.Expected);
        // The text and wall must go before the next case, or they would still stand in its
        // picture.
        Text->GetOwner()->Destroy();
        if (Wall)
        {
            Wall->Destroy();
        }
    }
}

TEST_F(TextMaterials, OpaqueMaterialIsCutOutAlongTheGlyphs)
{
    SpawnWall(0.25f);
    // White text leaves the material's green unchanged.
    UTextRenderComponent* Text =
        SpawnText(FullBlock, FColor::White, MakeMaterial(FLinearColor::Green, BLEND_Opaque, MSM_Unlit));
    EXPECT_TRUE(Near(CenterColor(), FColor(0, 255, 0)));
    // The hollow star's middle is no glyph: the wall shows through.
    Text->SetText(OutlineStar);
    EXPECT_TRUE(Near(CenterColor(), FColor(137, 137, 137)));
}

TEST_F(TextMaterials, RegisteredSurfaceDrawsTheGlyphsWithTheTextColor)
{
    FMaterialShaderDesc Desc;
    Desc.SurfaceSource = R"GLSL(
void RBLSurface(inout FSurface S)
{
    S.BaseColor = vec3(0.0);
    S.Emissive = V_Tint.rgb * S.VertexColor.rgb * float(uGlyphs);
    S.Opacity = 1.0;
}
)GLSL";
    // The tint (1, 1, 0) times the text colour (1, 0, 1) leaves only red, so a surface that
    // dropped either factor would show a second channel. Default[2] isn't set here, and the
    // expected blue of 0 relies on it starting at zero.
    FMaterialShaderParameter Tint;
    Tint.Name = "Tint";
    Tint.Default[0] = 1.f;
    Tint.Default[1] = 1.f;
    Tint.Default[3] = 1.f;
    Desc.Vectors = {Tint};
    std::string Error;
    // Registered before the material names it and a frame is drawn with it.
    ASSERT_TRUE(FMaterialShaderRegistry::Register("TextTestSurface", Desc, &Error)) << Error;
    UMaterial* Material = Text(FLinearColor::White);
    Material->ShaderName = "TextTestSurface";
    SpawnText(FullBlock, FColor(255, 0, 255), Material);
    const FColor C = CenterColor();
    EXPECT_TRUE(Near(C, FColor(255, 0, 0))) << Show(C);
    // A failed EXPECT doesn't end the test, so a wrong colour still leads to this clean-up.
    FMaterialShaderRegistry::Unregister("TextTestSurface");
}
