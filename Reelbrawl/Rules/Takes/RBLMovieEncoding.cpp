/*
 * Builds the ffmpeg argument lists for two jobs and turns their progress into one figure. An
 * export puts its picture input first, PNG files or raw pixels, and then shares one routine for
 * the sound input and the two outputs. The assembly joins the finished clips into a wide and a
 * vertical movie. Rendering clips fills the progress value from 0 to 0.9 and the join from 0.9 to
 * 0.999, so only the ready flag brings the percentage to 100.
 */
#include "Takes/RBLMovieEncoding.h"

#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Sets both the picture input's rate and the sound length computed from the frame count; the two
// must agree or sound and picture end at different times.
constexpr std::int32_t ExportFps = 30;
// The strip starts 48 pixels above the bottom edge and the text 36 above it, so the text sits 12
// pixels inside the strip.
constexpr const char* Watermark = "drawbox=x=0:y=ih-48:w=iw:h=48:color=0x121212:t=fill,drawtext=text='REELBRAWL  /  "
                                  "QUENBOR STUDIO':fontsize=22:fontcolor=0xd2d2c8:x=24:y=h-36";
constexpr const char* OutTimeKey = "out_time_us=";

void Append(std::vector<std::string>& To, std::initializer_list<std::string> Args)
{
    To.insert(To.end(), Args.begin(), Args.end());
}
} // namespace

std::vector<std::string> RBLExportAudioArgs(std::int32_t Frames)
{
    // apad adds silence without end, so -t is what finishes the output: 45 frames give "1.5000".
    const float Duration = static_cast<float>(Frames) * (1.f / static_cast<float>(ExportFps));
    return {"-c:a", "aac", "-b:a", "192k", "-af", "apad", "-t", FStringUtil::Printf("%.4f", Duration)};
}

namespace
{
// The sound input and both outputs, after the picture input.
void AppendSoundAndOutputs(std::vector<std::string>& Args, const std::string& SoundPath, const std::string& MoviePath,
                           const std::string& CleanPath, std::int32_t Frames)
{
    const std::vector<std::string> Audio = RBLExportAudioArgs(Frames);
    if (SoundPath.empty())
    {
        // No recorded sound: a silent track, so every movie (and every run clip) has one.
        Append(Args, {"-f", "lavfi", "-i", "anullsrc=channel_layout=stereo:sample_rate=48000"});
    }
    else
    {
        Append(Args, {"-i", SoundPath});
    }
    // ffmpeg applies output options only to the next output file named, so the audio options are
    // given again before the clean copy.
    Args.insert(Args.end(), Audio.begin(), Audio.end());
    Append(Args, {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-vf", Watermark, "-crf", "18", "-movflags", "+faststart",
                  MoviePath});
    Args.insert(Args.end(), Audio.begin(), Audio.end());
    Append(Args, {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "15", "-movflags", "+faststart", CleanPath});
}
} // namespace

std::vector<std::string> RBLExportEncodeArgs(const std::string& FramesFolder, const std::string& SoundPath,
                                             const std::string& MoviePath, const std::string& CleanPath,
                                             std::int32_t Frames)
{
    // -framerate belongs to the input that follows it, so it must stand before -i; after it, the
    // sequence would be read at ffmpeg's default rate.
    std::vector<std::string> Args = {
        "-y", "-loglevel", "error", "-framerate", std::to_string(ExportFps), "-i", FramesFolder + "/frame_%05d.png"};
    AppendSoundAndOutputs(Args, SoundPath, MoviePath, CleanPath, Frames);
    return Args;
}

std::vector<std::string> RBLExportPipeArgs(std::int32_t Width, std::int32_t Height, const std::string& SoundPath,
                                           const std::string& MoviePath, const std::string& CleanPath,
                                           std::int32_t Frames)
{
    // Raw video carries no header, so pixel format, size and rate must all come before -i. At
    // 1920x1080 ffmpeg takes every 8294400 bytes (1920 x 1080 x 4) as one picture, and a writer
    // sending another size would shift all that follow.
    std::vector<std::string> Args = {"-y",
                                     "-loglevel",
                                     "error",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "bgra",
                                     "-s",
                                     FStringUtil::Printf("%dx%d", Width, Height),
                                     "-framerate",
                                     std::to_string(ExportFps),
                                     "-i",
                                     "-"};
    AppendSoundAndOutputs(Args, SoundPath, MoviePath, CleanPath, Frames);
    return Args;
}

