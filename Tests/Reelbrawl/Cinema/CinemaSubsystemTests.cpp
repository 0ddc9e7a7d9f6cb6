// The cinema subsystem: its settings, choices, folder, the key check before a film is queued, key
// tests, and its pump on the core ticker in a running game.
#include "CinemaTestEnv.h"
#include "World/MapData.h"

#include "Cinema/RBLCinemaJobRunner.h"

#include "Core/FileUtil.h"
#include "Core/Ticker.h"
#include "Core/UserSettings.h"
#include "Support/GameTestWorld.h"

#include <gtest/gtest.h>

namespace
{
// Replaces the whole settings file with one section holding the given lines, each of which ends in
// a line break. The tests call it after the environment is built and before Boot, so the values
// are there when the subsystem starts.
void WriteSettings(const FCinemaTestEnv& Env, const std::string& Lines)
{
    FFileUtil::SaveStringToFile(Env.Config() + "/GameUserSettings.ini", "[RBL.Cinema]\n" + Lines);
}
} // namespace

TEST(CinemaSubsystem, DefaultsWithoutSettings)
{
    FCinemaTestEnv Env;
    URBLCinemaSubsystem* Cinema = Env.Boot();
    EXPECT_EQ(Cinema->Service, ERBLCinemaService::HiggsfieldReal);
    EXPECT_EQ(Cinema->Style, 0);
    EXPECT_EQ(Cinema->Height, 720);
    EXPECT_EQ(Cinema->PromptChars, 0);
    EXPECT_TRUE(Cinema->Models[0].empty());
    EXPECT_FALSE(Cinema->bMock);
    EXPECT_EQ(Cinema->GetCinemaDir(), Env.Saved() + "/AICinema");
    ASSERT_TRUE(Cinema->JobRunner);
    EXPECT_EQ(Cinema->JobRunner->JobsFolder, Env.Saved() + "/AICinema/Jobs");
    EXPECT_EQ(Cinema->JobRunner->EncoderPath, "ffmpeg");
    EXPECT_STREQ(Cinema->GetShowInFolderLabel(), "SHOW IN FOLDER");
    // Nothing has been filmed yet in this fresh environment, so there is no film to show and the
    // call reports failure.
    EXPECT_FALSE(Cinema->ShowInFolder());
}

TEST(CinemaSubsystem, SettingsTable)
{
    struct FCase
    {
        const char* Lines;
        ERBLCinemaService Service;
        int32_t Style;
        int32_t Height;
        int32_t PromptChars;
    };
    // Provider names match in any letter case, while unknown ones and "mock" fall back to
    // HiggsfieldReal. Style is clamped to the looks of the chosen service: 7 becomes 5 for Runway
    // but stays 7 for Higgsfield, and -3 becomes 0. A height of 1440 is not clamped to 1080 but
    // replaced by the default 720. PromptChars of zero or less means 0, and a positive value is
    // held between 200 and 20000, so 50 becomes 200 and 777 stays.
    const FCase Cases[] = {
        {"Provider=FAL\n", ERBLCinemaService::Fal, 0, 720, 0},
        {"Provider=mock\n", ERBLCinemaService::HiggsfieldReal, 0, 720, 0},
        {"Provider=veo\n", ERBLCinemaService::HiggsfieldReal, 0, 720, 0},
        {"Provider=runway\nStyle=7\n", ERBLCinemaService::Runway, 5, 720, 0},
        {"Provider=higgsfield\nStyle=7\n", ERBLCinemaService::Higgsfield, 7, 720, 0},
        {"Style=-3\nHeight=1440\n", ERBLCinemaService::HiggsfieldReal, 0, 720, 0},
        {"Height=480\nPromptChars=50\n", ERBLCinemaService::HiggsfieldReal, 0, 480, 200},
        {"Height=1080\nPromptChars=150000\n", ERBLCinemaService::HiggsfieldReal, 0, 1080, 20000},
        {"PromptChars=-5\n", ERBLCinemaService::HiggsfieldReal, 0, 720, 0},
        {"PromptChars=777\n", ERBLCinemaService::HiggsfieldReal, 0, 720, 777},
    };
    for (const FCase& C : Cases)
    {
        // A new environment for each row keeps the settings of one case out of the next.
        FCinemaTestEnv Env;
        WriteSettings(Env, C.Lines);
        URBLCinemaSubsystem* Cinema = Env.Boot();
        EXPECT_EQ(Cinema->Service, C.Service) << C.Lines;
        EXPECT_EQ(Cinema->Style, C.Style) << C.Lines;
        EXPECT_EQ(Cinema->Height, C.Height) << C.Lines;
        EXPECT_EQ(Cinema->PromptChars, C.PromptChars) << C.Lines;
    }
    FCinemaTestEnv Env;
    WriteSettings(Env, "FalLucyModel=decart/lucy\nClipHostUrl=https://clips.example/up\n");
    URBLCinemaSubsystem* Cinema = Env.Boot();
    // The model setting has a name of its own in the file but ends up in a numbered slot, here
    // slot 5.
    EXPECT_EQ(Cinema->Models[5], "decart/lucy");
    EXPECT_EQ(Cinema->ClipHostUrl, "https://clips.example/up");
}

