/*
 * Runs FHttpManager against real HTTPS servers on loopback and checks what its callers can
 * observe: results, status codes, bodies, redirects, retry waits, files and cancelling. A test
 * builds a request descriptor, usually with Get, and hands it to Send; the reply comes back
 * through a completion that runs while the test calls Tick or WaitForAll, which Run wraps for the
 * simple case. Route handlers run on the servers' threads and share gates, flags and counters with
 * the test, so those are atomic or guarded by a mutex where both sides touch them at once. Routes
 * are registered before the servers start, and TearDown opens the gates before the servers are
 * destroyed.
 */
#include "Http/HttpManager.h"

#include "Support/LoopbackHttpsServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
// A loopback server with one route per kind of answer the clients must tell apart.
class HttpManagerTest : public ::testing::Test
{
protected:
    // Registers the routes first, then starts both servers, then gives the manager their
    // certificate. Without that last step requests to these self-signed servers end as TlsFailed.
    // A failed ASSERT here is a fatal failure in SetUp, so the test body does not run.
    void SetUp() override
    {
        httplib::Server& R = Server.Routes();
        R.Get("/ok", [](const httplib::Request&, httplib::Response& Res)
              { Res.set_content("{\"id\":\"task-1\"}", "application/json"); });
        // Answers with two request headers and the body joined by bars, so one string comparison
        // shows that all three arrived. The 201 shows that the status is passed on and not assumed
        // to be 200.
        R.Post("/echo",
               [](const httplib::Request& Req, httplib::Response& Res)
               {
                   Res.status = 201;
                   Res.set_content(Req.get_header_value("X-First") + "|" + Req.get_header_value("Content-Type") + "|" +
                                       Req.body,
                                   "text/plain");
               });
        // Replies with the size alone, so a large upload can be checked without sending it back:
        // 70000 bytes give "put 70000".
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
                  // The predicate guards against spurious wake-ups and against a gate opened
                  // before the wait began. The 60 second limit keeps a handler from blocking
                  // forever if the gate is never opened.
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
                                               // The first call has Offset 0 and sends 100 bytes;
                                               // the next has Offset 100 and returns false, which
                                               // makes the server give up with 3900 of the
                                               // announced bytes unsent.
                                               if (Offset > 0)
                                                   return false;
                                               const std::string Part(100, 'x');
                                               Sink.write(Part.data(), Part.size());
                                               return true;
                                           });
              });
        // The whole body is set at once, so the reply carries its length in a header and a client
        // can tell that it is too large before reading any of it.
        R.Get("/big", [](const httplib::Request&, httplib::Response& Res)
              { Res.set_content(std::string(300000, 'b'), "application/octet-stream"); });
        R.Get("/bigchunked",
              [](const httplib::Request&, httplib::Response& Res)
              {
                  // A chunked reply announces no length, so a client can enforce a size limit only
                  // by counting as bytes arrive. Chunks of 20000 bytes are sent until Offset
                  // reaches 400000, which is 20 chunks, and then done ends the body properly.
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
        R.Get("/drip",
              [this](const httplib::Request&, httplib::Response& Res)
              {
                  // One chunk each time the test releases one; stops when a write fails.
                  Res.set_chunked_content_provider("application/octet-stream",
                                                   [this](size_t Offset, httplib::DataSink& Sink)
                                                   {
                                                       // Offset counts the bytes sent so far, so the
                                                       // division gives the index of the chunk to send. At
                                                       // Offset 131072 Next is 2: the provider waits until
                                                       // at least 3 chunks have been released, then sends
                                                       // one filled with 'c'. At 1048576 Next is 16 and the
                                                       // body ends.
                                                       const int Next = static_cast<int>(Offset / DripChunk);
                                                       if (Next >= DripChunks)
                                                       {
                                                           Sink.done();
                                                           return true;
                                                       }
                                                       {
                                                           // The inner block drops the lock before the write,
                                                           // so a slow or blocked client cannot hold DripMutex
                                                           // and stall the test in ReleaseDrip.
                                                           std::unique_lock<std::mutex> Lock(DripMutex);
                                                           DripGate.wait_for(Lock, std::chrono::seconds(60),
                                                                             [&] { return DripReleased > Next; });
                                                       }
                                                       const std::string Part(DripChunk, static_cast<char>('a' + Next));
                                                       if (!Sink.write(Part.data(), Part.size()))
                                                       {
                                                           // A failed write means that the client closed its
                                                           // end. The cancel test waits for this flag as proof,
                                                           // seen from the server, that the transfer stopped.
                                                           bDripAborted = true;
                                                           return false;
                                                       }
                                                       return true;
                                                   });
              });
        AddRedirectRoutes();
        ASSERT_TRUE(Server.Start());
        ASSERT_TRUE(Other.Start());
        Http.SetCaFile(FLoopbackHttpsServer::CertFile());
    }

    // Redirects within the origin and to Other (another port), paid POSTs, Retry-After.
    void AddRedirectRoutes()
    {
        // Both servers get the same two routes, so a test can tell from the counters and the
        // echoed headers which origin a request reached and what it carried.
        for (FLoopbackHttpsServer* S : {&Server, &Other})
        {
            // A reference to the fixture's own counter. The handler captures it by reference and
            // so stays bound to the member after this loop iteration has ended.
            std::atomic<int>& Count = S == &Server ? Charges : OtherCharges;
            S->Routes().Get("/headers",
                            [](const httplib::Request& Req, httplib::Response& Res)
                            {
                                // An absent header reads as an empty string, so "||" means that
                                // none of the three arrived and "key-123||" that the key alone
                                // did.
                                Res.set_content(Req.get_header_value("X-Api-Key") + "|" +
                                                    Req.get_header_value("Authorization") + "|" +
                                                    Req.get_header_value("X-Custom"),
                                                "text/plain");
                            });
            S->Routes().Post("/charge",
                             [&Count](const httplib::Request& Req, httplib::Response& Res)
                             {
                                 ++Count;
                                 Res.set_content("charged " + Req.body, "text/plain");
                             });
        }
        httplib::Server& R = Server.Routes();
        // Takes a function for the target instead of a string because the routes are registered
        // before the servers start. Where runs on each request, when both servers are up and their
        // addresses can be asked for.
        const auto Redirect = [](int Status, std::function<std::string()> Where) {
            return [Status, Where](const httplib::Request&, httplib::Response& Res)
            { Res.set_redirect(Where(), Status); };
        };
        R.Get("/away", Redirect(302, [this] { return Other.Url("/headers"); }));
        R.Get("/here", Redirect(302, [] { return std::string("/headers"); }));
        // Names Other's port under the http scheme, so following it would mean leaving TLS. The
        // client is expected to hand back the 302 instead.
        R.Get("/to-http",
              Redirect(302, [this] { return "http://127.0.0.1:" + std::to_string(Other.GetPort()) + "/"; }));
        R.Get("/loop",
              [this](const httplib::Request&, httplib::Response& Res)
              {
                  // Counts the arrivals, since the reply alone does not show how many hops were
                  // followed before the client stopped.
                  ++Loops;
                  Res.set_redirect("/loop", 302);
              });
        R.Post("/pay-away", Redirect(307, [this] { return Other.Url("/charge"); }));
        R.Post("/pay-here", Redirect(307, [] { return std::string("/charge"); }));
        R.Post("/see-other", Redirect(303, [] { return std::string("/headers"); }));
        // Any status, with a Location when "to" is given.
        R.Get("/status",
              [](const httplib::Request& Req, httplib::Response& Res)
              {
                  // The body is the same for whatever status is asked for, so a test sees "status
                  // body" when a Location was ignored and the target's body when it was followed.
                  Res.status = std::stoi(Req.get_param_value("code"));
                  if (Req.has_param("to"))
                      Res.set_header("Location", Req.get_param_value("to"));
                  Res.set_content("status body", "text/plain");
              });
        // A POST redirected within the origin with the status asked for, to "to".
        R.Post("/pay-status", [](const httplib::Request& Req, httplib::Response& Res)
               { Res.set_redirect(Req.get_param_value("to"), std::stoi(Req.get_param_value("code"))); });
        // Away to Other, which sends the request on within itself, or back here.
        R.Get("/away-then-within", Redirect(302, [this] { return Other.Url("/within"); }));
        Other.Routes().Get("/within", Redirect(302, [] { return std::string("/headers"); }));
        R.Get("/away-and-back", Redirect(302, [this] { return Other.Url("/back"); }));
        Other.Routes().Get("/back", Redirect(302, [this] { return Server.Url("/headers"); }));
        R.Get("/busy",
              [](const httplib::Request& Req, httplib::Response& Res)
              {
                  // With no parameters this is a 429 with a wait of 999999999 seconds, far above
                  // what the client should accept. "code" and "s" replace the status and the wait
                  // independently, so the same header can be sent with a status that must not
                  // cause a wait.
                  Res.status = Req.has_param("code") ? std::stoi(Req.get_param_value("code")) : 429;
                  Res.set_header("Retry-After", Req.has_param("s") ? Req.get_param_value("s") : "999999999");
              });
        R.Get("/arrive",
              [this](const httplib::Request&, httplib::Response& Res)
              {
                  // Written on a server thread and read by the test without a lock. The tests read
                  // it after the completed request or while the request is still held back, so the
                  // two do not overlap.
                  ArrivedAt = std::chrono::steady_clock::now();
                  Res.set_content("here", "text/plain");
              });
    }

    // Sends and ticks until the completion has run.
    FHttpResponse Run(FHttpRequestDesc Desc)
    {
        // Stays empty until the completion runs, which keeps "no completion" apart from a
        // completion with a default response. If none comes within 20 seconds the expectations
        // fail and value_or returns a default response, so the caller's checks still run and no
        // empty optional is read.
        std::optional<FHttpResponse> Got;
        Http.Send(std::move(Desc), [&Got](const FHttpResponse& R) { Got = R; });
        EXPECT_TRUE(Http.WaitForAll(20.0));
        EXPECT_TRUE(Got.has_value());
        return Got.value_or(FHttpResponse{});
    }

    // Leaves Verb at its default, which has to reach routes registered with Get. Tests of other
    // verbs start from this descriptor too and set Verb and Body afterwards. The 10 second
    // time-out is shorter than the 20 seconds Run waits, so a stuck request ends by itself first.
    FHttpRequestDesc Get(const std::string& Path, double Timeout = 10.0)
    {
        FHttpRequestDesc D;
        D.Url = Server.Url(Path);
        D.TimeoutSeconds = Timeout;
        return D;
    }

    // Runs before the fixture's members are destroyed. A handler still waiting at a gate would
    // otherwise keep its server's destructor waiting until the 60 second limit passes.
    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> Lock(SlowMutex);
            bSlowOpen = true;
        }
        SlowGate.notify_all();
        // The highest chunk index is 15, so adding 16 satisfies any wait in "/drip" whatever was
        // released before.
        ReleaseDrip(DripChunks);
    }

    // Lets "/drip" send Count more chunks.
    void ReleaseDrip(int Count)
    {
        {
            // The count changes under the mutex the provider waits with. Otherwise the change
            // could fall between its check and its going to sleep, and the notification would be
            // lost. Releases add up, so chunks released early are not forgotten.
            std::lock_guard<std::mutex> Lock(DripMutex);
            DripReleased += Count;
        }
        DripGate.notify_all();
    }

    // 64 KiB times 16 chunks makes a full reply of 1048576 bytes. The letters run from 'a' to 'p',
    // one for each chunk.
    static constexpr int DripChunk = 64 * 1024;
    static constexpr int DripChunks = 16;
    std::mutex DripMutex;
    std::condition_variable DripGate;
    int DripReleased = 0;
    std::atomic<bool> bDripAborted{false};

    // The gate "/slow" waits at; declared before the server, which waits for its handlers.
    std::mutex SlowMutex;
    std::condition_variable SlowGate;
    bool bSlowOpen = false;
    // Set by the "/slow" handler after its gate opens or its wait runs out. While it is false, no
    // answer from the server can have ended the request.
    std::atomic<bool> bSlowAnswered{false};

    // Members are destroyed in reverse order of declaration, so Http goes first, then the servers,
    // and last the gates their handlers use. Keep this order when adding members that handlers
    // wait on.
    FLoopbackHttpsServer Server;
    FLoopbackHttpsServer Other;
    FHttpManager Http;
    std::atomic<int> Charges{0};
    std::atomic<int> OtherCharges{0};
    std::atomic<int> Loops{0};
    std::chrono::steady_clock::time_point ArrivedAt;
};
} // namespace

