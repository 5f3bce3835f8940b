#pragma once
// Walk trails: what a walk over a linked list met last time, in order, so the next walk over the
// same list can ask for the memory of the items a few places ahead. On rooms of tens of thousands
// of instances the step's list walks otherwise wait on memory for every link, which a linked list
// cannot name before the walk gets there. A trail is a hint only: the walk itself follows the
// list, entries are never read through, and a list that changed since its last walk only makes
// the hints miss. Main thread only.
#include <cstddef>
#include <vector>

// How many places ahead a walk asks for.
constexpr size_t kWalkTrailAhead = 8;

template <typename Hint> struct WalkTrail
{
    std::vector<Hint> m_hints;

    // Notes `hint` at `place` (places count from 0 at the list's head) and returns what the last
    // walk met `ahead` places further, null when it did not get there. The pointer lives until
    // the next call.
    const Hint* Follow(size_t place, const Hint& hint, size_t ahead = kWalkTrailAhead)
    {
        if (place < m_hints.size())
            m_hints[place] = hint;
        else
            m_hints.push_back(hint);
        return place + ahead < m_hints.size() ? &m_hints[place + ahead] : nullptr;
    }
};

// Asks for the memory of `field` in `item`, an item the last walk met, which may have been freed
// since: the field's place is measured on `alive`, an item of the same type the walk holds now,
// so nothing is read or named through `item` (a member access through a freed object is
// undefined, a prefetch of its address is not).
template <typename Item, typename Owner, typename Field>
void PrefetchField(const Item* item, Field Owner::*field, const Item* alive)
{
    const auto offset =
        reinterpret_cast<const char*>(&(alive->*field)) - reinterpret_cast<const char*>(alive);
    __builtin_prefetch(reinterpret_cast<const char*>(item) + offset);
}
