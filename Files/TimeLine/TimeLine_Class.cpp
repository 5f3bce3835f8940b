#include "Files/TimeLine/TimeLine_Class.h"

#include <algorithm>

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
    return Insert(step, reinterpret_cast<CEvent*>((uintptr_t(uint32_t(script)) << 1) | 1u));
}

void CTimeLine::Clear()
{
    m_entries.clear();
    m_steps.clear();
}
