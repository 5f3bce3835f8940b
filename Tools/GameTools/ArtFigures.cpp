// Figures: the player in every pose (strips facing right, up, left, down), in and carrying the
// canoe, the attack masks, wolves, deer and birds.
#include <cmath>

#include "Tools/GameTools/ArtPainters.h"

using namespace palette;

namespace
{
constexpr Rgba kSkin = Hex(0xE0B088);
constexpr Rgba kHair = Hex(0x5A3A1E);
constexpr Rgba kShirt = Hex(0x3F7F4F);
constexpr Rgba kTrousers = Hex(0x4A3B2A);
constexpr Rgba kBoots = Hex(0x2B2118);

enum Facing
{
    kRight,
    kUp,
    kLeft,
    kDown
};

// How one frame of the player stands.
struct Stance
{
    int32_t facing = kRight;
    double stride = 0; // -1..1: the legs' swing (walking)
    double bob = 0;    // pixels the body rises
    double lean = 0;   // pixels the upper body leans forward
    double arm = 0;    // the front arm's angle from hanging (radians, forward positive)
    double pull = 0;   // the bow string drawn back, 0..1
    bool arrow = false;
    std::string hold; // "none", "hatchet", "bow", "shovel", "paddle"
};

// The tool in a hand at (hx, hy), pointing along `angle` (radians, 0 = right on screen).
void Tool(Canvas& c, const std::string& hold, double hx, double hy, double angle, double pull, bool arrow)
{
    const double ux = std::cos(angle), uy = std::sin(angle);
    if (hold == "hatchet" || hold == "shovel")
    {
        const double ex = hx + ux * 9, ey = hy + uy * 9;
        c.Line(hx - ux * 2, hy - uy * 2, ex, ey, 1.6, kWood);
        if (hold == "hatchet")
            c.Polygon({{ex - uy * 3, ey + ux * 3},
                       {ex + ux * 1.5 - uy * 3.5, ey + uy * 1.5 + ux * 3.5},
                       {ex + ux * 2, ey + uy * 2}},
                      kBlade);
        else
            c.Ellipse(ex + ux * 2, ey + uy * 2, 2.2, 2.2, kBlade);
        return;
    }
    if (hold == "paddle")
    {
        c.Line(hx - ux * 6, hy - uy * 6, hx + ux * 7, hy + uy * 7, 1.4, kWoodLight);
        c.Ellipse(hx + ux * 9, hy + uy * 9, 2, 2, kWoodLight);
        return;
    }
    if (hold == "bow")
    {
        // The bow across the aim, its string drawn back towards the body.
        const double px = -uy, py = ux;
        const Point top{hx + px * 6, hy + py * 6}, bottom{hx - px * 6, hy - py * 6};
        for (int32_t i = 0; i < 8; ++i)
        {
            const double t0 = i / 8.0, t1 = (i + 1) / 8.0;
            auto at = [&](double t)
            {
                const double bend = std::sin(t * kPi) * 2.5;
                return Point{top.x + (bottom.x - top.x) * t + ux * bend,
                             top.y + (bottom.y - top.y) * t + uy * bend};
            };
            const Point a = at(t0), b = at(t1);
            c.Line(a.x, a.y, b.x, b.y, 1.3, kWood);
        }
        const Point nock{hx - ux * (pull * 5), hy - uy * (pull * 5)};
        c.Line(top.x, top.y, nock.x, nock.y, 0.7, Hex(0xE8E0C8));
        c.Line(bottom.x, bottom.y, nock.x, nock.y, 0.7, Hex(0xE8E0C8));
        if (arrow) c.Line(nock.x, nock.y, nock.x + ux * 9, nock.y + uy * 9, 1, kWoodLight);
    }
}

// The player facing right (left is its mirror) or up or down, feet at (fx, fy).
void Person(Canvas& c, double fx, double fy, const Stance& s)
{
    const bool side = s.facing == kRight || s.facing == kLeft;
    const double hip = fy - 7 - s.bob, shoulder = fy - 14 - s.bob, head = fy - 19 - s.bob;
    const double torsoX = fx + (side ? s.lean : 0);
    const bool tool = s.hold != "none";
    // The hand of the front (tool) arm.
    const double armLength = 6;
    // Seen from the front or the back the hand stays at the right side and the tool turns from
    // hanging (arm 0) to raised.
    const double ax = side ? torsoX + std::sin(s.arm) * armLength : fx + 5;
    const double ay = side ? shoulder + std::cos(s.arm) * armLength : shoulder + 2 + 4 * std::cos(s.arm);
    const double toolAngle = side ? s.arm - kPi / 2 : kPi / 2 - s.arm;

    if (s.facing == kUp && tool) Tool(c, s.hold, ax, ay, toolAngle, s.pull, s.arrow);
    // Legs.
    if (side)
    {
        const double swing = s.stride * 3;
        c.Line(fx, hip, fx - swing, fy - 1, 2.4, Shade(kTrousers, 0.8));
        c.Line(fx - swing - 1, fy - 0.5, fx - swing + 1.5, fy - 0.5, 1.6, kBoots);
        c.Line(fx, hip, fx + swing, fy - 1, 2.4, kTrousers);
        c.Line(fx + swing - 1, fy - 0.5, fx + swing + 1.5, fy - 0.5, 1.6, kBoots);
    }
    else
        for (int32_t side2 : {-1, 1})
        {
            const double lift = std::max(0.0, s.stride * side2) * 2;
            c.Rect(fx + side2 * 2 - 1.2, hip, fx + side2 * 2 + 1.2, fy - lift, kTrousers);
            c.Rect(fx + side2 * 2 - 1.4, fy - 1.5 - lift, fx + side2 * 2 + 1.4, fy - lift, kBoots);
        }
    // The back arm (side view) behind the body.
    if (side)
        c.Line(torsoX, shoulder + 1, torsoX - std::sin(s.arm * 0.5 + s.stride * 0.6) * 5,
               shoulder + 1 + std::cos(s.arm * 0.5) * 5, 2, Shade(kShirt, 0.75));
    // Torso and belt.
    const double half = side ? 3 : 4;
    c.Rect(torsoX - half, shoulder, torsoX + half, hip + 1, kShirt);
    c.Rect(torsoX - half, hip - 0.5, torsoX + half, hip + 1, Hex(0x3A2A18));
    // Head and hair.
    const double hx = torsoX + (side ? 0.5 : 0);
    c.Ellipse(hx, head, 4.5, 4.5, kSkin);
    if (s.facing == kUp)
        c.Ellipse(hx, head - 0.5, 4.7, 4.6, kHair);
    else if (side)
    {
        c.Ellipse(hx - 1.6, head - 1.6, 3.6, 3.4, kHair);
        c.Rect(hx - 2, head - 4.8, hx + 3.5, head - 2.5, kHair);
        c.Put(static_cast<int32_t>(hx + 2), static_cast<int32_t>(head), kInk);
    }
    else
    {
        c.Rect(hx - 4.5, head - 5, hx + 4.5, head - 1.5, kHair);
        c.Put(static_cast<int32_t>(hx - 2), static_cast<int32_t>(head), kInk);
        c.Put(static_cast<int32_t>(hx + 1), static_cast<int32_t>(head), kInk);
    }
    // Arms in front.
    if (side)
    {
        c.Line(torsoX, shoulder + 1, ax, ay, 2, Shade(kShirt, 1.15));
        c.Ellipse(ax, ay, 1.2, 1.2, kSkin);
        if (tool) Tool(c, s.hold, ax, ay, toolAngle, s.pull, s.arrow);
    }
    else
    {
        const double swing = s.facing == kDown ? s.stride : -s.stride;
        c.Line(fx - 5, shoulder + 1, fx - 5, shoulder + 6 + swing, 1.8, Shade(kShirt, 1.1));
        c.Ellipse(fx - 5, shoulder + 6.5 + swing, 1.1, 1.1, kSkin);
        // The right arm follows the stance's arm (hanging, raised in a swing).
        const double handY = tool || s.arm > 0.5 ? ay : shoulder + 6.5 - swing;
        c.Line(fx + 5, shoulder + 1, ax, handY, 1.8, Shade(kShirt, 1.1));
        c.Ellipse(ax, handY, 1.1, 1.1, kSkin);
        if (s.facing == kDown && tool) Tool(c, s.hold, ax, ay, toolAngle, s.pull, s.arrow);
    }
}

// The stance of frame `local` of a strip of `length` for a pose.
Stance StanceOf(const std::string& pose, const std::string& hold, int32_t facing, int32_t local,
                int32_t length)
{
    Stance s;
    s.facing = facing;
    s.hold = hold;
    const double phase = length > 0 ? double(local) / length : 0;
    if (pose == "walk" || pose == "paddle")
    {
        s.stride = std::sin(phase * 2 * kPi);
        s.bob = std::fabs(std::sin(phase * 2 * kPi)) * 0.8;
        s.arm = 0.3 - s.stride * 0.35;
    }
    else if (pose == "sprint")
    {
        s.stride = std::sin(phase * 2 * kPi) * 1.5;
        s.bob = std::fabs(std::sin(phase * 2 * kPi)) * 1.2;
        s.lean = 1;
        s.arm = 0.6 - s.stride * 0.4;
    }
    else if (pose == "swing" || pose == "chop")
        // From raised behind the head down to the front.
        s.arm = 2.8 - 2.6 * (length > 1 ? double(local) / (length - 1) : 1);
    else if (pose == "shoot")
    {
        s.arm = kPi / 2;
        s.pull = local < 15 ? local / 14.0 : 0;
        s.arrow = local < 15;
    }
    else
        s.arm = hold == "none" ? 0.1 : 0.5;
    return s;
}
} // namespace

