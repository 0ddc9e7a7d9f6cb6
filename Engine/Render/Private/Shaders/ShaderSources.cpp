/*
 * Each string is one complete GLSL shader, except the three mesh fragment pieces, which compile
 * only when joined as header, surface function and footer. A vertex shader and its fragment shader
 * meet through their out and in variables, such as vUV or vColor, so a change to one of these
 * names or types has to be made on both sides. Attribute locations and uniform names form the same
 * kind of contract with the C++ code that feeds them. Where additive output is chosen, the colour
 * is already multiplied by its opacity and alpha is written as zero; the other blended outputs
 * leave colour and alpha separate.
 */
#include "Shaders/ShaderSources.h"

namespace RBLShaders
{
// Instance attributes 4 to 7 are the four columns of a matrix applied before uModel, so instances
// are placed in the space of their component. They are read only when uInstanced is set; the
// normal matrix is then rebuilt from the combined matrix as its inverse transpose, which keeps
// normals perpendicular under uneven scale, and uNormalMatrix goes unused. vNormal is not unit
// length here; the fragment footer normalises it after interpolation.
const char* const MeshVertex = R"GLSL(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aInstance0;
layout(location = 5) in vec4 aInstance1;
layout(location = 6) in vec4 aInstance2;
layout(location = 7) in vec4 aInstance3;

uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
uniform int uInstanced;

out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;

void main()
{
    mat4 Model = uModel;
    mat3 NormalMatrix = uNormalMatrix;
    if (uInstanced != 0)
    {
        Model = uModel * mat4(aInstance0, aInstance1, aInstance2, aInstance3);
        NormalMatrix = transpose(inverse(mat3(Model)));
    }
    vec4 World = Model * vec4(aPosition, 1.0);
    vWorldPos = World.xyz;
    vNormal = NormalMatrix * aNormal;
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * World;
}
)GLSL";

// This piece has to come first, because GLSL accepts #version only ahead of all other code, and
// because the surface function needs FSurface, the uniforms and the custom data helpers declared
// before it. Custom data packs 36 floats into nine vec4s: index 13 reads uCustomData[3][1]. A
// four-wide read that runs over the end is filled with zeros, so CustomPrimitiveData4(34) gives
// floats 34 and 35, then 0 and 0.
const char* const MeshFragmentHeader = R"GLSL(#version 330 core
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;

uniform vec3 uEye;
uniform vec3 uSunDirection;  // the way the key light travels
uniform vec3 uSunColor;      // colour times intensity
uniform vec3 uSkyColor;
uniform vec3 uSkyLowerColor;
uniform int uLit;
uniform int uBlend;          // 0 opaque, 1 masked, 2 translucent, 3 additive, 4 modulate
uniform vec4 uCustomData[9];
uniform int uShadows;
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;
uniform float uTime;
// Text: the glyph atlas's coverage scales the opacity; the text colour is the vertex colour.
uniform int uGlyphs;
uniform sampler2D uGlyphAtlas;

layout(location = 0) out vec4 oColor;

struct FSurface
{
    vec3 BaseColor;
    vec3 Emissive;
    float Opacity;
    float OpacityMask;
    vec3 Normal;
    vec2 UV;
    vec3 WorldPos;
    vec4 VertexColor;
};

// Custom primitive data by float index (0..35); 0 past the end.
float CustomPrimitiveData(int Index)
{
    if (Index < 0 || Index >= 36)
    {
        return 0.0;
    }
    return uCustomData[Index / 4][Index % 4];
}
vec4 CustomPrimitiveData4(int Index)
{
    return vec4(CustomPrimitiveData(Index), CustomPrimitiveData(Index + 1), CustomPrimitiveData(Index + 2),
                CustomPrimitiveData(Index + 3));
}
)GLSL";

