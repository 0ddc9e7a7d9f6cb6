#pragma once

#include "Cinema/RBLVideoService.h"

#include "Core/JsonFwd.h"
#include "Http/HttpRequest.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What every client of an outside service shares: sending a request, judging a reply, the error
// sentences, the retry rule, the address check and the request headers.

using FRBLHeaderList = std::vector<std::pair<std::string, std::string>>;

// What a finished request gave: the status and body of a whole reply (bConnected), or how it
// failed. A request that timed out or whose answer was cut short may have reached the service.
struct FRBLHttpReply
{
    int32_t Code = 0;
    std::string Body;
    bool bConnected = false;
    EHttpResult Result = EHttpResult::NoConnection;
    // The wait a 429 or 503 reply asked for (s); 0 for none.
    double RetryAfterSeconds = 0.0;
    // Reply bytes written to the request's response file.
    int64_t BodyBytes = 0;

    bool IsSuccess() const { return bConnected && Code >= 200 && Code <= 299; }
    // Sent, but no whole reply came back: the service may have the request.
    bool MayHaveArrived() const
    {
        return Result == EHttpResult::TimedOut || Result == EHttpResult::CutShort || Result == EHttpResult::BadReply ||
               Result == EHttpResult::TooLarge || Result == EHttpResult::FileFailed;
    }
};
using FRBLHttpReplyFn = std::function<void(const FRBLHttpReply& Reply)>;

// The outside services' hosts (with an optional ":port"), one table for every client. The
// defaults are the services' published API hosts; the settings may replace them.
enum class ERBLServiceHost : uint8_t
{
    Runway,
    Kling,
    Higgsfield,
    FalQueue,
    FalUpload,
    Count
};
const std::string& RBLGetServiceHost(ERBLServiceHost Host);
// False, and the table unchanged, for anything but a host name of letters, digits, "-" and "."
// with an optional ":port".
bool RBLSetServiceHost(ERBLServiceHost Host, const std::string& Value);
// Back to the published hosts.
void RBLResetServiceHosts();
// "https://%s%s" with the host and a path that begins with "/".
std::string RBLServiceUrl(ERBLServiceHost Host, const std::string& Path);

// Time-outs of the requests (s).
namespace RBLServiceTimeouts
{
constexpr float KeyTest = 30.0f;
constexpr float Poll = 45.0f;
constexpr float UploadStart = 60.0f;
constexpr float Submit = 90.0f;
constexpr float FileBytes = 600.0f;
constexpr float Download = 900.0f;
} // namespace RBLServiceTimeouts

// Largest reply a service's answer may be, and largest finished video a download takes (bytes).
constexpr int64_t RBLServiceReplyMaxBytes = 8 * 1024 * 1024;
constexpr int64_t RBLDownloadMaxBytes = 1024LL * 1024 * 1024;

// Sends a request through the engine's HTTP client. Bytes, when given, is the body as it is (the
// caller's headers carry its type); otherwise a non-empty JsonText goes as the body with
// "Content-Type: application/json" after the given headers.
void RBLSendServiceRequest(const std::string& Verb, const std::string& Url, const FRBLHeaderList& Headers,
                           const std::string& JsonText, const std::string* Bytes, float TimeoutSeconds,
                           FRBLHttpReplyFn Done, int64_t MaxReplyBytes = RBLServiceReplyMaxBytes);
// Sends a described request (a streamed file body, a reply into a file) and judges it the same way.
void RBLSendServiceRequest(FHttpRequestDesc Desc, FRBLHttpReplyFn Done);

// The player's sentence for a failed reply, ending in " (HTTP %d)" when connected.
std::string RBLServiceErrorText(int32_t Code, const std::string& Body, bool bConnected);
// A failed reply: the sentence above, bRetry for no connection, 408, 429 and 500 and above.
FRBLVideoReply RBLServiceFailure(int32_t Code, const std::string& Body, bool bConnected);
// The same for a finished request: a refused certificate is told as such and not retried; a
// request that may have reached the service is marked so (bMayHaveArrived); a Retry-After is kept.
FRBLVideoReply RBLServiceFailure(const FRBLHttpReply& Reply);
constexpr const char* RBLTlsFailureText = "the service's certificate could not be checked";
constexpr const char* RBLNoWholeAnswerText = "the service did not answer in full (the request may have arrived)";
// The body as a JSON object; nothing for any other text.
std::optional<FJson> RBLParseReplyJson(const std::string& Body);
// 1 to 96 ASCII letters, digits, "-", ".", "/" (AllowSlash: model names only) or "_", without "..".
bool RBLIsSafeUrlPart(const std::string& Text, bool bAllowSlash = false);
// The object as compact JSON text, keys in the order they were set.
std::string RBLJsonBodyText(const FJson& Object);

