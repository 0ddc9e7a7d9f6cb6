/*
 * Has Kling edit a clip and follows the task until a video address or a failure comes back. The
 * constructor settles the model, the resolution and the optional Higgsfield file store that the
 * later calls rely on. Kling reads the clip from the web, so UploadClip must put it at an address
 * before SubmitClip can name it in a request. The task id that ParseSubmit takes from the reply is
 * what Poll asks about, with ParseTask reading each answer.
 */
#include "Cinema/RBLKlingService.h"

#include "Cinema/RBLHiggsfieldService.h"
#include "Cinema/RBLServiceRequests.h"

#include "Core/Guid.h"
#include "Core/Json.h"
#include "Core/StringUtil.h"
#include "Core/Utf8.h"

#include <ctime>

namespace
{
constexpr const char* NoClipHostText = "Kling only reads video from a web address: add a Higgsfield key too (its file "
                                       "store holds the clips), or set ClipHostUrl";
} // namespace

FRBLKlingService::FRBLKlingService(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig)
    : FRBLServiceClient(InService, InConfig)
{
    // A safe part without slashes: the model is one part of the address.
    if (!RBLIsSafeUrlPart(Config.Model))
    {
        Config.Model = "kling-4.0";
    }
    // Kling renders 720p and 1080p: its smallest height stands in for anything lower.
    if (Config.Resolution != "1080p")
    {
        // "480p" becomes "720p", while an empty or unknown value becomes "1080p".
        Config.Resolution = Config.Resolution == "720p" || Config.Resolution == "480p" ? "720p" : "1080p";
    }
    // The store is a full Higgsfield client under its own key, used here for uploads and for
    // checking that key.
    if (!Config.StoreKey.empty())
    {
        FRBLVideoServiceConfig Store;
        Store.Key = Config.StoreKey;
        Store.Resolution = "720p";
        FileStore = std::make_shared<FRBLHiggsfieldService>(ERBLCinemaService::Higgsfield, Store);
    }
}

// An empty result means no complaint. With a file store its own verdict counts and ClipHostUrl is
// not looked at; without one, an https host address is required.
std::string FRBLKlingService::CheckKey() const
{
    if (Config.Key.empty())
        return "no Kling key";
    if (FileStore)
        return FileStore->CheckKey();
    return FStringUtil::StartsWith(Config.ClipHostUrl, "https://", true) ? std::string() : NoClipHostText;
}

void FRBLKlingService::UploadClip(const std::string& Path, FRBLVideoReplyFn Done)
{
    // The store takes precedence even when ClipHostUrl is set too.
    if (FileStore)
    {
        FileStore->UploadClip(Path, std::move(Done));
        return;
    }
    if (!FStringUtil::StartsWith(Config.ClipHostUrl, "https://", true))
    {
        Done(RBLRefusal(NoClipHostText));
        return;
    }
    FRBLUploadTransfer Transfer;
    // The name is appended as it is, so ClipHostUrl must bring its own trailing separator. A new
    // GUID for each upload keeps clips from overwriting one another.
    Transfer.UploadUrl = Config.ClipHostUrl + FGuid::NewGuid().ToString(EGuidFormats::DigitsLower) + ".mp4";
    // The clip is read back from the address it was sent to, so the host has to serve files under
    // the same address that accepts the PUT.
    Transfer.PublicUrl = Transfer.UploadUrl;
    Transfer.Headers = {{"Content-Type", "video/mp4"}};
    RBLSendFileBytes("PUT", Path, std::move(Transfer), "the clip could not be read from disk", std::move(Done));
}

