#pragma once

#include "Core/Vector.h"

#include <cstdint>
#include <string>

class AActor;
class USkeletalMesh;
struct FHitResult;

// Functions an editor script calls on generated locations. Only the plan functions work in this
// build; the set-baking and mesh helpers answer their "nothing done" values.
class URBLEditorTools
{
public:
    // The JSON of the plan for Seed (at least 1), Theme (a name in any case, or a number), Depth
    // (clamped to 1..5, location depth - 1) and the low six bits of Heat; empty for an unknown theme.
    static std::string GeneratePlanJson(std::int32_t Seed, const std::string& Theme, std::int32_t Depth,
                                        std::int32_t Heat);
    // The validation messages of that plan, one per line; empty when it is valid; "unknown theme"
    // for an unknown theme.
    static std::string ValidatePlan(std::int32_t Seed, const std::string& Theme, std::int32_t Depth, std::int32_t Heat);

    // Nothing in this build: -1.
    static std::int32_t AllowSkeletalCPUAccess(USkeletalMesh* Mesh);
    // Nothing in this build: -3.4e38.
    static float FindMeshSupport(AActor* Pickup, const FVector& Point);
    // Nothing in this build: false.
    static bool BakeSet(std::int32_t Seed, const std::string& Theme, std::int32_t Depth, const std::string& MapPath);
    // Nothing in this build: false.
    static bool CreateGeneratedMap(const std::string& MapPath);
    // The hit's impact point.
    static FVector TraceImpactPoint(const FHitResult& Hit);
};
