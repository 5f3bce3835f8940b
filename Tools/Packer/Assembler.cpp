// The bytecode assembler.
#include "Tools/Packer/Assembler.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "Files/Code/VMDefs.h"

namespace
{
// Turns assembly text into instruction words, one line at a time. Pack_Assemble cuts each line
// into tokens, and the Assembler class notes labels, picks the instruction by the first token and
// appends words to the caller's AsmCode, along with the byte positions that later need a variable,
// function or string filled in. Branches go out without a displacement and are patched by Finish,
// which therefore has to run after the last line. A syntax fault is thrown as an AsmError from
// whatever depth finds it, and Pack_Assemble turns it into one error text.
struct AsmError
{
    // The fault alone; Pack_Assemble puts the line number in front.
    std::string text;
};

// The noreturn mark lets functions with a result, such as TypeOf, end a path here without a return
// value.
[[noreturn]] void Fail(const std::string& text)
{
    throw AsmError{text};
}

// The words of one line, strings kept whole (with their quotes) and comments dropped.
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < line.size())
    {
        const char c = line[at];
        // A comma separates just as a blank does, so "swap 2, 1" and "swap 2 1" give the same
        // tokens. The carriage return is skipped because getline leaves it on lines that end in CR
        // LF.
        if (c == ' ' || c == '\t' || c == '\r' || c == ',')
        {
            ++at;
            continue;
        }
        // Only a semicolon outside quotes gets here, since the string branch below consumes a
        // string whole.
        if (c == ';') break;
        if (c == '"')
        {
            size_t end = at + 1;
            // A backslash takes the next character with it, so \" does not close the string. A
            // backslash at the very end moves past the line's size, which the test below reports
            // as a missing quote.
            while (end < line.size() && line[end] != '"')
                end += line[end] == '\\' ? 2 : 1;
            if (end >= line.size()) Fail("string without its closing quote");
            out.push_back(line.substr(at, end + 1 - at));
            at = end + 1;
            continue;
        }
        size_t end = at;
        // A quote inside a word does not start a string; only one at the start of a token does.
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
               line[end] != ',' && line[end] != ';')
            ++end;
        out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

std::string Unquote(const std::string& token)
{
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') Fail("expected a string in quotes");
    std::string out;
    for (size_t i = 1; i + 1 < token.size(); ++i)
    {
        if (token[i] != '\\')
        {
            out += token[i];
            continue;
        }
        // The step stays inside the quotes: Tokens skips escapes in pairs, so a backslash never
        // stands alone before the closing quote.
        const char e = token[++i];
        // Any other escaped character stands for itself, which covers \" and \\.
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e == '0' ? '\0' : e;
    }
    return out;
}

