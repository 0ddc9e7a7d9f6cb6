/*
 * Carries the clients' requests to the HTTP manager and turns what comes back into reply and poll
 * records. Every request ends in the short RBLSendServiceRequest, which passes the response
 * through ReplyOf. An upload takes two requests: RBLUploadLocalFile asks where the file should go,
 * then RBLSendFileBytes sends it there. Submissions are read by RBLSubmissionReply and polls by
 * RBLJudgePollReply, which share the error texts built here. The only state is the table of host
 * names.
 */
#include "Cinema/RBLServiceRequests.h"

#include "Core/FileUtil.h"
#include "Core/JsonWriter.h"
#include "Core/StringUtil.h"
#include "Core/Utf8.h"
#include "Http/HttpManager.h"

#include <cstdio>

namespace
{
// An empty slot means that the published host applies; RBLGetServiceHost fills it in when first
// asked.
std::string GHosts[static_cast<size_t>(ERBLServiceHost::Count)];

// The default branch serves the one host not named above, so a host added to the enum needs its
// own case or it gets that address.
const char* PublishedHost(ERBLServiceHost Host)
{
    switch (Host)
    {
    case ERBLServiceHost::Runway:
        return "api.dev.runwayml.com";
    case ERBLServiceHost::Kling:
        return "api-singapore.klingai.com";
    case ERBLServiceHost::Higgsfield:
        return "platform.higgsfield.ai";
    case ERBLServiceHost::FalQueue:
        return "queue.fal.run";
    default:
        return "rest.alpha.fal.ai";
    }
}

bool IsHostText(const std::string& Value)
{
    const size_t Colon = Value.find(':');
    const std::string Name = Value.substr(0, Colon);
    if (Name.empty() || Name.size() > 253 || Name.find("..") != std::string::npos || Name.front() == '.' ||
        Name.front() == '-')
    {
        return false;
    }
    for (const char C : Name)
    {
        const bool bAlnum = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
        if (!bAlnum && C != '-' && C != '.')
            return false;
    }
    if (Colon == std::string::npos)
    {
        return true;
    }
    const std::string Port = Value.substr(Colon + 1);
    // Tested before std::stoi, which would throw on other text; five digits cannot overflow it.
    if (Port.empty() || Port.size() > 5 || Port.find_first_not_of("0123456789") != std::string::npos)
    {
        return false;
    }
    const int32_t Number = std::stoi(Port);
    return Number >= 1 && Number <= 65535;
}

// Without a connection only the result is copied; code, body and retry time stay at their
// defaults.
FRBLHttpReply ReplyOf(const FHttpResponse& Response)
{
    FRBLHttpReply Reply;
    Reply.Result = Response.Result;
    Reply.bConnected = Response.IsOk();
    if (Reply.bConnected)
    {
        Reply.Code = Response.Code;
        Reply.Body = Response.Body;
        Reply.BodyBytes = Response.BodyBytes;
        Reply.RetryAfterSeconds = Response.RetryAfterSeconds;
    }
    return Reply;
}
} // namespace

// The reference points into the table: a later set or reset changes the text behind it, so copy it
// to keep it.
const std::string& RBLGetServiceHost(ERBLServiceHost Host)
{
    std::string& Slot = GHosts[static_cast<size_t>(Host) % static_cast<size_t>(ERBLServiceHost::Count)];
    if (Slot.empty())
    {
        Slot = PublishedHost(Host);
    }
    return Slot;
}

bool RBLSetServiceHost(ERBLServiceHost Host, const std::string& Value)
{
    // The range test comes before the table is indexed. A refused value leaves the former host in
    // place.
    if (Host >= ERBLServiceHost::Count || !IsHostText(Value))
    {
        return false;
    }
    GHosts[static_cast<size_t>(Host)] = Value;
    return true;
}

void RBLResetServiceHosts()
{
    for (std::string& Slot : GHosts)
    {
        Slot.clear();
    }
}

