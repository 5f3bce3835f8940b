#pragma once
// The constant table: names and values of the runtime's built-in constants, the platform
// constants registered after them, the game's own constants (from the options chunk) and those
// of extensions. Entries are only appended; a name registered again is found as the later
// entry. Lookups by name serve asset_get_index, the input configuration and the global script
// object; compiled code never looks constants up. Main thread only.
#include <cstdint>

#include "Files/Code/RValue.h"

// Parallel arrays on the engine heap, one entry per registration: heap copies of the names and
// the values (the table holds their references).
extern char** const_names;
extern RValue* const_values;
extern int32_t const_numb;

// Appends `name` (copied) with a copy of `value` (a string shares its text, an array or object
// passes the collector's write barrier).
void AddConstant(const char* name, const RValue* value);
void AddRealConstant(const char* name, double value);
void AddStringConstant(const char* name, const char* text);

// True when `name` is an ASCII letter or '_' followed by letters, digits and '_'.
bool CheckConstName(const char* name);
// Looks `name` up, case-sensitively: first the asset registries (a hit is the real asset index,
// so an asset hides a constant of its name), then the entries from the newest. `out` (which must
// hold a valid value; it is released) receives a copy of what was found, or the real -1 when
// nothing was found (false).
bool Code_Constant_Find(const char* name, RValue* out);
// The value of the newest entry whose name equals `name` ignoring ASCII case, null when none.
// Valid until the next registration.
RValue* Code_Constant_Find_IgnoreCase(const char* name);
// Registers a constant of the game or an extension: the name trimmed and checked (an invalid one
// shows "Constant name %s  is not valid." and gives false); the value is the real the trimmed
// value text reads as when the whole of it is a number, else a string of the text.
bool Code_Constant_Add(const char* name, const char* valueText);
// Registers `count` constants (names[i] = values[i], a null `values` giving null value texts) in
// order, as Code_Constant_Add does: the options chunk's constants, which the run's preparation
// hands over from the option loader. The first invalid name stops it (false).
bool Code_Constant_Prepare(int32_t count, char* const* names, char* const* values);

// Module start-up: the built-in constants (the rows of g_BuiltinConstants that apply now), then
// the platform constants. An earlier table is emptied first.
void INITIALIZE_Code_Constant();
// Frees every name and releases every value; the table is empty afterwards.
void FINALIZE_Code_Constant();

// When a built-in constant is registered: always, only in the newer data-file layout, only in the
// older one, or only without the Steam workshop flag. The layout flag is read at start-up, before
// the data file's header, so newer-layout rows are not registered then.
enum BuiltinConstantWhen : uint8_t
{
    kConstantAlways,
    kConstantNewLayout,
    kConstantOldLayout,
    kConstantNoWorkshop,
};

struct BuiltinConstantRow
{
    const char* name;
    double value;
    BuiltinConstantWhen when = kConstantAlways;
};

// Registers the rows that apply now, in order, as real constants.
void AddBuiltinConstants(const BuiltinConstantRow* rows, int32_t count);

// The platform constants, registered after the built-in list: its operating systems from
// os_unknown to os_uwp, then the platform's own (further systems, devices, browsers,
// leaderboards, achievements, asset and container kinds, on-screen keyboard settings).
void AddPlatformConstants();

// The built-in constants in registration order (547 rows).
extern const BuiltinConstantRow g_BuiltinConstants[];
extern const int32_t g_BuiltinConstantCount;
