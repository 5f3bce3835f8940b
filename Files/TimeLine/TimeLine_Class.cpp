/*
 * Keeps a timeline's moments in two parallel vectors, so index i names the same moment in m_steps
 * and m_entries, and a change to the length or order of one must be made to the other. The steps
 * stay in ascending order, which the binary searches rely on. Single moments are added through
 * Insert, which refuses a taken step; loading appends directly, checks the order itself and lets
 * equal steps through.
 */
#include "Files/TimeLine/TimeLine_Class.h"

#include <algorithm>
#include <cstdio>

#include "Files/Event/Event_Class.h"
#include "Files/Support/WadReader.h"

CEvent* CTimeLine::GetEvent(int32_t i) const
{
    return i >= 0 && i < GetCount() ? m_entries[size_t(i)] : nullptr;
}

int32_t CTimeLine::GetStep(int32_t i) const
{
    return i >= 0 && i < GetCount() ? m_steps[size_t(i)] : 0;
}

int32_t CTimeLine::Find(int32_t step) const
{
    const auto at = std::lower_bound(m_steps.begin(), m_steps.end(), step);
    return at != m_steps.end() && *at == step ? int32_t(at - m_steps.begin()) : -1;
}

int32_t CTimeLine::FindLarger(double x) const
{
    const auto at =
        std::lower_bound(m_steps.begin(), m_steps.end(), x, [](int32_t step, double v) { return step < v; });
    return int32_t(at - m_steps.begin());
}

int32_t CTimeLine::FindSmaller(double x) const
{
    const auto at =
        std::upper_bound(m_steps.begin(), m_steps.end(), x, [](double v, int32_t step) { return v < step; });
    return int32_t(at - m_steps.begin()) - 1;
}

int32_t CTimeLine::Insert(int32_t step, CEvent* entry)
{
    if (Find(step) >= 0) return -1;
    // With steps 0, 10, 20 and a new step 15, FindSmaller returns 1 and the moment goes in at 2,
    // before 20; a step below the first gives -1 and goes in at 0.
    const int32_t at = FindSmaller(step) + 1;
    m_steps.insert(m_steps.begin() + at, step);
    m_entries.insert(m_entries.begin() + at, entry);
    return at;
}

int32_t CTimeLine::AddMomentEvent(int32_t step, CEvent* event)
{
    return Insert(step, event);
}

int32_t CTimeLine::AddMomentScript(int32_t step, int32_t script)
{
    return Insert(step, ScriptEntry(script));
}

int32_t CTimeLine::MakeMomentScript(int32_t step, int32_t script)
{
    const int32_t at = Find(step);
    if (at >= 0) m_entries[size_t(at)] = ScriptEntry(script);
    return at;
}

void CTimeLine::AddMoment(int32_t step)
{
    // Tested before Make, since a body made for a taken step would stay on the event list until
    // Event_FreeAll.
    if (Find(step) >= 0) return;
    Insert(step, CEvent::Make(-1));
}

void CTimeLine::DeleteMoment(int32_t step)
{
    if (m_steps.empty()) return;
    // FindLarger returns the count when every step is smaller, so the index is held to the last
    // moment: deleting 30 from 10, 20 gives 2, held to 1, and step 20 then fails the test below.
    const int32_t at = std::min(FindLarger(step), GetCount() - 1);
    if (m_steps[size_t(at)] != step) return;
    m_entries.erase(m_entries.begin() + at);
    m_steps.erase(m_steps.begin() + at);
}

void CTimeLine::Clear()
{
    m_entries.clear();
    m_steps.clear();
}

bool CTimeLine::LoadFromChunk(WadReader& wad, uint64_t record, int32_t index)
{
    Clear();
    uint32_t count = 0;
    if (!wad.U32(record + 4, count) || !wad.CountFits(count, 8, record + 8, wad.length)) return false;
    m_steps.reserve(count);
    m_entries.reserve(count);
    char what[48];
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t at = record + 8 + 8ull * i;
        int32_t step = 0;
        uint32_t body = 0;
        if (!wad.I32(at, step) || !wad.U32(at + 4, body)) break;
        if (!m_steps.empty() && step < m_steps.back())
        {
            wad.Fail("moment steps not in ascending order", at);
            break;
        }
        CEvent* event = nullptr;
        if (body != 0)
        {
            std::snprintf(what, sizeof what, "timeline %d moment %u", index, i);
            event = CEvent::Make(-1);
            if (!event->LoadFromChunk(wad, body, what)) break;
        }
        m_steps.push_back(step);
        m_entries.push_back(event);
    }
    // Moments read before a fault are dropped too, so a failed load never leaves half a timeline.
    if (wad.failed) Clear();
    return !wad.failed;
}
