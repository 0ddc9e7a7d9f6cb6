#pragma once

// Stand-ins for the content a car names, registered with the asset registry under the car kit's paths
// (RBLCarKit.h): for the models Sedan, Suv and Hatch a whole-car mesh, a body shell, the body panels,
// the panes and a wheel, all modelled in the car's frame from boxes and cylinders with their real
// bounds; the fractured twins of the doors, hood and trunk (the bumpers have none and fly off whole);
// the plain car's mesh; six paints, the detail and burnt materials and the shadow; the drift and
// crash sounds. The Hatch is a three-door car: it has no rear doors, so its rear side windows belong
// to no panel. Registering again replaces them with equal ones.
void RBLRegisterCarStandIns();
