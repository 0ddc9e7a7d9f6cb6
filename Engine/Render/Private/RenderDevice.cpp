/*
 * Opens the process's one GL context and draws text, sprites, the final pass, canvas triangles and
 * the sky with programs, vertex arrays and buffers built once per context. Create makes the
 * context and Init fills it; the device is published only when both succeed, and Destroy undoes
 * this in reverse. Mesh programs and glyph atlases are built on demand and kept in maps, while the
 * draw methods refill their stream buffers on each call. The draw methods use whatever framebuffer
 * and viewport are bound, and some change depth or blend state without restoring it, so the order
 * of passes matters to callers.
 */
#include "RenderDevice.h"

#include "Shaders/ShaderSources.h"
#include "Text/FontFace.h"

#include <cstddef>
#include <cstring>

namespace
{
// Holds the device in a function static, made on first use. It is empty before Create succeeds and
// again after Destroy, which is why Get can return null.
std::unique_ptr<FRenderDevice>& Instance()
{
    static std::unique_ptr<FRenderDevice> Device;
    return Device;
}

// Asks GL on each call, unlike FMeshProgram::Location. A name the program does not use gives -1,
// which the glUniform calls silently ignore.
GLint UniformOf(const FGLProgram& Program, const char* Name)
{
    return glGetUniformLocation(Program.Get(), Name);
}
} // namespace

// Looks the name up in GL once and remembers the answer, including -1 for a uniform that is
// absent, so a missing name costs one query too. The cache belongs to the linked program:
// replacing Program without clearing Uniforms would leave stale locations.
GLint FMeshProgram::Location(const char* Name)
{
    auto Found = Uniforms.find(Name);
    if (Found != Uniforms.end())
    {
        return Found->second;
    }
    const GLint Result = glGetUniformLocation(Program.Get(), Name);
    Uniforms.emplace(Name, Result);
    return Result;
}

FRenderDevice* FRenderDevice::Get()
{
    return Instance().get();
}

// When a device already exists this returns true and ignores its arguments, so a headless device
// stays headless even if a window is asked for. Destroy has to come first to change the kind.
bool FRenderDevice::Create(bool bWindow, const FWindowSettings& Window, std::string& OutError)
{
    if (Instance())
    {
        return true;
    }
    std::unique_ptr<FRenderDevice> Device(new FRenderDevice());
    Device->Context = bWindow ? FGLContext::CreateWindow(Window, OutError) : FGLContext::CreateHeadless(OutError);
    if (!Device->Context)
    {
        return false;
    }
    // Counts from 1 so that each context gets its own number, while 0 is set when there is no
    // device. The number is set before Init because Init makes the first GL objects. A failed
    // attempt uses up its number as well.
    static uint32_t NextGeneration = 1;
    RBLSetGLGeneration(NextGeneration++);
    if (!Device->Init(OutError))
    {
        // The half-built device is destroyed while its generation is still set, the same order as
        // in Destroy. Context is the first member declared, so it is destroyed after the GL
        // objects declared below it.
        Device.reset();
        RBLSetGLGeneration(0);
        return false;
    }
    // Published only now, so Get never hands out a device whose Init failed.
    Instance() = std::move(Device);
    return true;
}

// Does nothing without a device. Afterwards Create may be called again and starts a new
// generation.
void FRenderDevice::Destroy()
{
    if (Instance())
    {
        // GL deletes act on the current context, so this one must be current before the wrappers
        // release their objects.
        Instance()->Context->MakeCurrent();
        // GL objects go first, the context last.
        std::unique_ptr<FGLContext> Context = std::move(Instance()->Context);
        Instance().reset();
        RBLSetGLGeneration(0);
        Context.reset();
    }
}

