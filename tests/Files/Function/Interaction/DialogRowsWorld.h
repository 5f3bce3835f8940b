#pragma once
// Registers the dialog and high-score rows for the row caller while the interaction family's
// registration does not list them: every family first, then these rows after them.
#include "Files/Code/Function.h"
#include "Files/Function/Function_Interaction_Dialog.h"
#include "Files/Function/Function_Interaction_HighScore.h"
#include "Files/Run/InitFunctions.h"
#include "support/RowCall.h"

inline void RegisterDialogRows()
{
    if (Function_Find("show_message_async") >= 0) return;
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
    InitKSCFunctions();
    for (const BuiltinFunctionRow* rows :
         {g_DialogFunctionRows, g_HighScoreFunctionRows, g_MessageFunctionRows})
        for (const BuiltinFunctionRow* row = rows; row->name; ++row)
            Function_Add(row->name, row->routine, row->argc, true);
}
