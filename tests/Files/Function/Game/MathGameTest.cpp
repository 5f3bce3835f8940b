// The maths family in a running game: a compiled Create event wraps a UTF-8 text as the game's
// word wrap does and fills a 2-D array through the compiled-code entry; the globals it sets are
// read after the first frame. A program of its own: the variable names a game binds stay in the
// process's name list, which other fixtures expect empty.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/QXKSC.h"
#include "Files/Room/RoomWorld.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/ObjectFile.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"
#include "support/OneObjectGame.h"

namespace
{
VariableRef g_VAR_wrapped{"wrapped", 100000};
VariableRef g_VAR_grid{"grid", 100001};
VariableRef* g_variables[] = {&g_VAR_wrapped, &g_VAR_grid, nullptr};
BuiltinFunctionRef* g_functions[] = {nullptr};

constexpr int kWrapWidth = 8; // characters a line may hold

std::string TextOf(const QXRValue& value)
{
    const char* text = RValue_Text(&value);
    return text ? text : "";
}

// Lines of at most kWrapWidth characters, broken after the last blank that keeps the line short
// enough: the word wrap of the game's menus, written as compiled code calls the built-ins.
QXRValue& CreateEvent(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Object_oWrap_Create_0", self);
    const TestValue text = Str("h\xc3\xa9llo w\xc3\xb6rld \xe2\x82\xac"
                               "5 \xf0\x9f\x98\x80 ok");
    const int count = int(Gate(self, "string_length", {text}).val);
    std::string lines;
    int start = 1, lastBlank = 0;
    for (int i = 1; i <= count; ++i)
    {
        if (TextOf(Gate(self, "string_char_at", {text, Real(i)})) == " ") lastBlank = i;
        if (i - start + 1 > kWrapWidth && lastBlank >= start)
        {
            lines += TextOf(Gate(self, "string_copy", {text, Real(start), Real(lastBlank - start)})) + "\n";
            start = lastBlank + 1;
        }
    }
    lines += TextOf(Gate(self, "string_copy", {text, Real(start), Real(count - start + 1)}));
    QXRValue wrapped;
    wrapped = lines.c_str();
    QXKSC_StoreVar(g_pGlobal, g_VAR_wrapped.id, wrapped);

    // grid[i][j] = 10 i + j, through the entry compiled code uses for a two-level store.
    QXKSC_StoreVar(g_pGlobal, g_VAR_grid.id, Gate(self, "array_create", {Real(0)}));
    RValue* grid = g_pGlobal->InternalGetQXVarRef(g_VAR_grid.id);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            QXKSC_array_set_2D(*grid, i, j, QXRValue(10.0 * i + j));
    return result;
}

CompiledCodeEntry g_rows[] = {{"ksc_Object_oWrap_Create_0", CreateEvent, nullptr}};
} // namespace

TEST(MathGame, ACreateEventWrapsTextAndFillsAGrid)
{
    g_VAR_wrapped.id = 100000;
    g_VAR_grid.id = 100001;
    const SLLVMVars code{nullptr, 0, 2, 2, 1, g_variables, g_functions, g_rows, &SQXStackTrace::s_pStart};
    OneObjectGame game;
    game.object = Obj("oWrap", -1, {Ev(0, 0, 0)});
    game.room.name = "rm_wrap";

    RunnerHarness runner(code);
    ASSERT_TRUE(runner.Start(game.Build())) << runner.debug.text;
    EXPECT_EQ(runner.Frames(1), 1);

    const RValue* wrapped = g_pGlobal->InternalReadQXVar(g_VAR_wrapped.id);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(std::string(RValue_Text(wrapped) ? RValue_Text(wrapped) : ""),
              "h\xc3\xa9llo\nw\xc3\xb6rld \xe2\x82\xac"
              "5\n\xf0\x9f\x98\x80 ok");
    const RValue* grid = g_pGlobal->InternalReadQXVar(g_VAR_grid.id);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(KIND_RValue(grid), VALUE_ARRAY);
    ASSERT_EQ(grid->pArray->length, 3);
    for (int i = 0; i < 3; ++i)
    {
        const RValue& row = grid->pArray->m_Array[i];
        ASSERT_EQ(KIND_RValue(&row), VALUE_ARRAY) << i;
        ASSERT_EQ(row.pArray->length, 2) << i;
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(row.pArray->m_Array[j].val, 10.0 * i + j) << i << "," << j;
    }
}
