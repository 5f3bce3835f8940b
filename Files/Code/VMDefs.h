#pragma once
// The bytecode's shape as plain constants: handler numbers, operand types, the fields of the
// instruction word and of a variable reference, break operations and comparison codes. The
// interpreter and the packer's assembler both build on this header; it includes nothing.
//
// Instruction word (32 bits, little-endian in the code):
//   bits 0-15   a handler-specific immediate (argument count, duplicate count, scope, break
//               operation as a signed 16-bit number)
//   bits 0-22   branches and the two environment instructions: a signed displacement in words,
//               relative to the instruction itself
//   bits 8-11   arithmetic, logic and conversion: the mode (0 typed); comparison: its code
//   bits 16-19  first operand type (the inline operand, or the entry on top of the stack)
//   bits 20-23  second operand type (the entry below the top, or a conversion's target)
//   bits 24-28  handler index
//   bit 30      an inline operand of the first type's size follows the word
// A word whose top byte is 0xFF is a break instruction.
#include <cstdint>

namespace VMOp
{
enum : uint32_t
{
    Push = 0,
    PushLocal = 1,
    PushGlobal = 2,
    PushBuiltin = 3,
    PushImmediate = 4,
    Pop = 5,
    Dup = 6,
    Conv = 7,
    Mul = 8,
    Div = 9,
    Rem = 10,
    Mod = 11,
    Add = 12,
    Sub = 13,
    And = 14,
    Or = 15,
    Xor = 16,
    Neg = 17,
    Not = 18,
    Shl = 19,
    Shr = 20,
    Set = 21, // comparisons
    Branch = 22,
    BranchTrue = 23,
    BranchFalse = 24,
    Call = 25,
    PushEnv = 26,
    PopEnv = 27,
    Ret = 28,
    Exit = 29,
    PopNull = 30,
    PopNullBreak = 31, // a word with top byte 0xFF lands here and goes on to the break handler
    Count = 32,
};
} // namespace VMOp

// Operand types (bits 16-19 and 20-23).
namespace VMType
{
enum : uint32_t
{
    Double = 0,
    Float = 1,
    Int32 = 2,
    Int64 = 3,
    Bool = 4,
    Variable = 5,
    String = 6,
    PatchString = 7,
    Delete = 8,    // the second type of a pop that deletes
    Undefined = 9, // boxType: undefined without consuming bytes; a pop's second type: clear a local
    Immediate = 15,
};
} // namespace VMType

constexpr uint32_t VM_OPCODE_SHIFT = 24;
constexpr uint32_t VM_OPCODE_MASK = 0x1F000000u;
constexpr uint32_t VM_OPERAND_FOLLOWS = 0x40000000u;
constexpr uint32_t VM_BREAK_MARK = 0xFF000000u; // a top byte of 0xFF
constexpr uint32_t VM_DISPLACEMENT_MASK = 0x007FFFFFu;
constexpr uint32_t VM_PUSHENV_STRUCT = 0x00800000u; // bit 23: the struct form of a with
constexpr uint32_t VM_POPENV_LEAVE = 0xF0u;         // bits 16-23 of a with's end: leave at once
constexpr uint32_t VM_SHR_CLEAR_SIGN = 0x8000u;     // bit 15 of a right shift
constexpr uint32_t VM_DUP_SWAP = 0x8000u;           // bit 15 of a duplicate: the swap form

constexpr uint32_t VM_Opcode(uint32_t word)
{
    return (word & VM_OPCODE_MASK) >> VM_OPCODE_SHIFT;
}
constexpr uint32_t VM_FirstType(uint32_t word)
{
    return (word >> 16) & 0xF;
}
constexpr uint32_t VM_SecondType(uint32_t word)
{
    return (word >> 20) & 0xF;
}
constexpr uint32_t VM_Mode(uint32_t word)
{
    return (word >> 8) & 0xF;
}
constexpr int32_t VM_Immediate(uint32_t word)
{
    return int16_t(word & 0xFFFF);
}
// The signed 23-bit displacement of a branch or environment word, in words.
constexpr int32_t VM_Displacement(uint32_t word)
{
    return int32_t((word & VM_DISPLACEMENT_MASK) << 9) >> 9;
}
constexpr uint32_t VM_Word(uint32_t opcode, uint32_t first, uint32_t second, uint32_t low)
{
    return (opcode << VM_OPCODE_SHIFT) | ((first & 0xF) << 16) | ((second & 0xF) << 20) | (low & 0xFFFF);
}

