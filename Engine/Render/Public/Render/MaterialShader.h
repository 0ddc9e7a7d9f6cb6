#pragma once

#include <string>
#include <vector>

// Materials whose look is more than a colour bring their own surface function, registered under
// a shader name. A base material uses it when its ShaderName is that name, or when the name is
// the base material's object path; every draw with that material, or an instance of it, runs the
// function. Blend mode and shading model stay the base material's.
//
// The function is GLSL 3.30: `void RBLSurface(inout FSurface S)` sets S.BaseColor (lit albedo),
// S.Emissive (added light), S.Opacity (translucent) and S.OpacityMask (masked); it can read S.UV,
// S.Normal, S.WorldPos, S.VertexColor, uTime (seconds) and CustomPrimitiveData(i) /
// CustomPrimitiveData4(i). On text, uGlyphs is 1, S.UV is the glyph atlas's, S.VertexColor the
// text colour, and the glyphs' coverage scales the opacity after the function. Each parameter named below is a uniform
// the function may use: scalar "Foo" -> `uniform float S_Foo;`, vector "Foo" -> `uniform vec4 V_Foo;`, texture "Foo" ->
// `uniform sampler2D T_Foo;` (white when unset). The declarations are added for the function; values come from the
// material chain (instance overrides first), else from the defaults given here.
struct FMaterialShaderParameter
{
    std::string Name;
    float Default[4] = {0.f, 0.f, 0.f, 0.f}; // scalars use the first value
};

struct FMaterialShaderDesc
{
    std::string SurfaceSource;
    std::vector<FMaterialShaderParameter> Scalars;
    std::vector<FMaterialShaderParameter> Vectors;
    std::vector<std::string> Textures;
};

struct FMaterialShaderRegistry
{
    // Registers (or replaces) a surface. False with OutError when the source does not compile
    // (checked at once while a renderer runs, else at first use, where a failing surface draws
    // with the default one).
    static bool Register(const std::string& ShaderName, const FMaterialShaderDesc& Desc,
                         std::string* OutError = nullptr);
    static void Unregister(const std::string& ShaderName);
};
