/*
 * Holds the parts of a cinema job that need no service: the stage words, the test for a send with
 * an unknown outcome, and the file names inside the job folder. Words and names are part of what
 * is on disk, so changing one stops saved jobs from finding their stage or clips.
 */
#include "Cinema/RBLCinemaJob.h"

#include "Core/Paths.h"
#include "Core/StringUtil.h"

namespace
{
// Indexed by the ERBLCinemaStage value, so the order must match the enum.
const char* const StageWords[RBLCinemaStageCount] = {
    "pending",    "cutting",        "cut",           "uploading",       "uploaded",       "framing",
    "framed",     "stillUploading", "stillUploaded", "stillSubmitting", "stillRendering", "submitting",
    "rendering",  "rendered",       "downloading",   "downloaded",      "probing",        "probed",
    "conforming", "done",           "failed",
};

std::string FolderFile(const std::string& Folder, const char* Format, int32_t Index)
{
    return FPaths::Combine(Folder, FStringUtil::Printf(Format, Index));
}
} // namespace

bool RBLIsUnsureSubmit(const FRBLCinemaSegment& Segment)
{
    // The error text itself is the marker, which lets this survive saving and loading; new wording
    // would no longer match errors already saved.
    return Segment.Stage == ERBLCinemaStage::Failed && Segment.Task.empty() && Segment.Url.empty() &&
           FStringUtil::EndsWith(Segment.Error, RBLMaybeBilledText);
}

const char* RBLCinemaStageWord(ERBLCinemaStage Stage)
{
    const uint8_t Index = static_cast<uint8_t>(Stage);
    return Index < RBLCinemaStageCount ? StageWords[Index] : StageWords[0];
}

bool RBLParseCinemaStage(const std::string& Word, ERBLCinemaStage& OutStage)
{
    for (int32_t I = 0; I < RBLCinemaStageCount; ++I)
    {
        if (FStringUtil::EqualsIgnoreCase(Word, StageWords[I]))
        {
            OutStage = static_cast<ERBLCinemaStage>(I);
            return true;
        }
    }
    return false;
}

std::string FRBLCinemaJob::RawClipPath(int32_t Index) const
{
    return FolderFile(Folder, "raw_%03d.mp4", Index);
}

std::string FRBLCinemaJob::DoneClipPath(int32_t Index) const
{
    return FolderFile(Folder, "done_%03d.mp4", Index);
}

std::string FRBLCinemaJob::KeyStillPath(int32_t Index) const
{
    return FolderFile(Folder, "key_%03d.png", Index);
}

std::string FRBLCinemaJob::CutClipPath(int32_t Index) const
{
    return FolderFile(Folder, "clip_%03d.mp4", Index);
}

std::string FRBLCinemaJob::ClipToSend(int32_t Index) const
{
    // An index outside the segments falls through to the standard name instead of reading past the
    // list.
    if (Index >= 0 && Index < static_cast<int32_t>(Segments.size()) && !Segments[Index].Clip.empty())
    {
        return Segments[Index].Clip;
    }
    return CutClipPath(Index);
}
