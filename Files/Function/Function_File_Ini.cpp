// The INI built-ins over one open document (g_IniFile), and their direct entries for compiled
// code. Opening another document or closing writes the open one back when it was changed and has
// a file; a document still open at shut-down is freed unwritten.
#include <string>

#include "Files/Base/IniFile.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/Hold.h"
#include "Files/Code/NumberText.h"
#include "Files/Code/QXKSC.h"
#include "Files/Function/Function_File_Rows.h"
#include "Platform/MemoryManager.h"

using namespace Function_File;

IniFile* g_IniFile = nullptr;

namespace
{
constexpr const char* kDocumentKind = "the INI document";

// True (after raising) when script code run by a built-in that reads the open document would
// close it: the document stays open.
bool DocumentRefusesClose()
{
    return g_IniFile && Hold_Refuses(g_IniFile, kDocumentKind);
}

// Writes the open document back (when changed and named) and frees it; its text as a new
// engine-heap block (null when none was open). Callers ask DocumentRefusesClose first.
char* CloseDocument()
{
    if (!g_IniFile) return nullptr;
    char* text = g_IniFile->WriteIniFile();
    delete g_IniFile;
    g_IniFile = nullptr;
    return text;
}

void OpenDocument(const char* name)
{
    if (!name || !name[0]) return; // an empty name keeps the open document
    if (DocumentRefusesClose()) return;
    MemoryManager::Free(CloseDocument());
    g_IniFile = new IniFile(name, true);
}

void OpenDocumentFromText(const char* text)
{
    if (DocumentRefusesClose()) return;
    MemoryManager::Free(CloseDocument());
    g_IniFile = new IniFile();
    g_IniFile->SetText(text ? text : "");
}

// The open document, held by the running built-in; null after raising `error` when none is open.
IniFile* Document(const char* error)
{
    if (!g_IniFile)
    {
        QXError("%s", error);
        return nullptr;
    }
    Hold_Take(g_IniFile);
    return g_IniFile;
}

constexpr const char* kReadError = "Trying to read from undefined INI file";
constexpr const char* kWriteError = "Trying to write to undefined INI file";
constexpr const char* kChangeError = "Trying to change undefined INI file";

double ReadReal(IniFile* document, const char* section, const char* key, double fallback)
{
    const IniFile::Key* found = document->GetKey(section, key);
    if (!found) return fallback;
    return NumberText_strtod(found->value ? found->value : "", nullptr);
}

void WriteReal(IniFile* document, const char* section, const char* key, double value)
{
    document->SetKey(section, key, NumberText_Format("%.*f", 6, value).c_str());
}
} // namespace

namespace Function_File
{
void FreeIniDocument()
{
    delete g_IniFile;
    g_IniFile = nullptr;
}
} // namespace Function_File

BUILTIN_ROUTINE(F_IniOpen)
{
    OpenDocument(ArgumentView(argc, args).String(0));
}

BUILTIN_ROUTINE(F_IniOpenFromString)
{
    OpenDocumentFromText(ArgumentView(argc, args).String(0));
}

BUILTIN_ROUTINE(F_IniClose)
{
    if (DocumentRefusesClose()) return;
    char* text = CloseDocument();
    ReplaceTextResult(result, text ? text : "");
    MemoryManager::Free(text);
}

BUILTIN_ROUTINE(F_IniReadString)
{
    IniFile* document = Document(kReadError); // before the arguments are read
    if (!document) return;
    const ArgumentView arg(argc, args);
    const char* section = arg.String(0);
    const char* key = arg.String(1);
    const IniFile::Key* found = document->GetKey(section, key);
    if (found)
        ReplaceTextResult(result, found->value ? found->value : "");
    else
        ReplaceTextResult(result, ValueText(arg[2]));
}

BUILTIN_ROUTINE(F_IniReadReal)
{
    const ArgumentView arg(argc, args);
    const char* section = arg.String(0);
    const char* key = arg.String(1);
    const double fallback = arg.Real(2);
    IniFile* document = Document(kReadError);
    if (!document) return;
    ReplaceReal(&result, ReadReal(document, section, key, fallback));
}

BUILTIN_ROUTINE(F_IniWriteString)
{
    const ArgumentView arg(argc, args);
    const char* section = arg.String(0);
    const char* key = arg.String(1);
    const char* value = arg.String(2);
    if (IniFile* document = Document(kWriteError)) document->SetKey(section, key, value);
}

BUILTIN_ROUTINE(F_IniWriteReal)
{
    const ArgumentView arg(argc, args);
    const char* section = arg.String(0);
    const char* key = arg.String(1);
    const double value = arg.Real(2);
    if (IniFile* document = Document(kWriteError)) WriteReal(document, section, key, value);
}

BUILTIN_ROUTINE(F_IniKeyExists)
{
    const ArgumentView arg(argc, args);
    const char* section = arg.String(0);
    const char* key = arg.String(1);
    IniFile* document = Document(kReadError);
    if (!document) return;
    ReplaceReal(&result, document->GetKey(section, key) ? 1 : 0);
}

BUILTIN_ROUTINE(F_IniSectionExists)
{
    const char* section = ArgumentView(argc, args).String(0);
    IniFile* document = Document(kReadError);
    if (!document) return;
    ReplaceReal(&result, document->GetSection(section) ? 1 : 0);
}

BUILTIN_ROUTINE(F_IniKeyDelete)
{
    const ArgumentView arg(argc, args);
    const char* section = arg.String(0);
    const char* key = arg.String(1);
    if (IniFile* document = Document(kChangeError)) document->DeleteKey(section, key);
}

BUILTIN_ROUTINE(F_IniSectionDelete)
{
    const char* section = ArgumentView(argc, args).String(0);
    if (IniFile* document = Document(kChangeError)) document->DeleteSection(section);
}

// ---------------------------------------------------------------------------------------------
// Direct entries of compiled code

void QXKSC_ini_open(const char* name)
{
    OpenDocument(name);
}

void QXKSC_ini_open_from_string(const char* text)
{
    OpenDocumentFromText(text);
}

char* QXKSC_ini_close()
{
    if (DocumentRefusesClose()) return nullptr;
    return CloseDocument(); // an engine-heap block, as QXFree expects
}

double QXKSC_ini_read_real(const char* section, const char* key, double fallback)
{
    IniFile* document = Document(kReadError);
    return document ? ReadReal(document, section, key, fallback) : 0.0;
}

void QXKSC_ini_write_real(const char* section, const char* key, double value)
{
    if (IniFile* document = Document(kWriteError)) WriteReal(document, section, key, value);
}
