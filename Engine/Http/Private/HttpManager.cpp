/*
 * Sends https requests through libcurl on one dedicated thread and delivers the answers on the
 * thread that calls Tick. Send stores the completion and queues a transfer; the loop in Run picks
 * it up, Start sets up a curl handle, and Collect turns a finished handle into a response, an
 * error or another redirect hop. Answers return through a mutex-guarded list that Tick empties
 * before it calls completions. An origin that asked for a Retry-After wait has its later requests
 * held until the wait is over. Send, Cancel, Tick and WaitForAll share unlocked state, so they
 * belong on one thread.
 */
#include "Http/HttpManager.h"

#include "Core/PlatformTime.h"
#include "Core/StringUtil.h"
#include "Core/Ticker.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// One request with everything curl needs while it runs. Curl keeps raw pointers to this object and
// to its error buffer, header list and in-memory body, so it lives behind a unique_ptr and must
// stay at its address until the handle is cleaned up.
struct FTransfer
{
    FHttpRequestId Id = 0;
    CURL* Easy = nullptr;
    curl_slist* HeaderList = nullptr;
    FHttpRequestDesc Desc;
    // The CA file when the request was sent.
    std::string CaFile;
    std::string Body;
    // Set by WriteBody when it stops a reply at the limit. Curl reports only a write error in that
    // case, so ResultOf needs this flag to tell the two apart.
    bool bTooLarge = false;
    // The streamed request body (Desc.Body, then BodyFile, then BodySuffix) and where it stands.
    std::FILE* InFile = nullptr;
    int64_t InFileSize = 0;
    int64_t SentBytes = 0;
    // The reply body's file, and its length so far.
    std::FILE* OutFile = nullptr;
    int64_t OutBytes = 0;
    char ErrorBuffer[CURL_ERROR_SIZE] = {};
    // Where the request goes now and how (a redirect changes them).
    std::string Url;
    std::string Verb;
    bool bSendBody = true;
    // False once a redirect has left the first origin: the caller's headers stay behind.
    bool bCallerHeaders = true;
    int32_t Redirects = 0;

    ~FTransfer() { Reset(); }
    // Clears what belongs to a single hop. Id, Desc, Url, Verb, the redirect count and the two
    // redirect flags stay, because Start calls this first and then builds the next hop from them.
    // The easy handle goes before the header list, which curl does not copy.
    void Reset()
    {
        if (Easy)
        {
            curl_easy_cleanup(Easy);
            Easy = nullptr;
        }
        if (HeaderList)
        {
            curl_slist_free_all(HeaderList);
            HeaderList = nullptr;
        }
        CloseFiles();
        Body.clear();
        bTooLarge = false;
        SentBytes = 0;
        OutBytes = 0;
        ErrorBuffer[0] = '\0';
    }
    // Safe to repeat because each pointer is nulled after closing. Collect and Drop call it on its
    // own, when the files must be released before the transfer is destroyed.
    void CloseFiles()
    {
        if (InFile)
        {
            std::fclose(InFile);
            InFile = nullptr;
        }
        if (OutFile)
        {
            std::fclose(OutFile);
            OutFile = nullptr;
        }
    }
    bool IsStreamed() const { return !Desc.BodyFile.empty(); }
    int64_t StreamedSize() const
    {
        return static_cast<int64_t>(Desc.Body.size()) + InFileSize + static_cast<int64_t>(Desc.BodySuffix.size());
    }
};

constexpr int32_t MaxRedirects = 5;

// "https://host:port" of an address, lower case with the default port filled in; empty when the
// address does not parse.
std::string OriginOf(const std::string& Url)
{
    CURLU* Parts = curl_url();
    std::string Origin;
    // An origin is produced only if the address parses and all three parts are found.
    // CURLU_DEFAULT_PORT fills in 443 for https, so an address without a port compares equal to
    // the same one with :443.
    if (Parts && curl_url_set(Parts, CURLUPART_URL, Url.c_str(), 0) == CURLUE_OK)
    {
        char* Scheme = nullptr;
        char* Host = nullptr;
        char* Port = nullptr;
        if (curl_url_get(Parts, CURLUPART_SCHEME, &Scheme, 0) == CURLUE_OK &&
            curl_url_get(Parts, CURLUPART_HOST, &Host, 0) == CURLUE_OK &&
            curl_url_get(Parts, CURLUPART_PORT, &Port, CURLU_DEFAULT_PORT) == CURLUE_OK)
        {
            Origin = FStringUtil::ToLower(std::string(Scheme) + "://" + Host + ":" + Port);
        }
        // The parts are strings allocated by curl and must go back through curl_free, which
        // accepts null for a part that was never fetched.
        curl_free(Scheme);
        curl_free(Host);
        curl_free(Port);
    }
    curl_url_cleanup(Parts);
    return Origin;
}