// The completion writes to plain locals without a lock. That relies on it running on the test's
// own thread, inside WaitForAll here.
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

// Covers both ways of sending a body from memory: a small POST whose headers and body are echoed,
// and a PUT of 70000 bytes, large enough that it is unlikely to go out in a single write.
TEST_F(HttpManagerTest, HeadersGoInOrderWithBody)
{
    FHttpRequestDesc D = Get("/echo");
    D.Verb = "POST";
    D.Headers = {{"X-First", "one"}, {"Content-Type", "application/json"}};
    D.Body = "{\"a\":1}";
    const FHttpResponse R = Run(D);
    EXPECT_EQ(R.Code, 201);
    EXPECT_EQ(R.Body, "one|application/json|{\"a\":1}");

    // The streamed text puts the result, code and error into the failure message, since the body
    // alone would not say why an upload failed.
    FHttpRequestDesc P = Get("/put");
    P.Verb = "PUT";
    P.Body = std::string(70000, 'z');
    const FHttpResponse PR = Run(P);
    EXPECT_EQ(PR.Body, "put 70000") << static_cast<int>(PR.Result) << " " << PR.Code << " " << PR.Error;
}

// Result tells whether a whole HTTP reply arrived, and Code what the server said. A 401, 403 or
// 500 is therefore Ok with its code and body intact, including an empty body and one with a line
// break. Callers have to check both fields.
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

