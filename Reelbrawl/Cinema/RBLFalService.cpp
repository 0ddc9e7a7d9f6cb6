/*
 * Talks to fal's queue for the two fal services: a clip is uploaded to fal's storage, its public
 * address is submitted to a model, and the request id that comes back is polled until the result
 * holds a video address. Every step sends a request and reports through a callback. Submitting
 * uses the full model path, while polling and the key test use the shorter address from
 * RBLFalQueueUrl. The reply callbacks capture what they need by value and do not use the client
 * object.
 */
#include "Cinema/RBLFalService.h"

#include "Cinema/RBLServiceRequests.h"

#include "Core/Json.h"
#include "Core/StringUtil.h"
#include "Core/Utf8.h"

namespace
{
// Well formed but not a request anyone submitted, so TestKey can ask about it without starting a
// render.
constexpr const char* UnknownRequestId = "00000000-0000-4000-8000-000000000000";

FRBLVideoPoll FailedPoll(const std::string& Text)
{
    FRBLVideoPoll Poll;
    Poll.State = ERBLVideoTaskState::Failed;
    Poll.Error = Text;
    return Poll;
}
} // namespace

// Uses only the first two parts of the model path: "blackforestlabs/flux-3/edit-video" with id
// "abc" gives the path "/blackforestlabs/flux-3/requests/abc". Returns an empty string when the
// model has fewer than two parts or either text is unfit for an address; callers must test for
// that.
std::string RBLFalQueueUrl(const std::string& Model, const std::string& RequestId)
{
    std::vector<std::string> Parts;
    size_t From = 0;
    // The last part has no slash after it, so Slash becomes the size and From ends one past it,
    // which stops the loop. For "a/b" From runs 0, 2, 4. Empty parts from doubled slashes are
    // dropped.
    while (From <= Model.size())
    {
        const size_t Slash = std::min(Model.find('/', From), Model.size());
        if (Slash > From)
        {
            Parts.push_back(Model.substr(From, Slash - From));
        }
        From = Slash + 1;
    }
    if (Parts.size() < 2 || !RBLIsSafeUrlPart(Model, true) || !RBLIsSafeUrlPart(RequestId))
    {
        return std::string();
    }
    return RBLServiceUrl(ERBLServiceHost::FalQueue, "/" + Parts[0] + "/" + Parts[1] + "/requests/" + RequestId);
}

FRBLFalService::FRBLFalService(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig)
    : FRBLServiceClient(InService, InConfig), bLucy(InService == ERBLCinemaService::FalLucy)
{
    // An empty model setting, one unfit for an address or one without a slash falls back to the
    // service's default, so the later address building starts from a usable path.
    if (!RBLIsSafeUrlPart(Config.Model, true) || Config.Model.find('/') == std::string::npos)
    {
        Config.Model = bLucy ? "decart/lucy-restyle" : "blackforestlabs/flux-3/edit-video";
    }
}

// Looks only at whether a key is present; whether fal accepts it is learned from TestKey.
std::string FRBLFalService::CheckKey() const
{
    return Config.Key.empty() ? std::string("no fal key") : std::string();
}

// Works in two steps: the first request, sent with the key, asks where to put the clip, then the
// file goes by PUT to the address in the reply. The key is not among the headers listed for the
// second step.
void FRBLFalService::UploadClip(const std::string& Path, FRBLVideoReplyFn Done)
{
    FJson Body = FJson::object();
    Body["content_type"] = "video/mp4";
    Body["file_name"] = RBLFileNameOf(Path);
    FRBLUploadRequest Request;
    Request.Url = RBLServiceUrl(ERBLServiceHost::FalUpload, "/storage/upload/initiate?storage_type=fal-cdn-v3");
    Request.Headers = RBLKeyAuthHeaders(Config.Key);
    Request.JsonText = RBLJsonBodyText(Body);
    Request.NotUnderstoodText = "fal's upload reply was not understood";
    Request.bPublicMustBeHttps = true;
    Request.UploadVerb = "PUT";
    Request.UploadHeaders = {{"Content-Type", "video/mp4"}};
    Request.ReadTransfer = [](const std::string& Reply, FRBLUploadTransfer& Out)
    {
        const std::optional<FJson> Root = RBLParseReplyJson(Reply);
        // Both addresses are required: upload_url receives the file, and file_url is the one a
        // submission can name as its video.
        return Root && FJsonUtil::TryGetStringField(*Root, "upload_url", Out.UploadUrl) &&
               FJsonUtil::TryGetStringField(*Root, "file_url", Out.PublicUrl);
    };
    RBLUploadLocalFile(Path, std::move(Request), std::move(Done));
}

