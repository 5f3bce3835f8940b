// SaveStringToFile(path, text): the file at `path` in the save area holds the text's bytes and
// one NUL byte. The bytes go through a fixed buffer of exactly that size; buffer_save replaces an
// earlier file by one rename, so the earlier file is not deleted first: a write that fails (the
// file layer prints its "_WriteFile" line) leaves the earlier bytes whole. Result buffer_save's:
// 0 when the file is in place, -1 when it was not written.
#include "Game/Support/Inventory.h"
#include "Game/Support/Scripts.h"

QXRValue& ksc_Script_SaveStringToFile(CInstance* self, CInstance* other, QXRValue& result, int argc,
                                      QXRValue** args)
{
    QXKSCFrame frame("ksc_Script_SaveStringToFile", self, result, g_Script_SaveStringToFile.id);
    QXRValue path = Argument(argc, args, 0), text = Argument(argc, args, 1);

    frame.line(1);
    QXRValue length;
    Builtin(self, other, length, g_FUNC_string_byte_length, {&text});
    QXRValue size(Real(length) + 1), fixed(0.0), alignment(1.0), buffer;

    frame.line(2);
    Builtin(self, other, buffer, g_FUNC_buffer_create, {&size, &fixed, &alignment});

    frame.line(3);
    QXRValue asString(11.0), ignored;
    Builtin(self, other, ignored, g_FUNC_buffer_write, {&buffer, &asString, &text});

    frame.line(4);
    Builtin(self, other, result, g_FUNC_buffer_save, {&buffer, &path});

    frame.line(5);
    Builtin(self, other, ignored, g_FUNC_buffer_delete, {&buffer});
    return result;
}

QXRValue& ksc_GlobalScript_SaveStringToFile(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_SaveStringToFile", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_SaveStringToFile, ksc_Script_SaveStringToFile);
    return result;
}
