#pragma once

#include "Http/HttpRequest.h"

#include <memory>
#include <string>

// The engine's HTTPS client. Requests run on libcurl's multi interface, driven from the game
// thread: Tick advances every transfer without blocking and calls the completions of finished
// ones there, so completions always run on the game thread and never inside Send. The process-wide
// manager (Get) ticks itself on the core ticker every frame.
class FHttpManager
{
public:
    static FHttpManager& Get();

    FHttpManager();
    // Drops every request in flight without calling its completion.
    ~FHttpManager();
    FHttpManager(const FHttpManager&) = delete;
    FHttpManager& operator=(const FHttpManager&) = delete;

    // Starts a request; its completion is called exactly once from a later Tick (a refused request
    // too), unless it is cancelled. Returns the request's id (never 0).
    FHttpRequestId Send(FHttpRequestDesc Desc, FHttpCompletion Completion);
    // Stops a request in flight; its completion is never called. False for an unknown or finished id.
    bool Cancel(FHttpRequestId Id);

    // Game thread: advances the transfers and calls the completions of the finished ones.
    void Tick();
    // Ticks until no request is in flight or TimeoutSeconds pass, waiting on the sockets in between.
    // True when none is left. For tools and tests; the game never blocks on requests.
    bool WaitForAll(double TimeoutSeconds);
    int32_t GetNumPending() const;

    // A PEM file of the certificate authorities to trust instead of the system's; empty for the
    // system's. Applies to requests sent afterwards. A new manager starts from $RBL_HTTP_CA_FILE.
    void SetCaFile(const std::string& Path) { CaFile = Path; }
    const std::string& GetCaFile() const { return CaFile; }

private:
    struct FImpl;
    std::unique_ptr<FImpl> Impl;
    std::string CaFile;
};