size_t WriteBody(char* Data, size_t Size, size_t Count, void* User)
{
    FTransfer* Transfer = static_cast<FTransfer*>(User);
    const size_t Bytes = Size * Count;
    const int64_t Had = Transfer->OutFile ? Transfer->OutBytes : static_cast<int64_t>(Transfer->Body.size());
    // The limit is checked before the piece is stored, so what is kept never exceeds it. With a
    // limit of 100 and 90 bytes held, 10 more are accepted and 11 stop the transfer.
    if (Had + static_cast<int64_t>(Bytes) > Transfer->Desc.MaxResponseBytes)
    {
        Transfer->bTooLarge = true;
        return 0; // aborts the transfer
    }
    if (Transfer->OutFile)
    {
        if (std::fwrite(Data, 1, Bytes, Transfer->OutFile) != Bytes)
        {
            // A short write makes curl end with CURLE_WRITE_ERROR, which Collect reports as a file
            // failure while OutFile is open.
            return 0;
        }
        Transfer->OutBytes += static_cast<int64_t>(Bytes);
        return Bytes;
    }
    Transfer->Body.append(Data, Bytes);
    return Bytes;
}

// Hands curl the next piece of a streamed body: the leading bytes, the file, the trailing bytes.
size_t ReadBody(char* Out, size_t Size, size_t Count, void* User)
{
    FTransfer* T = static_cast<FTransfer*>(User);
    const size_t Room = Size * Count;
    size_t Given = 0;
    const int64_t Head = static_cast<int64_t>(T->Desc.Body.size());
    const int64_t FileEnd = Head + T->InFileSize;
    // SentBytes is a position in the three parts laid end to end, and one call may cross their
    // borders. With 10 leading bytes, a 100-byte file, 5 trailing bytes and room for 64, the first
    // call gives 10 + 54, the second 46 + 5, and the third returns 0, which ends the body.
    while (Given < Room && T->SentBytes < T->StreamedSize())
    {
        size_t Piece = 0;
        if (T->SentBytes < Head)
        {
            Piece = std::min<size_t>(Room - Given, static_cast<size_t>(Head - T->SentBytes));
            std::copy_n(T->Desc.Body.data() + T->SentBytes, Piece, Out + Given);
        }
        else if (T->SentBytes < FileEnd)
        {
            // Never reads past the size measured in Start, so a file that grows meanwhile still
            // matches the length announced to the server.
            const size_t Want = std::min<size_t>(Room - Given, static_cast<size_t>(FileEnd - T->SentBytes));
            Piece = T->InFile ? std::fread(Out + Given, 1, Want, T->InFile) : 0;
            if (Piece == 0)
            {
                return CURL_READFUNC_ABORT; // the file shrank or failed under the request
            }
        }
        else
        {
            const size_t From = static_cast<size_t>(T->SentBytes - FileEnd);
            Piece = std::min(Room - Given, T->Desc.BodySuffix.size() - From);
            std::copy_n(T->Desc.BodySuffix.data() + From, Piece, Out + Given);
        }
        Given += Piece;
        T->SentBytes += static_cast<int64_t>(Piece);
    }
    return Given;
}

EHttpResult ResultOf(CURLcode Code, bool bTooLarge)
{
    // Must come before the switch: stopping in WriteBody yields a write error code, which would
    // otherwise fall to the default case.
    if (bTooLarge)
    {
        return EHttpResult::TooLarge;
    }
    switch (Code)
    {
    case CURLE_OK:
        // Ok means a complete HTTP reply arrived, whatever its status; a 404 is Ok here too.
        return EHttpResult::Ok;
    case CURLE_OPERATION_TIMEDOUT:
        return EHttpResult::TimedOut;
    case CURLE_FILESIZE_EXCEEDED:
        return EHttpResult::TooLarge;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
        return EHttpResult::CutShort;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
        return EHttpResult::TlsFailed;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL: // a status line of another protocol or version
        return EHttpResult::BadReply;
    case CURLE_URL_MALFORMAT:
        return EHttpResult::Refused;
    default:
        return EHttpResult::NoConnection;
    }
}

