#pragma once

// Stand-ins for the content the glass, props, doors and entrances name, registered with the asset
// registry under the game's object paths (RBLSetPieceAssets): the glass shard and the pane's edge
// frame, the flat, menu-floor and wood materials, the props table, the break sounds, the cue's
// footsteps, the impact and break effects by surface, the door kit's meshes, and the fractured twins
// of every breakable mesh the kit and the props table name. Registering again replaces them with
// equal ones.
void RBLRegisterSetPieceContent();

// The door kit's leaf and break-piece meshes and their paints (one part of the above).
void RBLRegisterDoorKitContent();
