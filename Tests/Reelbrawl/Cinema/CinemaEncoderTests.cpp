// The outside encoder as the AI cinema runs it: the probe's reading, a hung probe or run killed by
// its time-out, one run at a time, and the path rules of its files.
#include "CinemaTestEnv.h"

#include "Cinema/RBLCinemaJobRunner.h"
#include "Cinema/RBLCinemaPaths.h"

#include "Core/FileUtil.h"
#include "Core/PlatformTime.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <thread>

namespace
{
// A stand-in encoder: a script that prints Text on its error output, then sleeps Seconds.
std::string FakeEncoder(const FCinemaTestEnv& Env, const std::string& Text, double Seconds)
{
    const std::string Path = Env.Root() + "/fake-ffmpeg";
    // Text is an argument of '%s', so percent signs and backslashes print as they are, but a
    // single quote in it would end the shell string. exec puts sleep in the shell's place, so
    // killing the started process leaves no child that holds the output open.
    FFileUtil::SaveStringToFile(Path, "#!/bin/sh\nprintf '%s' '" + Text + "' >&2\nexec sleep " +
                                          std::to_string(Seconds) + "\n");
    ::chmod(Path.c_str(), 0755);
    return Path;
}
} // namespace

TEST(CinemaEncoder, ProbeReadsLengthAndSound)
{
    FCinemaTestEnv Env;
    const std::string Movie = Env.Saved() + "/Movies/A.mp4";
    ASSERT_TRUE(CinemaMakeSceneMovie(Movie, 2.5, CinemaTestScene(75)));
    const FRBLMovieProbe Probe = RBLRunEncoderProbe("ffmpeg", Movie);
    EXPECT_NEAR(Probe.Seconds, 2.5, 0.05);
    EXPECT_TRUE(Probe.bHasAudio);

    // The script ignores its arguments, so only its text counts: capitals and leading blanks are
    // accepted, 3600 + 120 + 3.5 gives 3723.5, and a lone Video stream means no sound.
    const FRBLMovieProbe Text =
        RBLRunEncoderProbe(FakeEncoder(Env, "  DURATION: 01:02:03.50, start\n  Stream #0:0: Video: h264\n", 0), Movie);
    EXPECT_FLOAT_EQ(Text.Seconds, 3723.5f);
    EXPECT_FALSE(Text.bHasAudio);
    EXPECT_EQ(RBLRunEncoderProbe(FakeEncoder(Env, "Duration: N/A, bitrate", 0), Movie).Seconds, 0.0f);
    // An encoder that cannot start reads as 0 just like a length of N/A, so a caller cannot tell
    // the two apart by Seconds.
    EXPECT_EQ(RBLRunEncoderProbe(Env.Root() + "/no-such-encoder", Movie).Seconds, 0.0f);
}

TEST(CinemaEncoder, HungProbeAndHungRunAreKilled)
{
    FCinemaTestEnv Env;
    // The text is a complete reading of 9 s, so a zero below shows that output printed before the
    // kill is thrown away.
    const std::string Hung = FakeEncoder(Env, "Duration: 00:00:09.00, Audio: aac", 120);
    const auto Start = std::chrono::steady_clock::now();
    const FRBLMovieProbe Probe = RBLRunEncoderProbe(Hung, "movie.mp4", 0.3);
    // Far above the 0.3 s time-out for slow machines, far below the 120 s sleep, so waiting the
    // script out would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(20));
    EXPECT_EQ(Probe.Seconds, 0.0f) << "a killed probe reads as nothing";

    auto Runner = std::make_shared<FRBLCinemaJobRunner>(Env.Saved() + "/AICinema/Jobs", Hung);
    Runner->EncoderTimeoutSeconds = 0.3;
    std::optional<bool> Result;
    ASSERT_TRUE(Runner->StartEncoder({"-y"}, [&Result](bool bOk) { Result = bOk; }));
    EXPECT_TRUE(Runner->IsEncoderBusy());
    EXPECT_FALSE(Runner->StartEncoder({"-y"}, [](bool) { FAIL() << "a second run is dropped uncalled"; }));
    const double Deadline = FPlatformTime::Seconds() + 20.0;
    while (!Result && FPlatformTime::Seconds() < Deadline)
    {
        Runner->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(Result.has_value());
    EXPECT_FALSE(*Result);
    EXPECT_FALSE(Runner->IsEncoderBusy());

    // An encoder that cannot start answers at once.
    Runner->EncoderPath = Env.Root() + "/missing";
    // Without this the false of the killed run would pass for the new answer.
    Result.reset();
    // True although nothing starts: the callback has already run with false when the call returns,
    // so no Pump is needed.
    EXPECT_TRUE(Runner->StartEncoder({"-y"}, [&Result](bool bOk) { Result = bOk; }));
    ASSERT_TRUE(Result.has_value());
    EXPECT_FALSE(*Result);
}

TEST(CinemaEncoder, ExitCodeDecidesARun)
{
    FCinemaTestEnv Env;
    auto Runner = std::make_shared<FRBLCinemaJobRunner>(Env.Saved() + "/AICinema/Jobs", "ffmpeg");
    for (const auto& [Args, bExpected] :
         {std::pair{std::vector<std::string>{"-hide_banner", "-version"}, true},
          std::pair{std::vector<std::string>{"-nostdin", "-i", "/no/such/movie.mp4"}, false}})
    {
        std::optional<bool> Result;
        ASSERT_TRUE(Runner->StartEncoder(Args, [&Result](bool bOk) { Result = bOk; }));
        const double Deadline = FPlatformTime::Seconds() + 30.0;
        while (!Result && FPlatformTime::Seconds() < Deadline)
        {
            Runner->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(Result.has_value());
        EXPECT_EQ(*Result, bExpected) << Args.back();
    }
}

TEST(CinemaPaths, ExtensionsAndQuoting)
{
    EXPECT_EQ(RBLChangeExtension("/a/Take2.mp4", "cinema.json"), "/a/Take2.cinema.json");
    // A leading dot in the new extension is optional and is not doubled.
    EXPECT_EQ(RBLChangeExtension("/a/Take2.mp4", ".partial.mp4"), "/a/Take2.partial.mp4");
    EXPECT_EQ(RBLChangeExtension("/a.b/Take2", "x"), "/a.b/Take2") << "the only dot is in a folder name";
    EXPECT_EQ(RBLChangeExtension("Take2", "x"), "Take2");
    EXPECT_EQ(RBLCleanMoviePath("/m/Take2.mp4"), "/m/Take2.clean.mp4");
    // Only the last dot starts the extension, so .v2 stays in the name.
    EXPECT_EQ(RBLCinematicMoviePath("/m/Take.v2.mp4"), "/m/Take.v2_Cinematic.mp4");
    EXPECT_EQ(RBLQuoteForEncoder("C:\\Films\\a b.mp4"), "\"C:/Films/a b.mp4\"");
    EXPECT_EQ(RBLCinemaScenePath("/m/Take2.mp4"), "/m/Take2.cinema.json");
}
