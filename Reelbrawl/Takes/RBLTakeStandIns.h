#pragma once

// Stand-ins for the film's costume assets, registered with the asset registry under the game's
// object paths: the film cloth of the costume body and the civilian costume's clothes, which the
// costume and civilian bodies found in the registry then wear. Registering again replaces the
// materials with equal ones.
void RBLRegisterTakeStandIns();