std::string FRBLFalService::BuildSubmitBody(const FRBLVideoRequest& Request) const
{
    FJson Body = FJson::object();
    Body["prompt"] = Request.Prompt;
    Body["video_url"] = Request.VideoUrl;
    // Chosen by the model's name, not by bLucy, because the model setting can point either service
    // at another model. A model matching neither name gets only the prompt and the video address.
    if (FStringUtil::Contains(Config.Model, "lucy", true))
    {
        Body["enhance_prompt"] = false;
    }
    else if (FStringUtil::Contains(Config.Model, "flux-3", true))
    {
        Body["safety_tolerance"] = 4;
    }
    return RBLJsonBodyText(Body);
}

// The request_id taken from the reply is what Poll later expects as its TaskId.
void FRBLFalService::SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done)
{
    RBLSendServiceRequest(
        "POST", RBLServiceUrl(ERBLServiceHost::FalQueue, "/" + Config.Model), RBLKeyAuthHeaders(Config.Key),
        BuildSubmitBody(Request), nullptr, RBLServiceTimeouts::Submit,
        [Done = std::move(Done)](const FRBLHttpReply& Reply)
        { Done(RBLSubmissionReply(Reply, "request_id", "fal accepted the clip but gave no request")); });
}

// Success needs a good HTTP status, readable JSON and a video address that is not empty. Anything
// else falls through to the failure part, even a successful reply without a video.
FRBLVideoPoll FRBLFalService::ParseResult(const FRBLHttpReply& Reply)
{
    FRBLVideoPoll Poll;
    const std::optional<FJson> Root = RBLParseReplyJson(Reply.Body);
    if (Reply.IsSuccess() && Root)
    {
        const FJson* Video = FJsonUtil::GetObjectField(*Root, "video");
        const std::string Url = Video ? FJsonUtil::GetStringField(*Video, "url") : std::string();
        if (!Url.empty())
        {
            Poll.State = ERBLVideoTaskState::Done;
            Poll.Progress = 1.0f;
            Poll.VideoUrl = Url;
            return Poll;
        }
    }
    Poll.State = ERBLVideoTaskState::Failed;
    // A server error may pass, so it is worth another try; a 422 is final unless the content
    // checker caused it.
    Poll.bRetry = Reply.Code >= 500;
    std::string Text, Type;
    if (Root)
    {
        // The "detail" field comes in two shapes: a list of objects, of which the first gives
        // "msg" and "type", or plain text, which gives a message but no type.
        const FJson* Detail = FJsonUtil::GetArrayField(*Root, "detail");
        if (Detail && !Detail->empty())
        {
            if ((*Detail)[0].is_object())
            {
                Text = FJsonUtil::GetStringField((*Detail)[0], "msg");
                Type = FJsonUtil::GetStringField((*Detail)[0], "type");
            }
        }
        else
        {
            Text = FJsonUtil::GetStringField(*Root, "detail");
        }
    }
    if (FStringUtil::EqualsIgnoreCase(Type, "content_policy_violation"))
    {
        Poll.Error = "fal's content checker turned the clip down (it judges each render afresh; Lucy Restyle takes "
                     "anything)";
        // Overrides the rule by HTTP code, since the same clip may pass on another render.
        Poll.bRetry = true;
    }
    else
    {
        // With no text from fal the sentence carries the code, as in "fal could not render the
        // clip (HTTP 404)".
        Poll.Error = Text.empty() ? FStringUtil::Printf("fal could not render the clip (HTTP %d)", Reply.Code) : Text;
    }
    Poll.Error = FUtf8::Left(Poll.Error, 220);
    return Poll;
}

