#pragma once
// The dialog and high-score rows of the interaction family's table, for tests that walk them.
#include <string>
#include <vector>

#include "Files/Function/Function_Interaction_Dialog.h"
#include "Files/Function/Function_Interaction_HighScore.h"
#include "Files/Function/Function_Interaction_Rows.h"
#include "support/RowCall.h"

// The table's rows from the one named `first` to the one named `last`, both included.
inline std::vector<const InteractionRow*> InteractionRowsFromTo(const char* first, const char* last)
{
    std::vector<const InteractionRow*> rows;
    bool inside = false;
    for (const InteractionRow* row = g_InteractionFunctionRows; row->name; ++row)
    {
        inside = inside || std::string(row->name) == first;
        if (inside) rows.push_back(row);
        if (inside && std::string(row->name) == last) break;
    }
    return rows;
}
