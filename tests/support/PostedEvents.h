#pragma once
// The asynchronous events the engine posted (CreateAsynEventWithDSMap), taken off the request
// list with their maps read as texts. The run module's container hooks must be installed
// (Run_InstallAsyncHooks).
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Files/Buffer/BufferTable.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"

using MapTexts = std::map<std::string, std::string>;

// One asynchronous event the engine posted: its subtype, its map's entries as texts (reals as
// "%g", integers in full), for each entry marked as a list the entries of the maps it holds, and
// the bytes of the buffer that travels with it (up to its used size).
struct PostedEvent
{
    int32_t subtype = 0;
    MapTexts values;
    std::map<std::string, std::vector<MapTexts>> lists;
    std::vector<uint8_t> bytes;
    bool hasBuffer = false;
};

inline std::string ValueText(const RValue& value)
{
    switch (KIND_RValue(&value))
    {
    case VALUE_STRING:
        return RValue_Text(&value);
    case VALUE_INT32:
        return std::to_string(value.v32);
    case VALUE_INT64:
        return std::to_string(value.v64);
    default:
        char real[32];
        std::snprintf(real, sizeof real, "%g", value.val);
        return real;
    }
}

inline MapTexts MapEntries(int32_t index)
{
    MapTexts out;
    const CDS_Map* map = GetDsMap(index);
    if (!map) return out;
    for (const MapNode* node = map->m_pFirst; node; node = node->m_pNext)
        out[RValue_Text(&node->m_store.m_key)] = ValueText(node->m_store.m_value);
    return out;
}

// The entries of the maps held by each list the map at `index` holds, by key.
inline std::map<std::string, std::vector<MapTexts>> MapLists(int32_t index)
{
    std::map<std::string, std::vector<MapTexts>> out;
    const CDS_Map* map = GetDsMap(index);
    if (!map) return out;
    for (const MapNode* node = map->m_pFirst; node; node = node->m_pNext)
    {
        const RValue& value = node->m_store.m_value;
        if (!(value.kind & KIND_MARK_DS_LIST)) continue;
        std::vector<MapTexts>& maps = out[RValue_Text(&node->m_store.m_key)];
        CDS_List* list = DS_Handles::Lookup(thelists, listnumb, int32_t(value.val));
        for (int32_t i = 0; list && i < list->Size(); ++i)
            maps.push_back(MapEntries(int32_t(list->GetValue(i)->val)));
    }
    return out;
}

// Takes every event posted so far off the request list, in the order posted; their maps and
// buffers are freed.
inline std::vector<PostedEvent> TakeEvents()
{
    std::vector<PostedEvent> events;
    for (const HTTP_REQ_CONTEXT* request = g_pHttpHead; request; request = request->m_pNext)
    {
        if (request->m_pCompletion != PB_DSMap) continue;
        const auto* posted = static_cast<const AsyncMapEvent*>(request->m_pUserData);
        PostedEvent event;
        event.subtype = posted->subtype;
        event.values = MapEntries(posted->map);
        event.lists = MapLists(posted->map);
        if (const IBuffer* buffer = posted->buffer >= 0 ? GetIBuffer(posted->buffer) : nullptr)
        {
            event.hasBuffer = true;
            event.bytes.assign(buffer->GetData(), buffer->GetData() + buffer->GetUsedSize());
        }
        events.push_back(std::move(event));
    }
    HttpRequests_FreeAll();
    return events;
}

// One completed request as the asynchronous phase delivers it: the subtype its completion
// returned and its map's entries.
struct Delivered
{
    int32_t subtype;
    std::map<std::string, std::string> values;
};

// What the asynchronous phase does with the completed records on the request list: each is
// unlinked, completed (its map read and destroyed) and freed, in list order, the walk starting
// again after each (a completion may complete another).
inline std::vector<Delivered> DeliverCompleted()
{
    std::vector<Delivered> delivered;
    for (HTTP_REQ_CONTEXT** link = &g_pHttpHead; *link;)
    {
        HTTP_REQ_CONTEXT* request = *link;
        if (request->m_state != HTTP_STATE_COMPLETE || !request->m_pCompletion)
        {
            link = &request->m_pNext;
            continue;
        }
        *link = request->m_pNext;
        int32_t map = -1;
        const int32_t subtype = request->m_pCompletion(request, request->m_pUserData, &map);
        delivered.push_back({subtype, MapEntries(map)});
        if (map >= 0) g_AsyncContainerHooks.destroyMap(map);
        delete request;
        link = &g_pHttpHead;
    }
    return delivered;
}
