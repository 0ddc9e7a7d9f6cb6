/*
 * Turns ticking off for the set record and registers its six fields with the class by name, the
 * two seeds with an explicit full range, the rest without one.
 */
#include "Locations/RBLSetInfo.h"

#include "World/Class.h"
#include "World/PropertyJson.h"

ARBLSetInfo::ARBLSetInfo()
{
    PrimaryActorTick.bCanEverTick = false;
}

void ARBLSetInfo::DeclareProperties(UClass& Class)
{
    Class.AddProperty("PlanJson", &ARBLSetInfo::PlanJson);
    Class.AddProperty("Seed", &ARBLSetInfo::Seed, FPropertyRange::Full());
    Class.AddProperty("RunSeed", &ARBLSetInfo::RunSeed, FPropertyRange::Full());
    Class.AddProperty("Theme", &ARBLSetInfo::Theme);
    Class.AddProperty("Depth", &ARBLSetInfo::Depth);
    Class.AddProperty("Heat", &ARBLSetInfo::Heat);
}
