// The outside encoder's command lines and the run movie's progress, as pure rules.
#include "Takes/RBLMovieEncoding.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

// Compares pure functions with fixed expectations: the argument lists for one ffmpeg export, the
// arguments and scene list that join finished scenes, and the arithmetic that turns encoder
// reports and clip lengths into progress. No encoder runs here, so a changed option shows up as a
// changed string. The PNG and the piped export must agree on everything after their picture input,
// and both take their sound length from the frame count at 30 frames a second. The two progress
// rules meet at 0.9: filming fills the part below it and the join the part above.
TEST(MovieEncoding, TheExportIsOneRunIntoTheMovieAndItsCleanCopy)
{
    // The arguments joined are the command line of one ffmpeg run (quotes are not needed: each
    // argument reaches ffmpeg as it is).
    const std::string Line = FStringUtil::Join(
        RBLExportEncodeArgs("/s/Movies/Frames", "/s/Movies/Reelbrawl_Sound.wav", "/s/M.mp4", "/s/M.clean.mp4", 346),
        " ");
    // ffmpeg applies output options to the next output file alone, so the sound, codec and length
    // options are spelled out once for each movie. The strip and text filter stands before the
    // first output, which keeps the second one unmarked. apad lengthens a short sound with silence
    // and -t then cuts it, so both tracks end at 346 / 30 = 11.5333 s.
    EXPECT_EQ(Line,
              "-y -loglevel error -framerate 30 -i /s/Movies/Frames/frame_%05d.png -i /s/Movies/Reelbrawl_Sound.wav "
              "-c:a aac -b:a 192k -af apad -t 11.5333 -c:v libx264 -pix_fmt yuv420p -vf "
              "drawbox=x=0:y=ih-48:w=iw:h=48:color=0x121212:t=fill,drawtext=text='REELBRAWL  /  QUENBOR "
              "STUDIO':fontsize=22:fontcolor=0xd2d2c8:x=24:y=h-36 -crf 18 -movflags +faststart /s/M.mp4 -c:a aac "
              "-b:a 192k -af apad -t 11.5333 -c:v libx264 -pix_fmt yuv420p -crf 15 -movflags +faststart "
              "/s/M.clean.mp4");
    // Without a sound file the sound is silence, cut to the picture as a recording would be.
    EXPECT_EQ(FStringUtil::Join(RBLExportEncodeArgs("/f", std::string(), "/m.mp4", "/m.clean.mp4", 3), " "),
              "-y -loglevel error -framerate 30 -i /f/frame_%05d.png -f lavfi -i "
              "anullsrc=channel_layout=stereo:sample_rate=48000 -c:a aac -b:a 192k -af apad -t 0.1000 -c:v libx264 "
              "-pix_fmt yuv420p -vf drawbox=x=0:y=ih-48:w=iw:h=48:color=0x121212:t=fill,drawtext=text='REELBRAWL  /  "
              "QUENBOR STUDIO':fontsize=22:fontcolor=0xd2d2c8:x=24:y=h-36 -crf 18 -movflags +faststart /m.mp4 -c:a aac "
              "-b:a 192k -af apad -t 0.1000 -c:v libx264 -pix_fmt yuv420p -crf 15 -movflags +faststart /m.clean.mp4");
}

TEST(MovieEncoding, PipedPicturesAreRawBgraFromStdinWithTheSameOutputs)
{
    const std::vector<std::string> Piped = RBLExportPipeArgs(1280, 720, "/s/Movies/Reelbrawl_Sound.wav",
                                                             "/s/M.partial.mp4", "/s/M.clean.partial.mp4", 346);
    // Raw video carries no header, so pixel format, size and rate must come before "-i -" for
    // ffmpeg to know where a frame ends.
    EXPECT_EQ(FStringUtil::Join(std::vector<std::string>(Piped.begin(), Piped.begin() + 15), " "),
              "-y -loglevel error -f rawvideo -pix_fmt bgra -s 1280x720 -framerate 30 -i - -i "
              "/s/Movies/Reelbrawl_Sound.wav");
    // Everything after the picture input is the PNG run's: the sound, the two outputs.
    const std::vector<std::string> FromFiles =
        RBLExportEncodeArgs("/f", "/s/Movies/Reelbrawl_Sound.wav", "/s/M.partial.mp4", "/s/M.clean.partial.mp4", 346);
    // The sound input starts at index 13 here and at 7 in the PNG run, because the raw format,
    // pixel format and size add six arguments. A new picture option moves these offsets.
    EXPECT_EQ(std::vector<std::string>(Piped.begin() + 13, Piped.end()),
              std::vector<std::string>(FromFiles.begin() + 7, FromFiles.end()));
    EXPECT_EQ(RBLExportPipeArgs(640, 360, std::string(), "/m", "/c", 3)[8], "640x360");
}

TEST(MovieEncoding, TheAudioIsCutToThePicturesLength)
{
    struct FCase
    {
        int32_t Frames;
        const char* Duration;
    };
    // Frames / 30 with four decimals: 346 gives 11.5333, and no frames give a length of zero
    // instead of an error.
    for (const FCase& Case : {FCase{346, "11.5333"}, FCase{1, "0.0333"}, FCase{30, "1.0000"}, FCase{0, "0.0000"}})
    {
        const std::vector<std::string> Args = RBLExportAudioArgs(Case.Frames);
        ASSERT_EQ(Args.size(), 8u);
        EXPECT_EQ(Args.back(), Case.Duration) << Case.Frames;
    }
}