// Bytes of the inline operand by type (bits 16-19), as the loops and the conversion step.
constexpr uint8_t VM_OPERAND_SIZE[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
// Bytes of a value-stack entry by type (0 for types without an entry; type 15 pushes 4).
constexpr uint8_t VM_ENTRY_SIZE[16] = {8, 4, 4, 8, 4, 16, 8, 8, 0, 0, 0, 0, 0, 0, 0, 4};

// The bytes of one instruction: its word and, with bit 30, its operand.
constexpr uint32_t VM_InstructionSize(uint32_t word)
{
    return 4 + ((word & VM_OPERAND_FOLLOWS) ? VM_OPERAND_SIZE[VM_FirstType(word)] : 0);
}

// A call's function ids: built-ins below 100000, scripts from 100000 below 500000, extension
// functions from 500000 up (function n of the packed extensions is 500000 + n, the first 0).
constexpr int32_t VM_FIRST_SCRIPT_ID = 100000;
constexpr int32_t VM_SCRIPT_ON_STACK_ID = 499999; // the script id is the value on top
constexpr int32_t VM_FIRST_EXTENSION_ID = 500000;

// Variable reference operand.
constexpr uint32_t VM_VAR_ID_MASK = 0x07FFFFFFu;    // bits 0-26
constexpr uint32_t VM_VAR_ELEMENT = 1u << 28;       // an element reference: prepare an array
constexpr uint32_t VM_VAR_SCOPE_IN_WORD = 1u << 29; // else the scope is taken from the stack
constexpr uint32_t VM_VAR_INSTANCE_ID = 1u << 30;   // 100000 is added to the scope value
constexpr uint32_t VM_VAR_NO_INDEX = 1u << 31;      // else the array index is taken from the stack

// Scopes of a variable reference (also the with values -1 to -9).
namespace VMScope
{
enum : int32_t
{
    Self = -1,
    Other = -2,
    All = -3,
    Noone = -4,
    Global = -5,
    DeclaredGlobal = -6,
    Local = -7,
    LocalOrSelf = -8,
    StackTarget = -9,
    Property = -10,
    ScopeVariable = -11,
    LocalChain = -12,
    Argument = -13,
    Unset = -14,
    ArgumentById = -15,
    Static = -16,
};
} // namespace VMScope

// Break operations (the low 16 bits of a break word, signed).
namespace VMBreak
{
enum : int32_t
{
    Breakpoint = 0,
    CheckIndex = -1,
    ReadElement = -2,
    WriteElement = -3,
    NestedElement = -4,
    SetOwner = -5,
    StaticsDone = -6,
    MarkStaticsDone = -7,
};
} // namespace VMBreak
constexpr uint32_t VM_BREAKPOINT_WORD = 0xFFFF0000u;
constexpr uint32_t VM_STEP_WORD = 0xFF0F0000u;
// The check of an array index allows indices below this.
constexpr int32_t VM_MAX_CHECKED_INDEX = 32000;

// Comparison codes (bits 8-11 of a comparison word).
namespace VMCompare
{
enum : uint32_t
{
    Less = 1,
    LessEqual = 2,
    Equal = 3,
    NotEqual = 4,
    GreaterEqual = 5,
    Greater = 6,
    JSLess = 7,
    JSGreater = 8,
    JSLessEqual = 9,
    JSGreaterEqual = 10,
    In = 11,
    JSEqual = 12,
    JSNotEqual = 13,
    StrictEqual = 14,
    StrictNotEqual = 15,
};
} // namespace VMCompare
