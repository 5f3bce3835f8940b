#include "Files/Graphics/Graphics_Grab.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Batch.h"

void Graphics::DrawQuad(Texture* texture, float x1, float y1, float x2, float y2, float tu1, float tv1,
                        float tu2, float tv2, uint32_t colour)
{
    auto* v = static_cast<SVertex*>(AllocVerts(ePrim_TriangleList, texture, kVertexFormatTextured, 6));
    if (!v) return;
    v[0] = SVertex{x1, y1, 0, colour, tu1, tv1};
    v[1] = SVertex{x2, y1, 0, colour, tu2, tv1};
    v[2] = SVertex{x2, y2, 0, colour, tu2, tv2};
    v[3] = SVertex{x2, y2, 0, colour, tu2, tv2};
    v[4] = SVertex{x1, y2, 0, colour, tu1, tv2};
    v[5] = SVertex{x1, y1, 0, colour, tu1, tv1};
}

bool WritePNG32(const char* name, const uint8_t*, int32_t, int32_t)
{
    dbg_csol->Output("WritePNG32: no image writer, \"%s\" not written\n", name ? name : "");
    return false;
}
