#pragma once
// Legacy 3-D models: script-built lists of drawing commands (primitives of eight vertex layouts
// and the six shapes) kept in a table of small integer ids, saved to and loaded from a text
// form in a file or a buffer. Drawing a model replays its commands once per texture argument
// through the primitive builder while a recorder captures the vertices; later draws with that
// texture reuse the recording (triangles in static vertex buffers when the GPU has them) and
// only rewrite the draw-colour vertices when the draw colour changes. Main thread only.
//
//   int32_t m = GR_3DM_Create();
//   GR_3DM_Cylinder(m, -1, -1, 0, 1, 1, 2, 1, 1, true, 24);
//   GR_3DM_Draw(m, x, y, z, -1);       // records, then draws
//   GR_3DM_Draw(m, x, y, z, -1);       // draws the recording
//   GR_3DM_SaveToFile(m, "cyl.d3d");   // "100", "1", "11 ..." in the save area
//
// Every table operation does nothing, or answers false, for an id outside the table or freed.
#include <cstdint>
#include <memory>
#include <vector>

#include "Files/Graphics/Graphics_Batch.h"

struct Texture;

// One command: its kind (0 begin, 1 end, 2-9 vertex layouts, 10 block, 11 cylinder, 12 cone,
// 13 ellipsoid, 14 wall, 15 floor) and ten words, floats except the integer-held colours,
// closed flags and step counts.
struct C3D_ModelEntry
{
    int32_t kind;
    uint32_t words[10];
};

// The recorded geometry of one model for one texture argument, as lists.
class GraphicsRecorder
{
public:
    struct VertexList
    {
        std::vector<SVertexNormal_Float> vertices;
        std::vector<std::unique_ptr<VertexBuffer>> buffers; // triangles only; empty until made
    };

    uint32_t colour = 0;         // draw colour (bit 0 clear) its draw-colour vertices carry; 0 if none
    int64_t texture = -1;        // the texture argument it was made for
    Texture* pTexture = nullptr; // what that argument named then (null: untextured)
    uint64_t textureSerial = 0;  // pTexture's serial, so a new texture at the same address differs
    VertexList triangles, lines, points;

    GraphicsRecorder() = default;
    GraphicsRecorder(const GraphicsRecorder&) = delete;
    GraphicsRecorder& operator=(const GraphicsRecorder&) = delete;

    // Appends a finished primitive, converted to a list: strips and fans to triangles (winding
    // kept), line strips to pairs.
    void AddPrims(int32_t type, int32_t count, const SVertexNormal_Float* vertices);
    // Vertices carrying `colour` take `newColour` (bit 0 cleared); the vertex buffers are remade
    // at the next draw.
    void ChangeColour(uint32_t newColour);
    void DeleteHWBuffers();
    // Draws the recording offset by (x, y, z) in model space, with texture repeat on.
    void Draw(float x, float y, float z);
    // Whether the texture argument still names the texture it was recorded with.
    bool TextureStillValid() const;
};

class C3D_Model
{
public:
    std::vector<C3D_ModelEntry> entries;
    std::vector<std::unique_ptr<GraphicsRecorder>> recorders;

    // Drops every entry and every recording.
    void Clear();
    void AddEntry(int32_t kind, const uint32_t words[10]);
    // The text form. A load replaces the model only with a wholly valid text; on any fault the
    // model is left empty, one debug-console line names the file or buffer and the line, and the
    // answer is false. Files are read from the save area, else the bundle, and written to the
    // save area atomically (a failed save keeps the old file).
    bool LoadFromFile(const char* path);
    bool LoadFromBuffer(int32_t buffer);
    bool SaveToFile(const char* path) const;
    // Writes each line at the buffer's position as a string value, then puts the position back
    // at the start; false when the buffer is missing or refused any line.
    bool SaveToBuffer(int32_t buffer) const;
    void Draw(float x, float y, float z, int64_t texture);
};

// The model table: slot i is model id i (null when freed); g_ModelNumb slots are in use.
extern std::vector<std::unique_ptr<C3D_Model>> g_TheModels;
extern int32_t g_ModelNumb;

int32_t GR_3DM_Create();
// Every recording gives back its vertex buffers (the graphics device is ending); they are made
// again from the kept vertices at the next draw.
void GR_3DM_DeleteAllHWBuffers();
void GR_3DM_Destroy(int32_t index);
void GR_3DM_Clear(int32_t index);
bool GR_3DM_LoadFromFile(int32_t index, const char* path);
bool GR_3DM_LoadFromBuffer(int32_t index, int32_t buffer);
bool GR_3DM_SaveToFile(int32_t index, const char* path);
bool GR_3DM_SaveToBuffer(int32_t index, int32_t buffer);
void GR_3DM_Draw(int32_t index, float x, float y, float z, int64_t texture);
void GR_3DM_Primitive_Begin(int32_t index, int32_t type);
void GR_3DM_Primitive_End(int32_t index);
void GR_3DM_Vertex(int32_t index, float x, float y, float z);
void GR_3DM_Vertex_Color(int32_t index, float x, float y, float z, uint32_t colour, float alpha);
void GR_3DM_Vertex_Texture(int32_t index, float x, float y, float z, float u, float v);
void GR_3DM_Vertex_Texture_Color(int32_t index, float x, float y, float z, float u, float v, uint32_t colour,
                                 float alpha);
void GR_3DM_Vertex_N(int32_t index, float x, float y, float z, float nx, float ny, float nz);
void GR_3DM_Vertex_N_Color(int32_t index, float x, float y, float z, float nx, float ny, float nz,
                           uint32_t colour, float alpha);
void GR_3DM_Vertex_N_Texture(int32_t index, float x, float y, float z, float nx, float ny, float nz, float u,
                             float v);
void GR_3DM_Vertex_N_Texture_Color(int32_t index, float x, float y, float z, float nx, float ny, float nz,
                                   float u, float v, uint32_t colour, float alpha);
void GR_3DM_Block(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float h,
                  float v);
void GR_3DM_Wall(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float h, float v);
void GR_3DM_Floor(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float h,
                  float v);
void GR_3DM_Cylinder(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float h,
                     float v, bool closed, int32_t steps);
void GR_3DM_Cone(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float h, float v,
                 bool closed, int32_t steps);
void GR_3DM_Ellipsoid(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float h,
                      float v, int32_t steps);
