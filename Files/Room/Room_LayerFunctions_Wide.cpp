// The layer-wide and element-wide built-ins: the target room, listing layers and elements, a
// layer's name and depth, which layer holds an element and its kind, moving elements, activating
// the instances of a layer and forcing one draw depth.
#include <algorithm>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Hold.h"
#include "Files/Code/RefString.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_LayerFunctions.h"

namespace
{
constexpr float kMostForcedDepth = 16000.0f;

CInstance* LiveInstance(CLayerElementBase* element)
{
    if (element->m_type != LAYER_ELEMENT_INSTANCE) return nullptr;
    return static_cast<CLayerInstanceElement*>(element)->m_pInstance;
}

// The element of argument 0 (read before the room is looked at) for the element-wide routines,
// which print "<name>() - room is invalid\n" or "<name>() - can't find specified element\n".
CLayerElementBase* ElementArgument(const RValue* args, const char* name, CRoom** roomOut)
{
    const int32_t id = QXGetInt32(args, 0);
    CRoom* room = CLayerManager::GetTargetRoomObj();
    *roomOut = room;
    if (!room)
    {
        dbg_csol->Output("%s() - room is invalid\n", name);
        return nullptr;
    }
    CLayerElementBase* element = CLayerManager::GetElementFromID(room, id);
    if (!element)
        dbg_csol->Output("%s() - can't find specified element\n", name);
    else
        Hold_Take(element); // as LayerFunc_ElementOfKind holds it
    return element;
}
} // namespace

// instance_activate_layer(layer): from the last element towards the first, the deactivated
// instances are activated until an active one is met (the layer keeps them last). Result 0.
BUILTIN_ROUTINE(F_LayerActivate)
{
    ReplaceReal(&result, 0);
    if (!LayerFunc_CountText(argc, 1, "instance_activate_layer() - wrong number of arguments")) return;
    CLayer* layer = LayerFunc_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    if (!layer) return;
    for (CLayerElementBase* element = layer->m_elements.m_pLast; element; element = element->m_pPrev)
    {
        CInstance* instance = LiveInstance(element);
        if (!instance) continue;
        if (!instance->Deactivated()) break;
        g_InstanceActivateDeactive.AddUnique(instance);
        instance->SetDeactivated(false);
    }
}

// instance_deactivate_layer(layer): from the first element, the active instances are deactivated
// until a deactivated one is met. Result 0.
BUILTIN_ROUTINE(F_LayerDeactivate)
{
    ReplaceReal(&result, 0);
    if (!LayerFunc_CountText(argc, 1, "instance_deactivate_layer() - wrong number of arguments")) return;
    CLayer* layer = LayerFunc_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    if (!layer) return;
    for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
    {
        CInstance* instance = LiveInstance(element);
        if (!instance) continue;
        if (instance->Deactivated()) break;
        instance->SetDeactivated(true);
        g_InstanceActivateDeactive.AddUnique(instance);
    }
}

// layer_set_target_room(room): the room the layer built-ins act on. An index naming no room
// leaves them on the running room. No result is written, and the count is not compared; a call
// without an argument changes nothing.
BUILTIN_ROUTINE(F_LayerSetTargetRoom)
{
    if (argc < 1) return;
    CLayerManager::m_nTargetRoom = QXGetInt32(args, 0);
}

BUILTIN_ROUTINE(F_LayerGetTargetRoom)
{
    ReplaceReal(&result, CLayerManager::m_nTargetRoom);
}

BUILTIN_ROUTINE(F_LayerResetTargetRoom)
{
    CLayerManager::m_nTargetRoom = -1;
}

// layer_get_all(): the ids of the layers that are not dynamic, in list order; -1 without a room.
BUILTIN_ROUTINE(F_LayerGetAll)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_CountText(argc, 0, "layer_get_all() - doesn't take any arguments")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (!room) return;
    int32_t count = 0;
    for (CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
        count += layer->m_dynamic ? 0 : 1;
    RefDynamicArrayOfRValue* array = LayerFunc_SetArray(result, count);
    int32_t i = 0;
    for (CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
        if (!layer->m_dynamic) array->m_Array[i++].val = layer->m_id;
}

// layer_get_all_elements(layer): the ids of the layer's elements in list order.
BUILTIN_ROUTINE(F_LayerGetAllElements)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_CountText(argc, 1, "layer_get_all_elements() - takes one argument")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (!room) return;
    CLayer* layer = LayerFunc_Layer(room, args, 0);
    if (!layer)
    {
        dbg_csol->Output("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    RefDynamicArrayOfRValue* array = LayerFunc_SetArray(result, layer->m_elements.m_Count);
    int32_t i = 0;
    for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
        array->m_Array[i++].val = element->m_id;
}

// layer_get_name(layer): the name as stored (the empty string for a nameless layer); -1.
BUILTIN_ROUTINE(F_LayerGetName)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_CountText(argc, 1, "layer_get_name() - takes a layer name or ID")) return;
    CLayer* layer = LayerFunc_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    if (!layer) return;
    FREE_RValue(&result);
    QXCreateString(&result, layer->m_pName ? layer->m_pName : "");
}

