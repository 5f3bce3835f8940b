#pragma once
// The GL layer as the rest of the runtime sees it, without any GL header: whether a context is
// current, forgetting the layer's shadow of GL state, and a trace of the GL calls the layer makes.
//
// Every GL call of the runtime goes through Files/Graphics_API. The layer keeps a shadow of the
// state it sets (capabilities, blend, depth, stencil, masks, viewport, scissor, program, bound
// buffer, attribute arrays) and skips a call that would set what is already set. Without a
// current context the layer makes no GL call at all: the renderer then runs as its null backend
// (batches are counted and dropped, reads give nothing, no program is built, nothing printed).
// Main thread only.

// Whoever makes a GL context current on the main thread says so (the test fixture, the shell's
// window); false again before the context goes. Either way the shadow is forgotten.
void GL_SetContextCurrent(bool current);
bool GL_HasContext();

// The context's vendor, renderer and version strings; "" without a current context.
enum class GLInfoString
{
    Vendor,
    Renderer,
    Version,
};
const char* GL_InfoString(GLInfoString which);

// Forgets the shadow: the next call of each kind reaches GL whatever it sets. Needed after
// anything outside the layer changed GL state.
void GL_ForgetState();

// While off, every draw and clear is cut to an empty scissor box: the runtime makes all its GL
// calls as before, but no pixel is written (a software rasterizer then has nothing to shade). For
// a host whose frames nobody sees, such as the game scenarios' twin between the frames it shoots.
// The scissor state the runtime sets is kept and given to GL again once pixels are back on.
void GL_SetPixelsOff(bool off);

// Told the name of every GL call the layer makes ("glEnable", "glBlendFuncSeparate", ...) and
// of none it skips. Null: nobody is told.
struct GLTraceHooks
{
    void (*call)(const char* name) = nullptr;
};
extern GLTraceHooks g_GLTrace;
// No observer.
GLTraceHooks GL_DefaultTraceHooks();
