#pragma once
// Plane geometry shared by the geometry built-ins and the sprite collision code. Single
// precision throughout, so every caller gets the same answer for the same floats.

// Whether (px, py) lies in the triangle of corners 1, 2 and 3, by the point's shares u of the
// edge 1->3 and w of the edge 1->2: inside when u >= 0, w >= 0 and u + w < 1. Points on the two
// edges meeting at corner 1 are inside (corners 2 and 3 excepted); points on the edge from 2 to 3
// are not; a triangle of no area holds no point.
bool Point_In_Triangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
