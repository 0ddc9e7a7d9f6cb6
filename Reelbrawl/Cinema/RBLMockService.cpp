#include "Cinema/RBLMockService.h"

#include "Core/FileUtil.h"
#include "Core/PlatformTime.h"
#include "Core/StringUtil.h"

namespace
{
FRBLVideoReply Failure(const char* Text)
{
    FRBLVideoReply Reply;
    Reply.Error = Text;
    return Reply;
}

FRBLVideoReply Success(const std::string& Value)
{
    FRBLVideoReply Reply;
    Reply.bOk = true;
    Reply.Value = Value;
    Reply.HttpCode = 200;
    return Reply;
}
} // namespace

// The id is the table's size before the new entry: "mock0", then "mock1". Tasks are not removed,
// so an id cannot come up twice.
FRBLVideoReply FRBLMockService::MakeTask(const std::string& Source)
{
    FRBLMockTask Task;
    Task.Id = "mock" + std::to_string(Tasks.size());
    Task.SubmittedAt = FPlatformTime::Seconds();
    Task.Source = Source;
    Tasks.push_back(Task);
    return Success(Task.Id);
}

void FRBLMockService::UploadClip(const std::string& Path, FRBLVideoReplyFn Done)
{
    Done(FFileUtil::FileExists(Path) ? Success(Path) : Failure("the clip is not on disk"));
}

void FRBLMockService::UploadStill(const std::string& Path, FRBLVideoReplyFn Done)
{
    Done(FFileUtil::FileExists(Path) ? Success(Path) : Failure("the frame is not on disk"));
}

void FRBLMockService::SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done)
{
    Done(Request.Prompt.empty() ? Failure("no prompt") : MakeTask(Request.VideoUrl));
}

void FRBLMockService::SubmitStill(const std::vector<std::string>& ImageUrls, const std::string& Prompt,
                                  FRBLVideoReplyFn Done)
{
    // Only the first image becomes the task's Source.
    Done(ImageUrls.empty() || Prompt.empty() ? Failure("no frame, or no words") : MakeTask(ImageUrls.front()));
}

void FRBLMockService::Poll(const std::string& TaskId, FRBLVideoPollFn Done)
{
    FRBLVideoPoll Record;
    const FRBLMockTask* Found = nullptr;
    for (const FRBLMockTask& Task : Tasks)
    {
        if (FStringUtil::EqualsIgnoreCase(Task.Id, TaskId))
        {
            Found = &Task;
            break;
        }
    }
    // An unknown id is still an answered poll (true) with a Failed record.
    if (!Found)
    {
        Record.State = ERBLVideoTaskState::Failed;
        Record.Error = "the stand-in does not know this task";
        Done(true, Record);
        return;
    }
    // Progress is the elapsed share: 0.3 s of 0.6 gives 0.5.
    const double Elapsed = FPlatformTime::Seconds() - Found->SubmittedAt;
    if (Elapsed < RenderSeconds)
    {
        Record.State = ERBLVideoTaskState::Running;
        Record.Progress = static_cast<float>(Elapsed / RenderSeconds);
    }
    else
    {
        Record.State = ERBLVideoTaskState::Done;
        Record.Progress = 1.0f;
        Record.VideoUrl = "mock://" + Found->Source;
    }
    Done(true, Record);
}

void FRBLMockService::TestKey(FRBLVideoReplyFn Done)
{
    Done(Success("stand-in: nothing is sent anywhere"));
}
