#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// One HTTPS request as the caller describes it. Only "https://" addresses are sent (redirects
// too); the server's certificate is always checked against the system's trusted roots, or against
// the CA file set on the manager.
//
// Redirects (at most 5) are followed by the manager itself: a GET to another origin (scheme, host
// or port) goes without the caller's headers; a POST or PUT is redirected only within its origin
// (307 and 308 send the body again, 301, 302 and 303 become a GET without it). A redirect that is
// not followed is delivered as the reply it is (its 3xx status).
struct FHttpRequestDesc
{
    // "GET", "POST" or "PUT".
    std::string Verb = "GET";
    std::string Url;
    // Sent in this order.
    std::vector<std::pair<std::string, std::string>> Headers;
    // The request body as bytes; empty sends none. The caller's headers carry its content type.
    std::string Body;
    // A file whose bytes follow Body, read in pieces while the request goes out (never whole in
    // memory), then BodySuffix. A file that cannot be opened refuses the request.
    std::string BodyFile;
    std::string BodySuffix;
    // When set, the reply body is written to this file (replaced, in pieces) instead of Body.
    std::string ResponseFile;
    // The whole request, from connecting to the last byte of the reply (s).
    double TimeoutSeconds = 30.0;
    // A reply body larger than this is refused (bytes).
    int64_t MaxResponseBytes = 16 * 1024 * 1024;
};

enum class EHttpResult : uint8_t
{
    Ok,           // a whole reply arrived (any status)
    NoConnection, // the host could not be reached, or closed before any reply
    TimedOut,     // the time-out passed first
    TlsFailed,    // the server's certificate was not trusted, or the handshake failed
    CutShort,     // the reply ended before the body it announced
    TooLarge,     // the reply body passed MaxResponseBytes
    BadReply,     // sent, but the answer was no HTTP reply (a malformed status line or header)
    Refused,      // not sent: an address that is not https, or a request that cannot be made
    FileFailed,   // sent, but the reply could not be written to ResponseFile
};

struct FHttpResponse
{
    EHttpResult Result = EHttpResult::NoConnection;
    // The HTTP status; 0 unless Result is Ok.
    int32_t Code = 0;
    // The reply body; empty unless Result is Ok, and always empty when it went to ResponseFile.
    std::string Body;
    // Bytes of the reply body written to ResponseFile.
    int64_t BodyBytes = 0;
    // A short reason when Result is not Ok (never holds request headers or bodies).
    std::string Error;
    // The wait a 429 or 503 reply asked for with Retry-After (seconds or a date), at most
    // FHttpManager::MaxRetryAfterSeconds; 0 when it asked for none. The manager holds the origin's
    // next requests until it has passed.
    double RetryAfterSeconds = 0.0;

    bool IsOk() const { return Result == EHttpResult::Ok; }
};

using FHttpRequestId = uint64_t;
using FHttpCompletion = std::function<void(const FHttpResponse&)>;
