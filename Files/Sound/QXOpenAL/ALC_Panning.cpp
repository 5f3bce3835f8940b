// The device's speaker layout and panning table, and each source's gains and pitch ratio.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Sound/QXOpenAL/ALC_Context.h"

namespace
{
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Degrees to radians as the layouts hold them (30 degrees is 0.5235988).
constexpr float Radians(float degrees)
{
    return degrees * kPi / 180.0f;
}

struct SpeakerLayout
{
    // outputs counts the device's channels, ringSize only the speakers with a direction: 5.1 has 6
    // outputs but a ring of 5, as low frequency stands in the map alone.
    int outputs;
    int ringSize;
    // ring[s] stands at degrees[s], and the angles must rise along the ring: initPanning looks for
    // each direction between neighbours, then closes the circle from the last slot to the first.
    int32_t ring[eSpeaker_Count];
    float degrees[eSpeaker_Count];
    int32_t map[eSpeaker_Count]; // which channel each output carries
};

const SpeakerLayout kMono = {1, 1, {eSpeaker_FrontCentre}, {0.0f}, {eSpeaker_FrontCentre}};
const SpeakerLayout kStereo = {2,
                               2,
                               {eSpeaker_FrontLeft, eSpeaker_FrontRight},
                               {-90.0f, 90.0f},
                               {eSpeaker_FrontLeft, eSpeaker_FrontRight}};
const SpeakerLayout kQuad = {
    4,
    4,
    {eSpeaker_BackLeft, eSpeaker_FrontLeft, eSpeaker_FrontRight, eSpeaker_BackRight},
    {-135.0f, -45.0f, 45.0f, 135.0f},
    {eSpeaker_BackLeft, eSpeaker_FrontLeft, eSpeaker_FrontRight, eSpeaker_BackRight}};
const SpeakerLayout k51 = {
    6,
    5,
    {eSpeaker_BackLeft, eSpeaker_FrontLeft, eSpeaker_FrontCentre, eSpeaker_FrontRight, eSpeaker_BackRight},
    {-110.0f, -30.0f, 0.0f, 30.0f, 110.0f},
    {eSpeaker_FrontLeft, eSpeaker_FrontRight, eSpeaker_FrontCentre, eSpeaker_LowFrequency, eSpeaker_BackLeft,
     eSpeaker_BackRight}};
const SpeakerLayout k61 = {7,
                           6,
                           {eSpeaker_SideLeft, eSpeaker_FrontLeft, eSpeaker_FrontCentre, eSpeaker_FrontRight,
                            eSpeaker_SideRight, eSpeaker_BackCentre},
                           {-90.0f, -30.0f, 0.0f, 30.0f, 90.0f, 180.0f},
                           {eSpeaker_FrontLeft, eSpeaker_FrontRight, eSpeaker_FrontCentre,
                            eSpeaker_LowFrequency, eSpeaker_SideLeft, eSpeaker_SideRight,
                            eSpeaker_BackCentre}};
// Ring and map have their own orders: the ring runs by angle, while the map gives outputs 4 and 5
// to the sides and 6 and 7 to the back.
const SpeakerLayout k71 = {8,
                           7,
                           {eSpeaker_BackLeft, eSpeaker_SideLeft, eSpeaker_FrontLeft, eSpeaker_FrontCentre,
                            eSpeaker_FrontRight, eSpeaker_SideRight, eSpeaker_BackRight},
                           {-150.0f, -90.0f, -30.0f, 0.0f, 30.0f, 90.0f, 150.0f},
                           {eSpeaker_FrontLeft, eSpeaker_FrontRight, eSpeaker_FrontCentre,
                            eSpeaker_LowFrequency, eSpeaker_SideLeft, eSpeaker_SideRight, eSpeaker_BackLeft,
                            eSpeaker_BackRight}};

const SpeakerLayout& LayoutFor(int32_t format)
{
    switch (format)
    {
    case AL_FORMAT_MONO8:
    case AL_FORMAT_MONO16:
    case AL_FORMAT_MONO_FLOAT32:
        return kMono;
    case AL_FORMAT_QUAD8:
    case AL_FORMAT_QUAD16:
    case AL_FORMAT_QUAD32:
        return kQuad;
    case AL_FORMAT_51CHN8:
    case AL_FORMAT_51CHN16:
    case AL_FORMAT_51CHN32:
        return k51;
    case AL_FORMAT_61CHN8:
    case AL_FORMAT_61CHN16:
    case AL_FORMAT_61CHN32:
        return k61;
    case AL_FORMAT_71CHN8:
    case AL_FORMAT_71CHN16:
    case AL_FORMAT_71CHN32:
        return k71;
    default:
        return kStereo;
    }
}

// The direction of panning row p: 0 ahead, positive to the right, -pi .. pi.
float RowAngle(int p)
{
    // Each quarter turn takes 128 rows, spaced evenly in |x| / (|x| + |z|) and not in the angle.
    // calcSourceParams picks its row by the inverse of this, so the two must change together. Row
    // 64 is atan(64 / 64), 45 degrees to the right; row 128 is 90, row 256 is -180 and row 448 is
    // -45.
    const float fp = float(p);
    if (p < 128) return std::atan(fp / (128.0f - fp));
    if (p < 256) return kHalfPi + std::atan((fp - 128.0f) / (256.0f - fp));
    if (p < 384) return std::atan((fp - 256.0f) / (384.0f - fp)) - kPi;
    return std::atan((fp - 384.0f) / (512.0f - fp)) - kHalfPi;
}

// Speaker names of the "layout" key, by channel.
const struct
{
    // Low frequency has no name here: no ring holds it, so it has no angle to set.
    const char* shortName;
    const char* longName;
    int32_t channel;
} kSpeakerNames[] = {
    {"fl", "front-left", eSpeaker_FrontLeft},     {"fr", "front-right", eSpeaker_FrontRight},
    {"fc", "front-center", eSpeaker_FrontCentre}, {"bl", "back-left", eSpeaker_BackLeft},
    {"br", "back-right", eSpeaker_BackRight},     {"bc", "back-center", eSpeaker_BackCentre},
    {"sl", "side-left", eSpeaker_SideLeft},       {"sr", "side-right", eSpeaker_SideRight},
};

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

float Length(const float v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Normalising a zero vector leaves it zero.
void Normalise(float v[3])
{
    const float length = Length(v);
    if (length <= 0.0f) return;
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// x' = v.R, y' = v.U, z' = -v.N.
void ToListener(float v[3], const float right[3], const float up[3], const float at[3])
{
    // All three products are taken before v is written, since each needs the old v.
    const float x = Dot(v, right), y = Dot(v, up), z = -Dot(v, at);
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

float InverseDistance(float d, float ref, float rolloff)
{
    // Reference 1 and rolloff 1 give 1 / (1 + 3) = 0.25 at distance 4. Nearer than the reference
    // the unclamped model rises above 1: distance 0.5 gives 2.
    if (ref > 0.0f && ref + rolloff * (d - ref) > 0.0f) return ref / (ref + rolloff * (d - ref));
    return 1.0f;
}

float LinearDistance(float d, float ref, float max, float rolloff)
{
    // With reference 1, maximum 11 and rolloff 1, distance 6 gives 1 - 5 / 10 = 0.5. A rolloff
    // above 1 can take the result below 0, which calcSourceParams raises to the source's minimum
    // gain.
    if (max != ref) return 1.0f - rolloff * (std::min(d, max) - ref) / (max - ref);
    return 1.0f;
}

float ExponentDistance(float d, float ref, float rolloff)
{
    // Distance 4 with reference 2 and rolloff 1 gives 2 to the power -1, or 0.5. Distance 0 is
    // kept out because a negative power of 0 is infinite.
    if (ref > 0.0f && d > 0.0f) return float(std::pow(double(d) / double(ref), -double(rolloff)));
    return 1.0f;
}

float Attenuation(int32_t model, float d, float ref, float max, float rolloff)
{
    const bool clamps = model == AL_INVERSE_DISTANCE_CLAMPED || model == AL_LINEAR_DISTANCE_CLAMPED ||
                        model == AL_EXPONENT_DISTANCE_CLAMPED;
    if (clamps)
    {
        // Written as a negation so that a NaN limit also ends here, without attenuation.
        if (!(max >= ref)) return 1.0f;
        d = std::min(std::max(d, ref), max);
    }
    switch (model)
    {
    case AL_INVERSE_DISTANCE:
    case AL_INVERSE_DISTANCE_CLAMPED:
        return InverseDistance(d, ref, rolloff);
    case AL_LINEAR_DISTANCE:
    case AL_LINEAR_DISTANCE_CLAMPED:
        return LinearDistance(d, ref, max, rolloff);
    case AL_EXPONENT_DISTANCE:
    case AL_EXPONENT_DISTANCE_CLAMPED:
        return ExponentDistance(d, ref, rolloff);
    default:
        return 1.0f;
    }
}

// 1 inside the inner cone, the outer gain outside the outer one, a straight line between. Equal
// angles: 1 up to the angle, the outer gain beyond.
float ConeFactor(float angle, float inner, float outer, float outerGain)
{
    // Inner 60, outer 120 and outer gain 0 give 1 - 30 / 60 = 0.5 at 90 degrees. Equal angles are
    // split off because the line would divide by 0.
    if (inner <= angle && angle <= outer)
        return outer > inner ? 1.0f + (outerGain - 1.0f) * (angle - inner) / (outer - inner) : 1.0f;
    if (angle > outer) return outerGain;
    return 1.0f;
}
} // namespace

const char* GetConfigValue(const char*, const char*, const char* def)
{
    return def;
}

bool ConfigValueExists(const char*, const char*)
{
    return false;
}

int GetConfigValueInt(const char*, const char*, int def)
{
    return def;
}

float GetConfigValueFloat(const char*, const char*, float def)
{
    return def;
}

bool GetConfigValueBool(const char*, const char*, bool def)
{
    return def;
}

void ApplySpeakerArrangement(const char* key, const char* value, float* angles, int32_t* ring, int count)
{
    if (!value || value[0] == '\0') return;
    const std::string text(value, strnlen(value, 255));
    size_t begin = 0;
    while (begin <= text.size())
    {
        size_t end = text.find(',', begin);
        // The last entry has no comma, so begin moves one past the text's size and the loop ends.
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(begin, end - begin);
        begin = end + 1;
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = Trimmed(entry.substr(0, equals));
        const std::string degrees = Trimmed(entry.substr(equals + 1));
        int32_t channel = -1;
        for (const auto& speaker : kSpeakerNames)
            if (name == speaker.shortName || name == speaker.longName) channel = speaker.channel;
        // A bad name or angle drops its own entry only; the rest of the list still applies.
        if (channel < 0)
        {
            dbg_csol->Output("Unknown speaker for %s: \"%s\"\n", key, name.c_str());
            continue;
        }
        const long angle = std::strtol(degrees.c_str(), nullptr, 10);
        if (angle < -180 || angle > 180)
        {
            dbg_csol->Output("Invalid angle for speaker \"%s\": %ld\n", name.c_str(), angle);
            continue;
        }
        // A known speaker that this ring lacks changes nothing, such as "bl" in stereo. When a
        // speaker is named twice, the later entry wins.
        for (int slot = 0; slot < count; ++slot)
            if (ring[slot] == channel) angles[slot] = float(angle) * 0.017453294f;
    }
    // Selection sort by angle: on ties the earlier slot stays first.
    for (int i = 0; i < count - 1; ++i)
    {
        // initPanning needs rising angles, and each channel must move with its angle. In stereo
        // "fl=100" gives 100 and 90 degrees, sorted to front right at 90, then front left at 100.
        int least = i;
        for (int j = i + 1; j < count; ++j)
            if (angles[j] < angles[least]) least = j;
        if (least == i) continue;
        std::swap(angles[i], angles[least]);
        std::swap(ring[i], ring[least]);
    }
}

void SetSpeakerArrangement(const char* key, float* angles, int32_t* ring, int count)
{
    ApplySpeakerArrangement(key, GetConfigValue(nullptr, key, ""), angles, ring, count);
}

// Shares each direction between the two speakers around it by the cosine and sine of one angle, so
// the squares of a row's gains add up to 1 and the power stays even as a source moves round.
void ALCdevice_struct::initPanning()
{
    const SpeakerLayout& layout = LayoutFor(format);
    outputChannels = layout.outputs;
    const int size = layout.ringSize;
    int32_t ring[eSpeaker_Count];
    float angles[eSpeaker_Count];
    for (int s = 0; s < size; ++s)
    {
        // Copied because the arrangement may move and reorder speakers, and the layouts are shared
        // constants.
        ring[s] = layout.ring[s];
        angles[s] = Radians(layout.degrees[s]);
    }
    if (size > 1) SetSpeakerArrangement("layout", angles, ring, size);

    for (int p = 0; p < kPanningRows; ++p)
    {
        float* row = panning[p];
        for (int c = 0; c < eSpeaker_Count; ++c)
            row[c] = 0.0f;
        if (size == 1)
        {
            row[ring[0]] = 1.0f;
            continue;
        }
        float theta = RowAngle(p);
        bool placed = false;
        for (int s = 0; s < size - 1 && !placed; ++s)
        {
            // The upper end is left out, so two speakers at the same angle form an empty range and
            // the division below never meets a zero gap.
            if (angles[s] <= theta && theta < angles[s + 1])
            {
                // Straight ahead in stereo, alpha is 90 * (0 + 90) / 180 = 45 degrees, and both
                // speakers get 0.707.
                const float alpha = kHalfPi * (theta - angles[s]) / (angles[s + 1] - angles[s]);
                row[ring[s]] = std::cos(alpha);
                row[ring[s + 1]] = std::sin(alpha);
                placed = true;
            }
        }
        if (placed) continue;
        // Between the last speaker and the first, round the back.
        const int last = size - 1;
        // A direction before the first speaker gains a full turn so that it lies past the last
        // one. Directly behind in stereo, -180 becomes 180 and alpha is 90 * (180 - 90) / (360 -
        // 90 - 90) = 45 degrees, equal gains again.
        if (theta < angles[0]) theta += kTwoPi;
        const float alpha = kHalfPi * (theta - angles[last]) / (kTwoPi + angles[0] - angles[last]);
        row[ring[last]] = std::cos(alpha);
        row[ring[0]] = std::sin(alpha);
    }
    for (int k = 0; k < eSpeaker_Count; ++k)
        speakerMap[k] = k < layout.outputs ? layout.map[k] : 0;
}

// Works in listener space, with x to the right, y up and z behind. The position gives attenuation,
// cone angle and panning row; the velocities give the pitch ratio. initPanning must have run on
// the device, since its channel count, map and table are read here.
void ALsource::calcSourceParams(const ALCcontext_struct* context, const ALCdevice_struct* device,
                                float gainIn, SMixingParams* out) const
{
    const float dopplerF = dopplerFactor * context->dopplerFactor;
    const float dopplerV = context->dopplerVelocity;
    const float sound = context->speedOfSound;

    float p[3] = {position[0], position[1], position[2]};
    float d[3] = {direction[0], direction[1], direction[2]};
    float v[3] = {velocity[0], velocity[1], velocity[2]};
    float vl[3] = {0.0f, 0.0f, 0.0f};
    // A relative source is given in listener space already, so nothing is moved or turned and the
    // listener's velocity counts as 0.
    if (!relative)
    {
        float n[3] = {context->listenerAt[0], context->listenerAt[1], context->listenerAt[2]};
        float u[3] = {context->listenerUp[0], context->listenerUp[1], context->listenerUp[2]};
        Normalise(n);
        Normalise(u);
        float r[3];
        // The default at (0, 0, -1) and up (0, 1, 0) give (1, 0, 0), the right. It is normalised
        // as well because at and up need not be perpendicular.
        Cross(n, u, r);
        Normalise(r);
        for (int i = 0; i < 3; ++i)
        {
            // The shift comes before the turn, which is about the listener. Directions and
            // velocities are turned only.
            p[i] -= context->listenerPosition[i];
            vl[i] = context->listenerVelocity[i];
        }
        ToListener(p, r, u, n);
        ToListener(d, r, u, n);
        ToListener(v, r, u, n);
        ToListener(vl, r, u, n);
    }

    const float distance = Length(p);
    float toListener[3] = {-p[0], -p[1], -p[2]};
    Normalise(toListener);
    Normalise(d);

    const float a = Attenuation(distanceModel, distance, referenceDistance, maxDistance, rolloffFactor);
    // acos of a dot product that rounding took past 1 would be NaN.
    const float cosine = std::max(-1.0f, std::min(1.0f, Dot(d, toListener)));
    const float angle = std::acos(cosine) * 57.295776f;
    const float k = ConeFactor(angle, coneInnerAngle, coneOuterAngle, coneOuterGain);

    // The limits hold the source's own gain, and the minimum wins if it lies above the maximum.
    // The listener's gain comes after them and can take the result outside.
    float g = std::min(gainIn * a * k, maxGain);
    g = std::max(g, minGain);
    g *= context->listenerGain;

    for (float& each : out->gains)
        each = 0.0f;
    const int outputs = device->outputChannels;
    // Distance and cone still count for an unpanned source; only the panning and the Doppler shift
    // are left out.
    if (unpanned)
    {
        out->pitchRatio = 1.0f;
        for (int o = 0; o < outputs; ++o)
            out->gains[o] = g;
        return;
    }

    if (dopplerF == 0.0f)
        out->pitchRatio = 1.0f;
    else
    {
        // A speed at or past the limit would make the divisor of the ratio 0 or negative, so it is
        // held 1 short. At 343.3 with both Doppler settings 1, a source approaching at 400 counts
        // as 342.3.
        const float limit = sound * dopplerV / dopplerF;
        auto held = [limit](float value)
        {
            if (value >= limit) return limit - 1.0f;
            if (value <= -limit) return 1.0f - limit;
            return value;
        };
        // Both speeds are positive along the line from source to listener: an approaching source
        // raises the pitch, a retreating listener lowers it. A source approaching a still listener
        // at 34.33 gives 343.3 / 308.97, about 1.11.
        const float vs = held(Dot(v, toListener));
        const float vls = held(Dot(vl, toListener));
        out->pitchRatio = (sound * dopplerV - dopplerF * vls) / (sound * dopplerV - dopplerF * vs);
    }

    // Dividing by at least the reference distance leaves x and z short for a near source, which
    // weakens its direction below.
    const float len = std::max(referenceDistance, distance);
    const float x = len > 0.0f ? p[0] / len : p[0];
    const float z = len > 0.0f ? p[2] / len : p[2];
    const float re = -z, im = x;
    const float sum = std::fabs(re) + std::fabs(im);
    // The quotient in float, the rounding half added in double; a quotient that is not a number
    // (infinite coordinates) counts as straight ahead.
    const float quotient = sum > 0.0f ? 128.0f * std::fabs(im) / sum : 0.0f;
    // The row is found for the front right quarter, then mirrored. Behind and to the left in equal
    // parts gives 64, then 256 - 64 = 192, then 512 - 192 = 320, which is -135 degrees.
    int row = quotient >= 0.0f ? int(double(quotient) + 0.5) : 0;
    if (re < 0.0f) row = 256 - row;
    if (im < 0.0f) row = 512 - row;
    // A source a hair left of straight ahead rounds to 0 and mirrors to 512, one past the table.
    row %= kPanningRows;

    // The part of the gain without a horizontal direction goes evenly to the outputs. A source
    // overhead has direct 0 and gets 0.707 on each of two outputs; one level with the listener and
    // beyond the reference distance has direct 1 and no ambient part.
    const float direct = std::sqrt(x * x + z * z);
    const float ambient = (1.0f / std::sqrt(float(outputs))) * (1.0f - direct);
    for (int o = 0; o < outputs; ++o)
    {
        const int32_t channel = device->speakerMap[o];
        // Low frequency takes the whole gain, as its panning column is 0 in every row.
        out->gains[o] =
            channel == eSpeaker_LowFrequency ? g : (device->panning[row][channel] * direct + ambient) * g;
    }
}