void Paint_Player(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    const ArtRecipe& recipe = job.Recipe();
    const std::string pose = recipe.Text("pose"), hold = recipe.Text("hold", "none"),
                      ride = recipe.Text("ride", "none");
    const int32_t length = job.StripLength();
    const int32_t facing = frame / length % 4, local = frame % length;
    const double fx = job.sprite.width / 2.0;
    const double fy = job.sprite.originY;

    Stance stance = StanceOf(pose, hold, facing == kLeft ? kRight : facing, local, length);
    Canvas figure(canvas.Width(), canvas.Height());
    if (ride == "canoe")
    {
        // Seated in the canoe on the water: the hull hides the legs; the paddle dips by turns.
        if (pose == "paddle") stance.arm = local < length / 2 ? 0.9 : -0.2;
        Person(figure, fx, fy + 2, stance);
        Art_DrawCanoeHull(figure, fx, fy - 1, job.sprite.width - 4, 10, 0, false);
    }
    else if (ride == "carry")
    {
        // The canoe overturned over the head, carried on land.
        stance.arm = kPi;
        Person(figure, fx, fy, stance);
        Art_DrawCanoeHull(figure, fx, fy - 24 - stance.bob, job.sprite.width - 4, 8, 0, false);
    }
    else
        Person(figure, fx, fy, stance);
    figure.Outline(WithAlpha(kInk, 230));
    if (facing == kLeft) figure = figure.Mirrored();

    if (pose == "hurt" && local == 0) figure.Tint(Hex(0xF03030), 0.45);
    if (pose == "die")
    {
        // Falling over backwards, turning about the middle of the body and sinking to the
        // ground: flat by the strip's last frame.
        const double progress = double(local) / std::max(1, length - 1);
        const double angle = 90.0 * progress;
        Canvas fallen(canvas.Width(), canvas.Height());
        fallen.DrawTurned(figure, fx, fy - 12, facing == kLeft || facing == kUp ? angle : -angle);
        canvas.Draw(fallen, 0, static_cast<int32_t>(std::lround(progress * 7)));
        return;
    }
    canvas.Draw(figure,
                pose == "hurt" && local == 1 ? (facing == kLeft    ? 1
                                                : facing == kRight ? -1
                                                                   : 0)
                                             : 0,
                0);
}

