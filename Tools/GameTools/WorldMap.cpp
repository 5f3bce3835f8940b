// Generating the world's tile maps.
#include "Tools/GameTools/WorldMap.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// A small deterministic generator (xorshift64*), so that the map does not depend on the
// standard library's distributions.
class Random
{
public:
    // A xorshift state of zero would stay zero for ever; the + 1 makes seed 0 start from 1.
    explicit Random(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1Dull;
    }
    // Uniform in [0, 1).
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double low, double high) { return low + (high - low) * Unit(); }

private:
    // Every draw advances this one state, so adding, removing or reordering a draw changes all
    // that is generated after it for the same seed.
    uint64_t m_state;
};

// A smooth wander along a line: a sum of sines with random phases, scaled into [low, high].
struct Wander
{
    double low = 0, high = 0;
    double phase[4] = {};
    // `t` is the fraction of the way along the line, and kWaves counts waves over the whole of it.
    // The weights add up to 1, so a sum of -1 gives `low`, 0 the middle and 1 `high`.
    double Along(double t) const
    {
        static const double kWaves[4] = {1.3, 2.9, 6.1, 11.7};
        static const double kWeights[4] = {0.45, 0.3, 0.17, 0.08};
        double sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += kWeights[i] * std::sin(kWaves[i] * t * 6.283185307179586 + phase[i]);
        return low + (high - low) * (0.5 + 0.5 * sum); // |sum| <= 1
    }
};

// Takes four draws from the generator, one for each phase.
Wander MakeWander(Random& random, double low, double high)
{
    Wander w{low, high, {}};
    for (double& p : w.phase)
        p = random.Range(0, 6.283185307179586);
    return w;
}

// A tile of a layer with a few look-alike variants (1 .. variants), chosen by the cell.
uint32_t Variant(int32_t x, int32_t y, uint32_t variants)
{
    // A hash of the cell rather than a draw from Random, so choosing look-alikes does not disturb
    // the generator's sequence.
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The 1 keeps 0 free for empty cells: four variants give 1 to 4. `variants` must not be 0.
    return 1 + h % variants;
}
} // namespace

// The pointer leads into this map and is good only while the map lives. An unknown name gives
// null.
const std::vector<uint32_t>* WorldMap::Layer(const std::string& name) const
{
    if (name == "water") return &water;
    if (name == "sand") return &sand;
    if (name == "border") return &border;
    if (name == "coll") return &coll;
    return nullptr;
}

