#pragma once

#include "Player/RBLWeapon.h"
#include "Player/RBLWeaponNames.h"

#include "Core/Box.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <vector>

class USkeletalMesh;
class UStaticMesh;

// Constant tables keyed by the weapon kind: model paths, behaviour groups, throw gravity and the grip
// that seats a held item's model in the hand (hand forward is +X); the names are in RBLWeaponNames.h.
// Every lookup accepts any byte value; kinds outside 0..23 read as bare hands and belong to no group.

// How a thrown item turns in flight.
enum class ERBLThrowAttitude : std::uint8_t
{
    Tumble,   // end over end
    FlatSpin, // about the vertical
    NoseFirst // follows the velocity
};

// True when a lying item of this kind shows the skeletal gun model (None, Pistol, Rifle, Uzi,
// Shotgun, Sniper, MissileLauncher); every other kind below 24 shows its static item model.
bool RBLShowsGunModel(ERBLWeapon Kind);
// Object path of the gun model, or "" for kinds without one. None holds the rifle's model.
const char* RBLGunModelPath(ERBLWeapon Kind);
// Object path of the item model, or "" for kinds without one. Where two paths exist this is the
// preferred one in the "Props" folder; RBLItemModelFallbackPath gives the other ("" when single).
const char* RBLItemModelPath(ERBLWeapon Kind);
const char* RBLItemModelFallbackPath(ERBLWeapon Kind);

// Pistol, Rifle, Uzi, Shotgun, Sniper, MP5, MissileLauncher, ScopedRifle.
bool RBLIsFirearm(ERBLWeapon Kind);
// The guns held with two hands, which the free hand may steady at the fore-grip: Rifle, Shotgun,
// Sniper, MP5, MissileLauncher, ScopedRifle.
bool RBLIsTwoHandedGun(ERBLWeapon Kind);
// Where the free hand steadies a two-handed gun, on the gun pivot (cm): Rifle and ScopedRifle
// (29, 0, 1), Shotgun (34, 0, 1), MP5 (16, 0, -4), any other kind (36, 0, 2).
FVector RBLForeGripPoint(ERBLWeapon Kind);
// The sniper's bolt handle on the gun pivot (cm) at a pull (0 home, 1 fully back) on a side (+1
// right, -1 left): (6 - 8 Pull, 4.5 Side, 5).
FVector RBLBoltHandlePoint(float Pull, float Side);
// Grenade, Satchel, TNT.
bool RBLIsExplosive(ERBLWeapon Kind);
// Fuse of a thrown explosive in seconds: 3 for the grenade, 5 for TNT; 0 for the satchel (armed
// without a fuse, it waits for the detonator) and for every other kind.
float RBLExplosiveFuseSeconds(ERBLWeapon Kind);
// Knife, Spear, Star, Arrow: they fly nose first (the star spins flat), trace their full reach
// and stick into what they hit.
bool RBLIsStickingKind(ERBLWeapon Kind);
ERBLThrowAttitude RBLThrowAttitude(ERBLWeapon Kind);
// Thrown trace reaches the item's full reach (sticking kinds) rather than half of it.
bool RBLThrownTraceFullReach(ERBLWeapon Kind);
// Scale of 980 cm/s2 gravity on a thrown item: 0.5 Knife and Spear, 0.35 Star, 0.3 Arrow, else 0.8.
float RBLThrowGravityScale(ERBLWeapon Kind);

// Makes OutMeshes 24 entries, all empty, then fills the gun-model kinds (None, Pistol, Rifle,
// Uzi, Shotgun, Sniper, MissileLauncher; None holds the rifle). Models are looked up once per
// process on the first call, which should come from an object constructor; a missing model
// leaves its entry empty.
void RBLLoadGunMeshes(std::vector<USkeletalMesh*>& OutMeshes);
// The same for the item models of every other kind; where a kind has a model in the "Props"
// folder that one is preferred and the plain model takes its place when it is missing.
void RBLLoadItemMeshes(std::vector<UStaticMesh*>& OutMeshes);

// Fills OutGrip with the relative transform that places an item model of the given local bounds
// in the hand, and OutReach with how far (cm) the model reaches forward of the grip point.
// An invalid box (no mesh) gives the identity and a reach of 30. Returns OutGrip.
FTransform& RBLComputeItemGrip(FTransform& OutGrip, ERBLWeapon Kind, const FBox& MeshBounds, float& OutReach);
// The same from a static mesh's bounding box; a null mesh gives the identity and a reach of 30.
FTransform& RBLComputeItemGrip(FTransform& OutGrip, ERBLWeapon Kind, const UStaticMesh* Mesh, float& OutReach);
