// Adding, removing, renaming and re-ordering layers, and adding, removing and moving elements.
// Every change to a room's layer list goes through LinkLayer and UnlinkLayer, which keep the
// room's depth and name index in step.
#include <cstring>

#include "Files/Code/Hold.h"
#include "Files/Code/RefString.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"

namespace
{
// A holder with no bound instance, or with a deactivated one, gives false. LinkElement uses this
// to find where the run of active instances at the front of a layer ends.
bool IsLiveActiveInstanceElement(const CLayerElementBase* element)
{
    if (element->m_type != LAYER_ELEMENT_INSTANCE) return false;
    const CInstance* instance = static_cast<const CLayerInstanceElement*>(element)->m_pInstance;
    return instance && !instance->Deactivated();
}

// The kinds a step animates (counted by each layer).
bool IsAnimatedElement(const CLayerElementBase* element)
{
    // LinkElement and UnlinkElement both ask this, so an element's type must not change while it
    // is on a layer, or m_animatedElements would drift.
    return element->m_type == LAYER_ELEMENT_BACKGROUND || element->m_type == LAYER_ELEMENT_SPRITE ||
           element->m_type == LAYER_ELEMENT_TILEMAP;
}

// True (after raising) when script code run by a built-in holding the layer or one of its
// elements (the layer rows' resolvers hold them) would destroy the layer: nothing is removed.
bool RefusesRemoval(const CLayer* layer)
{
    // The elements are checked here, before anything is taken apart, because RemoveElement refuses
    // a held element and RemoveLayer's loop ends only once the list is empty.
    if (Hold_Refuses(layer, "the layer")) return true;
    for (const CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
        if (Hold_Refuses(element, "the layer element")) return true;
    return false;
}
} // namespace

void CLayerManager::LinkLayer(CRoom* room, CLayer* layer, CLayer* before)
{
    // The layer's id, depth and name must be set by now: the lookup takes the id here, and the
    // index takes the layer as it stands.
    room->m_Layers.InsertBefore(before, layer);
    room->m_LayerLookup.Insert(layer->m_id, layer);
    room->m_LayerIndex.Linked(layer);
}

void CLayerManager::UnlinkLayer(CRoom* room, CLayer* layer)
{
    // The index is told first, while the layer still has its neighbours and the depth it was
    // indexed under. m_LayerLookup keeps the id, so a depth change needs no new entry; removing or
    // merging a layer deletes the entry separately.
    room->m_LayerIndex.Unlinking(layer);
    room->m_Layers.Unlink(layer);
}

void CLayerManager::ReturnLayerToPool(CLayer* layer)
{
    // The destructor is called by hand because the memory goes back to the pool instead of being
    // deleted.
    layer->~CLayer();
    m_LayerPool.ReturnToPool(layer);
}

// Picks the pool by m_type, so the type must match the class the element was made as. Whatever the
// element owns must be released beforehand, which ReleaseElement does.
void CLayerManager::ReturnElementToPool(CLayerElementBase* element)
{
    switch (element->m_type)
    {
    case LAYER_ELEMENT_BACKGROUND:
        m_BackgroundElementPool.ReturnToPool(static_cast<CLayerBackgroundElement*>(element));
        break;
    case LAYER_ELEMENT_INSTANCE:
        UnbindInstance(static_cast<CLayerInstanceElement*>(element));
        m_InstanceElementPool.ReturnToPool(static_cast<CLayerInstanceElement*>(element));
        break;
    case LAYER_ELEMENT_OLD_TILEMAP:
        m_OldTilemapElementPool.ReturnToPool(static_cast<CLayerOldTilemapElement*>(element));
        break;
    case LAYER_ELEMENT_SPRITE:
        m_SpriteElementPool.ReturnToPool(static_cast<CLayerSpriteElement*>(element));
        break;
    case LAYER_ELEMENT_TILEMAP:
        m_TilemapElementPool.ReturnToPool(static_cast<CLayerTilemapElement*>(element));
        break;
    case LAYER_ELEMENT_PARTICLE:
        m_ParticleElementPool.ReturnToPool(static_cast<CLayerParticleElement*>(element));
        break;
    case LAYER_ELEMENT_TILE:
        m_TileElementPool.ReturnToPool(static_cast<CLayerTileElement*>(element));
        break;
    case LAYER_ELEMENT_SEQUENCE:
        m_SequenceElementPool.ReturnToPool(static_cast<CLayerSequenceElement*>(element));
        break;
    default:
        break;
    }
}

CLayer* CLayerManager::AddLayer(CRoom* room, int32_t depth, const char* name)
{
    CLayer* layer = GetNewLayer();
    layer->m_id = NextLayerID();
    layer->m_depth = depth;
    layer->m_dynamic = false;
    // The text is copied, so the caller keeps its own. It is set before the insertion so that the
    // index sees the name when the layer is linked.
    if (name) layer->m_pName = QXStrDup(name);
    InsertLayerIntoActiveList(room, layer);
    return layer;
}

CLayer* CLayerManager::AddDynamicLayer(CRoom* room, int32_t depth)
{
    CLayer* layer = GetNewLayer();
    layer->m_id = NextLayerID();
    layer->m_depth = depth;
    layer->m_dynamic = true;
    InsertLayerIntoActiveList(room, layer);
    return layer;
}

void CLayerManager::InsertLayerIntoActiveList(CRoom* room, CLayer* layer)
{
    if (!room || !layer) return;
    // Landing in front of the first deeper layer puts a new layer behind those of its own depth:
    // with depths 0, 100, 100, 200, a new 100 goes just before the 200.
    LinkLayer(room, layer, room->m_LayerIndex.FirstDeeperThan(layer->m_depth));
}

void CLayerManager::RenameLayer(CRoom* room, CLayer* layer, const char* name)
{
    if (!layer) return;
    // Runs while m_pName still holds the old text, so the index can drop the entry under that
    // name.
    if (room) room->m_LayerIndex.NameRemoved(layer, layer->m_pName);
    const char* old = layer->m_pName;
    // Copied before the old text is freed, so a caller may pass the layer's current name.
    layer->m_pName = name ? QXStrDup(name) : nullptr;
    if (room) room->m_LayerIndex.NameAdded(layer);
    // Text inside the wad was not allocated by QXStrDup and is not freed, so elements still
    // pointing at it stay valid.
    if (!old || MemoryInWad(old)) return;
    // Background and tile-map elements share their layer's name text: they take the new one
    // before the old is freed, so none keeps freed text.
    for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
        if (element->m_pName == old) element->m_pName = layer->m_pName;
    QXStrFree(const_cast<char*>(old));
}

void CLayerManager::RemoveLayer(CRoom* room, int32_t id)
{
    CLayer* layer = GetLayerFromID(room, id);
    // Removing an instance element can run a destroy event, and that script may ask to destroy
    // this same layer again; m_deleting turns the nested call away.
    if (!layer || layer->m_deleting || RefusesRemoval(layer)) return;
    layer->m_deleting = true;
    // Takes the first element afresh on each turn instead of keeping a next pointer, since a
    // destroy event may change the list in between. The layer can still be found by id during
    // these events, as it leaves the list and lookup only afterwards.
    while (CLayerElementBase* element = layer->m_elements.m_pFirst)
        RemoveElement(room, layer, element, true);
    UnlinkLayer(room, layer);
    room->m_LayerLookup.DeleteCheckKey(layer->m_id);
    ReturnLayerToPool(layer);
}

int32_t CLayerManager::GetLayerDepth(CRoom* room, int32_t id)
{
    CLayer* layer = GetLayerFromID(room, id);
    // A layer may itself have depth -1, so this result alone does not prove that the layer is
    // missing.
    return layer ? layer->m_depth : -1;
}

CLayer* CLayerManager::GetLayerWithDepth(CRoom* room, int32_t depth, bool dynamicOnly)
{
    if (!room) return nullptr;
    return room->m_LayerIndex.FirstAtDepth(depth, dynamicOnly);
}

int32_t CLayerManager::GetNumLayersInRoom(CRoom* room)
{
    return room ? room->m_Layers.m_Count : 0;
}

CLayer* CLayerManager::GetNthLayerInRoom(CRoom* room, int32_t n)
{
    // Counts from 0 by walking the list, so the cost grows with n; an n at or past the end gives
    // null.
    if (!room || n < 0) return nullptr;
    CLayer* layer = room->m_Layers.m_pFirst;
    for (int32_t i = 0; i < n && layer; ++i)
        layer = layer->m_pNext;
    return layer;
}

void CLayerManager::ChangeLayerDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge)
{
    // An unchanged depth returns early, so the layer also keeps its place among layers of equal
    // depth.
    if (!room || !layer || depth == layer->m_depth) return;
    const bool deeper = depth > layer->m_depth;
    // Only a dynamic layer moving deeper can merge, and not while it is held, because the merge
    // returns it to the pool. After a merge the caller's pointer is no longer valid.
    if (deeper && merge && layer->m_dynamic && !Hold_Refuses(layer, "the layer"))
    {
        // The layers of the new depth all follow this one: the first dynamic one takes its
        // elements.
        if (CLayer* into = room->m_LayerIndex.FirstAtDepth(depth, true))
        {
            UnlinkLayer(room, layer);
            layer->m_depth = depth;
            MergeLayers(room, layer, into);
            return;
        }
    }
    // The neighbours are saved before the unlinking, as they are where the search for the new
    // place starts.
    CLayer* const previous = layer->m_pPrev;
    CLayer* const next = layer->m_pNext;
    UnlinkLayer(room, layer);
    layer->m_depth = depth;
    // Growing: just in front of the first deeper layer (the end when none). Shrinking: just after
    // the last shallower layer (the front when none), so in front of the layers of its new depth.
    // Layers mostly move by a little: the few neighbours on the side it moves to are looked at
    // first, the index only when the place lies further.
    constexpr int32_t kNearby = 8;
    CLayer* before = nullptr;
    if (deeper)
    {
        // With depths 100, 200, 300, moving the 100 to 200 passes the old 200 and stops at 300, so
        // the layer lands behind its equal.
        before = next;
        for (int32_t i = 0; before && before->m_depth <= depth; ++i)
        {
            // Eight neighbours have been passed and the ninth is still not deeper, so the index
            // finds the place. The moving layer is unlinked by now and cannot be found itself.
            if (i == kNearby)
            {
                before = room->m_LayerIndex.FirstDeeperThan(depth);
                break;
            }
            before = before->m_pNext;
        }
    }
    else
    {
        // With depths 100, 200, 300, moving the 300 to 200 passes the old 200 and stops at 100, so
        // the layer lands in front of its equal.
        CLayer* after = previous;
        for (int32_t i = 0; after && after->m_depth >= depth; ++i)
        {
            if (i == kNearby)
            {
                after = room->m_LayerIndex.LastShallowerThan(depth);
                break;
            }
            after = after->m_pPrev;
        }
        before = after ? after->m_pNext : room->m_Layers.m_pFirst;
    }
    // Linked directly instead of through LinkLayer, because the id is still in m_LayerLookup and
    // must not be inserted twice.
    room->m_Layers.InsertBefore(before, layer);
    room->m_LayerIndex.Linked(layer);
}

