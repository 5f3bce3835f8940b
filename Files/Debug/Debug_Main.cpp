// Debug tags, the console capture and the pending error message the debugger collects.
#include "Files/Debug/Debug_Main.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Files/Debug/Debug_Buffer.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Variable/Variable_GameState.h"

// Holds what the debugger collects in batches: tags, console output and one pending error message.
// Tags pass through the replaceable hook table, whose default stores them here, while output and
// the error are stored directly. Writing any of the three to a reply also empties it, so each item
// is delivered once. Only the console capture takes a lock; tags and the error message rely on a
// single thread.
bool g_bRoomSpeedSync = true;
bool g_bWaitForDebuggerConnect = false;

namespace
{
constexpr size_t kTagText = 512;
constexpr size_t kFirstTagCapacity = 64;
constexpr int32_t kCaptureSize = 32768;
// Leaves room for the terminator: text ending exactly at 32766 puts its 0 at index 32766 and moves
// the position to 32767, still inside the buffer. After that even an empty text is dropped.
constexpr size_t kCaptureLimit = 32766;

std::vector<std::pair<int32_t, std::string>> g_tags;
bool g_tagOverflow = false;

std::mutex g_captureLock;
std::vector<char> g_capture; // made on first use
size_t g_capturePos = 0;

std::string g_errorMessage;
bool g_hasErrorMessage = false;

void RecordTag(int32_t kind, const char* text)
{
    if (int32_t(g_tags.size()) >= kDebugMaxTags)
    {
        g_tagOverflow = true;
        return;
    }
    if (g_tags.capacity() == 0) g_tags.reserve(kFirstTagCapacity);
    // Doubles one entry early: with capacity 64, the 64th tag already raises it to 128.
    if (g_tags.size() + 1 >= g_tags.capacity()) g_tags.reserve(g_tags.capacity() * 2);
    g_tags.emplace_back(kind, text);
}
} // namespace

void Debug_AddTag(int32_t kind, const char* format, ...)
{
    char text[kTagText];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The text lives on this stack frame, so a hook that keeps it must copy it, as RecordTag does.
    g_DebuggerHooks.addTag(kind, text);
}

int32_t Debug_TagCount()
{
    return int32_t(g_tags.size());
}

bool Debug_TagOverflow()
{
    return g_tagOverflow;
}

void Debug_WriteTags(DebugWriter& out)
{
    out.U16(uint16_t(g_tags.size()));
    for (const auto& [kind, text] : g_tags)
    {
        out.U16(uint16_t(kind));
        out.String(text.c_str());
    }
    Debug_FreeTags();
}

void Debug_FreeTags()
{
    g_tags.clear();
    g_tagOverflow = false;
}

DebuggerHooks DebuggerHooks::Default()
{
    return {[] { return false; }, RecordTag};
}
DebuggerHooks g_DebuggerHooks = DebuggerHooks::Default();

bool DebuggerIsConnected()
{
    return g_DebuggerHooks.isConnected();
}

void Debug_BufferOutput(const char* text)
{
    if (!text) return;
    std::lock_guard<std::mutex> lock(g_captureLock);
    if (g_capture.empty()) g_capture.assign(size_t(kCaptureSize), '\0');
    const size_t length = std::char_traits<char>::length(text);
    if (g_capturePos + length > kCaptureLimit) return;
    std::copy(text, text + length, g_capture.begin() + ptrdiff_t(g_capturePos));
    g_capturePos += length;
    g_capture[g_capturePos++] = '\0';
}

void Debug_WriteOutput(DebugWriter& out)
{
    std::lock_guard<std::mutex> lock(g_captureLock);
    // The count includes a closing 0 on top of each text's own: "ab" alone gives position 3, count
    // 4 and bytes a, b, 0, 0.
    out.U32(uint32_t(g_capturePos + 1));
    if (g_capturePos > 0) out.Raw(g_capture.data(), g_capturePos);
    out.U8(0);
    // Only the position is reset; the buffer stays allocated for reuse.
    g_capturePos = 0;
}

int32_t Debug_OutputBufferSize()
{
    std::lock_guard<std::mutex> lock(g_captureLock);
    return g_capture.empty() ? 0 : kCaptureSize;
}

void Debug_SetErrorMessage(const char* text)
{
    g_hasErrorMessage = text != nullptr;
    g_errorMessage = text ? text : "";
}

void Debug_WriteErrorMessage(DebugWriter& out)
{
    out.String(g_hasErrorMessage ? g_errorMessage.c_str() : "");
    Debug_SetErrorMessage(nullptr);
}

void Debug_WriteSurfaceIds(DebugWriter& out, bool wanted)
{
    if (!wanted)
    {
        out.U32(0);
        return;
    }
    out.S32(tex_numb);
    if (tex_numb <= 0) return;
    out.S32(g_ApplicationSurface);
    // Ids below the bound may have no surface, so the count is known only after the loop.
    const size_t at = out.Placeholder();
    uint32_t count = 0;
    for (int32_t id = 0; id < g_currSurfID; ++id)
        if (GR_Surface_Exists(id))
        {
            out.U32(uint32_t(id));
            ++count;
        }
    out.Patch(at, count);
}
