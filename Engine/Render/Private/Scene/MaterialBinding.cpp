/*
 * Keeps the registry of surface shaders and turns materials into programs with ready uniform
 * values. Register stores a description under a name with a fresh version, and that version goes
 * both into the program key and into the serial Resolve compares, so a changed registration
 * reaches materials already resolved. Resolve looks for a registered surface first and otherwise
 * fills the default one from well-known parameter names. The FResolvedMaterial it returns belongs
 * to the resolver and lasts until Clear at the longest, so draws pointing at it must be finished
 * by then; Apply later sends its values to GL.
 */
#include "Scene/MaterialBinding.h"

#include "Render/MaterialShader.h"
#include "Render/Texture2D.h"
#include "Render/TextureRenderTarget2D.h"
#include "RenderDevice.h"

#include "World/Material.h"
#include "World/MaterialInterface.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace
{
// Version comes from the counter shared by all names, so no two registrations have the same one,
// even of the same name.
struct FRegisteredShader
{
    FMaterialShaderDesc Desc;
    uint64_t Version = 0;
};

// A map does not move its nodes when others are added, so pointers from FindShader last until that
// name is unregistered.
std::map<std::string, FRegisteredShader>& Registry()
{
    static std::map<std::string, FRegisteredShader> Shaders;
    return Shaders;
}

// Rises on every Register and Unregister. It numbers the registrations and also tells Resolve that
// something in the registry has changed.
uint64_t& RegistryVersion()
{
    static uint64_t Version = 0;
    return Version;
}

// Maps each byte outside ASCII letters and digits to an underscore, so "Glow Power" becomes
// "Glow_Power". A leading digit is kept, which is legal only because callers put S_, V_ or T_ in
// front.
std::string Identifier(const std::string& Name)
{
    std::string Out;
    for (char C : Name)
    {
        const bool bOk = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
        Out.push_back(bOk ? C : '_');
    }
    return Out;
}

// Puts the uniform declarations ahead of the surface source, which can then use them. The prefixes
// must match those Resolve uses when it looks up locations. They also keep a scalar and a vector
// of the same name apart: "Tint" gives S_Tint and V_Tint.
std::string BuildSource(const FMaterialShaderDesc& Desc)
{
    std::string Source;
    for (const FMaterialShaderParameter& P : Desc.Scalars)
    {
        Source += "uniform float S_" + Identifier(P.Name) + ";\n";
    }
    for (const FMaterialShaderParameter& P : Desc.Vectors)
    {
        Source += "uniform vec4 V_" + Identifier(P.Name) + ";\n";
    }
    for (const std::string& T : Desc.Textures)
    {
        Source += "uniform sampler2D T_" + Identifier(T) + ";\n";
    }
    Source += Desc.SurfaceSource;
    Source += "\n";
    return Source;
}

const FRegisteredShader* FindShader(const std::string& Name)
{
    auto Found = Registry().find(Name);
    return Found == Registry().end() ? nullptr : &Found->second;
}

// Tried in this order by the default surface; the first name that yields a texture wins, so
// "Texture" beats "BaseColorTexture" when a material has both.
const char* const TextureNames[] = {"Texture", "BaseTexture", "Image", "Screen", "Tex", "BaseColorTexture"};

// The numbers are those of FResolvedMaterial::Blend, which DrawItem switches on and IsTranslucent
// compares with 2. Alpha composite is drawn as plain translucency, and modes not listed count as
// opaque.
int BlendOf(EBlendMode Mode)
{
    switch (Mode)
    {
    case BLEND_Masked:
        return 1;
    case BLEND_Translucent:
    case BLEND_AlphaComposite:
        return 2;
    case BLEND_Additive:
        return 3;
    case BLEND_Modulate:
        return 4;
    default:
        return 0;
    }
}
} // namespace