void CLayerManager::ChangeLayerDepth(CRoom* room, int32_t id, int32_t depth, bool merge)
{
    ChangeLayerDepth(room, GetLayerFromID(room, id), depth, merge);
}

// Needs `from` already unlinked from the room. The elements keep their ids, so the room's element
// lookups stay valid; only the layer they and their instances name changes.
void CLayerManager::MergeLayers(CRoom* room, CLayer* from, CLayer* into)
{
    for (CLayerElementBase* element = from->m_elements.m_pFirst; element; element = element->m_pNext)
    {
        element->m_layer = into;
        if (element->m_type != LAYER_ELEMENT_INSTANCE) continue;
        if (CInstance* instance = static_cast<CLayerInstanceElement*>(element)->m_pInstance)
            instance->m_LayerID = into->m_id;
    }
    LinkedList<CLayerElementBase>& target = into->m_elements;
    LinkedList<CLayerElementBase>& source = from->m_elements;
    if (source.m_pFirst)
    {
        // Joins the whole chain behind the target's last element without relinking each one: a, b
        // and c, d become a, b, c, d with a count of 4.
        source.m_pFirst->m_pPrev = target.m_pLast;
        if (target.m_pLast)
            target.m_pLast->m_pNext = source.m_pFirst;
        else
            target.m_pFirst = source.m_pFirst;
        target.m_pLast = source.m_pLast;
        target.m_Count += source.m_Count;
    }
    // Emptied so that the elements are reachable from one layer only before `from` is destroyed.
    source.m_pFirst = source.m_pLast = nullptr;
    source.m_Count = 0;
    into->m_animatedElements += from->m_animatedElements;
    from->m_animatedElements = 0;
    SortDeactivatedInstances(into);
    // `from` is already out of the list and the index.
    room->m_LayerLookup.DeleteCheckKey(from->m_id);
    ReturnLayerToPool(from);
}