// Every FSurface field is set before RBLSurface runs, so a surface function may write only those
// it cares about. Lighting uses S.Normal afterwards and so follows a normal the surface changed.
// The shadow lookup moves the point 2 units along its normal and takes 0.0015 off its depth so a
// surface does not shadow itself; points outside the map count as lit. The up axis is Z: a normal
// with Z 1 takes uSkyColor, Z -1 uSkyLowerColor. Modulated text of colour 0.2 at alpha 0.5 comes
// out as 0.6.
const char* const MeshFragmentFooter = R"GLSL(
float SampleShadow(vec3 WorldPos, vec3 Normal)
{
    if (uShadows == 0)
    {
        return 1.0;
    }
    vec4 P = uShadowMatrix * vec4(WorldPos + Normal * 2.0, 1.0);
    vec3 C = P.xyz / P.w * 0.5 + 0.5;
    if (C.x <= 0.0 || C.x >= 1.0 || C.y <= 0.0 || C.y >= 1.0 || C.z >= 1.0)
    {
        return 1.0;
    }
    return texture(uShadowMap, vec3(C.xy, C.z - 0.0015));
}

void main()
{
    FSurface S;
    S.BaseColor = vec3(1.0);
    S.Emissive = vec3(0.0);
    S.Opacity = 1.0;
    S.OpacityMask = 1.0;
    vec3 N = normalize(vNormal);
    // Two-sided: the normal faces the viewer whatever the winding.
    if (dot(N, uEye - vWorldPos) < 0.0)
    {
        N = -N;
    }
    S.Normal = N;
    S.UV = vUV;
    S.WorldPos = vWorldPos;
    S.VertexColor = vColor;
    RBLSurface(S);
    if (uGlyphs != 0)
    {
        float Coverage = texture(uGlyphAtlas, vUV).r;
        S.Opacity *= Coverage;
        S.OpacityMask *= Coverage;
    }
#ifdef RBL_MASKED
    // Only the masked variant discards, so the others keep early depth testing.
    if (S.OpacityMask < 0.3333)
    {
        discard;
    }
#endif
    vec3 Color = S.Emissive;
    if (uLit != 0)
    {
        vec3 L = -normalize(uSunDirection);
        float NdotL = max(dot(S.Normal, L), 0.0);
        float Shadow = NdotL > 0.0 ? SampleShadow(S.WorldPos, S.Normal) : 1.0;
        vec3 Ambient = mix(uSkyLowerColor, uSkyColor, 0.5 + 0.5 * S.Normal.z);
        Color += S.BaseColor * (uSunColor * NdotL * Shadow + Ambient);
    }
    float Alpha = (uBlend >= 2) ? clamp(S.Opacity, 0.0, 1.0) : 1.0;
    if (uBlend == 4 && uGlyphs != 0)
    {
        // Modulated text leaves the space between its letters alone.
        Color = mix(vec3(1.0), Color, Alpha);
    }
    if (uBlend == 3)
    {
        oColor = vec4(Color * Alpha, 0.0);
    }
    else
    {
        oColor = vec4(Color, Alpha);
    }
}
)GLSL";

