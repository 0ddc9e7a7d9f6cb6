#pragma once

class ARBLSetInfo;
class UObject;
struct FRBLLocationPlan;

// Builds a location plan into a playable set in the world: key and sky light, a sky dome, stair
// flights and the shell from the theme kits, the backdrop scene or the city around the set, the
// entrances, every setup's actors (its cars last) and mark, the film crew and the decor, and the set
// record "Gen_SetInfo" carrying the plan as JSON. Every actor is named after the plan. Null, with
// nothing spawned, without a world or setups; null after building the rest when the set record
// cannot be spawned. Callers build into a fresh level.
ARBLSetInfo* RBLBuildSet(UObject* WorldContext, const FRBLLocationPlan& Plan);

// The daylight level of a plan: its sun intensity against its theme's, 0 (night) .. 1 (day).
float RBLDaylightLevel(const FRBLLocationPlan& Plan);