int32_t CLayerManager::AddNewElement(CRoom* room, CLayer* layer, CLayerElementBase* element,
                                     bool buildRuntimeData)
{
    if (!room || !layer || !element) return -1;
    // The id comes first because AddElementToLayer files the element under it.
    element->m_id = NextElementID();
    AddElementToLayer(room, layer, element, false);
    // Runs after the linking, when the element has its layer; an element whose data is already
    // built is left as it is.
    if (buildRuntimeData && !element->m_bRuntimeDataInitialised)
        BuildElementRuntimeData(room, layer, element);
    return element->m_id;
}

int32_t CLayerManager::AddNewElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* element,
                                            bool buildRuntimeData, bool dynamicOnly)
{
    if (!room || !element) return -1;
    CLayer* layer = room->m_LayerIndex.FirstAtDepth(depth, dynamicOnly);
    if (!layer)
    {
        // Only a dynamicOnly request makes a missing layer. Otherwise the element is not added and
        // stays with the caller.
        if (!dynamicOnly) return -1;
        layer = AddDynamicLayer(room, depth);
    }
    return AddNewElement(room, layer, element, buildRuntimeData);
}

void CLayerManager::AddElementToLayer(CRoom* room, CLayer* layer, CLayerElementBase* element, bool atEnd)
{
    LinkElement(layer, element, atEnd);
    room->m_ElementLookup.Insert(element->m_id, element);
    if (element->m_type == LAYER_ELEMENT_INSTANCE)
    {
        // An instance element is filed a second time under its instance id, so m_instanceID must
        // be set before this call.
        auto* holder = static_cast<CLayerInstanceElement*>(element);
        room->m_InstanceElementLookup.Insert(holder->m_instanceID, holder);
    }
}

