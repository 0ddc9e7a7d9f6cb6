/*
 * Turns uploads, submissions, polls and key tests into HTTP requests and reads the JSON that comes
 * back. The value of a finished upload is the "runwayUri" of the first reply; SubmitClip sends
 * such an address as "videoUri", and the task id it gets is what Poll asks about. The reply
 * callbacks capture what they need by value and do not touch the client object.
 */
#include "Cinema/RBLRunwayService.h"

#include "Cinema/RBLServiceRequests.h"

#include "Core/Guid.h"
#include "Core/Json.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <locale>

namespace
{
bool StartsWithAny(const std::string& Code, std::initializer_list<const char*> Prefixes)
{
    return std::any_of(Prefixes.begin(), Prefixes.end(),
                       [&Code](const char* Prefix) { return FStringUtil::StartsWith(Code, Prefix, true); });
}

// A quote inside a name would end the quoted value in the part's header early, so quotes are
// dropped.
std::string WithoutQuotes(std::string Text)
{
    Text.erase(std::remove(Text.begin(), Text.end(), '"'), Text.end());
    return Text;
}
} // namespace

FRBLRunwayService::FRBLRunwayService(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig)
    : FRBLServiceClient(InService, InConfig)
{
    // An empty name, one over 96 characters, or one with other characters than letters, digits,
    // "-", ".", "_" and "/" gives way to the default model.
    if (!RBLIsSafeUrlPart(Config.Model, true))
    {
        Config.Model = "aleph2";
    }
}

std::string FRBLRunwayService::CheckKey() const
{
    return Config.Key.empty() ? std::string("no Runway key") : std::string();
}

// Each field becomes a part of its own: boundary line, header, blank line, value. The returned
// head stops right after the blank line of the file part, so the file's bytes must follow it
// directly, and then OutSuffix.
std::string FRBLRunwayService::BuildFormHead(const std::string& Boundary,
                                             const std::vector<std::pair<std::string, std::string>>& Fields,
                                             const std::string& FileName, std::string& OutSuffix)
{
    std::string Head;
    for (const auto& [Name, Value] : Fields)
    {
        Head += "--" + Boundary + "\r\nContent-Disposition: form-data; name=\"" + WithoutQuotes(Name) + "\"\r\n\r\n" +
                Value + "\r\n";
    }
    Head += "--" + Boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
            WithoutQuotes(FileName) + "\"\r\nContent-Type: video/mp4\r\n\r\n";
    // The leading line break belongs to the boundary, not to the file; without it the closing
    // boundary would run on from the last byte of the clip.
    OutSuffix = "\r\n--" + Boundary + "--\r\n";
    return Head;
}

void FRBLRunwayService::UploadClip(const std::string& Path, FRBLVideoReplyFn Done)
{
    FJson Body = FJson::object();
    const std::string FileName = RBLFileNameOf(Path);
    Body["filename"] = FileName;
    Body["type"] = "ephemeral";
    FRBLUploadRequest Request;
    Request.Url = RBLServiceUrl(ERBLServiceHost::Runway, "/v1/uploads");
    Request.Headers = RBLRunwayHeaders(Config.Key);
    Request.JsonText = RBLJsonBodyText(Body);
    Request.NotUnderstoodText = "Runway's upload reply was not understood";
    Request.UploadVerb = "POST";
    // Runs when the first reply arrives, after UploadClip has returned, hence the copy of
    // FileName.
    Request.ReadTransfer = [FileName](const std::string& Reply, FRBLUploadTransfer& Out)
    {
        const std::optional<FJson> Root = RBLParseReplyJson(Reply);
        if (!Root || !FJsonUtil::TryGetStringField(*Root, "uploadUrl", Out.UploadUrl) ||
            !FJsonUtil::TryGetStringField(*Root, "runwayUri", Out.PublicUrl))
        {
            return false;
        }
        std::vector<std::pair<std::string, std::string>> Fields;
        // Without "fields" the form holds the file part alone; values that are not strings are
        // skipped.
        if (const FJson* Given = FJsonUtil::GetObjectField(*Root, "fields"))
        {
            for (auto It = Given->begin(); It != Given->end(); ++It)
            {
                if (It.value().is_string())
                {
                    Fields.emplace_back(It.key(), It.value().get<std::string>());
                }
            }
        }
        // The boundary must not occur inside the clip; a new GUID for each upload makes that
        // practically impossible. The header below has to name the same boundary as the body.
        const std::string Boundary = "----RBLCinema" + FGuid::NewGuid().ToString(EGuidFormats::Digits);
        Out.BodyPrefix = BuildFormHead(Boundary, Fields, FileName, Out.BodySuffix);
        // Replaces the whole header list, and the Runway key is not in it: the key goes only with
        // the first request.
        Out.Headers = {{"Content-Type", "multipart/form-data; boundary=" + Boundary}};
        return true;
    };
    RBLUploadLocalFile(Path, std::move(Request), std::move(Done));
}