// Where a swing hits, frame by frame: a growing arc in front of the facing.
void Paint_SwingMask(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    const int32_t length = job.StripLength();
    const int32_t facing = frame / length % 4, local = frame % length;
    const double reach = job.Recipe().Number("reach", 12);
    const double grow = 0.4 + 0.6 * local / std::max(1, length - 1);
    const double cx = job.sprite.originX, cy = job.sprite.originY - 8;
    const double dx[] = {1, 0, -1, 0}, dy[] = {0, -1, 0, 1};
    const double distance = 6 + reach / 2;
    canvas.Ellipse(cx + dx[facing] * distance, cy + dy[facing] * distance, reach / 2 * grow + 2,
                   reach / 2 * grow + 2, Hex(0xE04040, 160));
}

// A grey wolf: side views walking (right, left), seen from behind (up) and the front (down);
// the idle frames sit facing right with a wagging tail and breathing.
void Paint_Wolf(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    const Rgba fur = Hex(0x7C7C84), dark = Hex(0x55555C), light = Hex(0xB4B4BC);
    const std::string facing = job.Recipe().Text("facing", "right");
    const bool idle = job.Recipe().Text("pose") == "idle";
    const double phase = idle ? frame / double(job.sprite.frames) : frame / 4.0;
    Canvas wolf(canvas.Width(), canvas.Height());
    if (idle || facing == "right" || facing == "left")
    {
        const double step = idle ? 0 : std::sin(phase * 2 * kPi) * 2.5;
        const double breath = idle ? std::sin(phase * 4 * kPi) * 0.5 : 0;
        for (double x : {10.0, 21.0})
        {
            wolf.Line(x, 14, x - step, 21, 2, dark);
            wolf.Line(x + 1.5, 14, x + 1.5 + step, 21, 2, fur);
        }
        const double wag = idle ? std::sin(phase * 6 * kPi) * 3 : 0;
        wolf.Line(7, 11, 2, 8 + wag, 2.2, fur);
        wolf.Ellipse(15, 12 - breath, 8.5, 4.5, fur);
        wolf.Ellipse(14, 14 - breath, 6.5, 2, light);
        wolf.Ellipse(24, 8, 4, 3.5, fur);
        wolf.Polygon({{26, 7}, {31, 9}, {30, 11}, {26, 11}}, fur);
        wolf.Polygon({{22, 6}, {23, 1}, {25, 5}}, dark);
        wolf.Put(25, 7, Hex(0xF0D040));
        wolf.Put(31, 9, kInk);
        wolf.Outline(WithAlpha(kInk, 230));
        canvas.Draw(facing == "left" ? wolf.Mirrored() : wolf, 0, 0);
        return;
    }
    // Front or back: legs under a round body, head or tail.
    const double step = std::sin(phase * 2 * kPi) * 1.5;
    for (int32_t side : {-1, 1})
        wolf.Rect(16 + side * 4 - 1, 14, 16 + side * 4 + 1, 21 - std::max(0.0, step * side), dark);
    wolf.Ellipse(16, 12, 6.5, 5.5, fur);
    if (facing == "down")
    {
        wolf.Ellipse(16, 8, 4.5, 4, fur);
        wolf.Polygon({{12, 6}, {12.5, 1}, {15, 5}}, dark);
        wolf.Polygon({{20, 6}, {19.5, 1}, {17, 5}}, dark);
        wolf.Ellipse(16, 10.5, 2, 1.5, light);
        wolf.Put(16, 10, kInk);
        wolf.Put(14, 7, Hex(0xF0D040));
        wolf.Put(17, 7, Hex(0xF0D040));
    }
    else
    {
        wolf.Polygon({{12, 5}, {13, 0}, {15, 4}}, dark);
        wolf.Polygon({{20, 5}, {19, 0}, {17, 4}}, dark);
        wolf.Line(16, 15, 16 + step, 21, 2.2, light);
    }
    wolf.Outline(WithAlpha(kInk, 230));
    canvas.Draw(wolf, 0, 0);
}

