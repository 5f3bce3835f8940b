// Instances on layers: placing new instances, re-sorting elements on activation changes,
// following depth changes, taking instances off their layers.
#include <cassert>
#include <cmath>
#include <type_traits>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"

namespace
{
bool OnLayer(const CInstance* instance)
{
    return (instance->m_InstFlags & INSTANCE_ON_LAYER) != 0;
}

// The depth as a whole layer depth, truncated toward zero. A depth that is not a number, or that
// lies beyond the 32-bit range, would make the conversion undefined: it is clamped (not a number
// counts as 0).
int32_t WholeDepth(float depth)
{
    if (std::isnan(depth)) return 0;
    if (depth >= 2147483648.0f) return INT32_MAX;
    if (depth <= -2147483648.0f) return INT32_MIN;
    return int32_t(depth);
}

CLayerInstanceElement* ElementOf(CRoom* room, int32_t instanceId)
{
    CLayerInstanceElement** found = room->m_InstanceElementLookup.FindCheckKey(instanceId);
    return found ? *found : nullptr;
}

// The element of an instance on a layer: the one holding it, which is the instance element
// lookup's entry for its id, read without the lookup.
CLayerInstanceElement* HoldingElement(CRoom* room, const CInstance* instance)
{
    CLayerInstanceElement* element = instance->m_pLayerElement;
    if (!element || element->m_pInstance != instance) element = ElementOf(room, instance->m_ID);
    assert(element == ElementOf(room, instance->m_ID));
    return element;
}

// The bucket a lookup of `key` starts at and the one after it (a deletion looks at both).
template <typename K, typename V, int N>
void PrefetchBucket(const CHashMap<K, V, N>& map, std::type_identity_t<K> key)
{
    const int32_t index = CHashMap<K, V, N>::StoredHash(key) & map.m_curMask;
    __builtin_prefetch(&map.m_elements[index]);
    __builtin_prefetch(&map.m_elements[(index + 1) & map.m_curMask]);
}

// Every cache line of `object`.
template <typename T> void PrefetchWhole(const T* object)
{
    const char* bytes = reinterpret_cast<const char*>(object);
    for (size_t offset = 0; offset < sizeof(T); offset += 64)
        __builtin_prefetch(bytes + offset);
    __builtin_prefetch(bytes + sizeof(T) - 1);
}

// The lines of a layer that a depth change reads: its id, depth and flags, and its element list.
void PrefetchLayer(const CLayer* layer)
{
    __builtin_prefetch(layer);
    __builtin_prefetch(&layer->m_elements.m_Count);
}
} // namespace

void CLayerManager::AddInstance(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !g_isTarn || OnLayer(instance)) return;
    if (instance->m_LayerID != -1)
        if (CLayer* layer = GetLayerFromID(room, instance->m_LayerID))
        {
            AddInstanceToLayer(room, layer, instance);
            return;
        }
    const int32_t depth = WholeDepth(instance->m_depth);
    CLayer* layer = room->m_LayerIndex.FirstAtDepth(depth, true);
    if (!layer) layer = AddDynamicLayer(room, depth);
    AddInstanceToLayer(room, layer, instance);
}

void CLayerManager::AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (!room || !layer || !instance || OnLayer(instance)) return;
    CLayerInstanceElement* element = ElementOf(room, instance->m_ID);
    const bool reused = element != nullptr;
    if (element && element->m_pInstance)
    {
        dbg_csol->Output("Attempting to add instance %d multiple times to a layer\n", instance->m_ID);
        return;
    }
    if (!element)
    {
        element = GetNewInstanceElement();
        element->m_id = NextElementID();
        element->m_instanceID = instance->m_ID;
    }
    BindInstance(element, instance);
    instance->m_LayerID = layer->m_id;
    instance->m_InstFlags |= INSTANCE_ON_LAYER;
    instance->m_depth = float(layer->m_depth);
    element->m_bRuntimeDataInitialised = true;
    if (!reused)
        AddElementToLayer(room, layer, element, (instance->m_InstFlags & INSTANCE_IN_DEACTIVE_LIST) != 0);
    else if (instance->Deactivated())
        UpdateInstanceActivation(room, instance);
}

