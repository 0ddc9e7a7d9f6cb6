#pragma once

#include <cstdint>

// What a prop is made of: picks its bullet impact, its break effect and its break sound.
enum class ERBLSurface : uint8_t
{
    Metal,
    Wood,
    Plastic,
    Concrete,
    Glass,
};
