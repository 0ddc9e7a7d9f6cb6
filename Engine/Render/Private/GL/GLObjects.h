#pragma once

#include "GL/GLApi.h"

#include <string>
#include <utility>

// Move-only owners of GL object names. Each deletes its name on destruction; a default-made
// one holds 0 and is not valid. They must be destroyed while their context is current.
template <void (*DeleteFn)(GLuint)>
class TGLName
{
public:
    TGLName() = default;
    explicit TGLName(GLuint InName) : Name(InName) {}
    TGLName(const TGLName&) = delete;
    TGLName& operator=(const TGLName&) = delete;
    TGLName(TGLName&& Other) noexcept : Name(std::exchange(Other.Name, 0)) {}
    TGLName& operator=(TGLName&& Other) noexcept
    {
        if (this != &Other)
        {
            Reset();
            Name = std::exchange(Other.Name, 0);
        }
        return *this;
    }
    ~TGLName() { Reset(); }

    void Reset()
    {
        if (Name != 0)
        {
            DeleteFn(Name);
            Name = 0;
        }
    }
    bool IsValid() const { return Name != 0; }
    GLuint Get() const { return Name; }

private:
    GLuint Name = 0;
};

namespace GLDelete
{
inline void Buffer(GLuint Name) { glDeleteBuffers(1, &Name); }
inline void VertexArray(GLuint Name) { glDeleteVertexArrays(1, &Name); }
inline void Texture(GLuint Name) { glDeleteTextures(1, &Name); }
inline void Framebuffer(GLuint Name) { glDeleteFramebuffers(1, &Name); }
inline void Renderbuffer(GLuint Name) { glDeleteRenderbuffers(1, &Name); }
inline void Program(GLuint Name) { glDeleteProgram(Name); }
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
