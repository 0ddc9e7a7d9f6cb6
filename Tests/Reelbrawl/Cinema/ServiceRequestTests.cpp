// What every service client shares, against a loopback HTTPS server: replies judged, error
// sentences, the retry rule, the address check, downloads and the factory.
#include "Cinema/RBLMockService.h"
#include "Cinema/RBLServiceRequests.h"
#include "Cinema/RBLVideoService.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/PlatformTime.h"
#include "Core/StringUtil.h"
#include "Http/HttpManager.h"
#include "Support/LoopbackHttpsServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace
{
// Drives the shared request helpers through the process-wide HTTP manager against a local HTTPS
// server, and checks the text rules, the factory and the mock service without one. SetUp registers
// the routes, starts the server and makes the manager accept its certificate; TearDown puts the
// former CA file back, since the manager outlives the fixture. The helpers that send start one
// asynchronous call, wait until the manager has finished and return what the callback left in a
// local. The upload handler also writes two members of the fixture, which a test reads once the
// call is over.
class ServiceRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        httplib::Server& R = Server.Routes();
        // Puts the request body into the reply unquoted, so it must be JSON itself for the reply
        // to parse; a test can then see the exact text that was sent.
        R.Post("/submit", [](const httplib::Request& Req, httplib::Response& Res)
               { Res.set_content("{\"id\":\"task-7\",\"echo\":" + Req.body + "}", "application/json"); });
        R.Post("/submit-empty", [](const httplib::Request&, httplib::Response& Res)
               { Res.set_content("{\"status\":\"ok\"}", "application/json"); });
        R.Get("/401",
              [](const httplib::Request&, httplib::Response& Res)
              {
                  Res.status = 401;
                  Res.set_content("{\"error\":\"invalid api key\"}", "application/json");
              });
        R.Get("/403", [](const httplib::Request&, httplib::Response& Res) { Res.status = 403; });
        R.Get("/500",
              [](const httplib::Request&, httplib::Response& Res)
              {
                  Res.status = 500;
                  Res.set_content("Bad gateway\nupstream down", "text/plain");
              });
        R.Get("/slow",
              [](const httplib::Request&, httplib::Response& Res)
              {
                  // Outlasts the 0.2 s time-out of one test. Where a longer wait lets the reply
                  // in, "late" is not JSON and so is still not understood by a poll.
                  std::this_thread::sleep_for(std::chrono::milliseconds(800));
                  Res.set_content("late", "text/plain");
              });
        R.Get("/cut",
              [](const httplib::Request&, httplib::Response& Res)
              {
                  // Promises 5000 bytes and delivers 2000: the second call comes with Offset 2000
                  // and returns false, which breaks off the reply before its stated length.
                  Res.set_content_provider(5000, "video/mp4",
                                           [](size_t Offset, size_t, httplib::DataSink& Sink)
                                           {
                                               if (Offset > 0)
                                                   return false;
                                               Sink.write(std::string(2000, 'v').data(), 2000);
                                               return true;
                                           });
              });
        R.Get("/video", [](const httplib::Request&, httplib::Response& Res)
              { Res.set_content(std::string(4096, 'v'), "video/mp4"); });
        R.Get("/tiny", [](const httplib::Request&, httplib::Response& Res)
              { Res.set_content(std::string(1023, 'v'), "video/mp4"); });
        R.Get("/poll/ok", [](const httplib::Request&, httplib::Response& Res)
              { Res.set_content("{\"status\":\"SUCCEEDED\",\"output\":\"https://cdn/v.mp4\"}", "application/json"); });
        R.Get("/poll/garbage", [](const httplib::Request&, httplib::Response& Res)
              { Res.set_content("<html>busy</html>", "text/html"); });
        for (int Status : {402, 404, 503})
        {
            // Status is captured by value because the handler runs after the loop variable is
            // gone.
            R.Get("/status/" + std::to_string(Status),
                  [Status](const httplib::Request&, httplib::Response& Res) { Res.status = Status; });
        }
        R.Post("/upload-start",
               [this](const httplib::Request& Req, httplib::Response& Res)
               {
                   // The test picks the scheme through its request body: the word "plain" anywhere
                   // in it yields an http upload address.
                   const std::string Scheme = Req.body.find("plain") != std::string::npos ? "http" : "https";
                   // The port is read when a request comes in, not when the route is registered,
                   // which happens before the server starts.
                   Res.set_content("{\"upload_url\":\"" + Scheme + "://127.0.0.1:" + std::to_string(Server.GetPort()) +
                                       "/put\",\"url\":\"https://cdn.example/clip.mp4\"}",
                                   "application/json");
               });
        R.Put("/put",
              [this](const httplib::Request& Req, httplib::Response& Res)
              {
                  PutBytes = Req.body.size();
                  PutAuthorization = Req.get_header_value("Authorization");
                  Res.status = 200;
              });
        ASSERT_TRUE(Server.Start());
        OldCa = FHttpManager::Get().GetCaFile();
        FHttpManager::Get().SetCaFile(FLoopbackHttpsServer::CertFile());
        // mkdtemp writes the final name over the X's, so the pattern must be a writable array and
        // not a pointer to a literal.
        char Pattern[] = "/tmp/rbl-download-XXXXXX";
        Dir = mkdtemp(Pattern);
    }
    void TearDown() override
    {
        FHttpManager::Get().SetCaFile(OldCa);
        FFileUtil::DeleteDirectory(Dir, true);
    }

    struct FReply
    {
        int32_t Code = -1;
        std::string Body;
        bool bConnected = false;
    };
    // Rebuilds the record RBLSubmissionReply takes from the three fields Send keeps; Result is
    // derived from bConnected and holds no finer reason, such as a time-out.
    static FRBLHttpReply HttpReply(const FReply& R)
    {
        FRBLHttpReply Reply;
        Reply.Code = R.Code;
        Reply.Body = R.Body;
        Reply.bConnected = R.bConnected;
        Reply.Result = R.bConnected ? EHttpResult::Ok : EHttpResult::NoConnection;
        return Reply;
    }
    // Got lives in this stack frame and the callback writes to it by reference, so the wait must
    // come before the return. The 20 s limit is longer than the default 10 s time-out, which lets
    // a request that times out still deliver its callback. If none comes, the check fails and the
    // default record is returned instead of reading an empty optional.
    FReply Send(const std::string& Verb, const std::string& Url, const std::string& Json = std::string(),
                float Timeout = 10.0f)
    {
        std::optional<FReply> Got;
        RBLSendServiceRequest(Verb, Url, RBLKeyAuthHeaders("id:secret"), Json, nullptr, Timeout,
                              [&Got](const FRBLHttpReply& Reply) {
                                  Got = FReply{Reply.Code, Reply.Body, Reply.bConnected};
                              });
        EXPECT_TRUE(FHttpManager::Get().WaitForAll(20.0));
        EXPECT_TRUE(Got.has_value());
        return Got.value_or(FReply{});
    }
    std::pair<bool, std::string> Download(const std::string& Url, const std::string& Path)
    {
        std::optional<std::pair<bool, std::string>> Got;
        RBLDownloadVideo(Url, Path, [&Got](bool bOk, const std::string& Error) { Got = {bOk, Error}; });
        EXPECT_TRUE(FHttpManager::Get().WaitForAll(20.0));
        EXPECT_TRUE(Got.has_value());
        return Got.value_or(std::pair<bool, std::string>{false, "no answer"});
    }

    // Polls one route with a small reader in the place of a client's own. The reader returns false
    // only when the body is not JSON; JSON with another status returns true and leaves Out as it
    // came, so such a reply counts as understood.
    std::pair<bool, FRBLVideoPoll> PollTask(const std::string& Id, const std::string& Path)
    {
        std::optional<std::pair<bool, FRBLVideoPoll>> Got;
        RBLPollServiceTask(
            Id, Server.Url(Path), RBLRunwayHeaders("key"), "not a Runway task",
            [](const std::string& Body, FRBLVideoPoll& Out)
            {
                const std::optional<FJson> Root = RBLParseReplyJson(Body);
                if (!Root)
                    return false;
                if (FStringUtil::EqualsIgnoreCase(FJsonUtil::GetStringField(*Root, "status"), "succeeded"))
                {
                    Out.State = ERBLVideoTaskState::Done;
                    Out.Progress = 1.0f;
                    Out.VideoUrl = FJsonUtil::GetStringField(*Root, "output");
                }
                return true;
            },
            [&Got](bool bAnswered, const FRBLVideoPoll& Poll) {
                Got = {bAnswered, Poll};
            });
        EXPECT_TRUE(FHttpManager::Get().WaitForAll(20.0));
        EXPECT_TRUE(Got.has_value());
        return Got.value_or(std::pair<bool, FRBLVideoPoll>{});
    }

    // Runs both steps of an upload: a POST to /upload-start yields two addresses, then the file
    // goes to the first and the second becomes the reply's Value. Json is the body of the POST and
    // steers which scheme the server hands out.
    FRBLVideoReply Upload(const std::string& Path, const std::string& Json)
    {
        FRBLUploadRequest Request;
        Request.Url = Server.Url("/upload-start");
        Request.Headers = RBLRunwayHeaders("secret-key");
        Request.JsonText = Json;
        Request.ReadTransfer = [](const std::string& Body, FRBLUploadTransfer& Out)
        {
            const std::optional<FJson> Root = RBLParseReplyJson(Body);
            return Root && FJsonUtil::TryGetStringField(*Root, "upload_url", Out.UploadUrl) &&
                   FJsonUtil::TryGetStringField(*Root, "url", Out.PublicUrl);
        };
        Request.NotUnderstoodText = "Runway's upload reply was not understood";
        // Kept apart from Headers, which hold the key, so that the request with the file bytes can
        // go without it.
        Request.UploadHeaders = {{"Content-Type", "video/mp4"}};
        std::optional<FRBLVideoReply> Got;
        RBLUploadLocalFile(Path, Request, [&Got](const FRBLVideoReply& R) { Got = R; });
        EXPECT_TRUE(FHttpManager::Get().WaitForAll(20.0));
        EXPECT_TRUE(Got.has_value());
        return Got.value_or(FRBLVideoReply{});
    }

    FLoopbackHttpsServer Server;
    std::string OldCa;
    std::string Dir;
    size_t PutBytes = 0;
    // A word no handler writes: an empty value after an upload then proves that /put ran and got
    // no such header.
    std::string PutAuthorization = "unset";
};
} // namespace