// Needs the new context to be current. It builds the programs first and returns before making any
// buffers if one is invalid. Attribute layouts are recorded here once, so a change to a vertex
// struct or a shader input must be matched below.
bool FRenderDevice::Init(std::string& OutError)
{
    std::string Log;
    TextProgram = GLBuildProgram(RBLShaders::TextVertex, RBLShaders::TextFragment, Log);
    SpriteProgram = GLBuildProgram(RBLShaders::SpriteVertex, RBLShaders::SpriteFragment, Log);
    PostProgram = GLBuildProgram(RBLShaders::FullscreenVertex, RBLShaders::PostFragment, Log);
    CanvasProgram = GLBuildProgram(RBLShaders::CanvasVertex, RBLShaders::CanvasFragment, Log);
    SkyProgram = GLBuildProgram(RBLShaders::SkyVertex, RBLShaders::SkyFragment, Log);
    // The default mesh program is tested last, so it is built only if the other five are valid.
    // Its errors arrive through LastShaderLog rather than Log, hence both in the message.
    if (!TextProgram.IsValid() || !SpriteProgram.IsValid() || !PostProgram.IsValid() || !CanvasProgram.IsValid() ||
        !SkyProgram.IsValid() || !GetDefaultMeshProgram())
    {
        OutError = "GL: the renderer's programs do not compile: " + Log + LastShaderLog;
        return false;
    }
    // Only the text program's locations are kept in members; the other fixed programs are queried
    // as they draw.
    TextModel = UniformOf(TextProgram, "uModel");
    TextViewProj = UniformOf(TextProgram, "uViewProj");
    TextColor = UniformOf(TextProgram, "uColor");
    TextAtlas = UniformOf(TextProgram, "uAtlas");

    // A single white texel, used by DrawCanvasTriangles when no texture is given.
    White = FGLTexture(GLGenTexture());
    glBindTexture(GL_TEXTURE_2D, White.Get());
    const uint8_t WhitePixel[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, WhitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    TextVao = FGLVertexArray(GLGenVertexArray());
    TextVbo = FGLBuffer(GLGenBuffer());
    glBindVertexArray(TextVao.Get());
    // The buffer must be bound before glVertexAttribPointer, which records the current
    // GL_ARRAY_BUFFER in the vertex array. A text vertex is 5 floats or 20 bytes: position at byte
    // 0, texture coordinates at byte 12.
    glBindBuffer(GL_ARRAY_BUFFER, TextVbo.Get());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));

    SpriteVao = FGLVertexArray(GLGenVertexArray());
    SpriteQuadVbo = FGLBuffer(GLGenBuffer());
    SpriteInstanceVbo = FGLBuffer(GLGenBuffer());
    glBindVertexArray(SpriteVao.Get());
    // Two triangles forming a unit square around the origin: the corners (-0.5, -0.5), (0.5,
    // -0.5), (0.5, 0.5), then (-0.5, -0.5), (0.5, 0.5), (-0.5, 0.5). The data never changes, and
    // all sprites share it.
    const float Corners[12] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glBindBuffer(GL_ARRAY_BUFFER, SpriteQuadVbo.Get());
    glBufferData(GL_ARRAY_BUFFER, sizeof(Corners), Corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, SpriteInstanceVbo.Get());
    const GLsizei SpriteStride = sizeof(FSpriteVertex);
    glEnableVertexAttribArray(1);
    // Four floats starting at Center take in Size too, so the two must stay next to each other in
    // FSpriteVertex. In the same way the two floats at Rotation take in Aspect.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, SpriteStride,
                          reinterpret_cast<void*>(offsetof(FSpriteVertex, Center)));
    // A divisor of 1 moves the attribute on once per sprite instead of once per vertex. Attribute
    // 0 keeps the default of 0 and runs through the six corners for each sprite.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, SpriteStride,
                          reinterpret_cast<void*>(offsetof(FSpriteVertex, Color)));
    glVertexAttribDivisor(2, 1);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, SpriteStride,
                          reinterpret_cast<void*>(offsetof(FSpriteVertex, Rotation)));
    glVertexAttribDivisor(3, 1);

    // Has no attributes: the sky and final passes draw three vertices without a buffer, yet a core
    // profile context still needs a vertex array bound to draw.
    FullscreenVao = FGLVertexArray(GLGenVertexArray());

    CanvasVao = FGLVertexArray(GLGenVertexArray());
    CanvasVbo = FGLBuffer(GLGenBuffer());
    glBindVertexArray(CanvasVao.Get());
    glBindBuffer(GL_ARRAY_BUFFER, CanvasVbo.Get());
    glEnableVertexAttribArray(0);
    // The offsets are written by hand from FCanvasVertex: X and Y at byte 0, U and V at byte 8,
    // Color at byte 16. Reordering that struct breaks them without a compile error.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(FCanvasVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(FCanvasVertex), reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(FCanvasVertex), reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// The key alone identifies a program: a second call with the same key and another source returns
