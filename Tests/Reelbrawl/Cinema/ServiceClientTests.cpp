// The four outside clients against one loopback HTTPS server that plays each service's documented
// replies (every service host points at it): upload, submit, poll and download, the error
// sentences and retry flags across clients, a refused certificate and a redirect's headers.
#include "Cinema/RBLFalService.h"
#include "Cinema/RBLHiggsfieldService.h"
#include "Cinema/RBLKlingService.h"
#include "Cinema/RBLRunwayService.h"
#include "Cinema/RBLServiceRequests.h"
#include "Cinema/RBLVideoService.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/StringUtil.h"
#include "Http/HttpManager.h"
#include "Support/LoopbackHttpsServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <regex>

namespace
{
// Each service's finished poll names this path on the loopback server, so one route serves the
// download of all four clients.
constexpr const char* VideoBytesPath = "/files/out.mp4";

// What the fake heard, for the assertions (handlers run on the server's threads).
struct FHeard
{
    // Guards every field below. It is not recursive: a handler that writes to a map directly must
    // take it after Note has returned, and must not call Note or Get while holding it.
    std::mutex Lock;
    std::map<std::string, std::string> Auth;        // path -> Authorization
    std::map<std::string, std::string> ContentType; // path -> Content-Type
    std::map<std::string, std::string> Body;        // path -> body
    std::map<std::string, std::string> Form;        // multipart part name -> content (Runway)
    std::string FormFileName;
    std::map<std::string, int> Count;

