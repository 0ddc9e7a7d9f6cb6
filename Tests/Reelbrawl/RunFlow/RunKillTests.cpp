// A run played by child processes that are killed (SIGKILL) at random moments and continued each
// time: every continue picks the run up at its last saved step, nothing booked is lost or booked
// twice, and the run always reaches its end.
#include "RunFlowDriver.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"

#include "Locations/RBLPlanGeneration.h"
#include "Runs/RBLMenuPage.h"
#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLRunWrap.h"
#include "Runs/RBLStudioSubsystem.h"
#include "Takes/RBLFilmSubsystem.h"

#include "Support/PrivateGameFolders.h"

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr const char* ChildVariable = "RBL_RUN_FLOW_CHILD"; // the parent's saved-data folder
constexpr int32_t KillSeed = 515151;
constexpr int32_t Kills = 10;

// What a killed child left on disk.
struct FSavedRun
{
    bool bValid = false;
    std::string Id;
    int32_t Location = 0;
    int32_t Setup = 0;
    int32_t DraftPicks = 0;
    int32_t Setups = 0;    // setups booked
    int32_t Locations = 0; // locations cleared
    bool bEnded = false;
};

FSavedRun ReadSavedRun(const std::string& SavedDir)
{
    FSavedRun Out;
    std::string Id = RunFlowRead(SavedDir + "/Runs/latest.txt");
    Id = FStringUtil::Trim(Id);
    FJson Root;
    if (Id.empty() || !FJsonUtil::ParseObject(RunFlowRead(SavedDir + "/Runs/" + Id + "/run.json"), Root))
    {
        return Out;
    }
    Out.bValid = true;
    Out.Id = Id;
    Out.Location = FJsonUtil::GetIntField(Root, "location", -1);
    Out.Setup = FJsonUtil::GetIntField(Root, "setup", -1);
    Out.DraftPicks = FJsonUtil::GetIntField(Root, "draftPicks", -1);
    Out.bEnded = FJsonUtil::GetBoolField(Root, "ended", false);
    if (const FJson* Score = FJsonUtil::GetObjectField(Root, "score"))
    {
        Out.Setups = FJsonUtil::GetIntField(*Score, "setups", -1);
        Out.Locations = FJsonUtil::GetIntField(*Score, "locations", -1);
    }
    return Out;
}

// The child: continues the latest run from the main menu (or starts one there) and plays it to its
// end, saying where it picked the run up.
TEST(RunFlowChild, PlaysTheLatestRunOn)
{
    const char* Parent = std::getenv(ChildVariable);
    if (!Parent || !*Parent)
    {
        GTEST_SKIP() << "started by RunKill only";
    }
    const std::string SavedDir = Parent;
    FRunFlowGame Game(std::string(),
                      [SavedDir]
                      {
                          setenv("RBL_SAVED_DIR", (SavedDir + "/Saved").c_str(), 1);
                          setenv("RBL_CONFIG_DIR", (SavedDir + "/Config").c_str(), 1);
                      });
    ASSERT_TRUE(Game.OpenMainMenu());
    URBLRunSubsystem* Run = Game.Run();
    if (Run->HasUnfinishedRun())
    {
        // CONTINUE RUN, pressed on the main menu.
        ASSERT_TRUE(Game.PressButton(RBLButtonId::ContinueRun)) << Game.LastFailure;
    }
    else if (ReadSavedRun(SavedDir + "/Saved").bValid)
    {
        // The run ended in an earlier child: CONTINUE is not offered.
        const ARBLButton* Continue = Game.FindButton(RBLButtonId::ContinueRun);
        ASSERT_NE(Continue, nullptr);
        EXPECT_FALSE(Continue->bEnabled);
        std::printf("ENDED\n");
        std::fflush(stdout);
        return;
    }
    else
    {
        ASSERT_TRUE(Game.StartSeededRunFromMenu(KillSeed)) << Game.LastFailure;
    }
    // Where the first location level picked the run up.
    for (int32_t Frame = 0; Frame < 600; ++Frame)
    {
        Game.World().Step(1);
        const ARBLGameMode* Mode = Game.Mode();
        if (Mode && Mode->bGeneratedLevel && Mode->bSceneStarted)
        {
            std::printf("RESUMED location=%d setup=%d setups=%d state=%d\n", Mode->Plan.location, Mode->CurrentSetup,
                        static_cast<int32_t>(Mode->Plan.setups.size()), Mode->RunWrapState);
            std::fflush(stdout);
            break;
        }
    }
    ASSERT_TRUE(Game.PlayToEnd(120000)) << Game.LastFailure << "; soft-locked at location " << Run->location
                                        << " setup " << Run->setup;
    std::printf("ENDED\n");
    std::fflush(stdout);
}

