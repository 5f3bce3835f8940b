#pragma once
// A world for cameras and views: an object world with one object type (index 0) and a running
// 1000 × 800 room, the newer data layout, no cameras and an empty window view table. Torn down
// with every camera destroyed.
#include <gtest/gtest.h>

#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Object/Object_Lists.h"
#include "support/ObjectFile.h"

class CameraWorld : public ObjectFileWorld
{
protected:
    void SetUp() override
    {
        ObjectFileWorld::SetUp();
        ASSERT_TRUE(LoadObjects({Obj("oTarget")}));
        Create_Object_Lists();
        g_isTarn = true;
        Run_Room->m_width = 1000;
        Run_Room->m_height = 800;
        g_CM.Clean();
        g_DefaultCameraID = -1;
        GR_View_Undefine_All();
    }
    void TearDown() override
    {
        g_CM.Clean();
        g_DefaultCameraID = -1;
        GR_View_Undefine_All();
        g_isTarn = false;
        ObjectFileWorld::TearDown();
    }

    // A flat camera showing (x, y, w, h) of the room at `angle` degrees.
    static CCamera* Camera(float x, float y, float w, float h, float angle = 0)
    {
        CCamera* camera = g_CM.CreateCamera();
        camera->m_viewX = x;
        camera->m_viewY = y;
        camera->m_viewWidth = w;
        camera->m_viewHeight = h;
        camera->m_viewAngle = angle;
        camera->BuildView();
        return camera;
    }
};
