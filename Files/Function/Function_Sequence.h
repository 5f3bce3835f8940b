#pragma once
// What the sequence built-ins offer the rest of the runner.
#include "Files/Code/RValue.h"

class CSequence;

// The sequence a script value names: a struct value must be a sequence object (else null); any
// other value is read as a sequence id (QXGetInt32, raising for kinds that are not numbers) and
// gives that sequence or null. Sequence objects come with the sequence module; until then no
// struct is one. Owned by the sequence manager.
CSequence* GetSequenceFromRValue(const RValue* value);
