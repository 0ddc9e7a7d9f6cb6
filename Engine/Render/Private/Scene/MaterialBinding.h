#pragma once

#include "GL/GLApi.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class FMeshProgram;
class UMaterialInterface;
class UTexture;

// A material made ready for a draw: its program and the uniform values read from the material
// chain this frame.
struct FResolvedMaterial
{
    FMeshProgram* Program = nullptr;
    int Blend = 0; // 0 opaque, 1 masked, 2 translucent, 3 additive, 4 modulate
    bool bLit = true;
    std::vector<std::pair<GLint, float>> Floats;
    std::vector<std::pair<GLint, std::array<float, 4>>> Vectors;
    std::vector<std::pair<GLint, int>> Ints;
    std::vector<std::pair<GLint, GLuint>> Textures; // (sampler location, texture); unit = order

    bool IsTranslucent() const { return Blend >= 2; }
    // Uses the program and sets every value (the caller sets the view and object constants).
    void Apply() const;
};

// Resolves materials once per frame (cached by material and its state serial).
class FMaterialResolver
{
public:
    // Null material: a plain grey lit surface. Never returns null while a device exists. For
    // glyphs (text), an opaque material draws masked by the glyphs' coverage.
    const FResolvedMaterial* Resolve(const UMaterialInterface* Material, bool bGlyphs = false);
    // The GL texture of a texture object (render target or CPU texture); 0 when it has none.
    static GLuint GetTextureName(UTexture* Texture);
    void Clear();

private:
    struct FEntry
    {
        const UMaterialInterface* Material = nullptr;
        uint64_t Serial = 0;
        FResolvedMaterial Resolved;
    };
    // Entries stay where they are while a frame's draws point at them.
    std::unordered_map<const UMaterialInterface*, std::unique_ptr<FEntry>> Entries;
    std::unordered_map<const UMaterialInterface*, std::unique_ptr<FEntry>> GlyphEntries;
    FResolvedMaterial Fallback;
    bool bFallbackMade = false;
};

// The surface source of a registered shader with its uniform declarations; empty when none.
// OutKey names the program.
bool RBLFindMaterialShader(const std::string& ShaderName, std::string& OutSource, std::string& OutKey);
