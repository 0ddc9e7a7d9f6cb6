#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The outside encoder's argument vectors for the movie export and the run-movie assembly, the
// assembly's concat list and progress, and the run movie's progress value. Pure rules: no files,
// no processes.

// The export's one ffmpeg run: the PNG sequence FramesFolder/frame_%05d.png at 30 frames per
// second and the WAV (silence when SoundPath is empty), padded with silence and cut to Frames / 30
// s, into the watermarked movie (a 48-pixel strip with the studio line, crf 18) and the clean copy
// (crf 15), both H.264 yuv420p with AAC sound and the index in front.
std::vector<std::string> RBLExportEncodeArgs(const std::string& FramesFolder, const std::string& SoundPath,
                                             const std::string& MoviePath, const std::string& CleanPath,
                                             std::int32_t Frames);
// The same run fed raw pictures on its stdin instead of PNG files: Frames pictures of Width x Height
// BGRA pixels (the read-back's byte order) at 30 frames per second, then the same sound and outputs.
std::vector<std::string> RBLExportPipeArgs(std::int32_t Width, std::int32_t Height, const std::string& SoundPath,
                                           const std::string& MoviePath, const std::string& CleanPath,
                                           std::int32_t Frames);
// The audio options of the export for Frames frames ("-c:a aac -b:a 192k -af apad -t %.4f").
std::vector<std::string> RBLExportAudioArgs(std::int32_t Frames);

// The assembly's one ffmpeg run: the concat list's clips joined into RunFolder's
// "Wide.partial.mp4" and the vertical "Vertical.partial.mp4" (720 x 1280, the picture scaled to
// 720 x 406 at y 437 on 0x111111) with the clips' sound when they have it, ffmpeg's progress
// reported into ProgressPath.
std::vector<std::string> RBLAssemblyArgs(const std::string& ProgressPath, const std::string& ConcatPath,
                                         const std::string& RunFolder);
// The vertical edition's filter graph.
const char* RBLAssemblyFilterGraph();
// One line "file 'Scene%02d.mp4'\n" per clip 1..ClipCount.
std::string RBLAssemblyConcatList(std::int32_t ClipCount);
// The assembly's progress from ffmpeg's report: 0.9 + 0.099 x the last "out_time_us=" over the
// joined length (clamped); false when the report holds no such line.
bool RBLAssemblyProgress(const std::string& Report, double JoinedSeconds, float& OutProgress);

// The run movie's progress while clips render: 0.9 x the film seconds done (every clip before
// ClipIndex, Fraction of ClipIndex) over all of them, each clip counting at least 0.01 s.
float RBLRunMovieProgress(const std::vector<float>& ClipSeconds, std::int32_t ClipIndex, float Fraction);

// The percentage the progress canvas shows: 100 once the movie is ready, else at most 99.
std::int32_t RBLRunMoviePercent(float Progress, bool bMovieReady);

// A path the encoder may be handed: no quote of either kind and no percent sign (ffmpeg reads a
// percent sign in a picture sequence's name as a number pattern).
bool RBLIsPlainEncoderPath(const std::string& Path);
