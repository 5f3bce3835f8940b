// Installers of the script properties of the sequence classes. Each class's constructor calls
// its own after SeqObject_Setup; a key installs the table of its key class once its fields are
// set (the moment key has none).
#pragma once

#include <cstdint>

class QXObjectBase;

void JS_SequenceObjectConstructor(QXObjectBase* object);
void JS_SequenceInstanceObjectConstructor(QXObjectBase* object);
void JS_SequenceTrackObjectConstructor(QXObjectBase* object);
void CSequenceClipMaskTrack_AddProperties(QXObjectBase* object);
void CSequenceParameterTrack_AddProperties(QXObjectBase* object);
void JS_SequenceKeyframeStoreObjectConstructor(QXObjectBase* object);
void JS_SequenceKeyframeObjectConstructor(QXObjectBase* object);
void JS_SequenceKeyframeDataConstructor(QXObjectBase* object, int32_t keyType);
void JS_SequenceEvalNodeObjectConstructor(QXObjectBase* object);
