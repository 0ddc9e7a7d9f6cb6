/*
 * Writes a cinema job to job.json in its folder and rebuilds it from there. Loading checks the
 * file strictly, returns null when a required part is missing or out of range, and works out the
 * other source fields from the files beside each movie. RepairStage then moves each clip back to a
 * stage that its files and task ids support, since work in progress does not survive a restart.
 * The loaded job has no service client or references yet.
 */
#include "Cinema/RBLCinemaJobFile.h"

#include "Cinema/RBLCinemaPaths.h"
#include "Cinema/RBLCinemaSavedPaths.h"
#include "Cinema/RBLSaveStringAtomic.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/JsonWriter.h"
#include "Core/Paths.h"

#include <algorithm>

namespace
{
// Whole numbers only from JSON numbers: a number written as text (or a boolean) is left out.
bool ReadNumber(const FJson& Obj, const char* Key, int32_t& Out)
{
    // When the field is missing or not a number, Out is untouched and the struct's default stands,
    // such as a seed of 1.
    const FJson* Field = FJsonUtil::FindField(Obj, Key);
    return Field && Field->is_number() && FJsonUtil::TryGetIntField(Obj, Key, Out);
}

constexpr size_t MaxSources = 200;
constexpr size_t MaxSegments = 4000;

// A path a job names: empty, or a full path inside the saved data.
bool IsAllowedPath(const std::string& Path)
{
    return Path.empty() || RBLIsSavedDataPath(Path);
}

// The switch first undoes steps that were in flight; the file checks then run from the latest
// stage to the earliest, so a clip can fall several steps in one call. A Done clip with no files
// and no Url goes to Downloaded, then Cut, then Pending.
void RepairStage(const FRBLCinemaJob& Job, int32_t Index, bool bEncoder, FRBLCinemaSegment& S)
{
    using E = ERBLCinemaStage;
    switch (S.Stage)
    {
    case E::Cutting:
        S.Stage = E::Pending;
        break;
    case E::Uploading:
        S.Stage = E::Cut;
        break;
    case E::Framing:
    case E::Framed:
    case E::StillUploading:
    case E::StillUploaded:
        S.Stage = E::Uploaded;
        break;
    case E::StillRendering:
        // A still with a task id keeps its stage; without one there is nothing to ask about, so it
        // starts over from the uploaded clip.
        if (S.StillTask.empty())
            S.Stage = E::Uploaded;
        break;
    case E::Downloading:
        S.Stage = E::Rendered;
        break;
    case E::Probing:
    case E::Probed:
    case E::Conforming:
        S.Stage = E::Downloaded;
        break;
    default:
        break;
    }
    // The outcome of an interrupted send is unknown, so the clip fails rather than being sent
    // again; the closing text makes RBLIsUnsureSubmit recognise it while Task and Url are empty.
    if (S.Stage == E::Submitting || S.Stage == E::StillSubmitting)
    {
        S.Stage = E::Failed;
        S.Error = std::string("the game closed while this clip was being sent. ") + RBLMaybeBilledText;
    }
    // With an encoder the finished clip is the done_ file, without one it is the raw download.
    if (S.Stage == E::Done && !RBLFileAtLeast(bEncoder ? Job.DoneClipPath(Index) : Job.RawClipPath(Index), 1024))
    {
        S.Stage = E::Downloaded;
    }
    if (S.Stage == E::Downloaded && !RBLFileAtLeast(Job.RawClipPath(Index), 1024))
    {
        // A Url allows another download; without it the clip goes back to be sent again.
        S.Stage = S.Url.empty() ? E::Cut : E::Rendered;
    }
    if ((S.Stage == E::Cut || S.Stage == E::Uploaded) && !RBLFileAtLeast(Job.ClipToSend(Index), 1024))
    {
        S.Stage = E::Pending;
    }
    if (S.Stage == E::Rendering && S.Task.empty())
    {
        S.Stage = E::Pending;
    }
}
} // namespace