// Kling's own "code" in the body decides, not the HTTP status. A reply without a connection,
// readable JSON or an integer code goes to the general RBLServiceFailure.
FRBLVideoReply FRBLKlingService::ParseSubmit(const FRBLHttpReply& Reply)
{
    const std::optional<FJson> Root = Reply.bConnected ? RBLParseReplyJson(Reply.Body) : std::nullopt;
    int64_t Code = 0;
    const FJson* CodeField = Root ? FJsonUtil::FindField(*Root, "code") : nullptr;
    // Code starts at 0, which is also the success value, so a missing or non-integer field must be
    // ruled out here or it would pass for success.
    if (!CodeField || !CodeField->is_number_integer() || !FJsonUtil::TryGetInt64Field(*Root, "code", Code))
    {
        return RBLServiceFailure(Reply);
    }
    std::string Text;
    bool bRetry = false;
    if (Code == 0)
    {
        std::string Id;
        const FJson* Data = FJsonUtil::GetObjectField(*Root, "data");
        // Success needs a non-empty id, because without it there is nothing to poll. Code 0
        // without one ends as a refusal that is not retried.
        if (Data && FJsonUtil::TryGetStringField(*Data, "id", Id) && !Id.empty())
        {
            FRBLVideoReply Ok;
            Ok.bOk = true;
            Ok.Value = Id;
            Ok.HttpCode = Reply.Code;
            return Ok;
        }
        Text = "Kling accepted the clip but gave no task";
    }
    else
    {
        Text = FJsonUtil::GetStringField(*Root, "message");
        // These codes replace Kling's message with a fixed text; for the others the message is
        // kept unless it is empty.
        if (Code == 1101 || Code == 1102)
            Text = "the Kling account has no balance or resource pack left";
        else if (Code == 1301)
            Text = "Kling's content policy turned the clip down";
        else if (Text.empty())
            Text = "Kling refused the clip";
        // The message is cut before the code is added, so a long one cannot push the code out.
        // Code 1302 with the message "busy" and HTTP 429 ends as "busy [1302] (HTTP 429)".
        Text = FStringUtil::Printf("%s [%lld]", FUtf8::Left(Text, 200).c_str(), static_cast<long long>(Code));
        // Only these codes are marked for another try; balance and content refusals are final.
        bRetry = Code == 1302 || Code == 1303 || Code >= 5000;
    }
    FRBLVideoReply Failure = RBLRefusal(FStringUtil::Printf("%s (HTTP %d)", Text.c_str(), Reply.Code), bRetry);
    Failure.HttpCode = Reply.Code;
    return Failure;
}

void FRBLKlingService::SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done)
{
    FJson Prompt = FJson::object();
    Prompt["type"] = "prompt";
    // "@Video1" refers to the id given to the base video below; the two must stay the same.
    Prompt["text"] = "Edit @Video1. " + Request.Prompt;
    FJson Video = FJson::object();
    Video["type"] = "base_video";
    Video["url"] = Request.VideoUrl;
    Video["id"] = "Video1";
    FJson Settings = FJson::object();
    Settings["resolution"] = Config.Resolution;
    Settings["aspect_ratio"] = "adaptive";
    Settings["audio"] = "original";
    FJson Body = FJson::object();
    Body["contents"] = FJson::array({Prompt, Video});
    Body["settings"] = Settings;
    // The callback holds only Done and calls the static ParseSubmit, so it does not use this
    // client when the reply arrives.
    RBLSendServiceRequest("POST", RBLServiceUrl(ERBLServiceHost::Kling, "/omni-video/" + Config.Model),
                          RBLBearerAuthHeaders(Config.Key), RBLJsonBodyText(Body), nullptr, RBLServiceTimeouts::Submit,
                          [Done = std::move(Done)](const FRBLHttpReply& Reply) { Done(ParseSubmit(Reply)); });
}

