#pragma once

#include "Locations/RBLLocationPlan.h"

#include "Core/Vector.h"

#include <cstddef>
#include <string>
#include <vector>

// The rules that make a generated location playable and fair: setup count, stable names, men the
// mark can see and who can reach the lead, doors the men use and the mark can see, real fights,
// and planted answers whose costs are declared right and leave the director a choice. Boxes are
// axis-aligned floor rectangles, sight and walking lines floor segments; heights decide which
// pieces count. Reads the plan and constant tables only.

// Sentences one validation gives at most; a plan that breaks more rules gets one more line saying
// that the rest were not listed, and its remaining rules are not looked at.
inline constexpr std::size_t RBLPlanMaxProblems = 100;

// Appends one plain-English sentence per broken rule to OutErrors (never clears it), up to
// RBLPlanMaxProblems; true when this call appended none. Messages about a setup begin
// "setup %d (%s)". Counts a file can make huge (the location's number) are computed in 64 bits.
bool RBLValidatePlan(const FRBLLocationPlan& Plan, std::vector<std::string>& OutErrors);

// Whether a man can walk the floor segment From-To in the setup; OutBlocker names what is in the
// way (empty when the ends differ in height).
bool RBLClearLane(const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup, const FVector& From, const FVector& To,
                  std::string& OutBlocker);

// Whether a cast member's body overlaps a shell piece or a solid actor of the setup; OutWhat is
// the first one's name followed by its slot in brackets.
bool RBLStandingIn(const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup, const FRBLPlanActor& Man,
                   std::string& OutWhat);
