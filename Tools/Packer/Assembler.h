#pragma once
// The bytecode assembler: text, one instruction per line, into instruction words with the
// references a data file resolves when it loads (variables through VARI, functions through FUNC,
// strings through STRG). The syntax is in Tools/Packer/README.md ("Bytecode").
#include <cstdint>
#include <string>
#include <vector>

// A variable the code names: the word of the instruction at byte `at` is followed by the
// reference word whose low 27 bits receive the variable's id.
struct AsmVariable
{
    std::string name;
    int32_t kind = -1; // the variable list's scope: -1 instance, -5 global, -6 built-in, -7 local,
                       // -16 static
    uint32_t at = 0;
    bool operator==(const AsmVariable&) const = default;
};

// A function the code calls by name: the operand word at byte `at` receives its function id.
struct AsmFunction
{
    std::string name;
    uint32_t at = 0;
    bool operator==(const AsmFunction&) const = default;
};

// A string the code pushes: the operand word at byte `at` receives its string-table index.
struct AsmString
{
    std::string text;
    uint32_t at = 0;
    bool operator==(const AsmString&) const = default;
};

// Code from byte `offset` on begins at character `position` of the source text.
struct AsmDebugPair
{
    int32_t offset = 0;
    int32_t position = 0;
    bool operator==(const AsmDebugPair&) const = default;
};

struct AsmCode
{
    std::vector<uint32_t> words;
    std::vector<AsmVariable> variables;
    std::vector<AsmFunction> functions;
    std::vector<AsmString> strings;
    std::vector<AsmDebugPair> debug;
    std::vector<std::string> locals; // the local names in the order of their indices
};

// Assembles `text`. False with `error` set to "line <n>: <fault>" at the first fault.
bool Pack_Assemble(const std::string& text, AsmCode& out, std::string& error);
