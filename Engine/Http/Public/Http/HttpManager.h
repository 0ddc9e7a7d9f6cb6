#pragma once

#include "Http/HttpRequest.h"

#include <memory>
#include <string>

// The engine's HTTPS client. Requests run on libcurl's multi interface on the manager's own
// thread, which also reads upload files and writes reply files, so a large transfer never stalls
// the game thread. Tick (game thread) takes the finished answers and calls their completions
// there: completions always run on the game thread and never inside Send. The process-wide
// manager (Get) ticks itself on the core ticker every frame.
class FHttpManager
{
public:
    static FHttpManager& Get();

    FHttpManager();
    // Stops the transfer thread and drops every request in flight without calling its completion.
    ~FHttpManager();
    FHttpManager(const FHttpManager&) = delete;
    FHttpManager& operator=(const FHttpManager&) = delete;

    // The longest Retry-After wait honoured; a longer one is cut to this (s).
    static constexpr double MaxRetryAfterSeconds = 600.0;

    // Starts a request; its completion is called exactly once from a later Tick (a refused request
    // too), unless it is cancelled. A request to an origin that asked to wait (Retry-After) is held,
    // unsent, until the wait has passed; its time-out counts from its sending. Returns the
    // request's id (never 0).
    FHttpRequestId Send(FHttpRequestDesc Desc, FHttpCompletion Completion);
    // Stops a request in flight; its completion is never called, and a reply file it had begun is
    // removed. False for an unknown id or one whose completion has run.
    bool Cancel(FHttpRequestId Id);

    // Game thread: calls the completions of the requests that have finished since the last Tick.
    void Tick();
    // Ticks until no request is in flight or TimeoutSeconds pass, waiting for answers in between.
    // True when none is left. For tools and tests; the game never blocks on requests.
    bool WaitForAll(double TimeoutSeconds);
    int32_t GetNumPending() const;
    // Seconds left of the wait the address's origin asked for; 0 when it asked for none.
    double GetRetryAfterSeconds(const std::string& Url) const;

    // A PEM file of the certificate authorities to trust instead of the system's; empty for the
    // system's. Applies to requests sent afterwards. A new manager starts from $RBL_HTTP_CA_FILE.
    void SetCaFile(const std::string& Path) { CaFile = Path; }
    const std::string& GetCaFile() const { return CaFile; }

private:
    struct FImpl;
    std::unique_ptr<FImpl> Impl;
    std::string CaFile;
};
