// Screens: buttons with their words, hint boxes with their keys, key boxes, the warning box, the
// letter and notebook pages, the loading picture, the title and the cursors.
#include <algorithm>
#include <cmath>

#include "Tools/GameTools/ArtPainters.h"

using namespace palette;

namespace
{
// A button's look: idle (parchment, dark words), lit under the pointer (wood, light words) or
// greyed (unavailable).
enum class Look
{
    Idle,
    Lit,
    Grey
};

// A state text ends in "*" when lit and "~" when greyed; the rest is the words.
Look LookOf(std::string& text)
{
    if (!text.empty() && text.back() == '*')
    {
        text.pop_back();
        return Look::Lit;
    }
    if (!text.empty() && text.back() == '~')
    {
        text.pop_back();
        return Look::Grey;
    }
    return Look::Idle;
}

Rgba InkOf(Look look)
{
    return look == Look::Lit ? kTextLight : look == Look::Grey ? Hex(0x8A8078) : kInk;
}

// A panel with cut corners filling [x0, x1] × [y0, y1].
void Panel(Canvas& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Look look)
{
    const Rgba fill = look == Look::Lit ? Hex(0x6A4424) : look == Look::Grey ? Hex(0xB8B0A0) : kPaper;
    const Rgba edge = look == Look::Lit ? Hex(0xF0D080) : Hex(0x5A3A1E);
    c.Rect(x0 + 1, y0 + 1, x1, y1, fill);
    c.Frame(x0, y0, x1, y1, edge);
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}})
        c.Put(x, y, Rgba{});
    if (look == Look::Idle) c.Rect(x0 + 1, y1 - 1, x1, y1, Shade(fill, 0.85));
}

// A key cap with its name, its left edge at x, centred on y; returns its width.
int32_t KeyCap(Canvas& c, const ArtFaces& faces, const std::string& key, int32_t x, double y)
{
    const int32_t width = std::max(13, TextFace_Width(faces.button, key) + 6);
    const int32_t top = static_cast<int32_t>(std::lround(y - 7));
    c.Rect(x, top, x + width, top + 14, Hex(0xD8D4CC));
    c.Rect(x, top + 12, x + width, top + 14, Hex(0x8A8680));
    c.Frame(x, top, x + width - 1, top + 13, Hex(0x3A3630));
    c.TextCentred(faces.button, key, x + width / 2.0, y - 1, kInk);
    return width;
}

// Words wrapped to `width`, at most two lines.
std::vector<std::string> Wrap(const TextFace& face, const std::string& text, int32_t width)
{
    std::vector<std::string> lines(1);
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        const std::string joined = lines.back().empty() ? word : lines.back() + " " + word;
        if (TextFace_Width(face, joined) > width && !lines.back().empty())
            lines.push_back(word);
        else
            lines.back() = joined;
        at = end + 1;
    }
    return lines;
}
} // namespace

// A button showing the words of its state (frame n = states[n]). A slot button keeps its words and
// their rule in its top 15 rows: the game writes the slot's three summary lines below them, and
// the lowest (moved 3 down under the pointer) ends above the bottom edge at the 0.9 height the
// slot is drawn at.
void Paint_Button(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    const std::vector<std::string> states = job.Recipe().List("states");
    std::string words = frame < static_cast<int32_t>(states.size()) ? states[frame] : std::string();
    const Look look = LookOf(words);
    const int32_t w = canvas.Width(), h = canvas.Height();
    Panel(canvas, 0, 0, w - 1, h - 1, look);
    const bool slot = h >= 40;
    const TextFace& face = slot || h >= 20 ? job.faces.button : job.faces.label;
    const double y = slot ? 8 : (h - 1) / 2.0;
    if (slot) canvas.Rect(8, 14, w - 8, 15, WithAlpha(InkOf(look), 90));
    canvas.TextCentred(face, words, w / 2.0, y, InkOf(look));
}

// A tutorial hint: the keys to press, then the words, on a dark box.
void Paint_Hint(const ArtJob& job, int32_t, Canvas& canvas)
{
    const int32_t w = canvas.Width(), h = canvas.Height();
    canvas.Rect(1, 1, w - 1, h - 1, Hex(0x1E1812, 215));
    canvas.Frame(0, 0, w - 1, h - 1, Hex(0xD8B878));
    int32_t x = 6;
    for (const std::string& key : job.Recipe().List("keys"))
        x += KeyCap(canvas, job.faces, key, x, h / 2.0) + 3;
    const int32_t left = x + 3;
    const std::vector<std::string> lines = Wrap(job.faces.label, job.Recipe().Text("text"), w - left - 6);
    const double lineHeight = job.faces.label.lineHeight;
    double y = h / 2.0 - (lines.size() - 1) * lineHeight / 2.0;
    for (const std::string& line : lines)
    {
        canvas.Text(job.faces.label, line, left, static_cast<int32_t>(std::lround(y - lineHeight / 2)),
                    kTextLight);
        y += lineHeight;
    }
}

