#pragma once

// Stand-ins for the cast's meshes and materials (the stunt suit on the stand-in humanoid, the
// bystanders' suit, the cut flesh, the quadcopter and its rotor), registered under the object
// paths the cast loads; registering again replaces them with equal ones. The clips are
// RBLRegisterCastClips's, registered first: the stunt body's gun hand is fitted to the aim clip.
void RBLRegisterCastStandIns();
