// The HTTP client: libcurl's multi interface, stepped from the main thread. Every callback of
// libcurl runs inside Host_HttpPoll, so the reports to the runtime happen on the main thread.
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/IO/HttpRequests.h"
#include "Linux_Runner/Host/Host.h"

namespace
{
constexpr const char* kUnknownError = "unknown error";
constexpr long kMaxRedirects = 10;

// Uses the steady clock, so setting the system time does not disturb the stall checks. The value
// is good for differences only.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Holds the state of one request or download. libcurl keeps raw pointers to this object and to its
// body, headers and error buffer, so it must stay at one address and outlive its easy handle.
struct Transfer
{
    int32_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body; // the request body, alive for the transfer
    bool progress = false;
    std::string received;
    std::string headerText; // "Name: value\r\n" of the latest response
    int64_t lastActivity = 0;
    curl_off_t lastDown = 0, lastUp = 0;
    std::string failure; // set when the client itself ended the transfer
    // Set when the easy handle never joined s_multi: Remove then leaves the multi handle alone,
    // and the next Host_HttpPoll reports the failure.
    bool startFailed = false;
    char error[CURL_ERROR_SIZE] = {};
    // A file download: the reply goes to `file` (the temporary `partPath`), renamed to `path` when
    // complete; `done` is told instead of the runtime.
    FILE* file = nullptr;
    std::string path, partPath;
    int64_t written = 0;
    HostDownloadDone done = nullptr;

    // The easy handle goes first, because it still refers to the header list and the error buffer.
    // A download that never got its final name leaves no temporary file behind.
    ~Transfer()
    {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        DropFile();
    }
    // Closes and removes the temporary file, if any is left.
    void DropFile()
    {
        if (file) std::fclose(file);
        file = nullptr;
        if (!partPath.empty()) unlink(partPath.c_str());
        partPath.clear();
    }
};

CURLM* s_multi = nullptr;
// Held by pointer, so growth of the vector moves no Transfer that libcurl refers to.
std::vector<std::unique_ptr<Transfer>> s_transfers;
HostHttpLimits s_limits;

// Global setup happens once per process, while the multi handle is made again after
// Host_HttpShutdown. The result is null when libcurl cannot create it, and both starters check for
// that.
CURLM* Multi()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (!s_multi) s_multi = curl_multi_init();
    return s_multi;
}

// A download's bytes go to its file, within the download limit.
size_t OnFileBody(Transfer* transfer, const char* data, size_t bytes)
{
    // Checked before writing: with a limit of 1000 and 900 written, a chunk of 200 is refused
    // whole. Returning 0 makes libcurl stop, and Finish reports the text set here.
    if (transfer->written + int64_t(bytes) > s_limits.maxDownloadBytes)
    {
        transfer->failure =
            "the download is larger than " + std::to_string(s_limits.maxDownloadBytes) + " bytes";
        return 0;
    }
    if (std::fwrite(data, 1, bytes, transfer->file) != bytes)
    {
        transfer->failure = "the download could not be written to " + transfer->partPath;
        return 0;
    }
    transfer->written += int64_t(bytes);
    return bytes;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    transfer->lastActivity = NowMs();
    if (transfer->file) return OnFileBody(transfer, data, bytes);
    if (int64_t(transfer->received.size() + bytes) > s_limits.maxReplyBytes)
    {
        transfer->failure = "the reply is larger than " + std::to_string(s_limits.maxReplyBytes) + " bytes";
        return 0; // libcurl ends the transfer with a write error
    }
    transfer->received.append(data, bytes);
    if (transfer->progress)
    {
        // Stays -1 when the server announces no length. The runtime is given this chunk's size,
        // not the running total.
        curl_off_t length = -1;
        curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        httpReceived(transfer->id, int64_t(bytes), int64_t(length));
    }
    return bytes;
}