// A control line of the pause menu: what it does and its keys (frame 1 lit).
void Paint_KeyBox(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    const int32_t w = canvas.Width(), h = canvas.Height();
    const Look look = frame == 1 ? Look::Lit : Look::Idle;
    Panel(canvas, 0, 0, w - 1, h - 1, look);
    canvas.Text(job.faces.label, job.Recipe().Text("label"), 6,
                static_cast<int32_t>(std::lround((h - job.faces.label.lineHeight) / 2.0)), InkOf(look));
    const std::vector<std::string> keys = job.Recipe().List("keys");
    int32_t width = 0;
    for (const std::string& key : keys)
        width += std::max(13, TextFace_Width(job.faces.button, key) + 6) + 2;
    int32_t x = w - 4 - width;
    for (const std::string& key : keys)
        x += KeyCap(canvas, job.faces, key, x, h / 2.0) + 2;
}

// The warning box: its message and the buttons "New game" (lit in frame 1) and "Back" (lit in
// frame 2) over the rectangles the box's step tests.
void Paint_Warning(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    const int32_t w = canvas.Width(), h = canvas.Height();
    canvas.Rect(2, 2, w - 2, h - 2, Hex(0x2B2118, 240));
    canvas.Frame(0, 0, w - 1, h - 1, Hex(0xD8B878));
    canvas.Frame(2, 2, w - 3, h - 3, Hex(0x8A6A40));
    canvas.TextCentred(job.faces.heading, "This save cannot be read", w / 2.0, 40, kTextLight);
    canvas.TextCentred(job.faces.label, "Start a new game in this slot?", w / 2.0, 64, Hex(0xC8BCA0));
    const struct
    {
        const char* words;
        int32_t left, right;
        int32_t litFrame;
    } buttons[] = {{"New game", 21, 87, 1}, {"Back", 174, 233, 2}};
    for (const auto& b : buttons)
    {
        const Look look = frame == b.litFrame ? Look::Lit : Look::Idle;
        Panel(canvas, b.left, 112, b.right, 123, look);
        canvas.TextCentred(job.faces.label, b.words, (b.left + b.right + 1) / 2.0, 118, InkOf(look));
    }
}

// A full-screen page drawn at the view's corner: the letter (aged paper) or the notebook (ruled).
// The game writes on it from (295, 40), 330 pixels wide, in font 2 (lines 10 pixels apart, at most
// 23); the notebook's clear button stands at (465, 24).
void Paint_Page(const ArtJob& job, int32_t, Canvas& canvas)
{
    const bool notebook = job.Recipe().Text("style") == "notebook";
    const int32_t left = 276, right = 636, top = 14, bottom = 300;
    canvas.Rect(left + 4, top + 4, right + 3, bottom + 4, Hex(0x000000, 90));
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
        {
            const double n = Noise(x / 3, y / 3, notebook ? 5 : 6);
            canvas.Put(x, y, Shade(notebook ? Hex(0xF4EEDC) : Hex(0xE8D4A8), 0.95 + 0.06 * n));
        }
    if (notebook)
    {
        for (int32_t line = 0; line < 23; ++line)
            canvas.Rect(left + 12, 49 + line * 10, right - 4, 50 + line * 10, Hex(0x90A8D0));
        canvas.Rect(left + 14, top, left + 15, bottom, Hex(0xD07070));
        for (int32_t y = top + 20; y < bottom; y += 24)
            canvas.Ellipse(left + 6, y, 2.5, 2.5, Hex(0x3A3028));
    }
    else
    {
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
            {
                const int32_t edge = std::min({x - left, right - 1 - x, y - top, bottom - 1 - y});
                if (edge < 10) canvas.Put(x, y, Shade(canvas.At(x, y), 0.85 + edge * 0.015));
            }
    }
    canvas.Frame(left, top, right - 1, bottom - 1, Hex(0x6A5034));
}

// The loading picture: night over the island, a campfire's glow and the word.
void Paint_Loading(const ArtJob& job, int32_t, Canvas& canvas)
{
    const int32_t w = canvas.Width(), h = canvas.Height();
    for (int32_t y = 0; y < h; ++y)
        canvas.Rect(0, y, w, y + 1, Mix(Hex(0x0A1020), Hex(0x1E2A1A), double(y) / h));
    for (int32_t i = 0; i < 60; ++i)
        canvas.Put(static_cast<int32_t>(Noise(i, 0, 2) * w), static_cast<int32_t>(Noise(i, 1, 2) * h * 0.6),
                   Hex(0xE8E8F0, static_cast<uint8_t>(120 + Noise(i, 2, 2) * 135)));
    canvas.Ellipse(w / 2.0, h * 0.7, 60, 18, Hex(0xF0A040, 40));
    canvas.Ellipse(w / 2.0, h * 0.7, 30, 9, Hex(0xF0A040, 60));
    canvas.TextCentred(job.faces.heading, "Loading...", w / 2.0, h * 0.85, kTextLight);
}