// False means that no task status could be read from the body. A task that failed still returns
// true, with the failure in Out.
bool FRBLKlingService::ParseTask(const std::string& Body, FRBLVideoPoll& Out)
{
    // Cleared first, so nothing from an earlier poll survives, even when false is returned.
    Out = FRBLVideoPoll();
    const std::optional<FJson> Root = RBLParseReplyJson(Body);
    const FJson* Code = Root ? FJsonUtil::FindField(*Root, "code") : nullptr;
    if (!Code || !Code->is_number_integer() || Code->get<int64_t>() != 0)
    {
        return false;
    }
    const FJson* Data = FJsonUtil::GetArrayField(*Root, "data");
    std::string Status;
    // Only the first entry is read, which is enough because Poll asks for a single id.
    if (!Data || Data->empty() || !(*Data)[0].is_object() ||
        !FJsonUtil::TryGetStringField((*Data)[0], "status", Status))
    {
        return false;
    }
    const FJson& Task = (*Data)[0];
    if (FStringUtil::EqualsIgnoreCase(Status, "succeeded"))
    {
        if (const FJson* Outputs = FJsonUtil::GetArrayField(Task, "outputs"))
        {
            // The first output of type "video" with an address wins; other types and empty
            // addresses are passed over.
            for (const FJson& Output : *Outputs)
            {
                if (!Output.is_object())
                    continue;
                const std::string Url = FJsonUtil::GetStringField(Output, "url");
                if (FStringUtil::EqualsIgnoreCase(FJsonUtil::GetStringField(Output, "type"), "video") && !Url.empty())
                {
                    Out.State = ERBLVideoTaskState::Done;
                    Out.Progress = 1.0f;
                    Out.VideoUrl = Url;
                    return true;
                }
            }
        }
        // Reached when the task succeeded but no output was usable. It counts as a failure worth
        // retrying, not as done.
        Out.State = ERBLVideoTaskState::Failed;
        Out.Error = "Kling finished the clip but returned no video";
        Out.bRetry = true;
    }
    else if (FStringUtil::EqualsIgnoreCase(Status, "failed"))
    {
        Out.State = ERBLVideoTaskState::Failed;
        Out.Error = FJsonUtil::GetStringField(Task, "message");
        if (Out.Error.empty())
            Out.Error = "Kling could not render the clip";
    }
    else if (FStringUtil::EqualsIgnoreCase(Status, "processing"))
    {
        Out.State = ERBLVideoTaskState::Running;
    }
    // A status not named above leaves Out at its defaults and still counts as a valid answer.
    return true;
}

void FRBLKlingService::Poll(const std::string& TaskId, FRBLVideoPollFn Done)
{
    RBLPollServiceTask(TaskId, RBLServiceUrl(ERBLServiceHost::Kling, "/tasks?task_ids=" + TaskId),
                       RBLBearerAuthHeaders(Config.Key), "not a Kling task", &FRBLKlingService::ParseTask,
                       std::move(Done));
}

// Tests the key with a GET for the account's costs, so no clip is submitted.
void FRBLKlingService::TestKey(FRBLVideoReplyFn Done)
{
    const long long End = static_cast<long long>(std::time(nullptr)) * 1000LL;
    // Both times are in milliseconds: 2592000000 is 30 days of 86400 seconds times 1000, so the
    // query covers the last 30 days.
    const long long Start = End - 2592000000LL;
    RBLSendServiceRequest(
        "GET",
        RBLServiceUrl(ERBLServiceHost::Kling,
                      FStringUtil::Printf("/account/costs?start_time=%lld&end_time=%lld", Start, End)),
        RBLBearerAuthHeaders(Config.Key), std::string(), nullptr, RBLServiceTimeouts::KeyTest,
        [Done = std::move(Done)](const FRBLHttpReply& Reply)
        {
            const std::optional<FJson> Root = Reply.IsSuccess() ? RBLParseReplyJson(Reply.Body) : std::nullopt;
            const FJson* Code = Root ? FJsonUtil::FindField(*Root, "code") : nullptr;
            // A successful HTTP status is not enough: the body must also hold the integer code 0,
            // otherwise the reply is reported as a failure.
            if (Code && Code->is_number_integer() && Code->get<int64_t>() == 0)
            {
                FRBLVideoReply Ok;
                Ok.bOk = true;
                Ok.Value = "key accepted";
                Ok.HttpCode = Reply.Code;
                Done(Ok);
                return;
            }
            Done(RBLServiceFailure(Reply));
        });
}