void EnsureCurlGlobal()
{
    // The static's initialiser runs once per process, however often this is called.
    static const bool bInitialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)bInitialized;
}
} // namespace

// The transfers run on the manager's own thread; the game thread only hands requests over, takes
// finished answers back in Tick and calls their completions there. Completions never leave the
// game thread: the transfer thread sees only the request and produces its answer.
struct FHttpManager::FImpl
{
    // Game thread only.
    FHttpRequestId NextId = 1;
    // Requests whose completion has not run yet (in flight, held, refused or answered).
    std::map<FHttpRequestId, FHttpCompletion> Completions;
    // Requests refused before they reached the transfer thread; answered at the next Tick.
    std::vector<FHttpRequestId> Refused;

    // Shared, under Mutex.
    std::mutex Mutex;
    // Signalled by Run after it adds to Done; WaitForAll sleeps on it.
    std::condition_variable Answered;
    // Filled by Send and emptied as a whole by TakeIncoming.
    std::vector<std::unique_ptr<FTransfer>> Incoming;
    std::vector<FHttpRequestId> Cancels;
    // Answers waiting for Tick. One may belong to a request cancelled in the meantime; Tick drops
    // it because its completion is gone.
    std::vector<std::pair<FHttpRequestId, FHttpResponse>> Done;
    // Origin -> platform seconds before which it gets no request.
    std::map<std::string, double> WaitUntil;
    bool bStop = false;

    // Transfer thread only (and the destructor once it has stopped).
    CURLM* Multi = nullptr;
    // The transfers currently attached to Multi. A handle must be removed from Multi before its
    // entry is erased, since erasing cleans the handle up.
    std::map<FHttpRequestId, std::unique_ptr<FTransfer>> Active;
    // Requests held until their origin's Retry-After wait has passed, in the order sent.
    std::vector<std::unique_ptr<FTransfer>> Held;
    std::thread Thread;

    void Run();
    // Takes what the game thread handed over: cancels first, then new requests.
    void TakeIncoming(std::vector<std::pair<FHttpRequestId, FHttpResponse>>& Finished);
    void Drop(FHttpRequestId Id);
    // Takes Mutex, which is not recursive, so neither this nor Start may be called with it held.
    bool IsHeld(const std::string& Url)
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        const auto It = WaitUntil.find(OriginOf(Url));
        return It != WaitUntil.end() && It->second > FPlatformTime::Seconds();
    }
    // Hands the transfer to curl (Active), or holds it while its origin waits (Held); Transfer is
    // then null. False, with Transfer kept, when curl refuses it.
    bool Start(std::unique_ptr<FTransfer>& Transfer);
    // Sends a finished transfer on to its redirect's address when the rules allow (Transfer is
    // then null). False when its reply is to be delivered as it is.
    bool FollowRedirect(std::unique_ptr<FTransfer>& Transfer, int32_t Status);
    // Reads curl's finished transfers into answers.
    void Collect(std::vector<std::pair<FHttpRequestId, FHttpResponse>>& Finished);
};

namespace
{
FHttpResponse RefusedResponse()
{
    FHttpResponse Response;
    Response.Result = EHttpResult::Refused;
    Response.Error = "the request was not sent (only https addresses are allowed)";
    return Response;
}
} // namespace

