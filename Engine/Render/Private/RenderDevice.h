#pragma once

#include "GL/GLContext.h"
#include "GL/GLObjects.h"
#include "GpuResources.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class FFontFace;

// A compiled mesh program: the shared vertex stage with one surface function.
struct FMeshProgram
{
    FGLProgram Program;
    std::unordered_map<std::string, GLint> Uniforms;
    GLint Location(const char* Name);
    GLint Location(const std::string& Name) { return Location(Name.c_str()); }
};

// Per-view constants of the mesh programs.
struct FViewConstants
{
    float ViewProj[16] = {};
    float Eye[3] = {};
    float CameraRight[3] = {0.f, 1.f, 0.f};
    float CameraUp[3] = {0.f, 0.f, 1.f};
    float SunDirection[3] = {0.f, 0.f, -1.f};
    float SunColor[3] = {};
    float SkyColor[3] = {};
    float SkyLowerColor[3] = {};
    bool bShadows = false;
    float ShadowMatrix[16] = {};
    GLuint ShadowTexture = 0;
    float Time = 0.f;
};

// Settings of the final pass from scene colour to the output.
struct FPostSettings
{
    float Saturation[4] = {1.f, 1.f, 1.f, 1.f};
    float Contrast[4] = {1.f, 1.f, 1.f, 1.f};
    float Vignette = 0.f;
    float FadeColor[4] = {0.f, 0.f, 0.f, 1.f};
    float FadeAmount = 0.f;
};

// The sky dome of one view: the eye's axes, the lens's tangents (left, right, bottom, top; the
// bottom of the picture at v = 0) and the sky's colours (linear).
struct FSkyDrawParams
{
    float Forward[3] = {1.f, 0.f, 0.f};
    float Right[3] = {0.f, 1.f, 0.f};
    float Up[3] = {0.f, 0.f, 1.f};
    float Tangents[4] = {-1.f, 1.f, -1.f, 1.f};
    float Zenith[3] = {};
    float Horizon[3] = {};
    float Ground[3] = {};
    float SunDirection[3] = {0.f, 0.f, -1.f};
    float SunColor[3] = {};
    float SunGlow = 0.f;
};

// One sprite of the particle pass.
struct FSpriteVertex
{
    float Center[3];
    float Size;     // width, cm
    float Color[4]; // linear, with opacity
    float Rotation; // radians
    float Aspect;   // height over width
};

// One canvas vertex: pixels (origin top left), texture coordinates, linear colour.
struct FCanvasVertex
{
    float X, Y, U, V;
    float Color[4];
};

// The GL context and everything made once per context: programs, default textures, shared
// vertex arrays, the glyph atlases. One per process; absent when nothing renders.
class FRenderDevice
{
public:
    static FRenderDevice* Get();
    // Opens the context (headless or a window) and builds the programs; false with OutError.
    [[nodiscard]] static bool Create(bool bWindow, const FWindowSettings& Window, std::string& OutError);
    static void Destroy();

    FGLContext& GetContext() { return *Context; }
    bool IsWindowed() const { return Context->IsWindowed(); }

    // The program of a surface function (built on first use; null when it does not compile,
    // with the log kept in GetLastShaderLog). The masked variant discards below the mask.
    FMeshProgram* GetMeshProgram(const std::string& Key, const std::string& SurfaceSource, bool bMasked = false);
    FMeshProgram* GetDefaultMeshProgram(bool bMasked = false);
    FMeshProgram* GetDepthProgram();
    const std::string& GetLastShaderLog() const { return LastShaderLog; }

    void SetViewConstants(FMeshProgram& Program, const FViewConstants& View);

    GLuint GetWhiteTexture() const { return White.Get(); }
    // The atlas texture of a face, uploaded again when its glyphs changed.
    GLuint GetAtlasTexture(FFontFace& Face);

    // Text quads: 5 floats per vertex (x, y, z, u, v), 6 vertices per glyph.
    void DrawTextTriangles(const std::vector<float>& Vertices, const float Model[16], const float ViewProj[16],
                           GLuint Atlas, const float Color[4]);
    void DrawSprites(const std::vector<FSpriteVertex>& Sprites, const FViewConstants& View, bool bAdditive);
    // Scene colour to the bound output.
    void DrawPost(GLuint SceneTexture, int Width, int Height, const FPostSettings& Settings, bool bEncodeSRGB,
                  bool bFlipY);
    // Canvas triangles into the bound target (TargetWidth x TargetHeight pixels).
    void DrawCanvasTriangles(const std::vector<FCanvasVertex>& Vertices, GLuint Texture, bool bCoverage,
                             int TargetWidth, int TargetHeight);
    // The sky at the far plane into the bound target: with the depth test on it fills only what
    // nothing nearer covers (no depth written).
    void DrawSky(const FSkyDrawParams& Sky);

private:
    [[nodiscard]] bool Init(std::string& OutError);

    std::unique_ptr<FGLContext> Context;
    std::unordered_map<std::string, std::unique_ptr<FMeshProgram>> MeshPrograms;
    std::unique_ptr<FMeshProgram> DepthProgram;
    FGLProgram TextProgram, SpriteProgram, PostProgram, CanvasProgram, SkyProgram;
    GLint TextModel = -1, TextViewProj = -1, TextColor = -1, TextAtlas = -1;
    FGLVertexArray TextVao, SpriteVao, FullscreenVao, CanvasVao;
    FGLBuffer TextVbo, SpriteQuadVbo, SpriteInstanceVbo, CanvasVbo;
    FGLTexture White;
    struct FAtlas
    {
        FGpuTexture Texture;
        uint64_t Serial = 0;
    };
    std::unordered_map<std::string, FAtlas> Atlases; // by font path
    std::string LastShaderLog;
};