TEST_F(ServiceRequests, RepliesAndTheirSentences)
{
    struct FCase
    {
        const char* Path;
        int32_t Code;
        const char* Error;
        bool bRetry;
    };
    const FCase Cases[] = {
        {"/401", 401, "invalid api key (HTTP 401)", false},
        {"/403", 403, "not allowed: check the account's credits and what the key may do (HTTP 403)", false},
        {"/500", 500, "Bad gateway upstream down (HTTP 500)", true},
    };
    for (const FCase& C : Cases)
    {
        const FReply R = Send("GET", Server.Url(C.Path));
        ASSERT_TRUE(R.bConnected) << C.Path;
        EXPECT_EQ(R.Code, C.Code) << C.Path;
        const FRBLVideoReply Failure = RBLServiceFailure(R.Code, R.Body, R.bConnected);
        EXPECT_FALSE(Failure.bOk);
        EXPECT_EQ(Failure.Error, C.Error) << C.Path;
        EXPECT_EQ(Failure.bRetry, C.bRetry) << C.Path;
        EXPECT_EQ(Failure.HttpCode, C.Code) << C.Path;
    }

    const FReply Down = Send("GET", "https://127.0.0.1:" + std::to_string(FLoopbackHttpsServer::UnusedPort()) + "/x");
    EXPECT_FALSE(Down.bConnected);
    EXPECT_EQ(Down.Code, 0);
    const FRBLVideoReply NoAnswer = RBLServiceFailure(Down.Code, Down.Body, Down.bConnected);
    EXPECT_EQ(NoAnswer.Error, "no answer from the service (check the connection)");
    EXPECT_TRUE(NoAnswer.bRetry);
    EXPECT_EQ(NoAnswer.HttpCode, 0);

    const FReply Late = Send("GET", Server.Url("/slow"), std::string(), 0.2f);
    EXPECT_FALSE(Late.bConnected) << "a time-out is no reply";
    // The 200 status had already been sent, yet 2000 of 5000 bytes must not pass for a whole
    // reply.
    EXPECT_FALSE(Send("GET", Server.Url("/cut")).bConnected) << "a body cut short is no reply";
}

