#pragma once
// Helpers for the container tests: a small stand-in for the map and list handle tables (what
// the clears of marked values reach), values and texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Code/ValueTestSupport.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"
#include "support/ScopedOverride.h"

// Handle tables of maps and lists installed as the container hooks for the life of the object.
// The lock hook counts how deep the container lock is held.
struct FakeTables
{
    static inline std::vector<CDS_Map*> maps;
    static inline std::vector<CDS_List*> lists;
    static inline int lockDepth = 0;
    static inline int deepestLock = 0;
    ScopedOverride<DS_TableHooks> m_hooks{g_DSTableHooks};

    FakeTables()
    {
        maps.clear();
        lists.clear();
        lockDepth = deepestLock = 0;
        g_DSTableHooks = DS_TableHooks{
            [] { deepestLock = std::max(deepestLock, ++lockDepth); },
            [] { --lockDepth; },
            [](int32_t h) { return h >= 0 && h < int32_t(maps.size()) ? maps[size_t(h)] : nullptr; },
            [](int32_t h) { return h >= 0 && h < int32_t(lists.size()) ? lists[size_t(h)] : nullptr; },
            [](int32_t h) { maps[size_t(h)] = nullptr; },
            [](int32_t h) { lists[size_t(h)] = nullptr; },
            [](CDS_Map* m)
            {
                maps.push_back(m);
                return int32_t(maps.size()) - 1;
            },
            [](CDS_List* l)
            {
                lists.push_back(l);
                return int32_t(lists.size()) - 1;
            },
            [](int32_t) -> CDS_Grid* { return nullptr; },
            nullptr,
            nullptr,
            nullptr,
            nullptr,
        };
    }
    ~FakeTables()
    {
        for (CDS_Map*& map : maps)
            if (map) DestroyMap(int32_t(&map - maps.data()));
        for (CDS_List*& list : lists)
            if (list) DestroyList(int32_t(&list - lists.data()));
    }

    static int32_t NewMap()
    {
        maps.push_back(new CDS_Map());
        return int32_t(maps.size()) - 1;
    }
    static int32_t NewList()
    {
        lists.push_back(new CDS_List());
        return int32_t(lists.size()) - 1;
    }
    // As the destroy built-ins do: the slot is emptied, then the container deleted.
    static void DestroyMap(int32_t h)
    {
        CDS_Map* map = maps[size_t(h)];
        maps[size_t(h)] = nullptr;
        delete map;
    }
    static void DestroyList(int32_t h)
    {
        CDS_List* list = lists[size_t(h)];
        lists[size_t(h)] = nullptr;
        delete list;
    }
};

// A container text as a std::string, the heap text freed.
inline std::string Taken(char* text)
{
    std::string result = text ? text : "";
    MemoryManager::Free(text);
    return result;
}

// A real with enough digits to tell near-equal values apart.
inline std::string RealText(double real)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.12g", real);
    return text;
}

// The text of a string value, the digits of a real, or "<kind n>" for other kinds.
inline std::string Shown(const RValue* value)
{
    if (!value) return "<null>";
    if (KIND_RValue(value) == VALUE_STRING) return RValue_Text(value) ? RValue_Text(value) : "";
    if (KIND_RValue(value) == VALUE_REAL) return RealText(value->val);
    return "<kind " + std::to_string(KIND_RValue(value)) + ">";
}
