#pragma once
// A timeline: moments, each a step number with something to run (an event body or a script),
// kept in ascending order of step. Instances play a timeline by moving a position each step;
// the step's timeline phase asks which moments lie between two positions. Main thread only.
//
// Event bodies are CEvents on the list of all events (Event_Class.h): they live until
// Event_FreeAll, which the data load runs after the timeline table is emptied, so a timeline
// only forgets them.
#include <cstdint>
#include <vector>

class CEvent;
struct WadReader;

class CTimeLine
{
public:
    // Moment i's entry, null outside 0 .. count - 1 or for a moment with nothing to run: an event
    // body, or a script entry, (script index << 1) | 1 in the same word (IsScriptEntry).
    CEvent* GetEvent(int32_t i) const;
    // Moment i's step, 0 outside 0 .. count - 1.
    int32_t GetStep(int32_t i) const;
    int32_t GetCount() const { return int32_t(m_steps.size()); }
    // The first moment whose step equals `step`, -1 when none.
    int32_t Find(int32_t step) const;
    // The first moment whose step is at least x; the count when none (0 when empty).
    int32_t FindLarger(double x) const;
    // The last moment whose step is at most x; -1 when none.
    int32_t FindSmaller(double x) const;
    // A moment at `step` running `event` (not owned), placed after the moments of smaller or
    // equal step. Nothing when the step is taken; returns the moment's index, or -1.
    int32_t AddMomentEvent(int32_t step, CEvent* event);
    // The same with a script entry for script `script`.
    int32_t AddMomentScript(int32_t step, int32_t script);
    // The moment at `step` runs script `script` instead of what it held; its index, or -1 when
    // no moment has that step.
    int32_t MakeMomentScript(int32_t step, int32_t script);
    // A moment at `step` with an event body without code; nothing when the step is taken.
    void AddMoment(int32_t step);
    // Removes the moment at `step` (later moments move down one place); nothing when no moment
    // has that step.
    void DeleteMoment(int32_t step);
    // Removes every moment.
    void Clear();

    // Replaces the moments with those of the timeline record at file offset `record`: u32 name
    // offset (read by the table), u32 moment count M, M x {i32 step, u32 event-body offset (0: a
    // moment with nothing to run)}, steps ascending. `index` names the record in faults. False on
    // a fault (the reader holds it; the timeline is then empty).
    bool LoadFromChunk(WadReader& wad, uint64_t record, int32_t index);

    static bool IsScriptEntry(const CEvent* entry) { return (reinterpret_cast<uintptr_t>(entry) & 1u) != 0; }
    static int32_t ScriptOfEntry(const CEvent* entry)
    {
        return int32_t(reinterpret_cast<uintptr_t>(entry) >> 1);
    }
    static CEvent* ScriptEntry(int32_t script)
    {
        return reinterpret_cast<CEvent*>((uintptr_t(uint32_t(script)) << 1) | 1u);
    }

private:
    int32_t Insert(int32_t step, CEvent* entry);

    std::vector<CEvent*> m_entries;
    std::vector<int32_t> m_steps;
};
