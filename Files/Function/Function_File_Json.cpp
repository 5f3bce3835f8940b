// "json_encode" and "json_decode": a ds_map and everything it marks to JSON text, and JSON text
// to a new ds_map.
//
// Decoding wraps what is not an object: an array text becomes the member "default" of an object
// text. Any other text becomes a map whose "default" is that text as it stands, made directly:
// wrapping it in quotes would let a text holding a quote add members of its own. A text that
// fails to parse is taken the same way only when it holds no quote or backslash (where quoting
// would change nothing); otherwise it gives -1.
#include <json-c/json.h>

#include <cstring>
#include <string>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/NumberText.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Function/Function_File_Rows.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/JSON.h"

using namespace Function_File;

namespace
{
bool IsJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A new map holding "default" -> `text`; its handle.
int32_t DefaultMap(const std::string& text)
{
    return CreateDsMap(1, "default", 0.0, text.c_str());
}

int32_t Decode(const char* text)
{
    const size_t length = std::strlen(text);
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
    const char* first = text;
    while (*first && IsJsonSpace(*first))
        ++first;
    const char* last = text + std::strlen(text);
    while (last > first && IsJsonSpace(last[-1]))
        --last;
    const char opening = *first;
    const char closing = last > first ? last[-1] : '\0';

    std::string parsed;
    if (opening == '[' && closing == ']')
        parsed = std::string("{ \"default\" : ") + text + " }";
    else if (opening == '{' && closing == '}')
        parsed = text;
    else
        return DefaultMap(text);

    if (json_object* tree = JSON_Parse(parsed.c_str()))
    {
        int32_t map = -1;
        if (json_object_get_type(tree) == json_type_object) map = json_parse(tree);
        json_object_put(tree);
        return map;
    }
    if (parsed.find_first_of("\"\\") == std::string::npos) return DefaultMap(parsed);
    return -1;
}
} // namespace

BUILTIN_ROUTINE(F_JsonEncode)
{
    const int32_t handle = ArgumentView(argc, args).Int32(0);
    // The result is written once the text is made: script code a key's conversion runs may
    // raise, and a result written before would be left to no one.
    char* text = nullptr;
    DSMapToJSON(handle, &text);
    ReplaceTextResult(result, text ? text : "");
    QXFree(text);
}

BUILTIN_ROUTINE(F_JsonDecode)
{
    ReplaceReal(&result, -1);
    const ArgumentView arg(argc, args);
    const RValue& value = arg[0];
    if (value.kind == VALUE_STRING)
    {
        const char* text = RValue_Text(&value);
        if (text) ReplaceReal(&result, Decode(text));
        return;
    }
    ReplaceReal(&result, DefaultMap(NumberText_Format("%.*f", 2, arg.Real(0))));
}
