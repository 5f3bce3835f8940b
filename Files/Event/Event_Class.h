#pragma once
// CEvent: one event body of an object type: the code it runs and the object type that defined
// it. Inherited entries of other types' event tables point to the same CEvent, so events are made
// once and live for the whole run: every CEvent is kept on one list and freed, with its code
// block, only when the object table is made anew or torn down (Event_FreeAll). Main thread only.
#include <cstdint>

class CCode;
class CInstance;
struct WadReader;

class CEvent
{
public:
    CCode* m_code = nullptr;      // the block the event runs; null for an event without code
    int32_t m_OwnerObjectID = -1; // index of the object type that defined the event

    // A new event of `owner` without code, on the list of all events. Freed by Event_FreeAll.
    static CEvent* Make(int32_t owner);

    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Reads the event body at file offset `body`: a 32-bit action count (not read) and the file
    // offset of the first action record. Offset 0: an event without code. Otherwise the action
    // record's 32-bit signed integer at byte 32 is the row of the compiled-code table the event
    // runs; a row outside the table is a fault naming `what` (the event's owner and key, a
    // program-made text), as is a body or action record outside the file. False on a fault (the
    // reader holds it).
    bool LoadFromChunk(WadReader& wad, uint64_t body, const char* what);
    // Binds the event to row `row` of the compiled-code table (asserted to be a row).
    void SetCodeRow(int32_t row);
    // Runs the body for self and other with Argument_Relative cleared, restoring it afterwards,
    // also when a script exception leaves the body. Nothing for an event without code.
    void Execute(CInstance* self, CInstance* other);

private:
    CEvent() = default;
    ~CEvent();
    friend void Event_FreeAll();

    CEvent* m_pNextMade = nullptr; // the list of all events
};

// Frees every event made so far and its code block. Only when no object type holds events any
// more: Object_Init and FINALIZE_Object_Main call it.
void Event_FreeAll();
// The number of events alive (tests).
int32_t Event_Count();