// Keeps the headers of the final response only: each status line starts a new response
// (interim responses, redirects), and what came before it is dropped.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    transfer->lastActivity = NowMs();
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // For a download the file is emptied as well. The flush comes first, so that buffered bytes
    // cannot land after the cut; the seek is needed because ftruncate leaves the position where it
    // was, and the next write would start behind a gap of zeros.
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        transfer->headerText.clear();
        transfer->received.clear();
        // A redirect's body is not the download's.
        if (transfer->file && transfer->written > 0 &&
            (std::fflush(transfer->file) != 0 || ftruncate(fileno(transfer->file), 0) != 0 ||
             std::fseek(transfer->file, 0, SEEK_SET) != 0))
        {
            transfer->failure = "the download could not be written to " + transfer->partPath;
            return 0;
        }
        transfer->written = 0;
        return bytes;
    }
    const size_t colon = line.find(':');
    // The blank line that ends the headers has no colon. Skipped lines still return their full
    // size, since any other count makes libcurl abort the transfer.
    if (colon == std::string::npos || colon == 0) return bytes;
    size_t value = colon + 1;
    while (value < line.size() && (line[value] == ' ' || line[value] == '\t'))
        ++value;
    size_t end = line.size();
    while (end > value && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    transfer->headerText += line.substr(0, colon) + ": " + line.substr(value, end - value) + "\r\n";
    return bytes;
}

// A nonzero return makes libcurl abort the transfer. Uploaded bytes count as activity too, so a
// long upload is not taken for a stall.
int OnProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
{
    auto* transfer = static_cast<Transfer*>(user);
    const int64_t now = NowMs();
    if (down != transfer->lastDown || up != transfer->lastUp)
    {
        transfer->lastDown = down;
        transfer->lastUp = up;
        transfer->lastActivity = now;
    }
    if (now - transfer->lastActivity < s_limits.stallTimeoutMs) return 0;
    transfer->failure = "no data for " + std::to_string(s_limits.stallTimeoutMs) + " ms";
    return 1;
}

// Must run before the handle joins s_multi, and after a download's file is open, because `file`
// selects the size limit. The result depends on the URL and the two protocol settings: without the
// latter a redirect could lead to a scheme other than http or https.
bool Configure(Transfer& transfer, const HttpClientRequest& request)
{
    CURL* easy = transfer.easy;
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(s_limits.connectTimeoutMs));
    // Ends a transfer whose announced size is too large before its body arrives; the counting in
    // OnBody and OnFileBody covers replies that announce none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     curl_off_t(transfer.file ? s_limits.maxDownloadBytes : s_limits.maxReplyBytes));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);

    const std::string& method = request.method;
    // A GET with a body takes the custom request word, because CURLOPT_POSTFIELDS below would
    // otherwise send it as a POST.
    if (method == "GET" && !request.hasBody)
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    else if (method != "POST")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    // The custom word changes only the text sent; without this option libcurl would wait for a
    // body that a HEAD reply does not carry.
    if (method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (request.hasBody)
    {
        // CURLOPT_POSTFIELDS keeps the pointer without copying, so the transfer holds its own
        // copy. The explicit size allows zero bytes inside the body.
        transfer.body = request.body;
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.body.data());
    }

    // The body goes at once: no wait for an interim "100 Continue".
    transfer.headers = curl_slist_append(transfer.headers, "Expect:");
    for (const auto& [name, value] : request.headers)
    {
        // "Name:" alone would remove a header; "Name;" sends it empty.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        transfer.headers = curl_slist_append(transfer.headers, line.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
    return ok;
}

// Gives the URL reached after any redirects. The text belongs to the easy handle, hence the copy.
std::string EffectiveUrl(const Transfer& transfer)
{
    char* url = nullptr;
    if (transfer.easy) curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &url);
    return url ? url : "";
}

// A download ends: its file renamed into place, or removed, and its owner told.
void FinishDownload(Transfer& transfer, std::string failure)
{
    if (failure.empty())
    {
        // libcurl counts a 404 as a completed transfer, so the status is checked here; otherwise
        // the error page would be renamed into place as the download.
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status > 299) failure = "HTTP status " + std::to_string(status);
    }
    if (failure.empty())
    {
        FILE* file = transfer.file;
        // Cleared before the close, so DropFile cannot close it a second time. The close itself is
        // tested because it writes out what is still buffered.
        transfer.file = nullptr;
        if (std::fclose(file) != 0)
            failure = "the download could not be written to " + transfer.partPath;
        else if (std::rename(transfer.partPath.c_str(), transfer.path.c_str()) != 0)
            failure = "the download could not be renamed to " + transfer.path;
        else
            transfer.partPath.clear(); // it is the file now
    }
    transfer.DropFile();
    // The owner is told last, when the file has its final name or is gone. Null means success; the
    // failure text lives only for the duration of the call.
    transfer.done(transfer.id, failure.empty() ? nullptr : failure.c_str());
}

