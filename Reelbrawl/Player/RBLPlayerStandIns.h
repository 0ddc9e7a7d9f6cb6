#pragma once

class USkeletalMesh;

// Stand-ins for the assets the player pawn and the weapon tables name, registered with the asset
// registry under the game's object paths: the emissive, slate, vignette, monitor, reticle and logo
// materials (the logo textures are drawn from text while a renderer runs), the clap sound, the
// clapperboard, the two hand models with their finger skeletons, and the gun and item models with
// the sizes of the real objects. Registering again replaces them with equal ones.
void RBLRegisterPlayerStandIns();

// The generated hand models (also registered by RBLRegisterPlayerStandIns).
void RBLRegisterHandStandIns();
// The generated gun and item models (also registered by RBLRegisterPlayerStandIns).
void RBLRegisterWeaponStandIns();
// The guns' recoil clips, muzzle flashes, bolt handle, tracer, brass and scope lens materials and
// near-miss whooshes (also registered by RBLRegisterPlayerStandIns).
void RBLRegisterGunStandIns();
// The hint cards' fourteen pose models of hands and controllers (also registered by
// RBLRegisterPlayerStandIns).
void RBLRegisterHintStandIns();