TEST(RunKill, AKilledRunContinuesFromItsLastSavedStep)
{
    FPrivateGameFolders Folders;
    ASSERT_FALSE(Folders.GetDir().empty());
    setenv(ChildVariable, Folders.GetDir().c_str(), 1);
    const std::string SavedDir = Folders.GetSavedDir();
    // A killed child leaves its own temporary folder behind: inside this one, removed at the end.
    const char* OldTmp = std::getenv("TMPDIR");
    const std::string KeptTmp = OldTmp ? OldTmp : "";
    const std::string ChildTmp = Folders.GetDir() + "/Tmp";
    FFileUtil::MakeDirectory(ChildTmp, true);
    setenv("TMPDIR", ChildTmp.c_str(), 1);

    FChildProcessParams Params;
    Params.Program = "/proc/self/exe";
    Params.Args = {"--gtest_filter=RunFlowChild.PlaysTheLatestRunOn"};
    // The kills are spread over the run: round i waits until the run has booked Targets[i]
    // setups, then plays on for a random moment.
    std::mt19937 Random(20261228);
    std::uniform_int_distribution<int32_t> Delay(0, 1500); // ms
    std::uniform_int_distribution<int32_t> Booked(0, 15);
    std::vector<int32_t> Targets; // ascending
    for (int32_t Round = 0; Round < Kills; ++Round)
    {
        Targets.push_back(Booked(Random));
    }
    std::sort(Targets.begin(), Targets.end());

    FSavedRun Before;
    int32_t Resumes = 0;
    for (int32_t Round = 0; Round <= Kills; ++Round)
    {
        SCOPED_TRACE(FStringUtil::Printf("round %d", Round));
        FChildProcess Child;
        ASSERT_TRUE(Child.Launch(Params)) << Child.GetError();
        bool bResumed = false;
        bool bReached = false;
        auto Resumed = std::chrono::steady_clock::now();
        const auto Deadline = Resumed + std::chrono::seconds(Round == Kills ? 600 : 300);
        const int32_t PlayMs = Delay(Random);
        while (Child.IsRunning() && std::chrono::steady_clock::now() < Deadline)
        {
            if (!bResumed && FStringUtil::Contains(Child.GetOutput(), "RESUMED"))
            {
                bResumed = true;
                Resumed = std::chrono::steady_clock::now();
            }
            if (Round < Kills && bResumed && !bReached && ReadSavedRun(SavedDir).Setups >= Targets[Round])
            {
                bReached = true;
                Resumed = std::chrono::steady_clock::now();
            }
            if (bReached && std::chrono::steady_clock::now() - Resumed > std::chrono::milliseconds(PlayMs))
            {
                Child.Kill();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::string Output = Child.GetOutput();
        if (Child.IsRunning())
        {
            Child.Kill();
            FAIL() << "the child hung:\n" << Output.substr(Output.size() > 4000 ? Output.size() - 4000 : 0);
        }

        // The child picked the run up where the last one left it.
        const size_t At = Output.find("RESUMED");
        if (Before.bValid && At != std::string::npos)
        {
            ++Resumes;
            int32_t Location = -1, Setup = -1, Setups = 0, State = -1;
            ASSERT_EQ(std::sscanf(Output.c_str() + At, "RESUMED location=%d setup=%d setups=%d state=%d", &Location,
                                  &Setup, &Setups, &State),
                      4);
            if (Before.Setup < Setups)
            {
                EXPECT_EQ(Location, Before.Location);
                EXPECT_EQ(Setup, Before.Setup);
                EXPECT_EQ(State, static_cast<int32_t>(ERBLRunWrap::None));
            }
            else if (Before.DraftPicks > 0 || Before.Locations <= Before.Location)
            {
                // Stopped in the draft (or before the clearing was booked): the draft again.
                EXPECT_EQ(Location, Before.Location);
                EXPECT_EQ(Setup, Setups - 1);
                EXPECT_EQ(State, static_cast<int32_t>(ERBLRunWrap::LocationCleared));
            }
            else if (Before.Location < 4)
            {
                // Stopped after the last pick: on to the next location.
                EXPECT_EQ(Location, Before.Location + 1);
                EXPECT_EQ(Setup, 0);
                EXPECT_EQ(State, static_cast<int32_t>(ERBLRunWrap::None));
            }
            else
            {
                EXPECT_EQ(State, static_cast<int32_t>(ERBLRunWrap::RunOver));
            }
        }
        const FSavedRun After = ReadSavedRun(SavedDir);
        if (Before.bValid)
        {
            // A kill never takes back what was saved.
            ASSERT_TRUE(After.bValid) << "the run file is gone or broken after round " << Round;
            EXPECT_EQ(After.Id, Before.Id);
            EXPECT_GE(After.Setups, Before.Setups);
            EXPECT_GE(After.Locations, Before.Locations);
            EXPECT_GE(After.Location, Before.Location);
        }
        if (Round == Kills)
        {
            int32_t Code = -1;
            ASSERT_TRUE(Child.GetReturnCode(Code));
            EXPECT_EQ(Code, 0) << Output.substr(Output.size() > 4000 ? Output.size() - 4000 : 0);
            EXPECT_TRUE(FStringUtil::Contains(Output, "ENDED"));
        }
        Before = After;
    }
    unsetenv(ChildVariable);
    if (OldTmp)
    {
        setenv("TMPDIR", KeptTmp.c_str(), 1);
    }
    else
    {
        unsetenv("TMPDIR");
    }
    EXPECT_EQ(Resumes, Kills) << "every child after the first picked the run up";

    // The run ended completed, every setup of its five locations booked exactly once.
    ASSERT_TRUE(Before.bValid);
    EXPECT_TRUE(Before.bEnded);
    EXPECT_EQ(Before.Locations, 5);
    FRunFlowGame Check(std::string(),
                       [&Folders]
                       {
                           setenv("RBL_SAVED_DIR", Folders.GetSavedDir().c_str(), 1);
                           setenv("RBL_CONFIG_DIR", (Folders.GetDir() + "/Config").c_str(), 1);
                       });
    URBLRunSubsystem* Run = Check.Run();
    ASSERT_TRUE(Run->LoadRun(Before.Id));
    int32_t Setups = 0;
    for (int32_t Location = 0; Location < 5; ++Location)
    {
        FRBLLocationPlan Plan;
        RBLGeneratePlan(Plan, Run->GetLocationParams(Location));
        Setups += static_cast<int32_t>(Plan.setups.size());
    }
    EXPECT_EQ(Before.Setups, Setups);
    EXPECT_TRUE(Run->completed);
    EXPECT_EQ(Check.Studio()->runsStarted, 1);
    EXPECT_EQ(Check.Studio()->runsCompleted, 1);
}
} // namespace