// The reason must not be empty: FinishDownload reads an empty text as success, and a download that
// never started may have no file to close.
void ReportFailure(Transfer& transfer, const std::string& reason)
{
    if (transfer.done)
    {
        FinishDownload(transfer, reason);
        return;
    }
    dbg_csol->Output("Download Error : %s\n", reason.c_str());
    const std::string url = EffectiveUrl(transfer);
    // The runtime gets a fixed text with status 0 and no headers; the real reason goes to the
    // console only.
    httpResult(kUnknownError, 0, "", transfer.id, int32_t(std::strlen(kUnknownError)), url.c_str());
}

// The client's own failure text goes before libcurl's, which would merely say that a callback
// stopped the transfer. For a plain request an HTTP error status is no failure: the runtime gets
// the 404 with its body.
void Finish(Transfer& transfer, CURLcode result)
{
    if (result != CURLE_OK || !transfer.failure.empty())
    {
        std::string reason = transfer.failure;
        if (reason.empty()) reason = transfer.error[0] ? transfer.error : curl_easy_strerror(result);
        ReportFailure(transfer, reason);
        return;
    }
    if (transfer.done)
    {
        FinishDownload(transfer, "");
        return;
    }
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    const std::string url = EffectiveUrl(transfer);
    httpResult(transfer.received.data(), int32_t(status), transfer.headerText.c_str(), transfer.id,
               int32_t(transfer.received.size()), url.c_str());
}

// Takes the transfer out of the client; the caller reports it or not.
std::unique_ptr<Transfer> Remove(size_t index)
{
    std::unique_ptr<Transfer> transfer = std::move(s_transfers[index]);
    s_transfers.erase(s_transfers.begin() + std::ptrdiff_t(index));
    // libcurl wants a handle taken off the multi handle before curl_easy_cleanup, which follows
    // when the caller lets go of the transfer. One that failed to start was never added.
    if (transfer->easy && !transfer->startFailed) curl_multi_remove_handle(s_multi, transfer->easy);
    return transfer;
}
} // namespace

// A reply limit of 5000000000 becomes 2147483647 and a negative one 0. The stall and byte-count
// checks use new limits at once, even for running transfers; the connect timeout and the
// announced-size limit stay as Configure set them.
void Host_HttpSetLimits(const HostHttpLimits& limits)
{
    s_limits = limits;
    // Reply lengths travel as 32-bit counts.
    s_limits.maxReplyBytes = std::clamp<int64_t>(limits.maxReplyBytes, 0, INT32_MAX);
    s_limits.maxDownloadBytes = std::max<int64_t>(limits.maxDownloadBytes, 0);
}

HostHttpLimits Host_HttpGetLimits()
{
    return s_limits;
}

// A failed start is only marked here and reported by the next Host_HttpPoll, so the runtime does
// not get the result from inside its own call.
void Host_HttpStart(const HttpClientRequest& request)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->id = request.id;
    transfer->progress = request.progress;
    transfer->lastActivity = NowMs();
    CURLM* multi = Multi();
    transfer->easy = multi ? curl_easy_init() : nullptr;
    if (!transfer->easy || !Configure(*transfer, request) ||
        curl_multi_add_handle(multi, transfer->easy) != CURLM_OK)
    {
        transfer->startFailed = true;
        transfer->failure = "the request could not be started";
    }
    s_transfers.push_back(std::move(transfer));
}

