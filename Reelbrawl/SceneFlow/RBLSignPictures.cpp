/*
 * Draws the sign pictures by arithmetic and builds the flat ornament meshes from quads. Pictures
 * are registered as providers: a request for the path creates the texture, runs the draw function
 * and uploads its pixels. The drawing functions here go texel by texel, turning distances and
 * smooth ramps into alpha. Meshes are instead created as soon as RBLRegisterSignMeshes runs,
 * collected in an FFlatMesh and written out with one unlit material. The size given when a picture
 * is registered must match the number of pixels its draw function returns.
 */
#include "SceneFlow/RBLSignPictures.h"

#include "SceneFlow/RBLSignContent.h"
#include "SceneFlow/RBLSignIcons.h"

#include "Render/Texture2D.h"

#include "World/AssetRegistry.h"
#include "World/Material.h"
#include "World/MeshBuilder.h"
#include "World/StaticMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr float Pi = 3.14159265358979f;

// Eases from 0 at A to 1 at B with flat ends, and holds those values outside the range. A and B
// must differ, because their difference is the divisor. Smooth(0.16, 0.34, 0.25) is halfway and
// gives 0.5.
float Smooth(float A, float B, float X)
{
    const float T = std::clamp((X - A) / (B - A), 0.f, 1.f);
    return T * T * (3.f - 2.f * T);
}

// Value noise on an integer lattice, seeded by position only (the pictures never change).
float Lattice(int32_t X, int32_t Y)
{
    // The arithmetic is unsigned so that overflow wraps in a defined way and negative coordinates
    // hash as well.
    uint32_t H = static_cast<uint32_t>(X) * 374761393u + static_cast<uint32_t>(Y) * 668265263u;
    H = (H ^ (H >> 13)) * 1274126177u;
    return static_cast<float>((H ^ (H >> 16)) & 0xFFFFu) / 65535.f;
}

float Noise(float X, float Y)
{
    // Floor instead of a plain cast keeps the fraction between 0 and 1 for negative input too:
    // -0.3 belongs to cell -1 with fraction 0.7.
    const int32_t Ix = static_cast<int32_t>(std::floor(X));
    const int32_t Iy = static_cast<int32_t>(std::floor(Y));
    const float Fx = Smooth(0.f, 1.f, X - static_cast<float>(Ix));
    const float Fy = Smooth(0.f, 1.f, Y - static_cast<float>(Iy));
    const float A = Lattice(Ix, Iy) + (Lattice(Ix + 1, Iy) - Lattice(Ix, Iy)) * Fx;
    const float B = Lattice(Ix, Iy + 1) + (Lattice(Ix + 1, Iy + 1) - Lattice(Ix, Iy + 1)) * Fx;
    return A + (B - A) * Fy;
}

// Adding 0.5 rounds to the nearest step, and the clamp keeps the cast in range: 0.5 becomes 128
// and 1 becomes 255.
uint8_t Byte(float Value)
{
    return static_cast<uint8_t>(std::clamp(Value, 0.f, 1.f) * 255.f + 0.5f);
}

// Two stage lights falling from above the frame into a low haze, fading out at every edge.
std::vector<FColor> DrawStageHaze(int32_t Width, int32_t Height)
{
    std::vector<FColor> Pixels(static_cast<size_t>(Width) * Height);
    for (int32_t Y = 0; Y < Height; ++Y)
    {
        for (int32_t X = 0; X < Width; ++X)
        {
            const float U = (static_cast<float>(X) + 0.5f) / static_cast<float>(Width);
            const float V = (static_cast<float>(Y) + 0.5f) / static_cast<float>(Height);
            float Beams = 0.f;
            for (const float Source : {0.27f, 0.73f})
            {
                // The picture is twice as wide as it is high, so U is doubled to measure the
                // beam's angle in equal units both ways.
                const float Dx = (U - Source) * 2.f;
                const float Dy = V + 0.25f;
                const float Spread = std::fabs(std::atan2(Dx, Dy));
                // A beam is full within 0.16 radians of straight down and gone beyond 0.34. It
                // also dims on the way down, to 45 percent at the bottom edge.
                Beams += (1.f - Smooth(0.16f, 0.34f, Spread)) * (1.f - 0.55f * V);
            }
            const float Floor = Smooth(0.35f, 1.f, V) * 0.55f;
            // The weights add up to 1, so the grain stays between 0.55 and 1 and thins the haze
            // without punching holes in it.
            const float Grain = 0.55f + 0.3f * Noise(U * 9.f, V * 4.5f) + 0.15f * Noise(U * 23.f, V * 11.f);
            const float Edge = Smooth(0.f, 0.18f, U) * Smooth(0.f, 0.18f, 1.f - U) * Smooth(0.f, 0.2f, V) *
                               Smooth(0.f, 0.25f, 1.f - V);
            const float Density = std::clamp((Beams * 0.8f + Floor) * Grain * Edge, 0.f, 1.f);
            // The colour is the same in each texel and only alpha carries the shape, so bilinear
            // filtering cannot pull in a dark fringe.
            Pixels[static_cast<size_t>(Y) * Width + X] = FColor(255, 238, 214, Byte(Density));
        }
    }
    return Pixels;
}

