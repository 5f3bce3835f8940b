#pragma once
// Language hooks: the built-ins compiled code and bytecode call for constructs that have no
// direct machine form (self and other as values, null, new, typeof, delete, instanceof, object,
// array and accessor literals, constructor statics, for-in loops, throw and try), registered in
// every run under their "@@"-wrapped names, plus the test and print hooks. Main thread only.
#include <cstdint>

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class QXObjectBase;

// The 32 hook rows in registration order; a null name ends them.
extern const BuiltinFunctionRow g_JavaScriptFunctionRows[];
// Registers the hook rows into the built-in function table, in order.
void InitJavaScriptFunctions();

// The first instance a target number denotes for compiled code (self -1, other -2, all -3,
// global -5, an instance id from 100000, else an object index with its descendants), or null.
CInstance* QXKSC_GetObject(CInstance* self, CInstance* other, int32_t target);

// The state of one for-in loop: the names of an object's own enumerable properties in the order
// of its property hash's buckets, then the elements of an indexed object ("0", "1", ...), then,
// prototype by prototype, the enumerable names no nearer object shadows. Made by
// "@@ForInIterator@@" and freed by "@@ForInIteratorDelete@@"; not a collected object.
struct QXObject_PropertyNameIterator
{
    enum State : int32_t
    {
        kOwnNames = 0,
        kElements = 1,
        kDone = 2,
    };

    QXObjectBase* object; // whose names are listed
    int32_t state = kOwnNames;
    int32_t index = 0; // position within the state
    uint32_t mask;     // attribute bits a listed property carries
    bool walkPrototypes;
    bool includeInternal;      // names of three or more characters starting "[[" are listed
    QXObjectBase* startObject; // the loop's object, for the iterators of its prototypes
    QXObject_PropertyNameIterator* prototypeIterator = nullptr; // owned
    int32_t depth;                                              // prototypes above the loop's object

    QXObject_PropertyNameIterator(QXObjectBase* object, uint32_t mask, bool walkPrototypes,
                                  bool includeInternal, QXObjectBase* startObject, int32_t depth);
    ~QXObject_PropertyNameIterator();
    QXObject_PropertyNameIterator(const QXObject_PropertyNameIterator&) = delete;
    QXObject_PropertyNameIterator& operator=(const QXObject_PropertyNameIterator&) = delete;

    // The next name into `name` (released first): a new string; false, with `name` left as it
    // was, when the names are exhausted.
    bool Next(RValue* name);

private:
    // Bucket position of `index` in the property hash, valid while the hash is as it was.
    int32_t m_bucket = 0;
    int32_t m_bucketIndex = -1;
    const void* m_bucketElements = nullptr;
    int32_t m_bucketUsed = -1;

    // The next own entry of the property hash; false once every used entry was given.
    bool NextOwnEntry(int32_t* id, const RValue** value);
};

// The hooks, each a built-in (result, self, other, argument count, arguments). A missing
// argument reads as unset.
void F_JSPrint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSError(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSTypeof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSNew(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSInstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSThis(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSNull(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSNullObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSOther(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSGlobal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSGetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSGlobalScope(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSNewObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSNewKSCObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSNewProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CopyStatic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSForInIterator(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSForInIteratorGetNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSForInIteratorDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