void CLayerManager::LinkElement(CLayer* layer, CLayerElementBase* element, bool atEnd)
{
    LinkedList<CLayerElementBase>& elements = layer->m_elements;
    if (atEnd)
    {
        elements.PushBack(element);
    }
    else if (element->m_type == LAYER_ELEMENT_INSTANCE)
    {
        elements.PushFront(element);
    }
    else
    {
        // Skips the active instances at the front, so a sprite added to instance, instance,
        // background goes between the second instance and the background. It stays null when the
        // list does not begin with an active instance.
        CLayerElementBase* after = nullptr;
        for (CLayerElementBase* at = elements.m_pFirst; at && IsLiveActiveInstanceElement(at);
             at = at->m_pNext)
            after = at;
        elements.InsertAfter(after, element);
    }
    element->m_layer = layer;
    if (IsAnimatedElement(element)) ++layer->m_animatedElements;
}

void CLayerManager::UnlinkElement(CLayer* layer, CLayerElementBase* element)
{
    layer->m_elements.Unlink(element);
    if (IsAnimatedElement(element)) --layer->m_animatedElements;
}

void CLayerManager::RemoveElement(CRoom* room, CLayer* layer, CLayerElementBase* element,
                                  bool destroyInstance)
{
    if (!layer || !element || Hold_Refuses(element, "the layer element")) return;
    room->m_ElementLookup.DeleteCheckKey(element->m_id);
    // The room remembers the last element it looked up; without this reset the pointer would
    // outlive the element.
    if (room->m_pLastElementLookedUp == element) room->m_pLastElementLookedUp = nullptr;
    CleanElementRuntimeData(room, element);
    // Done while the element still exists, since the key is read from it and ReleaseElement gives
    // it back to its pool.
    if (element->m_type == LAYER_ELEMENT_INSTANCE)
        room->m_InstanceElementLookup.DeleteCheckKey(
            static_cast<CLayerInstanceElement*>(element)->m_instanceID);
    ReleaseElement(room, element, destroyInstance);
}