FRBLHeaderList RBLKeyAuthHeaders(const std::string& Key);
FRBLHeaderList RBLBearerAuthHeaders(const std::string& Key);
FRBLHeaderList RBLRunwayHeaders(const std::string& Key);
constexpr const char* RBLRunwayApiVersion = "2024-11-06";

// Reads a poll record from a success body; false when the body is not understood.
using FRBLPollReader = std::function<bool(const std::string& Body, FRBLVideoPoll& Out)>;
// The shared judgment of a poll reply: a success status whose body Reader accepts is answered with
// that record; 401, 403 and 404 are answered Failed (no retry); everything else is not answered.
// The record is cleared before Reader runs, and its failure text cut to 220 characters.
bool RBLJudgePollReply(const FRBLHttpReply& Reply, const FRBLPollReader& Reader, FRBLVideoPoll& Out);
// The same for a whole reply (bConnected) or one that did not connect.
bool RBLJudgePollReply(int32_t Code, const std::string& Body, bool bConnected, const FRBLPollReader& Reader,
                       FRBLVideoPoll& Out);
// A poll: a TaskId that fails the address check is answered at once as Failed with NotTaskText;
// otherwise Url (built by the caller from the id) is fetched with Headers and judged as above.
void RBLPollServiceTask(const std::string& TaskId, const std::string& Url, const FRBLHeaderList& Headers,
                        const char* NotTaskText, FRBLPollReader Reader, FRBLVideoPollFn Done);

// The second step of an upload, built from the first reply: where the bytes go, the address the
// service reads them at, the headers of the transfer (no key) and what wraps the file's bytes (a
// multipart form's fields and closing boundary).
struct FRBLUploadTransfer
{
    std::string UploadUrl;
    std::string PublicUrl;
    FRBLHeaderList Headers;
    std::string BodyPrefix;
    std::string BodySuffix;
};

// The shared upload of a local file: a first request asks the service for an upload address and a
// public address; the file's bytes then stream to the upload address (no key, 600 s) and the
// answer is the public address.
struct FRBLUploadRequest
{
    // The first request.
    std::string Verb = "POST";
    std::string Url;
    FRBLHeaderList Headers;
    std::string JsonText;
    // Builds the transfer from the first reply (which starts from UploadVerb's headers below);
    // false when the reply lacks the addresses.
    std::function<bool(const std::string& Body, FRBLUploadTransfer& Out)> ReadTransfer;
    // The client's sentence for a reply without usable addresses ("Runway's upload reply was not understood").
    std::string NotUnderstoodText;
    // The public address must be https too (Higgsfield, fal).
    bool bPublicMustBeHttps = false;
    std::string UnreadableText = "the clip could not be read from disk";
    // How the bytes go to the upload address.
    std::string UploadVerb = "PUT";
    FRBLHeaderList UploadHeaders;
};
void RBLUploadLocalFile(const std::string& Path, FRBLUploadRequest Request, FRBLVideoReplyFn Done);

// The shared reading of a submission reply: a success status with a non-empty string IdField.
// NoTaskText is the client's sentence for a success status without it.
FRBLVideoReply RBLSubmissionReply(const FRBLHttpReply& Reply, const char* IdField, const char* NoTaskText);
// The reading of a key test made by asking for a request that does not exist: a 404 or a success
// means the key was accepted.
FRBLVideoReply RBLMissingRequestKeyTestReply(const FRBLHttpReply& Reply);
// Sends bytes of a file with the given headers (no key) and answers Value = PublicUrl on success.
void RBLSendFileBytes(const std::string& Verb, const std::string& Path, FRBLUploadTransfer Transfer,
                      const std::string& UnreadableText, FRBLVideoReplyFn Done);
// An answer that refuses at once, without sending.
FRBLVideoReply RBLRefusal(const std::string& Text, bool bRetry = false);
// The file name of a path without its folders.
std::string RBLFileNameOf(const std::string& Path);
