/*
 * Boots a headless game for a test and gives access to its run and studio subsystems and its saved
 * files. The constructor queues a startup step that the boot runs, so a test's own files are in
 * place before the subsystems read them. The read and write helpers work on full paths and need no
 * game object.
 */
#include "RunsTestGame.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "World/GameInstance.h"

FRunsTestGame::FRunsTestGame(const std::string& CommandLine,
                             const std::function<void(const std::string& SavedDir)>& BeforeBoot)
{
    FGameTestOptions Options;
    Options.CommandLine = CommandLine;
    Options.ModuleStartups.push_back(
        [BeforeBoot]
        {
            StaticClass<URBLStudioSubsystem>();
            StaticClass<URBLRunSubsystem>();
            if (BeforeBoot)
            {
                BeforeBoot(FPaths::ProjectSavedDir());
            }
        });
    // Building the world boots the game, so the startup step has to be in Options by now.
    Game = std::make_unique<FGameTestWorld>(Options);
}

URBLRunSubsystem* FRunsTestGame::Run() const
{
    return UGameInstance::GetSubsystem<URBLRunSubsystem>(Game->GetGameInstance());
}

URBLStudioSubsystem* FRunsTestGame::Studio() const
{
    return UGameInstance::GetSubsystem<URBLStudioSubsystem>(Game->GetGameInstance());
}

std::string FRunsTestGame::SavedDir() const
{
    return Game->GetTempDir() + "/Saved";
}

std::string RunsTestRead(const std::string& Path)
{
    std::string Text;
    FFileUtil::LoadFileToString(Path, Text);
    return Text;
}

std::string RunsTestFixture(const std::string& Name)
{
    return RunsTestRead(std::string(RBL_TEST_DIR) + "/Fixtures/" + Name);
}

void RunsTestWrite(const std::string& Path, const std::string& Text)
{
    FFileUtil::MakeDirectory(FPaths::GetPath(Path), true);
    FFileUtil::SaveStringToFile(Path, Text);
}
