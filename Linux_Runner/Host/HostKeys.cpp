// The keyboard's USB HID usages (SDL's scancodes are the same numbers) to the key's position code
// on a US keyboard, shared by every window backend.
#include <algorithm>
#include <iterator>

#include "Linux_Runner/Host/Host.h"

namespace
{
struct KeyPosition
{
    int32_t usage, position;
};

// Usage and position, in usage order.
constexpr KeyPosition kKeyPositions[] = {
    {0x04, 0},   {0x05, 11},  {0x06, 8},   {0x07, 2},   {0x08, 14},  {0x09, 3},   {0x0A, 5},  // a-g
    {0x0B, 4},   {0x0C, 34},  {0x0D, 38},  {0x0E, 40},  {0x0F, 37},  {0x10, 46},  {0x11, 45}, // h-n
    {0x12, 31},  {0x13, 35},  {0x14, 12},  {0x15, 15},  {0x16, 1},   {0x17, 17},  {0x18, 32}, // o-u
    {0x19, 9},   {0x1A, 13},  {0x1B, 7},   {0x1C, 16},  {0x1D, 6},                            // v-z
    {0x1E, 18},  {0x1F, 19},  {0x20, 20},  {0x21, 21},  {0x22, 23},  {0x23, 22},  {0x24, 26}, // 1-7
    {0x25, 28},  {0x26, 25},  {0x27, 29},                                                     // 8, 9, 0
    {0x28, 36},  {0x29, 53},  {0x2A, 51},  {0x2B, 48},  {0x2C, 49}, // return, escape, backspace, tab, space
    {0x2D, 27},  {0x2E, 24},  {0x2F, 33},  {0x30, 30},  {0x31, 42}, // - = [ ] backslash
    {0x32, 42},  {0x33, 41},  {0x34, 39},  {0x35, 50},  {0x36, 43}, // ISO hash (the backslash key) ; ' ` ,
    {0x37, 47},  {0x38, 44},                                        // . /
    {0x3A, 122}, {0x3B, 120}, {0x3C, 99},  {0x3D, 118}, {0x3E, 96},  {0x3F, 97},  // F1-F6
    {0x40, 98},  {0x41, 100}, {0x42, 101}, {0x43, 109}, {0x44, 103}, {0x45, 111}, // F7-F12
    {0x49, 114}, {0x4A, 115}, {0x4B, 116}, {0x4C, 117}, {0x4D, 119}, {0x4E, 121}, // insert .. page down
    {0x4F, 124}, {0x50, 123}, {0x51, 125}, {0x52, 126},                           // right, left, down, up
    {0x54, 75},  {0x55, 67},  {0x56, 78},  {0x57, 69},  {0x58, 76},               // keypad / * - + enter
    {0x59, 83},  {0x5A, 84},  {0x5B, 85},  {0x5C, 86},  {0x5D, 87},               // keypad 1-5
    {0x5E, 88},  {0x5F, 89},  {0x60, 91},  {0x61, 92},  {0x62, 82},  {0x63, 65},  // keypad 6-9, 0, .
    {0x64, 10},                                                                   // ISO key beside left shift
    {0xE0, 59},  {0xE1, 56},  {0xE2, 58},  {0xE3, 55}, // left control, shift, alt, GUI
    {0xE4, 62},  {0xE5, 60},  {0xE6, 61},  {0xE7, 54}, // right control, shift, alt, GUI
};
} // namespace

int32_t Host_KeyUsage(int32_t position)
{
    for (const KeyPosition& row : kKeyPositions)
        if (row.position == position) return row.usage;
    return -1;
}

int32_t Host_KeyPosition(int32_t usage)
{
    const auto* found =
        std::lower_bound(std::begin(kKeyPositions), std::end(kKeyPositions), usage,
                         [](const KeyPosition& row, int32_t value) { return row.usage < value; });
    return found != std::end(kKeyPositions) && found->usage == usage ? found->position : -1;
}
