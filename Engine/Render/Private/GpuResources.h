#pragma once

#include "GL/GLObjects.h"

#include <cstdint>
#include <vector>

// GPU copies of mesh data, textures and render targets. Created and used on the thread that
// owns the GL context (the game thread).

// Vertex streams of one mesh section; the four streams are parallel (Colors may be empty: white).
struct FGpuMeshData
{
    std::vector<float> Positions; // 3 per vertex, cm
    std::vector<float> Normals;   // 3 per vertex
    std::vector<float> UVs;       // 2 per vertex
    std::vector<float> Colors;    // 4 per vertex, linear
    std::vector<uint32_t> Indices;

    size_t GetVertexCount() const { return Positions.size() / 3; }
};

class FGpuMesh
{
public:
    // Replaces the buffers with the data; an empty mesh draws nothing.
    void Upload(const FGpuMeshData& Data);
    // Draws a range of the triangles (FirstIndex and IndexCount in indices; -1: all).
    void Draw(int FirstIndex = 0, int Count = -1) const;
    // Draws the range once per instance of the buffer (16 floats per instance, column-major
    // model matrices in component space).
    void DrawInstanced(GLuint InstanceBuffer, int InstanceCount, int FirstIndex = 0, int Count = -1) const;

    bool IsEmpty() const { return IndexCount == 0; }

private:
    FGLVertexArray Vao;
    FGLBuffer Vertices;
    FGLBuffer Elements;
    int IndexCount = 0;
};

// A growing GL buffer rewritten by the CPU (instances, skinned vertices).
class FGpuStreamBuffer
{
public:
    void Upload(const void* Data, size_t Bytes);
    GLuint Get() const { return Buffer.Get(); }

private:
    FGLBuffer Buffer;
    size_t Capacity = 0;
};

enum class EGpuTextureFormat : uint8_t
{
    RGBA8,  // linear bytes
    SRGBA8, // sRGB-encoded bytes, sampled as linear
    RGBA16F,
    R8,
};

class FGpuTexture
{
public:
    // Uploads top-row-first pixels (4 bytes each for the 8-bit formats, 1 for R8, 4 halfs as
    // floats for RGBA16F). Bgra swaps channels 0 and 2 for 8-bit data. With bMips the mip chain is
    // built from the pixels and minification blends between levels (trilinear when filtered).
    void Upload(int Width, int Height, EGpuTextureFormat Format, const void* Pixels, bool bBgra, bool bFilter,
                bool bClamp, bool bMips = false);
    bool IsValid() const { return Texture.IsValid(); }
    GLuint Get() const { return Texture.Get(); }

private:
    FGLTexture Texture;
    int Width = 0;
    int Height = 0;
    EGpuTextureFormat Format = EGpuTextureFormat::RGBA8;
};

// A colour texture with depth, drawn into through its framebuffer. Rows are stored top first.
class FGpuRenderTarget
{
public:
    bool Create(int Width, int Height, EGpuTextureFormat Format, bool bDepth);
    bool IsValid() const { return Framebuffer.IsValid(); }
    void Bind() const;
    // Clears colour (linear values; the target encodes sRGB itself) and depth.
    void Clear(float R, float G, float B, float A) const;
    // Reads every pixel as 8-bit BGRA, top row first; float targets are encoded to sRGB.
    bool ReadBgra8(std::vector<uint8_t>& OutBgra) const;
    // The same into Width * Height * 4 bytes the caller provides.
    bool ReadBgra8(uint8_t* OutBgra) const;
    // Reads every pixel as linear floats (RGBA), top row first.
    bool ReadFloat(std::vector<float>& OutRgba) const;

    GLuint GetColorTexture() const { return Color.Get(); }
    GLuint GetFramebuffer() const { return Framebuffer.Get(); }
    int GetWidth() const { return Width; }
    int GetHeight() const { return Height; }
    EGpuTextureFormat GetFormat() const { return Format; }

private:
    FGLFramebuffer Framebuffer;
    FGLTexture Color;
    FGLRenderbuffer Depth;
    int Width = 0;
    int Height = 0;
    EGpuTextureFormat Format = EGpuTextureFormat::SRGBA8;
};
