/*
 * Turns four script-supplied values into generation parameters, generates a plan from them and
 * returns it as JSON or as validation messages. Both plan functions share one parameter helper and
 * start from a fresh plan on each call, so no state is carried from one call to the next here. The
 * other functions return constants, apart from one that reads a field of a hit.
 */
#include "Locations/RBLEditorTools.h"

#include "Locations/RBLPlanGeneration.h"
#include "Locations/RBLPlanJson.h"
#include "Locations/RBLPlanValidator.h"
#include "Locations/RBLPlanVocabulary.h"

#include "World/PhysicsTypes.h"

#include "Core/StringUtil.h"

#include <algorithm>

namespace
{
// The editor's parameters: seed at least 1, depth 1..5 at location depth - 1, heat's low six bits.
bool EditorParams(std::int32_t Seed, const std::string& Theme, std::int32_t Depth, std::int32_t Heat,
                  FRBLGenParams& Out)
{
    // Out is reset before the theme is parsed, so a caller must not use it after a false return.
    Out = FRBLGenParams();
    if (!RBLParseTheme(Theme, Out.theme))
    {
        return false;
    }
    Out.seed = std::max(Seed, 1);
    // Location comes from the clamped depth and so stays in 0..4: depth 9 gives 5 and location 4,
    // depth 0 gives 1 and location 0.
    Out.depth = std::clamp(Depth, 1, 5);
    Out.location = Out.depth - 1;
    // The mask wraps rather than clamps: 70 becomes 6.
    Out.heat = Heat & 63;
    return true;
}
} // namespace

std::string URBLEditorTools::GeneratePlanJson(std::int32_t Seed, const std::string& Theme, std::int32_t Depth,
                                              std::int32_t Heat)
{
    FRBLGenParams Params;
    if (!EditorParams(Seed, Theme, Depth, Heat, Params))
    {
        return std::string();
    }
    FRBLLocationPlan Plan;
    return RBLPlanToJson(RBLGeneratePlan(Plan, Params));
}

std::string URBLEditorTools::ValidatePlan(std::int32_t Seed, const std::string& Theme, std::int32_t Depth,
                                          std::int32_t Heat)
{
    FRBLGenParams Params;
    if (!EditorParams(Seed, Theme, Depth, Heat, Params))
    {
        // The message shares the return value with real validation errors, so a script must
        // compare the text to tell them apart.
        return "unknown theme";
    }
    FRBLLocationPlan Plan;
    std::vector<std::string> Errors;
    RBLValidatePlan(RBLGeneratePlan(Plan, Params), Errors);
    return FStringUtil::Join(Errors, "\n");
}

std::int32_t URBLEditorTools::AllowSkeletalCPUAccess(USkeletalMesh* Mesh)
{
    (void)Mesh;
    return -1;
}

float URBLEditorTools::FindMeshSupport(AActor* Pickup, const FVector& Point)
{
    (void)Pickup;
    (void)Point;
    return -3.4e38f;
}

bool URBLEditorTools::BakeSet(std::int32_t Seed, const std::string& Theme, std::int32_t Depth,
                              const std::string& MapPath)
{
    (void)Seed;
    (void)Theme;
    (void)Depth;
    (void)MapPath;
    return false;
}

bool URBLEditorTools::CreateGeneratedMap(const std::string& MapPath)
{
    (void)MapPath;
    return false;
}

FVector URBLEditorTools::TraceImpactPoint(const FHitResult& Hit)
{
    return Hit.ImpactPoint;
}