TEST(CinemaSubsystem, ChoicesAreSaved)
{
    FCinemaTestEnv Env;
    WriteSettings(Env, "Provider=fal-lucy\n");
    URBLCinemaSubsystem* Cinema = Env.Boot();
    // The order walked here is fal-lucy, Runway, one more service, Higgsfield and then
    // HiggsfieldReal.
    Cinema->CycleService();
    EXPECT_EQ(Cinema->Service, ERBLCinemaService::Runway);
    Cinema->CycleService();
    Cinema->CycleService();
    EXPECT_EQ(Cinema->Service, ERBLCinemaService::Higgsfield);
    // Style 7 is valid for Higgsfield but beyond the last look of HiggsfieldReal, so changing the
    // service has to pull it back to 5. The next CycleLook then wraps from 5 to 0.
    Cinema->Style = 7;
    Cinema->CycleService();
    EXPECT_EQ(Cinema->Service, ERBLCinemaService::HiggsfieldReal);
    EXPECT_EQ(Cinema->Style, 5);
    Cinema->CycleLook();
    EXPECT_EQ(Cinema->Style, 0);
    // The heights go round as 480, 720, 1080, so the step from the largest leads back to the
    // smallest.
    Cinema->Height = 1080;
    Cinema->CycleHeight();
    EXPECT_EQ(Cinema->Height, 480);
    Cinema->CycleHeight();
    EXPECT_EQ(Cinema->Height, 720);

    // After the reset the values are asked for afresh by key, so the checks look at what the
    // cycling stored and not at the subsystem's own fields.
    FUserSettings::Reset();
    std::string Provider;
    // -1 differs from both expected numbers, so a lookup that fills in nothing makes the checks
    // below fail even though its result is not tested.
    int32_t Style = -1, Height = -1;
    ASSERT_TRUE(FUserSettings::Get().GetString("RBL.Cinema", "Provider", Provider));
    FUserSettings::Get().GetInt("RBL.Cinema", "Style", Style);
    FUserSettings::Get().GetInt("RBL.Cinema", "Height", Height);
    EXPECT_EQ(Provider, "higgsfield-real");
    EXPECT_EQ(Style, 0);
    EXPECT_EQ(Height, 720);
    EXPECT_EQ(Env.Boot()->Service, ERBLCinemaService::HiggsfieldReal);
}