// With nothing listening on the port there is no reply at all, so Code stays 0. A caller can rely
// on that to tell a failed connection from an HTTP error.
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
    // 0.3 seconds is far below the 20 seconds Run waits, so the completion has to come from the
    // request's own limit.
    const FHttpResponse R = Run(Get("/slow", 0.3));
    EXPECT_EQ(R.Result, EHttpResult::TimedOut);
    EXPECT_EQ(R.Code, 0);
    EXPECT_TRUE(R.Body.empty());
    EXPECT_FALSE(bSlowAnswered) << "the request ended before the server answered";
}

// The 200 status and 100 of the 4000 bytes do reach the client, but a partial reply must not look
// usable, so Code is 0 and Body is empty.
TEST_F(HttpManagerTest, BodyCutShortIsNoReply)
{
    const FHttpResponse R = Run(Get("/cut"));
    EXPECT_EQ(R.Result, EHttpResult::CutShort);
    EXPECT_EQ(R.Code, 0);
    EXPECT_TRUE(R.Body.empty());
}

// One path announces its length and the other does not, so the limit is tested against a known
// size and against a running count. The bodies are 300000 and 400000 bytes: both exceed 200000 and
// both fit within 1000000, which shows that the limit causes the refusal and not the route.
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
    // A manager without SetCaFile, so it does not know the servers' self-signed certificate. The
    // failure comes during the TLS handshake, before any HTTP reply, hence the Code of 0.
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
    // The variable is removed right after construction, so the checks below pass only if the
    // constructor has already read and kept the value. It also keeps the setting from leaking into
    // managers built by later tests in this process.
    unsetenv("RBL_HTTP_CA_FILE");
    EXPECT_EQ(FromEnvironment.GetCaFile(), FLoopbackHttpsServer::CertFile());
    Got.reset();
    FromEnvironment.Send(Get("/ok"), [&Got](const FHttpResponse& R) { Got = R; });
    ASSERT_TRUE(FromEnvironment.WaitForAll(20.0));
    EXPECT_EQ(Got->Code, 200);
}

// The URL points at the TLS server's real port with the wrong scheme, so Refused shows a decision
// about the request and not a missing server. The second half uses a valid URL with DELETE, a verb
// the manager does not accept.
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
    // Gives the request a chance to start, so that Cancel is tested on one that may already be in
    // progress. "/slow" cannot answer in the meantime because its gate is still shut.
    Http.Tick();
    EXPECT_TRUE(Http.Cancel(Id));
    // The first Cancel forgets the id, so a second one finds nothing and reports false. WaitForAll
    // then returns true although the server has not answered, because a cancelled request no
    // longer counts as pending.
    EXPECT_FALSE(Http.Cancel(Id));
    EXPECT_TRUE(Http.WaitForAll(5.0));
    EXPECT_FALSE(bCalled);
}

