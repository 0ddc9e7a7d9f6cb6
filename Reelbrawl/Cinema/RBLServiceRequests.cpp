#include "Cinema/RBLServiceRequests.h"

#include "Core/FileUtil.h"
#include "Core/JsonWriter.h"
#include "Core/StringUtil.h"
#include "Core/Utf8.h"
#include "Http/HttpManager.h"

void RBLSendServiceRequest(const std::string& Verb, const std::string& Url, const FRBLHeaderList& Headers,
                           const std::string& JsonText, const std::string* Bytes, float TimeoutSeconds,
                           FRBLHttpReplyFn Done, int64_t MaxReplyBytes)
{
    FHttpRequestDesc Desc;
    Desc.Verb = Verb;
    Desc.Url = Url;
    Desc.Headers = Headers;
    if (Bytes)
    {
        Desc.Body = *Bytes;
    }
    else if (!JsonText.empty())
    {
        Desc.Headers.emplace_back("Content-Type", "application/json");
        Desc.Body = JsonText;
    }
    Desc.TimeoutSeconds = TimeoutSeconds;
    Desc.MaxResponseBytes = MaxReplyBytes;
    FHttpManager::Get().Send(std::move(Desc),
                             [Done = std::move(Done)](const FHttpResponse& Response)
                             {
                                 if (Response.IsOk())
                                     Done(Response.Code, Response.Body, true);
                                 else
                                     Done(0, std::string(), false);
                             });
}

std::optional<FJson> RBLParseReplyJson(const std::string& Body)
{
    FJson Root;
    if (!FJsonUtil::ParseObject(Body, Root))
    {
        return std::nullopt;
    }
    return Root;
}

std::string RBLServiceErrorText(int32_t Code, const std::string& Body, bool bConnected)
{
    if (!bConnected)
    {
        return "no answer from the service (check the connection)";
    }
    std::string Text;
    if (const std::optional<FJson> Root = RBLParseReplyJson(Body))
    {
        if (!FJsonUtil::TryGetStringField(*Root, "error", Text) &&
            !FJsonUtil::TryGetStringField(*Root, "message", Text) &&
            !FJsonUtil::TryGetStringField(*Root, "detail", Text))
        {
            if (const FJson* Detail = FJsonUtil::GetObjectField(*Root, "detail"))
            {
                FJsonUtil::TryGetStringField(*Detail, "message", Text);
            }
        }
    }
    if (Text.empty())
    {
        if (Code == 401)
            Text = "the key was not accepted";
        else if (Code == 402 || Code == 403)
            Text = "not allowed: check the account's credits and what the key may do";
        else if (Code == 429)
            Text = "too many requests, or the account is out of credits";
        else
            Text = FStringUtil::Replace(FUtf8::Left(Body, 160), "\n", " ");
    }
    Text = FUtf8::Left(Text, 220);
    return FStringUtil::Printf("%s (HTTP %d)", Text.c_str(), Code);
}

FRBLVideoReply RBLServiceFailure(int32_t Code, const std::string& Body, bool bConnected)
{
    FRBLVideoReply Reply;
    Reply.Error = RBLServiceErrorText(Code, Body, bConnected);
    Reply.HttpCode = Code;
    Reply.bRetry = !bConnected || Code == 408 || Code == 429 || Code >= 500;
    return Reply;
}

bool RBLIsSafeUrlPart(const std::string& Text, bool bAllowSlash)
{
    if (Text.empty() || Text.size() > 96 || Text.find("..") != std::string::npos)
    {
        return false;
    }
    for (const char C : Text)
    {
        const bool bAlnum = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
        if (!bAlnum && C != '-' && C != '.' && C != '_' && !(bAllowSlash && C == '/'))
        {
            return false;
        }
    }
    return true;
}

std::string RBLJsonBodyText(const FJson& Object)
{
    return FJsonWriter::WriteCompact(Object);
}

FRBLHeaderList RBLKeyAuthHeaders(const std::string& Key)
{
    return {{"Authorization", "Key " + Key}};
}

FRBLHeaderList RBLBearerAuthHeaders(const std::string& Key)
{
    return {{"Authorization", "Bearer " + Key}};
}

FRBLHeaderList RBLRunwayHeaders(const std::string& Key)
{
    return {{"Authorization", "Bearer " + Key}, {"X-Runway-Version", RBLRunwayApiVersion}};
}