// the first program. The device owns the result, and the pointer stays valid while the device
// lives, since the map holds it by unique_ptr.
FMeshProgram* FRenderDevice::GetMeshProgram(const std::string& InKey, const std::string& SurfaceSource, bool bMasked)
{
    // Keeps the two variants of a surface apart, for example "<default>" and "<default>#masked".
    const std::string Key = bMasked ? InKey + "#masked" : InKey;
    auto Found = MeshPrograms.find(Key);
    if (Found != MeshPrograms.end())
    {
        return Found->second.get();
    }
    std::string Log;
    std::string Fragment = std::string(RBLShaders::MeshFragmentHeader) + SurfaceSource + RBLShaders::MeshFragmentFooter;
    if (bMasked)
    {
        // The define goes right after the version line.
        const size_t Line = Fragment.find('\n');
        Fragment.insert(Line + 1, "#define RBL_MASKED 1\n");
    }
    auto Program = std::make_unique<FMeshProgram>();
    Program->Program = GLBuildProgram(RBLShaders::MeshVertex, Fragment, Log);
    if (!Program->Program.IsValid())
    {
        LastShaderLog = Key + ": " + Log;
        // The failure is stored as null, so a broken surface is compiled once and not on each
        // request. Later requests return null without touching LastShaderLog, which may by then
        // describe another program.
        MeshPrograms.emplace(Key, nullptr);
        return nullptr;
    }
    // Sampler units are program state, so setting them once at build time is enough. Unit 7 must
    // match the one SetViewConstants binds the shadow map to.
    glUseProgram(Program->Program.Get());
    glUniform1i(Program->Location("uShadowMap"), 7);
    glUniform1i(Program->Location("uGlyphAtlas"), 6);
    glUseProgram(0);
    FMeshProgram* Result = Program.get();
    MeshPrograms.emplace(Key, std::move(Program));
    return Result;
}

FMeshProgram* FRenderDevice::GetDefaultMeshProgram(bool bMasked)
{
    return GetMeshProgram("<default>", RBLShaders::DefaultSurface, bMasked);
}

// A failed build leaves the object in place with an invalid program, so later calls return null
// without compiling again.
FMeshProgram* FRenderDevice::GetDepthProgram()
{
    if (!DepthProgram)
    {
        std::string Log;
        DepthProgram = std::make_unique<FMeshProgram>();
        DepthProgram->Program = GLBuildProgram(RBLShaders::MeshVertex, RBLShaders::DepthOnlyFragment, Log);
        if (!DepthProgram->Program.IsValid())
        {
            LastShaderLog = "depth: " + Log;
        }
    }
    return DepthProgram->Program.IsValid() ? DepthProgram.get() : nullptr;
}

