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
    RBLSendServiceRequest(
        "GET", Url, {}, std::string(), nullptr, RBLServiceTimeouts::Download,
        [Path, Done = std::move(Done)](int32_t Code, const std::string& Body, bool bConnected)
        {
            if (!bConnected)
            {
                Done(false, "the finished video could not be fetched");
            }
            else if (Code < 200 || Code > 299)
            {
                Done(false, FStringUtil::Printf("the finished video could not be fetched (HTTP %d)", Code));
            }
            else if (Body.size() < 1024 || !FFileUtil::SaveStringToFile(Body, Path))
            {
                Done(false, "the finished video could not be saved");
            }
            else
            {
                Done(true, std::string());
            }
        },
        RBLDownloadMaxBytes);
}
