#pragma once
// A world for run-time sprites and backgrounds: fresh save area and bundle, the debug console
// captured, the asynchronous container hooks installed, and the sprite, background and texture
// tables emptied afterwards. Image files are made by the libraries' own encoders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Run/Run_Events.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "support/CaptureConsole.h"
#include "support/FileAreaTest.h"
#include "support/ImageFixtures.h"
#include "support/ScopedOverride.h"

// width × height pixels, pixel (x, y) = colour(x, y) as 0xAABBGGRR.
template <typename Colour> std::vector<uint32_t> Pixels(int width, int height, Colour colour)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(colour(x, y));
    return out;
}

inline std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class RuntimeWorld : public FileAreaTest
{
protected:
    void SetUp() override
    {
        FileAreaTest::SetUp();
        m_savedConsole = dbg_csol;
        dbg_csol = &m_console;
        Run_InstallAsyncHooks();
        g_HttpClientHooks = {[](const HttpClientRequest& request) { Started().push_back(request.id); },
                             [](int32_t) {}};
        Started().clear();
    }
    void TearDown() override
    {
        HttpRequests_FreeAll();
        Sprite_Init();
        Background_Init();
        GR_Texture_Init();
        dbg_csol = m_savedConsole;
        FileAreaTest::TearDown();
    }

    // A PNG of width × height in the save area (or the bundle).
    template <typename Colour>
    void WritePng(const std::string& name, int width, int height, Colour colour, bool bundle = false)
    {
        (bundle ? m_bundle : m_save)
            .WriteFile(name, Text(fixture::PngRGBA(width, height, Pixels(width, height, colour))));
    }

    // The request the last URL add started, completed with `status` and `bytes`; its completion
    // is run as the asynchronous phase would. Returns the event subtype; the map lands in m_map.
    int32_t Complete(int32_t status, const std::string& bytes)
    {
        EXPECT_FALSE(Started().empty());
        const int32_t id = Started().back();
        httpResult(bytes.data(), status, "", id, int32_t(bytes.size()), nullptr);
        for (HTTP_REQ_CONTEXT* request = g_pHttpHead; request; request = request->m_pNext)
            if (request->m_id == id) return request->m_pCompletion(request, request->m_pUserData, &m_map);
        ADD_FAILURE() << "no request " << id;
        return -1;
    }

    // A value of m_map as text ("<none>" when absent).
    std::string MapValue(const char* key)
    {
        CDS_Map* map = GetDsMap(m_map);
        RValue name{};
        QXCreateString(&name, key);
        const auto* found = map ? map->Find(&name) : nullptr;
        FREE_RValue(&name);
        if (!found) return "<none>";
        if (KIND_RValue(&found->m_value) == VALUE_STRING) return RValue_Text(&found->m_value);
        return std::to_string(int64_t(found->m_value.val));
    }

    static std::vector<int32_t>& Started()
    {
        static std::vector<int32_t> ids;
        return ids;
    }

    CaptureConsole m_console;
    tagIConsole* m_savedConsole = nullptr;
    ScopedOverride<HttpClientHooks> m_client{g_HttpClientHooks};
    int32_t m_map = -1;
};