// Goes between header and footer, since it uses FSurface and uGlyphs from the header and the
// footer calls RBLSurface. The texture tints either the base colour or the emission, while its
// alpha scales the opacity in both cases. Noise N lies in 0..1 and shifts the colour evenly both
// ways: with uVariation 0.2 the factor runs from 0.8 to 1.2. For text the vertex colour also tints
// the emission, as unlit output consists of emission alone. Glyph coverage is left to the footer;
// applying it here as well would count it twice.
const char* const DefaultSurface = R"GLSL(
uniform vec4 uBaseColor;
uniform vec4 uEmissiveColor;
uniform float uOpacity;
uniform int uHasTexture;
uniform int uTextureIsEmissive;
uniform sampler2D uTexture;
uniform float uVariation;  // share by which the colour wanders over the surface (0: flat)
float RBLHash(vec3 P)
{
    return fract(sin(dot(P, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
}
// Smooth value noise in 0..1 with features of one unit.
float RBLValueNoise(vec3 P)
{
    vec3 I = floor(P);
    vec3 F = P - I;
    F = F * F * (3.0 - 2.0 * F);
    float A = mix(mix(RBLHash(I), RBLHash(I + vec3(1, 0, 0)), F.x),
                  mix(RBLHash(I + vec3(0, 1, 0)), RBLHash(I + vec3(1, 1, 0)), F.x), F.y);
    float B = mix(mix(RBLHash(I + vec3(0, 0, 1)), RBLHash(I + vec3(1, 0, 1)), F.x),
                  mix(RBLHash(I + vec3(0, 1, 1)), RBLHash(I + vec3(1, 1, 1)), F.x), F.y);
    return mix(A, B, F.z);
}
void RBLSurface(inout FSurface S)
{
    vec4 Texel = vec4(1.0);
    if (uHasTexture != 0)
    {
        Texel = texture(uTexture, S.UV);
    }
    S.BaseColor = uBaseColor.rgb * S.VertexColor.rgb * (uTextureIsEmissive != 0 ? vec3(1.0) : Texel.rgb);
    if (uVariation > 0.0)
    {
        // Blotches of about 40 cm and a finer grain of about 6 cm, in world space.
        float N = 0.65 * RBLValueNoise(S.WorldPos / 40.0) + 0.35 * RBLValueNoise(S.WorldPos / 6.0);
        S.BaseColor *= 1.0 + uVariation * (N - 0.5) * 2.0;
    }
    S.Emissive = uEmissiveColor.rgb * (uTextureIsEmissive != 0 ? Texel.rgb : vec3(1.0));
    if (uGlyphs != 0)
    {
        S.Emissive *= S.VertexColor.rgb;
    }
    S.Opacity = uOpacity * Texel.a * S.VertexColor.a;
    S.OpacityMask = S.Opacity;
}
)GLSL";

// The empty main is enough: without a write to gl_FragDepth, the depth stored is the one the
// rasteriser interpolates, and no colour output is declared.
const char* const DepthOnlyFragment = R"GLSL(#version 330 core
void main() {}
)GLSL";

// The position goes through uModel first and uViewProj second, which costs two matrix-vector
// products per vertex instead of a full matrix product. Unlike the mesh layout, location 1 is the
// UV here, so a vertex buffer laid out for MeshVertex does not fit.
const char* const TextVertex = R"GLSL(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUV;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec2 vUV;
void main()
{
    vUV = aUV;
    gl_Position = uViewProj * (uModel * vec4(aPosition, 1.0));
}
)GLSL";

// The atlas has one channel, read as red, that says how much of a texel the letter covers.
// Coverage 0.5 with colour alpha 0.5 gives alpha 0.25. Nearly clear fragments are discarded, so
// the empty part of a glyph's quad writes neither colour nor depth.
const char* const TextFragment = R"GLSL(#version 330 core
in vec2 vUV;
uniform sampler2D uAtlas;
uniform vec4 uColor;   // linear colour and opacity
layout(location = 0) out vec4 oColor;
void main()
{
    float Coverage = texture(uAtlas, vUV).r;
    float Alpha = Coverage * uColor.a;
    if (Alpha <= 0.002)
    {
        discard;
    }
    oColor = vec4(uColor.rgb, Alpha);
}
)GLSL";

// Builds a camera-facing quad from one shared corner and per-sprite data. The aspect is applied
// before the rotation so the stretched shape turns as a whole: size 10, aspect 2 and corner (0.5,
// 0.5) give (5, 10), which a quarter turn takes to (-10, 5) along the camera's right and up axes.
// vLocal comes from the corner before stretching and turning, so it spans -1..1 for any sprite and
// the fragment shader's round falloff becomes an ellipse on a stretched one.
const char* const SpriteVertex = R"GLSL(#version 330 core
layout(location = 0) in vec2 aCorner;       // -0.5 .. 0.5
layout(location = 1) in vec4 aCenterSize;   // world centre, size (cm)
layout(location = 2) in vec4 aColor;        // linear colour and opacity
layout(location = 3) in vec2 aRotationAspect; // rotation (radians), height over width
uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vLocal;
out vec4 vColor;
void main()
{
    float C = cos(aRotationAspect.x);
    float S = sin(aRotationAspect.x);
    vec2 Corner = vec2(aCorner.x, aCorner.y * aRotationAspect.y) * aCenterSize.w;
    vec2 R = vec2(C * Corner.x - S * Corner.y, S * Corner.x + C * Corner.y);
    vec3 World = aCenterSize.xyz + uCameraRight * R.x + uCameraUp * R.y;
    vLocal = aCorner * 2.0;
    vColor = aColor;
    gl_Position = uViewProj * vec4(World, 1.0);
}
)GLSL";

