#pragma once
// A small HTTP/1.1 server for tests, on 127.0.0.1 at a port the kernel chooses. Each connection
// carries one request, answered by the test's handler as scripted: status, headers, a body sent
// with its length or in chunks, a pause part way, a close part way through. Every wait is
// bounded; the destructor stops the server and joins its threads. Also a TLS server
// (`openssl s_server`) with a self-signed certificate made for the test.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/TempFolder.h"

struct TestHttpRequest
{
    std::string method, target;
    std::vector<std::pair<std::string, std::string>> headers; // as received, in order
    std::string body;
    // The value of the first header of that name (ASCII case ignored), "<none>" when absent.
    std::string Header(const std::string& name) const;
};

struct TestHttpReply
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool chunked = false;         // "Transfer-Encoding: chunked" instead of a length
    size_t chunkSize = 4096;      // bytes per chunk
    int64_t announcedLength = -1; // the Content-Length sent when not chunked (-1: the body's)
    size_t closeAfter = SIZE_MAX; // close the connection after this many body bytes
    int pauseMs = 0;              // wait once `pauseAt` bytes of the body are sent
    size_t pauseAt = 0;
};

using TestHttpHandler = std::function<TestHttpReply(const TestHttpRequest&)>;

class HttpTestServer
{
public:
    explicit HttpTestServer(TestHttpHandler handler);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;
    // The requests answered so far, in arrival order.
    std::vector<TestHttpRequest> Received() const;

private:
    void Accept();
    void Serve(int connection);

    TestHttpHandler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::vector<TestHttpRequest> m_received;
};

// `openssl s_server -www` on 127.0.0.1 with a self-signed certificate for "127.0.0.1". Port 0
// when it could not start. Stopped (the process this object started) on destruction.
class TlsTestServer
{
public:
    TlsTestServer();
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;

private:
    TempFolder m_folder;
    int m_pid = -1;
    int m_port = 0;
    int m_output = -1; // the server's standard output
};
