#pragma once
// What the remote debugger's replies say of the running program: values, variable lists, an
// instance's built-in variables, the runtime state and call stack, and pages of the ds_*
// containers with their editing ("pokes"). Every count known only at the end is a placeholder
// patched once the entries are written.
//
// Objects and arrays go out as addresses. The debugger may ask about them later by address;
// such an address is used only when a value written here to this connection carried it and the
// collector's slot table still names an object at it (Debug_ReportedObject): a peer's number is
// never taken as a pointer. Main thread, or the debugger's background thread while the main
// thread waits in a modal dialog.
#include <cstdint>

class CInstance;
class DebugWriter;
class QXObjectBase;
struct RValue;
struct VMExec;

// Runtime-state flag bits of an update request.
constexpr int32_t kDebugWantInstanceIds = 1 << 0;
constexpr int32_t kDebugWantRenderStates = 1 << 1;
constexpr int32_t kDebugWantSurfaces = 1 << 2;
constexpr int32_t kDebugWantGlobals = 1 << 3;
constexpr int32_t kDebugWantLocals = 1 << 4;
constexpr int32_t kDebugWantSelf = 1 << 5;
constexpr int32_t kDebugWantCallStack = 1 << 6;

// Container kinds of the structures and poke requests.
enum DebugContainerKind : uint32_t
{
    kDebugList = 0,
    kDebugMap = 1,
    kDebugStack = 2,
    kDebugQueue = 3,
    kDebugPriority = 4,
    kDebugGrid = 5,
};

// The most elements of a container page, and the most cells of a grid sent whole.
constexpr int32_t kDebugPageElements = 50;
constexpr int32_t kDebugGridCells = 400;

// The object or array a written value carried at `address`, when it is still registered in the
// collector's slot table at that address; null otherwise. Forget empties the record (a new
// connection).
QXObjectBase* Debug_ReportedObject(uint64_t address);
void Debug_ForgetReportedObjects();

namespace VM
{
void WriteRValueToBuffer(const RValue* value, DebugWriter& out);
void GetLocalVariables(DebugWriter& out, QXObjectBase* object, bool wanted);
void GetInstanceVariables(DebugWriter& out, QXObjectBase* object, bool wanted, int32_t base);
void GetObjectBaseVariables(DebugWriter& out, QXObjectBase* object, bool wanted);
void GetGlobalVariables(DebugWriter& out, bool wanted);
void WriteInstanceBuiltInVariables(DebugWriter& out, CInstance* instance);
void GetRuntimeState(DebugWriter& out, int32_t flags);
void GetRuntimeStateRealtime(DebugWriter& out, int32_t flags);
void GetStructureCounts(DebugWriter& out);
void GetAllInstanceIDs(DebugWriter& out, bool wanted);
void WriteCallStack(DebugWriter& out, const VMExec* exec, bool wanted);
void WriteRenderStates(DebugWriter& out, bool wanted);

// Writes u32 n and u32 the page count for `start` (a negative start becomes 0); returns the page
// count (a start past the end gives a negative count).
int32_t WriteDSSizeCount(DebugWriter& out, int32_t count, int32_t& start);
// One container's block after its kind, handle and start words; u32 0xFFFFFFFF alone for a
// handle that names none.
void GetDSList(DebugWriter& out, int32_t handle, int32_t start);
void GetDSStack(DebugWriter& out, int32_t handle, int32_t start);
void GetDSQueue(DebugWriter& out, int32_t handle, int32_t start);
void GetDSPriority(DebugWriter& out, int32_t handle, int32_t start);
void GetDSMap(DebugWriter& out, int32_t handle, int32_t start);
void GetDSGrid(DebugWriter& out, int32_t handle, int32_t start);
// Changes one element to a copy of `value`; false when the handle or index names none.
bool PokeDSList(int32_t handle, int32_t index, const RValue* value);
bool PokeDSStack(int32_t handle, int32_t index, const RValue* value);
bool PokeDSQueue(int32_t handle, int32_t index, const RValue* value);
bool PokeDSPriority(int32_t handle, int32_t index, const RValue* value);
bool PokeDSMap(int32_t handle, int32_t index, const RValue* value);
bool PokeDSGrid(int32_t handle, int32_t column, int32_t row, const RValue* value);
} // namespace VM