// layer_depth(layer, depth): the layer moves to its place for the depth (no merging) and every
// live instance on it takes the depth, queued once for the depth update.
BUILTIN_ROUTINE(F_LayerDepth)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_CountText(argc, 2, "layer_depth() - wrong number of parameters")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (!room) return;
    CLayer* layer = LayerFunc_Layer(room, args, 0);
    if (!layer)
    {
        dbg_csol->Output("layer_depth() - can't find specified layer\n");
        return;
    }
    const int32_t depth = QXGetInt32(args, 1);
    if (depth == layer->m_depth) return;
    CLayerManager::ChangeLayerDepth(room, layer, depth, false);
    for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
        if (CInstance* instance = LiveInstance(element))
        {
            instance->m_depth = float(depth);
            g_InstanceChangeDepth.AddUnique(instance);
        }
}

BUILTIN_ROUTINE(F_LayerGetElementLayer)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_CountText(argc, 1, "layer_get_element_layer() - takes a single parameter")) return;
    CRoom* room = nullptr;
    CLayerElementBase* element = ElementArgument(args, "layer_get_element_layer", &room);
    if (!element) return;
    if (!element->m_layer)
    {
        dbg_csol->Output("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    ReplaceReal(&result, element->m_layer->m_id);
}

BUILTIN_ROUTINE(F_LayerGetElementType)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_CountText(argc, 1, "layer_get_element_type() - takes a single parameter")) return;
    CRoom* room = nullptr;
    if (CLayerElementBase* element = ElementArgument(args, "layer_get_element_type", &room))
        ReplaceReal(&result, element->m_type);
}

// layer_element_move(element, layer id): the layer is taken by id only (a name is read as a
// number).
BUILTIN_ROUTINE(F_LayerElementMove)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_CountText(argc, 2, "layer_element_move() - takes two parameters")) return;
    CRoom* room = nullptr;
    CLayerElementBase* element = ElementArgument(args, "layer_element_move", &room);
    if (!element) return;
    CLayer* layer = CLayerManager::GetLayerFromID(room, QXGetInt32(args, 1));
    if (!layer)
    {
        dbg_csol->Output("layer_element_move() - can't find target layer\n");
        return;
    }
    CLayerManager::MoveElement(room, element, layer);
}

// layer_force_draw_depth(force, depth): every layer draws at the depth, clamped to
// [-16000, 16000], while forcing is on. No result is written.
BUILTIN_ROUTINE(F_LayerForceDrawDepth)
{
    if (!LayerFunc_CountText(argc, 2, "layer_force_draw_depth() - takes two parameters")) return;
    CLayerManager::m_ForceDepth = QXGetBool(args, 0);
    CLayerManager::m_ForcedDepth =
        std::clamp(float(QXGetInt32(args, 1)), -kMostForcedDepth, kMostForcedDepth);
}

BUILTIN_ROUTINE(F_LayerIsDrawDepthForced)
{
    ReplaceReal(&result, CLayerManager::m_ForceDepth ? 1 : 0);
}

BUILTIN_ROUTINE(F_LayerGetForcedDepth)
{
    ReplaceReal(&result, CLayerManager::m_ForcedDepth);
}

// layer_instance_get_instance(element): the instance id an instance element holds; -4.
BUILTIN_ROUTINE(F_LayerInstanceGetInstance)
{
    ReplaceReal(&result, -4);
    if (!LayerFunc_Count(argc, 1, "layer_instance_get_instance")) return;
    const int32_t id = QXGetInt32(args, 0);
    if (CLayerElementBase* element =
            LayerFunc_ElementOfKind(CLayerManager::GetTargetRoomObj(), id, LAYER_ELEMENT_INSTANCE))
        ReplaceReal(&result, static_cast<CLayerInstanceElement*>(element)->m_instanceID);
}
