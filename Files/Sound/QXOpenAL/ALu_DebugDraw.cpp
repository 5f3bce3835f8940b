// The audio debug overlay: one row per source that is playing, paused or stopped, with its
// queue drawn as boxes and the play position marked in the box of the current buffer.
#include <cstdint>

#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/QXOpenAL/ALC_Context.h"
#include "Files/Sound/QXOpenAL/ALu_Mix.h"

namespace
{
constexpr uint32_t kOutline = 0x0FF00000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kMarker = 0xFFFF0000u;
constexpr float kTop = 100;
constexpr float kLeft = 10;
constexpr float kBoxWidth = 100;
// Leaves a gap of 5 between boxes that are 100 wide.
constexpr float kBoxStep = 105;

// The row colour of a source's state; 0 for a state that draws no row.
uint32_t RowColour(int32_t state)
{
    switch (state)
    {
    case AL_PLAYING:
        return 0xFFFFFFFFu;
    case AL_PAUSED:
        return 0xFF00FFFFu;
    case AL_STOPPED:
        return 0xFF0000FFu;
    default:
        return 0;
    }
}

// The engine plays a voice on this source (voice i plays on source name i + 1).
bool Claimed(const ALsource& source)
{
    // Name 0 would wrap round to the largest index; the test for a name above 0 keeps it out.
    const size_t index = size_t(source.name) - 1;
    return source.name > 0 && index < g_PlayingSounds.size() && g_PlayingSounds[index] &&
           g_PlayingSounds[index]->m_active;
}

// Prints the columns from left to right, moving x by the measured text widths, then draws one box
// for each queued buffer.
void DrawRow(const ALsource& source, float y, uint32_t colour, float w3, float w5, float w8, float height)
{
    // Without an active voice the row shows -1 and "none", even if the source has a current
    // buffer.
    const bool named = Claimed(source) && source.current;
    float x = kLeft;
    GraphicsPerf::oprintf(x, y, kOutline, colour, "%d", int32_t(source.name));
    x += w3;
    GraphicsPerf::oprintf(x, y, kOutline, colour, "%d", named ? int32_t(source.current->name) : -1);
    x += w3;
    GraphicsPerf::oprintf(x, y, kOutline, colour, "%d", source.buffersProcessed);
    x += w3;
    GraphicsPerf::oprintf(x, y, kOutline, colour, "%d", source.buffersQueued);
    x += w3;
    // The gain is printed as an integer in 1/65536 units, so 0.5 shows as 32768.
    GraphicsPerf::oprintf(x, y, kOutline, colour, "%d", int32_t(source.appliedGain * 65536.0f));
    x += w5;
    const char* debugName = !named ? "none" : source.current->debugName ? source.current->debugName : "test";
    GraphicsPerf::oprintf(x, y, kOutline, colour, "%-10s", debugName);
    x += 2 * w8;
    GraphicsPerf::oprintf(x, y, kOutline, colour, "%08x", source.samplePosition);
    x += w8;
    for (const ALbuffer* buffer = source.queueHead; buffer; buffer = buffer->queueNext, x += kBoxStep)
    {
        GraphicsPerf::RenderRectangle(x, y, kBoxWidth, height, colour);
        GraphicsPerf::oprintf(x + 40, y, 0, kMarker, "%d", int32_t(buffer->name));
        // The frame count test avoids a division by zero. Frame 11025 of 44100 puts the marker 25
        // into the box. A current buffer that is not in the queue has no box and so no marker.
        if (buffer == source.current && buffer->frameCount > 0)
            GraphicsPerf::RenderRectangle(x + float(source.samplePosition) * kBoxWidth /
                                                  float(buffer->frameCount),
                                          y, 1, height, kMarker);
    }
}
} // namespace

void QXAudioDrawDebug()
{
    const float height = float(GraphicsPerf::ms_heightFont);
    // Column widths come from the font itself, so the columns follow a change of font size.
    const float w3 = float(GraphicsPerf::strwidth("MMM", 3));
    const float w5 = float(GraphicsPerf::strwidth("MMMMM", 5));
    const float w8 = float(GraphicsPerf::strwidth("MMMMMMMM", 8));
    // Held while drawing, as the source list and the queues must not change during the walk.
    ALC_ContextLock hold;
    if (!hold.context) return;
    GraphicsPerf::oprintf(kLeft, kTop, kOutline, kWhite, "Audio Debug!");
    GraphicsPerf::oprintf(kLeft, kTop + height, kOutline, kWhite, "Active Sources");
    float y = kTop + 2 * height;
    for (const ALsource* source = hold.context->sourceHead; source; source = source->next)
    {
        const uint32_t colour = RowColour(source->state);
        // Skipped before y moves on, so a source in another state leaves no empty row.
        if (colour == 0) continue;
        DrawRow(*source, y, colour, w3, w5, w8, height);
        y += height;
    }
}
