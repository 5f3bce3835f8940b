// The layer built-ins: finding, making, changing and destroying whole layers, and the helpers every
// layer family shares.
#include "Files/Room/Room_LayerFunctions.h"

#include <cstdio>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Hold.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"

// ---------------------------------------------------------------------------------------------
// Helpers of the families

RefDynamicArrayOfRValue* LayerFunc_SetArray(RValue& result, int32_t length)
{
    FREE_RValue(&result);
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    result.pArray = array;
    result.kind = VALUE_ARRAY;
    if (length > 0) Array_SetLength(array, length);
    return array;
}

bool LayerFunc_Count(int argc, int expected, const char* name)
{
    if (argc == expected) return true;
    QXError("%s() - wrong number of arguments", name);
    return false;
}

bool LayerFunc_CountText(int argc, int expected, const char* text)
{
    if (argc == expected) return true;
    QXError("%s", text);
    return false;
}

// Held by the running built-in: script code it runs (converting a later argument) cannot destroy
// the layer (CLayerManager::RemoveLayer, a merge into another).
CLayer* LayerFunc_Layer(CRoom* room, const RValue* args, int index)
{
    if (!room) return nullptr;
    CLayer* layer = KIND_RValue(&args[index]) == VALUE_STRING
                        ? CLayerManager::GetLayerFromName(room, QXGetString(args, index))
                        : CLayerManager::GetLayerFromID(room, QXGetInt32(args, index));
    if (layer) Hold_Take(layer);
    return layer;
}

// Held by the running built-in, as the layer above: its removal (CLayerManager::RemoveElement)
// is refused to script code the built-in runs.
CLayerElementBase* LayerFunc_ElementOfKind(CRoom* room, int32_t id, int32_t type)
{
    CLayerElementBase* element = CLayerManager::GetElementFromID(room, id);
    if (!element || element->m_type != type) return nullptr;
    Hold_Take(element);
    return element;
}

int32_t LayerFunc_OwnElementId(CLayer* layer, int32_t type)
{
    if (!layer || !layer->m_pName) return -1;
    CLayerElementBase* element = CLayerManager::GetElementFromName(layer, layer->m_pName);
    return element && element->m_type == type ? element->m_id : -1;
}

bool LayerFunc_LayerHasElement(CLayer* layer, int32_t id, int32_t type)
{
    CLayerElementBase* element = CLayerManager::GetElementFromID(layer, id);
    return element && element->m_type == type;
}

CLayerElementBase* LayerFunc_ElementArgument(const RValue* args, int32_t type)
{
    const int32_t id = QXGetInt32(args, 0);
    return LayerFunc_ElementOfKind(CLayerManager::GetTargetRoomObj(), id, type);
}

namespace
{
// The layer of argument 0 in the target room; null when it is missing, after `missing` (when
// given) went to the debug console.
CLayer* TargetLayer(const RValue* args, const char* missing)
{
    CLayer* layer = LayerFunc_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    if (!layer && missing) dbg_csol->Output("%s", missing);
    return layer;
}

// TargetLayer after the count check; null when the count is wrong (after the error).
CLayer* CheckedLayer(int argc, int expected, const char* name, const RValue* args, const char* missing)
{
    if (!LayerFunc_Count(argc, expected, name)) return nullptr;
    return TargetLayer(args, missing);
}

// A layer field set from argument 1 read as a float; the result stays -1.
void SetLayerFloat(RValue& result, int argc, const RValue* args, const char* name, float CLayer::*field)
{
    ReplaceReal(&result, -1);
    if (CLayer* layer = CheckedLayer(argc, 2, name, args, nullptr)) layer->*field = QXGetFloat(args, 1);
}

// A layer float field as the result; 0 for a missing layer.
void GetLayerFloat(RValue& result, int argc, const RValue* args, const char* name, float CLayer::*field)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, name)) return;
    ReplaceReal(&result, 0);
    if (CLayer* layer = TargetLayer(args, nullptr)) ReplaceReal(&result, layer->*field);
}