    // A later request to the same path overwrites its entries, while Count keeps growing. A header
    // that was not sent is stored as an empty string, so the entry still shows that the request
    // came.
    void Note(const httplib::Request& Req)
    {
        std::lock_guard<std::mutex> Guard(Lock);
        Auth[Req.path] = Req.get_header_value("Authorization");
        ContentType[Req.path] = Req.get_header_value("Content-Type");
        Body[Req.path] = Req.body;
        ++Count[Req.path];
        // Multipart parts are kept by part name, not by path, so a second form upload replaces the
        // parts of the first that share a name.
        for (const auto& [Name, Part] : Req.files)
        {
            Form[Name] = Part.content;
            if (Name == "file")
                FormFileName = Part.filename;
        }
    }
    std::string Get(std::map<std::string, std::string>& Map, const std::string& Key)
    {
        std::lock_guard<std::mutex> Guard(Lock);
        return Map.count(Key) ? Map[Key] : std::string("<none>");
    }
};

// A submission whose prompt says "status:NNN" is answered with that status and a plain body; one
// that says "cut:short" gets a reply that ends before the body it announced.
bool AnswerStatusPrompt(const httplib::Request& Req, httplib::Response& Res)
{
    // True means Res is filled and the route must add nothing; false leaves Res untouched for the
    // route's normal reply. The search runs over the raw request body, so it finds the words
    // wherever a service's JSON puts the prompt.
    if (Req.body.find("cut:short") != std::string::npos)
    {
        // The reply announces 4000 bytes. The first call, at offset 0, writes the six bytes {"id":
        // and the next, at offset 6, returns false, which ends the reply with 3994 bytes still
        // owed.
        Res.set_content_provider(4000, "application/json",
                                 [](size_t Offset, size_t, httplib::DataSink& Sink)
                                 {
                                     if (Offset > 0)
                                         return false;
                                     Sink.write("{\"id\":", 6);
                                     return true;
                                 });
        return true;
    }
    static const std::regex Pattern("status:(\\d{3})");
    std::smatch Match;
    if (!std::regex_search(Req.body, Match, Pattern))
        return false;
    Res.status = std::stoi(Match[1]);
    // A text here is expected back as the start of the client's error sentence, as in "no such
    // model (HTTP 404)". The empty ones leave the client to use a sentence of its own.
    static const std::map<int, std::string> Bodies = {
        {401, ""}, {403, ""}, {404, "no such model"}, {408, "request timeout"}, {429, ""}, {500, "upstream down"}};
    // A status outside the table, say 418, is answered with an empty body instead of making at()
    // throw.
    Res.set_content(Bodies.count(Res.status) ? Bodies.at(Res.status) : "", "text/plain");
    if (Res.status == 429)
        Res.set_header("Retry-After", "1");
    return true;
}

class ServiceClients : public ::testing::Test
{
protected:
    // Routes are set before the server starts, and hosts after it, because the port is known only
    // then. Handlers that need a full address call Server.Url when a request comes, not here.
    void SetUp() override
    {
        httplib::Server& R = Server.Routes();
        // The handlers take this helper by value: it is a local of SetUp, and they run long after
        // SetUp has returned.
        auto Json = [](httplib::Response& Res, const std::string& Text) { Res.set_content(Text, "application/json"); };
        // Runway.
        R.Post("/v1/uploads",
               [this, Json](const httplib::Request& Req, httplib::Response& Res)
               {
                   Heard.Note(Req);
                   // The form fields test three cases at once: a plain one, a name with a quote in
                   // it whose value has quotes too, and a number where a string is expected.
                   Json(Res, "{\"uploadUrl\":\"" + Server.Url("/runway-bucket") +
                                 "\",\"runwayUri\":\"runway://ephemeral/clip-1\",\"fields\":{\"key\":\"u/clip-1\","
                                 "\"po\\\"licy\":\"p=\\\"1\\\"\",\"size\":5}}");
               });
        // The bucket answers 204 with no body, so an upload must count as done by its status
        // alone.
        R.Post("/runway-bucket",
               [this](const httplib::Request& Req, httplib::Response& Res) { Heard.Note(Req), Res.status = 204; });
        R.Post("/v1/video_to_video",
               [this, Json](const httplib::Request& Req, httplib::Response& Res)
               {
                   Heard.Note(Req);
                   if (!AnswerStatusPrompt(Req, Res))
                       Json(Res, "{\"id\":\"rw-task-1\"}");
               });
        R.Get("/v1/tasks/rw-task-1",
              [this, Json](const httplib::Request& Req, httplib::Response& Res)
              {
                  Heard.Note(Req);
                  // The first poll in a test is told the task is running and each later one that
                  // it is finished, so a test has to poll twice to reach the video.
                  Json(Res, NextPoll("runway") == 1
                                ? "{\"status\":\"RUNNING\",\"progress\":0.4}"
                                : "{\"status\":\"SUCCEEDED\",\"output\":[\"" + Server.Url(VideoBytesPath) + "\"]}");
              });
        // The fraction is there to be dropped: 12500.9 must be told as 12500 credits, neither
        // rounded up nor printed in full.
        R.Get("/v1/organization",
              [Json](const httplib::Request&, httplib::Response& Res) { Json(Res, "{\"creditBalance\":12500.9}"); });
        // Higgsfield (also Kling's file store).
        R.Post("/files/generate-upload-url",
               [this, Json](const httplib::Request& Req, httplib::Response& Res)
               {
                   Heard.Note(Req);
                   // The client must pass the text headers on with its PUT. The content-type among
                   // them would clash with one the client adds by itself, and the number is a
                   // value that is no header text.
                   Json(Res, "{\"upload_url\":\"" + Server.Url("/hf-bucket/clip") +
                                 "\",\"public_url\":\"https://cdn.higgsfield.example/clip.mp4\","
                                 "\"upload_headers\":{\"content-type\":\"video/mp4\",\"x-amz-acl\":\"public-read\","
                                 "\"x-ignored\":3}}");
               });
        R.Put("/hf-bucket/clip",
              [this](const httplib::Request& Req, httplib::Response& Res) { Heard.Note(Req), Res.status = 200; });
        R.Post("/higgsfield/genjutsu/restyle/v1.0",
               [this, Json](const httplib::Request& Req, httplib::Response& Res)
               {
                   Heard.Note(Req);
                   if (!AnswerStatusPrompt(Req, Res))
                       Json(Res, "{\"request_id\":\"hf-1\"}");
               });
        R.Get("/requests/hf-1/status",
              [this, Json](const httplib::Request& Req, httplib::Response& Res)
              {
                  Heard.Note(Req);
                  // The finished reply lists a still image as well, so the client has to pick the
                  // video's address and not just the first one it meets.
                  Json(Res, NextPoll("higgsfield") == 1
                                ? "{\"status\":\"in_progress\"}"
                                : "{\"status\":\"completed\",\"video\":{\"url\":\"" + Server.Url(VideoBytesPath) +
                                      "\"},\"images\":[{\"url\":\"https://x/y.png\"}]}");
              });
        // Kling.
        R.Post("/omni-video/kling-4.0",
               [this, Json](const httplib::Request& Req, httplib::Response& Res)
               {
                   Heard.Note(Req);
                   if (!AnswerStatusPrompt(Req, Res))
                       Json(Res, "{\"code\":0,\"data\":{\"id\":\"kl-1\"}}");
               });
        R.Get("/tasks",
              [this, Json](const httplib::Request& Req, httplib::Response& Res)
              {
                  Heard.Note(Req);
                  {
                      std::lock_guard<std::mutex> Guard(Heard.Lock);
                      // The task id travels in the query, which Req.path leaves out, so it is kept
                      // under a made-up key beside the real path. The lock is taken here because
                      // Note has already released it.
                      Heard.Body["/tasks?"] = Req.get_param_value("task_ids");
                  }
                  // The image stands before the video and the video's type is in capitals, so the
                  // client must choose an output by its type, without regard to case, rather than
                  // take the first.
                  Json(Res, NextPoll("kling") == 1
                                ? "{\"code\":0,\"data\":[{\"status\":\"processing\"}]}"
                                : "{\"code\":0,\"data\":[{\"status\":\"succeeded\",\"outputs\":[{\"type\":\"image\","
                                  "\"url\":\"https://x/p.png\"},{\"type\":\"VIDEO\",\"url\":\"" +
                                      Server.Url(VideoBytesPath) + "\"}]}]}");
              });
        // Only a name of 32 small hex digits and .mp4 matches; a clip put under another name finds
        // no route and the upload fails. The answer is 201, so success cannot mean 200 alone.
        R.Put(R"(/clips/([0-9a-f]{32})\.mp4)",
              [this](const httplib::Request& Req, httplib::Response& Res) { Heard.Note(Req), Res.status = 201; });
        // fal.
        R.Post("/storage/upload/initiate",
               [this, Json](const httplib::Request& Req, httplib::Response& Res)
               {
                   Heard.Note(Req);
                   {
                       std::lock_guard<std::mutex> Guard(Heard.Lock);
                       // Body already holds this path's JSON, so the query value goes under a key
                       // of its own.
                       Heard.Body["storage_type"] = Req.get_param_value("storage_type");
                   }
                   Json(Res, "{\"upload_url\":\"" + Server.Url("/fal-bucket") +
                                 "\",\"file_url\":\"https://v3.fal.media/files/clip.mp4\"}");
               });
        R.Put("/fal-bucket",
              [this](const httplib::Request& Req, httplib::Response& Res) { Heard.Note(Req), Res.status = 200; });
        // The submit path has three parts, yet the status and result routes below lack the last
        // one, edit-video: the client must drop it when it asks after the task.
        R.Post("/blackforestlabs/flux-3/edit-video",
               [this, Json](const httplib::Request& Req, httplib::Response& Res)
               {
                   Heard.Note(Req);
                   if (!AnswerStatusPrompt(Req, Res))
                       Json(Res, "{\"request_id\":\"fal-1\"}");
               });
        R.Get("/blackforestlabs/flux-3/requests/fal-1/status",
              [this, Json](const httplib::Request& Req, httplib::Response& Res)
              {
                  Heard.Note(Req);
                  // A completed status names no video here. The client has to fetch the result
                  // route next, within the same poll, to learn the address.
                  Json(Res, NextPoll("fal") == 1 ? "{\"status\":\"IN_PROGRESS\"}" : "{\"status\":\"COMPLETED\"}");
              });
        R.Get("/blackforestlabs/flux-3/requests/fal-1",
              [this, Json](const httplib::Request& Req, httplib::Response& Res)
              {
                  Heard.Note(Req);
                  Json(Res, "{\"video\":{\"url\":\"" + Server.Url(VideoBytesPath) + "\"}}");
              });
        // The length, 1536 bytes, is what the download test expects to find on disk.
        R.Get(VideoBytesPath, [](const httplib::Request&, httplib::Response& Res)
              { Res.set_content(std::string(1536, 'v'), "video/mp4"); });
        // When this fails, the rest of SetUp and the test body are skipped, but TearDown still
        // runs.
        ASSERT_TRUE(Server.Start());
        PointHostsAt("127.0.0.1:" + std::to_string(Server.GetPort()));
        // The HTTP manager is shared by the whole process, so its CA file is remembered for
        // TearDown before it is replaced. With the loopback certificate in its place, the clients'
        // normal certificate check can pass against this server.
        OldCa = FHttpManager::Get().GetCaFile();
        FHttpManager::Get().SetCaFile(FLoopbackHttpsServer::CertFile());
        char Pattern[] = "/tmp/rbl-clients-XXXXXX";
        Dir = mkdtemp(Pattern);
        Clip = Dir + "/scene.clip03.mp4";
        // 3003 bytes with a distinct tail, so that a comparison with what the server heard shows
        // whether the last bytes arrived as well.
        ClipBytes = std::string(3000, 'c') + "end";
        ASSERT_TRUE(FFileUtil::SaveStringToFile(Clip, ClipBytes));
    }
    void TearDown() override
    {
        // Hosts and CA file outlive the fixture. Left as they were, later tests would talk to a
        // server that is gone, and the rule tests below, which expect Runway's real host name,
        // would fail.
        RBLResetServiceHosts();
        FHttpManager::Get().SetCaFile(OldCa);
        FFileUtil::DeleteDirectory(Dir, true);
    }
    // A failed assertion here leaves this helper only, not its caller; called from SetUp, it still
    // keeps the test body from running.
    static void PointHostsAt(const std::string& Host)
    {
        for (uint8_t H = 0; H < static_cast<uint8_t>(ERBLServiceHost::Count); ++H)
        {
            ASSERT_TRUE(RBLSetServiceHost(static_cast<ERBLServiceHost>(H), Host));
        }
    }

