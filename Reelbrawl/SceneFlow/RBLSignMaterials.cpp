/*
 * Builds the GLSL for the sign surfaces, registers it with the renderer and creates the materials
 * that select it by name. A body string (plate, timeline or picture) is appended to the shared
 * helpers, and the joined source goes into a shader description together with its default
 * parameters. That description is registered under a material path, and the material made at the
 * same path carries the path as its ShaderName. A vector named Size in a description is read as
 * V_Size in the GLSL, scalars take S_ and textures T_, so both sides must change together. Texture
 * defaults are looked up during registration, so RBLRegisterSignPictures should have installed its
 * providers first.
 */
#include "SceneFlow/RBLSignMaterials.h"

#include "SceneFlow/RBLSignContent.h"

#include "Render/MaterialShader.h"
#include "Render/Texture2D.h"

#include "World/AssetRegistry.h"
#include "World/Material.h"
#include "World/MaterialInstance.h"

#include <vector>

namespace
{
// Shared helpers of the sign surfaces. Positions are in cm from the plate centre, x to the
// viewer's right and y up; the face plane's UV runs left to right and bottom to top.
constexpr const char* SignCommon = R"GLSL(
float RBLRoundBox(vec2 P, vec2 Half, float R)
{
    R = clamp(R, 0.0, min(Half.x, Half.y));
    vec2 Q = abs(P) - Half + vec2(R);
    return length(max(Q, 0.0)) + min(max(Q.x, Q.y), 0.0) - R;
}

// Premultiplied "over".
void RBLOver(inout vec4 Acc, vec3 Color, float Alpha)
{
    Alpha = clamp(Alpha, 0.0, 1.0);
    Acc.rgb = Color * Alpha + Acc.rgb * (1.0 - Alpha);
    Acc.a = Alpha + Acc.a * (1.0 - Alpha);
}

// Coverage of the inside of a distance field, antialiased over one pixel.
float RBLInside(float D, float Pixel)
{
    return clamp(0.5 - D / max(Pixel, 1e-5), 0.0, 1.0);
}

vec2 RBLFacePosition(vec2 UV, vec2 FaceSize)
{
    return (UV - vec2(0.5)) * FaceSize;
}

void RBLFinish(inout FSurface S, vec4 Acc)
{
    S.BaseColor = vec3(0.0);
    S.Emissive = Acc.a > 1e-4 ? Acc.rgb / Acc.a : vec3(0.0);
    S.Opacity = Acc.a;
    S.OpacityMask = Acc.a;
}
)GLSL";

constexpr const char* PlateBody = R"GLSL(
float RBLIconAlpha(vec2 P, float Pixel)
{
    float Cell = floor(V_Icon.w + 0.5);
    if (V_Icon.w < -0.5 || Cell > 63.0 || V_Icon.z <= 0.01)
    {
        return 0.0;
    }
    vec2 Local = (P - V_Icon.xy) / V_Icon.z + vec2(0.5);
    if (Local.x < 0.0 || Local.x > 1.0 || Local.y < 0.0 || Local.y > 1.0)
    {
        return 0.0;
    }
    vec2 CellOrigin = vec2(mod(Cell, 8.0), floor(Cell / 8.0));
    vec2 AtlasUV = (CellOrigin + vec2(Local.x, 1.0 - Local.y)) / 8.0;
    // Four taps spread over the pixel's footprint keep small icons smooth.
    vec2 Step = vec2(0.25 * Pixel / V_Icon.z / 8.0);
    float A = texture(T_IconAtlas, AtlasUV + vec2(-Step.x, -Step.y)).a;
    A += texture(T_IconAtlas, AtlasUV + vec2(Step.x, -Step.y)).a;
    A += texture(T_IconAtlas, AtlasUV + vec2(-Step.x, Step.y)).a;
    A += texture(T_IconAtlas, AtlasUV + vec2(Step.x, Step.y)).a;
    return A * 0.25;
}