// `done` is what marks the transfer as a download when it ends, so it must not be null. A failed
// start still returns an id, and `done` hears of it on the next poll. Ids run -1, -2, -3.
int32_t Host_HttpDownload(const char* url, const char* path, HostDownloadDone done)
{
    static int32_t s_lastDownloadId = 0;
    auto transfer = std::make_unique<Transfer>();
    transfer->id = --s_lastDownloadId;
    transfer->done = done;
    transfer->path = path ? path : "";
    transfer->lastActivity = NowMs();
    // mkstemp replaces the six X in place, giving for example a.zip.part-k3X9ab. The file lies in
    // the target's directory, so the final rename does not have to move it to another directory.
    std::string part = transfer->path + ".part-XXXXXX";
    const int descriptor = path ? mkstemp(part.data()) : -1;
    if (descriptor >= 0)
    {
        transfer->partPath = part;
        transfer->file = fdopen(descriptor, "wb");
        // No FILE took over the descriptor, so it is closed here; partPath is already set, and the
        // destructor removes the file.
        if (!transfer->file) close(descriptor);
    }
    HttpClientRequest request;
    request.id = transfer->id;
    request.url = url ? url : "";
    request.method = "GET";
    CURLM* multi = Multi();
    transfer->easy = multi && transfer->file ? curl_easy_init() : nullptr;
    if (!transfer->file)
    {
        transfer->startFailed = true;
        transfer->failure = "the download's file could not be made beside " + transfer->path;
    }
    else if (!transfer->easy || !Configure(*transfer, request) ||
             curl_multi_add_handle(multi, transfer->easy) != CURLM_OK)
    {
        transfer->startFailed = true;
        transfer->failure = "the request could not be started";
    }
    const int32_t id = transfer->id;
    s_transfers.push_back(std::move(transfer));
    return id;
}

// Returns false, with both outputs untouched, for an unknown id, an ordinary request, a download
// without an open file or one that has ended. The total is -1 while the length is unknown.
bool Host_HttpDownloadProgress(int32_t id, int64_t* received, int64_t* total)
{
    for (const std::unique_ptr<Transfer>& transfer : s_transfers)
    {
        if (transfer->id != id || !transfer->file) continue;
        curl_off_t length = -1;
        if (transfer->easy) curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        *received = transfer->written;
        *total = int64_t(length);
        return true;
    }
    return false;
}

void Host_HttpCancel(int32_t id)
{
    // After a removal the index stays put, because the next entry slides into its place. Dropping
    // Remove's result destroys the transfer without a report, along with its temporary file.
    for (size_t i = 0; i < s_transfers.size();)
    {
        if (s_transfers[i]->id == id)
            Remove(i);
        else
            ++i;
    }
}

// Needs regular calls, since transfers advance only in here: failed starts are reported, libcurl
// works, finished transfers are reported, then silent ones are ended. Each transfer leaves the
// list before its report, so a callback that starts another request finds the list in order.
void Host_HttpPoll()
{
    if (s_transfers.empty()) return;
    // Transfers that never started are reported first, as failures.
    for (size_t i = 0; i < s_transfers.size();)
    {
        if (!s_transfers[i]->startFailed)
        {
            ++i;
            continue;
        }
        const std::unique_ptr<Transfer> transfer = Remove(i);
        ReportFailure(*transfer, transfer->failure);
    }
    int running = 0;
    curl_multi_perform(s_multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(s_multi, &left))
    {
        if (message->msg != CURLMSG_DONE) continue;
        for (size_t i = 0; i < s_transfers.size(); ++i)
        {
            if (s_transfers[i]->easy != message->easy_handle) continue;
            // Copied first: Remove calls curl_multi_remove_handle, after which the message is no
            // longer valid.
            const CURLcode result = message->data.result;
            const std::unique_ptr<Transfer> transfer = Remove(i);
            Finish(*transfer, result);
            break;
        }
    }
    // A silent peer: libcurl only calls the progress check while it works on the transfer.
    const int64_t now = NowMs();
    for (size_t i = 0; i < s_transfers.size();)
    {
        // Same limit as in OnProgress: with 30000 ms and the last activity at 1000, the transfer
        // stays at 30999 and is ended at 31000.
        if (now - s_transfers[i]->lastActivity < s_limits.stallTimeoutMs)
        {
            ++i;
            continue;
        }
        const std::unique_ptr<Transfer> transfer = Remove(i);
        ReportFailure(*transfer, "no data for " + std::to_string(s_limits.stallTimeoutMs) + " ms");
    }
}

// Includes transfers whose failed start still waits to be reported, so polling must go on until
// this is 0 for each result to arrive.
int Host_HttpActive()
{
    return int(s_transfers.size());
}

// Drops all transfers unreported. Their handles leave the multi handle before its cleanup, and the
// null lets Multi() make a new one on the next start.
void Host_HttpShutdown()
{
    while (!s_transfers.empty())
        Remove(s_transfers.size() - 1);
    if (s_multi) curl_multi_cleanup(s_multi);
    s_multi = nullptr;
}
