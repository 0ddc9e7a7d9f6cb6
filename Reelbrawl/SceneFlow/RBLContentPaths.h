#pragma once

// Tells the engine where the game keeps what the engine makes or finds for it: the stand-in humanoid
// meshes of the cast and their physics asset, the folder of breakable meshes' fractured twins, and
// the folder short map names resolve into. Part of the game module's start-up.
void RBLRegisterContentPaths();