bool FHttpManager::FImpl::Start(std::unique_ptr<FTransfer>& Transfer)
{
    // Checked on each hop, so a redirect into a waiting origin is held as well. Nothing has been
    // opened for the new hop yet; Start runs again from the top once the wait has passed.
    if (IsHeld(Transfer->Url))
    {
        Held.push_back(std::move(Transfer));
        return true;
    }
    Transfer->Reset();
    Transfer->Easy = Multi ? curl_easy_init() : nullptr;
    if (!Transfer->Easy)
    {
        return false;
    }
    FTransfer* T = Transfer.get();
    const FHttpRequestDesc& D = T->Desc;
    CURL* Easy = T->Easy;
    curl_easy_setopt(Easy, CURLOPT_URL, T->Url.c_str());
    // Limits curl itself to https, in addition to the address checks in Send and FollowRedirect.
    curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects are followed here, not by curl, so each hop's headers and body are chosen anew.
    curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!T->CaFile.empty())
    {
        curl_easy_setopt(Easy, CURLOPT_CAINFO, T->CaFile.c_str());
    }
    // Keeps curl from using signals for its timeouts, which does not work well in a program with
    // several threads.
    curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(Easy, CURLOPT_USERAGENT, "Reelbrawl");
    // The lower bound gives 1 ms, because curl reads 0 as no timeout at all; the upper bound gives
    // 86400000 ms, which still fits a 32-bit long. The limit is set on a new handle for each hop,
    // so a redirect starts with the full time again.
    const long TimeoutMs = static_cast<long>(std::clamp(D.TimeoutSeconds, 0.001, 86400.0) * 1000.0);
    curl_easy_setopt(Easy, CURLOPT_TIMEOUT_MS, TimeoutMs);
    curl_easy_setopt(Easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(TimeoutMs, 30000L));
    // Lets curl give up early when the server announces too large a length. Curl takes 0 as no
    // limit, so for a zero maximum, and for replies without a length, the check in WriteBody is
    // what holds.
    curl_easy_setopt(Easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::max<int64_t>(0, D.MaxResponseBytes)));
    if (!D.ResponseFile.empty())
    {
        // Mode "wb" empties the file, so the body of a redirect reply does not end up in front of
        // the final one. Opening it before anything is sent means a bad path fails without a
        // request going out.
        T->OutFile = std::fopen(D.ResponseFile.c_str(), "wb");
        if (!T->OutFile)
        {
            T->Reset();
            return false;
        }
    }
    curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(Easy, CURLOPT_WRITEDATA, T);
    curl_easy_setopt(Easy, CURLOPT_ERRORBUFFER, T->ErrorBuffer);
    // Collect gets from a finished handle back to its transfer through this pointer.
    curl_easy_setopt(Easy, CURLOPT_PRIVATE, T);

    bool bHasContentType = false;
    if (T->bCallerHeaders)
    {
        for (const auto& [Name, Value] : D.Headers)
        {
            const std::string Line = Name + ": " + Value;
            // The append returns the head of the list, which must be stored each time. A header
            // line with nothing after the colon, as used below, tells curl to leave that header
            // out.
            T->HeaderList = curl_slist_append(T->HeaderList, Line.c_str());
            bHasContentType = bHasContentType || FStringUtil::EqualsIgnoreCase(Name, "Content-Type");
        }
    }
    if (!bHasContentType)
    {
        // No type of curl's own: the body goes as the caller's bytes.
        T->HeaderList = curl_slist_append(T->HeaderList, "Content-Type:");
    }
    // Large uploads go at once, without waiting for a "100 Continue".
    T->HeaderList = curl_slist_append(T->HeaderList, "Expect:");
    // Curl keeps the pointer without copying the list, so HeaderList is freed only in Reset, after
    // the handle.
    curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, T->HeaderList);

    if (T->Verb == "GET")
    {
        curl_easy_setopt(Easy, CURLOPT_HTTPGET, 1L);
    }
    else if (T->bSendBody && T->IsStreamed())
    {
        T->InFile = std::fopen(D.BodyFile.c_str(), "rb");
        // Seeking to the end lets ftell give the size, which must be known before sending because
        // it becomes part of the announced length. The rewind below puts ReadBody back at the
        // first byte.
        if (!T->InFile || std::fseek(T->InFile, 0, SEEK_END) != 0)
        {
            T->Reset();
            return false;
        }
        T->InFileSize = std::max<int64_t>(0, static_cast<int64_t>(std::ftell(T->InFile)));
        std::rewind(T->InFile);
        curl_easy_setopt(Easy, CURLOPT_READFUNCTION, &ReadBody);
        curl_easy_setopt(Easy, CURLOPT_READDATA, T);
        if (T->Verb == "PUT")
        {
            curl_easy_setopt(Easy, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(Easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(T->StreamedSize()));
        }
        else
        {
            // With no POSTFIELDS set, curl takes the POST body from the read callback.
            curl_easy_setopt(Easy, CURLOPT_POST, 1L);
            curl_easy_setopt(Easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(T->StreamedSize()));
        }
    }
    else
    {
        const std::string& Bytes = T->bSendBody ? D.Body : T->Body;
        // The explicit size lets the body contain zero bytes; curl would otherwise measure it as a
        // C string. The bytes are not copied, so they must stay unchanged in the transfer while it
        // runs.
        curl_easy_setopt(Easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Bytes.size()));
        curl_easy_setopt(Easy, CURLOPT_POSTFIELDS, Bytes.data());
        if (T->Verb == "PUT")
        {
            // POSTFIELDS makes the request a POST; this replaces only the verb and keeps the
            // in-memory body.
            curl_easy_setopt(Easy, CURLOPT_CUSTOMREQUEST, "PUT");
        }
    }
    if (curl_multi_add_handle(Multi, Easy) != CURLM_OK)
    {
        T->Reset();
        return false;
    }
    const FHttpRequestId Id = T->Id;
    // Moving the unique_ptr leaves the object at the same address, so the pointers given to curl
    // above stay valid.
    Active.emplace(Id, std::move(Transfer));
    return true;
}

