#pragma once

#include "Cinema/RBLVideoService.h"

#include "Core/JsonFwd.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What every client of an outside service shares: sending a request, judging a reply, the error
// sentences, the retry rule, the address check and the request headers.

using FRBLHeaderList = std::vector<std::pair<std::string, std::string>>;
// Code and body of the reply, and whether a whole reply arrived at all.
using FRBLHttpReplyFn = std::function<void(int32_t Code, const std::string& Body, bool bConnected)>;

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

// The player's sentence for a failed reply, ending in " (HTTP %d)" when connected.
std::string RBLServiceErrorText(int32_t Code, const std::string& Body, bool bConnected);
// A failed reply: the sentence above, bRetry for no connection, 408, 429 and 500 and above.
FRBLVideoReply RBLServiceFailure(int32_t Code, const std::string& Body, bool bConnected);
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
bool RBLJudgePollReply(int32_t Code, const std::string& Body, bool bConnected, const FRBLPollReader& Reader,
                       FRBLVideoPoll& Out);
// A poll: a TaskId that fails the address check is answered at once as Failed with NotTaskText;
// otherwise Url (built by the caller from the id) is fetched with Headers and judged as above.
void RBLPollServiceTask(const std::string& TaskId, const std::string& Url, const FRBLHeaderList& Headers,
                        const char* NotTaskText, FRBLPollReader Reader, FRBLVideoPollFn Done);

// The shared upload of a local file: a first request asks the service for an upload address and a
// public address; the file's bytes then go to the upload address (no key, 600 s) and the answer is
// the public address.
struct FRBLUploadRequest
{
    // The first request.
    std::string Verb = "POST";
    std::string Url;
    FRBLHeaderList Headers;
    std::string JsonText;
    // Reads the two addresses from the first reply; false when they are not there.
    std::function<bool(const std::string& Body, std::string& OutUploadUrl, std::string& OutPublicUrl)> ReadAddresses;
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
FRBLVideoReply RBLSubmissionReply(int32_t Code, const std::string& Body, bool bConnected, const char* IdField,
                                  const char* NoTaskText);