TEST_F(ServiceRequests, SubmissionReadsTheId)
{
    FJson Body = FJson::object();
    Body["prompt"] = "a warehouse";
    Body["seed"] = 7;
    const FReply R = Send("POST", Server.Url("/submit"), RBLJsonBodyText(Body));
    const FRBLVideoReply Reply = RBLSubmissionReply(HttpReply(R), "id", "Runway accepted the clip but gave no task");
    EXPECT_TRUE(Reply.bOk);
    EXPECT_EQ(Reply.Value, "task-7");
    EXPECT_NE(R.Body.find("{\"prompt\":\"a warehouse\",\"seed\":7}"), std::string::npos) << "keys in the order set";

    const FReply Empty = Send("POST", Server.Url("/submit-empty"), "{}");
    const FRBLVideoReply NoTask =
        RBLSubmissionReply(HttpReply(Empty), "id", "Runway accepted the clip but gave no task");
    EXPECT_FALSE(NoTask.bOk);
    EXPECT_EQ(NoTask.Error, "Runway accepted the clip but gave no task");
    // The server said 200, but a success without an id is reported as 0 and not retried.
    EXPECT_EQ(NoTask.HttpCode, 0);
    EXPECT_FALSE(NoTask.bRetry);
}

TEST_F(ServiceRequests, PollsAreJudgedTheSameForEveryClient)
{
    const auto Done = PollTask("task-1", "/poll/ok");
    EXPECT_TRUE(Done.first);
    EXPECT_EQ(Done.second.State, ERBLVideoTaskState::Done);
    EXPECT_EQ(Done.second.VideoUrl, "https://cdn/v.mp4");

    // A 404 counts as an answer: first is true and the state is Failed, so the poll ends with a
    // reason instead of being repeated.
    const auto Gone = PollTask("task-1", "/status/404");
    EXPECT_TRUE(Gone.first);
    EXPECT_EQ(Gone.second.State, ERBLVideoTaskState::Failed);
    EXPECT_FALSE(Gone.second.bRetry);
    EXPECT_TRUE(FStringUtil::EndsWith(Gone.second.Error, "(HTTP 404)"));
    for (const char* Path : {"/status/402", "/status/503", "/poll/garbage", "/slow"})
    {
        EXPECT_FALSE(PollTask("task-1", Path).first) << Path;
    }

    // The route would answer with a finished task, so Failed can only come from the id. 97
    // characters is one over the limit, and "a..b" is refused although a single dot is allowed.
    for (const std::string Id : {std::string(97, 'a'), std::string("a..b"), std::string("a b"), std::string("a?b")})
    {
        std::optional<std::pair<bool, FRBLVideoPoll>> Got;
        RBLPollServiceTask(Id, Server.Url("/poll/ok"), {}, "not a Runway task", nullptr,
                           [&Got](bool bAnswered, const FRBLVideoPoll& Poll) {
                               Got = {bAnswered, Poll};
                           });
        // There is no wait in this loop, so the callback must have run inside the call.
        ASSERT_TRUE(Got.has_value()) << Id << ": refused at once";
        EXPECT_TRUE(Got->first);
        EXPECT_EQ(Got->second.State, ERBLVideoTaskState::Failed);
        EXPECT_EQ(Got->second.Error, "not a Runway task");
        EXPECT_EQ(FHttpManager::Get().GetNumPending(), 0) << "nothing was sent";
    }
}

