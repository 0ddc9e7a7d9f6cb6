#pragma once

#include "World/Info.h"

#include <cstdint>
#include <string>

class UClass;

// The record a built set leaves in its level: the location's plan as JSON, so a saved level is
// played again without generating it. Only PlanJson is read back; the other properties describe
// the set to a person looking at the level. Never ticks.
class ARBLSetInfo : public AInfo
{
public:
    using Super = AInfo;

    ARBLSetInfo();

    static void DeclareProperties(UClass& Class);

    std::string PlanJson;
    std::int32_t Seed = 0;
    std::int32_t RunSeed = 0;
    std::string Theme;
    std::int32_t Depth = 1;
    std::int32_t Heat = 0;
};