// A method: an object value holding a script reference.
bool IsMethod(const RValue& value)
{
    return KIND_RValue(&value) == VALUE_OBJECT && value.pObj &&
           value.pObj->m_objectType == OBJECT_KIND_SCRIPTREF;
}

// Stores a begin or end script. A method, or a value that is not an object and reads as a script
// index (0 or more), needs the shared instance layer scripts run as.
void SetLayerScript(RValue& result, int argc, RValue* args, const char* name, bool begin)
{
    ReplaceReal(&result, -1);
    CLayer* layer = CheckedLayer(argc, 2, name, args, nullptr);
    if (!layer) return;
    if (begin)
        layer->SetBeginScript(args[1]);
    else
        layer->SetEndScript(args[1]);
    const RValue& stored = begin ? layer->m_beginScript : layer->m_endScript;
    bool runs = IsMethod(stored);
    if (!runs && KIND_RValue(&stored) != VALUE_OBJECT) runs = QXGetInt32(&stored, 0) >= 0;
    if (runs) CLayerManager::GetScriptInstance();
}

void GetLayerScript(RValue& result, int argc, const RValue* args, const char* name, bool begin)
{
    ReplaceReal(&result, -1);
    CLayer* layer = CheckedLayer(argc, 1, name, args, nullptr);
    if (!layer) return;
    FREE_RValue(&result);
    COPY_RValue(&result, begin ? &layer->m_beginScript : &layer->m_endScript);
}

bool IsOnLayer(const CInstance* instance)
{
    return (instance->m_InstFlags & INSTANCE_ON_LAYER) != 0;
}

// layer_add_instance on the running room: the live instance of the id moves onto the layer.
void AddLiveInstance(CRoom* room, CLayer* layer, int32_t id)
{
    CInstance* instance = id < 0 ? nullptr : CInstance::Find(id);
    if (!instance)
    {
        QXError("layer_add_instance() - could not find specified instance");
        return;
    }
    if (IsOnLayer(instance))
    {
        // Already there: taking it off could free an emptied dynamic layer before the re-add.
        if (instance->m_LayerID == layer->m_id) return;
        if (CLayer* current = CLayerManager::GetLayerFromID(room, instance->m_LayerID))
        {
            CLayerManager::RemoveInstanceFromLayer(room, current, instance);
        }
        else
        {
            instance->m_InstFlags &= ~INSTANCE_ON_LAYER;
            instance->m_LayerID = -1;
        }
    }
    CLayerManager::AddInstanceToLayer(room, layer, instance);
}

// layer_add_instance on a template: an element holding the id replaces the one on another layer;
// the instance is made when the room starts.
void AddStoredInstance(CRoom* room, CLayer* layer, int32_t id)
{
    const int32_t current = CLayerManager::GetLayerIDForInstance(room, id);
    if (current == layer->m_id) return;
    if (current != -1)
        CLayerManager::RemoveStorageInstanceFromLayer(room, CLayerManager::GetLayerFromID(room, current), id);
    CLayerInstanceElement* element = CLayerManager::GetNewInstanceElement();
    element->m_instanceID = id;
    element->m_id = CLayerManager::NextElementID();
    CLayerManager::AddElementToLayer(room, layer, element, false);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The routines

// layer_get_id(name): the first layer of that name (the argument is always read as text); -1.
BUILTIN_ROUTINE(F_LayerGetId)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, "layer_get_id")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (!room) return;
    if (CLayer* layer = CLayerManager::GetLayerFromName(room, QXGetString(args, 0)))
        ReplaceReal(&result, layer->m_id);
}

// layer_get_id_at_depth(depth): the ids of the layers of exactly that depth that are not dynamic,
// in list order; [-1] when there is none or no room.
BUILTIN_ROUTINE(F_LayerGetIdAtDepth)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_CountText(argc, 1, "layer_get_id_at_depth() - takes a single argument")) return;
    const int32_t depth = QXGetInt32(args, 0);
    std::vector<int32_t> ids;
    if (CRoom* room = CLayerManager::GetTargetRoomObj())
        for (CLayer* at = CLayerManager::GetLayerWithDepth(room, depth, false); at && at->m_depth == depth;
             at = at->m_pNext)
            if (!at->m_dynamic) ids.push_back(at->m_id);
    if (ids.empty()) ids.push_back(-1);
    RefDynamicArrayOfRValue* array = LayerFunc_SetArray(result, int32_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        array->m_Array[i].val = ids[i];
}