FRBLVideoReply RBLSubmissionReply(int32_t Code, const std::string& Body, bool bConnected, const char* IdField,
                                  const char* NoTaskText)
{
    if (!bConnected || Code < 200 || Code > 299)
    {
        return RBLServiceFailure(Code, Body, bConnected);
    }
    FRBLVideoReply Reply;
    std::string Id;
    const std::optional<FJson> Root = RBLParseReplyJson(Body);
    if (Root && FJsonUtil::TryGetStringField(*Root, IdField, Id) && !Id.empty())
    {
        Reply.bOk = true;
        Reply.Value = Id;
        Reply.HttpCode = Code;
        return Reply;
    }
    Reply.Error = NoTaskText;
    return Reply;
}

bool RBLJudgePollReply(int32_t Code, const std::string& Body, bool bConnected, const FRBLPollReader& Reader,
                       FRBLVideoPoll& Out)
{
    Out = FRBLVideoPoll();
    if (bConnected && Code >= 200 && Code <= 299)
    {
        FRBLVideoPoll Read;
        if (Reader && Reader(Body, Read))
        {
            Read.Error = FUtf8::Left(Read.Error, 220);
            Out = std::move(Read);
            return true;
        }
        return false;
    }
    if (bConnected && (Code == 401 || Code == 403 || Code == 404))
    {
        Out.State = ERBLVideoTaskState::Failed;
        Out.Error = RBLServiceErrorText(Code, Body, bConnected);
        Out.bRetry = false;
        return true;
    }
    return false;
}

void RBLPollServiceTask(const std::string& TaskId, const std::string& Url, const FRBLHeaderList& Headers,
                        const char* NotTaskText, FRBLPollReader Reader, FRBLVideoPollFn Done)
{
    if (!RBLIsSafeUrlPart(TaskId))
    {
        FRBLVideoPoll Refused;
        Refused.State = ERBLVideoTaskState::Failed;
        Refused.Error = NotTaskText;
        Done(true, Refused);
        return;
    }
    RBLSendServiceRequest(
        "GET", Url, Headers, std::string(), nullptr, RBLServiceTimeouts::Poll,
        [Reader = std::move(Reader), Done = std::move(Done)](int32_t Code, const std::string& Body, bool bConnected)
        {
            FRBLVideoPoll Record;
            const bool bAnswered = RBLJudgePollReply(Code, Body, bConnected, Reader, Record);
            Done(bAnswered, Record);
        });
}

void RBLUploadLocalFile(const std::string& Path, FRBLUploadRequest Request, FRBLVideoReplyFn Done)
{
    const std::string Verb = Request.Verb;
    const std::string Url = Request.Url;
    const FRBLHeaderList Headers = Request.Headers;
    const std::string Json = Request.JsonText;
    RBLSendServiceRequest(
        Verb, Url, Headers, Json, nullptr, RBLServiceTimeouts::UploadStart,
        [Path, Request = std::move(Request), Done = std::move(Done)](int32_t Code, const std::string& Body,
                                                                     bool bConnected)
        {
            if (!bConnected || Code < 200 || Code > 299)
            {
                Done(RBLServiceFailure(Code, Body, bConnected));
                return;
            }
            std::string UploadUrl, PublicUrl;
            const bool bRead = Request.ReadAddresses && Request.ReadAddresses(Body, UploadUrl, PublicUrl);
            if (!bRead || UploadUrl.empty() || PublicUrl.empty() ||
                !FStringUtil::StartsWith(UploadUrl, "https://", true) ||
                (Request.bPublicMustBeHttps && !FStringUtil::StartsWith(PublicUrl, "https://", true)))
            {
                FRBLVideoReply Reply;
                Reply.Error = Request.NotUnderstoodText;
                Reply.bRetry = true;
                Done(Reply);
                return;
            }
            std::string Bytes;
            if (!FFileUtil::LoadFileToString(Path, Bytes))
            {
                FRBLVideoReply Reply;
                Reply.Error = Request.UnreadableText;
                Done(Reply);
                return;
            }
            RBLSendServiceRequest(Request.UploadVerb, UploadUrl, Request.UploadHeaders, std::string(), &Bytes,
                                  RBLServiceTimeouts::FileBytes,
                                  [PublicUrl, Done](int32_t PutCode, const std::string& PutBody, bool bPutConnected)
                                  {
                                      if (!bPutConnected || PutCode < 200 || PutCode > 299)
                                      {
                                          Done(RBLServiceFailure(PutCode, PutBody, bPutConnected));
                                          return;
                                      }
                                      FRBLVideoReply Reply;
                                      Reply.bOk = true;
                                      Reply.Value = PublicUrl;
                                      Reply.HttpCode = PutCode;
                                      Done(Reply);
                                  });
        });
}