void FRBLRunwayService::SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done)
{
    FJson Body = FJson::object();
    Body["model"] = Config.Model;
    Body["videoUri"] = Request.VideoUrl;
    Body["promptText"] = Request.Prompt;
    Body["seed"] = Request.Seed;
    RBLSendServiceRequest("POST", RBLServiceUrl(ERBLServiceHost::Runway, "/v1/video_to_video"),
                          RBLRunwayHeaders(Config.Key), RBLJsonBodyText(Body), nullptr, RBLServiceTimeouts::Submit,
                          [Done = std::move(Done)](const FRBLHttpReply& Reply)
                          { Done(RBLSubmissionReply(Reply, "id", "Runway accepted the clip but gave no task")); });
}

// Out is reset first, so false leaves a default record. A status that no branch names returns true
// with the record still at its defaults.
bool FRBLRunwayService::ParseTask(const std::string& Body, FRBLVideoPoll& Out)
{
    Out = FRBLVideoPoll();
    const std::optional<FJson> Root = RBLParseReplyJson(Body);
    std::string Status;
    if (!Root || !FJsonUtil::TryGetStringField(*Root, "status", Status))
    {
        return false;
    }
    if (FStringUtil::EqualsIgnoreCase(Status, "SUCCEEDED"))
    {
        const FJson* Output = FJsonUtil::GetArrayField(*Root, "output");
        // Success counts only with a non-empty string as the first output; otherwise the task is
        // Failed with bRetry set.
        if (Output && !Output->empty() && (*Output)[0].is_string() && !(*Output)[0].get<std::string>().empty())
        {
            Out.State = ERBLVideoTaskState::Done;
            Out.Progress = 1.0f;
            Out.VideoUrl = (*Output)[0].get<std::string>();
        }
        else
        {
            Out.State = ERBLVideoTaskState::Failed;
            Out.Error = "Runway finished the clip but returned no video";
            Out.bRetry = true;
        }
    }
    else if (FStringUtil::EqualsIgnoreCase(Status, "FAILED") || FStringUtil::EqualsIgnoreCase(Status, "CANCELLED"))
    {
        const bool bCancelled = FStringUtil::EqualsIgnoreCase(Status, "CANCELLED");
        const std::string Code = FJsonUtil::GetStringField(*Root, "failureCode");
        const std::string Failure = FJsonUtil::GetStringField(*Root, "failure");
        Out.State = ERBLVideoTaskState::Failed;
        // A cancelled task, or a code that starts with one of these prefixes, is not worth another
        // try. A failure with no code at all is.
        Out.bRetry = !bCancelled && !StartsWithAny(Code, {"SAFETY.", "INPUT_PREPROCESSING.SAFETY", "ASSET."});
        // The order decides the words: moderation comes before cancellation, then the service's
        // own text, then the bare code, then a general sentence.
        if (StartsWithAny(Code, {"SAFETY", "INPUT_PREPROCESSING.SAFETY"}))
            Out.Error = "Runway's content moderation turned the clip down";
        else if (bCancelled)
            Out.Error = "the task was cancelled";
        else if (!Failure.empty())
            Out.Error = Failure;
        else if (!Code.empty())
            Out.Error = Code;
        else
            Out.Error = "Runway could not render the clip";
        // "bad input" with the code "ASSET.X" becomes "bad input [ASSET.X]". When the code already
        // serves as the text it is not added twice.
        if (!Code.empty() && !FStringUtil::Contains(Out.Error, Code, true))
        {
            Out.Error += " [" + Code + "]";
        }
    }
    else if (FStringUtil::EqualsIgnoreCase(Status, "RUNNING"))
    {
        Out.State = ERBLVideoTaskState::Running;
        // Held to 0..1: 1.4 becomes 1, and a negative or missing value becomes 0.
        const double Progress = FJsonUtil::GetNumberField(*Root, "progress", 0.0);
        Out.Progress = Progress > 0.0 ? static_cast<float>(std::min(Progress, 1.0)) : 0.0f;
    }
    return true;
}