// Path is joined on as it stands and must begin with "/".
std::string RBLServiceUrl(ERBLServiceHost Host, const std::string& Path)
{
    return "https://" + RBLGetServiceHost(Host) + Path;
}

void RBLSendServiceRequest(FHttpRequestDesc Desc, FRBLHttpReplyFn Done)
{
    FHttpManager::Get().Send(std::move(Desc),
                             [Done = std::move(Done)](const FHttpResponse& Response) { Done(ReplyOf(Response)); });
}

// Bytes win over JsonText, and they get no Content-Type here: the caller puts it in Headers. With
// neither, the request has no body. Bytes are copied, so the pointer need only last for the call.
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
    RBLSendServiceRequest(std::move(Desc), std::move(Done));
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

// The service's own words come first, then a sentence chosen by the status, then the start of the
// body. A plain "busy\nlater" with 503 reads "busy later (HTTP 503)".
std::string RBLServiceErrorText(int32_t Code, const std::string& Body, bool bConnected)
{
    if (!bConnected)
    {
        return "no answer from the service (check the connection)";
    }
    std::string Text;
    if (const std::optional<FJson> Root = RBLParseReplyJson(Body))
    {
        // The first of the three fields that holds a string wins. "detail" may also be an object,
        // whose "message" is then tried.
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
    // Cut before the status is added, so a long text cannot push the status off the end.
    Text = FUtf8::Left(Text, 220);
    return FStringUtil::Printf("%s (HTTP %d)", Text.c_str(), Code);
}

FRBLVideoReply RBLServiceFailure(int32_t Code, const std::string& Body, bool bConnected)
{
    FRBLVideoReply Reply;
    Reply.Error = RBLServiceErrorText(Code, Body, bConnected);
    Reply.HttpCode = Code;
    // A lost connection, 408, 429 and 500 upwards may pass with time; a 400 or 401 would be
    // answered the same way again.
    Reply.bRetry = !bConnected || Code == 408 || Code == 429 || Code >= 500;
    return Reply;
}

FRBLVideoReply RBLServiceFailure(const FRBLHttpReply& Reply)
{
    // Must come before the general case, which marks a reply without a connection as worth a
    // retry.
    if (Reply.Result == EHttpResult::TlsFailed)
    {
        return RBLRefusal(RBLTlsFailureText);
    }
    FRBLVideoReply Failure = RBLServiceFailure(Reply.Code, Reply.Body, Reply.bConnected);
    // The service may have acted on the request although no whole answer came, so sending it again
    // could start the work twice. The flag tells the caller; bRetry keeps the value set above.
    if (Reply.MayHaveArrived())
    {
        Failure.Error = RBLNoWholeAnswerText;
        Failure.bMayHaveArrived = true;
    }
    Failure.RetryAfterSeconds = Reply.RetryAfterSeconds;
    return Failure;
}

FRBLVideoReply RBLRefusal(const std::string& Text, bool bRetry)
{
    FRBLVideoReply Reply;
    Reply.Error = Text;
    Reply.bRetry = bRetry;
    return Reply;
}

// "clips/a.mp4" gives "a.mp4"; a path that ends in "/" gives an empty name.
std::string RBLFileNameOf(const std::string& Path)
{
    const size_t Slash = Path.find_last_of('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// Admits 1 to 96 letters, digits, "-", "." and "_", and "/" only on request. Without "..", "?",
// "#" or "%" the text can neither climb out of its place in a path nor start a query.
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

FRBLVideoReply RBLSubmissionReply(const FRBLHttpReply& Reply, const char* IdField, const char* NoTaskText)
{
    if (!Reply.IsSuccess())
    {
        return RBLServiceFailure(Reply);
    }
    std::string Id;
    const std::optional<FJson> Root = RBLParseReplyJson(Reply.Body);
    // A success status is not enough: without an id there would be nothing to poll.
    if (Root && FJsonUtil::TryGetStringField(*Root, IdField, Id) && !Id.empty())
    {
        FRBLVideoReply Ok;
        Ok.bOk = true;
        Ok.Value = Id;
        Ok.HttpCode = Reply.Code;
        return Ok;
    }
    return RBLRefusal(NoTaskText);
}

// For a key test that asks after a request which need not exist. A 404 counts as a pass, since the
// service looked for the request instead of turning the key away; a 401 still fails.
FRBLVideoReply RBLMissingRequestKeyTestReply(const FRBLHttpReply& Reply)
{
    if (!Reply.bConnected || (Reply.Code != 404 && !Reply.IsSuccess()))
    {
        return RBLServiceFailure(Reply);
    }
    FRBLVideoReply Ok;
    Ok.bOk = true;
    Ok.Value = "key accepted";
    Ok.HttpCode = Reply.Code;
    return Ok;
}

// True means that Out holds an answer, be it progress, an end or a failure; false means that this
// poll told nothing about the task. A 404 gives true with Failed, a 503 gives false, and so does a
// 200 whose body the reader rejects.
bool RBLJudgePollReply(const FRBLHttpReply& Reply, const FRBLPollReader& Reader, FRBLVideoPoll& Out)
{
    Out = FRBLVideoPoll();
    if (Reply.IsSuccess())
    {
        // Read into a record of its own, so a reader that gives up halfway leaves Out at its
        // defaults.
        FRBLVideoPoll Read;
        if (Reader && Reader(Reply.Body, Read))
        {
            Read.Error = FUtf8::Left(Read.Error, 220);
            Out = std::move(Read);
            return true;
        }
        return false;
    }
    // The key or the task is not accepted, and asking again would not change that.
    if (Reply.bConnected && (Reply.Code == 401 || Reply.Code == 403 || Reply.Code == 404))
    {
        Out.State = ERBLVideoTaskState::Failed;
        Out.Error = RBLServiceErrorText(Reply.Code, Reply.Body, true);
        return true;
    }
    if (Reply.Result == EHttpResult::TlsFailed)
    {
        // A certificate that cannot be checked does not mend itself between polls.
        Out.State = ERBLVideoTaskState::Failed;
        Out.Error = RBLTlsFailureText;
        return true;
    }
    return false;
}

// Builds a reply from bare values. Without a connection the code and body are dropped, and the
// result is NoConnection, so the TLS case cannot arise here.
bool RBLJudgePollReply(int32_t Code, const std::string& Body, bool bConnected, const FRBLPollReader& Reader,
                       FRBLVideoPoll& Out)
{
    FRBLHttpReply Reply;
    Reply.bConnected = bConnected;
    Reply.Result = bConnected ? EHttpResult::Ok : EHttpResult::NoConnection;
    Reply.Code = bConnected ? Code : 0;
    Reply.Body = bConnected ? Body : std::string();
    return RBLJudgePollReply(Reply, Reader, Out);
}

void RBLPollServiceTask(const std::string& TaskId, const std::string& Url, const FRBLHeaderList& Headers,
                        const char* NotTaskText, FRBLPollReader Reader, FRBLVideoPollFn Done)
{
    // The caller has already put TaskId into Url, so an unfit id is refused before sending. Done
    // then runs before this function returns.
    if (!RBLIsSafeUrlPart(TaskId))
    {
        FRBLVideoPoll Refused;
        Refused.State = ERBLVideoTaskState::Failed;
        Refused.Error = NotTaskText;
        Done(true, Refused);
        return;
    }
    RBLSendServiceRequest("GET", Url, Headers, std::string(), nullptr, RBLServiceTimeouts::Poll,
                          [Reader = std::move(Reader), Done = std::move(Done)](const FRBLHttpReply& Reply)
                          {
                              FRBLVideoPoll Record;
                              const bool bAnswered = RBLJudgePollReply(Reply, Reader, Record);
                              Done(bAnswered, Record);
                          });
}

namespace
{
// Opening the file tests the right to read it as well as its existence.
bool IsReadableFile(const std::string& Path)
{
    std::FILE* File = std::fopen(Path.c_str(), "rb");
    if (!File)
    {
        return false;
    }
    std::fclose(File);
    return FFileUtil::FileExists(Path);
}
} // namespace

// The body goes out as prefix, file, suffix. The request carries only the file's path, so the file
// should stay in place until Done is called.
void RBLSendFileBytes(const std::string& Verb, const std::string& Path, FRBLUploadTransfer Transfer,
                      const std::string& UnreadableText, FRBLVideoReplyFn Done)
{
    if (!IsReadableFile(Path))
    {
        Done(RBLRefusal(UnreadableText));
        return;
    }
    FHttpRequestDesc Desc;
    Desc.Verb = Verb;
    Desc.Url = Transfer.UploadUrl;
    Desc.Headers = std::move(Transfer.Headers);
    Desc.Body = std::move(Transfer.BodyPrefix);
    Desc.BodyFile = Path;
    Desc.BodySuffix = std::move(Transfer.BodySuffix);
    Desc.TimeoutSeconds = RBLServiceTimeouts::FileBytes;
    Desc.MaxResponseBytes = RBLServiceReplyMaxBytes;
    RBLSendServiceRequest(std::move(Desc),
                          [PublicUrl = std::move(Transfer.PublicUrl), UnreadableText, Done](const FRBLHttpReply& Reply)
                          {
                              // Answered like an unreadable file, ahead of the branch below that
                              // would word it as a service failure.
                              if (Reply.Result == EHttpResult::Refused)
                              {
                                  Done(RBLRefusal(UnreadableText));
                                  return;
                              }
                              if (!Reply.IsSuccess())
                              {
                                  Done(RBLServiceFailure(Reply));
                                  return;
                              }
                              FRBLVideoReply Ok;
                              Ok.bOk = true;
                              // The value is the address learned in the first step; the body of
                              // this reply is not read.
                              Ok.Value = PublicUrl;
                              Ok.HttpCode = Reply.Code;
                              Done(Ok);
                          });
}

void RBLUploadLocalFile(const std::string& Path, FRBLUploadRequest Request, FRBLVideoReplyFn Done)
{
    // Copied first because Request is moved into the callback within the same call. Arguments are
    // evaluated in no fixed order, so reading its fields there could find them already emptied.
    const std::string Verb = Request.Verb;
    const std::string Url = Request.Url;
    const FRBLHeaderList Headers = Request.Headers;
    const std::string Json = Request.JsonText;
    RBLSendServiceRequest(
        Verb, Url, Headers, Json, nullptr, RBLServiceTimeouts::UploadStart,
        [Path, Request = std::move(Request), Done = std::move(Done)](const FRBLHttpReply& Reply)
        {
            if (!Reply.IsSuccess())
            {
                Done(RBLServiceFailure(Reply));
                return;
            }
            FRBLUploadTransfer Transfer;
            // Set before ReadTransfer runs, so the reader can keep, extend or replace these
            // headers.
            Transfer.Headers = Request.UploadHeaders;
            const bool bRead = Request.ReadTransfer && Request.ReadTransfer(Reply.Body, Transfer);
            // The upload address must be https, so the clip does not travel in the open. The
            // public address is held to that only when the request asks for it, which leaves room
            // for a service's own scheme.
            if (!bRead || Transfer.UploadUrl.empty() || Transfer.PublicUrl.empty() ||
                !FStringUtil::StartsWith(Transfer.UploadUrl, "https://", true) ||
                (Request.bPublicMustBeHttps && !FStringUtil::StartsWith(Transfer.PublicUrl, "https://", true)))
            {
                Done(RBLRefusal(Request.NotUnderstoodText, true));
                return;
            }
            RBLSendFileBytes(Request.UploadVerb, Path, std::move(Transfer), Request.UnreadableText, Done);
        });
}
