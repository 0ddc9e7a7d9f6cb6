#pragma once

#include "World/Object.h"

// Base of every texture. The render module's textures and render targets derive from it.
class UTexture : public UObject
{
public:
    using Super = UObject;

    // Colour data is sRGB-encoded.
    bool SRGB = true;
};
