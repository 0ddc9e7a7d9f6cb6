#pragma once

#include "Locations/RBLPlanEnums.h"
#include "Player/RBLWeapon.h"

#include <cstdint>
#include <string>
#include <vector>

// Rules by which heat and a run's level harden its locations: the heat level, the heat rules a
// run level forces on, extra cast and promotions, one-weapon locations, the order of a run's
// themes, its fight setups and the sides entrances may use at a depth. All seeded decisions
// are reproducible from the run seed.

// Sum of the weights of the heat rules whose bits are set (bits above the six are ignored), 0..8.
std::int32_t RBLHeatLevel(std::int32_t HeatBits);
// OR of the first min(run level, 6) entries of the forced heat order; 0 for a level of 0 or less.
std::int32_t RBLForcedHeatBits(std::int32_t RunLevel);
// Extra enemies a run level adds: min(n, 5) in the final stand, (n + 1) / 2 elsewhere (n clamped to 0..6).
std::int32_t RBLRunLevelExtraCast(std::int32_t RunLevel, bool bFinalStand);
// Plain goons of a setup promoted to the run level's wave groups: the level clamped to 0..6, halved.
std::int32_t RBLRunLevelPromotions(std::int32_t RunLevel);
// One line on what a run level adds; empty for a level of 0 or less.
std::string RBLRunLevelBanner(std::int32_t RunLevel, const char* Separator);

// The one-weapon kinds in the order run levels bring them in: Pistol, Sniper, Bow, Star, RangedTaser, Bottle.
extern const ERBLWeapon RBLOnlyWeaponKinds[6];
// The one-weapon kind of a location of a run, or None.
ERBLWeapon RBLPickOnlyWeapon(std::int32_t RunSeed, std::int32_t RunLevel, std::int32_t Location);
// "PISTOL ONLY" and so on; empty for a kind that is no one-weapon kind.
const char* RBLOnlyWeaponTitle(ERBLWeapon Kind);
// Empties OutKinds, then fills it with the items laid on the props bench of a one-weapon setup.
void RBLOnlyWeaponBenchItems(ERBLWeapon Kind, std::vector<ERBLWeapon>& OutKinds);
// Whether a weapon may be picked up under a one-weapon rule (None allows everything; the bow
// allows arrows, the ranged taser the contact taser).
bool RBLWeaponFitsOnly(ERBLWeapon OnlyKind, ERBLWeapon WeaponKind);

// Empties OutThemes, then appends the five distinct themes of a run's locations in order.
void RBLRunThemes(std::int32_t RunSeed, std::vector<ERBLTheme>& OutThemes);
// Front always; Left and Right from depth 2; Behind from depth 3; Above from depth 4.
bool RBLSideAllowedAtDepth(ERBLSide Side, std::int32_t Depth);
// The fight gag (FistFight, SwordFight or None) of a location and the setup that receives it.
ERBLGag RBLPickFightGag(std::int32_t RunSeed, std::int32_t Location, std::int32_t& OutSetupIndex);
