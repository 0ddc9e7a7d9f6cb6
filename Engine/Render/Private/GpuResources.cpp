/*
 * Wraps the GL objects used for drawing: indexed meshes, a growing stream buffer, sampled textures
 * and off-screen render targets. GL names are made on first use and made again when the old ones
 * belong to an earlier context. A mesh records its vertex layout during Upload, so the draws only
 * bind it and add instance data if needed. A render target goes through Create, then Bind or
 * Clear, then a read back to the CPU. All of this needs a current context and changes its
 * bindings.
 */
#include "GpuResources.h"

#include "Core/Color.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace
{
// One interleaved vertex of 12 floats, 48 bytes: Position at byte 0, Normal at 12, UV at 24 and
// Color at 32. The component counts have to match the glVertexAttribPointer calls in Upload.
struct FPackedVertex
{
    float Position[3];
    float Normal[3];
    float UV[2];
    float Color[4];
};
} // namespace

void FGpuMesh::Upload(const FGpuMeshData& Data)
{
    const size_t Count = Data.GetVertexCount();
    std::vector<FPackedVertex> Packed(Count);
    for (size_t I = 0; I < Count; ++I)
    {
        FPackedVertex& V = Packed[I];
        // Positions have no fallback, so the array must hold three floats for each counted vertex.
        std::memcpy(V.Position, &Data.Positions[I * 3], sizeof(V.Position));
        // Tested per vertex, so a short array still serves the vertices it covers. With 6 normal
        // floats and 3 vertices, vertex 1 needs 6 and is copied, while vertex 2 needs 9 and gets
        // +Z. UVs and colours work the same way, falling back to 0 and opaque white.
        if (Data.Normals.size() >= (I + 1) * 3)
        {
            std::memcpy(V.Normal, &Data.Normals[I * 3], sizeof(V.Normal));
        }
        else
        {
            V.Normal[0] = 0.f;
            V.Normal[1] = 0.f;
            V.Normal[2] = 1.f;
        }
        if (Data.UVs.size() >= (I + 1) * 2)
        {
            std::memcpy(V.UV, &Data.UVs[I * 2], sizeof(V.UV));
        }
        else
        {
            V.UV[0] = V.UV[1] = 0.f;
        }
        if (Data.Colors.size() >= (I + 1) * 4)
        {
            std::memcpy(V.Color, &Data.Colors[I * 4], sizeof(V.Color));
        }
        else
        {
            V.Color[0] = V.Color[1] = V.Color[2] = V.Color[3] = 1.f;
        }
    }
    // The three names are always made together, so checking the vertex array is enough for both
    // buffers.
    if (!Vao.IsValid())
    {
        Vao = FGLVertexArray(GLGenVertexArray());
        Vertices = FGLBuffer(GLGenBuffer());
        Elements = FGLBuffer(GLGenBuffer());
    }
    glBindVertexArray(Vao.Get());
    glBindBuffer(GL_ARRAY_BUFFER, Vertices.Get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Packed.size() * sizeof(FPackedVertex)), Packed.data(),
                 GL_STATIC_DRAW);
    const GLsizei Stride = sizeof(FPackedVertex);
    glEnableVertexAttribArray(0);
    // Stores the buffer now bound to GL_ARRAY_BUFFER in the vertex array, so Vertices must already
    // be bound. Locations 0 to 3 have to agree with the shader inputs.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(offsetof(FPackedVertex, Position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(offsetof(FPackedVertex, Normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(offsetof(FPackedVertex, UV)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(offsetof(FPackedVertex, Color)));
    // Instance matrix columns default to identity when no instance buffer is bound.
    glVertexAttrib4f(4, 1.f, 0.f, 0.f, 0.f);
    glVertexAttrib4f(5, 0.f, 1.f, 0.f, 0.f);
    glVertexAttrib4f(6, 0.f, 0.f, 1.f, 0.f);
    glVertexAttrib4f(7, 0.f, 0.f, 0.f, 1.f);
    // The element buffer binding is part of the vertex array's state, so it has to be made before
    // the vertex array is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Elements.Get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(Data.Indices.size() * sizeof(uint32_t)),
                 Data.Indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    IndexCount = static_cast<int>(Data.Indices.size());
}