    // Waits until the HTTP manager has no work left, then hands out what the callback stored. A
    // callback that ran at once, before anything was sent, is fine too, as Got is then already
    // set. If none came, the test is marked failed and an empty T is returned, so the caller can
    // go on without an exception.
    template <class T> static T Await(std::optional<T>& Got)
    {
        EXPECT_TRUE(FHttpManager::Get().WaitForAll(30.0));
        EXPECT_TRUE(Got.has_value());
        return Got.value_or(T{});
    }
    static FRBLVideoReply Upload(IRBLVideoService& Client, const std::string& Path)
    {
        std::optional<FRBLVideoReply> Got;
        // The callback writes to a local by reference, so Await must come before this function
        // returns. The helpers below work the same way.
        Client.UploadClip(Path, [&Got](const FRBLVideoReply& R) { Got = R; });
        return Await(Got);
    }
    static FRBLVideoReply Submit(IRBLVideoService& Client, const FRBLVideoRequest& Request)
    {
        std::optional<FRBLVideoReply> Got;
        Client.SubmitClip(Request, [&Got](const FRBLVideoReply& R) { Got = R; });
        return Await(Got);
    }
    // The first half of the pair tells whether the poll was answered, the second what the answer
    // said; a task that failed is still an answer.
    static std::pair<bool, FRBLVideoPoll> Poll(IRBLVideoService& Client, const std::string& Task)
    {
        std::optional<std::pair<bool, FRBLVideoPoll>> Got;
        Client.Poll(Task, [&Got](bool bAnswered, const FRBLVideoPoll& P) { Got = {bAnswered, P}; });
        return Await(Got);
    }
    static FRBLVideoReply TestKey(IRBLVideoService& Client)
    {
        std::optional<FRBLVideoReply> Got;
        Client.TestKey([&Got](const FRBLVideoReply& R) { Got = R; });
        return Await(Got);
    }

    struct FClientCase
    {
        // The number handed to RBLMakeVideoService: 0 Runway, 1 Kling, 2 Higgsfield, 4 fal.
        // Numbers 3 and 5 also stand for Higgsfield and fal, with other models, and have no case
        // here.
        uint8_t Service;
        FRBLVideoServiceConfig Config;
        std::string UploadPath; // where the bytes went
        // What UploadClip must return as its value, and what is then handed to the submission as
        // the video's address.
        std::string PublicUrl;
        std::string Task;
        std::string ApiAuth; // the Authorization every API request carried
        std::string SubmitPath;
    };
    std::vector<FClientCase> Cases() const
    {
        FRBLVideoServiceConfig Runway, Kling, Higgsfield, Fal;
        Runway.Key = "rw-key-0123456789";
        Kling.Key = "kl-key-0123456789";
        // Kling has no file store of its own here. With a Higgsfield key as its store key the clip
        // goes to Higgsfield's bucket, so its upload path and public address equal those of case
        // 2, while its submission still carries Kling's own key.
        Kling.StoreKey = "hf-id:hf-secret";
        Higgsfield.Key = "hf-id:hf-secret";
        Fal.Key = "fal-key-0123456789";
        // Two forms of Authorization are expected: Bearer for Runway and Kling, Key for Higgsfield
        // and fal.
        return {
            {0, Runway, "/runway-bucket", "runway://ephemeral/clip-1", "rw-task-1", "Bearer rw-key-0123456789",
             "/v1/video_to_video"},
            {1, Kling, "/hf-bucket/clip", "https://cdn.higgsfield.example/clip.mp4", "kl-1", "Bearer kl-key-0123456789",
             "/omni-video/kling-4.0"},
            {2, Higgsfield, "/hf-bucket/clip", "https://cdn.higgsfield.example/clip.mp4", "hf-1", "Key hf-id:hf-secret",
             "/higgsfield/genjutsu/restyle/v1.0"},
            {4, Fal, "/fal-bucket", "https://v3.fal.media/files/clip.mp4", "fal-1", "Key fal-key-0123456789",
             "/blackforestlabs/flux-3/edit-video"},
        };
    }
    static FRBLVideoRequest RequestFor(const std::string& VideoUrl, const std::string& Prompt)
    {
        FRBLVideoRequest Request;
        Request.VideoUrl = VideoUrl;
        Request.Prompt = Prompt;
        // Above 2147483647, the largest signed 32-bit number, so a seed squeezed through a signed
        // type would show in the request body.
        Request.Seed = 4000000000u;
        Request.Preset = "noir-01";
        return Request;
    }

    FLoopbackHttpsServer Server;
    FHeard Heard;
    // The how-manyth poll of that service this is.
    int NextPoll(const std::string& Name)
    {
        // Counts from 1, apart for each service, and starts anew with each test's fixture. It has
        // a lock of its own because handlers on several threads may call it.
        std::lock_guard<std::mutex> Guard(PollLock);
        return ++Polls[Name];
    }
    std::mutex PollLock;
    std::map<std::string, int> Polls;
    std::string OldCa, Dir, Clip, ClipBytes;
};
} // namespace

// Walks one clip through a client's whole life, each step fed by the value the last one returned:
// upload address, task id, video address, file on disk. The steps stop at a failed ASSERT, since
// the later ones would have nothing to work on.
TEST_F(ServiceClients, EachClientUploadsSubmitsPollsAndDownloads)
{
    for (const FClientCase& C : Cases())
    {
        SCOPED_TRACE(static_cast<int>(C.Service));
        const std::shared_ptr<IRBLVideoService> Client = RBLMakeVideoService(C.Service, C.Config);
        // Checks that the factory built the client asked for, before its answers are compared with
        // that service's row.
        ASSERT_EQ(static_cast<uint8_t>(Client->GetService()), C.Service);
        EXPECT_EQ(Client->CheckKey(), "");

        const FRBLVideoReply Uploaded = Upload(*Client, Clip);
        ASSERT_TRUE(Uploaded.bOk) << Uploaded.Error;
        EXPECT_EQ(Uploaded.Value, C.PublicUrl);
        EXPECT_EQ(Heard.Get(Heard.Auth, C.UploadPath), "") << "file bytes never carry the key";

        const FRBLVideoReply Submitted = Submit(*Client, RequestFor(Uploaded.Value, "a rooftop chase"));
        ASSERT_TRUE(Submitted.bOk) << Submitted.Error;
        EXPECT_EQ(Submitted.Value, C.Task);
        EXPECT_EQ(Submitted.HttpCode, 200);
        EXPECT_EQ(Heard.Get(Heard.Auth, C.SubmitPath), C.ApiAuth);

        // The fake's counter makes the order matter: this must be the service's first poll in the
        // test, and the next one its second.
        const auto Running = Poll(*Client, Submitted.Value);
        EXPECT_TRUE(Running.first);
        EXPECT_EQ(Running.second.State, ERBLVideoTaskState::Running);
        const auto Done = Poll(*Client, Submitted.Value);
        ASSERT_TRUE(Done.first);
        ASSERT_EQ(Done.second.State, ERBLVideoTaskState::Done) << Done.second.Error;
        EXPECT_EQ(Done.second.Progress, 1.0f);
        EXPECT_EQ(Done.second.VideoUrl, Server.Url(VideoBytesPath));

        // Each service writes to its own file, so a size left by an earlier download cannot pass
        // for this one.
        const std::string Raw = Dir + "/raw" + std::to_string(C.Service) + ".mp4";
        std::optional<std::pair<bool, std::string>> Fetched;
        RBLDownloadVideo(Done.second.VideoUrl, Raw,
                         [&Fetched](bool bOk, const std::string& Error) {
                             Fetched = {bOk, Error};
                         });
        const auto Got = Await(Fetched);
        EXPECT_TRUE(Got.first) << Got.second;
        EXPECT_EQ(FFileUtil::FileSize(Raw), 1536);
        // After a good download nothing may remain under the .part name beside the target.
        EXPECT_FALSE(FFileUtil::Exists(Raw + ".part"));
    }
    EXPECT_EQ(Heard.Get(Heard.Body, "/tasks?"), "kl-1");
    EXPECT_EQ(Heard.Get(Heard.Body, "storage_type"), "fal-cdn-v3");
    EXPECT_EQ(Heard.Get(Heard.Auth, "/blackforestlabs/flux-3/requests/fal-1"), "Key fal-key-0123456789")
        << "the result fetch is the chained second request of a finished poll";
}

