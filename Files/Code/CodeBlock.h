#pragma once
// Code blocks and the objects compiled code makes through them.
struct RValue;

// Makes `value` an object value holding a new plain struct: the instance-variable count of
// slots (no slot array), default kind unset, object type 0, registered with the collector. The
// value's flags and old content are not touched (the caller has released it).
void QXSetInstance(RValue* value);
