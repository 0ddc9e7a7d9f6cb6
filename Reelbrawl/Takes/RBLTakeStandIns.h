#pragma once

// Stand-ins for the film's costume assets, registered with the asset registry under the game's
// object paths: the marker-suit and civilian-suit materials worn on the set, the film cloth of the
// costume body and the civilian costume's clothes. The humanoid bodies found in the registry get
// their looks: the stunt body wears the marker suit, the costume and civilian bodies their cloth.
// Registering again replaces the materials with equal ones.
void RBLRegisterTakeStandIns();
