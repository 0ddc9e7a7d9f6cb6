#pragma once

#include <cstddef>

// The cast's clip library: every clip a cast member plays, built from key poses at start-up on the
// stand-in humanoid's skeleton and registered (as a stand-in) under the object path the cast looks
// it up by. The table in RBLCastClips.cpp is the one place the clips' lengths are set, and those
// lengths drive the game: a grab move lasts its clip, a dodge roll its clip, a get-up its clip
// less its start offset (0.9 s on the back, 0.25 s on the front), a hit reaction staggers for
// min(length, 0.45) s, a seized hostage holds still for the taker's grab clip (0.45 s without it).
// The brawlers' strike clips and the armed fighters' move clips last their strike or move, and
// their blows land inside its hit window.
//
// Clips the game has a defined way to do without are left out on purpose, so that those ways are
// what plays: Hit_React_3 and Hit_React_4 (only the clips that load join the hit reactions),
// AS_RBL_Pellix_BodyHit (a body punch plays DoubleOver), AS_RBL_Pellix_ShieldGrab (the taker goes
// straight to his hold loop, the hostage is seized after 0.45 s), AS_RBL_Pellix_HostageSeized (the
// held loop plays), AS_RBL_Pellix_HostageFreed (a freed hostage cowers at once).
struct FRBLCastClip
{
    const char* Path; // object path
    float Length;     // seconds
    bool bLoop;       // authored to loop (the last key runs back into the first)
};

// The rows of the table, and their number.
const FRBLCastClip* RBLGetCastClips(size_t& OutCount);
// The length of the clip at Path (seconds); 0 for a path not in the table.
float RBLGetCastClipLength(const char* Path);
// Builds every clip of the table and registers it under its path (again replaces them).
void RBLRegisterCastClips();