void CLayerManager::ReleaseElement(CRoom* room, CLayerElementBase* element, bool destroyInstance)
{
    (void)room;
    CLayer* layer = element->m_layer;
    switch (element->m_type)
    {
    case LAYER_ELEMENT_BACKGROUND:
    {
        auto* background = static_cast<CLayerBackgroundElement*>(element);
        delete background->m_pBackground;
        background->m_pBackground = nullptr;
        break;
    }
    case LAYER_ELEMENT_INSTANCE:
    {
        auto* holder = static_cast<CLayerInstanceElement*>(element);
        if (CInstance* instance = holder->m_pInstance)
        {
            instance->m_InstFlags &= ~INSTANCE_ON_LAYER;
            instance->m_LayerID = -1;
        }
        // Unlinked straight from the list because instance elements are not counted in
        // m_animatedElements.
        layer->m_elements.Unlink(element);
        // Copied out because the holder is back in its pool by the time the instance is destroyed.
        const int32_t id = holder->m_instanceID;
        ReturnElementToPool(element);
        // The instance leaves the layer before its destroy event runs.
        if (destroyInstance && id != kLayerNoInstanceId) DoDestroy(CInstance::Find(id), true);
        // Leaves here because the shared ending below would unlink and return the element a second
        // time.
        return;
    }
    case LAYER_ELEMENT_OLD_TILEMAP:
    {
        auto* block = static_cast<CLayerOldTilemapElement*>(element);
        MemoryManager::Free(block->m_pTiles);
        block->m_pTiles = nullptr;
        ReturnSlabs(block->m_slabs);
        break;
    }
    case LAYER_ELEMENT_TILEMAP:
    {
        auto* map = static_cast<CLayerTilemapElement*>(element);
        // Tiles that lie in the wad were not allocated for this element, so only other tile memory
        // is freed.
        if (map->m_pTiles && !MemoryInWad(map->m_pTiles)) MemoryManager::Free(map->m_pTiles);
        map->m_pTiles = nullptr;
        break;
    }
    default:
        break;
    }
    UnlinkElement(layer, element);
    ReturnElementToPool(element);
}

void CLayerManager::RemoveElement(CRoom* room, int32_t id, bool removeEmptyDynamicLayer, bool destroyInstance)
{
    if (!room) return;
    CLayerElementBase* element = GetElementFromID(room, id);
    if (!element) return;
    // Read before the removal, after which the element can no longer be asked for its layer.
    CLayer* layer = element->m_layer;
    RemoveElement(room, layer, element, destroyInstance);
    if (removeEmptyDynamicLayer && layer && layer->m_dynamic && layer->m_elements.m_Count == 0)
        RemoveLayer(room, layer->m_id);
}

// The element keeps its id and runtime data. Moving to the layer it is already on does nothing, so
// its place in the list is kept.
void CLayerManager::MoveElement(CRoom* room, CLayerElementBase* element, CLayer* layer)
{
    if (!room || !element || !layer || element->m_layer == layer) return;
    // Lowers the old layer's animated count; LinkElement raises the new layer's when the element
    // is added there.
    if (element->m_layer) UnlinkElement(element->m_layer, element);
    if (element->m_type == LAYER_ELEMENT_INSTANCE)
        if (CInstance* instance = static_cast<CLayerInstanceElement*>(element)->m_pInstance)
        {
            instance->m_LayerID = layer->m_id;
            instance->m_InstFlags |= INSTANCE_ON_LAYER;
        }
    AddElementToLayer(room, layer, element, false);
    if (element->m_type == LAYER_ELEMENT_INSTANCE)
        UpdateInstanceActivation(room, static_cast<CLayerInstanceElement*>(element)->m_pInstance);
}