bool FHttpManager::FImpl::FollowRedirect(std::unique_ptr<FTransfer>& Transfer, int32_t Status)
{
    char* Location = nullptr;
    // The count is tested before the hop, so five redirects are followed and a sixth 3xx reply is
    // delivered as it is. Curl works out the target as an absolute address even though it does not
    // follow it.
    if (Status < 300 || Status > 399 || Transfer->Redirects >= MaxRedirects ||
        curl_easy_getinfo(Transfer->Easy, CURLINFO_REDIRECT_URL, &Location) != CURLE_OK || !Location)
    {
        return false;
    }
    // Location belongs to the easy handle, which Start cleans up, so the address is copied first.
    const std::string Next = Location;
    const std::string From = OriginOf(Transfer->Url);
    const std::string To = OriginOf(Next);
    // Also turns away an address that does not parse, since its origin is empty.
    if (To.rfind("https://", 0) != 0)
    {
        return false;
    }
    const bool bSameOrigin = From == To;
    if (Transfer->Verb != "GET")
    {
        // A paid POST is never sent on to another origin.
        if (!bSameOrigin)
        {
            return false;
        }
        // After a 301, 302 or 303 a POST or PUT goes on as a GET without its body; 307 and 308
        // repeat the verb and the body.
        if (Status != 307 && Status != 308)
        {
            Transfer->Verb = "GET";
            Transfer->bSendBody = false;
        }
    }
    // Once false it stays false, so the caller's headers are not sent again even if a later hop
    // returns to the first origin.
    Transfer->bCallerHeaders = Transfer->bCallerHeaders && bSameOrigin;
    Transfer->Url = Next;
    ++Transfer->Redirects;
    // A hop curl refuses leaves the transfer without a handle: answered as no connection.
    return Start(Transfer);
}

namespace
{
// The Retry-After wait of a 429 or 503 reply, capped; 0 for none.
double RetryAfterOf(CURL* Easy, int32_t Status)
{
    // Curl delivers the header as a number of seconds, also when the server gave a date.
    curl_off_t Seconds = 0;
    if ((Status != 429 && Status != 503) || curl_easy_getinfo(Easy, CURLINFO_RETRY_AFTER, &Seconds) != CURLE_OK ||
        Seconds <= 0)
    {
        return 0.0;
    }
    return std::min(static_cast<double>(Seconds), FHttpManager::MaxRetryAfterSeconds);
}
} // namespace

void FHttpManager::FImpl::Drop(FHttpRequestId Id)
{
    auto It = Active.find(Id);
    if (It != Active.end())
    {
        FTransfer& T = *It->second;
        // The handle has to leave Multi before the erase below cleans it up.
        curl_multi_remove_handle(Multi, T.Easy);
        // A reply file half written is no file of the request's: it goes with it.
        const bool bHadFile = T.OutFile != nullptr;
        // Closed before the removal, because Windows does not delete an open file.
        T.CloseFiles();
        if (bHadFile)
        {
            std::remove(T.Desc.ResponseFile.c_str());
        }
        Active.erase(It);
        return;
    }
    // An Id that is neither active nor held has already finished, and nothing happens here.
    Held.erase(std::remove_if(Held.begin(), Held.end(), [Id](const auto& T) { return T->Id == Id; }), Held.end());
}

