/*
 * Makes event bodies, binds each to a row of the compiled-code table and runs it. Make links every
 * event at the head of one list, LoadFromChunk validates a row before SetCodeRow builds the block,
 * and Event_FreeAll empties the list.
 */
#include "Files/Event/Event_Class.h"

#include <cassert>
#include <cstdio>

#include "Files/Code/CodeBlock.h"
#include "Files/Code/QXKSC.h"
#include "Files/Support/WadReader.h"

namespace
{
CEvent* g_pFirstEvent = nullptr;
int32_t g_EventCount = 0;

// Restores Argument_Relative on every exit from a body.
class ArgumentRelativeScope
{
public:
    // The initialiser saves the old value before the body clears it.
    ArgumentRelativeScope() : m_saved(Argument_Relative) { Argument_Relative = 0; }
    ~ArgumentRelativeScope() { Argument_Relative = m_saved; }
    ArgumentRelativeScope(const ArgumentRelativeScope&) = delete;
    ArgumentRelativeScope& operator=(const ArgumentRelativeScope&) = delete;

private:
    uint8_t m_saved;
};
} // namespace

CEvent* CEvent::Make(int32_t owner)
{
    auto* event = new CEvent();
    event->m_OwnerObjectID = owner;
    event->m_pNextMade = g_pFirstEvent;
    g_pFirstEvent = event;
    ++g_EventCount;
    return event;
}

CEvent::~CEvent()
{
    delete m_code;
}

bool CEvent::LoadFromChunk(WadReader& wad, uint64_t body, const char* what)
{
    uint32_t action = 0;
    if (!wad.U32(body + 4, action)) return false;
    if (action == 0) return true;
    int32_t row = 0;
    // Widening to 64 bits before adding 32 keeps an offset near the 32-bit limit from wrapping
    // round to the start of the file.
    if (!wad.I32(uint64_t(action) + 32, row)) return false;
    if (row < 0 || row >= Code_EntryCount())
    {
        char fault[200];
        std::snprintf(fault, sizeof fault, "%s: code index %d not among the %d compiled-code entries", what,
                      row, Code_EntryCount());
        return wad.Fail(fault, uint64_t(action) + 32);
    }
    SetCodeRow(row);
    return true;
}

void CEvent::SetCodeRow(int32_t row)
{
    assert(row >= 0 && row < Code_EntryCount() && "a row of the compiled-code table");
    // Rebinding frees the earlier block; on a first binding this deletes null, which does nothing.
    delete m_code;
    m_code = new CCode(row, false);
}

void CEvent::Execute(CInstance* self, CInstance* other)
{
    if (!m_code) return;
    ArgumentRelativeScope relative;
    QXRValue result;
    Code_Execute(self, other, m_code, &result, 1);
}

void Event_FreeAll()
{
    // Events were put in front of the list, as were their code blocks on the list of all blocks:
    // freeing from the front keeps each block's unlinking short.
    while (CEvent* event = g_pFirstEvent)
    {
        // The link must be read before the delete, since it lives inside the event.
        g_pFirstEvent = event->m_pNextMade;
        delete event;
    }
    g_EventCount = 0;
}

int32_t Event_Count()
{
    return g_EventCount;
}
