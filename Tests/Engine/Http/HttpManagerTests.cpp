#include "Http/HttpManager.h"

#include "Support/LoopbackHttpsServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
// A loopback server with one route per kind of answer the clients must tell apart.
class HttpManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        httplib::Server& R = Server.Routes();
        R.Get("/ok", [](const httplib::Request&, httplib::Response& Res)
              { Res.set_content("{\"id\":\"task-1\"}", "application/json"); });
        R.Post("/echo",
               [](const httplib::Request& Req, httplib::Response& Res)
               {
                   Res.status = 201;
                   Res.set_content(Req.get_header_value("X-First") + "|" + Req.get_header_value("Content-Type") + "|" +
                                       Req.body,
                                   "text/plain");
               });
        R.Put("/put", [](const httplib::Request& Req, httplib::Response& Res)
              { Res.set_content("put " + std::to_string(Req.body.size()), "text/plain"); });
        R.Get("/401",
              [](const httplib::Request&, httplib::Response& Res)
              {
                  Res.status = 401;
                  Res.set_content("{\"error\":\"bad key\"}", "application/json");
              });
        R.Get("/403", [](const httplib::Request&, httplib::Response& Res) { Res.status = 403; });
        R.Get("/500",
              [](const httplib::Request&, httplib::Response& Res)
              {
                  Res.status = 500;
                  Res.set_content("<html>Internal\nError</html>", "text/html");
              });
        R.Get("/slow",
              [this](const httplib::Request&, httplib::Response& Res)
              {
                  // Answers only once the test lets it (at the latest when the test ends).
                  std::unique_lock<std::mutex> Lock(SlowMutex);
                  SlowGate.wait_for(Lock, std::chrono::seconds(60), [this] { return bSlowOpen; });
                  bSlowAnswered = true;
                  Res.set_content("late", "text/plain");
              });
        R.Get("/cut",
              [](const httplib::Request&, httplib::Response& Res)
              {
                  // Announces 4000 bytes, sends 100, then drops the connection.
                  Res.set_content_provider(4000, "application/octet-stream",
                                           [](size_t Offset, size_t, httplib::DataSink& Sink)
                                           {
                                               if (Offset > 0)
                                                   return false;
                                               const std::string Part(100, 'x');
                                               Sink.write(Part.data(), Part.size());
                                               return true;
                                           });
              });
        R.Get("/big", [](const httplib::Request&, httplib::Response& Res)
              { Res.set_content(std::string(300000, 'b'), "application/octet-stream"); });
        R.Get("/bigchunked",
              [](const httplib::Request&, httplib::Response& Res)
              {
                  Res.set_chunked_content_provider("application/octet-stream",
                                                   [](size_t Offset, httplib::DataSink& Sink)
                                                   {
                                                       if (Offset >= 400000)
                                                       {
                                                           Sink.done();
                                                           return true;
                                                       }
                                                       const std::string Part(20000, 'c');
                                                       Sink.write(Part.data(), Part.size());
                                                       return true;
                                                   });
              });
        ASSERT_TRUE(Server.Start());
        Http.SetCaFile(FLoopbackHttpsServer::CertFile());
    }

    // Sends and ticks until the completion has run.
    FHttpResponse Run(FHttpRequestDesc Desc)
    {
        std::optional<FHttpResponse> Got;
        Http.Send(std::move(Desc), [&Got](const FHttpResponse& R) { Got = R; });
        EXPECT_TRUE(Http.WaitForAll(20.0));
        EXPECT_TRUE(Got.has_value());
        return Got.value_or(FHttpResponse{});
    }

    FHttpRequestDesc Get(const std::string& Path, double Timeout = 10.0)
    {
        FHttpRequestDesc D;
        D.Url = Server.Url(Path);
        D.TimeoutSeconds = Timeout;
        return D;
    }

    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> Lock(SlowMutex);
            bSlowOpen = true;
        }
        SlowGate.notify_all();
    }

    // The gate "/slow" waits at; declared before the server, which waits for its handlers.
    std::mutex SlowMutex;
    std::condition_variable SlowGate;
    bool bSlowOpen = false;
    std::atomic<bool> bSlowAnswered{false};

    FLoopbackHttpsServer Server;
    FHttpManager Http;
};
} // namespace

TEST_F(HttpManagerTest, GoodReplyArrivesOnlyFromTick)
{
    bool bCalled = false;
    FHttpResponse Got;
    Http.Send(Get("/ok"),
              [&](const FHttpResponse& R)
              {
                  bCalled = true;
                  Got = R;
              });
    EXPECT_FALSE(bCalled) << "a completion never runs inside Send";
    ASSERT_TRUE(Http.WaitForAll(20.0));
    ASSERT_TRUE(bCalled);
    EXPECT_EQ(Got.Result, EHttpResult::Ok);
    EXPECT_EQ(Got.Code, 200);
    EXPECT_EQ(Got.Body, "{\"id\":\"task-1\"}");
}

