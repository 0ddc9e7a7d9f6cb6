// Fuzz target of the run file and the studio profile readers, in one game booted once. The first
// byte picks the file the rest is written to:
//   even: "run.json" of the latest run: CONTINUE must be offered exactly when continuing works,
//         and a run that loads must save a file that loads to the same run;
//   odd:  the studio profile: a profile that loads must save a profile that loads to the same.
// Damaged files are kept aside by the readers; their copies are removed after each input.

#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLStudioSubsystem.h"

#include "Support/GameTestWorld.h"

#include "World/GameInstance.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// Writes each input to disk as a save file and drives the game's own subsystems to load it, so the
// real file paths are exercised. The first accepted call boots a game whose two subsystems and
// saved folder are shared by later inputs. Each branch therefore ends by clearing what its load
// left behind, in memory and on disk. When a load succeeds, the state is written over the input
// file and loaded again, and the two written texts are compared.
extern "C" const char* const* RBLFuzzTokens(std::size_t* OutCount)
{
    static const char* const Tokens[] = {"{",
                                         "}",
                                         "[",
                                         "]",
                                         ",",
                                         ":",
                                         "\"",
                                         "true",
                                         "false",
                                         "null",
                                         "2147483647",
                                         "-2147483648",
                                         "1e12",
                                         "\"ended\":",
                                         "\"location\":",
                                         "\"editsLeft\":",
                                         "\"items\":[",
                                         "\"verbsSpent\":{",
                                         "\"score\":{",
                                         "\"bests\":{",
                                         "\"upgrades\":{",
                                         "\"points\":",
                                         "\"runsCompleted\":",
                                         "\"heat\":"};
    *OutCount = sizeof(Tokens) / sizeof(Tokens[0]);
    return Tokens;
}

namespace
{
struct FGame
{
    std::unique_ptr<FGameTestWorld> World;
    // Run and Studio are borrowed from the game instance, so they are good only while World lives.
    URBLRunSubsystem* Run = nullptr;
    URBLStudioSubsystem* Studio = nullptr;
    std::string Saved;

    FGame()
    {
        FGameTestOptions Options;
        // Names both classes during module startup, ahead of the GetSubsystem calls below that
        // fetch them.
        Options.ModuleStartups.push_back(
            []
            {
                StaticClass<URBLStudioSubsystem>();
                StaticClass<URBLRunSubsystem>();
            });
        World = std::make_unique<FGameTestWorld>(Options);
        Run = UGameInstance::GetSubsystem<URBLRunSubsystem>(World->GetGameInstance());
        Studio = UGameInstance::GetSubsystem<URBLStudioSubsystem>(World->GetGameInstance());
        Saved = FPaths::ProjectSavedDir();
    }
};

FGame& Game()
{
    static FGame* Instance = new FGame();
    return *Instance;
}

// Aborts, so it does not return to the caller and the cleanup at the end of an input is not
// reached: the files of a failing input stay on disk.
void Fail(const char* What)
{
    std::fprintf(stderr, "%s\n", What);
    std::abort();
}

void DropDamagedCopies(const std::string& Folder)
{
    for (const std::string& Name : FFileUtil::ListFiles(Folder))
    {
        // Matches the mark anywhere in the name: "run.json.damaged-1" would go, "run.json" stays.
        if (Name.find(".damaged-") != std::string::npos)
        {
            FFileUtil::Delete(Folder + "/" + Name);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // Without a first byte there is no branch to pick, and Size - 1 would wrap round to a huge
    // length.
    if (Size == 0)
    {
        return 0;
    }
    FGame& G = Game();
    const std::string Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
    if ((Data[0] & 1) == 0)
    {
        const std::string Folder = G.Saved + "/Runs/fuzz";
        FFileUtil::MakeDirectory(Folder);
        // Points the latest run at the folder written here; the name has to match the one given to
        // LoadRun below.
        FFileUtil::SaveStringToFile(G.Saved + "/Runs/latest.txt", "fuzz");
        FFileUtil::SaveStringToFile(Folder + "/run.json", Text);
        // The offer and the summary are both taken before ContinueLatestRun, so they speak of the
        // file as it was just written.
        const bool bOffered = G.Run->HasUnfinishedRun();
        const std::string Summary = G.Run->GetLatestRunSummary();
        // Fails both ways: an offer that does not work, and a run that continues without having
        // been offered.
        if (G.Run->ContinueLatestRun() != bOffered)
        {
            Fail("CONTINUE is offered other than when continuing works");
        }
        // Asked whatever the answer above was, so a run that loads is checked even when it is not
        // offered for continuing.
        if (G.Run->LoadRun("fuzz"))
        {
            if (Summary.empty())
            {
                Fail("a run that loads has no summary");
            }
            const std::string First = G.Run->MakeRunJson();
            FFileUtil::SaveStringToFile(Folder + "/run.json", First);
            // Loads the file just written over the input, so the comparison is between two written
            // forms and the input's own layout does not matter.
            if (!G.Run->LoadRun("fuzz") || G.Run->MakeRunJson() != First)
            {
                Fail("a saved run does not load back to itself");
            }
        }
        // The subsystem is shared, so a run loaded here must not still be active when the next
        // input starts.
        G.Run->active = false;
        DropDamagedCopies(Folder);
    }
    else
    {
        const std::string Path = G.Studio->GetProfilePath();
        FFileUtil::MakeDirectory(FPaths::GetPath(Path));
        FFileUtil::SaveStringToFile(Path, Text);
        if (G.Studio->Load())
        {
            const std::string First = G.Studio->MakeProfileJson();
            FFileUtil::SaveStringToFile(Path, First);
            if (!G.Studio->Load() || G.Studio->MakeProfileJson() != First)
            {
                Fail("a saved profile does not load back to itself");
            }
        }
        // The notice itself is not needed; it is taken so that it does not wait in the shared
        // subsystem for the next input.
        G.Studio->PopLoadNotice();
        DropDamagedCopies(FPaths::GetPath(Path));
    }
    return 0;
}