void RBLSurface(inout FSurface S)
{
    float W = max(abs(V_Size.x), 0.01);
    float H = max(V_Size.y, 0.01);
    float Inset = max(V_Size.z, 0.0);
    float Corner = max(V_Size.w, 0.0);
    vec2 FaceSize = vec2(W, H) + vec2(2.0 * Inset);
    vec2 P = RBLFacePosition(S.UV, FaceSize);
    float Pixel = max(length(vec2(dFdx(P.x), dFdy(P.x))), length(vec2(dFdx(P.y), dFdy(P.y))));
    Pixel = max(Pixel, 0.02);

    float Hover = clamp(V_State.x, 0.0, 1.0);
    float Press = clamp(V_State.y, 0.0, 1.0);
    vec3 Bright = vec3(1.0, 0.98, 0.94);
    vec3 GlowColor = V_Glow.rgb;
    float Opacity = clamp(V_Extra.y, 0.0, 1.0);

    float D = RBLRoundBox(P, vec2(W, H) * 0.5, Corner);
    vec4 Acc = vec4(0.0);

    // Outside: a soft shadow, then the hover and press glow.
    if (D > 0.0 && Inset > 0.0)
    {
        float Fade = clamp(1.0 - D / Inset, 0.0, 1.0);
        RBLOver(Acc, vec3(0.0), 0.34 * V_Extra.x * Fade * Fade);
        float Radius = max(V_Glow.w, 0.1);
        float Glow = exp(-D / (Radius * 0.45)) * Fade;
        RBLOver(Acc, GlowColor, (0.42 * Hover + 0.85 * Press) * Glow);
    }

    float Inside = RBLInside(D, Pixel);
    if (Inside > 0.0)
    {
        float T = clamp(P.y / H + 0.5, 0.0, 1.0);
        vec4 Fill = mix(V_FillBottom, V_FillTop, T);
        vec3 FillColor = Fill.rgb;
        // Sheen: the upper part of the plate catches a little light.
        FillColor += vec3(0.905, 0.855, 0.745) * V_Shape.x * 0.09 * smoothstep(0.35, 1.0, T);
        FillColor = mix(FillColor, FillColor + GlowColor * 0.06, Hover);
        FillColor = mix(FillColor, GlowColor * 0.55, Press * 0.55);
        float FillAlpha = max(Fill.a, Press * 0.6);
        vec4 Layer = vec4(0.0);
        RBLOver(Layer, FillColor, FillAlpha);

        // Border along the inside of the edge.
        float BorderWidth = V_Shape.w > 0.0 ? V_Shape.w : clamp(0.014 * H, 0.12, 0.3);
        float Ring = RBLInside(D + BorderWidth, Pixel);
        float Edge = 1.0 - Ring;
        vec3 BorderColor = mix(V_Border.rgb, GlowColor, Hover * 0.8);
        float BorderAlpha = max(V_Border.a, Hover * 0.75 + Press * 0.9);
        RBLOver(Layer, BorderColor, BorderAlpha * Edge);

        // Corner ticks in the accent colour (cards).
        if (V_Shape.z > 0.0)
        {
            vec2 Q = abs(P) - (vec2(W, H) * 0.5 - vec2(BorderWidth * 2.2));
            float Tick = max(step(-V_Shape.z, Q.x) * step(-BorderWidth * 1.7, Q.y),
                             step(-V_Shape.z, Q.y) * step(-BorderWidth * 1.7, Q.x));
            Tick *= step(Q.x, 0.0) * step(Q.y, 0.0);
            RBLOver(Layer, V_Accent.rgb, 0.85 * Tick);
        }

        // The lead accent bar of buttons.
        if (V_Shape.y > 0.0)
        {
            float BarX = -W * 0.5 + V_Shape.y * 0.55;
            float BarHalfW = clamp(0.11 * V_Shape.y, 0.2, 0.45);
            float BarHalfH = H * (0.27 + 0.05 * Hover);
            float Bar = RBLInside(RBLRoundBox(P - vec2(BarX, 0.0), vec2(BarHalfW, BarHalfH), BarHalfW), Pixel);
            RBLOver(Layer, mix(V_Accent.rgb, GlowColor, Hover * 0.6 + Press * 0.4), Bar);
        }

        // Icon.
        float IconA = RBLIconAlpha(P, Pixel) * V_IconTint.a;
        if (IconA > 0.0)
        {
            vec3 IconColor = mix(V_IconTint.rgb, Bright, Hover * 0.6);
            RBLOver(Layer, IconColor, IconA);
        }

        // Switch at the right: a pill with a knob, lit when on.
        if (V_State.z >= 0.0)
        {
            float Pad = clamp(0.22 * H, 1.2, 4.0);
            float PillH = min(0.42 * H, 5.2);
            float PillW = PillH * 1.95;
            vec2 Center = vec2(W * 0.5 - (Pad + 0.1 * H) - PillW * 0.5, 0.0);
            float On = step(0.5, V_State.z);
            float Pill = RBLRoundBox(P - Center, vec2(PillW, PillH) * 0.5, PillH * 0.5);
            vec3 Track = mix(vec3(0.012, 0.014, 0.02), GlowColor * 0.85, On);
            RBLOver(Layer, Track, RBLInside(Pill, Pixel) * 0.95);
            float PillEdge = RBLInside(Pill, Pixel) * (1.0 - RBLInside(Pill + 0.18, Pixel));
            RBLOver(Layer, mix(vec3(0.905, 0.855, 0.745), GlowColor, On), PillEdge * mix(0.45, 0.9, On));
            float KnobR = PillH * 0.5 - 0.5;
            float KnobX = Center.x + (On > 0.5 ? 1.0 : -1.0) * (PillW * 0.5 - PillH * 0.5);
            float Knob = RBLInside(length(P - vec2(KnobX, 0.0)) - KnobR, Pixel);
            RBLOver(Layer, mix(vec3(0.32, 0.32, 0.31), Bright, On), Knob);
        }

        // Fill bar along the bottom.
        if (V_State.w >= 0.0)
        {
            float Left = -W * 0.5 + 0.6;
            float Right = Left + (W - 1.2) * clamp(V_State.w, 0.0, 1.0);
            float Bar = step(Left, P.x) * step(P.x, Right) * step(-H * 0.5 + 0.4, P.y) * step(P.y, -H * 0.5 + 0.9);
            RBLOver(Layer, GlowColor, Bar * 0.9);
        }

        RBLOver(Acc, Layer.a > 1e-4 ? Layer.rgb / Layer.a : vec3(0.0), Layer.a * Inside);
    }
    Acc *= Opacity;
    RBLFinish(S, Acc);
}
)GLSL";

