/*
 * Talks to Higgsfield to restyle clips and edit stills: files are uploaded to get public
 * addresses, a job naming them is posted, and its status is then polled until it is done or has
 * failed. The steps are separate calls that report through callbacks, and the caller carries the
 * addresses and the request id from one to the next. One flag set at construction chooses between
 * motion transfer, which follows stills, and restyle, which follows a preset. The constructor
 * first corrects the model and resolution in the shared configuration, and the later requests rely
 * on that.
 */
#include "Cinema/RBLHiggsfieldService.h"

#include "Cinema/RBLServiceRequests.h"

#include "Core/Json.h"
#include "Core/StringUtil.h"

namespace
{
constexpr const char* StillModel = "alibaba/qwen-image-3/edit";

std::string HiggsfieldUrl(const std::string& Path)
{
    return RBLServiceUrl(ERBLServiceHost::Higgsfield, "/" + Path);
}

// Keeps the first Most addresses in order and silently drops the rest: ten addresses with a limit
// of 8 send the first eight. An empty list gives an empty JSON array and not null.
FJson FirstUrls(const std::vector<std::string>& Urls, size_t Most)
{
    FJson Array = FJson::array();
    for (size_t I = 0; I < Urls.size() && I < Most; ++I)
    {
        Array.push_back(Urls[I]);
    }
    return Array;
}
} // namespace

FRBLHiggsfieldService::FRBLHiggsfieldService(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig)
    : FRBLServiceClient(InService, InConfig), bRealistic(InService == ERBLCinemaService::HiggsfieldReal)
{
    // The model name becomes part of the request address, so one that fails the check is replaced
    // by the default for the chosen mode.
    if (!RBLIsSafeUrlPart(Config.Model, true))
    {
        Config.Model = bRealistic ? "higgsfield/genjutsu/motion-transfer/v1.0" : "higgsfield/genjutsu/restyle/v1.0";
    }
    // Everything but the exact texts "480p" and "1080p" ends up as "720p", including an empty
    // setting and "1080P" with a capital.
    if (Config.Resolution != "480p" && Config.Resolution != "1080p")
    {
        Config.Resolution = "720p";
    }
}

// An empty result means the key has the right form. Only the presence of a colon is checked, not
// what stands on either side, and nothing is sent.
std::string FRBLHiggsfieldService::CheckKey() const
{
    if (Config.Key.empty())
        return "no Higgsfield key";
    if (Config.Key.find(':') == std::string::npos)
        return "the Higgsfield key is two parts, id:secret";
    return std::string();
}

// Uploading takes two requests: one asks for an upload address, then the file is PUT there.
// ReadTransfer turns the first reply into the address and headers for the second, and captures
// ContentType by value because it runs after this method may have returned.
void FRBLHiggsfieldService::RequestUpload(const std::string& Path, const std::string& ContentType,
                                          FRBLVideoReplyFn Done) const
{
    FJson Body = FJson::object();
    Body["content_type"] = ContentType;
    FRBLUploadRequest Request;
    Request.Url = HiggsfieldUrl("files/generate-upload-url");
    Request.Headers = RBLKeyAuthHeaders(Config.Key);
    Request.JsonText = RBLJsonBodyText(Body);
    Request.NotUnderstoodText = "Higgsfield's upload reply was not understood";
    Request.bPublicMustBeHttps = true;
    Request.UnreadableText = "the file could not be read from disk";
    Request.UploadVerb = "PUT";
    Request.ReadTransfer = [ContentType](const std::string& Reply, FRBLUploadTransfer& Out)
    {
        const std::optional<FJson> Root = RBLParseReplyJson(Reply);
        // Both addresses are required: the first receives the file, the second is what later jobs
        // refer to. A reply missing either is treated as not understood.
        if (!Root || !FJsonUtil::TryGetStringField(*Root, "upload_url", Out.UploadUrl) ||
            !FJsonUtil::TryGetStringField(*Root, "public_url", Out.PublicUrl))
        {
            return false;
        }
        Out.Headers.clear();
        bool bHasType = false;
        if (const FJson* Given = FJsonUtil::GetObjectField(*Root, "upload_headers"))
        {
            for (auto It = Given->begin(); It != Given->end(); ++It)
            {
                if (It.value().is_string())
                {
                    Out.Headers.emplace_back(It.key(), It.value().get<std::string>());
                    bHasType = bHasType || FStringUtil::EqualsIgnoreCase(It.key(), "Content-Type");
                }
            }
        }
        // The type is added only when the reply did not give one, so the header is not sent twice.
        // Names are compared without regard to case, so "content-type" counts.
        if (!bHasType)
        {
            Out.Headers.emplace_back("Content-Type", ContentType);
        }
        return true;
    };
    RBLUploadLocalFile(Path, std::move(Request), std::move(Done));
}

