#pragma once

#include <cstdint>
#include <memory>
#include <string>

class FRBLFramePipe;
class FRBLFrameWriter;

// What the export's encode worker is handed (copied): the frames, the sound and the movie to make.
// It touches nothing of the game: it waits for the encoder fed during the picture pass (or for the
// PNG writes, then runs ffmpeg on them) and tidies the files.
struct FRBLEncodeJob
{
    std::int32_t Frames = 0; // frames saved
    bool bFramesFailed = false;
    std::string MoviePath;
    std::string SoundPath;
    std::string FramesFolder;
    // The sound pass wrote SoundPath (the WAV is complete); a file there otherwise is stale.
    bool bSoundReady = false;
    // The PNG writes still running; the worker waits for them before it encodes.
    std::shared_ptr<FRBLFrameWriter> Writer;
    // The encoder the picture pass fed its frames into; null when the frames went to PNG files.
    std::shared_ptr<FRBLFramePipe> Pipe;
};

// What the worker gives back.
struct FRBLEncodeResult
{
    bool bOk = false;           // the encode succeeded and no frame failed
    bool bHasSound = false;     // a WAV was found and used
    bool bEncoded = false;      // ffmpeg made the movie
    bool bFramesFailed = false; // a frame could not be read or written
    bool bPiped = false;        // the frames were fed to the encoder, not kept as files
    std::int32_t Frames = 0;
    std::string MoviePath; // full path
    std::string FramesFolder;
    std::string SoundPath;
    std::string Refused;      // a sentence when the paths were refused; empty otherwise
    std::string EncoderError; // the piped encoder's first line of output when it failed
};