void FHttpManager::FImpl::TakeIncoming(std::vector<std::pair<FHttpRequestId, FHttpResponse>>& Finished)
{
    std::vector<std::unique_ptr<FTransfer>> New;
    std::vector<FHttpRequestId> Dropped;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        // Both lists are moved out in one short lock. The work below runs unlocked, as Start takes
        // Mutex itself.
        New = std::move(Incoming);
        Incoming.clear();
        Dropped = std::move(Cancels);
        Cancels.clear();
    }
    for (const FHttpRequestId Id : Dropped)
    {
        Drop(Id);
        // A request may be sent and cancelled before this thread wakes, so its cancel arrives in
        // the same batch and must apply to the new requests too. Ids count upward, so an old
        // cancel does not hit a later request.
        New.erase(std::remove_if(New.begin(), New.end(), [Id](const auto& T) { return T->Id == Id; }), New.end());
    }
    for (std::unique_ptr<FTransfer>& Transfer : New)
    {
        // Copied beforehand, since Start leaves Transfer null when it succeeds.
        const FHttpRequestId Id = Transfer->Id;
        if (!Start(Transfer))
        {
            Finished.emplace_back(Id, RefusedResponse());
        }
    }
    // Held requests whose origin's wait has passed go out, in the order they were sent.
    std::vector<std::unique_ptr<FTransfer>> Waiting = std::move(Held);
    // The old list is walked separately because both the loop and Start may append to Held.
    Held.clear();
    for (std::unique_ptr<FTransfer>& Transfer : Waiting)
    {
        const FHttpRequestId Id = Transfer->Id;
        if (IsHeld(Transfer->Url))
        {
            Held.push_back(std::move(Transfer));
        }
        else if (!Start(Transfer))
        {
            FHttpResponse Response;
            Response.Result = EHttpResult::NoConnection;
            Response.Error = "the request could not be started";
            Finished.emplace_back(Id, std::move(Response));
        }
    }
}

void FHttpManager::FImpl::Collect(std::vector<std::pair<FHttpRequestId, FHttpResponse>>& Finished)
{
    int Running = 0;
    // Moves every active transfer on as far as it can go without blocking; WriteBody and ReadBody
    // run inside this call, on this thread.
    curl_multi_perform(Multi, &Running);
    int Left = 0;
    while (CURLMsg* Message = curl_multi_info_read(Multi, &Left))
    {
        if (Message->msg != CURLMSG_DONE)
        {
            continue;
        }
        FTransfer* Raw = nullptr;
        curl_easy_getinfo(Message->easy_handle, CURLINFO_PRIVATE, &Raw);
        // Read before the handle is removed, because the message is no longer valid after that.
        const CURLcode Code = Message->data.result;
        curl_multi_remove_handle(Multi, Message->easy_handle);
        auto It = Raw ? Active.find(Raw->Id) : Active.end();
        if (It == Active.end())
        {
            continue;
        }
        std::unique_ptr<FTransfer> Transfer = std::move(It->second);
        // The entry must be gone before FollowRedirect, because Start emplaces the same Id and
        // emplace does not replace an existing entry.
        Active.erase(It);
        const FHttpRequestId Id = Transfer->Id;
        const int64_t Written = Transfer->OutBytes;
        // The flush pushes out what the C library still buffers, so a full disk shows up here and
        // not after success has been reported.
        const bool bFileFailed =
            Transfer->OutFile && (std::fflush(Transfer->OutFile) != 0 || Code == CURLE_WRITE_ERROR);

        FHttpResponse Response;
        Response.Result =
            bFileFailed && !Transfer->bTooLarge ? EHttpResult::FileFailed : ResultOf(Code, Transfer->bTooLarge);
        if (Response.Result == EHttpResult::Ok)
        {
            long Status = 0;
            curl_easy_getinfo(Transfer->Easy, CURLINFO_RESPONSE_CODE, &Status);
            Response.Code = static_cast<int32_t>(Status);
            Response.RetryAfterSeconds = RetryAfterOf(Transfer->Easy, Response.Code);
            if (Response.RetryAfterSeconds > 0.0)
            {
                std::lock_guard<std::mutex> Lock(Mutex);
                double& Until = WaitUntil[OriginOf(Transfer->Url)];
                // A shorter wait never cuts a longer one: with 130 on record, a reply at 110
                // asking for 5 seconds gives 115 and 130 stays.
                Until = std::max(Until, FPlatformTime::Seconds() + Response.RetryAfterSeconds);
            }
            if (FollowRedirect(Transfer, Response.Code))
            {
                continue;
            }
            // The handle is missing only when FollowRedirect tried the next hop and Start failed
            // after its Reset. The redirect's own status is then discarded along with the old
            // response.
            if (!Transfer->Easy)
            {
                Response = FHttpResponse();
                Response.Error = "the redirect could not be followed";
            }
            else
            {
                Response.Body = std::move(Transfer->Body);
                // For a reply written to a file Body is empty, and the count comes from the bytes
                // WriteBody stored.
                Response.BodyBytes = Transfer->OutFile ? Written : static_cast<int64_t>(Response.Body.size());
            }
        }
        else if (Response.Result == EHttpResult::TooLarge)
        {
            Response.Error = "the reply was larger than allowed";
        }
        else if (Response.Result == EHttpResult::FileFailed)
        {
            Response.Error = "the reply could not be written to its file";
        }
        else if (Response.Result == EHttpResult::BadReply)
        {
            Response.Error = "the server's answer was no HTTP reply";
        }
        else
        {
            // Curl does not fill the buffer for every failure, so the general text for the code
            // stands in when it is empty.
            Response.Error = Transfer->ErrorBuffer[0] ? Transfer->ErrorBuffer : curl_easy_strerror(Code);
        }
        // The reply file is closed before the game thread hears of it.
        Transfer->CloseFiles();
        Finished.emplace_back(Id, std::move(Response));
    }
}

