// The audio debug overlay on a real context: a row per source that plays, is paused or stopped,
// in that state's colour, its queue as boxes, and the play position marked in the current box.
#include <epoxy/gl.h>

#include <vector>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Sound/QXOpenAL/ALu_Mix.h"
#include "support/GLTest.h"
#include "support/MixerWorld.h"

namespace
{
class AudioOverlay : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        white.Bind();
        wind_regionwidth = 640;
        wind_regionheight = 480;
    }
    void TearDown() override { wind_regionwidth = wind_regionheight = 0; }
    // A source with a queue of two 400-frame buffers, left in `state`.
    ALuint QueuedSource(ALenum state)
    {
        const std::vector<int16_t> samples(400, 1000);
        const ALuint buffers[] = {world.Buffer(AL_FORMAT_MONO16, samples, 48000),
                                  world.Buffer(AL_FORMAT_MONO16, samples, 48000)};
        const ALuint source = world.Source();
        alSourceQueueBuffers(source, 2, buffers);
        if (state != AL_INITIAL) alSourcePlay(source);
        if (state == AL_PAUSED) alSourcePause(source);
        if (state == AL_STOPPED) alSourceStop(source);
        return source;
    }
    void Draw()
    {
        GraphicsPerf::BeginDebugDraw();
        QXAudioDrawDebug();
        GraphicsPerf::EndDebugDraw();
        Graphics::Flush();
    }
    MixerWorld world;
    WhiteTextureOnUnit0 white;
};

TEST_F(AudioOverlay, RowsPerStateWithQueueBoxesAndThePositionMark)
{
    const ALuint initial = QueuedSource(AL_INITIAL);
    const ALuint playing = QueuedSource(AL_PLAYING);
    QueuedSource(AL_PAUSED);
    QueuedSource(AL_STOPPED);
    // A quarter of the way into the playing source's first buffer.
    world.Record(playing)->samplePosition = 100;
    ASSERT_EQ(world.Geti(initial, AL_SOURCE_STATE), AL_INITIAL);
    Draw();

    const int32_t height = GraphicsPerf::ms_heightFont;
    const int32_t boxes = 10 + 4 * GraphicsPerf::strwidth("MMM", 3) + GraphicsPerf::strwidth("MMMMM", 5) +
                          3 * GraphicsPerf::strwidth("MMMMMMMM", 8);
    // The source that never played has no row: playing, paused and stopped follow the headings.
    const struct
    {
        int32_t row;
        uint32_t colour;
    } rows[] = {{0, 0xFFFFFFFFu}, {1, 0xFF00FFFFu}, {2, 0xFF0000FFu}, {3, 0u}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.row);
        const int32_t y = 100 + (2 + row.row) * height + height / 2;
        EXPECT_EQ(GLContext_Pixel(boxes + 10, y), row.colour);       // first box
        EXPECT_EQ(GLContext_Pixel(boxes + 102, y), 0u);              // between the boxes
        EXPECT_EQ(GLContext_Pixel(boxes + 105 + 10, y), row.colour); // second box
        EXPECT_EQ(GLContext_Pixel(boxes + 215, y), 0u);              // past the queue
    }
    // The mark: a line of one pixel in the playing row's current box.
    const int32_t playingRow = 100 + 2 * height + height / 2;
    EXPECT_EQ(GLContext_Pixel(boxes + 25, playingRow), 0xFFFF0000u);
    EXPECT_EQ(GLContext_Pixel(boxes + 24, playingRow), 0xFFFFFFFFu);
    EXPECT_EQ(GLContext_Pixel(boxes + 105 + 25, playingRow), 0xFFFFFFFFu);
}
} // namespace
