#pragma once

#include "World/Object.h"

// Base of every texture. The render module's textures and render targets derive from it.
class UTexture : public UObject
{
public:
    using Super = UObject;

    // Pixels; 0 for a texture without a surface.
    virtual float GetSurfaceWidth() const { return 0.f; }
    virtual float GetSurfaceHeight() const { return 0.f; }

    // Colour data is sRGB-encoded.
    bool SRGB = true;
};