// Bodies are compared as whole strings, so the order of the members counts, not just their values.
// One Config serves all four clients in turn and keeps what earlier steps set; fal's body at the
// end shows neither Kling's resolution nor its clip host.
TEST_F(ServiceClients, RequestBodiesAreTheDocumentedOnes)
{
    FRBLVideoServiceConfig Config;
    Config.Key = "rw-key";
    auto Runway = RBLMakeVideoService(0, Config);
    ASSERT_TRUE(Upload(*Runway, Clip).bOk);
    // Only the file's name is sent, without the folder it lies in.
    EXPECT_EQ(Heard.Get(Heard.Body, "/v1/uploads"), "{\"filename\":\"scene.clip03.mp4\",\"type\":\"ephemeral\"}");
    EXPECT_EQ(Heard.Get(Heard.Form, "key"), "u/clip-1");
    EXPECT_EQ(Heard.Get(Heard.Form, "policy"), "p=\"1\"") << "quotes leave the name, never the value";
    EXPECT_EQ(Heard.Get(Heard.Form, "size"), "<none>") << "a field that is not a string is left out";
    EXPECT_EQ(Heard.Get(Heard.Form, "file"), ClipBytes) << "the file's bytes, whole, inside the form";
    EXPECT_EQ(Heard.FormFileName, "scene.clip03.mp4");
    // The boundary ends in 32 hex digits that the test cannot know beforehand, so it is matched by
    // shape.
    EXPECT_TRUE(std::regex_match(Heard.Get(Heard.ContentType, "/runway-bucket"),
                                 std::regex("multipart/form-data; boundary=----RBLCinema[0-9A-F]{32}")));
    ASSERT_TRUE(Submit(*Runway, RequestFor("runway://x", "p")).bOk);
    // With no model configured the client fills in aleph2. The request's preset has no place in
    // Runway's body and must not appear.
    EXPECT_EQ(Heard.Get(Heard.Body, "/v1/video_to_video"),
              "{\"model\":\"aleph2\",\"videoUri\":\"runway://x\",\"promptText\":\"p\",\"seed\":4000000000}");
    const std::string Credits = TestKey(*Runway).Value;
    // Commas and dots are removed first, so 12,500 and 12.500 both pass. A fraction that was kept
    // would still be caught, as 12500.9 would turn into 125009.
    EXPECT_EQ(FStringUtil::Replace(FStringUtil::Replace(Credits, ",", ""), ".", ""), "12500 credits") << Credits;

    Config.Key = "hf-id:hf-secret";
    auto Higgsfield = RBLMakeVideoService(2, Config);
    ASSERT_TRUE(Upload(*Higgsfield, Clip).bOk);
    EXPECT_EQ(Heard.Get(Heard.ContentType, "/hf-bucket/clip"), "video/mp4")
        << "the reply's own content-type header, and no second one";
    EXPECT_EQ(Heard.Get(Heard.Body, "/hf-bucket/clip"), ClipBytes);
    ASSERT_TRUE(Submit(*Higgsfield, RequestFor("https://cdn/x.mp4", "p")).bOk);
    // The image list is sent even when it is empty, and the seed, which Higgsfield's body does not
    // carry, is left out.
    EXPECT_EQ(Heard.Get(Heard.Body, "/higgsfield/genjutsu/restyle/v1.0"),
              "{\"video_url\":\"https://cdn/x.mp4\",\"preset_id\":\"noir-01\",\"image_urls\":[],\"prompt\":\"p\","
              "\"resolution\":\"720p\"}");

    Config.Key = "kl-key";
    // With a clip host set and no store key, Kling's upload is a single PUT to that address under
    // a fresh random name, and the address it was put at is the value returned.
    Config.ClipHostUrl = Server.Url("/clips/");
    Config.Resolution = "480p";
    auto Kling = RBLMakeVideoService(1, Config);
    const FRBLVideoReply Hosted = Upload(*Kling, Clip);
    ASSERT_TRUE(Hosted.bOk) << Hosted.Error;
    EXPECT_TRUE(std::regex_match(Hosted.Value, std::regex(".*/clips/[0-9a-f]{32}\\.mp4"))) << Hosted.Value;
    EXPECT_EQ(Hosted.HttpCode, 201);
    ASSERT_TRUE(Submit(*Kling, RequestFor(Hosted.Value, "p")).bOk);
    // The client puts "Edit @Video1." before the prompt; the name must equal the id given to the
    // base video in the same body, as that is what ties the two together.
    EXPECT_EQ(Heard.Get(Heard.Body, "/omni-video/kling-4.0"),
              "{\"contents\":[{\"type\":\"prompt\",\"text\":\"Edit @Video1. p\"},{\"type\":\"base_video\",\"url\":\"" +
                  Hosted.Value +
                  "\",\"id\":\"Video1\"}],\"settings\":{\"resolution\":\"720p\",\"aspect_ratio\":\"adaptive\","
                  "\"audio\":\"original\"}}")
        << "480p goes as Kling's smallest height, never as 1080p";

    Config.Key = "fal-key";
    auto Fal = RBLMakeVideoService(4, Config);
    ASSERT_TRUE(Upload(*Fal, Clip).bOk);
    EXPECT_EQ(Heard.Get(Heard.Body, "/storage/upload/initiate"),
              "{\"content_type\":\"video/mp4\",\"file_name\":\"scene.clip03.mp4\"}");
    EXPECT_EQ(Heard.Get(Heard.Body, "/fal-bucket"), ClipBytes);
    ASSERT_TRUE(Submit(*Fal, RequestFor("https://v3.fal.media/x", "p")).bOk);
    // The tolerance belongs to this model's body; the tests of stills and limits show that other
    // fal models get different members or none.
    EXPECT_EQ(Heard.Get(Heard.Body, "/blackforestlabs/flux-3/edit-video"),
              "{\"prompt\":\"p\",\"video_url\":\"https://v3.fal.media/x\",\"safety_tolerance\":4}");
}

// Each client submits one clip per row, and the status wanted travels in the prompt, so the error
// passes through the client's real request path. The same rows must hold for all four, which pins
// the wording they share.
TEST_F(ServiceClients, ErrorSentencesAndRetryFlagsAcrossClients)
{
    struct FRow
    {
        int Status;
        const char* Error;
        bool bRetry;
    };
    const FRow Rows[] = {
        {401, "the key was not accepted (HTTP 401)", false},
        {403, "not allowed: check the account's credits and what the key may do (HTTP 403)", false},
        {404, "no such model (HTTP 404)", false},
        {408, "request timeout (HTTP 408)", true},
        {500, "upstream down (HTTP 500)", true},
        {429, "too many requests, or the account is out of credits (HTTP 429)", true}, // last: it holds the host
    };
    for (const FClientCase& C : Cases())
    {
        const std::shared_ptr<IRBLVideoService> Client = RBLMakeVideoService(C.Service, C.Config);
        for (const FRow& Row : Rows)
        {
            SCOPED_TRACE(std::to_string(C.Service) + " " + std::to_string(Row.Status));
            const FRBLVideoReply Reply =
                Submit(*Client, RequestFor("https://x/y.mp4", "status:" + std::to_string(Row.Status)));
            EXPECT_FALSE(Reply.bOk);
            EXPECT_EQ(Reply.Error, Row.Error);
            EXPECT_EQ(Reply.bRetry, Row.bRetry);
            EXPECT_EQ(Reply.HttpCode, Row.Status);
            EXPECT_FALSE(Reply.bMayHaveArrived) << "a whole reply decided";
            // Only the 429 reply has a Retry-After header, of 1 second; without the header the
            // wait must be 0.
            EXPECT_EQ(Reply.RetryAfterSeconds, Row.Status == 429 ? 1.0 : 0.0);
        }
    }
}

