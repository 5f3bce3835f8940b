#pragma once
// Calls the vertex_* and buffer_* rows as the built-in gate does (g_pFunction naming the row, a
// fresh result, a borrowed contiguous copy of the arguments), registering the families first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Function/Function_Buffer.h"
#include "Files/Vertex/VertexBuffers.h"
#include "Files/Vertex/VertexFormat.h"

struct VertexCalled
{
    TestValue value;
    std::string error; // the runtime error raised, or ""
    double Number() const { return value.v.kind == VALUE_REAL ? value.v.val : -999; }
};

inline VertexCalled VertexCall(const char* name, const std::vector<TestValue>& args = {})
{
    if (Function_Find("vertex_format_begin") < 0) InitVertexFormats();
    if (Function_Find("vertex_create_buffer") < 0) InitBufferVertexFunctions();
    if (Function_Find("buffer_create") < 0) InitBufferFunctions();
    VertexCalled out;
    const int id = Function_Find(name);
    if (id < 0)
    {
        ADD_FAILURE() << "no row " << name;
        return out;
    }
    std::vector<RValue> raw;
    for (const TestValue& arg : args)
        raw.push_back(arg.v);
    BuiltinFunctionEntry* saved = g_pFunction;
    g_pFunction = &the_functions[id];
    try
    {
        the_functions[id].routine(out.value.v, nullptr, nullptr, int(raw.size()), raw.data());
    }
    catch (const QXKSCException& e)
    {
        out.error = e.Message() ? e.Message() : "";
    }
    g_pFunction = saved;
    return out;
}

// A finished format of the given adds ("position", "position_3d", "colour", "normal",
// "texcoord", or "custom:type:usage"); its id.
inline int32_t MakeFormat(const std::vector<std::string>& elements)
{
    VertexCall("vertex_format_begin");
    for (const std::string& element : elements)
    {
        if (element.rfind("custom:", 0) == 0)
        {
            const int type = element[7] - '0';
            const int usage = std::stoi(element.substr(9));
            VertexCall("vertex_format_add_custom", {Real(type), Real(usage)});
        }
        else
            VertexCall(("vertex_format_add_" + element).c_str());
    }
    return int32_t(VertexCall("vertex_format_end").Number());
}