// The first argument of Done tells whether an answer was obtained, the second what it was. An
// unusable id is reported as answered and failed, at once and before Poll returns, since asking
// again could not help.
void FRBLFalService::Poll(const std::string& TaskId, FRBLVideoPollFn Done)
{
    const std::string RequestUrl = RBLFalQueueUrl(Config.Model, TaskId);
    if (RequestUrl.empty())
    {
        Done(true, FailedPoll("not a fal request"));
        return;
    }
    // Kept in a local so that the callback can copy it for the second request.
    const FRBLHeaderList Headers = RBLKeyAuthHeaders(Config.Key);
    RBLSendServiceRequest("GET", RequestUrl + "/status", Headers, std::string(), nullptr, RBLServiceTimeouts::Poll,
                          [RequestUrl, Headers, Done = std::move(Done)](const FRBLHttpReply& Status)
                          {
                              const std::optional<FJson> Root =
                                  Status.IsSuccess() ? RBLParseReplyJson(Status.Body) : std::nullopt;
                              std::string Word;
                              // An HTTP error, unreadable JSON or a missing status word is left to
                              // RBLJudgePollReply, which decides whether it counts as an answer.
                              if (!Root || !FJsonUtil::TryGetStringField(*Root, "status", Word))
                              {
                                  FRBLVideoPoll Record;
                                  const bool bAnswered = RBLJudgePollReply(Status, nullptr, Record);
                                  Done(bAnswered, Record);
                                  return;
                              }
                              // The word says only that the request has ended. Whether there is a
                              // video shows in the result, so the task can still fail here.
                              if (FStringUtil::EqualsIgnoreCase(Word, "COMPLETED"))
                              {
                                  // The chained second request: the result itself.
                                  RBLSendServiceRequest("GET", RequestUrl, Headers, std::string(), nullptr,
                                                        RBLServiceTimeouts::UploadStart,
                                                        [Done](const FRBLHttpReply& Result)
                                                        {
                                                            if (!Result.bConnected)
                                                            {
                                                                // A lost connection counts as no answer rather than
                                                                // a failed render, so the finished clip is not given
                                                                // up and a later poll can fetch it.
                                                                Done(false, FRBLVideoPoll());
                                                                return;
                                                            }
                                                            // Called without an object, so ParseResult must stay
                                                            // static.
                                                            Done(true, ParseResult(Result));
                                                        });
                                  return;
                              }
                              FRBLVideoPoll Record;
                              // Any word other than IN_PROGRESS, even an unfamiliar one, counts as
                              // waiting and so does not end the task.
                              Record.State = FStringUtil::EqualsIgnoreCase(Word, "IN_PROGRESS")
                                                 ? ERBLVideoTaskState::Running
                                                 : ERBLVideoTaskState::Waiting;
                              Done(true, Record);
                          });
}

// Asks for the status of the made-up request, so no clip is sent or rendered.
// RBLMissingRequestKeyTestReply judges the key from the way fal answers about a request it does
// not know.
void FRBLFalService::TestKey(FRBLVideoReplyFn Done)
{
    const std::string Url = RBLFalQueueUrl(Config.Model, UnknownRequestId);
    if (Url.empty())
    {
        Done(RBLRefusal("not a fal request"));
        return;
    }
    RBLSendServiceRequest(
        "GET", Url + "/status", RBLKeyAuthHeaders(Config.Key), std::string(), nullptr, RBLServiceTimeouts::KeyTest,
        [Done = std::move(Done)](const FRBLHttpReply& Reply) { Done(RBLMissingRequestKeyTestReply(Reply)); });
}
