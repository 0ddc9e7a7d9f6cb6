/*
 * Builds the client for a service number and brings finished videos to disk. The factory passes
 * the number on as an enum value, so one class can serve two services. A download goes through
 * RBLSendServiceRequest into a side file, and the reply's callback either moves that file onto the
 * target or deletes it, then answers Done.
 */
#include "Cinema/RBLVideoService.h"

#include "Cinema/RBLFalService.h"
#include "Cinema/RBLHiggsfieldService.h"
#include "Cinema/RBLKlingService.h"
#include "Cinema/RBLMockService.h"
#include "Cinema/RBLRunwayService.h"
#include "Cinema/RBLServiceRequests.h"

#include "Core/FileUtil.h"
#include "Core/StringUtil.h"

std::shared_ptr<IRBLVideoService> RBLMakeVideoService(uint8_t Service, const FRBLVideoServiceConfig& Config)
{
    const ERBLCinemaService Kind = static_cast<ERBLCinemaService>(Service);
    switch (Service)
    {
    case 0:
        return std::make_shared<FRBLRunwayService>(Kind, Config);
    case 1:
        return std::make_shared<FRBLKlingService>(Kind, Config);
    // Both numbers get the same class and configuration; Kind alone tells the client which of the
    // two it is.
    case 2:
    case 3:
        return std::make_shared<FRBLHiggsfieldService>(Kind, Config);
    case 4:
    case 5:
        return std::make_shared<FRBLFalService>(Kind, Config);
    default:
        return std::make_shared<FRBLMockService>();
    }
}

void RBLDownloadVideo(const std::string& Url, const std::string& Path, FRBLDownloadFn Done)
{
    if (!FStringUtil::StartsWith(Url, "https://", true))
    {
        Done(false, "the finished video is not at an https address");
        return;
    }
    // The video streams into a temporary name beside the target and replaces it only when whole.
    const std::string Part = Path + ".part";
    FHttpRequestDesc Desc;
    Desc.Url = Url;
    Desc.TimeoutSeconds = RBLServiceTimeouts::Download;
    Desc.MaxResponseBytes = RBLDownloadMaxBytes;
    Desc.ResponseFile = Part;
    // The callback holds its own copies of both paths and of Done, since the reply may come after
    // this function has returned.
    RBLSendServiceRequest(
        std::move(Desc),
        [Path, Part, Done = std::move(Done)](const FRBLHttpReply& Reply)
        {
            if (!Reply.IsSuccess())
            {
                FFileUtil::Delete(Part);
            }
            // Tested before bConnected, whose general sentence would otherwise hide the particular
            // cause.
            if (Reply.Result == EHttpResult::TlsFailed)
            {
                Done(false, RBLTlsFailureText);
            }
            else if (Reply.Result == EHttpResult::FileFailed)
            {
                Done(false, "the finished video could not be saved");
            }
            else if (!Reply.bConnected)
            {
                Done(false, "the finished video could not be fetched");
            }
            else if (Reply.Code < 200 || Reply.Code > 299)
            {
                Done(false, FStringUtil::Printf("the finished video could not be fetched (HTTP %d)", Reply.Code));
            }
            else if (Reply.BodyBytes < 1024 || !FFileUtil::Move(Part, Path, true))
            {
                FFileUtil::Delete(Part);
                Done(false, "the finished video could not be saved");
            }
            else
            {
                Done(true, std::string());
            }
        });
}