void RBLSaveCinemaJob(const FRBLCinemaJob& Job)
{
    // A film without a folder of its own has nowhere to be saved (never the working folder).
    if (Job.Folder.empty())
    {
        return;
    }
    FJson Root = FJson::object();
    Root["version"] = 1;
    // Not read back: loading takes the id from the folder name.
    Root["id"] = Job.Id;
    Root["label"] = Job.Label;
    Root["provider"] = RBLCinemaServiceName(Job.Service);
    Root["style"] = Job.Style;
    Root["height"] = Job.Height;
    Root["seed"] = Job.Seed;
    Root["output"] = Job.Output;
    Root["outputVertical"] = Job.OutputVertical;
    // Stored as a number, so the values of ERBLCinemaJobState must not be renumbered.
    Root["state"] = static_cast<int32_t>(Job.State);
    Root["error"] = Job.Error;
    FJson Sources = FJson::array();
    for (const FRBLCinemaSource& Source : Job.Sources)
    {
        Sources.push_back(Source.Movie);
    }
    Root["sources"] = std::move(Sources);
    FJson Segments = FJson::array();
    for (const FRBLCinemaSegment& S : Job.Segments)
    {
        FJson Item = FJson::object();
        Item["source"] = S.Source;
        Item["first"] = S.First;
        Item["end"] = S.End;
        Item["midShot"] = S.bMidShot;
        Item["prompt"] = S.Prompt;
        Item["promptChars"] = S.PromptChars;
        Item["stage"] = RBLCinemaStageWord(S.Stage);
        Item["uri"] = S.Uri;
        Item["task"] = S.Task;
        Item["url"] = S.Url;
        Item["stillUri"] = S.StillUri;
        Item["stillTask"] = S.StillTask;
        Item["still"] = S.Still;
        Item["clip"] = S.Clip;
        Item["error"] = S.Error;
        Item["tries"] = S.Tries;
        Segments.push_back(std::move(Item));
    }
    Root["segments"] = std::move(Segments);
    RBLSaveStringAtomic(FPaths::Combine(Job.Folder, "job.json"), FJsonWriter::WritePretty(Root));
}

