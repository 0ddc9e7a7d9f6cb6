/*
 * Placeholder versions of three world services: each accepts its arguments and returns without
 * touching the world.
 */
#include "Locations/RBLLocationServices.h"

void RBLInstanceStaticScenery(UObject* World)
{
    (void)World;
}

void RBLSetCrewVisible(UObject* World, bool bShow)
{
    (void)World;
    (void)bShow;
}

void RBLShowOnlySetup(UObject* World, int32_t SetupIndex)
{
    (void)World;
    (void)SetupIndex;
}