void CLayerManager::UpdateInstanceActivation(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !g_isTarn || !OnLayer(instance)) return;
    if (!GetLayerFromID(room, instance->m_LayerID)) return;
    CLayerInstanceElement* element = ElementOf(room, instance->m_ID);
    if (!element || !element->m_layer) return;
    LinkedList<CLayerElementBase>& elements = element->m_layer->m_elements;
    elements.Unlink(element);
    if (instance->Deactivated())
        elements.PushBack(element);
    else
        elements.PushFront(element);
}

void CLayerManager::SortDeactivatedInstances(CLayer* layer)
{
    if (!layer) return;
    // From the last element to the first, so the deactivated ones met later end up first.
    LinkedList<CLayerElementBase>& elements = layer->m_elements;
    for (CLayerElementBase* element = elements.m_pLast; element;)
    {
        CLayerElementBase* previous = element->m_pPrev;
        if (element->m_type == LAYER_ELEMENT_INSTANCE)
        {
            const CInstance* instance = static_cast<CLayerInstanceElement*>(element)->m_pInstance;
            if (instance && instance->Deactivated())
            {
                elements.Unlink(element);
                elements.PushBack(element);
            }
        }
        element = previous;
    }
}

void CLayerManager::RemoveInstance(CRoom* room, CInstance* instance)
{
    if (!instance || !OnLayer(instance)) return;
    if (CLayer* layer = GetLayerFromID(room, instance->m_LayerID))
    {
        RemoveInstanceFromLayer(room, layer, instance);
        return;
    }
    instance->m_InstFlags &= ~INSTANCE_ON_LAYER;
    instance->m_LayerID = -1;
}

void CLayerManager::RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (!room || !layer || !instance || !OnLayer(instance)) return;
    RemoveStorageInstanceFromLayer(room, layer, instance->m_ID, instance);
}

void CLayerManager::RemoveStorageInstanceFromLayer(CRoom* room, CLayer* layer, int32_t instanceId)
{
    if (!room || !layer || instanceId == -1) return;
    RemoveStorageInstanceFromLayer(room, layer, instanceId, nullptr);
}

void CLayerManager::RemoveStorageInstanceFromLayer(CRoom* room, CLayer* layer, int32_t instanceId,
                                                   CInstance* instance)
{
    CLayerInstanceElement* element = ElementOf(room, instanceId);
    if (!element || !element->m_layer) return;
    if (element->m_layer != layer)
    {
        dbg_csol->Output("Layer system integrity compromised, instance %d not on layer %d\n", instanceId,
                         layer->m_id);
        return;
    }
    room->m_ElementLookup.DeleteCheckKey(element->m_id);
    room->m_InstanceElementLookup.DeleteCheckKey(instanceId);
    layer->m_elements.Unlink(element);
    if (room->m_pLastElementLookedUp == element) room->m_pLastElementLookedUp = nullptr;
    ReturnElementToPool(element);
    if (instance)
    {
        instance->m_InstFlags &= ~INSTANCE_ON_LAYER;
        instance->m_LayerID = -1;
    }
    if (layer->m_dynamic && layer->m_elements.m_Count == 0) RemoveLayer(room, layer->m_id);
}

void CLayerManager::ChangeInstanceDepth(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !OnLayer(instance)) return;
    CLayerInstanceElement* element = HoldingElement(room, instance);
    // The holding element's layer is the room's layer of that id: the layer lookup is skipped.
    CLayer* layer = element && element->m_layer && element->m_layer->m_id == instance->m_LayerID
                        ? element->m_layer
                        : GetLayerFromID(room, instance->m_LayerID);
    assert(layer == GetLayerFromID(room, instance->m_LayerID));
    if (!layer) return;
    const int32_t depth = WholeDepth(instance->m_depth);
    if (layer->m_depth == depth) return;
    if (std::fabs(instance->m_depth - float(layer->m_depth)) < 20.0f && layer->m_dynamic &&
        layer->m_elements.m_Count == 1)
    {
        // Alone on its dynamic layer: the layer moves along (merging when it grows onto another
        // dynamic layer of the new depth).
        if (layer->m_elements.m_pFirst == element) ChangeLayerDepth(room, layer, depth, true);
        return;
    }
    if (!g_isTarn || !element || element->m_layer != layer)
    {
        RemoveInstanceFromLayer(room, layer, instance);
        instance->m_LayerID = -1;
        AddInstance(room, instance);
        return;
    }
    MoveToDepth(room, layer, element, instance, depth);
}