// The id is already part of the address here, but RBLPollServiceTask checks it before anything is
// sent.
void FRBLRunwayService::Poll(const std::string& TaskId, FRBLVideoPollFn Done)
{
    RBLPollServiceTask(TaskId, RBLServiceUrl(ERBLServiceHost::Runway, "/v1/tasks/" + TaskId),
                       RBLRunwayHeaders(Config.Key), "not a Runway task", &FRBLRunwayService::ParseTask,
                       std::move(Done));
}

std::string FRBLRunwayService::CreditsText(double Balance)
{
    // Converting a double outside the integer's range is undefined, so the clamp comes first. The
    // fraction is cut towards zero: -0.5 gives "0 credits", without a sign.
    const long long Whole = static_cast<long long>(std::trunc(std::clamp(Balance, -9.0e15, 9.0e15)));
    std::string Digits = std::to_string(Whole < 0 ? -Whole : Whole);
    std::string Grouping;
    char Separator = ',';
    try
    {
        // The environment's locale; the constructor throws when that names an unknown one, and the
        // digits then stay ungrouped.
        const std::locale Here("");
        const auto& Punct = std::use_facet<std::numpunct<char>>(Here);
        Grouping = Punct.grouping();
        Separator = Punct.thousands_sep();
    }
    catch (const std::exception&)
    {
        Grouping.clear();
    }
    // Groups are counted from the right and the last size repeats. With sizes 3 and 2, 1234567
    // becomes "12,34,567"; with 3 alone, "1,234,567". The test for I > 0 keeps a separator off the
    // front, so 123456 does not become ",123,456".
    if (!Grouping.empty() && Grouping[0] > 0)
    {
        std::string Grouped;
        size_t Group = 0;
        int32_t Count = 0;
        for (size_t I = Digits.size(); I-- > 0;)
        {
            Grouped.insert(Grouped.begin(), Digits[I]);
            const int32_t Size = static_cast<unsigned char>(Grouping[std::min(Group, Grouping.size() - 1)]);
            if (++Count == Size && I > 0)
            {
                Grouped.insert(Grouped.begin(), Separator);
                Count = 0;
                Group = std::min(Group + 1, Grouping.size() - 1);
            }
        }
        Digits = Grouped;
    }
    return (Whole < 0 ? "-" : "") + Digits + " credits";
}

void FRBLRunwayService::TestKey(FRBLVideoReplyFn Done)
{
    RBLSendServiceRequest("GET", RBLServiceUrl(ERBLServiceHost::Runway, "/v1/organization"),
                          RBLRunwayHeaders(Config.Key), std::string(), nullptr, RBLServiceTimeouts::KeyTest,
                          [Done = std::move(Done)](const FRBLHttpReply& Reply)
                          {
                              if (!Reply.IsSuccess())
                              {
                                  Done(RBLServiceFailure(Reply));
                                  return;
                              }
                              FRBLVideoReply Ok;
                              Ok.bOk = true;
                              Ok.HttpCode = Reply.Code;
                              double Balance = 0.0;
                              const std::optional<FJson> Root = RBLParseReplyJson(Reply.Body);
                              // A success status alone proves the key; the balance is shown only
                              // when the reply holds one.
                              Ok.Value = Root && FJsonUtil::TryGetNumberField(*Root, "creditBalance", Balance)
                                             ? CreditsText(Balance)
                                             : std::string("key accepted");
                              Done(Ok);
                          });
}
