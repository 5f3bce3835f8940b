/*
 * Serves HTTP on the loopback interface from threads of the test process, and HTTPS from an
 * openssl child process. The HTTP server has one thread that accepts and one for each connection,
 * which reads a request, records it, asks the handler for a reply and sends it, with pauses,
 * chunks or an early close as the reply demands. The request record and the thread list are shared
 * under one mutex, and an atomic stop flag ends the waits. The TLS server makes a certificate,
 * starts openssl on a free port and learns that port from its output.
 */
#include "support/HttpTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace
{
// No single wait of the server lasts longer than this.
constexpr int kWaitLimitMs = 10000;

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// Waits until `fd` can be read (or written), in slices so a stop is noticed; false on a stop
// or after the limit.
bool WaitFor(int fd, short events, const std::atomic<bool>& stop)
{
    // An interrupted poll uses up a slice too, so the limit is 10000 / 50 = 200 rounds. A hang-up
    // or socket error also counts as ready; the send or recv that follows reports it.
    for (int waited = 0; waited < kWaitLimitMs && !stop; waited += 50)
    {
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, 50);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
    return false;
}

bool SendAll(int fd, const char* bytes, size_t length, const std::atomic<bool>& stop)
{
    while (length > 0)
    {
        if (!WaitFor(fd, POLLOUT, stop)) return false;
        // send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return; the default SIGPIPE would end the whole test
        // process.
        const ssize_t sent = send(fd, bytes, length, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes += sent;
        length -= size_t(sent);
    }
    return true;
}

void Pause(int ms, const std::atomic<bool>& stop)
{
    for (int waited = 0; waited < ms && !stop; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Reads one request; false when the peer closed or sent nothing in time.
bool ReadRequest(int fd, TestHttpRequest& request, const std::atomic<bool>& stop)
{
    std::string data;
    size_t headerEnd = std::string::npos;
    char chunk[4096];
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
    {
        if (!WaitFor(fd, POLLIN, stop)) return false;
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        data.append(chunk, size_t(got));
    }
    const std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t space = first.find(' ');
    request.method = first.substr(0, space);
    // The target lies between the first and the last space: in "GET /a HTTP/1.1" these are at 3
    // and 6, so 6 - 3 - 1 = 2 characters from position 4 give "/a".
    request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
    while (lineEnd != std::string::npos && lineEnd < head.size())
    {
        // head stops before the blank line, so its last header has no line end of its own: find
        // then gives npos, the rest is taken as the line, and the loop ends.
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t value = colon + 1;
        while (value < line.size() && line[value] == ' ')
            ++value;
        request.headers.emplace_back(line.substr(0, colon), line.substr(value));
    }
    // The last recv may have read past the headers, so the body starts with what is already here
    // and only the remainder is awaited below.
    request.body = data.substr(headerEnd + 4);
    const std::string length = request.Header("Content-Length");
    const size_t wanted = length == "<none>" ? 0 : size_t(std::stoul(length));
    while (request.body.size() < wanted)
    {
        if (!WaitFor(fd, POLLIN, stop)) return false;
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        request.body.append(chunk, size_t(got));
    }
    return true;
}

std::string ReasonOf(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

// Runs a program with the given arguments (no shell); its exit status, -1 when it did not run.
int Run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit status and gives -1 as well.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

std::string TestHttpRequest::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (Lower(key) == Lower(name)) return value;
    return "<none>";
}

HttpTestServer::HttpTestServer(TestHttpHandler handler) : m_handler(std::move(handler))
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, so servers running at once do not collide;
    // getsockname reads the choice back.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 16) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    m_port = ntohs(address.sin_port);
    // Started last, once the listener and port are set. After a failed setup there is no such
    // thread, which is why the destructor asks joinable().
    m_acceptor = std::thread([this] { Accept(); });
}

HttpTestServer::~HttpTestServer()
{
    m_stop = true;
    // The acceptor must end first: after that no connection can be added to the list, and nothing
    // polls the listener that is closed at the end.
    if (m_acceptor.joinable()) m_acceptor.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        connections.swap(m_connections);
    }
    // Joined without the lock, because a connection thread may still need the mutex to record its
    // request and would otherwise never finish.
    for (std::thread& connection : connections)
        connection.join();
    if (m_listener >= 0) close(m_listener);
}

std::string HttpTestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<TestHttpRequest> HttpTestServer::Received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void HttpTestServer::Accept()
{
    while (!m_stop)
    {
        pollfd entry{m_listener, POLLIN, 0};
        // The short timeout lets the loop look at m_stop about every 50 ms, even when nobody
        // connects.
        if (poll(&entry, 1, 50) <= 0) continue;
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.emplace_back([this, connection] { Serve(connection); });
    }
}

void HttpTestServer::Serve(int connection)
{
    TestHttpRequest request;
    if (ReadRequest(connection, request, m_stop))
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded before the handler runs, so a client that has its reply can count on
            // finding the request in Received().
            m_received.push_back(request);
        }
        // Called on the connection's thread without the mutex: requests on several connections can
        // run the handler at the same time, so it must guard any state it shares.
        const TestHttpReply reply = m_handler(request);
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonOf(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        // An announced length overrides the real one, so a reply can promise 20 bytes, send 10 and
        // close. Chunked replies carry no length.
        if (reply.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else
            head += "Content-Length: " +
                    std::to_string(reply.announcedLength >= 0 ? uint64_t(reply.announcedLength)
                                                              : reply.body.size()) +
                    "\r\n";
        head += "Connection: close\r\n\r\n";
        bool open = SendAll(connection, head.data(), head.size(), m_stop);
        const size_t sent = std::min(reply.body.size(), reply.closeAfter);
        // A plain body goes out in one step unless a pause splits it. The minimum of 1 keeps the
        // loop moving when the chunk size is 0.
        const size_t step = reply.chunked ? std::max<size_t>(reply.chunkSize, 1) : std::max<size_t>(sent, 1);
        bool paused = reply.pauseMs <= 0;
        for (size_t at = 0; open && at < sent;)
        {
            if (!paused && at >= reply.pauseAt)
            {
                Pause(reply.pauseMs, m_stop);
                paused = true;
            }
            size_t count = std::min(step, sent - at);
            // Cuts the piece so that the pause falls exactly at pauseAt: with 10 bytes, chunks of
            // 4 and pauseAt 6, the pieces are 4, 2, pause, 4. The count cannot be 0 here, as
            // reaching pauseAt has already set paused; a chunk of size 0 would end the body.
            if (!paused) count = std::min(count, reply.pauseAt - at);
            if (reply.chunked)
            {
                char size[32];
                std::snprintf(size, sizeof size, "%zx\r\n", count);
                open = SendAll(connection, size, std::strlen(size), m_stop);
            }
            open = open && SendAll(connection, reply.body.data() + at, count, m_stop);
            if (reply.chunked) open = open && SendAll(connection, "\r\n", 2, m_stop);
            at += count;
        }
        // Reached with paused still false when pauseAt is not below the number of bytes sent: the
        // pause then comes after the body, before the closing chunk or the close.
        if (open && !paused) Pause(reply.pauseMs, m_stop);
        // The closing chunk is sent only for a complete body, so a client can tell a reply cut
        // short by closeAfter from a finished one.
        if (open && reply.chunked && sent == reply.body.size()) SendAll(connection, "0\r\n\r\n", 5, m_stop);
    }
    shutdown(connection, SHUT_RDWR);
    close(connection);
}

TlsTestServer::TlsTestServer()
{
    const std::string key = m_folder / "key.pem", certificate = m_folder / "certificate.pem";
    // The key is left unencrypted (-nodes) so that the server can load it without a passphrase.
    // The address is also a subjectAltName, since clients check an IP host against that entry.
    if (Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", key, "-out", certificate, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
             "subjectAltName=IP:127.0.0.1"}) != 0)
        return;
    int out[2];
    // Close-on-exec keeps the pipe's own ends out of the child; the copy made by dup2 as its
    // standard output does not inherit the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::vector<std::string> arguments = {"openssl",   "s_server", "-accept", "127.0.0.1:0", "-cert",
                                                certificate, "-key",     key,       "-www"};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy closed, the child holds the writing end, so read returns 0 if it exits early
    // instead of leaving the loop below to wait out its limit.
    close(out[1]);
    if (failed)
    {
        close(out[0]);
        return;
    }
    m_pid = pid;
    // "ACCEPT 127.0.0.1:<port>" names the port the kernel chose.
    std::string text;
    const std::atomic<bool> never{false};
    char chunk[256];
    // Waits for the line end after "ACCEPT", not just the word, because a read may stop in the
    // middle of the port number.
    while (text.find('\n', text.find("ACCEPT")) == std::string::npos && WaitFor(out[0], POLLIN, never))
    {
        const ssize_t got = read(out[0], chunk, sizeof chunk);
        if (got <= 0) break;
        text.append(chunk, size_t(got));
    }
    // Kept open: the server may log more, and a closed pipe would end it.
    m_output = out[0];
    const size_t at = text.find("ACCEPT 127.0.0.1:");
    if (at != std::string::npos) m_port = std::atoi(text.c_str() + at + 17);
}

TlsTestServer::~TlsTestServer()
{
    // The guard matters because kill with 0 or -1 would signal a whole group of processes instead
    // of one child.
    if (m_pid > 0)
    {
        kill(m_pid, SIGTERM);
        // Reaps the child so no zombie stays behind, and makes sure it has ended before its output
        // pipe is closed.
        waitpid(m_pid, nullptr, 0);
    }
    if (m_output >= 0) close(m_output);
}

std::string TlsTestServer::Url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}