void CLayerManager::MoveToDepth(CRoom* room, CLayer* layer, CLayerInstanceElement* element,
                                CInstance* instance, int32_t depth)
{
    // The instance leaves its layer (RemoveInstanceFromLayer) and joins the first dynamic layer of
    // the depth (AddInstance). Leaving returns its element to the pool and joining takes one at
    // once, which the pool answers with that same element: so the element is kept, and the
    // instance element lookup, which would lose and regain the same entry, is not touched. The
    // element still gets a new id.
    room->m_ElementLookup.DeleteCheckKey(element->m_id);
    layer->m_elements.Unlink(element);
    if (room->m_pLastElementLookedUp == element) room->m_pLastElementLookedUp = nullptr;
    instance->m_InstFlags &= ~INSTANCE_ON_LAYER;
    instance->m_LayerID = -1;
    if (layer->m_dynamic && layer->m_elements.m_Count == 0) RemoveLayer(room, layer->m_id);

    CLayer* target = room->m_LayerIndex.FirstAtDepth(depth, true);
    if (!target) target = AddDynamicLayer(room, depth);
    new (element) CLayerInstanceElement();
    element->m_id = NextElementID();
    // Ids go out in sequence: the lookup entry of the id a few moves on.
    PrefetchBucket(room->m_ElementLookup, m_CurrentElementID + 8);
    element->m_instanceID = instance->m_ID;
    BindInstance(element, instance);
    element->m_bRuntimeDataInitialised = true;
    instance->m_LayerID = target->m_id;
    instance->m_InstFlags |= INSTANCE_ON_LAYER;
    instance->m_depth = float(target->m_depth);
    LinkElement(target, element, (instance->m_InstFlags & INSTANCE_IN_DEACTIVE_LIST) != 0);
    room->m_ElementLookup.Insert(element->m_id, element);
}

void CLayerManager::PrefetchDepthChange(CRoom* room, const CInstance* instance, int32_t lead)
{
    if (!room || !instance) return;
    if (lead >= 4)
    {
        __builtin_prefetch(&instance->m_InstFlags);
        __builtin_prefetch(&instance->m_LayerID);
        __builtin_prefetch(&instance->m_depth);
        __builtin_prefetch(&instance->m_pLayerElement);
        return;
    }
    if (!OnLayer(instance)) return;
    const int32_t depth = WholeDepth(instance->m_depth);
    if (lead == 3)
    {
        if (instance->m_pLayerElement) PrefetchWhole(instance->m_pLayerElement);
        room->m_LayerIndex.PrefetchRun(depth);
        return;
    }
    const CRoomLayerIndex::DepthRun* run = room->m_LayerIndex.Run(depth);
    const CLayer* target = run ? run->firstDynamic : nullptr;
    const CLayerInstanceElement* element = instance->m_pLayerElement;
    if (!element || element->m_pInstance != instance) return;
    if (lead == 2)
    {
        if (element->m_layer) PrefetchLayer(element->m_layer);
        if (target) PrefetchLayer(target);
        if (element->m_pPrev) __builtin_prefetch(&element->m_pPrev->m_pNext);
        if (element->m_pNext) __builtin_prefetch(&element->m_pNext->m_pPrev);
        return;
    }
    if (target && target->m_elements.m_pFirst) __builtin_prefetch(&target->m_elements.m_pFirst->m_pPrev);
    PrefetchBucket(room->m_ElementLookup, element->m_id);
}

void CLayerManager::BindInstance(CLayerInstanceElement* element, CInstance* instance)
{
    element->m_pInstance = instance;
    instance->m_pLayerElement = element;
}

void CLayerManager::UnbindInstance(CLayerInstanceElement* element)
{
    if (CInstance* instance = element->m_pInstance)
        if (instance->m_pLayerElement == element) instance->m_pLayerElement = nullptr;
    element->m_pInstance = nullptr;
}

int32_t CLayerManager::GetLayerIDForInstance(CRoom* room, int32_t instanceId)
{
    if (!room) return -1;
    CLayerInstanceElement* element = ElementOf(room, instanceId);
    return element && element->m_layer ? element->m_layer->m_id : -1;
}
