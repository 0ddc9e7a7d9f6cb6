// Joining a finished film: each scene's conformed clips into its cinematic movie with the scene's
// sound and the watermark bar, then the scenes into the film (with an optional 9:16 copy); or,
// without an encoder, the returned clips saved one by one beside the scene movies.
#include "Cinema/RBLCinemaJobRunner.h"

#include "Cinema/RBLCinemaPaths.h"
#include "Cinema/RBLSaveStringAtomic.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
// Adds a half and floors, so a tie goes towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
int32_t RoundHalfUp(double Value)
{
    return static_cast<int32_t>(std::floor(Value + 0.5));
}

// Encoder options hold for the next output path on the command line, so JoinFilm inserts this list
// again before each output it names. The faststart flag puts the index at the front of the file,
// so a player can begin before it has read the whole of it.
const std::vector<std::string> FilmEncoding = {"-c:v", "libx264",  "-preset",   "medium",    "-crf",
                                               "18",   "-pix_fmt", "yuv420p",   "-c:a",      "aac",
                                               "-b:a", "192k",     "-movflags", "+faststart"};

// The watermark bar with the studio's name, sized from the film's picture height.
std::string WatermarkFilter(int32_t Height)
{
    // Rounds to an even height of at least 2, so a zero or negative Height still yields a drawable
    // bar. For 1080 the bar is 72 high (2 x 36), the font 33, and the text starts 36 from the left
    // and 54 above the bottom edge; 1081 is first raised to 1082.
    const int32_t H2 = std::max(2, 2 * RoundHalfUp(Height / 2.0));
    const int32_t Bar = std::max(2, 2 * RoundHalfUp(H2 / 30.0));
    const int32_t FontSize = RoundHalfUp(H2 * 0.0305556);
    const int32_t TextX = RoundHalfUp(H2 / 30.0);
    const int32_t TextY = RoundHalfUp(H2 / 20.0);
    // Positions use the frame's real height (ih in drawbox, h in drawtext), while the sizes come
    // from Height. If the two differ, the bar still touches the bottom edge but its thickness is
    // out of proportion.
    return FStringUtil::Printf("drawbox=x=0:y=ih-%d:w=iw:h=%d:color=0x121212:t=fill,drawtext=text='REELBRAWL  /  "
                               "QUENBOR STUDIO':fontsize=%d:fontcolor=0xd2d2c8:x=%d:y=h-%d",
                               Bar, Bar, FontSize, TextX, TextY);
}
} // namespace