// Feeds the parsers text directly, without a server. Their return value tells whether the text was
// a readable answer at all; a task that failed gives true with the state Failed.
TEST_F(ServiceClients, PollsReadEachServicesOwnWords)
{
    struct FRow
    {
        const char* Body;
        ERBLVideoTaskState State;
        const char* Error;
        bool bRetry;
    };
    // A failure code follows the sentence in brackets, or stands alone when there is no other
    // text. A moderation code rules out a retry and an internal one allows it. An empty output
    // list turns a success into a failure, and THROTTLED counts as waiting.
    const FRow Runway[] = {
        {"{\"status\":\"FAILED\",\"failureCode\":\"SAFETY.INPUT.TEXT\"}", ERBLVideoTaskState::Failed,
         "Runway's content moderation turned the clip down [SAFETY.INPUT.TEXT]", false},
        {"{\"status\":\"FAILED\",\"failure\":\"\",\"failureCode\":\"INTERNAL.BAD\"}", ERBLVideoTaskState::Failed,
         "INTERNAL.BAD", true},
        {"{\"status\":\"CANCELLED\",\"failureCode\":\"X\"}", ERBLVideoTaskState::Failed, "the task was cancelled [X]",
         false},
        {"{\"status\":\"SUCCEEDED\",\"output\":[]}", ERBLVideoTaskState::Failed,
         "Runway finished the clip but returned no video", true},
        {"{\"status\":\"THROTTLED\"}", ERBLVideoTaskState::Waiting, "", false},
    };
    for (const FRow& Row : Runway)
    {
        FRBLVideoPoll Out;
        ASSERT_TRUE(FRBLRunwayService::ParseTask(Row.Body, Out)) << Row.Body;
        EXPECT_EQ(Out.State, Row.State) << Row.Body;
        EXPECT_EQ(Out.Error, Row.Error) << Row.Body;
        EXPECT_EQ(Out.bRetry, Row.bRetry) << Row.Body;
    }
    // This one poll is reused by the Higgsfield and Kling rows too, so those parsers must clear
    // what the last row left: a row that expects an empty error can follow one that set a
    // sentence.
    FRBLVideoPoll Out;
    // Progress is held between 0 and 1: 1.7 is read as 1 and -2 as 0.
    ASSERT_TRUE(FRBLRunwayService::ParseTask("{\"status\":\"RUNNING\",\"progress\":1.7}", Out));
    EXPECT_EQ(Out.Progress, 1.0f);
    ASSERT_TRUE(FRBLRunwayService::ParseTask("{\"status\":\"RUNNING\",\"progress\":-2}", Out));
    EXPECT_EQ(Out.Progress, 0.0f);
    // Without a status member the text is no task answer, whatever else it holds.
    EXPECT_FALSE(FRBLRunwayService::ParseTask("{\"state\":\"RUNNING\"}", Out));

    // An empty error text counts as none, so the client's own sentence is used. A request that
    // completed with images alone is still Done, because stills are made through this service as
    // well.
    const FRow Higgsfield[] = {
        {"{\"status\":\"nsfw\"}", ERBLVideoTaskState::Failed,
         "Higgsfield's content check turned the clip down (not charged)", false},
        {"{\"status\":\"failed\",\"error\":\"\"}", ERBLVideoTaskState::Failed,
         "Higgsfield could not render the clip (not charged)", true},
        {"{\"status\":\"canceled\"}", ERBLVideoTaskState::Failed, "the request was cancelled", false},
        {"{\"status\":\"completed\",\"images\":[{\"url\":\"https://p/s.png\"}]}", ERBLVideoTaskState::Done, "", false},
        {"{\"status\":\"queued\"}", ERBLVideoTaskState::Waiting, "", false},
    };
    for (const FRow& Row : Higgsfield)
    {
        ASSERT_TRUE(FRBLHiggsfieldService::ParseStatus(Row.Body, Out)) << Row.Body;
        EXPECT_EQ(Out.State, Row.State) << Row.Body;
        EXPECT_EQ(Out.Error, Row.Error) << Row.Body;
        EXPECT_EQ(Out.bRetry, Row.bRetry) << Row.Body;
    }

    // A success needs an output of type video with an address that is not empty. An image alone,
    // or a video with an empty address, becomes a failure that may be tried again, while a task
    // Kling itself calls failed may not.
    const FRow Kling[] = {
        {"{\"code\":0,\"data\":[{\"status\":\"failed\",\"message\":\"\"}]}", ERBLVideoTaskState::Failed,
         "Kling could not render the clip", false},
        {"{\"code\":0,\"data\":[{\"status\":\"succeeded\",\"outputs\":[{\"type\":\"image\",\"url\":\"u\"}]}]}",
         ERBLVideoTaskState::Failed, "Kling finished the clip but returned no video", true},
        {"{\"code\":0,\"data\":[{\"status\":\"submitted\"}]}", ERBLVideoTaskState::Waiting, "", false},
        {"{\"code\":0,\"data\":[{\"status\":\"succeeded\",\"outputs\":[{\"type\":\"video\",\"url\":\"\"}]}]}",
         ERBLVideoTaskState::Failed, "Kling finished the clip but returned no video", true},
    };
    for (const FRow& Row : Kling)
    {
        ASSERT_TRUE(FRBLKlingService::ParseTask(Row.Body, Out)) << Row.Body;
        EXPECT_EQ(Out.State, Row.State) << Row.Body;
        EXPECT_EQ(Out.Error, Row.Error) << Row.Body;
        EXPECT_EQ(Out.bRetry, Row.bRetry) << Row.Body;
    }
    // To count as an answer, code must be the whole number 0 and data a list that starts with an
    // object. Here the code is 1, text, 0.0 or absent, or the list is missing, empty or holds a
    // number.
    for (const char* NotAnswer : {"{\"code\":1,\"data\":[{\"status\":\"succeeded\"}]}", "{\"code\":\"0\",\"data\":[]}",
                                  "{\"code\":0,\"data\":[]}", "{\"data\":[{\"status\":\"succeeded\"}]}", "{\"code\":0}",
                                  "{\"code\":0,\"data\":[7]}", "{\"code\":0.0,\"data\":[{\"status\":\"submitted\"}]}"})
    {
        EXPECT_FALSE(FRBLKlingService::ParseTask(NotAnswer, Out)) << NotAnswer;
    }
}