// RBLLane samples texel centres of a 512 x 4 texture, so filtering does not blend neighbouring
// cells or lanes. The colour lanes hold sRGB values that are decoded here, while the red of row 3
// is used raw as the height of the graph. On a 76 by 26 cm bar the lanes run from y = -10.8 to
// 1.4. The ruler multiplies its step by 5, at most six times, until ticks are 0.6 cm apart: 600
// seconds give 0.127 cm per second, so ticks stand 5 seconds or 0.63 cm apart, with a longer one
// at multiples of 25 seconds.
constexpr const char* TimelineBody = R"GLSL(
vec3 RBLDecode(vec3 C)
{
    vec3 Low = C / 12.92;
    vec3 High = pow((C + 0.055) / 1.055, vec3(2.4));
    return mix(High, Low, vec3(lessThanEqual(C, vec3(0.04045))));
}

vec4 RBLLane(float U, float Row)
{
    float Cell = clamp(floor(U * 512.0), 0.0, 511.0);
    return texture(T_Lanes, vec2((Cell + 0.5) / 512.0, (Row + 0.5) / 4.0));
}

void RBLSurface(inout FSurface S)
{
    float W = max(abs(V_Size.x), 0.01);
    float H = max(V_Size.y, 0.01);
    float Inset = max(V_Size.z, 0.0);
    float Corner = max(V_Size.w, 0.0);
    vec2 FaceSize = vec2(W, H) + vec2(2.0 * Inset);
    vec2 P = RBLFacePosition(S.UV, FaceSize);
    float Pixel = max(length(vec2(dFdx(P.x), dFdy(P.x))), length(vec2(dFdx(P.y), dFdy(P.y))));
    Pixel = max(Pixel, 0.02);

    float Hover = clamp(V_State.x, 0.0, 1.0);
    float Press = clamp(V_State.y, 0.0, 1.0);
    float Playhead = clamp(V_State.z, 0.0, 1.0);
    vec3 Glow = vec3(1.0, 0.434, 0.014);
    vec3 Bone = vec3(0.905, 0.855, 0.745);
    vec3 Bright = vec3(1.0, 0.98, 0.94);

    float D = RBLRoundBox(P, vec2(W, H) * 0.5, Corner);
    vec4 Acc = vec4(0.0);
    if (D > 0.0 && Inset > 0.0)
    {
        float Fade = clamp(1.0 - D / Inset, 0.0, 1.0);
        RBLOver(Acc, vec3(0.0), 0.34 * Fade * Fade);
        RBLOver(Acc, Glow, (0.42 * Hover + 0.85 * Press) * exp(-D / 0.9) * Fade);
    }
    float Inside = RBLInside(D, Pixel);
    if (Inside > 0.0)
    {
        vec4 Layer = vec4(0.0);
        float T = clamp(P.y / H + 0.5, 0.0, 1.0);
        RBLOver(Layer, mix(vec3(0.008, 0.011, 0.016), vec3(0.02, 0.027, 0.039), T), 0.95);

        // Lanes: marks, cameras, speed, intensity from top to bottom, across the whole width (the
        // bar is scrubbed across its whole width).
        float Left = -W * 0.5;
        float Right = W * 0.5;
        float Bottom = -H * 0.5 + 2.2;
        float Top = max(H * 0.5 - 11.6, Bottom + 0.3 * H);
        float LaneW = max(Right - Left, 0.01);
        float U = (P.x - Left) / LaneW;
        bool bInLanes = P.x >= Left && P.x <= Right && P.y >= Bottom && P.y <= Top;
        if (bInLanes)
        {
            float Span = Top - Bottom;
            float Y = (P.y - Bottom) / Span; // 0 bottom .. 1 top
            float Played = U <= Playhead ? 1.0 : 0.62;
            vec3 LaneBack = vec3(0.03, 0.035, 0.046);
            // Bands: [0, 0.28) intensity, [0.31, 0.5) speed, [0.53, 0.84) camera, [0.87, 1] marks.
            if (Y < 0.28)
            {
                float Level = RBLLane(U, 3.0).r;
                float Graph = step(Y / 0.28, Level);
                RBLOver(Layer, LaneBack, 0.9);
                RBLOver(Layer, mix(vec3(0.6, 0.2, 0.03), vec3(1.0, 0.55, 0.12), Y / 0.28) * Played, Graph * 0.9);
            }
            else if (Y >= 0.31 && Y < 0.5)
            {
                vec4 C = RBLLane(U, 1.0);
                RBLOver(Layer, LaneBack, 0.9);
                RBLOver(Layer, RBLDecode(C.rgb) * Played, C.a);
            }
            else if (Y >= 0.53 && Y < 0.84)
            {
                vec4 C = RBLLane(U, 0.0);
                RBLOver(Layer, LaneBack, 0.9);
                RBLOver(Layer, RBLDecode(C.rgb) * Played, C.a);
            }
            else if (Y >= 0.87)
            {
                vec4 C = RBLLane(U, 2.0);
                RBLOver(Layer, LaneBack, 0.9);
                RBLOver(Layer, RBLDecode(C.rgb), C.a);
            }
        }

        // Second ruler under the lanes.
        float Seconds = max(V_Info.x, 0.1);
        float StepSeconds = 1.0;
        for (int I = 0; I < 6 && LaneW / Seconds * StepSeconds < 0.6; ++I)
        {
            StepSeconds *= 5.0;
        }
        float Spacing = LaneW / Seconds * StepSeconds;
        if (P.x >= Left - 0.1 && P.x <= Right + 0.1 && P.y < Bottom - 0.25 && P.y > Bottom - 1.5)
        {
            float K = floor((P.x - Left) / Spacing + 0.5);
            float X = Left + K * Spacing;
            float Major = step(abs(mod(K, 5.0)), 0.5);
            float Len = mix(0.55, 1.1, Major);
            float Tick = step(abs(P.x - X), max(0.06, Pixel * 0.6)) * step(Bottom - 0.25 - Len, P.y);
            Tick *= step(X, Right + 0.05);
            RBLOver(Layer, vec3(0.56, 0.55, 0.52), Tick * mix(0.55, 0.9, Major));
        }

        // Hover mark (progress) and playhead.
        if (V_State.w >= 0.0)
        {
            float X = Left + LaneW * clamp(V_State.w, 0.0, 1.0);
            float Mark = step(abs(P.x - X), max(0.12, Pixel)) * step(Bottom - 0.3, P.y) * step(P.y, Top + 0.3);
            RBLOver(Layer, vec3(0.4, 0.9, 1.0), Mark * 0.85);
        }
        {
            float X = Left + LaneW * Playhead;
            float Line = step(abs(P.x - X), max(0.11, Pixel * 0.75)) * step(Bottom - 1.5, P.y) * step(P.y, Top + 0.4);
            float Head = RBLInside(RBLRoundBox(P - vec2(X, Top + 0.75), vec2(0.55, 0.45), 0.2), Pixel);
            RBLOver(Layer, Bright, max(Line, Head));
        }

        float BorderWidth = clamp(0.014 * H, 0.12, 0.3);
        float Edge = 1.0 - RBLInside(D + BorderWidth, Pixel);
        RBLOver(Layer, mix(Bone, Glow, Hover * 0.8), max(0.16, Hover * 0.75 + Press * 0.9) * Edge);
        RBLOver(Layer, Glow * 0.6, Press * 0.35);
        RBLOver(Acc, Layer.a > 1e-4 ? Layer.rgb / Layer.a : vec3(0.0), Layer.a * Inside);
    }
    RBLFinish(S, Acc);
}
)GLSL";

