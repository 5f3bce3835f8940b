#pragma once
// The recording null renderer for tests: counts what the renderer's frame-level calls were asked
// (frame starts and finishes, presents, resets, the cursor) through the
// renderer's observer hooks, and hands each call on to a test's trace. Linking this file installs
// its observer (g_GraphicsObserver) when the program starts. Main thread only.
#include <cstdint>

// What the renderer was asked to do since the last reset of the record.
struct NullRendererRecord
{
    int32_t frameStarts = 0;
    int32_t frameFinishes = 0;
    int32_t framesPresented = 0;
    bool lastPresent = false;
    int32_t resets = 0;
    int32_t partialResets = 0;
    int32_t cursor = 0;
    int32_t syncInterval = 0; // the swap interval of the last presented frame
    // Told of every call by name with its value (present flag, cursor, ...); null: nothing.
    void (*trace)(const char* call, int32_t value) = nullptr;
};
extern NullRendererRecord g_NullRenderer;

// The observer that records into g_NullRenderer (installed at start; a test that replaced the
// observer puts this back).
void NullRenderer_Observe(const char* call, int32_t value);