// Negative inside, zero on the outline. The scale is right across the narrow axis but too small
// along the long one: for a 30 by 11 leaf, a texel beyond the tip adds only about 0.37, so tips
// come out softer than sides.
float Ellipse(float Px, float Py, float Cx, float Cy, float Angle, float Length, float Width)
{
    const float C = std::cos(Angle);
    const float S = std::sin(Angle);
    const float X = (Px - Cx) * C + (Py - Cy) * S;
    const float Y = -(Px - Cx) * S + (Py - Cy) * C;
    const float Nx = X / (Length * 0.5f);
    const float Ny = Y / (Width * 0.5f);
    // Approximate distance in texels.
    return (std::sqrt(Nx * Nx + Ny * Ny) - 1.f) * Width * 0.5f;
}

// A left laurel branch: a stem bowing out to the left with paired leaves pointing up its length.
std::vector<FColor> DrawLaurel(int32_t Width, int32_t Height)
{
    // The stem is an arc around a centre beyond the right edge. At 128 x 256 the centre is at x =
    // 149.8 with a radius of 119, so the stem bows out to x = 30.7.
    const float Cx = 1.17f * static_cast<float>(Width);
    const float Cy = 0.5f * static_cast<float>(Height);
    const float R = 0.93f * static_cast<float>(Width);
    const float A0 = Pi - 1.15f; // top end (y down: angles above the centre are negative)
    const float A1 = Pi + 1.15f; // bottom end
    struct FLeaf
    {
        float X, Y, Angle;
    };
    std::vector<FLeaf> Leaves;
    constexpr int32_t Pairs = 8;
    for (int32_t I = 0; I < Pairs; ++I)
    {
        // The offset of 0.6 keeps leaf pairs off both stem ends: T runs from 0.075 near the bottom
        // to 0.95 near the top.
        const float T = (static_cast<float>(I) + 0.6f) / static_cast<float>(Pairs);
        const float A = A1 - (A1 - A0) * T;
        const float Sx = Cx + R * std::cos(A);
        const float Sy = Cy - R * std::sin(A);
        // Direction along the stem toward the top end.
        const float Tx = std::sin(A);
        // This is the movement of the stem point as A decreases. At A = Pi, the leftmost point, it
        // is (0, -1), which is upward because y grows downward.
        const float Ty = std::cos(A);
        const float Along = std::atan2(Ty, Tx);
        const float Size = 1.f - 0.35f * T;
        Leaves.push_back(
            {Sx + std::cos(Along - 0.7f) * 9.f * Size, Sy + std::sin(Along - 0.7f) * 9.f * Size, Along - 0.55f});
        Leaves.push_back(
            {Sx + std::cos(Along + 0.7f) * 9.f * Size, Sy + std::sin(Along + 0.7f) * 9.f * Size, Along + 0.55f});
    }
    std::vector<FColor> Pixels(static_cast<size_t>(Width) * Height, FColor(255, 190, 90, 0));
    for (int32_t Y = 0; Y < Height; ++Y)
    {
        for (int32_t X = 0; X < Width; ++X)
        {
            const float Px = static_cast<float>(X) + 0.5f;
            const float Py = static_cast<float>(Y) + 0.5f;
            float D = 1e9f;
            const float A = std::atan2(-(Py - Cy), Px - Cx);
            // atan2 jumps from Pi to -Pi in the middle of the arc, which spans about 1.99 to 4.29.
            // Without the wrap the lower half of the stem would fail the range test.
            const float Wrapped = A < 0.f ? A + 2.f * Pi : A;
            if (Wrapped >= A0 && Wrapped <= A1)
            {
                D = std::fabs(std::sqrt((Px - Cx) * (Px - Cx) + (Py - Cy) * (Py - Cy)) - R) - 2.2f;
            }
            for (size_t L = 0; L < Leaves.size(); ++L)
            {
                // Leaves are stored two to a pair, so the integer division gives both the same
                // size. Adding leaves singly would break this.
                const float T = static_cast<float>(L / 2) / static_cast<float>(Pairs);
                const float Size = 1.f - 0.35f * T;
                D = std::min(D, Ellipse(Px, Py, Leaves[L].X, Leaves[L].Y, Leaves[L].Angle, 30.f * Size, 11.f * Size));
            }
            const float TopLeaf = std::sqrt((Px - (Cx + R * std::cos(A0))) * (Px - (Cx + R * std::cos(A0))) +
                                            (Py - (Cy - R * std::sin(A0))) * (Py - (Cy - R * std::sin(A0)))) -
                                  5.f;
            D = std::min(D, TopLeaf);
            // Spreads the outline over one texel: a distance of 0 gives half coverage, -0.5 full
            // and 0.5 none.
            const float Coverage = std::clamp(0.5f - D, 0.f, 1.f);
            const float Shade = 0.8f + 0.2f * (1.f - Py / static_cast<float>(Height));
            Pixels[static_cast<size_t>(Y) * Width + X] =
                FColor(Byte(Shade), Byte(0.74f * Shade), Byte(0.36f * Shade), Byte(Coverage));
        }
    }
    return Pixels;
}

