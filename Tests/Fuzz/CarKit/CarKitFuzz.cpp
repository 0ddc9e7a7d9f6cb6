// Fuzz target of the car kit reader ("RBL/Data/CarKit.json"). Any text must be read or refused
// without a crash; every car that reads has four finite wheels and a wheel radius of at least 10.

#include "Cast/RBLCarKit.h"

#include "FuzzJsonTokens.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

RBL_FUZZ_JSON_TOKENS("\"cars\":{", "\"Sedan\":{", "\"SEDAN\":{", "\"wheels\":[", "[0,0,0]", "[1e39,0,0]",
                     "\"wheelRadius\":", "-5", "1e300")

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    FRBLCarKitTable Kit;
    RBLParseCarKit(std::string_view(reinterpret_cast<const char*>(Data), Size), Kit);
    for (const auto& [Model, Car] : Kit)
    {
        bool bFinite = std::isfinite(Car.WheelRadius) && Car.WheelRadius >= 10.f;
        for (const FVector& Wheel : Car.Wheels)
        {
            bFinite = bFinite && std::isfinite(Wheel.X) && std::isfinite(Wheel.Y) && std::isfinite(Wheel.Z);
        }
        if (!bFinite)
        {
            std::fprintf(stderr, "car '%s' reads with a wheel that is not finite or too small\n", Model.c_str());
            std::abort();
        }
        (void)RBLIsCarModelName(Model);
    }
    return 0;
}
