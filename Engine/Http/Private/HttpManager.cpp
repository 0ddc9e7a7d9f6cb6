#include "Http/HttpManager.h"

#include "Core/PlatformTime.h"
#include "Core/StringUtil.h"
#include "Core/Ticker.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
struct FTransfer
{
    FHttpRequestId Id = 0;
    CURL* Easy = nullptr;
    curl_slist* HeaderList = nullptr;
    FHttpRequestDesc Desc;
    FHttpCompletion Completion;
    std::string Body;
    bool bTooLarge = false;
    char ErrorBuffer[CURL_ERROR_SIZE] = {};

    ~FTransfer()
    {
        if (Easy)
        {
            curl_easy_cleanup(Easy);
        }
        if (HeaderList)
        {
            curl_slist_free_all(HeaderList);
        }
    }
};

size_t WriteBody(char* Data, size_t Size, size_t Count, void* User)
{
    FTransfer* Transfer = static_cast<FTransfer*>(User);
    const size_t Bytes = Size * Count;
    if (static_cast<int64_t>(Transfer->Body.size() + Bytes) > Transfer->Desc.MaxResponseBytes)
    {
        Transfer->bTooLarge = true;
        return 0; // aborts the transfer
    }
    Transfer->Body.append(Data, Bytes);
    return Bytes;
}

EHttpResult ResultOf(CURLcode Code, bool bTooLarge)
{
    if (bTooLarge)
    {
        return EHttpResult::TooLarge;
    }
    switch (Code)
    {
    case CURLE_OK:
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
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return EHttpResult::Refused;
    default:
        return EHttpResult::NoConnection;
    }
}

void EnsureCurlGlobal()
{
    static const bool bInitialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)bInitialised;
}
} // namespace

struct FHttpManager::FImpl
{
    CURLM* Multi = nullptr;
    FHttpRequestId NextId = 1;
    std::map<FHttpRequestId, std::unique_ptr<FTransfer>> Active;
    // Requests refused before they started; answered at the next Tick.
    std::vector<std::unique_ptr<FTransfer>> Refused;
};

FHttpManager& FHttpManager::Get()
{
    static FHttpManager Manager;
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
        CaFile = Ca;
    }
    EnsureCurlGlobal();
    Impl->Multi = curl_multi_init();
}

FHttpManager::~FHttpManager()
{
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
    Transfer->Id = Impl->NextId++;
    Transfer->Desc = std::move(Desc);
    Transfer->Completion = std::move(Completion);
    const FHttpRequestId Id = Transfer->Id;
    const FHttpRequestDesc& D = Transfer->Desc;

    const bool bVerbKnown = D.Verb == "GET" || D.Verb == "POST" || D.Verb == "PUT";
    const bool bHttps = FStringUtil::StartsWith(D.Url, "https://", true);
    Transfer->Easy = (bVerbKnown && bHttps && Impl->Multi) ? curl_easy_init() : nullptr;
    if (!Transfer->Easy)
    {
        Impl->Refused.push_back(std::move(Transfer));
        return Id;
    }

    CURL* Easy = Transfer->Easy;
    curl_easy_setopt(Easy, CURLOPT_URL, D.Url.c_str());
    curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(Easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(Easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!CaFile.empty())
    {
        curl_easy_setopt(Easy, CURLOPT_CAINFO, CaFile.c_str());
    }
    curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(Easy, CURLOPT_USERAGENT, "Reelbrawl");
    const long TimeoutMs = static_cast<long>(std::clamp(D.TimeoutSeconds, 0.001, 86400.0) * 1000.0);
    curl_easy_setopt(Easy, CURLOPT_TIMEOUT_MS, TimeoutMs);
    curl_easy_setopt(Easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(TimeoutMs, 30000L));
    curl_easy_setopt(Easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::max<int64_t>(0, D.MaxResponseBytes)));
    curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(Easy, CURLOPT_WRITEDATA, Transfer.get());
    curl_easy_setopt(Easy, CURLOPT_ERRORBUFFER, Transfer->ErrorBuffer);
    curl_easy_setopt(Easy, CURLOPT_PRIVATE, Transfer.get());

    bool bHasContentType = false;
    for (const auto& [Name, Value] : D.Headers)
    {
        const std::string Line = Name + ": " + Value;
        Transfer->HeaderList = curl_slist_append(Transfer->HeaderList, Line.c_str());
        bHasContentType = bHasContentType || FStringUtil::EqualsIgnoreCase(Name, "Content-Type");
    }
    if (!bHasContentType)
    {
        // No type of curl's own: the body goes as the caller's bytes.
        Transfer->HeaderList = curl_slist_append(Transfer->HeaderList, "Content-Type:");
    }
    // Large uploads go at once, without waiting for a "100 Continue".
    Transfer->HeaderList = curl_slist_append(Transfer->HeaderList, "Expect:");
    curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, Transfer->HeaderList);

    if (D.Verb == "GET")
    {
        curl_easy_setopt(Easy, CURLOPT_HTTPGET, 1L);
    }
    else
    {
        curl_easy_setopt(Easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(D.Body.size()));
        curl_easy_setopt(Easy, CURLOPT_POSTFIELDS, D.Body.data());
        if (D.Verb == "PUT")
        {
            curl_easy_setopt(Easy, CURLOPT_CUSTOMREQUEST, "PUT");
        }
    }

    if (curl_multi_add_handle(Impl->Multi, Easy) != CURLM_OK)
    {
        curl_easy_cleanup(Transfer->Easy);
        Transfer->Easy = nullptr;
        Impl->Refused.push_back(std::move(Transfer));
        return Id;
    }
    Impl->Active.emplace(Id, std::move(Transfer));
    return Id;
}