void FRBLHiggsfieldService::UploadClip(const std::string& Path, FRBLVideoReplyFn Done)
{
    RequestUpload(Path, "video/mp4", std::move(Done));
}

// The type is judged by the file name alone. Any ending other than .jpg or .jpeg is declared as
// PNG.
void FRBLHiggsfieldService::UploadStill(const std::string& Path, FRBLVideoReplyFn Done)
{
    const bool bJpeg = FStringUtil::EndsWith(Path, ".jpg", true) || FStringUtil::EndsWith(Path, ".jpeg", true);
    RequestUpload(Path, bJpeg ? "image/jpeg" : "image/png", std::move(Done));
}

std::string FRBLHiggsfieldService::BuildMotionBody(const FRBLVideoRequest& Request) const
{
    FJson Body = FJson::object();
    Body["video_url"] = Request.VideoUrl;
    Body["image_urls"] = FirstUrls(Request.ImageUrls, 8);
    Body["prompt"] = Request.Prompt;
    Body["resolution"] = Config.Resolution;
    return RBLJsonBodyText(Body);
}

std::string FRBLHiggsfieldService::BuildStillBody(const std::vector<std::string>& ImageUrls, const std::string& Prompt)
{
    FJson Body = FJson::object();
    Body["prompt"] = Prompt;
    Body["image_urls"] = FirstUrls(ImageUrls, 3);
    Body["resolution"] = "2k";
    Body["aspect_ratio"] = "16:9";
    Body["prompt_extend"] = false;
    Body["enable_thinking"] = false;
    return RBLJsonBodyText(Body);
}

// Both clips and stills are submitted here. Done is moved into the callback because the reply
// arrives later; on success the "request_id" from the reply is what Poll needs as its TaskId.
void FRBLHiggsfieldService::PostModel(const std::string& Model, const std::string& Body, FRBLVideoReplyFn Done) const
{
    RBLSendServiceRequest(
        "POST", HiggsfieldUrl(Model), RBLKeyAuthHeaders(Config.Key), Body, nullptr, RBLServiceTimeouts::Submit,
        [Done = std::move(Done)](const FRBLHttpReply& Reply)
        { Done(RBLSubmissionReply(Reply, "request_id", "Higgsfield accepted the clip but gave no request")); });
}

// Each mode checks the one input it cannot work without, and a refusal calls Done right away with
// no request sent. Motion transfer ignores the preset, while restyle sends an empty image list
// even if stills were given.
void FRBLHiggsfieldService::SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done)
{
    if (bRealistic)
    {
        if (Request.ImageUrls.empty())
        {
            Done(RBLRefusal("motion transfer needs a still to follow"));
            return;
        }
        PostModel(Config.Model, BuildMotionBody(Request), std::move(Done));
        return;
    }
    if (Request.Preset.empty())
    {
        Done(RBLRefusal("Genjutsu restyle needs a look (a preset)"));
        return;
    }
    FJson Body = FJson::object();
    Body["video_url"] = Request.VideoUrl;
    Body["preset_id"] = Request.Preset;
    Body["image_urls"] = FJson::array();
    Body["prompt"] = Request.Prompt;
    Body["resolution"] = Config.Resolution;
    PostModel(Config.Model, RBLJsonBodyText(Body), std::move(Done));
}

void FRBLHiggsfieldService::SubmitStill(const std::vector<std::string>& ImageUrls, const std::string& Prompt,
                                        FRBLVideoReplyFn Done)
{
    PostModel(StillModel, BuildStillBody(ImageUrls, Prompt), std::move(Done));
}