TEST_F(ServiceRequests, UploadsGoInTwoStepsWithoutTheKeyOnTheBytes)
{
    const std::string Clip = Dir + "/clip.mp4";
    FFileUtil::SaveStringToFile(Clip, std::string(5000, 'c'));
    const FRBLVideoReply Good = Upload(Clip, "{}");
    EXPECT_TRUE(Good.bOk) << Good.Error;
    EXPECT_EQ(Good.Value, "https://cdn.example/clip.mp4");
    EXPECT_EQ(Good.HttpCode, 200);
    EXPECT_EQ(PutBytes, 5000u);
    EXPECT_EQ(PutAuthorization, "") << "file bytes sent to an upload address carry no key";

    // The reply parses, but its upload address is http, and that is judged like a reply that could
    // not be read: retry allowed, code 0.
    const FRBLVideoReply Plain = Upload(Clip, "{\"plain\":true}");
    EXPECT_EQ(Plain.Error, "Runway's upload reply was not understood");
    EXPECT_TRUE(Plain.bRetry);
    EXPECT_EQ(Plain.HttpCode, 0);

    // Clears the 5000 left by the first upload; the last check would fail on it otherwise.
    PutBytes = 0;
    const FRBLVideoReply Missing = Upload(Dir + "/missing.mp4", "{}");
    EXPECT_EQ(Missing.Error, "the clip could not be read from disk");
    EXPECT_FALSE(Missing.bRetry);
    EXPECT_EQ(PutBytes, 0u) << "nothing more is sent";
}