// The servers share a host and differ in port, so the port has to be part of the origin. The
// custom header is checked next to the two credentials because all the caller's headers are
// dropped, not a list of known sensitive ones.
TEST_F(HttpManagerTest, TheCallersHeadersNeverFollowARedirectToAnotherOrigin)
{
    FHttpRequestDesc D = Get("/away");
    D.Headers = {{"X-Api-Key", "key-123"}, {"Authorization", "Bearer tok"}, {"X-Custom", "c"}};
    FHttpResponse R = Run(D);
    EXPECT_EQ(R.Code, 200);
    EXPECT_EQ(R.Body, "||") << "nothing of the caller's reaches another port";

    D.Url = Server.Url("/here");
    R = Run(D);
    EXPECT_EQ(R.Code, 200);
    EXPECT_EQ(R.Body, "key-123|Bearer tok|c") << "within the origin they go along";
}

// Following a 307 repeats the POST with its body, which on another origin would hand the payload
// to a different server. The client therefore returns the 307 itself with Result Ok, and the
// counters show where a charge really happened.
TEST_F(HttpManagerTest, APostIsRedirectedOnlyWithinItsOrigin)
{
    FHttpRequestDesc D = Get("/pay-away");
    D.Verb = "POST";
    D.Body = "paid";
    FHttpResponse R = Run(D);
    EXPECT_EQ(R.Result, EHttpResult::Ok);
    EXPECT_EQ(R.Code, 307) << "the redirect is the reply";
    EXPECT_EQ(OtherCharges.load(), 0);

    // D keeps its verb and body from above and changes just its URL, so the sole difference from
    // the first case is that the target lies within the origin.
    D.Url = Server.Url("/pay-here");
    R = Run(D);
    EXPECT_EQ(R.Code, 200);
    EXPECT_EQ(R.Body, "charged paid");
    EXPECT_EQ(Charges.load(), 1);

    // 303 after a POST: the result is fetched without the body.
    D.Url = Server.Url("/see-other");
    D.Headers = {{"X-Api-Key", "key-123"}};
    R = Run(D);
    EXPECT_EQ(R.Code, 200);
    EXPECT_EQ(R.Body, "key-123||");
    // Still 1 from the "/pay-here" step: the 303 led to a GET of "/headers" and charged nothing
    // more.
    EXPECT_EQ(Charges.load(), 1);
}

// A redirect that may not be followed is not an error. The last 302 is delivered as the reply with
// Result Ok, so callers can receive a 3xx code and must be ready for it.
TEST_F(HttpManagerTest, RedirectsEndAtPlainHttpAndAfterFiveHops)
{
    FHttpResponse R = Run(Get("/to-http"));
    EXPECT_EQ(R.Result, EHttpResult::Ok);
    EXPECT_EQ(R.Code, 302);
    R = Run(Get("/loop"));
    EXPECT_EQ(R.Result, EHttpResult::Ok);
    EXPECT_EQ(R.Code, 302);
    EXPECT_EQ(Loops.load(), 6) << "the request and five redirects";
}

TEST_F(HttpManagerTest, RetryAfterIsCappedReadableAndHoldsTheOrigin)
{
    const FHttpResponse R = Run(Get("/busy"));
    EXPECT_EQ(R.Code, 429);
    EXPECT_EQ(R.RetryAfterSeconds, FHttpManager::MaxRetryAfterSeconds);
    // The remaining wait counts down from the moment the reply arrived, so it is compared with a
    // range. The 60 second margin allows for a slow machine, and the upper bound shows that the
    // cap, not the 999999999 sent, was stored.
    EXPECT_GT(Http.GetRetryAfterSeconds(Server.Url("/ok")), FHttpManager::MaxRetryAfterSeconds - 60.0);
    EXPECT_LE(Http.GetRetryAfterSeconds(Server.Url("/ok")), FHttpManager::MaxRetryAfterSeconds);
    EXPECT_EQ(Http.GetRetryAfterSeconds(Other.Url("/headers")), 0.0);

    // The origin's next request waits, unsent; another origin's goes at once.
    bool bCalled = false;
    const FHttpRequestId Held = Http.Send(Get("/arrive"), [&bCalled](const FHttpResponse&) { bCalled = true; });
    // WaitForAll returns false because the held request is still pending after 0.3 seconds. The
    // default time point in ArrivedAt then shows that the server never saw it, so it was held
    // before sending and not merely slow to answer.
    EXPECT_FALSE(Http.WaitForAll(0.3));
    EXPECT_FALSE(bCalled);
    EXPECT_EQ(ArrivedAt, std::chrono::steady_clock::time_point());
    EXPECT_EQ(Http.GetNumPending(), 1);
    FHttpRequestDesc Elsewhere = Get("/headers");
    Elsewhere.Url = Other.Url("/headers");
    std::optional<FHttpResponse> Got;
    Http.Send(Elsewhere, [&Got](const FHttpResponse& Reply) { Got = Reply; });
    // WaitForAll cannot report success here while the held request is pending, so the loop ticks
    // in short slices and watches Got instead. 400 slices of 0.05 seconds give up after about 20
    // seconds.
    for (int I = 0; I < 400 && !Got; ++I)
    {
        Http.WaitForAll(0.05);
    }
    ASSERT_TRUE(Got.has_value());
    EXPECT_EQ(Got->Code, 200);
    EXPECT_TRUE(Http.Cancel(Held));
    EXPECT_EQ(Http.GetNumPending(), 0);
}

