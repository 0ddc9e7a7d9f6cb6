#pragma once

// Start-up of the world module: registers the engine classes that map files name (actors,
// components), the enums their properties use and the basic shapes. Programs and the test fixture
// call it before the engine starts; later calls do nothing.
struct FWorldModule
{
    static void Startup();
};
