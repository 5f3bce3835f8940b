#pragma once
// The family table: every built-in function family in registration order, each family's routines
// and row table living beside it in Files/Function. The order of the rows fixes every built-in's
// index in the function table, which compiled code calls by, so it never changes: a family is
// added by filling in its row. The run registers them all through Function_RegisterAll. Main
// thread, during the pre-scan.

// One family: the progress word printed before it (null for the families registered without
// one), its name, and its registration routine (null while the family is not built: the word
// is still printed and nothing is registered).
struct BuiltinFamilyRow
{
    const char* progress;
    const char* name;
    void (*init)();
};

// The families in registration order. Writable so that tests can record the calls (restoring
// the rows afterwards).
extern BuiltinFamilyRow g_BuiltinFamilies[];
extern const int g_BuiltinFamilyCount;

// Set once the families are registered; cleared by shut-down, which empties the function table.
extern bool g_KSCFunctionsRegistered;

// Registers every family in row order, printing the progress words on the start-up console,
// then prints "Fini\n". Once registered, a later call (a second pre-scan before shut-down) does
// nothing and prints nothing, so no built-in is registered twice.
void Function_RegisterAll();