TEST(MovieEncoding, TheAssemblyWritesBothEditionsFromTheConcatList)
{
    // A filter output can be consumed once, hence the split into a wide and a vertical branch. The
    // vertical one scales to 720x406 and centres it in 1280 rows: (1280 - 406) / 2 = 437. The
    // question mark in the audio map lets a film without sound pass.
    EXPECT_EQ(FStringUtil::Join(RBLAssemblyArgs("/r/assembly.progress", "/r/scenes.ffconcat", "/r"), " "),
              "-y -nostdin -loglevel error -progress /r/assembly.progress -f concat -safe 0 -i /r/scenes.ffconcat "
              "-filter_complex [0:v]split[w][p];[p]scale=720:406,pad=720:1280:0:437:color=0x111111,setsar=1[v] "
              "-map [w] -map 0:a:0? -c:v libx264 -preset fast -crf 20 -pix_fmt yuv420p -c:a aac -movflags +faststart "
              "/r/Wide.partial.mp4 -map [v] -map 0:a:0? -c:v libx264 -preset fast -crf 20 -pix_fmt yuv420p -c:a aac "
              "-movflags +faststart /r/Vertical.partial.mp4");
    EXPECT_EQ(RBLAssemblyConcatList(3), "file 'Scene01.mp4'\nfile 'Scene02.mp4'\nfile 'Scene03.mp4'\n");
    EXPECT_EQ(RBLAssemblyConcatList(0), "");
}

TEST(MovieEncoding, TheAssemblyFollowsTheLastProgressLine)
{
    struct FCase
    {
        const char* Report;
        bool bRead;
        float Progress;
    };
    // The join owns the range from 0.9 to 0.999. With a 10 s film the last time of 5 s gives 0.9 +
    // 0.099 * 0.5 = 0.9495, not the 0.9099 of the first line. Times outside the film are clamped
    // to the ends, and a report without a time returns false.
    const FCase Cases[] = {
        {"out_time_us=1000000\nprogress=continue\nout_time_us=5000000\n", true, 0.9f + 0.099f * 0.5f},
        {"out_time_us=99000000\n", true, 0.999f}, // past the film's length
        {"out_time_us=-4000\n", true, 0.9f},
        {"frame=10\nprogress=continue\n", false, 0.f},
        {"", false, 0.f},
    };
    for (const FCase& Case : Cases)
    {
        float Progress = 0.f;
        EXPECT_EQ(RBLAssemblyProgress(Case.Report, 10.0, Progress), Case.bRead) << Case.Report;
        if (Case.bRead)
        {
            EXPECT_NEAR(Progress, Case.Progress, 1e-6f) << Case.Report;
        }
    }
    // A join of no length counts as 0.01 s: 5 ms of it is half done.
    float Progress = 0.f;
    ASSERT_TRUE(RBLAssemblyProgress("out_time_us=5000\n", 0.0, Progress));
    EXPECT_NEAR(Progress, 0.9f + 0.099f * 0.5f, 1e-6f);
}

TEST(MovieEncoding, TheRunMovieProgressesByFilmSeconds)
{
    const std::vector<float> Clips = {10.f, 20.f};
    // The finished 10 s clip plus half of the 20 s one is 20 of 30 s, so 0.9 * 20 / 30 = 0.6.
    EXPECT_NEAR(RBLRunMovieProgress(Clips, 1, 0.5f), 0.9f * (10.f + 10.f) / 30.f, 1e-6f);
    EXPECT_NEAR(RBLRunMovieProgress(Clips, 0, 2.f), 0.9f * 10.f / 30.f, 1e-6f) << "a fraction is clamped";
    EXPECT_NEAR(RBLRunMovieProgress(Clips, 5, 0.f), 0.9f, 1e-6f) << "an index beyond the clips: all done";
    EXPECT_NEAR(RBLRunMovieProgress({0.f, 0.f}, 1, 0.f), 0.45f, 1e-6f) << "every clip counts at least 0.01 s";
    EXPECT_NEAR(RBLRunMovieProgress({0.f, 9.99f}, 1, 0.f), 0.9f * 0.01f / 10.f, 1e-7f) << "an empty clip: 0.01 s";
    EXPECT_EQ(RBLRunMovieProgress({}, 0, 1.f), 0.f);
    EXPECT_EQ(RBLRunMoviePercent(1.f, false), 99) << "not 100 until the movie is ready";
    EXPECT_EQ(RBLRunMoviePercent(1.f, true), 100);
    // The percentage is cut off, not rounded: 45.6 shows as 45.
    EXPECT_EQ(RBLRunMoviePercent(0.456f, false), 45);
}

TEST(MovieEncoding, PathsWithQuotesOrPercentSignsAreNotHandedOn)
{
    // Spaces are fine because each argument is passed whole. A percent sign is not, since the
    // frame path is itself a number pattern for ffmpeg.
    EXPECT_TRUE(RBLIsPlainEncoderPath("/home/a b/Saved/Movies/Reelbrawl_Scene01_Take01.mp4"));
    EXPECT_FALSE(RBLIsPlainEncoderPath("/home/a\"b/M.mp4"));
    EXPECT_FALSE(RBLIsPlainEncoderPath("/home/it's/M.mp4"));
    EXPECT_FALSE(RBLIsPlainEncoderPath("/home/100%/Frames"));
}