// Builds HTTP replies by hand and gives them to two parsers: the one for Kling's submissions and
// the one for fal's results.
TEST_F(ServiceClients, SubmissionAnswersOfKlingAndFalResults)
{
    struct FRow
    {
        int Code;
        const char* Body;
        bool bOk;
        const char* Error;
        bool bRetry;
    };
    // Kling's own code outranks the HTTP status: 200 with code 1301 is a refusal, while 400 with
    // code 0 and a task id is a success. The [n] in a sentence is that code. A body that is not
    // JSON, like "busy", falls back to the sentence for the HTTP status.
    const FRow Kling[] = {
        {200, "{\"code\":1301,\"message\":\"x\"}", false,
         "Kling's content policy turned the clip down [1301] (HTTP 200)", false},
        {200, "{\"code\":1102}", false, "the Kling account has no balance or resource pack left [1102] (HTTP 200)",
         false},
        {200, "{\"code\":1303,\"message\":\"busy\"}", false, "busy [1303] (HTTP 200)", true},
        {400, "{\"code\":7}", false, "Kling refused the clip [7] (HTTP 400)", false},
        {200, "{\"code\":0,\"data\":{}}", false, "Kling accepted the clip but gave no task (HTTP 200)", false},
        {400, "{\"code\":0,\"data\":{\"id\":\"t\"}}", true, "", false},
        {429, "busy", false, "too many requests, or the account is out of credits (HTTP 429)", true},
        // The code table's edges: which codes say the balance is gone, which may pass if tried later.
        {200, "{\"code\":1101}", false, "the Kling account has no balance or resource pack left [1101] (HTTP 200)",
         false},
        {200, "{\"code\":1302,\"message\":\"rate\"}", false, "rate [1302] (HTTP 200)", true},
        {200, "{\"code\":1304,\"message\":\"no\"}", false, "no [1304] (HTTP 200)", false},
        {200, "{\"code\":4999,\"message\":\"no\"}", false, "no [4999] (HTTP 200)", false},
        {500, "{\"code\":5000,\"message\":\"down\"}", false, "down [5000] (HTTP 500)", true},
        {200, "{\"code\":0,\"data\":{\"id\":\"\"}}", false, "Kling accepted the clip but gave no task (HTTP 200)",
         false},
        {200, "{\"code\":0}", false, "Kling accepted the clip but gave no task (HTTP 200)", false},
        // Only a whole number is a code; a long message is cut to 200 characters.
        {200, "{\"code\":\"0\",\"data\":{\"id\":\"t\"}}", false, "KLING-TEXT-CODE", false},
        {200, "{\"code\":0.5,\"data\":{\"id\":\"t\"}}", false, "KLING-TEXT-CODE", false},
        {200, "{\"code\":1303,\"message\":\"LONG-MESSAGE\"}", false, "LONG-CUT [1303] (HTTP 200)", true},
    };
    // Longer than the 200 characters that are kept, so the cut shows: the expected sentence has
    // the first 200 and then the code.
    const std::string Long(250, 'm');
    for (const FRow& Row : Kling)
    {
        FRBLHttpReply Reply;
        Reply.Code = Row.Code;
        // The rows are constant text, so a placeholder stands for the long message and is swapped
        // in here; rows without it pass through unchanged.
        Reply.Body = FStringUtil::Replace(Row.Body, "LONG-MESSAGE", Long);
        Reply.bConnected = true;
        Reply.Result = EHttpResult::Ok;
        const FRBLVideoReply Got = FRBLKlingService::ParseSubmit(Reply);
        EXPECT_EQ(Got.bOk, Row.bOk) << Row.Body;
        // For the rows marked KLING-TEXT-CODE the parser must say just what the shared failure
        // function says of the same reply, so the expected sentence is asked from that function
        // rather than written out.
        const std::string Error = std::string(Row.Error) == "KLING-TEXT-CODE"
                                      ? RBLServiceFailure(Reply).Error
                                      : FStringUtil::Replace(Row.Error, "LONG-CUT", Long.substr(0, 200));
        EXPECT_EQ(Got.Error, Error) << Row.Body;
        EXPECT_EQ(Got.bRetry, Row.bRetry) << Row.Body;
        EXPECT_EQ(Got.HttpCode, Row.Code) << Row.Body;
    }

    // The status is judged before the body: 500 is a failure even with a video address in it. A
    // content refusal may be retried although 422 is a client error, and a text detail is used as
    // it stands, without the HTTP status after it.
    const FRow Fal[] = {
        {422, "{\"detail\":[{\"msg\":\"flagged\",\"type\":\"content_policy_violation\"}]}", false,
         "fal's content checker turned the clip down (it judges each render afresh; Lucy Restyle takes anything)",
         true},
        {500, "", false, "fal could not render the clip (HTTP 500)", true},
        {400, "{\"detail\":\"bad video\"}", false, "bad video", false},
        {200, "{\"video\":{\"url\":\"https://v/x.mp4\"}}", true, "", false},
        // A video named in a failure is no result; answers that are not objects, or empty details.
        {500, "{\"video\":{\"url\":\"https://v/x.mp4\"}}", false, "fal could not render the clip (HTTP 500)", true},
        {200, "[\"video\"]", false, "fal could not render the clip (HTTP 200)", false},
        {400, "{\"detail\":[]}", false, "fal could not render the clip (HTTP 400)", false},
        {400, "{\"detail\":\"LONG-MESSAGE\"}", false, "LONG-CUT", false},
    };
    const std::string LongDetail(300, 'd');
    for (const FRow& Row : Fal)
    {
        FRBLHttpReply Reply;
        Reply.Code = Row.Code;
        Reply.Body = FStringUtil::Replace(Row.Body, "LONG-MESSAGE", LongDetail);
        Reply.bConnected = true;
        Reply.Result = EHttpResult::Ok;
        const FRBLVideoPoll Got = FRBLFalService::ParseResult(Reply);
        EXPECT_EQ(Got.State == ERBLVideoTaskState::Done, Row.bOk) << Row.Body;
        // fal's detail is cut at 220 characters, not at Kling's 200: of the 300 sent, the first
        // 220 remain.
        EXPECT_EQ(Got.Error, FStringUtil::Replace(Row.Error, "LONG-CUT", LongDetail.substr(0, 220))) << Row.Body;
        EXPECT_EQ(Got.bRetry, Row.bRetry) << Row.Body;
    }
}

