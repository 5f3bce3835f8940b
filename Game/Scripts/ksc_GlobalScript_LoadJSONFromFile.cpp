// LoadJSONFromFile(name): the root map json_decode makes of the file's text up to its first NUL
// byte, or -1 when the text is no JSON or the file cannot be read, is empty or is larger than a
// save may be (ReadSaveText: nothing is read from a buffer that holds no string).
#include "Game/Support/Inventory.h"
#include "Game/Support/SaveCheck.h"
#include "Game/Support/Scripts.h"

QXRValue& ksc_Script_LoadJSONFromFile(CInstance* self, CInstance* other, QXRValue& result, int argc,
                                      QXRValue** args)
{
    QXKSCFrame frame("ksc_Script_LoadJSONFromFile", self, result, g_Script_LoadJSONFromFile.id);
    QXRValue name = Argument(argc, args, 0);

    frame.line(1);
    QXRValue text;
    if (!ReadSaveText(self, other, name, text))
    {
        result = -1.0;
        return result;
    }

    frame.line(4);
    Builtin(self, other, result, g_FUNC_json_decode, {&text});
    return result;
}

QXRValue& ksc_GlobalScript_LoadJSONFromFile(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_LoadJSONFromFile", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_LoadJSONFromFile, ksc_Script_LoadJSONFromFile);
    return result;
}
