#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

// An HTTPS server on 127.0.0.1 for client tests. Its certificate is self-signed for 127.0.0.1,
// made with openssl when the first server of the test program starts, so a client trusts it only
// when given CertFile as its CA file. Add handlers to Routes() before Start.
class FLoopbackHttpsServer
{
public:
    FLoopbackHttpsServer();
    ~FLoopbackHttpsServer();
    FLoopbackHttpsServer(const FLoopbackHttpsServer&) = delete;
    FLoopbackHttpsServer& operator=(const FLoopbackHttpsServer&) = delete;

    httplib::Server& Routes() { return *Server; }
    // Binds a free port and serves on a thread. False when the certificate or the port failed.
    bool Start();
    void Stop();

    int GetPort() const { return Port; }
    // "https://127.0.0.1:<port>" followed by Path.
    std::string Url(const std::string& Path) const;
    // The PEM certificate, to be used as the client's CA file.
    static const std::string& CertFile();

    // A port on 127.0.0.1 where nothing listens (bound once, then released).
    static int UnusedPort();

private:
    std::unique_ptr<httplib::SSLServer> Server;
    std::thread Thread;
    int Port = 0;
};

// A TLS server on 127.0.0.1 (the same certificate) that answers every request with the same raw
// bytes, whatever they are: for replies no HTTP server library would send (a malformed status line).
class FLoopbackRawTlsServer
{
public:
    explicit FLoopbackRawTlsServer(std::string InReply) : Reply(std::move(InReply)) {}
    ~FLoopbackRawTlsServer();
    FLoopbackRawTlsServer(const FLoopbackRawTlsServer&) = delete;
    FLoopbackRawTlsServer& operator=(const FLoopbackRawTlsServer&) = delete;

    // Binds a free port and serves on a thread. False when the certificate or the port failed.
    bool Start();
    void Stop();
    std::string Url(const std::string& Path) const;
    // Requests read so far.
    int GetRequests() const { return Requests.load(); }

private:
    void Serve();

    std::string Reply;
    int Listener = -1;
    int Port = 0;
    std::atomic<bool> bStop{false};
    std::atomic<int> Requests{0};
    std::thread Thread;
};
