// Fuzz target of the service key store ("keys.dat" of the AI cinema's folder), in one game booted
// once. The first byte picks what the rest is:
//   even: the store's plain text, protected with this user's key as the game writes it (so the
//         JSON inside is what is fuzzed);
//   odd:  the file's bytes as they are (header, version, nonce and sealed box).
// Any file must be read or refused without a crash; every key that loads passes the key rule, and
// the keys saved again load back the same.

#include "Cinema/RBLCinemaSubsystem.h"
#include "Cinema/RBLKeyStore.h"

#include "Support/GameTestWorld.h"

#include "World/GameInstance.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include "FuzzJsonTokens.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

RBL_FUZZ_JSON_TOKENS("\"runway\":", "\"kling\":", "\"higgsfield\":", "\"fal\":", "\"key_0123456789abcdef\"",
                     "\"id:secret0123456789\"", "RBLK\x01", "RBLK\x02")

namespace
{
struct FGame
{
    std::unique_ptr<FGameTestWorld> World;
    URBLCinemaSubsystem* Cinema = nullptr;
    std::string Path;

    FGame()
    {
        FGameTestOptions Options;
        Options.ModuleStartups.push_back([] { StaticClass<URBLCinemaSubsystem>(); });
        World = std::make_unique<FGameTestWorld>(Options);
        Cinema = UGameInstance::GetSubsystem<URBLCinemaSubsystem>(World->GetGameInstance());
        Path = FPaths::Combine(Cinema->GetCinemaDir(), "keys.dat");
        FFileUtil::MakeDirectory(Cinema->GetCinemaDir());
    }
};

FGame& Game()
{
    static FGame* Instance = new FGame();
    return *Instance;
}

void Fail(const char* What)
{
    std::fprintf(stderr, "%s\n", What);
    std::abort();
}

void ForgetKeys(URBLCinemaSubsystem& Cinema)
{
    for (std::string& Key : Cinema.Keys)
    {
        RBLWipeString(Key);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0)
    {
        return 0;
    }
    FGame& G = Game();
    const std::string Rest(reinterpret_cast<const char*>(Data + 1), Size - 1);
    std::string File = Rest;
    if ((Data[0] & 1) == 0)
    {
        std::string Blob;
        if (!RBLProtectBytes(Rest, Blob))
        {
            Fail("the key store cannot protect a text");
        }
        File = std::string("RBLK\x01", 5) + Blob;
    }
    FFileUtil::SaveStringToFile(G.Path, File);
    ForgetKeys(*G.Cinema);
    G.Cinema->LoadKeys();
    const auto Loaded = G.Cinema->Keys;
    for (const std::string& Key : Loaded)
    {
        if (!Key.empty() && !RBLIsValidKeyText(Key))
        {
            Fail("a key that breaks the key rule was loaded");
        }
    }
    if (G.Cinema->SaveKeys())
    {
        ForgetKeys(*G.Cinema);
        G.Cinema->LoadKeys();
        if (G.Cinema->Keys != Loaded)
        {
            Fail("the keys saved again do not load back the same");
        }
    }
    ForgetKeys(*G.Cinema);
    return 0;
}
