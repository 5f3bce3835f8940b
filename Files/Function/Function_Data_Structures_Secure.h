#pragma once
// Device-bound map files: a map's JSON text behind a tag made from the device identifier, in a
// save-area file or a script buffer, so that only the device that wrote the data reads it back.
// The data is an 80-character tag followed by the standard Base64 of the JSON text and its NUL.
// It is bound to the device, not secret: anyone can decode the Base64. Main thread.
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

// The rows of "ds_map_secure_save", "ds_map_secure_load", "ds_map_secure_save_buffer" and
// "ds_map_secure_load_buffer", registered by the container family.
BUILTIN_ROUTINE(F_DsMapSecureSave);
BUILTIN_ROUTINE(F_DsMapSecureLoad);
BUILTIN_ROUTINE(F_DsMapSecureSaveBuffer);
BUILTIN_ROUTINE(F_DsMapSecureLoadBuffer);

// This device's tag: 80 lower-case hexadecimal digits, in a new 81-byte engine-heap block the
// caller frees.
char* EncryptUDID();
// True when the first 80 characters of `text` (which holds at least that many) are this device's
// tag; false for null.
bool CheckEncryptedUDID(const char* text);