WorldMap WorldMap_Make(const ManifestMap& params, int32_t roomWidth, int32_t roomHeight)
{
    WorldMap map;
    map.cell = params.cell;
    // Rounds up so that the cells cover the whole room: 1000 pixels at 16 per cell give 63 cells,
    // not 62.
    map.width = (roomWidth + params.cell - 1) / params.cell;
    map.height = (roomHeight + params.cell - 1) / params.cell;
    const size_t cells = size_t(map.width) * map.height;
    std::vector<uint8_t> land(cells, 0); // 1 main island, 2 desert island
    Random random(params.seed);

    // The main island: inside all four coasts, each wandering between the two distances.
    const Wander coast[4] = {MakeWander(random, params.coast[0], params.coast[1]),
                             MakeWander(random, params.coast[0], params.coast[1]),
                             MakeWander(random, params.coast[0], params.coast[1]),
                             MakeWander(random, params.coast[0], params.coast[1])};
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
        {
            // Cells are judged by their centre: with 16-pixel cells, cell 0 is tested at pixel 8.
            const double px = (x + 0.5) * params.cell, py = (y + 0.5) * params.cell;
            // Coasts 0 and 1 are left and right and wander with the height; 2 and 3 are top and
            // bottom and wander with the width.
            const bool inside =
                px >= coast[0].Along(py / roomHeight) && px < roomWidth - coast[1].Along(py / roomHeight) &&
                py >= coast[2].Along(px / roomWidth) && py < roomHeight - coast[3].Along(px / roomWidth);
            if (inside) land[size_t(y) * map.width + x] = 1;
        }

    // Desert islands: round blobs in the sea band, spread around the room, apart from each other.
    struct Island
    {
        double x, y, radius;
        Wander edge;
    };
    std::vector<Island> islands;
    // No coast comes nearer to the room's edge than this, so the band up to it is all sea.
    const double band = params.coast[0];
    // Only placed islands count towards `i`. The limit on tries ends the search in a crowded room,
    // which then has fewer islands than asked for.
    for (int32_t i = 0, tries = 0; i < params.islands && tries < 10000; ++tries)
    {
        const double radius = random.Range(160, 330);
        const double along = random.Range(0.12, 0.88);
        // Leaves 200 pixels between the island and the border cells and 260 to the nearest
        // possible coast. For the largest radius, 330, the band must exceed the border by 1120
        // pixels, or the two bounds change places.
        const double off = random.Range(params.border * params.cell + radius + 200, band - radius - 260);
        const int32_t side = static_cast<int32_t>(random.Next() % 4);
        double x = 0, y = 0;
        if (side == 0) x = off, y = along * roomHeight;
        if (side == 1) x = roomWidth - off, y = along * roomHeight;
        if (side == 2) x = along * roomWidth, y = off;
        if (side == 3) x = along * roomWidth, y = roomHeight - off;
        // At least 600 pixels of sea lie between two islands' circles. The first island passes, as
        // there is nothing to compare it with.
        const bool apart = std::all_of(islands.begin(), islands.end(),
                                       [&](const Island& o)
                                       { return std::hypot(o.x - x, o.y - y) > o.radius + radius + 600; });
        if (!apart) continue;
        // The edge factor never exceeds 1, so the radius is the island's outer limit and the
        // spacing above and the cell range below hold.
        islands.push_back({x, y, radius, MakeWander(random, 0.72, 1.0)});
        ++i;
    }
    for (const Island& island : islands)
    {
        // Only the cells around the circle are visited, with one to spare on each side, held
        // inside the map.
        const int32_t x0 = std::max(0, int32_t((island.x - island.radius) / params.cell) - 1);
        const int32_t x1 = std::min(map.width - 1, int32_t((island.x + island.radius) / params.cell) + 1);
        const int32_t y0 = std::max(0, int32_t((island.y - island.radius) / params.cell) - 1);
        const int32_t y1 = std::min(map.height - 1, int32_t((island.y + island.radius) / params.cell) + 1);
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
            {
                const double dx = (x + 0.5) * params.cell - island.x, dy = (y + 0.5) * params.cell - island.y;
                // Turns the angle from -pi to pi into the 0 to 1 that Along expects.
                const double angle = std::atan2(dy, dx) / 6.283185307179586 + 0.5;
                if (std::hypot(dx, dy) < island.radius * island.edge.Along(angle) &&
                    !land[size_t(y) * map.width + x])
                    land[size_t(y) * map.width + x] = 2;
            }
    }

    // Layers: the sea; the beach ring (land within two cells of the sea, in every direction) is
    // "Coll" and shows sand, as the desert islands do; the room's edge cells are the border.
    map.water.assign(cells, 0);
    map.sand.assign(cells, 0);
    map.border.assign(cells, 0);
    map.coll.assign(cells, 0);
    constexpr int32_t kRing = 2;
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
        {
            const size_t at = size_t(y) * map.width + x;
            // Set before the sea cells are skipped, so a border cell also keeps its water or land.
            if (x < params.border || y < params.border || x >= map.width - params.border ||
                y >= map.height - params.border)
                map.border[at] = 1;
            if (!land[at])
            {
                map.water[at] = Variant(x, y, 4);
                continue;
            }
            bool shore = false;
            for (int32_t dy = -kRing; dy <= kRing && !shore; ++dy)
                for (int32_t dx = -kRing; dx <= kRing && !shore; ++dx)
                {
                    const int32_t nx = x + dx, ny = y + dy;
                    // Beyond the map counts as sea. The bounds are tested first, so `land` is
                    // never read outside its cells.
                    shore = nx < 0 || ny < 0 || nx >= map.width || ny >= map.height ||
                            !land[size_t(ny) * map.width + nx];
                }
            if (shore) map.coll[at] = 1;
            // The inside of the main island gets no sand and stays empty in all but the border
            // layer. A desert island is sand throughout, but only its ring blocks.
            if (shore || land[at] == 2) map.sand[at] = Variant(x, y, 4);
        }
    return map;
}
