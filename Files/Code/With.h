#pragma once
// With-iteration: the gates compiled code calls for a `with` statement, and the guard that wraps
// them. A start collects the targets a value denotes, makes the first self (and the code's self
// the other) and answers how many there are; each step makes the next target self; the end frees
// the target list and puts self and other back. The set of targets is fixed at the start: an
// instance created in the body is not visited, one destroyed or deactivated there still is.
// Main thread only.
#include <cstdint>

#include "Files/Code/RValue.h"

class CInstance;

// The state of one with block, kept in the compiled code's frame.
struct SWithIterator
{
    CInstance* savedSelf;  // the code's self when the block started
    CInstance* savedOther; // the code's other when the block started
    // The targets still to visit, in reverse order, behind a null first entry (engine heap), or
    // null when the block has no target list. The first target is not in it: it is self at once.
    CInstance** list;
    CInstance** cursor; // one past the next target to visit
};

// Starts a block over `target`: saves *self and *other, then by the target's kind:
//  - an object value: the struct or instance it holds (an empty one denotes nothing: 0);
//  - real, string, int32, int64 or bool, read as an int32 target number: -1 and -6 self, -2 other
//    (1 each; 0 when that pointer is null), -3 every instance of the running room's active list
//    that is neither marked nor deactivated (0 without a room), -4, -5 and -7 nothing (-1),
//    -8, -9 and below nothing (0), 0 to 99999 the instances of that object index (see
//    QXKSC_NewWithIteratorEx), 100000 and more the instance of that id when it is neither marked
//    nor deactivated (1 or 0);
//  - any other kind raises "invalid with reference" (0 while errors are suppressed).
// With targets, self becomes the first and other the saved self. Answers the number of targets;
// the body runs only for 1 or more. QXKSC_DeleteWithIterator must follow whatever the answer.
int32_t QXKSC_NewWithIterator(SWithIterator* iterator, CInstance** self, CInstance** other,
                              const RValue& target);
// The object-index case: the instances of the object's list of its own and its descendants'
// instances, then those whose type changed to exactly this index, then those of exactly this
// index whose activation is pending, each once and only when neither marked nor deactivated.
// They are visited from the last collected to the first. An index that names no object gives 0.
int32_t QXKSC_NewWithIteratorEx(SWithIterator* iterator, CInstance** self, CInstance** other,
                                int32_t objectIndex);
// Makes the next target self and answers true; false when none is left (or there is no list).
bool QXKSC_WithIteratorNext(SWithIterator* iterator, CInstance** self, CInstance** other);
// Frees the target list (the field is cleared) and puts the saved self and other back.
void QXKSC_DeleteWithIterator(SWithIterator* iterator, CInstance** self, CInstance** other);

// A with block as one object: the start in the constructor, the end in the destructor, so a body
// that throws leaks nothing and leaves self and other restored. `self` and `other` are the
// compiled code's own variables and must outlive the guard.
//     for (WithBlock with(self, other, target); with.Next();)
//         body;
class WithBlock
{
public:
    WithBlock(CInstance*& self, CInstance*& other, const RValue& target)
        : m_self(self), m_other(other), m_count(QXKSC_NewWithIterator(&m_iterator, &self, &other, target))
    {
    }
    WithBlock(CInstance*& self, CInstance*& other, int32_t objectIndex)
        : m_self(self), m_other(other),
          m_count(QXKSC_NewWithIteratorEx(&m_iterator, &self, &other, objectIndex))
    {
    }
    ~WithBlock() { QXKSC_DeleteWithIterator(&m_iterator, &m_self, &m_other); }
    WithBlock(const WithBlock&) = delete;
    WithBlock& operator=(const WithBlock&) = delete;

    // The start's answer.
    int32_t Count() const { return m_count; }
    // True when the body is to run (again): the first call after a start with targets, then
    // every step that found one.
    bool Next()
    {
        if (m_started) return QXKSC_WithIteratorNext(&m_iterator, &m_self, &m_other);
        m_started = true;
        return m_count >= 1;
    }

private:
    // Declared first: the start in the constructor's initialiser list fills it.
    SWithIterator m_iterator{};
    CInstance*& m_self;
    CInstance*& m_other;
    int32_t m_count;
    bool m_started = false;
};
