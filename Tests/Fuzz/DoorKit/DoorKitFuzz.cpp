// Fuzz target of the door kit reader ("RBL/Data/DoorKit.json"). Any text must be read or refused
// without a crash; every door that reads has a leaf, a finite size and object paths inside the
// content ("/Game/...", no "..").

#include "SetPieces/RBLDoorKit.h"

#include "FuzzJsonTokens.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

RBL_FUZZ_JSON_TOKENS("\"doors\":{", "\"leaf\":", "\"leaf_b\":", "\"width\":", "\"height\":", "\"columns\":",
                     "\"glass\":[0.1,0.9,0.2,0.8]", "\"pieces\":[", "\"/Game/RBL/Meshes/Doors/SM_Leaf.SM_Leaf\"",
                     "\"/Game/../x\"", "\"/Engine/BasicShapes/Cube\"", "1e30", "NaN")

namespace
{
bool IsContentPath(const std::string& Path)
{
    return Path.empty() || (Path.rfind("/Game/", 0) == 0 && Path.find("..") == std::string::npos);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const auto Kit = RBLParseDoorKit(std::string_view(reinterpret_cast<const char*>(Data), Size));
    for (const auto& [Name, Door] : Kit)
    {
        bool bPiecesGood = true;
        for (const std::string& Piece : Door.Pieces)
        {
            bPiecesGood = bPiecesGood && IsContentPath(Piece);
        }
        if (Door.Leaf.empty() || !IsContentPath(Door.Leaf) || !IsContentPath(Door.LeafB) || !bPiecesGood ||
            !std::isfinite(Door.Width) || !std::isfinite(Door.Height))
        {
            std::fprintf(stderr, "door '%s' reads with a bad leaf, path or size\n", Name.c_str());
            std::abort();
        }
    }
    return 0;
}
