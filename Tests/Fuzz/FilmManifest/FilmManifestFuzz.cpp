// Fuzz target of the film manifest reader ("film.json" of a run's film folder), in one game booted
// once. Any manifest must be opened or refused without a crash; a film that opens answers every
// clip query, and its manifest written again opens to the same clips.

#include "Takes/RBLFilmSubsystem.h"

#include "Support/GameTestWorld.h"

#include "World/GameInstance.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/Paths.h"

#include "FuzzJsonTokens.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

RBL_FUZZ_JSON_TOKENS("\"schema\":", "\"clipCount\":", "\"clips\":[", "\"runKey\":", "\"closed\":", "\"movieReady\":",
                     "\"scene\":", "\"take\":", "\"file\":\"Scene01.rbltake\"",
                     "\"movie\":", "\"rendered\":", "\"../x\"", "\"/etc/passwd\"", "200", "201")

namespace
{
struct FGame
{
    std::unique_ptr<FGameTestWorld> World;
    URBLFilmSubsystem* Film = nullptr;
    std::string Folder;

    FGame()
    {
        FGameTestOptions Options;
        Options.ModuleStartups.push_back([] { StaticClass<URBLFilmSubsystem>(); });
        // The world comes first: the film subsystem is fetched from its game instance, and the
        // folder is built from the subsystem's FilmRoot.
        World = std::make_unique<FGameTestWorld>(Options);
        Film = UGameInstance::GetSubsystem<URBLFilmSubsystem>(World->GetGameInstance());
        Folder = FPaths::Combine(Film->FilmRoot, "Run_fuzz");
        FFileUtil::MakeDirectory(Folder);
        FFileUtil::SaveStringToFile(FPaths::Combine(Film->FilmRoot, "latest.txt"), "Run_fuzz");
    }
};

FGame& Game()
{
    // Created on the first input and never deleted, so booting is paid for once and the game is
    // not torn down at exit.
    static FGame* Instance = new FGame();
    return *Instance;
}

void Fail(const char* What)
{
    std::fprintf(stderr, "%s\n", What);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    FGame& G = Game();
    FFileUtil::SaveStringToFile(FPaths::Combine(G.Folder, "film.json"),
                                std::string(reinterpret_cast<const char*>(Data), Size));
    FFileUtil::SaveStringToFile(FPaths::Combine(G.Film->FilmRoot, "latest.txt"), "Run_fuzz");
    // One subsystem serves all inputs, so the run name and clips of the previous input are
    // cleared; otherwise they could pass for the result of this one.
    G.Film->RunName.clear();
    G.Film->Clips.clear();
    if (!G.Film->OpenLatestFilm())
    {
        return 0;
    }
    const int32_t Count = G.Film->GetClipCount();
    if (Count < 0 || Count > URBLFilmSubsystem::MaxClips)
    {
        Fail("a film opens with more clips than a film holds");
    }
    // Runs one step past both ends: with 3 clips it asks for -1 to 3, so -1 and 3 test the answers
    // to an index out of range.
    for (int32_t Index = -1; Index <= Count; ++Index)
    {
        FRBLFilmClip Clip;
        (void)G.Film->GetClip(Index, Clip);
        (void)G.Film->GetClipMoviePath(Index, false);
        (void)G.Film->GetClipMoviePath(Index, true);
        const std::string Take = G.Film->GetClipTakePath(Index);
        // An empty path is a valid answer. The slash in the prefix keeps a sibling folder whose
        // name merely begins like FilmRoot from matching.
        if (!Take.empty() && Take.rfind(G.Film->FilmRoot + "/", 0) != 0)
        {
            Fail("a clip's take path leaves the film folder");
        }
    }
    (void)G.Film->AllClipsPresent();
    (void)G.Film->FirstUnrenderedScene();
    if (G.Film->WriteManifest())
    {
        // Kept is a copy, taken before Clips is cleared. Without the clearing, an open that left
        // Clips alone would compare equal to itself.
        const std::vector<FJson> Kept = G.Film->Clips;
        G.Film->Clips.clear();
        if (!G.Film->OpenLatestFilm() || G.Film->Clips != Kept)
        {
            Fail("a film's manifest written again does not open to the same clips");
        }
    }
    return 0;
}