// R is the squared distance from the sprite's centre, which saves a square root. The falloff is 1
// at the centre and 0 from the inscribed circle outward, with a smoothstep easing both ends: at
// vLocal (0.5, 0.5) R is 0.5 and the falloff 0.5. The quad's corners have R 2, clamp to 0 and are
// discarded.
const char* const SpriteFragment = R"GLSL(#version 330 core
in vec2 vLocal;
in vec4 vColor;
uniform int uAdditive;
layout(location = 0) out vec4 oColor;
void main()
{
    float R = dot(vLocal, vLocal);
    float Falloff = clamp(1.0 - R, 0.0, 1.0);
    Falloff = Falloff * Falloff * (3.0 - 2.0 * Falloff);
    float Alpha = vColor.a * Falloff;
    if (Alpha <= 0.002)
    {
        discard;
    }
    if (uAdditive != 0)
    {
        oColor = vec4(vColor.rgb * Alpha, 0.0);
    }
    else
    {
        oColor = vec4(vColor.rgb, Alpha);
    }
}
)GLSL";

// Needs no vertex buffer: vertex numbers 0, 1 and 2 give P (0,0), (2,0) and (0,2), hence clip
// positions (-1,-1), (3,-1) and (-1,3). This one triangle covers the whole viewport, has no
// diagonal seam, and its UV runs 0..1 over the visible part. It must be drawn as three vertices
// starting at 0.
const char* const FullscreenVertex = R"GLSL(#version 330 core
out vec2 vUV;
void main()
{
    vec2 P = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vUV = P;
    gl_Position = vec4(P * 2.0 - 1.0, 0.0, 1.0);
}
)GLSL";

// The sky's triangle at the far plane: drawn after the opaque surfaces, it shades only the pixels
// they left uncovered.
const char* const SkyVertex = R"GLSL(#version 330 core
out vec2 vUV;
void main()
{
    vec2 P = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vUV = P;
    gl_Position = vec4(P * 2.0 - 1.0, 1.0, 1.0);
}
)GLSL";

// The sky dome: each pixel's view ray from the eye's axes and the lens's tangents, coloured by its
// elevation (ground, horizon haze, zenith) with a glow toward the key light.
const char* const SkyFragment = R"GLSL(#version 330 core
in vec2 vUV;
uniform vec3 uForward;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec4 uTangents;     // left, right, bottom, top
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDirection; // the way the key light travels
uniform vec3 uSunColor;
uniform float uSunGlow;
layout(location = 0) out vec4 oColor;
void main()
{
    vec3 D = normalize(uForward + mix(uTangents.x, uTangents.y, vUV.x) * uRight +
                       mix(uTangents.z, uTangents.w, vUV.y) * uUp);
    float E = D.z;
    vec3 C = E >= 0.0 ? mix(uHorizon, uZenith, pow(E, 0.55)) : mix(uHorizon, uGround, pow(-E, 0.35));
    float S = max(dot(D, -normalize(uSunDirection)), 0.0);
    C += uSunColor * uSunGlow * (0.08 * pow(S, 6.0) + 0.6 * pow(S, 300.0));
    oColor = vec4(C, 1.0);
}
)GLSL";

