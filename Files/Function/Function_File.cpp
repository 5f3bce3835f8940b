#include "Files/Function/Function_File.h"

#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave_Handles.h"

void FINALIZE_Function_File()
{
    LoadSave::ReleaseOpenFiles();
    HttpRequests_FreeAll();
}
