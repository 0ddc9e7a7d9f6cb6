/*
 * Starts a loopback HTTPS server and fetches the same route twice through one manager, first by
 * address and then by the name localhost. The server's certificate file is set as the CA file
 * before either fetch, so the host in the URL is what differs between them. A counter in the route
 * handler shows whether a request got as far as the server.
 */
#include "Http/HttpManager.h"

#include "Support/LoopbackHttpsServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

namespace
{
FHttpResponse Fetch(FHttpManager& Http, const std::string& Url)
{
    FHttpRequestDesc D;
    D.Url = Url;
    D.TimeoutSeconds = 10.0;
    std::optional<FHttpResponse> Got;
    // The callback writes to a local by reference, so the wait has to come before the return.
    Http.Send(std::move(D), [&Got](const FHttpResponse& R) { Got = R; });
    EXPECT_TRUE(Http.WaitForAll(20.0));
    EXPECT_TRUE(Got.has_value());
    return Got.value_or(FHttpResponse{});
}

// A trusted certificate for another name is refused: the loopback certificate names 127.0.0.1
// only, so the same server reached as "localhost" fails its TLS check and sends nothing.
TEST(HttpTlsName, ACertificateForAnotherHostIsRefused)
{
    FLoopbackHttpsServer Server;
    // The handler may run on a server thread while the test reads the count, hence the atomic.
    std::atomic<int> Hits{0};
    Server.Routes().Get("/ok",
                        [&Hits](const httplib::Request&, httplib::Response& Res)
                        {
                            ++Hits;
                            Res.set_content("ok", "text/plain");
                        });
    ASSERT_TRUE(Server.Start());
    FHttpManager Http;
    Http.SetCaFile(FLoopbackHttpsServer::CertFile());
    const FHttpResponse ByAddress = Fetch(Http, Server.Url("/ok"));
    EXPECT_EQ(ByAddress.Code, 200);
    EXPECT_EQ(Hits.load(), 1);
    const FHttpResponse ByName = Fetch(Http, "https://localhost:" + std::to_string(Server.GetPort()) + "/ok");
    EXPECT_EQ(ByName.Result, EHttpResult::TlsFailed);
    EXPECT_EQ(ByName.Code, 0);
    EXPECT_EQ(Hits.load(), 1) << "no request reached the server";
}
} // namespace