// Runs without the fixture, so hosts keep their real names and nothing is sent; it looks at how a
// client settles its configuration when it is made.
TEST(ServiceClientRules, ModelsKeysAndAddresses)
{
    FRBLVideoServiceConfig Config;
    // Config is captured by reference, so each call builds a new client from its present values
    // and returns what that client made of them. The cast reaches GetConfig, which the tests read
    // through the common base class of the clients.
    auto Settled = [&Config](uint8_t Service)
    { return std::dynamic_pointer_cast<FRBLServiceClient>(RBLMakeVideoService(Service, Config))->GetConfig(); };
    // A name with a space is no model for any of these services, and each falls back to its own
    // default instead of sending it.
    Config.Model = "a b";
    EXPECT_EQ(Settled(0).Model, "aleph2");
    EXPECT_EQ(Settled(2).Model, "higgsfield/genjutsu/restyle/v1.0");
    EXPECT_EQ(Settled(3).Model, "higgsfield/genjutsu/motion-transfer/v1.0");
    Config.Model = "gen4_aleph";
    EXPECT_EQ(Settled(0).Model, "gen4_aleph");
    EXPECT_EQ(Settled(4).Model, "blackforestlabs/flux-3/edit-video") << "a fal model needs a \"/\"";
    EXPECT_EQ(Settled(5).Model, "decart/lucy-restyle");
    // The slash decides both ways: kling/v2 is refused as a Kling model, which has none, and
    // accepted as a fal model, which needs one.
    Config.Model = "kling/v2";
    EXPECT_EQ(Settled(1).Model, "kling-4.0");
    EXPECT_EQ(Settled(4).Model, "kling/v2");
    Config.Model = "flux 3/edit";
    EXPECT_EQ(Settled(4).Model, "blackforestlabs/flux-3/edit-video") << "a fal model must be a safe address part";

    struct FRes
    {
        const char* Asked;
        const char* Kling;
        const char* Higgsfield;
    };
    // A size that a service lacks moves to one it has. Kling has 720p and 1080p, so 480p goes up
    // and 4k goes down; Higgsfield keeps the first three and turns 4k into 720p.
    for (const FRes& R : {FRes{"480p", "720p", "480p"}, FRes{"720p", "720p", "720p"}, FRes{"1080p", "1080p", "1080p"},
                          FRes{"4k", "1080p", "720p"}})
    {
        Config.Resolution = R.Asked;
        EXPECT_EQ(Settled(1).Resolution, R.Kling) << R.Asked;
        EXPECT_EQ(Settled(3).Resolution, R.Higgsfield) << R.Asked;
    }

    // A fresh configuration drops the models and sizes tried above. From here each check adds to
    // the one before, so their order matters.
    Config = FRBLVideoServiceConfig();
    Config.Key = "k";
    EXPECT_EQ(RBLMakeVideoService(1, Config)->CheckKey(),
              "Kling only reads video from a web address: add a Higgsfield key too (its file store holds the clips), "
              "or set ClipHostUrl");
    Config.ClipHostUrl = "http://plain.example/";
    EXPECT_NE(RBLMakeVideoService(1, Config)->CheckKey(), "") << "a plain address counts as missing";
    // The scheme is compared without regard to case, and a clip host alone is enough, with no
    // store key.
    Config.ClipHostUrl = "HTTPS://mine.example/";
    EXPECT_EQ(RBLMakeVideoService(1, Config)->CheckKey(), "");
    // A store key that is given must be well formed even though the clip host would do without it.
    // The next line gets the same sentence for another reason: there it is the main key, "k", that
    // has no colon.
    Config.StoreKey = "nocolon";
    EXPECT_EQ(RBLMakeVideoService(1, Config)->CheckKey(), "the Higgsfield key is two parts, id:secret");
    EXPECT_EQ(RBLMakeVideoService(2, Config)->CheckKey(), "the Higgsfield key is two parts, id:secret");
    EXPECT_EQ(RBLMakeVideoService(4, FRBLVideoServiceConfig())->CheckKey(), "no fal key");

    const std::string Queue = "https://" + RBLGetServiceHost(ERBLServiceHost::FalQueue);
    // Of a model with three parts only the first two go into the queue address, so edit-video is
    // gone from the expected one.
    EXPECT_EQ(RBLFalQueueUrl("blackforestlabs/flux-3/edit-video", "r-1"),
              Queue + "/blackforestlabs/flux-3/requests/r-1");
    // The id becomes part of a path, so one with a slash or two dots in a row could lead to
    // another address. An empty string means no address was made.
    EXPECT_EQ(RBLFalQueueUrl("decart/lucy-restyle", "a/b"), "");
    EXPECT_EQ(RBLFalQueueUrl("decart/lucy-restyle", "a..b"), "");
    // One part is too few; a model needs at least two.
    EXPECT_EQ(RBLFalQueueUrl("lucy", "r-1"), "");
    EXPECT_EQ(RBLFalQueueUrl("decart/lucy-restyle", "r-1"), Queue + "/decart/lucy-restyle/requests/r-1")
        << "two parts are enough";
    EXPECT_EQ(RBLFalQueueUrl("decart//lucy-restyle/", "r-1"), Queue + "/decart/lucy-restyle/requests/r-1")
        << "empty parts are skipped";
    EXPECT_EQ(RBLFalQueueUrl("decart/lucy?x=1", "r-1"), "") << "a model that is not a plain path";

    // Refused are empty names, paths, spaces, ports outside 1 to 65535 or not numeric, a leading
    // hyphen, double dots and an @, which would turn what stands before it into user info.
    for (const char* Bad : {"", "a/b", "host name", "h:0", "h:65536", "h:x", "-h", "a..b", "h@evil"})
    {
        EXPECT_FALSE(RBLSetServiceHost(ERBLServiceHost::Runway, Bad)) << Bad;
    }
    // A refused name leaves the host as it was. The check also relies on earlier tests having put
    // the hosts back.
    EXPECT_EQ(RBLGetServiceHost(ERBLServiceHost::Runway), "api.dev.runwayml.com");
}

// Builds the clients directly, to reach the functions that make request bodies. No server is
// needed, as the two submissions made here are turned down before anything is sent.
TEST(ServiceClientRules, StillsAndTheirLimits)
{
    FRBLVideoServiceConfig Config;
    Config.Key = "id:secret";
    FRBLHiggsfieldService Real(ERBLCinemaService::HiggsfieldReal, Config);
    FRBLVideoRequest Request;
    Request.VideoUrl = "https://v";
    Request.Prompt = "p";
    // One more than the motion body takes: of nine stills eight remain. The still body has a lower
    // limit, and of five images keeps three.
    for (int I = 0; I < 9; ++I)
        Request.ImageUrls.push_back("https://i/" + std::to_string(I));
    FJson Motion;
    ASSERT_TRUE(FJsonUtil::ParseObject(Real.BuildMotionBody(Request), Motion));
    EXPECT_EQ(Motion["image_urls"].size(), 8u);
    FJson Still;
    ASSERT_TRUE(FJsonUtil::ParseObject(FRBLHiggsfieldService::BuildStillBody({"a", "b", "c", "d", "e"}, "p"), Still));
    EXPECT_EQ(Still["image_urls"].size(), 3u);

    std::optional<FRBLVideoReply> Got;
    Request.ImageUrls.clear();
    // No Await here: the refusal must call back before SubmitClip returns, and the next line
    // checks just that.
    Real.SubmitClip(Request, [&Got](const FRBLVideoReply& R) { Got = R; });
    ASSERT_TRUE(Got.has_value()) << "refused before anything is sent";
    EXPECT_EQ(Got->Error, "motion transfer needs a still to follow");
    FRBLHiggsfieldService Restyle(ERBLCinemaService::Higgsfield, Config);
    Got.reset();
    // The request has no preset and no stills. The same request thus fails for a different reason
    // in each of the two Higgsfield modes.
    Restyle.SubmitClip(Request, [&Got](const FRBLVideoReply& R) { Got = R; });
    ASSERT_TRUE(Got.has_value());
    EXPECT_EQ(Got->Error, "Genjutsu restyle needs a look (a preset)");

    FRBLFalService Lucy(ERBLCinemaService::FalLucy, Config);
    // Lucy's body turns prompt enhancement off and has no safety tolerance. A model the client has
    // no special members for, as below, gets the prompt and the video address and nothing more.
    EXPECT_EQ(Lucy.BuildSubmitBody(Request), "{\"prompt\":\"p\",\"video_url\":\"https://v\",\"enhance_prompt\":false}");
    Config.Model = "someone/else";
    FRBLFalService Other(ERBLCinemaService::Fal, Config);
    EXPECT_EQ(Other.BuildSubmitBody(Request), "{\"prompt\":\"p\",\"video_url\":\"https://v\"}");
}

// The key test asks for the status of a fixed request id. A 404 means the service took the key and
// merely does not know the request, so the key counts as good; a 403 means the key was turned
// away.
TEST_F(ServiceClients, KeyTestsAcceptAnUnknownRequestAndRefuseAForbiddenOne)
{
    Server.Routes().Get("/requests/00000000-0000-4000-8000-000000000000/status",
                        [](const httplib::Request&, httplib::Response& Res) { Res.status = 404; });
    Server.Routes().Get("/blackforestlabs/flux-3/requests/00000000-0000-4000-8000-000000000000/status",
                        [](const httplib::Request&, httplib::Response& Res) { Res.status = 403; });
    FRBLVideoServiceConfig Config;
    Config.Key = "id:secret";
    const FRBLVideoReply Higgsfield = TestKey(*RBLMakeVideoService(2, Config));
    EXPECT_TRUE(Higgsfield.bOk) << Higgsfield.Error;
    EXPECT_EQ(Higgsfield.Value, "key accepted");
    // The reply keeps the real status even when the test of the key succeeds, so success must be
    // read from bOk and not from the code.
    EXPECT_EQ(Higgsfield.HttpCode, 404);
    const FRBLVideoReply Fal = TestKey(*RBLMakeVideoService(4, Config));
    EXPECT_FALSE(Fal.bOk);
    EXPECT_FALSE(Fal.bRetry);
    EXPECT_EQ(Fal.HttpCode, 403);
}