// Scene colour (linear) to the output: saturation, contrast, vignette, fade; the framebuffer
// encodes to sRGB when it is an sRGB target.
const char* const PostFragment = R"GLSL(#version 330 core
in vec2 vUV;
uniform sampler2D uScene;
uniform vec4 uSaturation;   // per channel, w scales all
uniform vec4 uContrast;
uniform float uVignette;
uniform vec4 uFadeColor;    // linear colour
uniform float uFadeAmount;
uniform int uEncodeSRGB;    // 1 when the target does not encode by itself
uniform vec2 uAspect;
uniform int uFlipY;       // the window's first row is its bottom
layout(location = 0) out vec4 oColor;

vec3 LinearToSRGB(vec3 C)
{
    C = clamp(C, 0.0, 1.0);
    vec3 Low = C * 12.92;
    vec3 High = 1.055 * pow(C, vec3(1.0 / 2.4)) - 0.055;
    return mix(High, Low, vec3(lessThanEqual(C, vec3(0.0031308))));
}

void main()
{
    vec2 UV = uFlipY != 0 ? vec2(vUV.x, 1.0 - vUV.y) : vUV;
    vec3 Color = max(texture(uScene, UV).rgb, vec3(0.0));
    float Luma = dot(Color, vec3(0.2126, 0.7152, 0.0722));
    vec3 Saturation = uSaturation.rgb * uSaturation.w;
    if (Saturation != vec3(1.0))
    {
        Color = max(mix(vec3(Luma), Color, Saturation), vec3(0.0));
    }
    vec3 Contrast = uContrast.rgb * uContrast.w;
    if (Contrast != vec3(1.0))
    {
        Color = pow(Color / 0.18 + 1e-7, Contrast) * 0.18;
    }
    if (uVignette > 0.0)
    {
        vec2 D = (UV - 0.5) * uAspect;
        float R2 = dot(D, D);
        float Mask = 1.0 / (1.0 + R2 * R2 * 6.0);
        Color *= mix(1.0, Mask, clamp(uVignette, 0.0, 1.0));
    }
    Color = mix(Color, uFadeColor.rgb, clamp(uFadeAmount, 0.0, 1.0));
    Color = clamp(Color, 0.0, 1.0);
    oColor = vec4(uEncodeSRGB != 0 ? LinearToSRGB(Color) : Color, 1.0);
}
)GLSL";

// Pixels map to -1..1 on both axes without turning Y over: on a 1920 by 1080 target, pixel (960,
// 540) lands on (0, 0) and y 1080 on +1. Flipping Y here would put the canvas upside down against
// the top-row-first targets. uTargetSize must be in the same pixels as aPosition and not zero, as
// it is a divisor.
const char* const CanvasVertex = R"GLSL(#version 330 core
layout(location = 0) in vec2 aPosition;  // pixels, origin top left
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uTargetSize;
out vec2 vUV;
out vec4 vColor;
void main()
{
    vUV = aUV;
    vColor = aColor;
    // Targets keep the top row first, so pixel row 0 is NDC y = -1.
    vec2 Ndc = vec2(aPosition.x / uTargetSize.x * 2.0 - 1.0, aPosition.y / uTargetSize.y * 2.0 - 1.0);
    gl_Position = vec4(Ndc, 0.0, 1.0);
}
)GLSL";

// In mode 1 only the red channel counts and acts as opacity, so glyphs take their colour from the
// vertices; sampling such an atlas as a colour would tint the text red. Any other mode multiplies
// all four channels, so a white vertex colour shows the texture unchanged. Nothing is discarded:
// clear texels still reach the blend stage.
const char* const CanvasFragment = R"GLSL(#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uMode;  // 0 texture colour, 1 coverage (glyph atlas)
layout(location = 0) out vec4 oColor;
void main()
{
    vec4 T = texture(uTexture, vUV);
    if (uMode == 1)
    {
        oColor = vec4(vColor.rgb, vColor.a * T.r);
    }
    else
    {
        oColor = vColor * T;
    }
}
)GLSL";
} // namespace RBLShaders