// The game's name over a wooded island.
void Paint_Title(const ArtJob& job, int32_t, Canvas& canvas)
{
    const double w = canvas.Width(), h = canvas.Height();
    canvas.Ellipse(w / 2.0, h - 14, w / 2.0 - 20, 10, Hex(0xE2C98A));
    canvas.Ellipse(w / 2.0, h - 16, w / 2.0 - 34, 7, Hex(0x5A9A3C));
    for (int32_t i = 0; i < 9; ++i)
    {
        const double x = 50 + i * 27.5, top = h - 42 - (i % 3) * 5;
        canvas.Polygon({{x, top}, {x + 10, h - 16}, {x - 10, h - 16}},
                       Shade(kLeafDark, 0.9 + 0.05 * (i % 3)));
    }
    const std::string name = "SURVIVAL";
    const double y = h / 2.0 - 16;
    canvas.TextCentred(job.faces.title, name, w / 2.0 + 2, y + 2, Hex(0x000000, 160));
    canvas.TextCentred(job.faces.title, name, w / 2.0, y, Hex(0xF4E2B0));
}

// The splash: dusk over the island, the sun's glow low on the horizon behind rolling hills and a
// line of pines, the stars coming out.
PackImage Art_Splash()
{
    constexpr int32_t w = 640, h = 360;
    constexpr double horizon = 262;
    Canvas canvas(w, h);
    for (int32_t y = 0; y < h; ++y)
        canvas.Rect(0, y, w, y + 1, Mix(Hex(0x0C184E), Hex(0x1B3539), std::min(1.0, y / horizon)));
    for (int32_t i = 0; i < 90; ++i)
        canvas.Put(static_cast<int32_t>(Noise(i, 0, 7) * w),
                   static_cast<int32_t>(Noise(i, 1, 7) * horizon * 0.55),
                   Hex(0xE8E8F0, static_cast<uint8_t>(40 + Noise(i, 2, 7) * 150)));
    // The glow: ellipses shrinking towards its warm heart, each faint, so their overlap shades it.
    constexpr int32_t rings = 28;
    for (int32_t i = 0; i < rings; ++i)
    {
        const double t = double(i) / rings;
        canvas.Ellipse(w / 2.0, 236, 160 * (1 - t) + 6, 52 * (1 - t) + 2,
                       WithAlpha(Mix(Hex(0x7A3A40), Hex(0xFFC868), t), 26));
    }
    const auto hills = [&](double base, double rise, double phase, Rgba colour)
    {
        std::vector<Point> outline = {{0, double(h)}};
        for (int32_t x = 0; x <= w; x += 8)
            outline.push_back(
                {double(x), base - rise * std::sin(x / 96.0 + phase) - rise * 0.5 * std::sin(x / 41.0)});
        outline.push_back({double(w), double(h)});
        canvas.Polygon(outline, colour);
    };
    hills(262, 8, 0.4, Hex(0x132A22));
    for (int32_t i = 0; i < 34; ++i)
    {
        const double x = 8 + i * 19 + Noise(i, 3, 7) * 10, tall = 16 + Noise(i, 4, 7) * 22;
        const double foot = 276 - 6 * std::sin(x / 96.0 + 1.9);
        canvas.Polygon({{x, foot - tall}, {x + tall * 0.3, foot}, {x - tall * 0.3, foot}}, Hex(0x0A1A12));
    }
    hills(284, 6, 1.9, Hex(0x0A1A12));
    for (int32_t y = 300; y < h; ++y)
        canvas.Rect(0, y, w, y + 1, Hex(0x081510, static_cast<uint8_t>(std::min(255, (y - 300) * 4))));
    return canvas.Image();
}

// The pointer: an arrow with its tip at the origin.
void Paint_Cursor(const ArtJob&, int32_t, Canvas& canvas)
{
    const double s = canvas.Width() / 12.0;
    canvas.Polygon({{0.5 * s, 0.5 * s},
                    {0.5 * s, 10 * s},
                    {3 * s, 7.5 * s},
                    {5 * s, 11 * s},
                    {6.5 * s, 10.2 * s},
                    {4.6 * s, 6.8 * s},
                    {8 * s, 6.8 * s}},
                   Hex(0xFFFFFF));
    canvas.Outline(kInk);
}
