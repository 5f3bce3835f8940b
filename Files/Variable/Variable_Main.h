#pragma once
// Variable access by id: on one object (built-in rows, the object's own cells, its prototype),
// on the instances a target number denotes, and the gates compiled code calls for variables of
// other targets. Targets: -1 self, -2 other, -3 all instances of the running room, -4 noone,
// -5 the global object, 0 to 99999 an object index (with its descendants), 100000 and more an
// instance id. Through an object index or -3 an instance counts when it is neither marked nor
// deactivated; through its id when it is not marked. Main thread only.
//
// Values: `result` must hold a valid value on entry (its old content is released); `value` is
// only read (copied by the copy rule). Array index 0x80000000 (ARRAY_INDEX_NONE) means the
// whole value.
#include <cstdint>

#include "Files/Code/RValue.h"

class QXObjectBase;
class CInstance;

// Set when a target denoted no instance; cleared by the target reads. With g_fIndexOutOfRange
// (arrays) it describes the last access for the error messages of the gates.
extern bool g_fInstanceNotFound;

// Reads variable `id` of `object` into `result` (made unset first): a global built-in row's
// getter; an instance built-in row's getter on an instance, else the object's own variable of
// that id or of the row's name; a script variable (id 10000 and more) from the object's own
// cell, else its prototype's, else (with `prepare`) from a new cell holding a new empty array.
// False, with `result` unset, when nothing holds the variable.
bool Variable_GetValue_Direct(QXObjectBase* object, int32_t id, int32_t arrayIndex, RValue* result,
                              bool prepare, bool secondArrayFlag);
// Writes variable `id` of `object`: a script variable into the object's own cell (made when
// missing; the prototype is left alone); a built-in row on an instance, or a global row on any
// object, through its setter ("unable to set built in variable %s\n" for a read-only row);
// an instance row on another object into that object's own cell.
bool Variable_SetValue_Direct(QXObjectBase* object, int32_t id, int32_t arrayIndex, RValue* value);

// The first instance of an object index that counts (the type's lists, then the type-changed
// and the activation lists); for anything else, or when none counts, raises "Unable to find
// any instance for object index '%d' name '%s'" and returns null.
CInstance* QXKSC_FindInstance(int32_t target);
// For messages: what the first object the target denotes is ("function", "accessor", an
// instance's object name, a struct's class name or "struct"); "<unknown_object>" (and
// g_fInstanceNotFound set) when there is none. A static or table-owned text.
const char* Variable_GetObjectName(CInstance* self, CInstance* other, int32_t target, int32_t unused);

// Engine-side reads and writes by target (interpreter and variable built-ins). Reads raise
// nothing: no instance sets g_fInstanceNotFound and gives false.
bool Variable_GetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* result, bool prepare,
                       bool secondArrayFlag);
bool Variable_GetValue_OBJTYPE(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* result,
                               bool prepare, bool secondArrayFlag);
// Writes every instance the target denotes; the outcome of the last write. No instance raises
// "Unable to find any instance for object index '%d'" (-3 with a room, an id) or the form with
// the object's name (an object index).
bool Variable_SetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* value);
// A number target goes to the form above, an object value to its object; anything else: false.
bool Variable_SetValue(const RValue* target, int32_t id, int32_t arrayIndex, RValue* value);

// Compiled-code gates. Reads look at stored cells only (the own cell, else the prototype's);
// -3 leaves the last instance's value in `result`. A failed read raises, in this order of
// causes: "Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", "Unable to find any
// instance for object index '%d' name '%s'", "Variable Get %d (%d, %d)".
bool QXKSC_Variable_GetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* result, bool prepare,
                             bool secondArrayFlag);
bool QXKSC_Variable_GetValue_OBJTYPE(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* result,
                                     bool prepare, bool secondArrayFlag);
// An object value reads through Variable_GetValue_Direct ("Unable to get variable %s from
// object %p\n" when it fails); any other value is a target number.
bool QXKSC_Variable_GetValue(const RValue* target, int32_t id, int32_t arrayIndex, RValue* result,
                             bool prepare, bool secondArrayFlag);
// Variable_GetValue, raising the read error when it fails.
bool QXKSC_ErrCheck_Variable_GetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* result);
// A number target as above; an object value through Variable_GetValue_Direct without an error;
// anything else does nothing (false).
bool QXKSC_ErrCheck_Variable_GetValue(const RValue* target, int32_t id, int32_t arrayIndex, RValue* result);
// Writes the stored cells (made when missing) of every instance the target denotes; never
// raises. False only for a negative target other than -3.
bool QXKSC_Variable_SetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* value);
// An object value writes through Variable_SetValue_Direct; any other value is a target number.
bool QXKSC_Variable_SetValue(const RValue* target, int32_t id, int32_t arrayIndex, RValue* value);

// Frees the built-in variable rows (names, accessors, count 0, name index emptied) and the
// global-declared flags.
void FINALIZE_Variable_Main();