// A negative Count means everything from FirstIndex on: with 36 indices and FirstIndex 30 it
// becomes 6. A range that does not fit is skipped whole, not shortened.
void FGpuMesh::Draw(int FirstIndex, int Count) const
{
    if (Count < 0)
    {
        Count = IndexCount - FirstIndex;
    }
    if (Count <= 0 || FirstIndex < 0 || FirstIndex + Count > IndexCount)
    {
        return;
    }
    glBindVertexArray(Vao.Get());
    // With a bound element buffer the last argument is a byte offset: index 30 starts at byte 120.
    glDrawElements(GL_TRIANGLES, Count, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(FirstIndex) * sizeof(uint32_t)));
    glBindVertexArray(0);
}

// InstanceBuffer must hold at least InstanceCount tightly packed matrices of 16 floats, 64 bytes
// each. Index ranges are treated as in Draw.
void FGpuMesh::DrawInstanced(GLuint InstanceBuffer, int InstanceCount, int FirstIndex, int Count) const
{
    if (Count < 0)
    {
        Count = IndexCount - FirstIndex;
    }
    if (Count <= 0 || InstanceCount <= 0 || FirstIndex < 0 || FirstIndex + Count > IndexCount || !InstanceBuffer)
    {
        return;
    }
    glBindVertexArray(Vao.Get());
    glBindBuffer(GL_ARRAY_BUFFER, InstanceBuffer);
    for (int Column = 0; Column < 4; ++Column)
    {
        // An attribute holds at most four floats, so the matrix takes locations 4 to 7. Column 2,
        // for example, is location 6 at byte 32.
        const GLuint Location = static_cast<GLuint>(4 + Column);
        glEnableVertexAttribArray(Location);
        glVertexAttribPointer(Location, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(Column * 4 * sizeof(float))));
        // A divisor of 1 moves on to the next matrix once per instance; with 0 it would advance
        // per vertex.
        glVertexAttribDivisor(Location, 1);
    }
    glDrawElementsInstanced(GL_TRIANGLES, Count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(FirstIndex) * sizeof(uint32_t)),
                            InstanceCount);
    for (int Column = 0; Column < 4; ++Column)
    {
        // Switched off again because these settings stay in the mesh's vertex array. A later plain
        // Draw would otherwise read InstanceBuffer instead of the constant columns.
        glDisableVertexAttribArray(static_cast<GLuint>(4 + Column));
    }
    glBindVertexArray(0);
}