// Pictures (haze, laurels, logos): the image's colour and alpha, times an opacity and a tint.
constexpr const char* PictureBody = R"GLSL(
void RBLSurface(inout FSurface S)
{
    vec4 Texel = texture(T_Image, vec2(S.UV.x, 1.0 - S.UV.y));
    vec4 Acc = vec4(Texel.rgb * V_Tint.rgb, clamp(Texel.a * S_Opacity * V_Tint.a, 0.0, 1.0));
    Acc.rgb *= Acc.a;
    RBLFinish(S, Acc);
}
)GLSL";

// Joins the shared helpers with a body and keeps the result until the program ends, so callers may
// hold on to the reference. A call adds a new entry even for a body seen before, which is why the
// two accessors below go through a function-local static.
const std::string& Compose(const char* Body)
{
    static std::vector<std::string> Sources;
    // Keeps earlier references valid: push_back moves the strings only when the capacity runs out,
    // so up to eight sources can be stored without disturbing a reference already handed out. The
    // two accessors use two of these places. Raise the number before storing more than eight.
    Sources.reserve(8);
    // The helpers must come first, since GLSL needs a function declared before it is called and
    // the bodies call RBLOver, RBLInside and RBLFinish.
    Sources.push_back(std::string(SignCommon) + Body);
    return Sources.back();
}