TEST(CinemaSubsystem, CinemaFolderIsOnePlainName)
{
    FCinemaTestEnv Env;
    EXPECT_EQ(Env.Boot("-RBLCinemaDir=MyCinema")->GetCinemaDir(), Env.Saved() + "/MyCinema");
    // The test-film switch moves the work to a folder of its own, apart from the normal AICinema
    // one.
    EXPECT_EQ(Env.Boot("-RBLTestFilm")->GetCinemaDir(), Env.Saved() + "/AICinemaTests");
    // These values are not plain folder names: a step up, a nested path, an absolute path and a
    // pair of quotes. With such a value PasteKey must fail and say why, not store the key
    // somewhere else.
    for (const char* Bad : {"-RBLCinemaDir=..", "-RBLCinemaDir=a/b", "-RBLCinemaDir=/etc", "-RBLCinemaDir=\"\""})
    {
        URBLCinemaSubsystem* Cinema = Env.Boot(Bad);
        EXPECT_EQ(Cinema->GetCinemaDir(), "") << Bad;
        std::string Message;
        EXPECT_FALSE(Cinema->PasteKey(0, "key_RUNWAY_0123456789abcdef", Message) &&
                     Message.find("saved on this computer") != std::string::npos)
            << Bad;
    }
    // The search covers the whole test root and not just Saved, because a name such as ".." could
    // have put the key file one level higher.
    for (const std::string& Path : CinemaListFilesDeep(Env.Root()))
    {
        EXPECT_EQ(Path.find("keys.dat"), std::string::npos) << Path;
    }
}

TEST(CinemaSubsystem, SendFilmAsksForTheKeyFirst)
{
    FCinemaTestEnv Env;
    URBLCinemaSubsystem* Cinema = Env.Boot();
    Cinema->Service = ERBLCinemaService::Runway;
    std::string Message;
    // No movie was written at this path, yet the message is about the key: the key check comes
    // before anything that needs the movie.
    EXPECT_FALSE(Cinema->SendScene(Env.Saved() + "/Movies/A.mp4", "A", Message));
    EXPECT_EQ(Message, "no Runway key");
    EXPECT_EQ(Cinema->CheckServiceKey(), "no Runway key");
    EXPECT_TRUE(Cinema->JobRunner->Jobs.empty());

    // A key test reports through KeyMessage instead of a return value. Key 0 is Runway's here, and
    // with no key stored the answer is the same text as for sending.
    Cinema->TestKey(0);
    EXPECT_EQ(Cinema->KeyMessage, "no Runway key");
    FCinemaTestEnv Mocked;
    URBLCinemaSubsystem* Mock = Mocked.Boot("-RBLCinemaMock");
    Mock->TestKey(6);
    EXPECT_EQ(Mock->KeyMessage, "MOCK: stand-in: nothing is sent anywhere");
}

TEST(CinemaSubsystem, PumpsOnTheCoreTickerInAGame)
{
    FGameTestOptions Options;
    Options.CommandLine = "-RBLCinemaMock";
    // Touches the subsystem's class while the modules start, ahead of opening the map and asking
    // for the subsystem.
    Options.ModuleStartups.push_back([] { StaticClass<URBLCinemaSubsystem>(); });
    // Counted before the game exists, so tickers that other code has registered do not upset the
    // comparisons.
    const int32_t TickersBefore = FTicker::GetCoreTicker().GetNumTickers();
    {
        // The game lives in an inner block so that it is torn down before the final ticker count.
        FGameTestWorld Game(Options);
        ASSERT_TRUE(Game.OpenMap(FMapData{}));
        URBLCinemaSubsystem* Cinema = URBLCinemaSubsystem::Get(Game.GetWorld());
        ASSERT_NE(Cinema, nullptr);
        EXPECT_TRUE(Cinema->bMock);
        EXPECT_EQ(FTicker::GetCoreTicker().GetNumTickers(), TickersBefore + 1);
        // A queued film is taken up by the pump within a few ticks (an empty one goes on to joining).
        auto Job = std::make_shared<FRBLCinemaJob>();
        // The job is put straight into the queue, past SendFilm and its checks, so that the pump
        // alone can move it out of Waiting.
        Job->State = ERBLCinemaJobState::Waiting;
        Job->Folder = Game.GetTempDir() + "/Saved/AICinemaTests/Jobs/x";
        Cinema->JobRunner->Jobs.push_back(Job);
        Game.StepSeconds(0.25);
        // Only leaving Waiting is checked, because how far the job gets in a quarter of a second
        // is not what this test is about.
        EXPECT_NE(Job->State, ERBLCinemaJobState::Waiting);
    }
    EXPECT_EQ(FTicker::GetCoreTicker().GetNumTickers(), TickersBefore) << "the pump goes with the game instance";
}