std::shared_ptr<FRBLCinemaJob> RBLLoadCinemaJob(const std::string& Folder, bool bEncoder)
{
    std::string Text;
    FJson Root;
    if (!FFileUtil::LoadFileToString(FPaths::Combine(Folder, "job.json"), Text) || !FJsonUtil::ParseObject(Text, Root))
    {
        return nullptr;
    }
    const FJson* Version = FJsonUtil::FindField(Root, "version");
    const FJson* StateValue = FJsonUtil::FindField(Root, "state");
    if (!Version || !Version->is_number() || Version->get<double>() != 1.0 || !StateValue || !StateValue->is_number())
    {
        return nullptr;
    }

    auto Job = std::make_shared<FRBLCinemaJob>();
    Job->Folder = Folder;
    Job->Id = FPaths::GetCleanFilename(Folder);
    FJsonUtil::TryGetStringField(Root, "label", Job->Label);
    std::string Provider;
    const bool bService = FJsonUtil::TryGetStringField(Root, "provider", Provider) &&
                          RBLParseCinemaService(Provider.c_str(), Job->Service);
    ReadNumber(Root, "style", Job->Style);
    ReadNumber(Root, "height", Job->Height);
    // A picture height is one the service can make (0: the scene's own).
    if (Job->Height != 0)
    {
        // The service has to be parsed before this, as its limit sets the top: with a MaxHeight of
        // 1080, a stored 4000 becomes 1080 and 200 becomes 360. The clamp needs MaxHeight to be at
        // least 360.
        Job->Height = std::clamp(Job->Height, 360, std::min(2160, FRBLServiceLimits(Job->Service).MaxHeight));
    }
    ReadNumber(Root, "seed", Job->Seed);
    FJsonUtil::TryGetStringField(Root, "output", Job->Output);
    FJsonUtil::TryGetStringField(Root, "outputVertical", Job->OutputVertical);
    FJsonUtil::TryGetStringField(Root, "error", Job->Error);
    // Clamped before the cast because converting an out-of-range double to int32_t is undefined; 7
    // becomes 5 and 2.9 becomes 2. The upper limit must follow the last enumerator.
    const double StoredState = std::clamp(StateValue->get<double>(), 0.0, 5.0);
    Job->State = static_cast<ERBLCinemaJobState>(static_cast<int32_t>(StoredState));

    const FJson* Sources = FJsonUtil::GetArrayField(Root, "sources");
    if (!bService || Job->Output.empty() || !Sources || Sources->empty() || Sources->size() > MaxSources ||
        !RBLIsSavedDataPath(Job->Output) || !IsAllowedPath(Job->OutputVertical))
    {
        return nullptr;
    }
    for (const FJson& Entry : *Sources)
    {
        if (!Entry.is_string())
        {
            return nullptr;
        }
        FRBLCinemaSource Source;
        Source.Movie = Entry.get<std::string>();
        // One unusable source refuses the whole job, since segments refer to sources by position
        // and skipping one would shift the rest.
        if (!RBLIsSavedDataPath(Source.Movie) || !RBLFileAtLeast(Source.Movie, 1024) ||
            !RBLLoadCinemaScene(Source.Movie, Source.Scene))
        {
            return nullptr;
        }
        Source.SceneOutput = RBLCinematicMoviePath(Source.Movie);
        Source.CleanMovie = RBLCleanMoviePath(Source.Movie);
        // Without a clean copy the movie itself is used and marked as watermarked.
        if (!RBLFileAtLeast(Source.CleanMovie, 1024))
        {
            Source.CleanMovie = Source.Movie;
            Source.bWatermarked = true;
        }
        if (!Source.Scene.stillFile.empty())
        {
            const std::string Still = RBLChangeExtension(Source.Movie, Source.Scene.stillFile);
            if (RBLFileAtLeast(Still, 256))
            {
                Source.StillPicture = Still;
            }
        }
        Job->Sources.push_back(std::move(Source));
    }

    const FJson* Segments = FJsonUtil::GetArrayField(Root, "segments");
    if (!Segments || Segments->empty() || Segments->size() > MaxSegments)
    {
        return nullptr;
    }
    for (const FJson& Item : *Segments)
    {
        if (!Item.is_object())
        {
            return nullptr;
        }
        FRBLCinemaSegment S;
        ReadNumber(Item, "source", S.Source);
        ReadNumber(Item, "first", S.First);
        ReadNumber(Item, "end", S.End);
        if (const FJson* Mid = FJsonUtil::FindField(Item, "midShot"); Mid && Mid->is_boolean())
        {
            S.bMidShot = Mid->get<bool>();
        }
        FJsonUtil::TryGetStringField(Item, "prompt", S.Prompt);
        ReadNumber(Item, "promptChars", S.PromptChars);
        FJsonUtil::TryGetStringField(Item, "uri", S.Uri);
        FJsonUtil::TryGetStringField(Item, "task", S.Task);
        FJsonUtil::TryGetStringField(Item, "url", S.Url);
        FJsonUtil::TryGetStringField(Item, "stillUri", S.StillUri);
        FJsonUtil::TryGetStringField(Item, "stillTask", S.StillTask);
        FJsonUtil::TryGetStringField(Item, "still", S.Still);
        FJsonUtil::TryGetStringField(Item, "clip", S.Clip);
        FJsonUtil::TryGetStringField(Item, "error", S.Error);
        ReadNumber(Item, "tries", S.Tries);
        S.Tries = std::max(S.Tries, 0);
        // Source is range-checked before it indexes Sources. With 300 frames a span of 250..300
        // passes and 250..301 is refused; a missing end stays 0 and is refused too.
        if (S.Source < 0 || S.Source >= static_cast<int32_t>(Job->Sources.size()) || S.First < 0 || S.First >= S.End ||
            S.End > Job->Sources[S.Source].Scene.frames || !IsAllowedPath(S.Clip))
        {
            return nullptr;
        }
        std::string Word;
        FJsonUtil::TryGetStringField(Item, "stage", Word);
        if (!RBLParseCinemaStage(Word, S.Stage))
        {
            // An unknown word restarts the clip from the beginning instead of losing the job.
            S.Stage = ERBLCinemaStage::Pending;
        }
        Job->Segments.push_back(std::move(S));
    }
    // This is a second pass because RepairStage calls ClipToSend, which reads Job.Segments: before
    // the segment was in the list it would get the standard name and miss the segment's own Clip.
    for (int32_t I = 0; I < static_cast<int32_t>(Job->Segments.size()); ++I)
    {
        FRBLCinemaSegment& S = Job->Segments[I];
        RepairStage(*Job, I, bEncoder, S);
        FRBLCinemaSource& Source = Job->Sources[S.Source];
        // StyledStill is not saved; the first segment with a Still supplies it to its source.
        if (!S.Still.empty() && Source.StyledStill.empty())
        {
            Source.StyledStill = S.Still;
        }
    }
    // The join's progress is not saved, so the job goes back to Active with JoinStep at 0.
    if (Job->State == ERBLCinemaJobState::Joining)
    {
        Job->State = ERBLCinemaJobState::Active;
    }
    return Job;
}
