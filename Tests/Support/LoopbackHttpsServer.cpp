#include "Support/LoopbackHttpsServer.h"

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace
{
// Owns the folder with the key and certificate files. When a step fails bOk stays false, and the
// Start methods then return false.
struct FCertificate
{
    std::string Folder;
    std::string Cert;
    std::string Key;
    bool bOk = false;

    FCertificate()
    {
        char Pattern[] = "/tmp/rbl-https-cert-XXXXXX";
        const char* Made = mkdtemp(Pattern);
        if (!Made)
        {
            return;
        }
        Folder = Made;
        Cert = Folder + "/cert.pem";
        Key = Folder + "/key.pem";
        FChildProcessParams Params;
        Params.Program = "openssl";
        // The key is left unencrypted (-nodes) so the servers load it without a passphrase. The
        // address is also given as subjectAltName, where clients look when they check a host that
        // is an IP address.
        Params.Args = {"req",
                       "-x509",
                       "-newkey",
                       "ec",
                       "-pkeyopt",
                       "ec_paramgen_curve:prime256v1",
                       "-nodes",
                       "-keyout",
                       Key,
                       "-out",
                       Cert,
                       "-days",
                       "2",
                       "-subj",
                       "/CN=127.0.0.1",
                       "-addext",
                       "subjectAltName=IP:127.0.0.1"};
        int32_t Code = -1;
        bOk = FChildProcess::Run(Params, 30.0, Code) && Code == 0 && FFileUtil::FileSize(Cert) > 0;
    }
    ~FCertificate()
    {
        if (!Folder.empty())
        {
            FFileUtil::DeleteDirectory(Folder, true);
        }
    }
};

const FCertificate& GetCertificate()
{
    // Built at the first call, even if threads race for it, and destroyed at program exit, which
    // deletes the folder.
    static const FCertificate Certificate;
    return Certificate;
}
} // namespace

FLoopbackHttpsServer::FLoopbackHttpsServer()
{
    const FCertificate& Certificate = GetCertificate();
    Server = std::make_unique<httplib::SSLServer>(Certificate.Cert.c_str(), Certificate.Key.c_str());
    // One request per connection: a kept-alive connection would hold Stop for its idle time-out.
    Server->set_keep_alive_max_count(1);
}

FLoopbackHttpsServer::~FLoopbackHttpsServer()
{
    Stop();
}

bool FLoopbackHttpsServer::Start()
{
    // The constructor cannot return a failure, so a certificate that was not made or not loaded
    // shows up here.
    if (!GetCertificate().bOk || !Server->is_valid())
    {
        return false;
    }
    // Bound before the thread starts, so the port is known when Start returns.
    Port = Server->bind_to_any_port("127.0.0.1");
    if (Port <= 0)
    {
        return false;
    }
    Thread = std::thread([this] { Server->listen_after_bind(); });
    // Waits up to about two seconds for the listening loop, so that a Stop soon after finds a
    // running server to end.
    for (int I = 0; I < 2000 && !Server->is_running(); ++I)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void FLoopbackHttpsServer::Stop()
{
    if (Thread.joinable())
    {
        Server->stop();
        Thread.join();
    }
}

std::string FLoopbackHttpsServer::Url(const std::string& Path) const
{
    return "https://127.0.0.1:" + std::to_string(Port) + Path;
}

const std::string& FLoopbackHttpsServer::CertFile()
{
    return GetCertificate().Cert;
}

// Binds port 0 so that the kernel picks a free port, reads the number back and closes the socket
// without ever listening. Returns 0 when a step fails. The port is free for others again
// afterwards, so use it at once.
int FLoopbackHttpsServer::UnusedPort()
{
    const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = 0;
    int Port = 0;
    socklen_t Length = sizeof(Address);
    if (Socket >= 0 && ::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0 &&
        ::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
    {
        // The port is in network byte order: the bytes 0x1F 0x90 become 8080.
        Port = ntohs(Address.sin_port);
    }
    if (Socket >= 0)
    {
        ::close(Socket);
    }
    return Port;
}

FLoopbackRawTlsServer::~FLoopbackRawTlsServer()
{
    Stop();
}

bool FLoopbackRawTlsServer::Start()
{
    if (!GetCertificate().bOk)
    {
        return false;
    }
    Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof(Address);
    // On failure an opened socket stays in Listener, and Stop closes it.
    if (Listener < 0 || ::bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0 ||
        ::listen(Listener, 8) != 0 || ::getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
    {
        return false;
    }
    Port = ntohs(Address.sin_port);
    Thread = std::thread([this] { Serve(); });
    return true;
}

void FLoopbackRawTlsServer::Stop()
{
    bStop = true;
    if (Thread.joinable())
    {
        // Join before closing Listener: Serve still polls that descriptor, and a closed number
        // could be reused for another file.
        Thread.join();
    }
    if (Listener >= 0)
    {
        ::close(Listener);
        Listener = -1;
    }
}

std::string FLoopbackRawTlsServer::Url(const std::string& Path) const
{
    return "https://127.0.0.1:" + std::to_string(Port) + Path;
}

// Handles one connection at a time on the server's thread until bStop is set.
void FLoopbackRawTlsServer::Serve()
{
    SSL_CTX* Context = SSL_CTX_new(TLS_server_method());
    if (!Context || SSL_CTX_use_certificate_file(Context, GetCertificate().Cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(Context, GetCertificate().Key.c_str(), SSL_FILETYPE_PEM) != 1)
    {
        SSL_CTX_free(Context);
        return;
    }
    while (!bStop)
    {
        pollfd Ready{Listener, POLLIN, 0};
        // The 20 ms limit lets the loop notice bStop; an endless wait would hold Stop until the
        // next client came.
        if (::poll(&Ready, 1, 20) <= 0)
        {
            continue;
        }
        const int Client = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (Client < 0)
        {
            continue;
        }
        // A socket read gives up after five seconds, so a silent client cannot hold the thread,
        // and with it Stop, forever.
        timeval Limit{5, 0};
        ::setsockopt(Client, SOL_SOCKET, SO_RCVTIMEO, &Limit, sizeof(Limit));
        SSL* Tls = SSL_new(Context);
        SSL_set_fd(Tls, Client);
        // A client that rejects the certificate during the handshake gets no reply and is not
        // counted.
        if (SSL_accept(Tls) == 1)
        {
            // The request head, then the reply, whatever the request was.
            std::string Head;
            char Buffer[4096];
            // The blank line that ends the head may be split between two reads, so the whole text
            // is searched each time. A body is not waited for.
            while (Head.find("\r\n\r\n") == std::string::npos && Head.size() < 65536)
            {
                const int Got = SSL_read(Tls, Buffer, sizeof(Buffer));
                if (Got <= 0)
                {
                    break;
                }
                Head.append(Buffer, static_cast<size_t>(Got));
            }
            // Counted before the reply goes out, so a client that has the reply already finds its
            // request in GetRequests.
            ++Requests;
            SSL_write(Tls, Reply.data(), static_cast<int>(Reply.size()));
            // Tells the client that the data ended on purpose and was not cut off.
            SSL_shutdown(Tls);
        }
        SSL_free(Tls);
        ::close(Client);
    }
    SSL_CTX_free(Context);
}