// Program must already be in use, because glUniform writes to the current program and not to the
// one passed in.
void FRenderDevice::SetViewConstants(FMeshProgram& Program, const FViewConstants& View)
{
    glUniformMatrix4fv(Program.Location("uViewProj"), 1, GL_FALSE, View.ViewProj);
    glUniform3fv(Program.Location("uEye"), 1, View.Eye);
    glUniform3fv(Program.Location("uSunDirection"), 1, View.SunDirection);
    glUniform3fv(Program.Location("uSunColor"), 1, View.SunColor);
    glUniform3fv(Program.Location("uSkyColor"), 1, View.SkyColor);
    glUniform3fv(Program.Location("uSkyLowerColor"), 1, View.SkyLowerColor);
    glUniform1f(Program.Location("uTime"), View.Time);
    glUniform1i(Program.Location("uShadows"), View.bShadows ? 1 : 0);
    // Without shadows the matrix and unit 7 keep their earlier contents, and uShadows is 0.
    if (View.bShadows)
    {
        glUniformMatrix4fv(Program.Location("uShadowMatrix"), 1, GL_FALSE, View.ShadowMatrix);
        glActiveTexture(GL_TEXTURE7);
        glBindTexture(GL_TEXTURE_2D, View.ShadowTexture);
        // Back to unit 0, so that a later texture bind does not replace the shadow map on unit 7.
        glActiveTexture(GL_TEXTURE0);
    }
}

// Entries are keyed by font path, so faces with the same path share one texture. A new entry has
// no valid texture and uploads at once; after that, only a changed serial causes an upload of the
// whole square atlas.
GLuint FRenderDevice::GetAtlasTexture(FFontFace& Face)
{
    FAtlas& Atlas = Atlases[Face.GetPath()];
    if (!Atlas.Texture.IsValid() || Atlas.Serial != Face.GetAtlasSerial())
    {
        Atlas.Texture.Upload(Face.GetAtlasSize(), Face.GetAtlasSize(), EGpuTextureFormat::R8, Face.GetAtlas().data(),
                             false, true, true);
        Atlas.Serial = Face.GetAtlasSerial();
    }
    return Atlas.Texture.Get();
}

// Blending and depth testing are left as the caller set them.
void FRenderDevice::DrawTextTriangles(const std::vector<float>& Vertices, const float Model[16],
                                      const float ViewProj[16], GLuint Atlas, const float Color[4])
{
    if (Vertices.empty())
    {
        return;
    }
    glUseProgram(TextProgram.Get());
    glUniformMatrix4fv(TextModel, 1, GL_FALSE, Model);
    glUniformMatrix4fv(TextViewProj, 1, GL_FALSE, ViewProj);
    glUniform4fv(TextColor, 1, Color);
    glUniform1i(TextAtlas, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Atlas);
    glBindVertexArray(TextVao.Get());
    glBindBuffer(GL_ARRAY_BUFFER, TextVbo.Get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Vertices.size() * sizeof(float)), Vertices.data(),
                 GL_STREAM_DRAW);
    // Five floats make a vertex, so one glyph of 30 floats draws 6 vertices.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(Vertices.size() / 5));
    glBindVertexArray(0);
}

// One instanced call draws all the sprites in the order given, with no sorting here. The caller
// sets the blend function; bAdditive only informs the shader.
void FRenderDevice::DrawSprites(const std::vector<FSpriteVertex>& Sprites, const FViewConstants& View, bool bAdditive)
{
    if (Sprites.empty())
    {
        return;
    }
    glUseProgram(SpriteProgram.Get());
    glUniformMatrix4fv(UniformOf(SpriteProgram, "uViewProj"), 1, GL_FALSE, View.ViewProj);
    glUniform3fv(UniformOf(SpriteProgram, "uCameraRight"), 1, View.CameraRight);
    glUniform3fv(UniformOf(SpriteProgram, "uCameraUp"), 1, View.CameraUp);
    glUniform1i(UniformOf(SpriteProgram, "uAdditive"), bAdditive ? 1 : 0);
    glBindVertexArray(SpriteVao.Get());
    glBindBuffer(GL_ARRAY_BUFFER, SpriteInstanceVbo.Get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Sprites.size() * sizeof(FSpriteVertex)), Sprites.data(),
                 GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(Sprites.size()));
    glBindVertexArray(0);
}