FMaterialShaderParameter Vector(const char* Name, float X, float Y, float Z, float W)
{
    FMaterialShaderParameter P;
    P.Name = Name;
    P.Default[0] = X;
    P.Default[1] = Y;
    P.Default[2] = Z;
    P.Default[3] = W;
    return P;
}

// Sets only the first default component; the other three stay as FMaterialShaderParameter
// initialises them.
FMaterialShaderParameter Scalar(const char* Name, float Value)
{
    FMaterialShaderParameter P;
    P.Name = Name;
    P.Default[0] = Value;
    return P;
}

// Creates a material with the settings the sign looks share. The result can be null, so callers
// test it before setting a shader name, texture or colour.
UMaterial* MakeMaterial(const char* Path)
{
    UMaterial* Material = FAssetRegistry::CreateAsset<UMaterial>(Path);
    if (Material)
    {
        // RBLFinish writes the accumulated alpha as Opacity, and translucent blending is what
        // makes it count. Without it the margin around a plate, where alpha fades to zero, would
        // show as a solid rectangle.
        Material->BlendMode = BLEND_Translucent;
        // Matches RBLFinish, which puts the picture's colour in Emissive and leaves BaseColor
        // black, so scene lights do not change how a sign reads.
        Material->ShadingModel = MSM_Unlit;
        Material->TwoSided = true;
    }
    return Material;
}

} // namespace