bool FHttpManager::Cancel(FHttpRequestId Id)
{
    auto It = Impl->Active.find(Id);
    if (It != Impl->Active.end())
    {
        curl_multi_remove_handle(Impl->Multi, It->second->Easy);
        Impl->Active.erase(It);
        return true;
    }
    auto Refused = std::find_if(Impl->Refused.begin(), Impl->Refused.end(),
                                [Id](const std::unique_ptr<FTransfer>& T) { return T->Id == Id; });
    if (Refused != Impl->Refused.end())
    {
        Impl->Refused.erase(Refused);
        return true;
    }
    return false;
}

void FHttpManager::Tick()
{
    std::vector<std::pair<FHttpCompletion, FHttpResponse>> Finished;

    for (std::unique_ptr<FTransfer>& Transfer : Impl->Refused)
    {
        FHttpResponse Response;
        Response.Result = EHttpResult::Refused;
        Response.Error = "the request was not sent (only https addresses are allowed)";
        Finished.emplace_back(std::move(Transfer->Completion), std::move(Response));
    }
    Impl->Refused.clear();

    if (Impl->Multi && !Impl->Active.empty())
    {
        int Running = 0;
        curl_multi_perform(Impl->Multi, &Running);
        int Left = 0;
        while (CURLMsg* Message = curl_multi_info_read(Impl->Multi, &Left))
        {
            if (Message->msg != CURLMSG_DONE)
            {
                continue;
            }
            FTransfer* Raw = nullptr;
            curl_easy_getinfo(Message->easy_handle, CURLINFO_PRIVATE, &Raw);
            const CURLcode Code = Message->data.result;
            curl_multi_remove_handle(Impl->Multi, Message->easy_handle);
            auto It = Raw ? Impl->Active.find(Raw->Id) : Impl->Active.end();
            if (It == Impl->Active.end())
            {
                continue;
            }
            std::unique_ptr<FTransfer> Transfer = std::move(It->second);
            Impl->Active.erase(It);

            FHttpResponse Response;
            Response.Result = ResultOf(Code, Transfer->bTooLarge);
            if (Response.Result == EHttpResult::Ok)
            {
                long Status = 0;
                curl_easy_getinfo(Transfer->Easy, CURLINFO_RESPONSE_CODE, &Status);
                Response.Code = static_cast<int32_t>(Status);
                Response.Body = std::move(Transfer->Body);
            }
            else if (Response.Result == EHttpResult::TooLarge)
            {
                Response.Error = "the reply was larger than allowed";
            }
            else
            {
                Response.Error = Transfer->ErrorBuffer[0] ? Transfer->ErrorBuffer : curl_easy_strerror(Code);
            }
            Finished.emplace_back(std::move(Transfer->Completion), std::move(Response));
        }
    }

    // Completions may send new requests; the bookkeeping above is done by now.
    for (auto& [Completion, Response] : Finished)
    {
        if (Completion)
        {
            Completion(Response);
        }
    }
}

bool FHttpManager::WaitForAll(double TimeoutSeconds)
{
    const double Deadline = FPlatformTime::Seconds() + TimeoutSeconds;
    for (;;)
    {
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
        int Ready = 0;
        curl_multi_poll(Impl->Multi, nullptr, 0, static_cast<int>(std::min(Left, 0.05) * 1000.0) + 1, &Ready);
    }
}

int32_t FHttpManager::GetNumPending() const
{
    return static_cast<int32_t>(Impl->Active.size() + Impl->Refused.size());
}