// Registers a picture drawn on first lookup under its path.
void RegisterPicture(const char* Path, int32_t Width, int32_t Height, bool bSRGB,
                     std::function<std::vector<FColor>()> Draw)
{
    // The lambda captures this by value along with the sizes and the draw function, since it runs
    // after RegisterPicture has returned.
    const std::string ObjectPath = FAssetRegistry::GetResolvedPath(Path);
    FAssetRegistry::RegisterProvider(ObjectPath,
                                     [=](UObject* Outer, const std::string& Requested) -> UObject*
                                     {
                                         if (Requested != ObjectPath)
                                         {
                                             return nullptr;
                                         }
                                         // Takes the object name after the last dot. Without a
                                         // dot, rfind returns npos, adding 1 wraps to 0 and the
                                         // whole path is used.
                                         const std::string Name = Requested.substr(Requested.rfind('.') + 1);
                                         UTexture2D* Texture = UTexture2D::CreateTransient(Width, Height, PF_B8G8R8A8,
                                                                                           FName(Name), Outer);
                                         if (!Texture)
                                         {
                                             return nullptr;
                                         }
                                         // Empty for the lanes texture, which is registered with
                                         // nullptr and keeps the pixels CreateTransient gave it.
                                         if (Draw)
                                         {
                                             Texture->SetPixels(Draw());
                                         }
                                         Texture->SRGB = bSRGB;
                                         Texture->Filter = TF_Bilinear;
                                         Texture->AddressX = TA_Clamp;
                                         Texture->AddressY = TA_Clamp;
                                         Texture->UpdateResource();
                                         return Texture;
                                     });
}

// Flat mesh pieces in the mesh's XZ plane, facing +Y (the sign's viewer once turned by yaw -90).
struct FFlatMesh
{
    FMeshBuilder Builder;

    FFlatMesh() { Builder.SetPlanarUVScale(0.05f); }

    // Corners must follow the outline in order, or the quad crosses itself. The normal is passed
    // in, not derived from the corners.
    void Quad(float X0, float Z0, float X1, float Z1, float X2, float Z2, float X3, float Z3)
    {
        Builder.AddPolygon({FVector(X0, 0.0, Z0), FVector(X1, 0.0, Z1), FVector(X2, 0.0, Z2), FVector(X3, 0.0, Z3)},
                           FVector(0.0, 1.0, 0.0));
    }

    // The last segment ends at a full turn and so closes the ring. Sides are straight: with 72
    // segments at radius 15 they cut in by only about 0.014 cm.
    void Annulus(float Inner, float Outer, int32_t Segments)
    {
        for (int32_t I = 0; I < Segments; ++I)
        {
            const float A = 2.f * Pi * static_cast<float>(I) / static_cast<float>(Segments);
            const float B = 2.f * Pi * static_cast<float>(I + 1) / static_cast<float>(Segments);
            Quad(Inner * std::cos(A), Inner * std::sin(A), Outer * std::cos(A), Outer * std::sin(A),
                 Outer * std::cos(B), Outer * std::sin(B), Inner * std::cos(B), Inner * std::sin(B));
        }
    }