void FGpuStreamBuffer::Upload(const void* Data, size_t Bytes)
{
    if (!Buffer.IsValid())
    {
        Buffer = FGLBuffer(GLGenBuffer());
    }
    glBindBuffer(GL_ARRAY_BUFFER, Buffer.Get());
    // Storage only grows. With Capacity 640, an upload of 256 bytes rewrites the front and leaves
    // older bytes behind it, while 1024 reallocates; draws must therefore use the count just
    // uploaded.
    if (Bytes > Capacity)
    {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Bytes), Data, GL_DYNAMIC_DRAW);
        Capacity = Bytes;
    }
    else if (Bytes > 0)
    {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(Bytes), Data);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void FGpuTexture::Upload(int InWidth, int InHeight, EGpuTextureFormat InFormat, const void* Pixels, bool bBgra,
                         bool bFilter, bool bClamp, bool bMips)
{
    if (InWidth <= 0 || InHeight <= 0)
    {
        return;
    }
    if (!Texture.IsValid())
    {
        Texture = FGLTexture(GLGenTexture());
    }
    glBindTexture(GL_TEXTURE_2D, Texture.Get());
    // Rows are read tightly packed. With GL's default of 4, an R8 image 5 pixels wide would be
    // read as 8 bytes per row. The default is restored at the end.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLint Internal = GL_RGBA8;
    GLenum SourceFormat = bBgra ? GL_BGRA : GL_RGBA;
    GLenum SourceType = GL_UNSIGNED_BYTE;
    switch (InFormat)
    {
    case EGpuTextureFormat::RGBA8:
        Internal = GL_RGBA8;
        break;
    case EGpuTextureFormat::SRGBA8:
        Internal = GL_SRGB8_ALPHA8;
        break;
    case EGpuTextureFormat::RGBA16F:
        // Here bBgra is ignored: Pixels must be RGBA floats, 16 bytes per pixel. R8 ignores it too
        // and takes one byte per pixel.
        Internal = GL_RGBA16F;
        SourceFormat = GL_RGBA;
        SourceType = GL_FLOAT;
        break;
    case EGpuTextureFormat::R8:
        Internal = GL_R8;
        SourceFormat = GL_RED;
        break;
    }
    const bool bSameShape = InWidth == Width && InHeight == Height && InFormat == Format && Pixels;
    if (bSameShape)
    {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, InWidth, InHeight, SourceFormat, SourceType, Pixels);
    }
    else
    {
        glTexImage2D(GL_TEXTURE_2D, 0, Internal, InWidth, InHeight, 0, SourceFormat, SourceType, Pixels);
    }
    const GLint Filter = bFilter ? GL_LINEAR : GL_NEAREST;
    GLint MinFilter = Filter;
    // A mipmapped minification filter is chosen only when levels have been generated; a texture
    // lacking them would be incomplete and not sample properly. Magnification has no mipmap modes,
    // so it keeps the plain filter.
    if (bMips && Pixels)
    {
        glGenerateMipmap(GL_TEXTURE_2D);
        MinFilter = bFilter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Filter);
    const GLint Wrap = bClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Wrap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    Width = InWidth;
    Height = InHeight;
    Format = InFormat;
}

bool FGpuRenderTarget::Create(int InWidth, int InHeight, EGpuTextureFormat InFormat, bool bDepth)
{
    if (InWidth <= 0 || InHeight <= 0 || InWidth > 8192 || InHeight > 8192)
    {
        return false;
    }
    // A matching target is kept with its contents, so calling Create again with the same arguments
    // is cheap and clears nothing.
    if (IsValid() && InWidth == Width && InHeight == Height && InFormat == Format && bDepth == Depth.IsValid())
    {
        return true;
    }
    Framebuffer.Reset();
    Color.Reset();
    Depth.Reset();
    Color = FGLTexture(GLGenTexture());
    glBindTexture(GL_TEXTURE_2D, Color.Get());
    GLint Internal = GL_SRGB8_ALPHA8;
    GLenum Type = GL_UNSIGNED_BYTE;
    if (InFormat == EGpuTextureFormat::RGBA16F)
    {
        Internal = GL_RGBA16F;
        Type = GL_HALF_FLOAT;
    }
    else if (InFormat == EGpuTextureFormat::RGBA8)
    {
        Internal = GL_RGBA8;
    }
    // Only reserves storage: with null data the contents are undefined until something clears or
    // draws. Format and type still have to be a legal pair for the internal format.
    glTexImage2D(GL_TEXTURE_2D, 0, Internal, InWidth, InHeight, 0, GL_RGBA, Type, nullptr);
    // GL's default minification filter expects mipmaps, and this texture has only level 0, so the
    // filter must be set for it to be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    Framebuffer = FGLFramebuffer(GLGenFramebuffer());
    glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer.Get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Color.Get(), 0);
    if (bDepth)
    {
        // A renderbuffer is enough for depth testing, but it cannot be sampled as a texture.
        Depth = FGLRenderbuffer(GLGenRenderbuffer());
        glBindRenderbuffer(GL_RENDERBUFFER, Depth.Get());
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, InWidth, InHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, Depth.Get());
    }
    // Has to be queried while the new framebuffer is still bound, since it reports on the current
    // binding.
    const bool bComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!bComplete)
    {
        Framebuffer.Reset();
        Color.Reset();
        Depth.Reset();
        return false;
    }
    Width = InWidth;
    Height = InHeight;
    Format = InFormat;
    return true;
}