BUILTIN_ROUTINE(F_LayerGetDepth)
{
    ReplaceReal(&result, -1);
    if (CLayer* layer = CheckedLayer(argc, 1, "layer_get_depth", args,
                                     "layer_get_depth() - layer not found in current room\n"))
        ReplaceReal(&result, layer->m_depth);
}

// layer_create(depth [, name]): a new layer; without a name it is "_layer_" and its id in
// lower-case hexadecimal.
BUILTIN_ROUTINE(F_LayerCreate)
{
    ReplaceReal(&result, -1);
    if (argc < 1)
    {
        QXError("layer_create() - must have at least 1 argument");
        return;
    }
    const int32_t depth = QXGetInt32(args, 0);
    const char* name = argc > 1 ? QXGetString(args, 1) : nullptr;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (!room)
    {
        // The layer manager makes no layer outside a room.
        QXError("layer_create() - can't create layer");
        return;
    }
    CLayer* layer = CLayerManager::AddLayer(room, depth, name);
    if (!name)
    {
        char made[16];
        std::snprintf(made, sizeof made, "%s_%x", "_layer", unsigned(layer->m_id));
        CLayerManager::RenameLayer(room, layer, made);
    }
    ReplaceReal(&result, layer->m_id);
}

// layer_destroy(layer): the layer goes, and the instances on it are destroyed (deactivated ones
// stay alive, on no layer).
BUILTIN_ROUTINE(F_LayerDestroy)
{
    ReplaceReal(&result, -1);
    if (CLayer* layer = CheckedLayer(argc, 1, "layer_destroy", args,
                                     "layer_destroy() - layer not found in current room\n"))
        CLayerManager::RemoveLayer(CLayerManager::GetTargetRoomObj(), layer->m_id);
}

// layer_destroy_instances(layer): every instance element goes and its instance is destroyed; the
// layer and its other elements stay, also when it is left empty.
BUILTIN_ROUTINE(F_LayerDestroyInstances)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_CountText(argc, 1, "layer_destroy_instances() - takes one argument")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = LayerFunc_Layer(room, args, 0);
    if (!layer)
    {
        dbg_csol->Output("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    // The ids are taken first: destroy events run during the removals and may change the list.
    std::vector<int32_t> ids;
    for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
        if (element->m_type == LAYER_ELEMENT_INSTANCE) ids.push_back(element->m_id);
    for (int32_t id : ids)
        CLayerManager::RemoveElement(room, id, false, true);
}

// layer_add_instance(layer, instance id): puts the instance on the layer (a template gets an
// element holding the id instead). A missing layer or instance raises.
BUILTIN_ROUTINE(F_LayerAddInstance)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 2, "layer_add_instance")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = LayerFunc_Layer(room, args, 0);
    if (!layer)
    {
        QXError("layer_add_instance() - could not find specified layer in current room");
        return;
    }
    const int32_t id = QXGetInt32(args, 1);
    if (room == Run_Room)
        AddLiveInstance(room, layer, id);
    else
        AddStoredInstance(room, layer, id);
}

// layer_has_instance(layer, instance id or object index): 1 when the layer holds the instance, or
// an instance of the object or of one of its descendants; else -1.
BUILTIN_ROUTINE(F_LayerHasInstance)
{
    ReplaceReal(&result, -1);
    CLayer* layer = CheckedLayer(argc, 2, "layer_has_instance", args,
                                 "layer_has_instance() - could not find specified layer in current room\n");
    if (!layer) return;
    const int32_t value = QXGetInt32(args, 1);
    if (value > 99999)
    {
        CInstance* instance = CInstance::Find(value);
        if (!instance)
        {
            dbg_csol->Output("layer_has_instance() - could not find specified instance\n");
            return;
        }
        if (IsOnLayer(instance) && instance->m_LayerID == layer->m_id) ReplaceReal(&result, 1);
        return;
    }
    for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
    {
        if (element->m_type != LAYER_ELEMENT_INSTANCE) continue;
        const CInstance* instance = static_cast<CLayerInstanceElement*>(element)->m_pInstance;
        if (!instance) continue;
        if (instance->m_ObjectIndex == value ||
            (instance->m_pObject && instance->m_pObject->IsDecendentOf(value)))
        {
            ReplaceReal(&result, 1);
            return;
        }
    }
}

