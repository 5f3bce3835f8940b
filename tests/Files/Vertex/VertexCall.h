#pragma once
// Calls the vertex_* and buffer_* rows as the built-in gate does (RowCall.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/ValueTestSupport.h"
#include "Files/Function/Function_Buffer.h"
#include "Files/Vertex/VertexBuffers.h"
#include "Files/Vertex/VertexFormat.h"
#include "support/RowCall.h"

struct VertexCalled : RowCalled
{
    double Number() const { return value.v.kind == VALUE_REAL ? value.v.val : -999; }
};

inline VertexCalled VertexCall(const char* name, const std::vector<TestValue>& args = {})
{
    return {CallRow(name, args)};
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