TEST(ServiceRules, ErrorTextCutsAndStatusWords)
{
    EXPECT_EQ(RBLServiceErrorText(429, "", true), "too many requests, or the account is out of credits (HTTP 429)");
    EXPECT_EQ(RBLServiceErrorText(401, "{}", true), "the key was not accepted (HTTP 401)");
    EXPECT_EQ(RBLServiceErrorText(400, "{\"detail\":{\"message\":\"bad prompt\"}}", true), "bad prompt (HTTP 400)");
    EXPECT_EQ(RBLServiceErrorText(400, "{\"message\":\"m\",\"detail\":\"d\"}", true), "m (HTTP 400)");
    const std::string Long(300, 'e');
    EXPECT_EQ(RBLServiceErrorText(400, "{\"error\":\"" + Long + "\"}", true), std::string(220, 'e') + " (HTTP 400)");
    // A body that is not JSON is cut to 160, shorter than the 220 allowed for a reason read from
    // JSON.
    EXPECT_EQ(RBLServiceErrorText(502, std::string(200, 'x'), true), std::string(160, 'x') + " (HTTP 502)");
    EXPECT_TRUE(RBLServiceFailure(408, "", true).bRetry);
    EXPECT_FALSE(RBLServiceFailure(404, "", true).bRetry);
}

TEST(ServiceRules, SafeUrlParts)
{
    struct FCase
    {
        std::string Text;
        bool bTask;
        bool bModel;
    };
    // The 96-character limit holds for ids and paths alike; '/' is the only thing that sets the
    // two columns apart. The escapes in the last row are the two UTF-8 bytes of one letter.
    const FCase Cases[] = {
        {"task-1_a.b", true, true},
        {std::string(96, 'a'), true, true},
        {std::string(97, 'a'), false, false},
        {"", false, false},
        {"a..b", false, false},
        {"a b", false, false},
        {"a?b", false, false},
        {"fal-ai/flux/edit", false, true},
        {"t\xC3\xA9st", false, false}, // letters outside ASCII are refused
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(RBLIsSafeUrlPart(C.Text), C.bTask) << C.Text;
        EXPECT_EQ(RBLIsSafeUrlPart(C.Text, true), C.bModel) << C.Text;
    }
}

TEST_F(ServiceRequests, DownloadsAreHttpsWholeAndCapped)
{
    const std::string Path = Dir + "/raw.mp4";
    auto Good = Download("HTTPS" + Server.Url("/video").substr(5), Path);
    EXPECT_TRUE(Good.first) << Good.second;
    EXPECT_EQ(FFileUtil::FileSize(Path), 4096);

    EXPECT_EQ(Download("http://127.0.0.1/video", Dir + "/a.mp4").second,
              "the finished video is not at an https address");
    // The reply is a 200, but 1023 bytes are too few to be kept as a video, while the 4096 above
    // are enough.
    EXPECT_EQ(Download(Server.Url("/tiny"), Dir + "/b.mp4").second, "the finished video could not be saved");
    EXPECT_FALSE(FFileUtil::Exists(Dir + "/b.mp4"));
    EXPECT_EQ(Download(Server.Url("/missing"), Dir + "/c.mp4").second,
              "the finished video could not be fetched (HTTP 404)");
    // A body cut short counts as no reply, so unlike the 404 above the sentence has no status to
    // show.
    EXPECT_EQ(Download(Server.Url("/cut"), Dir + "/d.mp4").second, "the finished video could not be fetched");
    EXPECT_FALSE(FFileUtil::Exists(Dir + "/d.mp4"));
}

TEST(ServiceFactory, MakesEveryServiceAndTheStandIn)
{
    FRBLVideoServiceConfig Config;
    for (uint8_t Service : {6, 7, 255})
    {
        EXPECT_EQ(RBLMakeVideoService(Service, Config)->GetService(), ERBLCinemaService::Mock) << int(Service);
    }
    for (uint8_t Service = 0; Service < 6; ++Service)
    {
        const auto Client = RBLMakeVideoService(Service, Config);
        EXPECT_EQ(static_cast<uint8_t>(Client->GetService()), Service);
        EXPECT_FALSE(Client->CheckKey().empty()) << "no key";
    }
    EXPECT_EQ(RBLMakeVideoService(0, Config)->CheckKey(), "no Runway key");
    std::optional<FRBLVideoReply> Got;
    // The client is a temporary that dies at the end of this statement, so the refusal has to
    // arrive during the call.
    RBLMakeVideoService(4, Config)->UploadStill("x.png", [&Got](const FRBLVideoReply& R) { Got = R; });
    ASSERT_TRUE(Got.has_value()) << "a refusal answers at once";
    EXPECT_EQ(Got->Error, "this service makes no stills");
}