const std::string& RBLSignPlateSurface()
{
    // The static runs Compose on the first call only; later calls return the same string and use
    // no further place in its storage.
    static const std::string& Source = Compose(PlateBody);
    return Source;
}

const std::string& RBLSignTimelineSurface()
{
    static const std::string& Source = Compose(TimelineBody);
    return Source;
}

// For the looks that have a shader, the description is registered before the material is created,
// so the name already exists when ShaderName is set. If a material cannot be created, its own
// settings are skipped and the function goes on with the next look.
void RBLRegisterSignMaterials()
{
    using namespace RBLSignAssets;

    FMaterialShaderDesc Plate;
    Plate.SurfaceSource = RBLSignPlateSurface();
    // These defaults draw a plain plate. State z and w of -1 hide the switch and fill bar, Icon w
    // of -1 means no icon, and the zeros in Shape y and z drop the lead bar and corner ticks.
    // Shape w of 0 derives the border from the height: 0.014 * 14 = 0.196 cm, within the limits of
    // 0.12 and 0.3. Extra holds the shadow strength, then the overall opacity.
    Plate.Vectors = {Vector("Size", 60.f, 14.f, 5.6f, 1.6f),
                     Vector("FillTop", 0.022f, 0.03f, 0.043f, 0.95f),
                     Vector("FillBottom", 0.008f, 0.011f, 0.016f, 0.95f),
                     Vector("Border", 0.905f, 0.855f, 0.745f, 0.2f),
                     Vector("Accent", 0.89f, 0.065f, 0.041f, 1.f),
                     Vector("Shape", 0.2f, 0.f, 0.f, 0.f),
                     Vector("IconTint", 0.905f, 0.855f, 0.745f, 0.92f),
                     Vector("Extra", 1.f, 1.f, 0.f, 0.f),
                     Vector("Glow", 1.f, 0.434f, 0.014f, 1.68f),
                     Vector("Icon", 0.f, 0.f, 1.f, -1.f),
                     Vector("State", 0.f, 0.f, -1.f, -1.f)};
    Plate.Textures = {"IconAtlas"};
    FMaterialShaderRegistry::Register(PlateMaterial, Plate);
    if (UMaterial* Material = MakeMaterial(PlateMaterial))
    {
        Material->ShaderName = PlateMaterial;
        // With the atlas as the default, a plate instance has only to set Icon (centre, size,
        // cell) to show a pictogram.
        Material->SetTextureParameterDefault("IconAtlas", FAssetRegistry::Find<UTexture2D>(IconAtlasTexture));
    }

    FMaterialShaderDesc Timeline;
    Timeline.SurfaceSource = RBLSignTimelineSurface();
    // State is laid out differently from the plate's: z is the playhead from 0 to 1, so the
    // default 0 puts it at the left end, and only w has a hidden value, -1 for no hover mark. Info
    // x is the length in seconds; the shader raises it to at least 0.1 so that the ruler spacing
    // never divides by zero.
    Timeline.Vectors = {Vector("Size", 76.f, 26.f, 6.f, 1.6f), Vector("State", 0.f, 0.f, 0.f, -1.f),
                        Vector("Info", 1.f, 0.f, 0.f, 0.f)};
    Timeline.Textures = {"Lanes"};
    FMaterialShaderRegistry::Register(TimelineMaterial, Timeline);
    if (UMaterial* Material = MakeMaterial(TimelineMaterial))
    {
        Material->ShaderName = TimelineMaterial;
        // This default has the 512 x 4 layout RBLLane expects. A texture set in its place needs
        // the same row order: cameras, speed, marks, intensity.
        Material->SetTextureParameterDefault("Lanes", FAssetRegistry::Find<UTexture2D>(EmptyLanesTexture));
    }

    FMaterialShaderDesc Picture;
    // No accessor hands out this source, so it is joined in place instead of being kept by
    // Compose.
    Picture.SurfaceSource = std::string(SignCommon) + PictureBody;
    // Opacity and the alpha of Tint both multiply the texel's alpha, and the shader clamps the
    // product. An Opacity of 2 therefore lifts an alpha of 0.4 to 0.8, while an alpha of 0.7 stops
    // at 1.
    Picture.Scalars = {Scalar("Opacity", 1.f)};
    Picture.Vectors = {Vector("Tint", 1.f, 1.f, 1.f, 1.f)};
    Picture.Textures = {"Image"};
    // One description serves both paths, so the two materials take the same parameters and start
    // from the same defaults. Neither is given an Image here; whoever uses them supplies it, as
    // the laurel instance does below.
    FMaterialShaderRegistry::Register(GlowMaterial, Picture);
    FMaterialShaderRegistry::Register(SpriteMaterial, Picture);
    // Declared outside the if because the laurel instance below needs it as its parent.
    UMaterial* Glow = MakeMaterial(GlowMaterial);
    if (Glow)
    {
        Glow->ShaderName = GlowMaterial;
    }
    if (UMaterial* Sprite = MakeMaterial(SpriteMaterial))
    {
        Sprite->ShaderName = SpriteMaterial;
    }
    if (UMaterialInstanceConstant* Laurel = FAssetRegistry::CreateAsset<UMaterialInstanceConstant>(LaurelMaterial))
    {
        // The parent brings the picture shader, and with it the Image and Opacity parameters that
        // the next two calls override.
        Laurel->SetParent(Glow);
        Laurel->SetTextureParameterValueEditorOnly("Image", FAssetRegistry::Find<UTexture2D>(LaurelTexture));
        Laurel->SetScalarParameterValueEditorOnly("Opacity", 1.f);
    }

    // Text draws in its own colour; these name the looks of sign texts and scene texts.
    for (const char* Path : {TextSolidMaterial, TextMaterial})
    {
        // No ShaderName is set here, so these materials use none of the surface sources above,
        // only the blend settings from MakeMaterial and a white Color.
        if (UMaterial* Material = MakeMaterial(Path))
        {
            Material->SetVectorParameterDefault("Color", FLinearColor(1.f, 1.f, 1.f, 1.f));
        }
    }
}
