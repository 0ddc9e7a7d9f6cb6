#pragma once

#include <string>

// The surface shaders of the sign materials, registered with the renderer's material shader
// registry under their material's object path, and the base materials that use them.

// The plate look: fill gradient, border, corner radius, lead accent bar, corner ticks, outer
// shadow, hover and press glow, switch, fill bar and the icon cell of the atlas.
const std::string& RBLSignPlateSurface();
// The timeline bar: plate body, four lanes from the "Lanes" texture, second ruler from "Info",
// playhead (fill), hover mark (progress), hover and press glow.
const std::string& RBLSignTimelineSurface();

// Registers the shaders and makes the materials (replacing earlier ones).
void RBLRegisterSignMaterials();
