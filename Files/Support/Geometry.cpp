#include "Files/Support/Geometry.h"

bool Point_In_Triangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3)
{
    const float ex = x3 - x1, ey = y3 - y1;
    const float fx = x2 - x1, fy = y2 - y1;
    const float qx = px - x1, qy = py - y1;
    const float ee = ex * ex + ey * ey;
    const float ef = ex * fx + ey * fy;
    const float eq = ex * qx + ey * qy;
    const float ff = fx * fx + fy * fy;
    const float fq = fx * qx + fy * qy;
    // A triangle of no area makes the reciprocal infinite and u or w not a number or infinite,
    // which every comparison below refuses.
    const float r = 1.0f / (ee * ff - ef * ef);
    const float u = (ff * eq - ef * fq) * r;
    const float w = (ee * fq - ef * eq) * r;
    return u >= 0 && w >= 0 && u + w < 1;
}