// Stores the description first and compiles second, so the entry stays registered even when this
// returns false. Without a device nothing is compiled and the result is true; the program is then
// first requested when Resolve meets a material using it.
bool FMaterialShaderRegistry::Register(const std::string& ShaderName, const FMaterialShaderDesc& Desc,
                                       std::string* OutError)
{
    FRegisteredShader& Entry = Registry()[ShaderName];
    Entry.Desc = Desc;
    // Registering a name again gives it a new key. If "Glow" is registered first, another shader
    // second and "Glow" again third, its key goes from "Glow#1" to "Glow#3", and a program stored
    // under the old key is not taken for the new source.
    Entry.Version = ++RegistryVersion();
    if (FRenderDevice* Device = FRenderDevice::Get())
    {
        const std::string Key = ShaderName + "#" + std::to_string(Entry.Version);
        if (!Device->GetMeshProgram(Key, BuildSource(Desc)))
        {
            if (OutError)
            {
                *OutError = Device->GetLastShaderLog();
            }
            return false;
        }
    }
    return true;
}

void FMaterialShaderRegistry::Unregister(const std::string& ShaderName)
{
    Registry().erase(ShaderName);
    // Changes the serial of every material, so one resolved with the removed shader is resolved
    // anew instead of matching its old entry.
    ++RegistryVersion();
}

// Builds the key in the same form as Register, so both name the same program. Neither output is
// touched when the name is unknown.
bool RBLFindMaterialShader(const std::string& ShaderName, std::string& OutSource, std::string& OutKey)
{
    const FRegisteredShader* Shader = FindShader(ShaderName);
    if (!Shader)
    {
        return false;
    }
    OutSource = BuildSource(Shader->Desc);
    OutKey = ShaderName + "#" + std::to_string(Shader->Version);
    return true;
}

// The program has to be in use before the values are set, because glUniform calls write to the
// current program. Without a program this does nothing.
void FResolvedMaterial::Apply() const
{
    if (!Program)
    {
        return;
    }
    glUseProgram(Program->Program.Get());
    glUniform1i(Program->Location("uLit"), bLit ? 1 : 0);
    glUniform1i(Program->Location("uBlend"), Blend);
    for (const auto& [Location, Value] : Floats)
    {
        glUniform1f(Location, Value);
    }
    for (const auto& [Location, Value] : Vectors)
    {
        glUniform4fv(Location, 1, Value.data());
    }
    for (const auto& [Location, Value] : Ints)
    {
        glUniform1i(Location, Value);
    }
    // Units are handed out from 0 in list order. DrawItem puts the glyph atlas on unit 6 and
    // Render clears unit 7 after shadowed draws, so up to six textures stay clear of both.
    int Unit = 0;
    for (const auto& [Location, Texture] : Textures)
    {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(Unit));
        glBindTexture(GL_TEXTURE_2D, Texture);
        glUniform1i(Location, Unit);
        ++Unit;
    }
    // Leaves unit 0 active, so that later texture binds do not land on the last unit used here.
    glActiveTexture(GL_TEXTURE0);
}

// A null pointer fails both casts and gives 0, as does a texture whose GPU object is missing.
// Callers in Resolve replace 0 with the white texture.
GLuint FMaterialResolver::GetTextureName(UTexture* Texture)
{
    if (auto* Target = dynamic_cast<UTextureRenderTarget2D*>(Texture))
    {
        FGpuRenderTarget* Gpu = Target->GetGpuTarget();
        return Gpu ? Gpu->GetColorTexture() : 0;
    }
    if (auto* Texture2D = dynamic_cast<UTexture2D*>(Texture))
    {
        FGpuTexture* Gpu = Texture2D->GetGpuTexture();
        return Gpu ? Gpu->Get() : 0;
    }
    return 0;
}

// Ends the life of the pointers Resolve gave out for real materials. The fallback is kept, since
// it depends on no material.
void FMaterialResolver::Clear()
{
    Entries.clear();
    GlyphEntries.clear();
}

