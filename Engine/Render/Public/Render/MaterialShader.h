#pragma once

#include <string>
#include <vector>

// Materials whose look is more than a colour bring their own surface function, registered under
// the object path of their base material (the material at the root of an instance's parent
// chain). Every draw of a primitive using that material, or an instance of it, runs the function.
//
// The function is GLSL 3.30: `void RBLSurface(inout FSurface S)` sets S.BaseColor (lit albedo),
// S.Emissive (added light), S.Opacity (translucent) and S.OpacityMask (masked); it can read S.UV,
// S.Normal, S.WorldPos, S.VertexColor, uTime (seconds) and CustomPrimitiveData(i) /
// CustomPrimitiveData4(i). Each parameter named below is a uniform the function may use:
// scalar "Foo" -> `uniform float S_Foo;`, vector "Foo" -> `uniform vec4 V_Foo;`,
// texture "Foo" -> `uniform sampler2D T_Foo;` (white when unset). The declarations are added
// for the function; values come from the material chain (instance overrides first), else
// from the defaults given here.
enum class EMaterialShaderBlend : unsigned char
{
    Opaque,
    Masked,
    Translucent,
    Additive,
};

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
    EMaterialShaderBlend Blend = EMaterialShaderBlend::Opaque;
    bool bLit = true;
};

struct FMaterialShaderRegistry
{
    // Registers (or replaces) the surface of a base material path. False with OutError when the
    // source does not compile (only checked while a renderer runs; otherwise at first use).
    static bool Register(const std::string& BaseMaterialPath, const FMaterialShaderDesc& Desc,
                         std::string* OutError = nullptr);
    static bool IsRegistered(const std::string& BaseMaterialPath);
    static void Unregister(const std::string& BaseMaterialPath);
};