TEST_F(HttpManagerTest, AHeldRequestIsSentOnceTheWaitHasPassed)
{
    FHttpResponse R = Run(Get("/busy?s=1"));
    EXPECT_EQ(R.Code, 429);
    EXPECT_EQ(R.RetryAfterSeconds, 1.0);
    // Taken after the 429 was delivered, so the one second wait began slightly earlier than this.
    // The check below asks for 900 milliseconds to leave room for that gap.
    const auto Sent = std::chrono::steady_clock::now();
    R = Run(Get("/arrive"));
    EXPECT_EQ(R.Code, 200);
    EXPECT_GE(ArrivedAt - Sent, std::chrono::milliseconds(900)) << "sent before the wait had passed";
    EXPECT_EQ(R.RetryAfterSeconds, 0.0);
}

// Each case has one fault: letters O in place of the zeros in the status, no status line at all,
// and a header line without a colon. The result must be BadReply and not a connection failure,
// because the request did reach the server. A caller deciding whether to repeat a paid request
// needs that difference.
TEST_F(HttpManagerTest, AMalformedStatusLineIsABadReplyOfARequestSent)
{
    for (const char* Reply : {"HTTP/1.1 2OO OK\r\nContent-Length: 0\r\n\r\n", "garbage, no status line\r\n\r\n",
                              "HTTP/1.1 200 OK\r\nNo colon here\r\n\r\n"})
    {
        FLoopbackRawTlsServer Raw(Reply);
        ASSERT_TRUE(Raw.Start());
        FHttpRequestDesc D = Get("/");
        D.Url = Raw.Url("/");
        const FHttpResponse R = Run(D);
        EXPECT_EQ(R.Result, EHttpResult::BadReply) << Reply << ": " << R.Error;
        EXPECT_EQ(R.Code, 0) << Reply;
        // The raw server is new for each reply, so its count starts afresh. Exactly 1 means that
        // the request was sent and was not silently repeated after the bad answer.
        EXPECT_EQ(Raw.GetRequests(), 1) << Reply;
    }
}

TEST_F(HttpManagerTest, BodiesStreamFromAndIntoFiles)
{
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char Pattern[] = "/tmp/rbl-http-stream-XXXXXX";
    const std::string Dir = mkdtemp(Pattern);
    const std::string Source = Dir + "/clip.bin";
    std::string Bytes;
    // A repeating alphabet makes missing, repeated or reordered blocks visible when the echoed
    // body is compared, which a single repeated letter would hide.
    for (int I = 0; I < 90000; ++I)
        Bytes.push_back(static_cast<char>('a' + I % 26));
    {
        std::FILE* File = std::fopen(Source.c_str(), "wb");
        ASSERT_TRUE(File);
        std::fwrite(Bytes.data(), 1, Bytes.size(), File);
        std::fclose(File);
    }

    // Head, then the file, then the tail, as one body; a PUT and a POST (which a 307 sends again).
    FHttpRequestDesc P = Get("/put");
    P.Verb = "PUT";
    P.Body = "head";
    P.BodyFile = Source;
    P.BodySuffix = "tail";
    // 4 bytes of "head", 90000 from the file and 4 of "tail" make 90008.
    EXPECT_EQ(Run(P).Body, "put 90008");
    FHttpRequestDesc Post = Get("/pay-here");
    Post.Verb = "POST";
    Post.Body = "<";
    Post.BodyFile = Source;
    Post.BodySuffix = ">";
    const FHttpResponse Charged = Run(Post);
    EXPECT_EQ(Charged.Body, "charged <" + Bytes + ">") << "the file is read anew for the redirect";

    // A copy of the working upload with just the file path changed, so the refusal can come from
    // nothing else.
    FHttpRequestDesc Missing = P;
    Missing.BodyFile = Dir + "/none.bin";
    EXPECT_EQ(Run(Missing).Result, EHttpResult::Refused) << "a body file that cannot be opened is not sent";

    FHttpRequestDesc Down = Get("/big");
    Down.ResponseFile = Dir + "/big.bin";
    const FHttpResponse Saved = Run(Down);
    EXPECT_EQ(Saved.Result, EHttpResult::Ok);
    // BodyBytes reports the size even when Body is empty, so code that saves to a file must use it
    // and not Body.size(). The file itself is measured below as a separate check.
    EXPECT_EQ(Saved.BodyBytes, 300000);
    EXPECT_TRUE(Saved.Body.empty()) << "the body went to the file, not to memory";
    std::FILE* Got = std::fopen(Down.ResponseFile.c_str(), "rb");
    ASSERT_TRUE(Got);
    std::fseek(Got, 0, SEEK_END);
    EXPECT_EQ(std::ftell(Got), 300000);
    std::fclose(Got);

    Down.ResponseFile = Dir + "/no-such-folder/big.bin";
    EXPECT_NE(Run(Down).Result, EHttpResult::Ok) << "a reply file that cannot be made fails the request";
    Down.ResponseFile = Dir + "/capped.bin";
    Down.MaxResponseBytes = 1000;
    EXPECT_EQ(Run(Down).Result, EHttpResult::TooLarge) << "the cap holds for a reply into a file too";

    std::filesystem::remove_all(Dir);
}

namespace
{
// Returns -1 when the size cannot be read, above all when the file does not exist, and so keeps a
// missing file apart from an empty one. The error_code overload does not throw, which matters
// because the cancel test polls a path that another thread creates and removes.
int64_t FileSize(const std::string& Path)
{
    std::error_code Error;
    const auto Size = std::filesystem::file_size(Path, Error);
    return Error ? -1 : static_cast<int64_t>(Size);
}
} // namespace