    void Write(UStaticMesh& Mesh, UMaterialInterface* Material) const
    {
        Mesh.StaticMaterials = {FMeshMaterialSlot{Material, FName("Material")}};
        Builder.WriteTo(Mesh);
    }
};

// Unlike the sign materials, this one sets neither a blend mode nor a shader name; the ornament's
// look comes from Color alone.
UMaterial* MakeOrnamentMaterial(const char* Path, const FLinearColor& Color)
{
    UMaterial* Material = FAssetRegistry::CreateAsset<UMaterial>(Path);
    if (Material)
    {
        Material->ShadingModel = MSM_Unlit;
        Material->TwoSided = true;
        Material->SetVectorParameterDefault("Color", Color);
    }
    return Material;
}

// A film reel 30 cm across: rim, hub and five spokes.
void RegisterFilmReel()
{
    UStaticMesh* Mesh = FAssetRegistry::CreateAsset<UStaticMesh>(RBLSignAssets::FilmReelMesh);
    if (!Mesh)
    {
        return;
    }
    FFlatMesh Flat;
    Flat.Annulus(13.4f, 15.f, 72);
    Flat.Annulus(1.3f, 4.3f, 36);
    for (int32_t I = 0; I < 5; ++I)
    {
        const float A = 2.f * Pi * static_cast<float>(I) / 5.f + Pi * 0.5f;
        const float Cx = std::cos(A);
        const float Cz = std::sin(A);
        const float Px = -Cz;
        const float Pz = Cx;
        // Spokes start inside the hub (outer radius 4.3) and end inside the rim (inner radius
        // 13.4), so no gap shows at the joints. Keep this overlap when changing the rings.
        const float In = 4.0f;
        const float Out = 13.6f;
        const float HalfIn = 1.15f;
        const float HalfOut = 1.9f;
        Flat.Quad(Cx * In - Px * HalfIn, Cz * In - Pz * HalfIn, Cx * Out - Px * HalfOut, Cz * Out - Pz * HalfOut,
                  Cx * Out + Px * HalfOut, Cz * Out + Pz * HalfOut, Cx * In + Px * HalfIn, Cz * In + Pz * HalfIn);
    }
    Flat.Write(*Mesh, MakeOrnamentMaterial(RBLSignAssets::ReelMaterial, FLinearColor(0.13f, 0.12f, 0.105f, 1.f)));
}

// A corner bracket for the top-left corner: its corner at the origin, arms 12 cm to the right and
// down.
void RegisterBracket()
{
    UStaticMesh* Mesh = FAssetRegistry::CreateAsset<UStaticMesh>(RBLSignAssets::BracketMesh);
    if (!Mesh)
    {
        return;
    }
    FFlatMesh Flat;
    constexpr float Arm = 12.f;
    constexpr float Thick = 0.8f;
    Flat.Quad(0.f, 0.f, Arm, 0.f, Arm, -Thick, 0.f, -Thick);
    // Starts below the horizontal arm, which already covers the corner, so the two pieces meet
    // without overlapping.
    Flat.Quad(0.f, -Thick, Thick, -Thick, Thick, -Arm, 0.f, -Arm);
    Flat.Write(*Mesh, MakeOrnamentMaterial(RBLSignAssets::BracketMaterial, FLinearColor(0.36f, 0.3f, 0.22f, 1.f)));
}
} // namespace

void RBLRegisterSignPictures()
{
    RegisterPicture(RBLSignAssets::IconAtlasTexture, RBLSignIconAtlasPixels, RBLSignIconAtlasPixels, false,
                    []
                    {
                        // The static keeps the drawn atlas, so a repeated request copies it
                        // instead of drawing it again. The haze and laurel are redrawn when asked
                        // for again.
                        static const std::vector<FColor> Atlas = RBLDrawSignIconAtlas();
                        return Atlas;
                    });
    RegisterPicture(RBLSignAssets::StageHazeTexture, 256, 128, true, [] { return DrawStageHaze(256, 128); });
    RegisterPicture(RBLSignAssets::LaurelTexture, 128, 256, true, [] { return DrawLaurel(128, 256); });
    // The size matches the 512 cells and four rows the timeline shader reads.
    RegisterPicture(RBLSignAssets::EmptyLanesTexture, 512, 4, false, nullptr);
}

void RBLRegisterSignMeshes()
{
    RegisterFilmReel();
    RegisterBracket();
}