// A deer with antlers: side views walking, back (up) and front (down); idle grazes facing right.
void Paint_Deer(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    const Rgba coat = Hex(0xA0683A), dark = Hex(0x6E4424), belly = Hex(0xE8D0B0), antler = Hex(0xD8C8A0);
    const std::string facing = job.Recipe().Text("facing", "right");
    const bool idle = job.Recipe().Text("pose") == "idle";
    const double phase = idle ? frame / double(job.sprite.frames) : frame / 4.0;
    Canvas deer(canvas.Width(), canvas.Height());
    if (idle || facing == "right" || facing == "left")
    {
        const double step = idle ? 0 : std::sin(phase * 2 * kPi) * 2.5;
        for (double x : {9.0, 21.0})
        {
            deer.Line(x, 19, x - step, 29, 1.6, dark);
            deer.Line(x + 1.5, 19, x + 1.5 + step, 29, 1.6, coat);
        }
        deer.Ellipse(15, 17, 9, 4.5, coat);
        deer.Ellipse(15, 19.5, 6, 1.5, belly);
        deer.Ellipse(6, 14.5, 1.6, 1.3, Hex(0xF4F0E8));
        // Head up, or down grazing for a part of the idle loop.
        const double graze = idle ? std::max(0.0, std::sin(phase * 2 * kPi)) : 0;
        const double headX = 25 + graze * 2, headY = 8 + graze * 14;
        deer.Line(22, 15, headX - 1, headY + 2, 3, coat);
        deer.Ellipse(headX, headY, 3, 2.5, coat);
        deer.Polygon({{headX + 1, headY - 1}, {headX + 5, headY + 1}, {headX + 1, headY + 2.5}}, coat);
        deer.Put(static_cast<int32_t>(headX + 5), static_cast<int32_t>(headY + 1), kInk);
        deer.Put(static_cast<int32_t>(headX + 1), static_cast<int32_t>(headY - 0.5), kInk);
        deer.Line(headX - 1, headY - 2, headX - 3, headY - 7, 1, antler);
        deer.Line(headX - 2, headY - 4.5, headX - 5, headY - 5.5, 1, antler);
        deer.Line(headX + 0.5, headY - 2, headX + 1, headY - 7, 1, antler);
        deer.Outline(WithAlpha(kInk, 230));
        canvas.Draw(facing == "left" ? deer.Mirrored() : deer, 0, 0);
        return;
    }
    const double step = std::sin(phase * 2 * kPi) * 1.5;
    for (int32_t side : {-1, 1})
        deer.Rect(16 + side * 4 - 1, 19, 16 + side * 4 + 1, 29 - std::max(0.0, step * side), dark);
    deer.Ellipse(16, 17, 6.5, 6, coat);
    if (facing == "down")
    {
        deer.Ellipse(16, 10, 3.5, 4, coat);
        deer.Ellipse(16, 13, 2, 1.5, belly);
        deer.Put(15, 9, kInk);
        deer.Put(17, 9, kInk);
    }
    else
        deer.Ellipse(16, 14, 2, 2, Hex(0xF4F0E8));
    for (int32_t side : {-1, 1})
    {
        deer.Line(16 + side * 2, 7, 16 + side * 6, 1, 1, antler);
        deer.Line(16 + side * 4, 4, 16 + side * 7, 4, 1, antler);
    }
    deer.Outline(WithAlpha(kInk, 230));
    canvas.Draw(deer, 0, 0);
}

