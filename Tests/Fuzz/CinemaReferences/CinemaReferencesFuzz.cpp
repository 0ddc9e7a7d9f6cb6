// Fuzz target of the cinema's reference reader ("references.json" of the references folder). Any
// text must be read or refused without a crash; every picture a reference keeps is a file of the
// references folder itself.

#include "Cinema/RBLCinemaPrompts.h"

#include "Core/FileUtil.h"

#include "FuzzJsonTokens.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

RBL_FUZZ_JSON_TOKENS("\"lead\":{", "\"cast\":{", "\"bystanders\":{", "\"words\":", "\"take\":", "\"one\":", "\"many\":",
                     "\"figure\":", "\"sheet\":", "\"face\":", "\"lead_face.png\"", "\"cast_figure.png\"",
                     "\"../lead_face.png\"", "\"/etc/passwd\"", "\"sub/lead_face.png\"")

namespace
{
const std::string& Folder()
{
    // Built on the first call and kept for the whole run. The process id in the name keeps
    // parallel runs apart.
    static const std::string Made = []
    {
        const std::string Path = "/tmp/rbl-fuzz-references-" + std::to_string(getpid());
        FFileUtil::MakeDirectory(Path + "/sub");
        // The picture in "sub" really exists, so a reference to it must be refused for its place
        // and not because the file is missing.
        for (const char* Name : {"lead_face.png", "lead_figure.png", "cast_figure.png", "sub/lead_face.png"})
        {
            FFileUtil::SaveStringToFile(Path + "/" + Name, "png");
        }
        return Path;
    }();
    return Made;
}

void CheckPicture(const std::string& Path)
{
    // An empty path means no picture and passes. Otherwise the path must start with the folder and
    // its slash, hold no further slash after that, and exist: "sub/lead_face.png" passes the first
    // test and fails the second.
    if (!Path.empty() && (Path.rfind(Folder() + "/", 0) != 0 ||
                          Path.find('/', Folder().size() + 1) != std::string::npos || !FFileUtil::FileExists(Path)))
    {
        std::fprintf(stderr, "a reference keeps a picture outside its folder: %s\n", Path.c_str());
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    FRBLCinemaReferences Refs;
    // Refused text ends the run here; Refs is checked after a successful parse.
    if (!RBLParseCinemaReferences(std::string(reinterpret_cast<const char*>(Data), Size), Folder(), Refs))
    {
        return 0;
    }
    for (const FRBLCinemaReference* Ref : {&Refs.Lead, &Refs.Cast, &Refs.Bystanders})
    {
        CheckPicture(Ref->figure);
        CheckPicture(Ref->sheet);
        CheckPicture(Ref->face);
    }
    return 0;
}