const char* RBLAssemblyFilterGraph()
{
    // A labelled stream can be used only once, hence the split. 16:9 at width 720 is 405 high,
    // made 406 because yuv420p needs even sizes; (1280 - 406) / 2 = 437 centres it. setsar=1
    // restores square pixels after that small stretch.
    return "[0:v]split[w][p];[p]scale=720:406,pad=720:1280:0:437:color=0x111111,setsar=1[v]";
}

std::vector<std::string> RBLAssemblyArgs(const std::string& ProgressPath, const std::string& ConcatPath,
                                         const std::string& RunFolder)
{
    std::vector<std::string> Args = {
        "-y",     "-nostdin", "-loglevel", "error", "-progress", ProgressPath,      "-f",
        "concat", "-safe",    "0",         "-i",    ConcatPath,  "-filter_complex", RBLAssemblyFilterGraph()};
    for (const char* Output : {"[w]", "[v]"})
    {
        // A clip without a sound stream does not stop the join ("?": mapped when there is one).
        Append(Args, {"-map", Output, "-map", "0:a:0?", "-c:v", "libx264", "-preset", "fast", "-crf", "20", "-pix_fmt",
                      "yuv420p", "-c:a", "aac", "-movflags", "+faststart"});
        // The character after the bracket tells the two labels apart.
        Args.push_back(RunFolder + (Output[1] == 'w' ? "/Wide.partial.mp4" : "/Vertical.partial.mp4"));
    }
    return Args;
}

std::string RBLAssemblyConcatList(std::int32_t ClipCount)
{
    std::string List;
    for (std::int32_t Clip = 1; Clip <= ClipCount; ++Clip)
    {
        // ffmpeg resolves these relative names against the list's own folder, so the list must lie
        // beside the clips. Clip 7 gives Scene07.mp4, clip 100 Scene100.mp4.
        List += FStringUtil::Printf("file 'Scene%02d.mp4'\n", Clip);
    }
    return List;
}

bool RBLAssemblyProgress(const std::string& Report, double JoinedSeconds, float& OutProgress)
{
    // ffmpeg keeps adding blocks to the report, so the last key holds the newest time.
    const size_t At = Report.rfind(OutTimeKey);
    if (At == std::string::npos)
    {
        return false;
    }
    const char* Number = Report.c_str() + At + std::char_traits<char>::length(OutTimeKey);
    // Parsing stops at the line's end; a value that is no number, such as "N/A", reads as 0 and
    // gives 0.9.
    const double Micros = std::strtod(Number, nullptr);
    // With 30000000 microseconds done of 60 s, Done is 0.5 and the result 0.9495. The 0.01 floor
    // avoids dividing by zero.
    const double Done = std::clamp(Micros * 1e-6 / std::max(JoinedSeconds, 0.01), 0.0, 1.0);
    OutProgress = static_cast<float>(0.9 + 0.099 * Done);
    return true;
}

// Clips of 10 s and 30 s with ClipIndex 1 and Fraction 0.5 give 0.9 x (10 + 15) / 40 = 0.5625. An
// index past the last clip gives 0.9, a negative one 0, and an empty list 0.
float RBLRunMovieProgress(const std::vector<float>& ClipSeconds, std::int32_t ClipIndex, float Fraction)
{
    double Done = 0.0;
    double Total = 0.0;
    for (size_t Index = 0; Index < ClipSeconds.size(); ++Index)
    {
        const double Seconds = std::max(ClipSeconds[Index], 0.01f);
        Total += Seconds;
        if (static_cast<std::int64_t>(Index) < ClipIndex)
        {
            Done += Seconds;
        }
        else if (static_cast<std::int64_t>(Index) == ClipIndex)
        {
            Done += std::clamp(Fraction, 0.f, 1.f) * Seconds;
        }
    }
    return Total > 0.0 ? static_cast<float>(0.9 * Done / Total) : 0.f;
}

std::int32_t RBLRunMoviePercent(float Progress, bool bMovieReady)
{
    // Rounds down, so 0.5625 shows as 56 and the join's top value of 0.999 as 99.
    return bMovieReady ? 100 : std::min(99, static_cast<std::int32_t>(std::floor(100.0 * Progress)));
}

bool RBLIsPlainEncoderPath(const std::string& Path)
{
    return Path.find_first_of("\"'%") == std::string::npos;
}