// A small bird: standing (idle bobs, peck dips its head, look turns it) or flying with beating
// wings.
void Paint_Bird(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    const Rgba body = Hex(0x8A5A3A), wing = Hex(0x5A3A22), breast = Hex(0xE8B070), beak = Hex(0xF0C030);
    const std::string pose = job.Recipe().Text("pose");
    Canvas bird(16, 16);
    if (pose == "fly")
    {
        const double beat = std::sin(frame * kPi / 2);
        bird.Ellipse(8, 8, 4, 2.2, body);
        bird.Ellipse(7, 9, 2.5, 1.2, breast);
        bird.Polygon({{6, 8}, {9, 8}, {10 - beat * 2, 8 - beat * 6}, {4 - beat, 8 - beat * 5}}, wing);
        bird.Ellipse(12, 7, 2, 1.8, body);
        bird.Polygon({{13.5, 6.5}, {15.5, 7.2}, {13.5, 8}}, beak);
        bird.Polygon({{4, 7}, {1, 6}, {1, 9}}, wing);
        bird.Outline(WithAlpha(kInk, 220));
        canvas.Draw(job.Recipe().Text("facing") == "left" ? bird.Mirrored() : bird, 0, 0);
        return;
    }
    const double y0 = job.sprite.originY;
    double headX = 10.5, headY = y0 - 6.5;
    if (pose == "peck") headY += frame % 3 == 1 ? 3 : frame % 3 == 2 ? 1.5 : 0;
    if (pose == "idle") headY -= frame % 2 ? 0.5 : 0;
    const bool turned = pose == "look" && frame >= 3;
    bird.Line(7, y0 - 2, 7, y0, 0.8, beak);
    bird.Line(9, y0 - 2, 9, y0, 0.8, beak);
    bird.Ellipse(8, y0 - 4, 4, 2.8, body);
    bird.Ellipse(8.5, y0 - 3.2, 2.5, 1.6, breast);
    bird.Ellipse(7, y0 - 4.5, 2.5, 1.6, wing);
    bird.Polygon({{4.5, y0 - 4.5}, {1.5, y0 - 5.5}, {2, y0 - 3}}, wing);
    bird.Ellipse(headX, headY, 2.2, 2, body);
    if (turned)
        bird.Polygon({{headX - 1.5, headY - 0.5}, {headX - 3.5, headY + 0.2}, {headX - 1.5, headY + 1}},
                     beak);
    else
        bird.Polygon({{headX + 1.5, headY - 0.5}, {headX + 3.5, headY + 0.2}, {headX + 1.5, headY + 1}},
                     beak);
    bird.Put(static_cast<int32_t>(turned ? headX - 1 : headX + 0.5), static_cast<int32_t>(headY - 0.5), kInk);
    bird.Outline(WithAlpha(kInk, 220));
    canvas.Draw(bird, 0, 0);
}
