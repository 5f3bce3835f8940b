#pragma once
// What the game's controller, spawner and clock say the same way: instances made on a layer, the
// view of the room's camera 0, and points drawn from the random generator. Each is a few calls
// through the runtime's gates, as the compiled events spell them out; main thread, inside a
// compiled function's frame.
#include "Game/Support/GameCode.h"

// instance_create_layer(x, y, layer, object): the new instance's id as a real (its create event
// has run inside the call and may have destroyed it again). `layer` is a name or a layer id.
inline QXRValue CreateOnLayer(CInstance* self, CInstance* other, double x, double y, const QXRValue& layer,
                              int32_t object)
{
    QXRValue px(x), py(y), kind(object), made;
    Builtin(self, other, made, g_FUNC_instance_create_layer,
            {&px, &py, const_cast<QXRValue*>(&layer), &kind});
    return made;
}
inline QXRValue CreateOnLayer(CInstance* self, CInstance* other, double x, double y, const char* layer,
                              int32_t object)
{
    QXRValue name;
    name = layer;
    return CreateOnLayer(self, other, x, y, name, object);
}

// view_camera[0]: the camera of the running room's view 0.
inline QXRValue ViewCamera(CInstance* self)
{
    return BuiltinVar(self, g_VAR_view_camera, 0);
}

// camera_get_view_x / _y / _width / _height (`fn`) of view_camera[0], read anew at each call.
inline double ViewOf(CInstance* self, CInstance* other, const BuiltinFunctionRef& fn)
{
    QXRValue camera = ViewCamera(self), value;
    Builtin(self, other, value, fn, {&camera});
    return Real(value);
}

// The view rectangle of view_camera[0]: left, top, right (left + width), bottom (top + height).
struct ViewRect
{
    double left, top, right, bottom;
};
inline ViewRect ViewRectangle(CInstance* self, CInstance* other)
{
    const double left = ViewOf(self, other, g_FUNC_camera_get_view_x);
    const double top = ViewOf(self, other, g_FUNC_camera_get_view_y);
    return {left, top, left + ViewOf(self, other, g_FUNC_camera_get_view_width),
            top + ViewOf(self, other, g_FUNC_camera_get_view_height)};
}

// point_in_rectangle(px, py, left, top, right, bottom): edges included.
inline bool InRect(CInstance* self, CInstance* other, const QXRValue& px, const QXRValue& py,
                   const ViewRect& rect)
{
    QXRValue left(rect.left), top(rect.top), right(rect.right), bottom(rect.bottom), inside;
    Builtin(self, other, inside, g_FUNC_point_in_rectangle,
            {const_cast<QXRValue*>(&px), const_cast<QXRValue*>(&py), &left, &top, &right, &bottom});
    return IsSet(inside);
}
// The same for the position of the instance `target` (an id), when it still exists.
inline bool StandsInRect(CInstance* self, CInstance* other, const QXRValue& target, const ViewRect& rect)
{
    const int32_t id = INT32_RValue(&target);
    if (!QXKSC_instance_exists(self, other, id)) return false;
    return InRect(self, other, ObjectVar(id, g_VAR_x), ObjectVar(id, g_VAR_y), rect);
}

// instance_number(object): the live instances of the kind (pending activations count).
inline double CountOf(CInstance* self, CInstance* other, int32_t object)
{
    QXRValue kind(object), count;
    Builtin(self, other, count, g_FUNC_instance_number, {&kind});
    return Real(count);
}

// ceil(value) through its row.
inline double Ceil(CInstance* self, CInstance* other, double value)
{
    QXRValue v(value), result;
    Builtin(self, other, result, g_FUNC_ceil, {&v});
    return Real(result);
}

// mouse == clamp(mouse, low, high) on one axis of self's box: the mouse inside, edges included.
inline bool MouseInsideOnAxis(CInstance* self, CInstance* other, const VariableRef& mouse,
                              const VariableRef& low, const VariableRef& high)
{
    QXRValue at = BuiltinVar(self, mouse), from = BuiltinVar(self, low), to = BuiltinVar(self, high), held;
    Builtin(self, other, held, g_FUNC_clamp, {&at, &from, &to});
    return at == Real(held);
}
// The mouse (room coordinates of view 0) lies in self's bounding box, edges included.
inline bool MouseOnSelf(CInstance* self, CInstance* other)
{
    return MouseInsideOnAxis(self, other, g_VAR_mouse_x, g_VAR_bbox_left, g_VAR_bbox_right) &&
           MouseInsideOnAxis(self, other, g_VAR_mouse_y, g_VAR_bbox_top, g_VAR_bbox_bottom);
}