TEST_F(HttpManagerTest, HeadersGoInOrderWithBody)
{
    FHttpRequestDesc D = Get("/echo");
    D.Verb = "POST";
    D.Headers = {{"X-First", "one"}, {"Content-Type", "application/json"}};
    D.Body = "{\"a\":1}";
    const FHttpResponse R = Run(D);
    EXPECT_EQ(R.Code, 201);
    EXPECT_EQ(R.Body, "one|application/json|{\"a\":1}");

    FHttpRequestDesc P = Get("/put");
    P.Verb = "PUT";
    P.Body = std::string(70000, 'z');
    const FHttpResponse PR = Run(P);
    EXPECT_EQ(PR.Body, "put 70000") << static_cast<int>(PR.Result) << " " << PR.Code << " " << PR.Error;
}

TEST_F(HttpManagerTest, ErrorStatusesAreWholeReplies)
{
    struct FCase
    {
        const char* Path;
        int32_t Code;
        const char* Body;
    };
    const FCase Cases[] = {
        {"/401", 401, "{\"error\":\"bad key\"}"},
        {"/403", 403, ""},
        {"/500", 500, "<html>Internal\nError</html>"},
    };
    for (const FCase& C : Cases)
    {
        const FHttpResponse R = Run(Get(C.Path));
        EXPECT_EQ(R.Result, EHttpResult::Ok) << C.Path;
        EXPECT_EQ(R.Code, C.Code) << C.Path;
        EXPECT_EQ(R.Body, C.Body) << C.Path;
    }
}

TEST_F(HttpManagerTest, NoConnection)
{
    FHttpRequestDesc D;
    D.Url = "https://127.0.0.1:" + std::to_string(FLoopbackHttpsServer::UnusedPort()) + "/ok";
    const FHttpResponse R = Run(D);
    EXPECT_EQ(R.Result, EHttpResult::NoConnection);
    EXPECT_EQ(R.Code, 0);
    EXPECT_TRUE(R.Body.empty());
}

// The server holds its answer until the test ends, so only the request's own time-out can end it.
TEST_F(HttpManagerTest, TimeOutEndsTheRequest)
{
    const FHttpResponse R = Run(Get("/slow", 0.3));
    EXPECT_EQ(R.Result, EHttpResult::TimedOut);
    EXPECT_EQ(R.Code, 0);
    EXPECT_TRUE(R.Body.empty());
    EXPECT_FALSE(bSlowAnswered) << "the request ended before the server answered";
}

TEST_F(HttpManagerTest, BodyCutShortIsNoReply)
{
    const FHttpResponse R = Run(Get("/cut"));
    EXPECT_EQ(R.Result, EHttpResult::CutShort);
    EXPECT_EQ(R.Code, 0);
    EXPECT_TRUE(R.Body.empty());
}

TEST_F(HttpManagerTest, OversizeReplyIsRefused)
{
    for (const char* Path : {"/big", "/bigchunked"})
    {
        FHttpRequestDesc D = Get(Path);
        D.MaxResponseBytes = 200000;
        const FHttpResponse R = Run(D);
        EXPECT_EQ(R.Result, EHttpResult::TooLarge) << Path;
        EXPECT_TRUE(R.Body.empty()) << Path;

        D.MaxResponseBytes = 1000000;
        EXPECT_EQ(Run(D).Result, EHttpResult::Ok) << Path;
    }
}

TEST_F(HttpManagerTest, SelfSignedServerIsTrustedOnlyThroughTheCaFile)
{
    FHttpManager Plain;
    std::optional<FHttpResponse> Got;
    Plain.Send(Get("/ok"), [&Got](const FHttpResponse& R) { Got = R; });
    ASSERT_TRUE(Plain.WaitForAll(20.0));
    ASSERT_TRUE(Got.has_value());
    EXPECT_EQ(Got->Result, EHttpResult::TlsFailed);
    EXPECT_EQ(Got->Code, 0);

    EXPECT_EQ(Run(Get("/ok")).Code, 200);

    // The setting can come from the environment.
    setenv("RBL_HTTP_CA_FILE", FLoopbackHttpsServer::CertFile().c_str(), 1);
    FHttpManager FromEnvironment;
    unsetenv("RBL_HTTP_CA_FILE");
    EXPECT_EQ(FromEnvironment.GetCaFile(), FLoopbackHttpsServer::CertFile());
    Got.reset();
    FromEnvironment.Send(Get("/ok"), [&Got](const FHttpResponse& R) { Got = R; });
    ASSERT_TRUE(FromEnvironment.WaitForAll(20.0));
    EXPECT_EQ(Got->Code, 200);
}

TEST_F(HttpManagerTest, PlainHttpIsNeverSent)
{
    FHttpRequestDesc D;
    D.Url = "http://127.0.0.1:" + std::to_string(Server.GetPort()) + "/ok";
    const FHttpResponse R = Run(D);
    EXPECT_EQ(R.Result, EHttpResult::Refused);

    D.Url = Server.Url("/ok");
    D.Verb = "DELETE";
    EXPECT_EQ(Run(D).Result, EHttpResult::Refused);
}

TEST_F(HttpManagerTest, CancelledRequestNeverCompletes)
{
    bool bCalled = false;
    const FHttpRequestId Id = Http.Send(Get("/slow"), [&bCalled](const FHttpResponse&) { bCalled = true; });
    Http.Tick();
    EXPECT_TRUE(Http.Cancel(Id));
    EXPECT_FALSE(Http.Cancel(Id));
    EXPECT_TRUE(Http.WaitForAll(5.0));
    EXPECT_FALSE(bCalled);
}