// Starts at most one encoder run per call and relies on being called again; JoinStep says what
// comes next. With three scenes, steps 0 to 2 build the scenes, step 3 joins them and step 4
// finishes the job. With one scene, step 0 builds it and step 1 finishes at once, since there is
// nothing to join.
void FRBLCinemaJobRunner::JoinFilm(const std::shared_ptr<FRBLCinemaJob>& Job)
{
    // The second test covers runs that belong to other work of this runner. StartEncoder drops its
    // callback when a run is under way, so going on here would raise bJoinBusy with nothing left
    // to lower it.
    if (Job->bJoinBusy || IsEncoderBusy())
    {
        return;
    }
    const int32_t Count = static_cast<int32_t>(Job->Sources.size());
    const int32_t Step = Job->JoinStep;
    // The callback is kept inside the runner until the run ends, so a strong pointer to the runner
    // would make it own itself. The weak ones also let a film go away while its run is still under
    // way.
    const std::weak_ptr<FRBLCinemaJobRunner> WeakRunner = weak_from_this();
    const std::weak_ptr<FRBLCinemaJob> WeakJob = Job;

    if (Step < Count)
    {
        const FRBLCinemaSource& Source = Job->Sources[Step];
        std::string List;
        for (int32_t I = 0; I < static_cast<int32_t>(Job->Segments.size()); ++I)
        {
            // Clips are listed in segment order, which becomes their order in the scene. Bare file
            // names work because the concat reader resolves them against the list's own folder, so
            // the list must lie beside the clips.
            if (Job->Segments[I].Source == Step)
            {
                List += "file '" + FPaths::GetCleanFilename(Job->DoneClipPath(I)) + "'\n";
            }
        }
        const std::string ListPath = FPaths::Combine(Job->Folder, FStringUtil::Printf("scene_%02d.ffconcat", Step));
        if (!RBLSaveStringAtomic(ListPath, List))
        {
            StopFilm(Job, "the clip list could not be written (storage?)");
            return;
        }
        // The encoder writes beside the target under another name, so an earlier good movie
        // survives a failed run. The name still ends in mp4 because the encoder picks the
        // container from the extension.
        const std::string Partial = RBLChangeExtension(Source.SceneOutput, "partial.mp4");
        const int32_t Height = Job->Height > 0 ? Job->Height : Source.Scene.height;
        // Input 0 is the clip list and gives the picture; input 1 is the scene's own movie and
        // gives the sound. The question mark in "1:a:0?" makes the sound optional: without it a
        // silent movie would fail the run.
        std::vector<std::string> Args = {"-y",
                                         "-nostdin",
                                         "-loglevel",
                                         "error",
                                         "-f",
                                         "concat",
                                         "-safe",
                                         "0",
                                         "-i",
                                         ListPath,
                                         "-i",
                                         Source.Movie,
                                         "-filter_complex",
                                         "[0:v]" + WatermarkFilter(Height) + "[v]",
                                         "-map",
                                         "[v]",
                                         "-map",
                                         "1:a:0?",
                                         "-r",
                                         std::to_string(std::max(1, Source.Scene.fps)),
                                         "-c:v",
                                         "libx264",
                                         "-preset",
                                         "medium",
                                         "-crf",
                                         "17",
                                         "-pix_fmt",
                                         "yuv420p",
                                         "-c:a",
                                         "aac",
                                         "-b:a",
                                         "192k",
                                         "-movflags",
                                         "+faststart",
                                         Partial};
        // Raised before the call because a run that cannot start calls Done(false) inside
        // StartEncoder. Raised afterwards, the flag would go up again after the callback had
        // lowered it.
        Job->bJoinBusy = true;
        const std::string Target = Source.SceneOutput;
        StartEncoder(
            Args,
            [WeakRunner, WeakJob, Partial, Target](bool bOk)
            {
                const std::shared_ptr<FRBLCinemaJobRunner> Runner = WeakRunner.lock();
                const std::shared_ptr<FRBLCinemaJob> Film = WeakJob.lock();
                // A film that left the joining state during the run takes no result from it:
                // nothing is moved and the step stays.
                if (!Runner || !Film || Film->State != ERBLCinemaJobState::Joining)
                    return;
                Film->bJoinBusy = false;
                // The step advances once the run succeeded, the output has at least 1024 bytes and
                // it stands under its final name. The next scene is not started here but by a
                // later JoinFilm call that sees the new step.
                if (bOk && RBLFileAtLeast(Partial, 1024) && FFileUtil::Move(Partial, Target, true))
                    ++Film->JoinStep;
                else
                    Runner->FinishJob(Film, false, "the scene could not be joined back together");
            },
            false);
        return;
    }
    if (Step == Count && Count > 1)
    {
        std::string List;
        for (const FRBLCinemaSource& Source : Job->Sources)
        {
            std::string Path = FStringUtil::Replace(Source.SceneOutput, "\\", "/");
            // Inside single quotes a quote has to be closed, escaped and reopened: it's.mp4 is
            // listed as 'it'\''s.mp4'. The slash replacement must come first, or it would turn the
            // backslash of this escape into a slash.
            Path = FStringUtil::Replace(Path, "'", "'\\''");
            List += "file '" + Path + "'\n";
        }
        const std::string ListPath = FPaths::Combine(Job->Folder, "film.ffconcat");
        if (!RBLSaveStringAtomic(ListPath, List))
        {
            FinishJob(Job, false, "the scene list could not be written (storage?)");
            return;
        }
        const std::string Partial = RBLChangeExtension(Job->Output, "partial.mp4");
        const std::string VPartial =
            Job->OutputVertical.empty() ? std::string() : RBLChangeExtension(Job->OutputVertical, "partial.mp4");
        std::vector<std::string> Args = {"-y",     "-nostdin", "-loglevel", "error", "-f",
                                         "concat", "-safe",    "0",         "-i",    ListPath};
        if (VPartial.empty())
        {
            Args.insert(Args.end(), FilmEncoding.begin(), FilmEncoding.end());
            Args.push_back(Partial);
        }
        else
        {
            // One decode feeds two outputs: [w] is the film as it is, [v] the upright copy. A
            // 1440x1080 picture is scaled to 720x540 and padded with 370 lines above and below to
            // reach 1280; -2 keeps the scaled height even, as yuv420p needs.
            Args.insert(Args.end(), {"-filter_complex",
                                     "[0:v]split[w][p];[p]scale=720:-2,pad=720:1280:0:(oh-ih)/2:color=0x111111,"
                                     "setsar=1[v]",
                                     "-map", "[w]", "-map", "0:a:0?"});
            Args.insert(Args.end(), FilmEncoding.begin(), FilmEncoding.end());
            Args.insert(Args.end(), {Partial, "-map", "[v]", "-map", "0:a:0?"});
            Args.insert(Args.end(), FilmEncoding.begin(), FilmEncoding.end());
            Args.push_back(VPartial);
        }
        Job->bJoinBusy = true;
        const std::string Target = Job->Output;
        const std::string VTarget = Job->OutputVertical;
        StartEncoder(
            Args,
            [WeakRunner, WeakJob, Partial, Target, VPartial, VTarget, Count](bool bRan)
            {
                const std::shared_ptr<FRBLCinemaJobRunner> Runner = WeakRunner.lock();
                const std::shared_ptr<FRBLCinemaJob> Film = WeakJob.lock();
                if (!Runner || !Film || Film->State != ERBLCinemaJobState::Joining)
                    return;
                Film->bJoinBusy = false;
                bool bOk = bRan;
                // The upright copy is moved first, and a failure there keeps the film from being
                // moved at all. The step therefore goes past Count only when each requested file
                // is in place.
                if (bOk && !VTarget.empty())
                    bOk = FFileUtil::Move(VPartial, VTarget, true);
                if (bOk && RBLFileAtLeast(Partial, 1024) && FFileUtil::Move(Partial, Target, true))
                    Film->JoinStep = Count + 1;
                else
                    Runner->FinishJob(Film, false, "the film could not be joined together");
            },
            false);
        return;
    }
    FinishJob(Job, true, std::string());
}