// Leaves depth testing and blending off, so a pass that needs either must enable it again.
void FRenderDevice::DrawPost(GLuint SceneTexture, int Width, int Height, const FPostSettings& Settings,
                             bool bEncodeSRGB, bool bFlipY)
{
    glUseProgram(PostProgram.Get());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, SceneTexture);
    glUniform1i(UniformOf(PostProgram, "uScene"), 0);
    glUniform4fv(UniformOf(PostProgram, "uSaturation"), 1, Settings.Saturation);
    glUniform4fv(UniformOf(PostProgram, "uContrast"), 1, Settings.Contrast);
    glUniform1f(UniformOf(PostProgram, "uVignette"), Settings.Vignette);
    glUniform4fv(UniformOf(PostProgram, "uFadeColor"), 1, Settings.FadeColor);
    glUniform1f(UniformOf(PostProgram, "uFadeAmount"), Settings.FadeAmount);
    glUniform1i(UniformOf(PostProgram, "uEncodeSRGB"), bEncodeSRGB ? 1 : 0);
    glUniform1i(UniformOf(PostProgram, "uFlipY"), bFlipY ? 1 : 0);
    const float Aspect = Height > 0 ? static_cast<float>(Width) / static_cast<float>(Height) : 1.f;
    // The shorter side gets 1 and the longer its ratio: 1920 by 1080 gives (1.78, 1), and 720 by
    // 1280 gives (1, 1.78).
    glUniform2f(UniformOf(PostProgram, "uAspect"), Aspect > 1.f ? Aspect : 1.f, Aspect > 1.f ? 1.f : 1.f / Aspect);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(FullscreenVao.Get());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

void FRenderDevice::DrawSky(const FSkyDrawParams& Sky)
{
    glUseProgram(SkyProgram.Get());
    glUniform3fv(UniformOf(SkyProgram, "uForward"), 1, Sky.Forward);
    glUniform3fv(UniformOf(SkyProgram, "uRight"), 1, Sky.Right);
    glUniform3fv(UniformOf(SkyProgram, "uUp"), 1, Sky.Up);
    glUniform4fv(UniformOf(SkyProgram, "uTangents"), 1, Sky.Tangents);
    glUniform3fv(UniformOf(SkyProgram, "uZenith"), 1, Sky.Zenith);
    glUniform3fv(UniformOf(SkyProgram, "uHorizon"), 1, Sky.Horizon);
    glUniform3fv(UniformOf(SkyProgram, "uGround"), 1, Sky.Ground);
    glUniform3fv(UniformOf(SkyProgram, "uSunDirection"), 1, Sky.SunDirection);
    glUniform3fv(UniformOf(SkyProgram, "uSunColor"), 1, Sky.SunColor);
    glUniform1f(UniformOf(SkyProgram, "uSunGlow"), Sky.SunGlow);
    // At the far plane, behind whatever was drawn (the depth test is the caller's).
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glBindVertexArray(FullscreenVao.Get());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    // glClear obeys the depth mask too, so leaving it off would stop later depth clears as well as
    // depth writes. Depth testing is on after this call, whatever it was before.
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

// Vertices are drawn in order over the target, so later triangles cover earlier ones. Depth
// testing and blending are both off on return.
void FRenderDevice::DrawCanvasTriangles(const std::vector<FCanvasVertex>& Vertices, GLuint Texture, bool bCoverage,
                                        int TargetWidth, int TargetHeight)
{
    if (Vertices.empty())
    {
        return;
    }
    glUseProgram(CanvasProgram.Get());
    glUniform2f(UniformOf(CanvasProgram, "uTargetSize"), static_cast<float>(TargetWidth),
                static_cast<float>(TargetHeight));
    glUniform1i(UniformOf(CanvasProgram, "uMode"), bCoverage ? 1 : 0);
    glUniform1i(UniformOf(CanvasProgram, "uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Texture ? Texture : White.Get());
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Alpha uses GL_ONE so that coverage builds up: source alpha 0.5 over 0.5 gives 0.5 + 0.5 *
    // 0.5 = 0.75. With GL_SRC_ALPHA it would stay at 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(CanvasVao.Get());
    glBindBuffer(GL_ARRAY_BUFFER, CanvasVbo.Get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Vertices.size() * sizeof(FCanvasVertex)), Vertices.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(Vertices.size()));
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}