// The reply file is opened and written on the transfer thread: a file that blocks (a pipe whose
// reader comes late and reads slowly) never holds the game thread, which keeps ticking while the
// reply trickles in. The reader opens its end only after 20 ticks (at the latest after 20 s, so
// a game thread held in Send fails the test instead of hanging it).
TEST_F(HttpManagerTest, ASlowReplyIntoAFileNeverHoldsTheGameThread)
{
    char Pattern[] = "/tmp/rbl-http-fifo-XXXXXX";
    const std::string Dir = mkdtemp(Pattern);
    const std::string Fifo = Dir + "/reply.fifo";
    // Opening one end of a FIFO blocks until the other end is opened. That turns a file opened on
    // the wrong thread into a delay that can be measured.
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    std::atomic<int> Ticks{0};
    // Records how far the game thread had come when the reader opened its end. Had Send or Tick
    // blocked on the file, ticking would have stopped and the reader would have given up after 20
    // seconds with a count below 20.
    std::atomic<int> TicksWhenOpened{-1};
    std::atomic<int64_t> ReadBytes{0};
    std::thread Reader(
        [&]
        {
            const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (Ticks.load() < 20 && std::chrono::steady_clock::now() < Until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            TicksWhenOpened = Ticks.load();
            std::FILE* File = std::fopen(Fifo.c_str(), "rb");
            if (!File)
                return;
            char Buffer[4096];
            size_t Got = 0;
            // fread returns 0 once the writing end is closed, so this loop ends with the transfer.
            // 1048576 bytes in reads of 4096 with a pause after each take at least 256 rounds,
            // which keeps the pipe full and the writer waiting.
            while ((Got = std::fread(Buffer, 1, sizeof(Buffer), File)) > 0)
            {
                ReadBytes += static_cast<int64_t>(Got);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            std::fclose(File);
        });

    FHttpRequestDesc D = Get("/drip", 60.0);
    D.ResponseFile = Fifo;
    std::optional<FHttpResponse> Got;
    Http.Send(D, [&Got](const FHttpResponse& R) { Got = R; });
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Ticks and releases one chunk in each round, so the reply needs at least 16 rounds to leave
    // the server. The reply cannot finish before the reader opens the pipe, so the loop goes on
    // long enough to supply the 20 ticks the reader waits for.
    while (!Got && std::chrono::steady_clock::now() < Deadline)
    {
        Http.Tick();
        ++Ticks;
        ReleaseDrip(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Joined before the checks, so that the byte count is final and the thread no longer uses the
    // locals it captured by reference.
    Reader.join();
    EXPECT_GE(TicksWhenOpened.load(), 20) << "the game thread waited for the reply file";
    ASSERT_TRUE(Got.has_value());
    EXPECT_EQ(Got->Result, EHttpResult::Ok) << Got->Error;
    // The same total is checked on both sides: 1048576 bytes as counted by the manager and as read
    // from the pipe. A block lost under back-pressure would make them differ.
    EXPECT_EQ(Got->BodyBytes, int64_t{DripChunk} * DripChunks);
    EXPECT_EQ(ReadBytes.load(), int64_t{DripChunk} * DripChunks);
    std::filesystem::remove_all(Dir);
}

// The same for an upload: its file is opened on the transfer thread (a pipe is refused there, as
// no file with a length, once its writer has come).
TEST_F(HttpManagerTest, AnUploadFileIsOpenedOffTheGameThread)
{
    char Pattern[] = "/tmp/rbl-http-fifo-XXXXXX";
    const std::string Dir = mkdtemp(Pattern);
    const std::string Fifo = Dir + "/clip.fifo";
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    std::atomic<int> Ticks{0};
    std::atomic<int> TicksWhenOpened{-1};
    std::thread Writer(
        [&]
        {
            const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (Ticks.load() < 20 && std::chrono::steady_clock::now() < Until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            TicksWhenOpened = Ticks.load();
            // Opens and closes at once without writing. Its arrival is enough to release a reader
            // blocked in opening the pipe, after which the manager can look at the file and refuse
            // it.
            if (std::FILE* File = std::fopen(Fifo.c_str(), "wb"))
                std::fclose(File);
        });
    FHttpRequestDesc D = Get("/put");
    D.Verb = "PUT";
    D.BodyFile = Fifo;
    std::optional<FHttpResponse> Got;
    Http.Send(D, [&Got](const FHttpResponse& R) { Got = R; });
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The writer holds back until 20 ticks have passed, so the request cannot be settled earlier
    // unless something other than the pipe ends it. Ticks must keep rising here for the writer to
    // come before its 20 second limit.
    while (!Got && std::chrono::steady_clock::now() < Deadline)
    {
        Http.Tick();
        ++Ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Writer.join();
    EXPECT_GE(TicksWhenOpened.load(), 20) << "the game thread waited for the upload file";
    ASSERT_TRUE(Got.has_value());
    EXPECT_EQ(Got->Result, EHttpResult::Refused);
    std::filesystem::remove_all(Dir);
}

// Cancelled while the reply streams into its file: the completion never runs, the transfer stops
// (the server's next write fails) and the half-written file is removed.
TEST_F(HttpManagerTest, CancelDuringATransferStopsItAndRemovesItsFile)
{
    char Pattern[] = "/tmp/rbl-http-cancel-XXXXXX";
    const std::string Dir = mkdtemp(Pattern);
    FHttpRequestDesc D = Get("/drip", 60.0);
    D.ResponseFile = Dir + "/video.part";
    bool bCalled = false;
    const FHttpRequestId Id = Http.Send(D, [&bCalled](const FHttpResponse&) { bCalled = true; });
    // Two of the 16 chunks are let go, so the transfer is under way but cannot finish before it is
    // cancelled.
    ReleaseDrip(2);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits for the file on disk to reach 65536 bytes, not just to exist, so that the cancel meets
    // a transfer that has already written data.
    while (FileSize(D.ResponseFile) < DripChunk && std::chrono::steady_clock::now() < Deadline)
    {
        Http.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GE(FileSize(D.ResponseFile), DripChunk) << "the reply has begun";
    ASSERT_LE(FileSize(D.ResponseFile), 2 * DripChunk) << "two chunks at most arrived, the rest waits";
    EXPECT_EQ(Http.GetNumPending(), 1);
    EXPECT_TRUE(Http.Cancel(Id));
    EXPECT_FALSE(Http.Cancel(Id));
    // The request stops counting at once, although the transfer may still be winding down on its
    // own thread. That is why the file and the server's flag are polled below and not checked
    // right here.
    EXPECT_EQ(Http.GetNumPending(), 0);
    // The provider is waiting at its gate and would not notice a closed connection until it
    // writes. All the remaining chunks are released because a first write after the close can
    // still succeed into the socket's buffer.
    ReleaseDrip(DripChunks);
    // Goes on until both have happened, the file gone and the server's write failed, in whichever
    // order they come. The deadline is the one set before the cancel, so both loops share the same
    // 30 seconds.
    while ((FileSize(D.ResponseFile) >= 0 || !bDripAborted) && std::chrono::steady_clock::now() < Deadline)
    {
        Http.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(FileSize(D.ResponseFile), -1) << "the half-written file is gone";
    EXPECT_TRUE(bDripAborted) << "the transfer was stopped, not left to finish";
    EXPECT_TRUE(Http.WaitForAll(1.0));
    EXPECT_FALSE(bCalled);
    std::filesystem::remove_all(Dir);
}

// Following needs both a status from 300 to 399 and a Location. The table tries the edges on
// either side: 299 and 400 are not followed with a Location, 300 and 399 are, and 302 or 304
// without one are delivered as they stand.
TEST_F(HttpManagerTest, OnlyA3xxWithALocationIsFollowed)
{
    struct FCase
    {
        int32_t Status;
        bool bLocation;
        bool bFollowed;
    } const Cases[] = {
        {300, true, true},  {301, true, true},   {303, true, true},   {307, true, true},  {308, true, true},
        {399, true, true},  {302, false, false}, {304, false, false}, {200, true, false}, {201, true, false},
        {299, true, false}, {400, true, false},  {401, true, false},  {503, true, false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Status);
        FHttpRequestDesc D = Get("/status?code=" + std::to_string(Case.Status) + (Case.bLocation ? "&to=/ok" : ""));
        const FHttpResponse R = Run(D);
        EXPECT_EQ(R.Result, EHttpResult::Ok);
        EXPECT_EQ(R.Code, Case.bFollowed ? 200 : Case.Status);
        // A followed redirect shows the body of "/ok", one not followed the body of "/status". 304
        // is the exception, as HTTP gives that status no body.
        EXPECT_EQ(R.Body, Case.bFollowed ? "{\"id\":\"task-1\"}" : Case.Status == 304 ? "" : "status body");
    }
}

TEST_F(HttpManagerTest, APostKeepsItsBodyOnlyThrough307And308)
{
    struct FCase
    {
        int32_t Status;
        const char* To;
        const char* Body;
        // The total after the case, not the number it adds, because all the cases share one
        // fixture. 307 and 308 bring it to 1 and 2, and the rest must leave it at 2, so changing
        // the order of the rows changes the expected values.
        int32_t Charges;
    } const Cases[] = {
        {307, "/charge", "charged paid", 1},
        {308, "/charge", "charged paid", 2},
        // The others fetch the result without the body (and without charging again).
        {301, "/headers", "key-123||", 2},
        {302, "/headers", "key-123||", 2},
        {303, "/headers", "key-123||", 2},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Status);
        FHttpRequestDesc D = Get("/pay-status?code=" + std::to_string(Case.Status) + "&to=" + Case.To);
        D.Verb = "POST";
        D.Body = "paid";
        // The redirects here stay within the origin, so the key goes along even when the POST
        // turns into a GET and loses its body.
        D.Headers = {{"X-Api-Key", "key-123"}};
        const FHttpResponse R = Run(D);
        EXPECT_EQ(R.Code, 200);
        EXPECT_EQ(R.Body, Case.Body);
        EXPECT_EQ(Charges.load(), Case.Charges);
    }
}

// Comparing each hop with just the one before it would not be enough: the second hop of
// "/away-then-within" stays on the same origin, and "/away-and-back" ends on the origin the caller
// chose. The final "/headers" must see nothing in both cases.
TEST_F(HttpManagerTest, TheCallersHeadersStayBehindEvenWhenARedirectComesBack)
{
    // The key leaves the request at the first hop to another origin, for good: not sent on within
    // that origin, nor when a redirect comes back to the first.
    for (const char* Path : {"/away-then-within", "/away-and-back"})
    {
        SCOPED_TRACE(Path);
        FHttpRequestDesc D = Get(Path);
        D.Headers = {{"X-Api-Key", "key-123"}, {"Authorization", "Bearer tok"}};
        const FHttpResponse R = Run(D);
        EXPECT_EQ(R.Code, 200);
        EXPECT_EQ(R.Body, "||");
    }
}

TEST_F(HttpManagerTest, A503WaitHoldsTheOriginAsA429DoesAndNoOtherStatusDoes)
{
    struct FCase
    {
        // The wait expected in the reply and, when above zero, held against the origin. The server
        // sends "Retry-After: 30" in all five cases, so a 0.0 here means that the header was
        // ignored because of the status.
        int32_t Status;
        double Wait;
    } const Cases[] = {{503, 30.0}, {429, 30.0}, {500, 0.0}, {200, 0.0}, {502, 0.0}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Status);
        // The wait is kept by the manager, so each case needs a new one. With a shared manager the
        // 30 second wait left by the 503 would hold back the next request beyond the 20 seconds
        // allowed below.
        FHttpManager Fresh;
        Fresh.SetCaFile(FLoopbackHttpsServer::CertFile());
        std::optional<FHttpResponse> Got;
        FHttpRequestDesc D = Get("/busy?s=30&code=" + std::to_string(Case.Status));
        Fresh.Send(D, [&Got](const FHttpResponse& R) { Got = R; });
        ASSERT_TRUE(Fresh.WaitForAll(20.0));
        ASSERT_TRUE(Got.has_value());
        EXPECT_EQ(Got->Code, Case.Status);
        EXPECT_EQ(Got->RetryAfterSeconds, Case.Wait);
        // 30 seconds were asked for and some have passed by now, so anything above 20 is accepted.
        // Without a wait the value is exactly 0.0 and can be compared directly.
        if (Case.Wait > 0.0)
            EXPECT_GT(Fresh.GetRetryAfterSeconds(Server.Url("/ok")), 20.0);
        else
            EXPECT_EQ(Fresh.GetRetryAfterSeconds(Server.Url("/ok")), 0.0);
    }
}

// The limit is inclusive: 300000 bytes pass with a limit of 300000 and fail with 299999. It is
// tried with and without an announced length and into a file, since an off-by-one could sit in any
// one of these.
TEST_F(HttpManagerTest, AReplyOfExactlyTheLimitArrives)
{
    char Pattern[] = "/tmp/rbl-http-limit-XXXXXX";
    const std::string Dir = mkdtemp(Pattern);
    struct FCase
    {
        const char* Path;
        int64_t Limit;
        bool bFile;
        EHttpResult Result;
    } const Cases[] = {
        {"/big", 300000, false, EHttpResult::Ok},        {"/big", 299999, false, EHttpResult::TooLarge},
        {"/bigchunked", 400000, false, EHttpResult::Ok}, {"/bigchunked", 399999, false, EHttpResult::TooLarge},
        {"/bigchunked", 400000, true, EHttpResult::Ok},  {"/bigchunked", 399999, true, EHttpResult::TooLarge},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.Path) + " " + std::to_string(Case.Limit) + (Case.bFile ? " into a file" : ""));
        FHttpRequestDesc D = Get(Case.Path);
        D.MaxResponseBytes = Case.Limit;
        if (Case.bFile)
            D.ResponseFile = Dir + "/reply.bin";
        const FHttpResponse R = Run(D);
        EXPECT_EQ(R.Result, Case.Result) << R.Error;
        // A refused reply reports 0 bytes and not the number received before the limit was hit.
        // Body stays empty for a file even on success, which the next line checks.
        EXPECT_EQ(R.BodyBytes, Case.Result == EHttpResult::Ok ? Case.Limit : 0);
        EXPECT_EQ(static_cast<int64_t>(R.Body.size()), Case.Result == EHttpResult::Ok && !Case.bFile ? Case.Limit : 0);
    }
    std::filesystem::remove_all(Dir);
}

// A reply file the disk will not take whole (a file size limit stands in for a full disk) fails
// the request: a small reply whose bytes wait in the file's buffer until it is flushed, and a
// large one whose writes fail on the way.
TEST_F(HttpManagerTest, AReplyFileThatCannotBeWrittenWholeFailsTheRequest)
{
    char Pattern[] = "/tmp/rbl-http-full-XXXXXX";
    const std::string Dir = mkdtemp(Pattern);
    struct sigaction Ignore = {};
    struct sigaction Old = {};
    Ignore.sa_handler = SIG_IGN;
    // A write past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, and that is the path to be tested.
    ASSERT_EQ(sigaction(SIGXFSZ, &Ignore, &Old), 0);
    rlimit Limit = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Limit), 0);
    struct FCase
    {
        const char* Path;
        // The exact size of the route's body: {"id":"task-1"} is 15 bytes. It has to be changed
        // together with the route, as both the limit and the final check are worked out from it.
        int64_t Bytes;
    } const Cases[] = {{"/ok", 15}, {"/big", 300000}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Path);
        FHttpRequestDesc D = Get(Case.Path);
        D.ResponseFile = Dir + "/reply.bin";
        // Five bytes too few: a limit of 10 for the 15 byte reply and 299995 for the large one.
        // Just the soft limit is lowered, because an unprivileged process cannot raise its hard
        // limit again.
        const rlimit Small = {static_cast<rlim_t>(Case.Bytes - 5), Limit.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
        const FHttpResponse R = Run(D);
        // The limit applies to the whole process, so it is put back before the expectations, whose
        // output might itself go to a file.
        setrlimit(RLIMIT_FSIZE, &Limit);
        EXPECT_EQ(R.Result, EHttpResult::FileFailed) << R.Error;
        EXPECT_EQ(R.Error, "the reply could not be written to its file");
        // With room, the same reply arrives whole.
        const FHttpResponse Whole = Run(D);
        EXPECT_EQ(Whole.Result, EHttpResult::Ok);
        EXPECT_EQ(Whole.BodyBytes, Case.Bytes);
    }
    // The signal handling belongs to the whole process, so the earlier setting is put back for the
    // tests that follow.
    sigaction(SIGXFSZ, &Old, nullptr);
    std::filesystem::remove_all(Dir);
}