BUILTIN_ROUTINE(F_LayerSetVisible)
{
    ReplaceReal(&result, -1);
    if (CLayer* layer =
            CheckedLayer(argc, 2, "layer_set_visible", args,
                         "layer_set_visible() - could not find specified layer in current room\n"))
        layer->m_visible = QXGetBool(args, 1);
}

BUILTIN_ROUTINE(F_LayerGetVisible)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, "layer_get_visible")) return;
    ReplaceReal(&result, 0);
    if (CLayer* layer =
            TargetLayer(args, "layer_get_visible() - could not find specified layer in current room\n"))
        ReplaceReal(&result, layer->m_visible ? 1 : 0);
}

BUILTIN_ROUTINE(F_LayerExists)
{
    ReplaceReal(&result, 0);
    if (CheckedLayer(argc, 1, "layer_exists", args, nullptr)) ReplaceReal(&result, 1);
}

BUILTIN_ROUTINE(F_LayerX)
{
    SetLayerFloat(result, argc, args, "layer_x", &CLayer::m_xoffset);
}

BUILTIN_ROUTINE(F_LayerY)
{
    SetLayerFloat(result, argc, args, "layer_y", &CLayer::m_yoffset);
}

BUILTIN_ROUTINE(F_LayerGetX)
{
    GetLayerFloat(result, argc, args, "layer_get_x", &CLayer::m_xoffset);
}

BUILTIN_ROUTINE(F_LayerGetY)
{
    GetLayerFloat(result, argc, args, "layer_get_y", &CLayer::m_yoffset);
}

BUILTIN_ROUTINE(F_LayerHspeed)
{
    SetLayerFloat(result, argc, args, "layer_hspeed", &CLayer::m_hspeed);
}

BUILTIN_ROUTINE(F_LayerVspeed)
{
    SetLayerFloat(result, argc, args, "layer_vspeed", &CLayer::m_vspeed);
}

BUILTIN_ROUTINE(F_LayerGetHspeed)
{
    GetLayerFloat(result, argc, args, "layer_get_hspeed", &CLayer::m_hspeed);
}

BUILTIN_ROUTINE(F_LayerGetVspeed)
{
    GetLayerFloat(result, argc, args, "layer_get_vspeed", &CLayer::m_vspeed);
}

BUILTIN_ROUTINE(F_LayerScriptBegin)
{
    SetLayerScript(result, argc, args, "layer_script_begin", true);
}

BUILTIN_ROUTINE(F_LayerScriptEnd)
{
    SetLayerScript(result, argc, args, "layer_script_end", false);
}

BUILTIN_ROUTINE(F_LayerShader)
{
    ReplaceReal(&result, -1);
    if (CLayer* layer = CheckedLayer(argc, 2, "layer_shader", args, nullptr))
        layer->m_shaderID = QXGetInt32(args, 1);
}

BUILTIN_ROUTINE(F_LayerGetScriptBegin)
{
    GetLayerScript(result, argc, args, "layer_get_script_begin", true);
}

BUILTIN_ROUTINE(F_LayerGetScriptEnd)
{
    GetLayerScript(result, argc, args, "layer_get_script_end", false);
}

BUILTIN_ROUTINE(F_LayerGetShader)
{
    ReplaceReal(&result, -1);
    if (CLayer* layer = CheckedLayer(argc, 1, "layer_get_shader", args, nullptr))
        ReplaceReal(&result, layer->m_shaderID);
}