// Base 0 lets the token choose its notation: "16", "0x10" and "020" all give 16. Both limits are
// inclusive, and callers set them to the width of the field they fill.
int64_t Integer(const std::string& token, int64_t low, int64_t high)
{
    if (token.empty()) Fail("expected an integer");
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a fault.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(token.c_str(), &end, 0);
    // Text without digits leaves end at the start of the token, so this one test catches both
    // "abc" and "12abc".
    if (*end != '\0' || errno != 0) Fail("expected an integer, not \"" + token + "\"");
    if (value < low || value > high)
        Fail("integer " + token + " outside " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

// Takes whatever strtod reads as a whole token, exponents and hexadecimal floats included.
double Number(const std::string& token)
{
    if (token.empty()) Fail("expected a number");
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    if (*end != '\0') Fail("expected a number, not \"" + token + "\"");
    return value;
}

// An operand type letter.
uint32_t TypeOf(const std::string& letter)
{
    static const std::map<std::string, uint32_t> kTypes = {
        {"d", VMType::Double}, {"f", VMType::Float},     {"i", VMType::Int32},     {"l", VMType::Int64},
        {"b", VMType::Bool},   {"v", VMType::Variable},  {"s", VMType::String},    {"p", VMType::PatchString},
        {"x", VMType::Delete}, {"u", VMType::Undefined}, {"e", VMType::Immediate},
    };
    const auto found = kTypes.find(letter);
    if (found == kTypes.end()) Fail("unknown type \"" + letter + "\"");
    return found->second;
}

// getline reports no empty part after a final separator, so it is added by hand: "conv.i." gives
// "conv", "i" and "", and the empty suffix then fails in TypeOf rather than passing unnoticed.
// Empty text gives no parts.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

// Scope words for the part before the dot in a variable operand. Variable reads a scope missing
// here as a number.
const std::map<std::string, int32_t> kScopes = {
    {"self", VMScope::Self},
    {"other", VMScope::Other},
    {"all", VMScope::All},
    {"noone", VMScope::Noone},
    {"global", VMScope::Global},
    {"declared", VMScope::DeclaredGlobal},
    {"local", VMScope::Local},
    {"localself", VMScope::LocalOrSelf},
    {"target", VMScope::StackTarget},
    {"property", VMScope::Property},
    {"scopevar", VMScope::ScopeVariable},
    {"chain", VMScope::LocalChain},
    {"arg", VMScope::Argument},
    {"unset", VMScope::Unset},
    {"argid", VMScope::ArgumentById},
    {"static", VMScope::Static},
};

// Comparison names for cmp, which also takes the code as a number from 0 to 15.
const std::map<std::string, uint32_t> kCompares = {
    {"lt", VMCompare::Less},
    {"le", VMCompare::LessEqual},
    {"eq", VMCompare::Equal},
    {"ne", VMCompare::NotEqual},
    {"ge", VMCompare::GreaterEqual},
    {"gt", VMCompare::Greater},
    {"jslt", VMCompare::JSLess},
    {"jsgt", VMCompare::JSGreater},
    {"jsle", VMCompare::JSLessEqual},
    {"jsge", VMCompare::JSGreaterEqual},
    {"in", VMCompare::In},
    {"jseq", VMCompare::JSEqual},
    {"jsne", VMCompare::JSNotEqual},
    {"seq", VMCompare::StrictEqual},
    {"sne", VMCompare::StrictNotEqual},
};

// Holds the state of one assembly: call Line for each source line in order, then Finish once. It
// writes into the AsmCode given to the constructor, which has to outlive it.
class Assembler
{
public:
    explicit Assembler(AsmCode& out) : m_out(out) {}

    void Line(const std::vector<std::string>& tokens)
    {
        std::vector<std::string> t = tokens;
        // Several labels may precede an instruction or stand on a line of their own. Each names
        // the byte position of the next word emitted, so a label after the last instruction marks
        // the end of the code.
        while (!t.empty() && t.front().size() > 1 && t.front().back() == ':')
        {
            const std::string label = t.front().substr(0, t.front().size() - 1);
            if (m_labels.count(label)) Fail("label \"" + label + "\" defined twice");
            m_labels[label] = Here();
            t.erase(t.begin());
        }
        if (t.empty()) return;
        const std::vector<std::string> args(t.begin() + 1, t.end());
        // Tested before the split at dots, which would leave an empty operation name in front of
        // "debug".
        if (t[0] == ".debug") return Debug(args);
        const std::vector<std::string> parts = Split(t[0], '.');
        const std::string& op = parts[0];
        Instruction(op, parts, args);
    }

    // Fills in the branch displacements once every label is known.
    void Finish()
    {
        for (const Branch& branch : m_branches)
        {
            const auto found = m_labels.find(branch.label);
            if (found == m_labels.end())
            {
                // All lines have been read by now, so the line of the branch is restored for the
                // error text.
                m_line = branch.line;
                Fail("unknown label \"" + branch.label + "\"");
            }
            // Counted in words from the branch word itself: a branch at byte 8 to a label at byte
            // 0 gives (0 - 8) / 4 = -2. The signed types are needed for such backward branches.
            const int64_t displacement = (int64_t(found->second) - int64_t(branch.at)) / 4;
            uint32_t& word = m_out.words[branch.at / 4];
            // Only the displacement bits change, in two's complement; the rest stays as BranchTo
            // received it.
            word = (word & ~VM_DISPLACEMENT_MASK) | (uint32_t(displacement) & VM_DISPLACEMENT_MASK);
        }
    }

    // Raised by Pack_Assemble before each line, so the first line is 1. Branches copy it for a
    // fault found later.
    int32_t m_line = 0;

private:
    // A branch word waiting for its label: its byte position, the label's name and the source line
    // to blame if the label never appears.
    struct Branch
    {
        uint32_t at;
        std::string label;
        int32_t line;
    };

    // Byte position of the next word to be emitted. Code that records a position depends on
    // whether it asks before or after its Emit.
    uint32_t Here() const { return uint32_t(m_out.words.size() * 4); }
    void Emit(uint32_t word) { m_out.words.push_back(word); }

    void Expect(const std::vector<std::string>& args, size_t count, const char* what)
    {
        if (args.size() != count) Fail(std::string("expected ") + what);
    }

    // Part 0 is the operation, so index 1 is the first suffix: for "conv.i.v", index 1 gives Int32
    // and index 2 gives Variable.
    uint32_t Type(const std::vector<std::string>& parts, size_t index)
    {
        if (parts.size() <= index) Fail("missing a type suffix");
        return TypeOf(parts[index]);
    }

    // "mode <n>" and the flag words after the operands of an operator.
    uint32_t Modifiers(const std::vector<std::string>& args, size_t from)
    {
        uint32_t bits = 0;
        for (size_t i = from; i < args.size(); ++i)
        {
            // The mode takes bits 8 to 11, so "mode 3" adds 0x300. A "mode" with no number after
            // it falls through to the fault below.
            if (args[i] == "mode" && i + 1 < args.size())
                bits |= uint32_t(Integer(args[++i], 0, 15)) << 8;
            else if (args[i] == "clear")
                bits |= VM_SHR_CLEAR_SIGN;
            else
                Fail("unexpected \"" + args[i] + "\"");
        }
        return bits;
    }

    // Ties a source position to the next word emitted and emits nothing itself.
    void Debug(const std::vector<std::string>& args)
    {
        Expect(args, 1, "a source position");
        m_out.debug.push_back(AsmDebugPair{int32_t(Here()), int32_t(Integer(args[0], 0, INT32_MAX))});
    }

    // A variable operand "<scope>.<name>[flags]": the scope goes into the word's low 16 bits
    // (or comes from the stack for "?"), the reference word follows.
    void Variable(uint32_t word, const std::string& operand, int32_t defaultKind)
    {
        std::string text = operand;
        std::string flags;
        if (const size_t open = text.find('['); open != std::string::npos)
        {
            // For "self.hp[i]" the bracket is at 7 and the size is 10, so the flags are the 10 - 7
            // - 2 = 1 character "i" and the text becomes "self.hp".
            if (text.back() != ']') Fail("flags must end with ']'");
            flags = text.substr(open + 1, text.size() - open - 2);
            text = text.substr(0, open);
        }
        const size_t dot = text.find('.');
        if (dot == std::string::npos) Fail("expected <scope>.<name>");
        const std::string scopeText = text.substr(0, dot);
        std::string name = text.substr(dot + 1);
        // The starting point is a plain variable without an index whose scope is in the
        // instruction word; "?" and the flags change it from there.
        uint32_t reference = VM_VAR_NO_INDEX | VM_VAR_SCOPE_IN_WORD;
        // Stays 0 for "?". A numeric scope is held to the signed 16-bit range because it has to
        // fit the low half of the word.
        int32_t scope = 0;
        if (scopeText == "?")
            reference &= ~VM_VAR_SCOPE_IN_WORD;
        else if (const auto found = kScopes.find(scopeText); found != kScopes.end())
            scope = found->second;
        else
            scope = int32_t(Integer(scopeText, INT16_MIN, INT16_MAX));
        // The flag i clears a bit, while e and p set one.
        for (const char flag : flags)
        {
            if (flag == 'i')
                reference &= ~VM_VAR_NO_INDEX;
            else if (flag == 'e')
                reference |= VM_VAR_ELEMENT;
            else if (flag == 'p')
                reference |= VM_VAR_INSTANCE_ID;
            else
                Fail(std::string("unknown variable flag '") + flag + "'");
        }
        // The instruction's default holds unless the scope implies a kind of its own, and a
        // leading "@" overrides both. The order of the tests below sets that precedence.
        int32_t kind = defaultKind;
        if (scope == VMScope::Global) kind = VARIABLE_KIND_GLOBAL;
        if (scope == VMScope::Local || scope == VMScope::LocalChain || scope == VMScope::LocalOrSelf)
            kind = VARIABLE_KIND_LOCAL;
        if (scope == VMScope::Static) kind = VARIABLE_KIND_STATIC;
        if (!name.empty() && name[0] == '@')
        {
            kind = VARIABLE_KIND_BUILTIN;
            name = name.substr(1);
        }
        // The mask keeps a negative scope from spilling into the type and opcode bits: -1 becomes
        // 0xFFFF.
        Emit(word | VM_OPERAND_FOLLOWS | (uint32_t(scope) & 0xFFFF));
        // "#<n>" gives the id directly. No AsmVariable is recorded, so Pack_Bytecode neither lists
        // nor patches this reference.
        if (!name.empty() && name[0] == '#')
        {
            Emit(reference | (uint32_t(Integer(name.substr(1), 0, VM_VAR_ID_MASK)) & VM_VAR_ID_MASK));
            return;
        }
        if (name.empty()) Fail("a variable needs a name");
        // Pack_Bytecode takes a local's id from its place in the locals list, so the name has to
        // be there.
        if (kind == VARIABLE_KIND_LOCAL) Local(name);
        // The instruction word is already out, so Here() is the reference word and the position
        // four bytes back is the instruction.
        m_out.variables.push_back(AsmVariable{name, kind, Here() - 4});
        Emit(reference);
    }

    // Keeps names in order of first use without duplicates, because the position in the list is
    // the local's index.
    void Local(const std::string& name)
    {
        for (const std::string& known : m_out.locals)
            if (known == name) return;
        m_out.locals.push_back(name);
    }

    // The type suffix decides the operand's form: one or two words after the instruction, a value
    // inside it, or a variable reference.
    void Push(const std::vector<std::string>& parts, const std::vector<std::string>& args)
    {
        const uint32_t type = Type(parts, 1);
        const uint32_t word = VM_Word(VMOp::Push, type, 0, 0);
        Expect(args, 1, "one operand");
        switch (type)
        {
        case VMType::Double:
        {
            const double value = Number(args[0]);
            // The eight bytes are copied as they lie in memory and emitted as two words in that
            // order.
            uint32_t halves[2];
            std::memcpy(halves, &value, 8);
            Emit(word | VM_OPERAND_FOLLOWS);
            Emit(halves[0]);
            Emit(halves[1]);
            return;
        }
        case VMType::Float:
        {
            const float value = float(Number(args[0]));
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            Emit(word | VM_OPERAND_FOLLOWS);
            Emit(bits);
            return;
        }
        case VMType::Int32:
        case VMType::Bool:
            Emit(word | VM_OPERAND_FOLLOWS);
            // The range spans signed and unsigned 32-bit values, so -1 and 0xFFFFFFFF both give
            // the word 0xFFFFFFFF.
            Emit(uint32_t(int32_t(Integer(args[0], INT32_MIN, UINT32_MAX))));
            return;
        case VMType::Int64:
        {
            const int64_t value = Integer(args[0], INT64_MIN, INT64_MAX);
            Emit(word | VM_OPERAND_FOLLOWS);
            // Low half first, then the high half.
            Emit(uint32_t(uint64_t(value)));
            Emit(uint32_t(uint64_t(value) >> 32));
            return;
        }
        case VMType::String:
            Emit(word | VM_OPERAND_FOLLOWS);
            // Recorded after the instruction word and before the placeholder, so the position is
            // that of the operand. Pack_Bytecode has the string's index written there.
            m_out.strings.push_back(AsmString{Unquote(args[0]), Here()});
            Emit(0);
            return;
        case VMType::PatchString:
            Emit(word | VM_OPERAND_FOLLOWS);
            // Takes the number as it stands and records no string for it.
            Emit(uint32_t(Integer(args[0], 0, UINT32_MAX)));
            return;
        case VMType::Immediate:
            // The value sits in the low 16 bits of the instruction itself, so no operand follows;
            // -1 is stored as 0xFFFF.
            Emit(word | (uint32_t(Integer(args[0], INT16_MIN, UINT16_MAX)) & 0xFFFF));
            return;
        case VMType::Variable:
            return Variable(word, args[0], VARIABLE_KIND_INSTANCE);
        default:
            Fail("push takes no type " + parts[1]);
        }
    }

    // Used for forward and backward labels alike: the position is noted before the word goes out,
    // and Finish fills in the displacement.
    void BranchTo(uint32_t word, const std::string& label)
    {
        m_branches.push_back(Branch{Here(), label, m_line});
        Emit(word);
    }

    // Each operation is handled in its own block, which emits its words and returns; a name that
    // matches none reaches the fault at the end.
    void Instruction(const std::string& op, const std::vector<std::string>& parts,
                     const std::vector<std::string>& args)
    {
        static const std::map<std::string, uint32_t> kBinary = {
            {"mul", VMOp::Mul}, {"div", VMOp::Div}, {"rem", VMOp::Rem}, {"mod", VMOp::Mod},
            {"add", VMOp::Add}, {"sub", VMOp::Sub}, {"and", VMOp::And}, {"or", VMOp::Or},
            {"xor", VMOp::Xor}, {"shl", VMOp::Shl}, {"shr", VMOp::Shr},
        };
        if (const auto binary = kBinary.find(op); binary != kBinary.end())
        {
            // The types go in as written: "add.i.v" has Int32 first and Variable second.
            Emit(VM_Word(binary->second, Type(parts, 1), Type(parts, 2), 0) | Modifiers(args, 0));
            return;
        }
        if (op == "push") return Push(parts, args);
        if (op == "pushloc" || op == "pushglb" || op == "pushbltn")
        {
            Expect(args, 1, "a variable");
            const uint32_t opcode = op == "pushloc"   ? VMOp::PushLocal
                                    : op == "pushglb" ? VMOp::PushGlobal
                                                      : VMOp::PushBuiltin;
            // Only a default: Variable still lets the scope or a leading "@" change the kind.
            const int32_t kind = op == "pushloc"   ? VARIABLE_KIND_LOCAL
                                 : op == "pushglb" ? VARIABLE_KIND_GLOBAL
                                                   : VARIABLE_KIND_BUILTIN;
            std::string operand = args[0];
            if (operand.find('.') == std::string::npos) Fail("expected <scope>.<name>");
            return Variable(VM_Word(opcode, VMType::Variable, 0, 0), operand, kind);
        }
        if (op == "pushi")
        {
            Expect(args, 1, "an immediate");
            Emit(VM_Word(VMOp::PushImmediate, VMType::Immediate, 0,
                         uint32_t(Integer(args[0], INT16_MIN, UINT16_MAX))));
            return;
        }
        if (op == "pop")
        {
            const uint32_t first = Type(parts, 1), second = Type(parts, 2);
            // With first type e, pop names no variable; it packs two bytes instead, k low and m
            // above it, so k = 2 and m = 3 give 0x0302.
            if (first == VMType::Immediate)
            {
                Expect(args, 2, "k and m");
                const uint32_t k = uint32_t(Integer(args[0], -128, 255)) & 0xFF;
                const uint32_t m = uint32_t(Integer(args[1], -128, 255)) & 0xFF;
                Emit(VM_Word(VMOp::Pop, first, second, k | (m << 8)));
                return;
            }
            // Second type x or u is accepted with whatever first type; otherwise the first has to
            // be v or i.
            if (second == VMType::Delete || second == VMType::Undefined || first == VMType::Variable ||
                first == VMType::Int32)
            {
                Expect(args, 1, "a variable");
                return Variable(VM_Word(VMOp::Pop, first, second, 0), args[0], VARIABLE_KIND_INSTANCE);
            }
            Fail("pop takes first type i, v or e");
        }
        if (op == "popz")
        {
            Emit(VM_Word(VMOp::PopNull, Type(parts, 1), 0, 0));
            return;
        }
        if (op == "dup")
        {
            const uint32_t type = Type(parts, 1);
            if (!args.empty() && args[0] == "swap")
            {
                Expect(args, 3, "swap a b");
                // a has 11 bits and b the 4 above them, hence the limits: a = 2 and b = 1 give
                // 0x802 beside the swap flag.
                const uint32_t a = uint32_t(Integer(args[1], 0, 0x7FF)),
                               b = uint32_t(Integer(args[2], 0, 0xF));
                Emit(VM_Word(VMOp::Dup, type, 0, VM_DUP_SWAP | a | (b << 11)));
                return;
            }
            Expect(args, 1, "a count");
            Emit(VM_Word(VMOp::Dup, type, 0, uint32_t(Integer(args[0], 0, 0x7FFF))));
            return;
        }
        if (op == "conv")
        {
            Emit(VM_Word(VMOp::Conv, Type(parts, 1), Type(parts, 2), 0) | Modifiers(args, 0));
            return;
        }
        if (op == "neg" || op == "not")
        {
            Emit(VM_Word(op == "neg" ? VMOp::Neg : VMOp::Not, Type(parts, 1), 0, 0) | Modifiers(args, 0));
            return;
        }
        if (op == "cmp")
        {
            if (args.empty()) Fail("expected a comparison");
            uint32_t code = 0;
            if (const auto found = kCompares.find(args[0]); found != kCompares.end())
                code = found->second;
            else
                code = uint32_t(Integer(args[0], 0, 15));
            // The code lies in bits 8 to 11, where Modifiers puts the mode for other operators.
            Emit(VM_Word(VMOp::Set, Type(parts, 1), Type(parts, 2), code << 8));
            return;
        }
        if (op == "b" || op == "bt" || op == "bf")
        {
            Expect(args, 1, "a label");
            const uint32_t opcode = op == "b"    ? VMOp::Branch
                                    : op == "bt" ? VMOp::BranchTrue
                                                 : VMOp::BranchFalse;
            return BranchTo(opcode << VM_OPCODE_SHIFT, args[0]);
        }
        if (op == "pushenv")
        {
            Expect(args, 1, "a label");
            // "struct" is not a type letter, so the suffix is compared here instead of going
            // through Type.
            const bool structForm = parts.size() > 1 && parts[1] == "struct";
            return BranchTo((VMOp::PushEnv << VM_OPCODE_SHIFT) | (structForm ? VM_PUSHENV_STRUCT : 0),
                            args[0]);
        }
        if (op == "popenv")
        {
            Expect(args, 1, "a label or exit");
            // This form has no target, so it is emitted at once and Finish never sees it. It also
            // means popenv cannot branch to a label called "exit".
            if (args[0] == "exit")
            {
                Emit((VMOp::PopEnv << VM_OPCODE_SHIFT) | (VM_POPENV_LEAVE << 16));
                return;
            }
            return BranchTo(VMOp::PopEnv << VM_OPCODE_SHIFT, args[0]);
        }
        if (op == "call")
        {
            Expect(args, 2, "a function and an argument count");
            const uint32_t argc = uint32_t(Integer(args[1], 0, 0xFFFF));
            Emit(VM_Word(VMOp::Call, VMType::Int32, 0, argc) | VM_OPERAND_FOLLOWS);
            // "#<n>" is a ready function id. It is written as the operand and left out of the
            // function list.
            if (args[0][0] == '#')
            {
                Emit(uint32_t(int32_t(Integer(args[0].substr(1), INT32_MIN, INT32_MAX))));
                return;
            }
            // Here the position is that of the operand word, unlike a variable's, which is that of
            // the instruction.
            m_out.functions.push_back(AsmFunction{args[0], Here()});
            Emit(0);
            return;
        }
        if (op == "callv")
        {
            Expect(args, 1, "an argument count");
            // Marked by type Variable where call has Int32, and no function operand follows.
            Emit(VM_Word(VMOp::Call, VMType::Variable, 0, uint32_t(Integer(args[0], 0, 0xFFFF))));
            return;
        }
        if (op == "ret")
        {
            // A ret without a suffix counts as type e.
            const uint32_t type = parts.size() > 1 ? Type(parts, 1) : VMType::Immediate;
            Emit((VMOp::Ret << VM_OPCODE_SHIFT) | ((type & 0xFF) << 16));
            return;
        }
        if (op == "exit")
        {
            Emit(VM_Word(VMOp::Exit, VMType::Immediate, 0, 0));
            return;
        }
        if (op == "break")
        {
            Expect(args, 1, "an operation");
            Emit(VM_STEP_WORD | (uint32_t(Integer(args[0], INT16_MIN, UINT16_MAX)) & 0xFFFF));
            return;
        }
        if (op == "word")
        {
            // Raw words pass through with no reference recorded, so nothing is filled in for them
            // later.
            for (const std::string& arg : args)
                Emit(uint32_t(Integer(arg, INT32_MIN, UINT32_MAX)));
            return;
        }
        Fail("unknown instruction \"" + op + "\"");
    }

    // These values are stored in AsmVariable::kind, and Pack_Bytecode compares against the same
    // numbers and writes them out. A change here has to be made there too.
    static constexpr int32_t VARIABLE_KIND_INSTANCE = -1;
    static constexpr int32_t VARIABLE_KIND_GLOBAL = -5;
    static constexpr int32_t VARIABLE_KIND_BUILTIN = -6;
    static constexpr int32_t VARIABLE_KIND_LOCAL = -7;
    static constexpr int32_t VARIABLE_KIND_STATIC = -16;

    AsmCode& m_out;
    // Label name to byte position, filled as lines are read and looked up only in Finish.
    std::map<std::string, uint32_t> m_labels;
    std::vector<Branch> m_branches;
};
} // namespace

// Starts from an empty result. After a fault, out still holds the words emitted before it, with
// branches not fully patched, so it is usable only when the result is true.
bool Pack_Assemble(const std::string& text, AsmCode& out, std::string& error)
{
    out = AsmCode{};
    error.clear();
    Assembler assembler(out);
    try
    {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line))
        {
            // Counted before the line is cut into tokens, so a fault in Tokens carries the right
            // number. Blank and comment lines count as well.
            ++assembler.m_line;
            assembler.Line(Tokens(line));
        }
        // Kept inside the try because an unknown label is thrown from here.
        assembler.Finish();
    }
    catch (const AsmError& fault)
    {
        error = "line " + std::to_string(assembler.m_line) + ": " + fault.text;
        return false;
    }
    return true;
}