TEST(MockService, AnswersAtOnceAndRendersAfterARest)
{
    FRBLMockService Mock;
    std::vector<FRBLVideoReply> Replies;
    // Collects the replies in call order, so the fixed indexes below hold only while each call
    // answers exactly once and before it returns.
    auto Keep = [&Replies](const FRBLVideoReply& R) { Replies.push_back(R); };
    Mock.UploadClip("/no/such/clip.mp4", Keep);
    ASSERT_EQ(Replies.size(), 1u);
    EXPECT_EQ(Replies[0].Error, "the clip is not on disk");
    const std::string Here = std::string(RBL_TEST_DIR) + "/CMakeLists.txt";
    Mock.UploadClip(Here, Keep);
    EXPECT_EQ(Replies[1].Value, Here);
    EXPECT_EQ(Replies[1].HttpCode, 200);

    FRBLVideoRequest Request;
    Request.VideoUrl = Here;
    // Refused for its empty prompt, and it uses up no number: the next accepted clip is still
    // mock0.
    Mock.SubmitClip(Request, Keep);
    EXPECT_EQ(Replies[2].Error, "no prompt");
    Request.Prompt = "words";
    const double BeforeSubmit = FPlatformTime::Seconds();
    Mock.SubmitClip(Request, Keep);
    const double AfterSubmit = FPlatformTime::Seconds();
    Request.VideoUrl.clear();
    Mock.SubmitClip(Request, Keep);
    EXPECT_EQ(Replies[3].Value, "mock0");
    EXPECT_EQ(Replies[4].Value, "mock1");
    Mock.SubmitStill({"frame.png"}, "", Keep);
    EXPECT_EQ(Replies[5].Error, "no frame, or no words");

    FRBLVideoPoll Poll;
    bool bAnswered = false;
    auto Read = [&](bool bA, const FRBLVideoPoll& P)
    {
        bAnswered = bA;
        Poll = P;
    };
    // 0.3 s on, the render is half done (bounds from the clock around both calls, so a slow machine
    // only widens them).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double BeforePoll = FPlatformTime::Seconds();
    // The id is found in upper case too, so case does not matter.
    Mock.Poll("MOCK0", Read);
    const double AfterPoll = FPlatformTime::Seconds();
    ASSERT_TRUE(bAnswered);
    // Low pairs the latest possible submit with the earliest possible poll, High the reverse, over
    // the 0.6 s a render takes. With the submit between 10.000 and 10.001 and the poll between
    // 10.301 and 10.302, Low is 0.300 / 0.6 = 0.5 and High is 0.302 / 0.6 = 0.503.
    const double Low = (BeforePoll - AfterSubmit) / 0.6, High = (AfterPoll - BeforeSubmit) / 0.6;
    // When 1.0 lies between Low and High, either state can be right and neither is checked.
    if (High < 1.0)
    {
        EXPECT_EQ(Poll.State, ERBLVideoTaskState::Running);
        EXPECT_GE(Poll.Progress, Low - 1e-4);
        EXPECT_LE(Poll.Progress, High + 1e-4);
    }
    else if (Low >= 1.0)
    {
        EXPECT_EQ(Poll.State, ERBLVideoTaskState::Done);
    }
    Mock.Poll("mock9", Read);
    EXPECT_EQ(Poll.State, ERBLVideoTaskState::Failed);
    EXPECT_EQ(Poll.Error, "the stand-in does not know this task");

    // At least 300 + 350 = 650 ms have then passed, more than the 600 ms render.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    Mock.Poll("mock0", Read);
    EXPECT_EQ(Poll.State, ERBLVideoTaskState::Done);
    EXPECT_EQ(Poll.VideoUrl, "mock://" + Here);
    Mock.Poll("mock1", Read);
    EXPECT_EQ(Poll.VideoUrl, "mock://");

    // Mock still knows mock0, so this shows that tasks belong to one object and are not shared.
    FRBLMockService Fresh;
    Fresh.Poll("mock0", Read);
    EXPECT_EQ(Poll.State, ERBLVideoTaskState::Failed) << "a new client knows no task";
}
