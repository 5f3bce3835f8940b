// The deprecated in-app store rows.
#include "Files/Function/Function_IAP.h"

#include "Files/Base/Console.h"
#include "Files/Code/Function.h"

namespace
{
// Names the row called, so a script's author sees which call to remove.
BUILTIN_ROUTINE(F_IAP_Deprecated)
{
    // The prefix comes from g_pFunction, which is what tells the calls apart, since the rows share
    // this one routine; when it is null the line starts with iap instead. Neither the arguments
    // nor the result is touched.
    rel_csol->Output("%s: the in-app purchase functions are deprecated and do nothing on this platform\n",
                     g_pFunction ? g_pFunction->name : "iap");
}

// Each row pairs a script name with its argument count. New rows belong above the closing row of
// nulls.
const BuiltinFunctionRow kIAPRows[] = {
    {"iap_activate", F_IAP_Deprecated, 1},         {"iap_status", F_IAP_Deprecated, 0},
    {"iap_acquire", F_IAP_Deprecated, 2},          {"iap_consume", F_IAP_Deprecated, 1},
    {"iap_is_purchased", F_IAP_Deprecated, 1},     {"iap_enumerate_products", F_IAP_Deprecated, 1},
    {"iap_restore_all", F_IAP_Deprecated, 0},      {"iap_product_details", F_IAP_Deprecated, 2},
    {"iap_purchase_details", F_IAP_Deprecated, 2}, {"iap_store_status", F_IAP_Deprecated, 0},
    {"iap_event_queue", F_IAP_Deprecated, 0},      {"iap_product_status", F_IAP_Deprecated, 1},
    {"iap_is_downloaded", F_IAP_Deprecated, 1},    {"iap_product_files", F_IAP_Deprecated, 2},
    {"iap_files_purchased", F_IAP_Deprecated, 0},  {nullptr, nullptr, 0},
};
} // namespace

void InitIAPFunctions()
{
    // The table carries no count: the null name stops the walk, and that last row is not
    // registered itself.
    for (const BuiltinFunctionRow* row = kIAPRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}