// Leaves the framebuffer bound and the viewport changed, so the caller restores both. For SRGBA8,
// GL encodes linear output on write: 0.5 is stored as about 188 of 255. The other branch turns
// this off, because the switch is global and would otherwise carry over from an earlier target.
void FGpuRenderTarget::Bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer.Get());
    glViewport(0, 0, Width, Height);
    if (Format == EGpuTextureFormat::SRGBA8)
    {
        glEnable(GL_FRAMEBUFFER_SRGB);
    }
    else
    {
        glDisable(GL_FRAMEBUFFER_SRGB);
    }
}

void FGpuRenderTarget::Clear(float R, float G, float B, float A) const
{
    Bind();
    // glClear obeys the depth mask, so depth would stay uncleared if earlier drawing had turned
    // depth writes off. The mask is left on afterwards.
    glDepthMask(GL_TRUE);
    glClearColor(R, G, B, A);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | (Depth.IsValid() ? GL_DEPTH_BUFFER_BIT : 0));
}

bool FGpuRenderTarget::ReadBgra8(std::vector<uint8_t>& OutBgra) const
{
    OutBgra.clear();
    if (!IsValid())
    {
        return false;
    }
    OutBgra.resize(static_cast<size_t>(Width) * Height * 4);
    if (!ReadBgra8(OutBgra.data()))
    {
        OutBgra.clear();
        return false;
    }
    return true;
}

// OutBgra must have room for Width * Height * 4 bytes. Rows arrive in GL order, the bottom row of
// the framebuffer first.
bool FGpuRenderTarget::ReadBgra8(uint8_t* OutBgra) const
{
    if (!IsValid() || !OutBgra)
    {
        return false;
    }
    const size_t Count = static_cast<size_t>(Width) * Height;
    // Discards errors left by earlier calls, so that the glGetError at the end reports on this
    // read only.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer.Get());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (Format == EGpuTextureFormat::RGBA16F)
    {
        std::vector<float> Linear(Count * 4);
        glReadPixels(0, 0, Width, Height, GL_RGBA, GL_FLOAT, Linear.data());
        for (size_t I = 0; I < Count; ++I)
        {
            const float* P = &Linear[I * 4];
            // Float values go through ToFColor one pixel at a time, and the bytes are then written
            // as B, G, R, A to match the GL_BGRA branch.
            const FColor C = FLinearColor(P[0], P[1], P[2], P[3]).ToFColor(true);
            OutBgra[I * 4 + 0] = C.B;
            OutBgra[I * 4 + 1] = C.G;
            OutBgra[I * 4 + 2] = C.R;
            OutBgra[I * 4 + 3] = C.A;
        }
    }
    else
    {
        glReadPixels(0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, OutBgra);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Only the read binding is reset, to 0 and not to what it was before; the draw binding is
    // untouched.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

// Returns four floats per pixel, with colour as linear values for SRGBA8 targets too. The 8-bit
// formats give values from 0 to 1, while RGBA16F can go beyond that.
bool FGpuRenderTarget::ReadFloat(std::vector<float>& OutRgba) const
{
    OutRgba.clear();
    if (!IsValid())
    {
        return false;
    }
    OutRgba.resize(static_cast<size_t>(Width) * Height * 4);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer.Get());
    glReadPixels(0, 0, Width, Height, GL_RGBA, GL_FLOAT, OutRgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (Format == EGpuTextureFormat::SRGBA8)
    {
        // glReadPixels returns the stored (encoded) values of an sRGB texture: decode them.
        for (size_t I = 0; I < OutRgba.size(); ++I)
        {
            // Indices 3, 7, 11 and so on are alpha, which sRGB formats store without encoding.
            if (I % 4 == 3)
            {
                continue;
            }
            const float C = OutRgba[I];
            // The sRGB decoding curve, linear near black: a stored 0.04 gives about 0.0031, and
            // 0.5 gives about 0.214.
            OutRgba[I] = C <= 0.04045f ? C / 12.92f : std::pow((C + 0.055f) / 1.055f, 2.4f);
        }
    }
    return glGetError() == GL_NO_ERROR;
}
