#pragma once
// Bytecode: the "CODE", "VARI" and "FUNC" chunks of a data file whose code runs through the
// interpreter.
//
// CODE (newer layout): the entry count, the entry offsets, the 20-byte entries {name, code length,
// locals (16 bits) and argument word (16 bits: the count in bits 0-12, flags above), the code's
// offset from this field, 0 (the entry's offset inside its function)}, then the code of each entry.
// VARI: the global count, the slot count (instance, global and static names share one slot
// space), the largest local count, then 20-byte entries {name, kind (-1 instance, -5 global,
// -6 built-in, -7 local, -16 static), id (a slot, a local's index, or -6), reference count, the
// first reference}; a reference is the file offset of an instruction whose next word receives the
// id; each such word holds, in its low 28 bits, the distance to the next reference.
// FUNC: the entry count, 12-byte entries {name, reference count, first reference}, a reference
// being the file offset of a call's operand word, which holds the distance to the next; then the
// local names: the function count, and per function its local count, its name and (index, name)
// pairs.
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/Packer/Assembler.h"
#include "Tools/Packer/Packer.h"

struct PackCodeEntry
{
    std::string name;
    int32_t arguments = 0; // declared arguments (0-8191)
    int32_t locals = -1;   // local slots; -1: as many as the code names
    uint32_t flags = 0;    // 1 an arguments object, 2 the call keeps its locals, 4 no locals
    AsmCode code;
};

// Adds CODE, VARI and FUNC, in that order (EXTN must come before: FUNC's names resolve against
// it).
void Pack_Bytecode(PackFile& file, const std::vector<PackCodeEntry>& entries);
