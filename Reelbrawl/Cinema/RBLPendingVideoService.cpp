/*
 * Answers each upload, submission, poll and key test with a failure through Done before the method
 * returns, and sends no request. CheckKey never returns an empty text here, so it reports a
 * problem with or without a key.
 */
#include "Cinema/RBLPendingVideoService.h"

#include "Core/StringUtil.h"

// InNoKeyText is kept as a bare pointer, so the text must outlive the client; a string literal
// does.
FRBLPendingVideoService::FRBLPendingVideoService(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig,
                                                 const char* InNoKeyText, float InPollSeconds)
    : Service(InService), Config(InConfig), NoKeyText(InNoKeyText), PollSeconds(InPollSeconds)
{
}

std::string FRBLPendingVideoService::NotBuiltText() const
{
    return FStringUtil::Printf("%s cannot render in this version of the game yet", RBLCinemaServiceTitle(Service));
}

std::string FRBLPendingVideoService::CheckKey() const
{
    // The missing key is named first, ahead of the service not being built.
    return Config.Key.empty() ? std::string(NoKeyText) : NotBuiltText();
}

namespace
{
FRBLVideoReply Refusal(const std::string& Text)
{
    FRBLVideoReply Reply;
    Reply.Error = Text;
    return Reply;
}
} // namespace

void FRBLPendingVideoService::UploadClip(const std::string&, FRBLVideoReplyFn Done)
{
    Done(Refusal(NotBuiltText()));
}

void FRBLPendingVideoService::SubmitClip(const FRBLVideoRequest&, FRBLVideoReplyFn Done)
{
    Done(Refusal(NotBuiltText()));
}

void FRBLPendingVideoService::UploadStill(const std::string&, FRBLVideoReplyFn Done)
{
    // A service without stills says so, instead of hinting that they come later.
    Done(Refusal(RBLCinemaUsesStill(Service) ? NotBuiltText() : std::string("this service makes no stills")));
}

void FRBLPendingVideoService::SubmitStill(const std::vector<std::string>&, const std::string&, FRBLVideoReplyFn Done)
{
    Done(Refusal(RBLCinemaUsesStill(Service) ? NotBuiltText() : std::string("this service makes no stills")));
}

void FRBLPendingVideoService::Poll(const std::string&, FRBLVideoPollFn Done)
{
    // Answered with true and Failed, so the record itself carries the refusal.
    FRBLVideoPoll Record;
    Record.State = ERBLVideoTaskState::Failed;
    Record.Error = NotBuiltText();
    Done(true, Record);
}

void FRBLPendingVideoService::TestKey(FRBLVideoReplyFn Done)
{
    Done(Refusal(NotBuiltText()));
}