void FHttpManager::FImpl::Run()
{
    for (;;)
    {
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            if (bStop)
            {
                return;
            }
        }
        std::vector<std::pair<FHttpRequestId, FHttpResponse>> Finished;
        TakeIncoming(Finished);
        if (!Active.empty())
        {
            Collect(Finished);
        }
        if (!Finished.empty())
        {
            {
                std::lock_guard<std::mutex> Lock(Mutex);
                for (auto& Item : Finished)
                {
                    Done.push_back(std::move(Item));
                }
            }
            // Signalled after the lock is released, so a woken WaitForAll can take Mutex at once.
            Answered.notify_all();
        }
        // Sleeps until a socket is ready, the game thread hands something over, or a held
        // request's wait may have passed.
        const int WaitMs = Held.empty() ? 1000 : 50;
        curl_multi_poll(Multi, nullptr, 0, WaitMs, nullptr);
    }
}

FHttpManager& FHttpManager::Get()
{
    static FHttpManager Manager;
    // Registered once, on the first call, after Manager has been built. Manager is static, so the
    // lambda can use it without a capture.
    static const FTickerHandle Handle = FTicker::GetCoreTicker().AddTicker(
        [](float)
        {
            Manager.Tick();
            return true;
        });
    (void)Handle;
    return Manager;
}

FHttpManager::FHttpManager() : Impl(std::make_unique<FImpl>())
{
    if (const char* Ca = std::getenv("RBL_HTTP_CA_FILE"))
    {
        // Read once here and copied into each transfer by Send, so the transfer thread does not
        // touch the manager's own field.
        CaFile = Ca;
    }
    EnsureCurlGlobal();
    Impl->Multi = curl_multi_init();
    // Without a multi handle no thread is started, and Send then refuses every request.
    if (Impl->Multi)
    {
        Impl->Thread = std::thread([Self = Impl.get()] { Self->Run(); });
    }
}

FHttpManager::~FHttpManager()
{
    if (Impl->Thread.joinable())
    {
        {
            std::lock_guard<std::mutex> Lock(Impl->Mutex);
            Impl->bStop = true;
        }
        // Without the wake-up the join could wait out a poll of up to a second.
        curl_multi_wakeup(Impl->Multi);
        Impl->Thread.join();
    }
    // Safe without a lock, since the thread has been joined. Handles are detached, then destroyed,
    // then Multi is cleaned up. Completions still pending are not called.
    for (auto& [Id, Transfer] : Impl->Active)
    {
        curl_multi_remove_handle(Impl->Multi, Transfer->Easy);
    }
    Impl->Active.clear();
    if (Impl->Multi)
    {
        curl_multi_cleanup(Impl->Multi);
    }
}

FHttpRequestId FHttpManager::Send(FHttpRequestDesc Desc, FHttpCompletion Completion)
{
    auto Transfer = std::make_unique<FTransfer>();
    const FHttpRequestId Id = Impl->NextId++;
    Transfer->Id = Id;
    Transfer->Desc = std::move(Desc);
    Transfer->CaFile = CaFile;
    Transfer->Url = Transfer->Desc.Url;
    Transfer->Verb = Transfer->Desc.Verb;
    // Stored before the checks, so a refused request is also answered through its completion, at a
    // Tick and never from inside Send.
    Impl->Completions.emplace(Id, std::move(Completion));

    const bool bVerbKnown = Transfer->Verb == "GET" || Transfer->Verb == "POST" || Transfer->Verb == "PUT";
    const bool bHttps = FStringUtil::StartsWith(Transfer->Url, "https://", true);
    if (!bVerbKnown || !bHttps || !Impl->Multi)
    {
        Impl->Refused.push_back(Id);
        return Id;
    }
    {
        std::lock_guard<std::mutex> Lock(Impl->Mutex);
        Impl->Incoming.push_back(std::move(Transfer));
    }
    // Curl allows this call from another thread while Multi is in use. A wake-up that comes before
    // the poll makes the next poll return at once, so it is not lost.
    curl_multi_wakeup(Impl->Multi);
    return Id;
}

