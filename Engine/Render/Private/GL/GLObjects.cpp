/*
 * Builds shader programs from source and stores the generation number that TGLName compares before
 * it deletes a GL name or reports it valid. Compile and link errors are appended to OutLog, each
 * with a prefix for its stage, and give an invalid program.
 */
#include "GL/GLObjects.h"

#include <vector>

namespace
{
uint32_t GGLGeneration = 0;

GLuint CompileStage(GLenum Stage, const std::string& Source, std::string& OutLog)
{
    GLuint Shader = glCreateShader(Stage);
    const char* Text = Source.c_str();
    glShaderSource(Shader, 1, &Text, nullptr);
    glCompileShader(Shader);
    GLint bOk = GL_FALSE;
    glGetShaderiv(Shader, GL_COMPILE_STATUS, &bOk);
    if (!bOk)
    {
        GLint Length = 0;
        glGetShaderiv(Shader, GL_INFO_LOG_LENGTH, &Length);
        // At least one zero byte is kept, so Log.data() is a valid empty string when the driver
        // reports no log.
        std::vector<char> Log(static_cast<size_t>(Length > 0 ? Length : 1), '\0');
        glGetShaderInfoLog(Shader, Length, nullptr, Log.data());
        OutLog += (Stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ");
        OutLog += Log.data();
        glDeleteShader(Shader);
        return 0;
    }
    return Shader;
}
} // namespace

FGLProgram GLBuildProgram(const std::string& VertexSource, const std::string& FragmentSource, std::string& OutLog)
{
    const GLuint Vertex = CompileStage(GL_VERTEX_SHADER, VertexSource, OutLog);
    // Compiled even if the vertex stage failed, so one attempt reports the errors of both.
    const GLuint Fragment = CompileStage(GL_FRAGMENT_SHADER, FragmentSource, OutLog);
    if (!Vertex || !Fragment)
    {
        if (Vertex)
        {
            glDeleteShader(Vertex);
        }
        if (Fragment)
        {
            glDeleteShader(Fragment);
        }
        return FGLProgram();
    }
    const GLuint Program = glCreateProgram();
    glAttachShader(Program, Vertex);
    glAttachShader(Program, Fragment);
    glLinkProgram(Program);
    // GL only flags attached shaders here and frees them together with the program.
    glDeleteShader(Vertex);
    glDeleteShader(Fragment);
    GLint bOk = GL_FALSE;
    glGetProgramiv(Program, GL_LINK_STATUS, &bOk);
    if (!bOk)
    {
        GLint Length = 0;
        glGetProgramiv(Program, GL_INFO_LOG_LENGTH, &Length);
        std::vector<char> Log(static_cast<size_t>(Length > 0 ? Length : 1), '\0');
        glGetProgramInfoLog(Program, Length, nullptr, Log.data());
        OutLog += "link: ";
        OutLog += Log.data();
        glDeleteProgram(Program);
        return FGLProgram();
    }
    return FGLProgram(Program);
}

uint32_t RBLGetGLGeneration()
{
    return GGLGeneration;
}

// Has to run before names are made in a new context, since TGLName stamps each name with the
// current value. Going from 1 to 2 makes names stamped 1 invalid, and Reset then forgets them
// without deleting.
void RBLSetGLGeneration(uint32_t Generation)
{
    GGLGeneration = Generation;
}