// Copies the clips as the service returned them, so they carry neither the watermark bar nor the
// scene's sound. Numbers run per scene movie: segments with sources 0, 0, 1 become A_Cinematic_01,
// A_Cinematic_02 and B_Cinematic_01.
void FRBLCinemaJobRunner::KeepClipsSeparate(const std::shared_ptr<FRBLCinemaJob>& Job)
{
    std::vector<int32_t> PerSource(Job->Sources.size(), 0);
    std::string FirstTarget;
    for (int32_t I = 0; I < static_cast<int32_t>(Job->Segments.size()); ++I)
    {
        const int32_t SourceIndex = Job->Segments[I].Source;
        const FRBLCinemaSource& Source = Job->Sources[SourceIndex];
        const int32_t K = ++PerSource[SourceIndex];
        const std::string Target = FPaths::Combine(
            FPaths::GetPath(Source.Movie),
            FStringUtil::Printf("%s_Cinematic_%02d.mp4", FPaths::GetBaseFilename(Source.Movie).c_str(), K));
        // A missing or tiny clip counts as a failed copy. Copies made before it stay on disk, and
        // a later pass writes over them under the same names.
        if (!RBLFileAtLeast(Job->RawClipPath(I), 1024) || !FFileUtil::Copy(Job->RawClipPath(I), Target, true))
        {
            StopFilm(Job, FStringUtil::Printf("clip %d could not be saved (is the storage full?)", I + 1));
            return;
        }
        if (FirstTarget.empty())
        {
            FirstTarget = Target;
        }
    }
    Job->KeptClipCount = static_cast<int32_t>(Job->Segments.size());
    // No joined film exists on this path, so Output is pointed at the first saved clip instead;
    // with no segments it becomes empty.
    Job->Output = FirstTarget;
    FinishJob(Job, true, std::string());
}