bool FHttpManager::Cancel(FHttpRequestId Id)
{
    // Erasing the completion is what guarantees it will not run, whatever the transfer thread
    // still does. False means the Id is unknown, already cancelled, or already taken out by Tick,
    // in which case its completion still runs.
    if (Impl->Completions.erase(Id) == 0)
    {
        return false;
    }
    // A refused request never reached the transfer thread, so forgetting it here is enough.
    const auto Refused = std::find(Impl->Refused.begin(), Impl->Refused.end(), Id);
    if (Refused != Impl->Refused.end())
    {
        Impl->Refused.erase(Refused);
        return true;
    }
    {
        std::lock_guard<std::mutex> Lock(Impl->Mutex);
        Impl->Cancels.push_back(Id);
    }
    curl_multi_wakeup(Impl->Multi);
    return true;
}

void FHttpManager::Tick()
{
    std::vector<std::pair<FHttpRequestId, FHttpResponse>> Finished;
    for (const FHttpRequestId Id : Impl->Refused)
    {
        Finished.emplace_back(Id, RefusedResponse());
    }
    Impl->Refused.clear();
    {
        // The answers are moved out under the lock and the completions run after it is released,
        // since they may call Send or Cancel, which take Mutex.
        std::lock_guard<std::mutex> Lock(Impl->Mutex);
        for (auto& Item : Impl->Done)
        {
            Finished.push_back(std::move(Item));
        }
        Impl->Done.clear();
    }
    // Every completion is taken out before any runs: completions may send or cancel requests.
    std::vector<std::pair<FHttpCompletion, const FHttpResponse*>> Calls;
    for (const auto& [Id, Response] : Finished)
    {
        const auto It = Impl->Completions.find(Id);
        if (It == Impl->Completions.end())
        {
            continue; // cancelled after it finished
        }
        // The pointer refers into Finished, which must not change from here until the calls are
        // done.
        Calls.emplace_back(std::move(It->second), &Response);
        Impl->Completions.erase(It);
    }
    for (auto& [Completion, Response] : Calls)
    {
        if (Completion)
        {
            Completion(*Response);
        }
    }
}

bool FHttpManager::WaitForAll(double TimeoutSeconds)
{
    const double Deadline = FPlatformTime::Seconds() + TimeoutSeconds;
    for (;;)
    {
        // Runs before the deadline is looked at, so even a timeout of zero delivers what is ready.
        // Requests sent by completions count as pending too and prolong the wait.
        Tick();
        if (GetNumPending() == 0)
        {
            return true;
        }
        const double Left = Deadline - FPlatformTime::Seconds();
        if (Left <= 0.0)
        {
            return false;
        }
        std::unique_lock<std::mutex> Lock(Impl->Mutex);
        // Waiting releases Mutex, and testing Done catches an answer that arrived before the wait
        // began. The 0.05 second cap matters for a request refused during Tick: it signals nothing
        // and is answered by the next round.
        Impl->Answered.wait_for(Lock, std::chrono::duration<double>(std::min(Left, 0.05)),
                                [this] { return !Impl->Done.empty(); });
    }
}

int32_t FHttpManager::GetNumPending() const
{
    // Counts held and refused requests too. Completions that Tick has already taken out are not
    // included, even while they run.
    return static_cast<int32_t>(Impl->Completions.size());
}

double FHttpManager::GetRetryAfterSeconds(const std::string& Url) const
{
    std::lock_guard<std::mutex> Lock(Impl->Mutex);
    const auto It = Impl->WaitUntil.find(OriginOf(Url));
    // With 130 on record the result is 12 at 118 and 0 from 130 on; entries stay in the map after
    // they run out, hence the clamp.
    return It == Impl->WaitUntil.end() ? 0.0 : std::max(0.0, It->second - FPlatformTime::Seconds());
}
