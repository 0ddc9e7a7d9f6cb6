/*
 * Checks when a texture gets a mip chain, by drawing a fine checkerboard much smaller than its
 * texel count. With mips the square reads as an even grey; without them single black and white
 * texels show through. Checkerboard makes the texture, either transient or through the asset
 * registry, and MinifiedRange draws it and returns the darkest and brightest grey, which the test
 * compares with the limits for each case.
 */
#include "RenderTestWorld.h"

#include "Render/Texture2D.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr int Width = 320;
constexpr int Height = 180;
constexpr int Checks = 128;

// Black and white texels in turn.
std::vector<FColor> CheckerPixels()
{
    std::vector<FColor> Pixels;
    for (int Y = 0; Y < Checks; ++Y)
    {
        for (int X = 0; X < Checks; ++X)
        {
            // Texel (0, 0) is black and (1, 0) white. With an even side length exactly half the
            // texels are white, so the average is half the light.
            const uint8_t V = ((X + Y) % 2) ? 255 : 0;
            Pixels.push_back(FColor(V, V, V, 255));
        }
    }
    return Pixels;
}

// A checkerboard made at run time, or one registered as an asset under Path (as generated pictures are).
UTexture2D* Checkerboard(const char* AssetPath, bool bSRGB, TextureMipGenSettings Mips)
{
    UTexture2D* Texture = nullptr;
    if (AssetPath)
    {
        // The provider creates the texture under the Outer it is handed, so the result belongs to
        // an asset, unlike the transient texture below.
        FAssetRegistry::RegisterProvider(AssetPath,
                                         [](UObject* Outer, const std::string&) -> UObject*
                                         {
                                             UTexture2D* Made = UTexture2D::CreateTransient(Checks, Checks, PF_B8G8R8A8,
                                                                                            FName("T_Checks"), Outer);
                                             Made->SetPixels(CheckerPixels());
                                             return Made;
                                         });
        Texture = FAssetRegistry::Find<UTexture2D>(AssetPath);
    }
    else
    {
        Texture = UTexture2D::CreateTransient(Checks, Checks);
        Texture->SetPixels(CheckerPixels());
    }
    // A failed lookup is passed on as null, and the test stops on it.
    if (Texture)
    {
        Texture->SRGB = bSRGB;
        Texture->MipGenSettings = Mips;
        // Comes after both settings, which are changed once the pixels are already in place.
        Texture->UpdateResource();
    }
    return Texture;
}
} // namespace

class TextureMips : public FRenderTestWorld
{
protected:
    // The texture on a 37 cm square 3 m away (about 20 pixels for 128 texels), unlit; the grey
    // levels (min, max) of the pixels well inside the square.
    void MinifiedRange(UTexture2D* Texture, int& OutMin, int& OutMax)
    {
        // White and unlit, so the texture's own colour reaches the picture.
        UMaterial* Material = MakeMaterial(FLinearColor::White, BLEND_Opaque, MSM_Unlit);
        Material->SetTextureParameterDefault(FName("Texture"), Texture);
        // The square is 160 * 37 / 300, about 19.7 pixels wide, so one pixel spans about 6.5
        // texels.
        AActor* Square = SpawnMesh("/Engine/BasicShapes/Plane.Plane", FVector(300.0, 0.0, 0.0),
                                   FVector(0.37, 0.37, 1.0), Material, FRotator(90.0, 0.0, 0.0));
        USceneCaptureComponent2D* Capture = SpawnCapture(FVector::ZeroVector, Width, Height);
        Capture->CaptureScene();
        const std::vector<FColor> Pixels = ReadCapture(Capture);
        // The limits start reversed, so the first pixel read replaces both.
        OutMin = 255;
        OutMax = 0;
        // 13 x 13 pixels around the middle. The square reaches nearly 10 pixels each way, so its
        // edges stay out of the range.
        for (int Y = Height / 2 - 6; Y <= Height / 2 + 6; ++Y)
        {
            for (int X = Width / 2 - 6; X <= Width / 2 + 6; ++X)
            {
                const FColor C = At(Pixels, Width, X, Y);
                // The texels are grey, so one channel stands for all three.
                OutMin = std::min<int>(OutMin, C.G);
                OutMax = std::max<int>(OutMax, C.G);
            }
        }
        // The next case puts its square in the same place, so this one has to go.
        Square->Destroy();
        Capture->GetOwner()->Destroy();
    }
};

TEST_F(TextureMips, MinifiedCheckerboardReadsAsItsAverageGrayWithAMipChain)
{
    struct FCase
    {
        const char* AssetPath; // null: a transient texture
        TextureMipGenSettings Mips;
        bool bSRGB;
        bool bAveraged;
    };
    // The same group setting gives mips to an asset but not to a transient texture, which has to
    // ask for them with TMGS_SimpleAverage. Each asset case has its own path, because Checkerboard
    // writes its settings onto the object it finds.
    const FCase Cases[] = {
        {"/Game/Tests/T_ChecksA.T_ChecksA", TMGS_FromTextureGroup, false, true},
        {"/Game/Tests/T_ChecksB.T_ChecksB", TMGS_FromTextureGroup, true, true},
        {nullptr, TMGS_SimpleAverage, true, true},
        {nullptr, TMGS_FromTextureGroup, false, false},
        {"/Game/Tests/T_ChecksC.T_ChecksC", TMGS_NoMipmaps, false, false},
    };
    // The fourth case stands for a transient texture left at its defaults, which holds as long as
    // this is the default.
    EXPECT_EQ(UTexture2D::CreateTransient(4, 4)->MipGenSettings, TMGS_FromTextureGroup);
    for (const FCase& Case : Cases)
    {
        UTexture2D* Texture = Checkerboard(Case.AssetPath, Case.bSRGB, Case.Mips);
        ASSERT_NE(Texture, nullptr);
        int Min = 0;
        int Max = 0;
        MinifiedRange(Texture, Min, Max);
        const std::string Name = std::string(Case.AssetPath ? Case.AssetPath : "transient") + " mips " +
                                 std::to_string(Case.Mips) + " sRGB " + std::to_string(Case.bSRGB);
        // Averaging must happen in linear light: for an sRGB texture, the mean of the bytes 0 and
        // 255 would read as about 128, far below the accepted 180 to 196.
        if (Case.bAveraged)
        {
            // Half the light whatever the encoding: linear 0.5 is 188 once encoded.
            EXPECT_GE(Min, 180) << Name;
            EXPECT_LE(Max, 196) << Name;
        }
        else
        {
            // One level: the samples land on single texels and the picture shimmers.
            EXPECT_GT(Max - Min, 60) << Name;
        }
    }
}
