#pragma once

#include "GL/GLApi.h"

#include <cstdint>
#include <string>
#include <utility>

// The context generation: bumped when a context is made, 0 while none exists. A name made in
// one context is never deleted in another (objects can outlive the renderer).
uint32_t RBLGetGLGeneration();
void RBLSetGLGeneration(uint32_t Generation);

// Move-only owners of GL object names. Each deletes its name on destruction (only while the
// context it was made in is current); a default-made one holds 0 and is not valid.
template <void (*DeleteFn)(GLuint)> class TGLName
{
public:
    TGLName() = default;
    explicit TGLName(GLuint InName) : Name(InName), Generation(RBLGetGLGeneration()) {}
    TGLName(const TGLName&) = delete;
    TGLName& operator=(const TGLName&) = delete;
    TGLName(TGLName&& Other) noexcept
        : Name(std::exchange(Other.Name, 0)), Generation(std::exchange(Other.Generation, 0))
    {
    }
    TGLName& operator=(TGLName&& Other) noexcept
    {
        if (this != &Other)
        {
            Reset();
            Name = std::exchange(Other.Name, 0);
            Generation = std::exchange(Other.Generation, 0);
        }
        return *this;
    }
    ~TGLName() { Reset(); }

    void Reset()
    {
        if (Name != 0 && Generation != 0 && Generation == RBLGetGLGeneration())
        {
            DeleteFn(Name);
        }
        Name = 0;
        Generation = 0;
    }
    // False for 0 and for a name of an earlier context.
    bool IsValid() const { return Name != 0 && Generation == RBLGetGLGeneration(); }
    GLuint Get() const { return Name; }

private:
    GLuint Name = 0;
    uint32_t Generation = 0;
};

namespace GLDelete
{
inline void Buffer(GLuint Name)
{
    glDeleteBuffers(1, &Name);
}
inline void VertexArray(GLuint Name)
{
    glDeleteVertexArrays(1, &Name);
}
inline void Texture(GLuint Name)
{
    glDeleteTextures(1, &Name);
}
inline void Framebuffer(GLuint Name)
{
    glDeleteFramebuffers(1, &Name);
}
inline void Renderbuffer(GLuint Name)
{
    glDeleteRenderbuffers(1, &Name);
}
inline void Program(GLuint Name)
{
    glDeleteProgram(Name);
}
} // namespace GLDelete

using FGLBuffer = TGLName<GLDelete::Buffer>;
using FGLVertexArray = TGLName<GLDelete::VertexArray>;
using FGLTexture = TGLName<GLDelete::Texture>;
using FGLFramebuffer = TGLName<GLDelete::Framebuffer>;
using FGLRenderbuffer = TGLName<GLDelete::Renderbuffer>;
using FGLProgram = TGLName<GLDelete::Program>;

inline GLuint GLGenBuffer()
{
    GLuint Name = 0;
    glGenBuffers(1, &Name);
    return Name;
}
inline GLuint GLGenVertexArray()
{
    GLuint Name = 0;
    glGenVertexArrays(1, &Name);
    return Name;
}
inline GLuint GLGenTexture()
{
    GLuint Name = 0;
    glGenTextures(1, &Name);
    return Name;
}
inline GLuint GLGenFramebuffer()
{
    GLuint Name = 0;
    glGenFramebuffers(1, &Name);
    return Name;
}
inline GLuint GLGenRenderbuffer()
{
    GLuint Name = 0;
    glGenRenderbuffers(1, &Name);
    return Name;
}

// Compiles and links a vertex + fragment program; an invalid program with OutLog filled on error.
FGLProgram GLBuildProgram(const std::string& VertexSource, const std::string& FragmentSource, std::string& OutLog);
