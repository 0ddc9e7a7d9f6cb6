/*
 * Registers a shader first and then a material that finds it by the shared name RBLTrainingGuide,
 * so the two spellings must stay equal.
 */
#include "Cast/RBLDojoStandIns.h"

#include "Render/MaterialShader.h"

#include "World/AssetRegistry.h"
#include "World/Material.h"

namespace
{
constexpr const char* GuideMaterial = "/Game/RBL/Materials/M_RBL_TrainingGuide.M_RBL_TrainingGuide";
const FLinearColor Amber(1.f, 0.65f, 0.03f, 1.f);
} // namespace

void RBLRegisterDojoStandIns()
{
    FMaterialShaderDesc Shader;
    // The base colour is black, so all visible colour comes from the emissive term.
    Shader.SurfaceSource = "void RBLSurface(inout FSurface S)\n"
                           "{\n"
                           "    S.BaseColor = vec3(0.0);\n"
                           "    S.Emissive = V_Color.rgb * S_Intensity;\n"
                           "}\n";
    // These defaults match the ones set on the material below; change both together.
    Shader.Vectors.push_back({"Color", {Amber.R, Amber.G, Amber.B, Amber.A}});
    Shader.Scalars.push_back({"Intensity", {1.f, 0.f, 0.f, 0.f}});
    FMaterialShaderRegistry::Register("RBLTrainingGuide", Shader);
    // If no asset is created, the shader stays registered and the material setup is skipped.
    if (UMaterial* Material = FAssetRegistry::CreateAsset<UMaterial>(GuideMaterial))
    {
        Material->BlendMode = BLEND_Opaque;
        Material->ShadingModel = MSM_Unlit;
        Material->ShaderName = "RBLTrainingGuide";
        Material->SetVectorParameterDefault("Color", Amber);
        Material->SetScalarParameterDefault("Intensity", 1.f);
    }
}