// Kling's key test asks for the account's costs of the last 30 days (milliseconds): only a whole
// code 0 accepts the key.
TEST_F(ServiceClients, KlingsKeyTestAsksForTheLastThirtyDaysOfCosts)
{
    // The handler runs on a server thread and shares the two times and the answer with the test,
    // so both sides use them under this lock.
    std::mutex Lock;
    long long Start = 0, End = 0;
    std::string Answer = "{\"code\":0}";
    Server.Routes().Get("/account/costs",
                        [&](const httplib::Request& Req, httplib::Response& Res)
                        {
                            std::lock_guard<std::mutex> Guard(Lock);
                            Start = std::stoll(Req.get_param_value("start_time"));
                            End = std::stoll(Req.get_param_value("end_time"));
                            Res.set_content(Answer, "application/json");
                        });
    FRBLVideoServiceConfig Config;
    Config.Key = "kl-key-0123456789";
    const std::shared_ptr<IRBLVideoService> Kling = RBLMakeVideoService(1, Config);
    // Taken before the request and in whole seconds, so it may lie a little behind the end time
    // the client sends; the check below allows 5000 ms for that.
    const long long Now = static_cast<long long>(std::time(nullptr)) * 1000LL;
    const FRBLVideoReply Accepted = TestKey(*Kling);
    EXPECT_TRUE(Accepted.bOk) << Accepted.Error;
    EXPECT_EQ(Accepted.Value, "key accepted");
    {
        std::lock_guard<std::mutex> Guard(Lock);
        // 30 days x 86400 seconds x 1000 is 2592000000 ms, which is more than a signed 32-bit
        // number can hold.
        EXPECT_EQ(End - Start, 2592000000LL);
        EXPECT_LE(std::llabs(End - Now), 5000LL) << "the window ends now";
    }
    for (const char* Refusal : {"{\"code\":1}", "{\"code\":\"0\"}", "{}"})
    {
        {
            // The lock is held for the change alone. Kept during TestKey, it would block the
            // handler, and the request would get no answer.
            std::lock_guard<std::mutex> Guard(Lock);
            Answer = Refusal;
        }
        EXPECT_FALSE(TestKey(*Kling).bOk) << Refusal;
    }
}

// Reaches the same running server by a name its certificate does not hold, so the name check is
// the one thing that can fail. Key test, submission and poll must each report it.
TEST_F(ServiceClients, ACertificateForAnotherNameIsRefusedAndToldAsSuch)
{
    // The loopback certificate names 127.0.0.1 only.
    PointHostsAt("localhost:" + std::to_string(Server.GetPort()));
    FRBLVideoServiceConfig Config;
    Config.Key = "rw-key";
    const std::shared_ptr<IRBLVideoService> Runway = RBLMakeVideoService(0, Config);
    const FRBLVideoReply Reply = TestKey(*Runway);
    EXPECT_FALSE(Reply.bOk);
    EXPECT_EQ(Reply.Error, "the service's certificate could not be checked");
    EXPECT_FALSE(Reply.bRetry) << "a refused certificate does not mend itself";
    const FRBLVideoReply Sent = Submit(*Runway, RequestFor("runway://x", "p"));
    EXPECT_EQ(Sent.Error, "the service's certificate could not be checked");
    // The refusal comes during the handshake, before the request is sent, so the caller can be
    // sure that no task was started.
    EXPECT_FALSE(Sent.bMayHaveArrived);
    const auto Polled = Poll(*Runway, "rw-task-1");
    // The poll counts as answered, with the state Failed: the caller is told that it is over,
    // rather than that this poll went unheard.
    EXPECT_TRUE(Polled.first);
    EXPECT_EQ(Polled.second.State, ERBLVideoTaskState::Failed);
    // Get reads only the text maps, so the counts are read under the lock directly. A path that
    // was not noted is added with a count of 0.
    std::lock_guard<std::mutex> Guard(Heard.Lock);
    EXPECT_EQ(Heard.Count["/v1/organization"] + Heard.Count["/v1/video_to_video"], 0) << "nothing was sent";
}

TEST_F(ServiceClients, TheKeyNeverFollowsARedirectToAnotherPort)
{
    FLoopbackHttpsServer Elsewhere;
    FHeard ElsewhereHeard;
    Elsewhere.Routes().Get("/v1/tasks/moved",
                           [&ElsewhereHeard](const httplib::Request& Req, httplib::Response& Res)
                           {
                               ElsewhereHeard.Note(Req);
                               Res.set_content("{\"status\":\"RUNNING\"}", "application/json");
                           });
    ASSERT_TRUE(Elsewhere.Start());
    Server.Routes().Get("/v1/tasks/moved", [&Elsewhere](const httplib::Request&, httplib::Response& Res)
                        { Res.set_redirect(Elsewhere.Url("/v1/tasks/moved"), 302); });
    FRBLVideoServiceConfig Config;
    Config.Key = "rw-secret-key";
    // The client is a temporary, which lives until the end of this statement; Poll waits for the
    // answer inside it, so the client outlasts its request.
    const auto Polled = Poll(*RBLMakeVideoService(0, Config), "moved");
    EXPECT_TRUE(Polled.first);
    EXPECT_EQ(ElsewhereHeard.Get(ElsewhereHeard.Auth, "/v1/tasks/moved"), "");
    // Stopped by hand because ElsewhereHeard, declared later, is destroyed first, and the handler
    // on that server's threads writes to it.
    Elsewhere.Stop();
}

// Sets two failures apart: a reply that breaks off, where the service may already have started a
// task, and a connection that was not made, where it cannot have. Sending again after the first
// could start the same clip twice.
TEST_F(ServiceClients, ASubmitCutShortMayHaveArrived)
{
    FRBLVideoServiceConfig Config;
    Config.Key = "rw-key";
    for (const uint8_t Service : {0, 1, 2, 4})
    {
        // Higgsfield's key must have two parts; the others take a plain one. The submission has to
        // get as far as the server for its reply to be cut.
        Config.Key = Service == 2 ? "id:secret" : "key";
        const FRBLVideoReply Reply =
            Submit(*RBLMakeVideoService(Service, Config), RequestFor("https://x/y.mp4", "cut:short"));
        EXPECT_FALSE(Reply.bOk) << int(Service);
        EXPECT_TRUE(Reply.bMayHaveArrived) << int(Service);
    }
    const FRBLVideoReply Reply = Submit(*RBLMakeVideoService(0, Config), RequestFor("runway://x", "cut:short"));
    EXPECT_EQ(Reply.Error, "the service did not answer in full (the request may have arrived)");
    // The code is 0 although the server sent a status before it broke off: a reply that is not
    // whole is reported as having none.
    EXPECT_EQ(Reply.HttpCode, 0);

    // Called on the spot, so the hosts move to a port where nothing listens just before the client
    // submits. TearDown puts them back.
    const FRBLVideoReply Away = [&]
    {
        PointHostsAt("127.0.0.1:" + std::to_string(FLoopbackHttpsServer::UnusedPort()));
        return Submit(*RBLMakeVideoService(0, Config), RequestFor("runway://x", "p"));
    }();
    EXPECT_FALSE(Away.bMayHaveArrived) << "no connection: nothing reached the service";
    EXPECT_EQ(Away.Error, "no answer from the service (check the connection)");
    EXPECT_TRUE(Away.bRetry);
}