// Returns the cached entry when its serial still matches and otherwise builds a new one in full
// before storing it. Glyph and plain use have separate maps, because the same opaque material
// needs a different blend and program for text.
const FResolvedMaterial* FMaterialResolver::Resolve(const UMaterialInterface* Material, bool bGlyphs)
{
    FRenderDevice* Device = FRenderDevice::Get();
    if (!Device)
    {
        return nullptr;
    }
    const UMaterial* Base = Material ? Material->GetMaterial() : nullptr;
    if (!Material || !Base)
    {
        // Built once and shared by all draws whose material is null or has no base material. The
        // white texture is bound although uHasTexture is 0, so the sampler still has a valid
        // texture.
        if (!bFallbackMade)
        {
            bFallbackMade = true;
            Fallback.Program = Device->GetDefaultMeshProgram();
            FMeshProgram& P = *Fallback.Program;
            Fallback.Vectors.push_back({P.Location("uBaseColor"), {0.5f, 0.5f, 0.5f, 1.f}});
            Fallback.Floats.push_back({P.Location("uOpacity"), 1.f});
            Fallback.Ints.push_back({P.Location("uHasTexture"), 0});
            Fallback.Ints.push_back({P.Location("uTextureIsEmissive"), 0});
            Fallback.Vectors.push_back({P.Location("uEmissiveColor"), {0.f, 0.f, 0.f, 0.f}});
            Fallback.Textures.push_back({P.Location("uTexture"), Device->GetWhiteTexture()});
            Fallback.Floats.push_back({P.Location("uVariation"), 0.f});
        }
        return &Fallback;
    }
    // Joins both sources of change in one number. Registry version 3 becomes 3 shifted up by 40
    // bits, which stays apart from a state serial below 2 to the 40th, so a change of either one
    // alters the result.
    const uint64_t Serial = Material->GetStateSerial() ^ (RegistryVersion() << 40);
    std::unique_ptr<FEntry>& Slot = (bGlyphs ? GlyphEntries : Entries)[Material];
    if (Slot && Slot->Serial == Serial)
    {
        return &Slot->Resolved;
    }
    auto Entry = std::make_unique<FEntry>();
    Entry->Material = Material;
    Entry->Serial = Serial;
    FResolvedMaterial& R = Entry->Resolved;
    R.Blend = BlendOf(Base->BlendMode);
    // Must come before bMasked is worked out, since that picks the program variant. Text with an
    // opaque material goes from 0 to 1, while a translucent one keeps its 2.
    if (bGlyphs && R.Blend == 0)
    {
        R.Blend = 1;
    }
    R.bLit = Base->ShadingModel != MSM_Unlit;

    // A registered surface: by shader name, then by the base material's path.
    std::string Source;
    std::string Key;
    const FRegisteredShader* Shader = nullptr;
    // The explicit shader name has priority. The path is tried only when the name is empty or not
    // registered, so a surface can be attached to a material that names none.
    if (!Base->ShaderName.empty())
    {
        Shader = FindShader(Base->ShaderName);
        if (Shader)
        {
            RBLFindMaterialShader(Base->ShaderName, Source, Key);
        }
    }
    if (!Shader)
    {
        const std::string Path = Base->GetPathName();
        Shader = FindShader(Path);
        if (Shader)
        {
            RBLFindMaterialShader(Path, Source, Key);
        }
    }
    const bool bMasked = R.Blend == 1;
    if (Shader)
    {
        R.Program = Device->GetMeshProgram(Key, Source, bMasked);
    }
    // A registered surface whose program could not be made has a null Program here and is drawn
    // with the default surface instead.
    if (R.Program && Shader)
    {
        FMeshProgram& P = *R.Program;
        for (const FMaterialShaderParameter& Param : Shader->Desc.Scalars)
        {
            // Starts from the registered default, which stands when the material chain supplies no
            // value.
            float Value = Param.Default[0];
            Material->GetScalarParameterValue(FName(Param.Name), Value);
            R.Floats.push_back({P.Location("S_" + Identifier(Param.Name)), Value});
        }
        for (const FMaterialShaderParameter& Param : Shader->Desc.Vectors)
        {
            FLinearColor Value(Param.Default[0], Param.Default[1], Param.Default[2], Param.Default[3]);
            Material->GetVectorParameterValue(FName(Param.Name), Value);
            R.Vectors.push_back({P.Location("V_" + Identifier(Param.Name)), {Value.R, Value.G, Value.B, Value.A}});
        }
        for (const std::string& Name : Shader->Desc.Textures)
        {
            UTexture* Texture = nullptr;
            Material->GetTextureParameterValue(FName(Name), Texture);
            // An unset texture and one without a GL object both end as 0 and are drawn white.
            const GLuint GLName = Texture ? GetTextureName(Texture) : 0;
            R.Textures.push_back({P.Location("T_" + Identifier(Name)), GLName ? GLName : Device->GetWhiteTexture()});
        }
    }
    else
    {
        // The default surface: colour, opacity, emission and one texture by the usual names.
        R.Program = Device->GetDefaultMeshProgram(bMasked);
        FMeshProgram& P = *R.Program;
        FLinearColor Color(1.f, 1.f, 1.f, 1.f);
        // "Color" wins over "BaseColor"; with neither, the surface is white.
        if (!Material->GetVectorParameterValue(FName("Color"), Color))
        {
            Material->GetVectorParameterValue(FName("BaseColor"), Color);
        }
        float Opacity = 1.f;
        Material->GetScalarParameterValue(FName("Opacity"), Opacity);
        float Intensity = 1.f;
        const bool bHasIntensity = Material->GetScalarParameterValue(FName("Intensity"), Intensity);
        FLinearColor Emissive(0.f, 0.f, 0.f, 1.f);
        // An unlit surface shows its colour as emission: colour (1, 0.5, 0) at intensity 2 gives
        // (2, 1, 0). A lit one emits only when it has an EmissiveColor, scaled by Intensity if
        // that is set.
        if (!R.bLit)
        {
            Emissive = Color * Intensity;
        }
        else if (Material->GetVectorParameterValue(FName("EmissiveColor"), Emissive))
        {
            Emissive = Emissive * (bHasIntensity ? Intensity : 1.f);
        }
        UTexture* Texture = nullptr;
        for (const char* Name : TextureNames)
        {
            // A parameter that exists but holds no texture does not end the search; the pointer is
            // reset and the next name is tried.
            if (Material->GetTextureParameterValue(FName(Name), Texture) && Texture)
            {
                break;
            }
            Texture = nullptr;
        }
        const GLuint GLName = Texture ? GetTextureName(Texture) : 0;
        R.Vectors.push_back({P.Location("uBaseColor"), {Color.R, Color.G, Color.B, 1.f}});
        // The colour's alpha is folded into the opacity, and uBaseColor is sent with alpha 1 so it
        // does not count twice. Opacity 0.5 with alpha 0.8 gives 0.4.
        R.Floats.push_back({P.Location("uOpacity"), Opacity * Color.A});
        R.Ints.push_back({P.Location("uHasTexture"), GLName ? 1 : 0});
        R.Ints.push_back({P.Location("uTextureIsEmissive"), R.bLit ? 0 : 1});
        R.Vectors.push_back({P.Location("uEmissiveColor"), {Emissive.R, Emissive.G, Emissive.B, 0.f}});
        R.Textures.push_back({P.Location("uTexture"), GLName ? GLName : Device->GetWhiteTexture()});
        float Variation = 0.f;
        Material->GetScalarParameterValue(FName("Variation"), Variation);
        R.Floats.push_back({P.Location("uVariation"), std::clamp(Variation, 0.f, 1.f)});
    }
    // The map holds entries by pointer, so adding other materials later does not move this one
    // while draws refer to it.
    Slot = std::move(Entry);
    return &Slot->Resolved;
}
