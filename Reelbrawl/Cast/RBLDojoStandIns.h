#pragma once

// Stand-in for the dojo trainer's guide material (its arrows and target spheres): an unlit glow of
// Color x Intensity, registered under the path the trainer loads.
void RBLRegisterDojoStandIns();
