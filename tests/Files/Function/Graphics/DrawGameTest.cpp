// A packed game on the EGL context whose compiled events draw as the game's own do: the Draw event
// through the sprite and text entries and the gate, the Draw GUI Begin event as the player's bars
// (make_color_rgb, merge_color, draw_rectangle_color, draw_line_width_color). After a few frames
// of the real frame loop the window shows each at its place and the bars in their merged colours.
#include "DrawWorld.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Instance/Instance_Class.h"

namespace
{
const char* const kGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "code": ["draw", "gui"],
  "sprites": [{"name": "spr_three", "frames": ["f0.png", "f1.png", "f2.png"]},
              {"name": "spr_white", "frames": ["white.png"]}],
  "objects": [{"name": "oPlayer", "sprite": "spr_three",
               "events": [{"type": "draw", "subtype": 0, "code": "draw"},
                          {"type": "draw", "subtype": 74, "code": "gui"}]}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0,
             "instances": [{"object": "oPlayer", "x": 10, "y": 10, "id": 100001}],
             "layers": [{"name": "I", "type": "instances", "instances": [100001]}]}]
})";

constexpr int32_t kGameThree = 0, kGameWhite = 1;

void DrawEvent(CInstance* self, CInstance*)
{
    self->m_ImageSpeed = 0;
    self->m_ImageIndex = 1.6f;
    QXKSC_draw_self(self);                           // frame 1 at (10, 10)
    QXKSC_draw_sprite(self, kGameThree, -1, 40, 10); // the image index truncated: frame 1
    Gate(self, "draw_sprite_stretched", {Real(kGameWhite), Real(0), Real(70), Real(10), Real(16), Real(8)});
    QXKSC_draw_set_font(0); // no font in the file: the default font
    QXKSC_draw_set_halign(1);
    Gate(self, "draw_text", {Real(160), Real(100), Str("HI")});
    QXKSC_draw_set_halign(0);
}

// Thirst and stamina bars in their full colours merged 70 % towards black, with a white rule
// above them.
void GuiBegin(CInstance* self, CInstance*)
{
    const double thirst = QXKSC_make_color_rgb(0, 153, 255), stamina = QXKSC_make_color_rgb(0, 94, 255);
    const QXRValue thirstFill = Gate(self, "merge_color", {Real(thirst), Real(0), Real(0.7)});
    const QXRValue staminaFill = Gate(self, "merge_colour", {Real(stamina), Real(0), Real(0.7)});
    const double white = QXKSC_make_color_rgb(255, 255, 255);
    Gate(self, "draw_line_width_color",
         {Real(20), Real(180), Real(120), Real(180), Real(2), Real(white), Real(white)});
    for (const auto& [top, fill] : {std::pair{190.0, thirstFill.val}, std::pair{210.0, staminaFill.val}})
        Gate(self, "draw_rectangle_color",
             {Real(20), Real(top), Real(120), Real(top + 10), Real(fill), Real(fill), Real(fill), Real(fill),
              Real(0)});
}

struct Box
{
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    int32_t Width() const { return right - left + 1; }
    int32_t Height() const { return bottom - top + 1; }
};

// The box of the window pixels of one colour in rows first .. last.
Box PixelsOf(uint32_t colour, int32_t first = 0, int32_t last = 479)
{
    const std::vector<uint32_t> pixels = GLContext_Read(0, 0, 640, 480);
    Box box;
    for (int32_t y = first; y <= last; ++y)
        for (int32_t x = 0; x < 640; ++x)
            if (pixels[size_t(y) * 640 + x] == colour)
            {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}
} // namespace

TEST_F(DrawWorld, CompiledEventsDrawThroughTheEntriesAndTheGate)
{
    const uint32_t frames[3] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i)
        Art("f" + std::to_string(i) + ".png", Picture(8, 8, [&](uint32_t, uint32_t) { return frames[i]; }));
    Art("white.png", Picture(8, 8, [](uint32_t, uint32_t) { return kWhite; }));
    g_traceBodies[0] = DrawEvent;
    g_traceBodies[1] = GuiBegin;
    ASSERT_TRUE(Start(kGame));
    ASSERT_EQ(Frames(3), 3);

    EXPECT_EQ(RoomPixel(13, 13), kGreen);
    EXPECT_EQ(RoomPixel(43, 13), kGreen);
    EXPECT_EQ(RoomPixel(70, 10), kWhite);
    EXPECT_EQ(RoomPixel(85, 17), kWhite);
    EXPECT_EQ(RoomPixel(86, 17), kBlack);

    // The centred text straddles x = 160 (window 320), in the rows of its line.
    const Box text = PixelsOf(kWhite, 190, 240);
    EXPECT_LT(text.left, 320);
    EXPECT_GT(text.right, 320);

    // The bars: thirst 0x4C2E00 (red 0, green 0x2E, blue 0x4C), stamina 0x4C1C00, each a filled
    // 101 × 11 box at the GUI's scale.
    for (const uint32_t fill : {0xFF4C2E00u, 0xFF4C1C00u})
    {
        const Box bar = PixelsOf(fill);
        ASSERT_GT(bar.Width(), 0) << std::hex << fill;
        EXPECT_EQ(bar.Width() * 11, bar.Height() * 101) << std::hex << fill;
    }
    EXPECT_LT(PixelsOf(0xFF4C2E00u).top, PixelsOf(0xFF4C1C00u).top);
}
