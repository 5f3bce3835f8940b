#pragma once
// What the extension tests share: texts of records as lines, and the packer's records in brief.
#include <string>
#include <vector>

#include "Files/Extension/Extension_Class.h"
#include "Tools/Packer/Extensions.h"

inline std::string Text(const char* text)
{
    return text ? text : "<null>";
}

// "name/external id <id> kind <kind> args <count> <16 type digits> returns <type> script <script>".
inline std::string Describe(const CExtensionFunction& f)
{
    std::string types;
    for (int i = 0; i < 16; ++i)
        types += char('0' + f.GetArgType(i));
    return Text(f.GetName()) + "/" + Text(f.GetExternalName()) + " id " + std::to_string(f.GetId()) +
           " kind " + std::to_string(f.GetKind()) + " args " + std::to_string(f.GetArgCount()) + " " + types +
           " returns " + std::to_string(f.GetReturnType()) + " script " + Text(f.GetScript());
}

// A function of the packer: `args` and the result as types (1 text, 2 real), exported as
// `external` (the name when null).
inline PackExtensionFunction Fn(const char* name, int32_t id, std::vector<int32_t> args = {},
                                int32_t returnType = kPackExtensionReal, const char* external = nullptr,
                                int32_t kind = 12)
{
    return PackExtensionFunction{name, external ? external : name, id, kind, returnType, std::move(args)};
}