// The return value says whether the reply could be read, not whether the job went well: a failed
// job still returns true, with the state in Out. A status not named below, such as "queued", also
// returns true and leaves Out at its defaults. Poll passes this method without an object, so it
// must stay static.
bool FRBLHiggsfieldService::ParseStatus(const std::string& Body, FRBLVideoPoll& Out)
{
    Out = FRBLVideoPoll();
    const std::optional<FJson> Root = RBLParseReplyJson(Body);
    std::string Status;
    if (!Root || !FJsonUtil::TryGetStringField(*Root, "status", Status))
    {
        return false;
    }
    if (FStringUtil::EqualsIgnoreCase(Status, "completed"))
    {
        std::string Url;
        // Images are looked at only when there is no video object. A video object with a blank
        // address therefore counts as nothing returned, even if images are present.
        if (const FJson* Video = FJsonUtil::GetObjectField(*Root, "video"))
        {
            Url = FJsonUtil::GetStringField(*Video, "url");
        }
        else if (const FJson* Images = FJsonUtil::GetArrayField(*Root, "images"))
        {
            if (!Images->empty() && (*Images)[0].is_object())
            {
                Url = FJsonUtil::GetStringField((*Images)[0], "url");
            }
        }
        if (!Url.empty())
        {
            Out.State = ERBLVideoTaskState::Done;
            Out.Progress = 1.0f;
            Out.VideoUrl = Url;
        }
        else
        {
            Out.State = ERBLVideoTaskState::Failed;
            Out.Error = "Higgsfield finished but returned nothing";
            Out.bRetry = true;
        }
    }
    else if (FStringUtil::EqualsIgnoreCase(Status, "failed") || FStringUtil::EqualsIgnoreCase(Status, "nsfw") ||
             FStringUtil::EqualsIgnoreCase(Status, "canceled"))
    {
        Out.State = ERBLVideoTaskState::Failed;
        // Only "failed" is marked for another try. A content refusal or a cancelled request is
        // final.
        Out.bRetry = FStringUtil::EqualsIgnoreCase(Status, "failed");
        if (!FJsonUtil::TryGetStringField(*Root, "error", Out.Error))
        {
            Out.Error = FJsonUtil::GetStringField(*Root, "detail");
        }
        // For "nsfw" and "canceled" the fixed text replaces whatever the service sent. For
        // "failed" the service's own text is kept, and the general one is used only when that is
        // blank.
        if (FStringUtil::EqualsIgnoreCase(Status, "nsfw"))
            Out.Error = "Higgsfield's content check turned the clip down (not charged)";
        else if (FStringUtil::EqualsIgnoreCase(Status, "canceled"))
            Out.Error = "the request was cancelled";
        else if (Out.Error.empty())
            Out.Error = "Higgsfield could not render the clip (not charged)";
    }
    else if (FStringUtil::EqualsIgnoreCase(Status, "in_progress"))
    {
        Out.State = ERBLVideoTaskState::Running;
    }
    return true;
}

void FRBLHiggsfieldService::Poll(const std::string& TaskId, FRBLVideoPollFn Done)
{
    RBLPollServiceTask(TaskId, HiggsfieldUrl("requests/" + TaskId + "/status"), RBLKeyAuthHeaders(Config.Key),
                       "not a Higgsfield request", &FRBLHiggsfieldService::ParseStatus, std::move(Done));
}

// Asks for the status of a fixed request id instead of submitting a job, so testing a key starts
// no render. The reply goes to a reader meant for a missing request, not to ParseStatus.
void FRBLHiggsfieldService::TestKey(FRBLVideoReplyFn Done)
{
    RBLSendServiceRequest("GET", HiggsfieldUrl("requests/00000000-0000-4000-8000-000000000000/status"),
                          RBLKeyAuthHeaders(Config.Key), std::string(), nullptr, RBLServiceTimeouts::KeyTest,
                          [Done = std::move(Done)](const FRBLHttpReply& Reply)
                          { Done(RBLMissingRequestKeyTestReply(Reply)); });
}
