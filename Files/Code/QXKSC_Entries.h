#pragma once
// The direct entries of compiled code: the built-ins the game's compiled code calls by name,
// without the argument readers of their rows, each as the built-in of its name unless its comment
// says otherwise. The families define them; they are declared here, in the compiled-code
// interface (QXKSC.h includes this header), so that compiled code reaches them without including
// a family, and each family's header includes this one. Main thread only, inside a compiled
// function's frame.
#include <cstdint>

class CInstance;
struct QXRValue;
struct RValue;

// Actions (Function_Action.cpp), each as the action of its name.
void QXKSC_action_set_relative(bool relative);
// `directions`: nine characters, '1' marking the directions to choose from (bottom row of the
// pad first); anything else raises "Wrong argument to action_move()." and changes nothing.
void QXKSC_action_move(CInstance* self, const char* directions, float speed);
void QXKSC_action_set_gravity(CInstance* self, float direction, float amount);
void QXKSC_action_move_point(CInstance* self, float x, float y, float speed);
void QXKSC_action_reverse_xdir(CInstance* self);
void QXKSC_action_reverse_ydir(CInstance* self);
void QXKSC_action_path(CInstance* self, int32_t path, float speed, int32_t endAction, bool absolute);
// One linear step towards (x, y) (the instance's position added when relative), avoiding every
// instance (`stopAtAll`) or only solid ones; whether it arrived is not reported.
void QXKSC_action_linear_step(CInstance* self, float x, float y, float stepsize, bool stopAtAll);

// A missing object raises "Creating instance for non-existing object: %d" (even without a room);
// the new instance's Pre Create and Create events run before the call returns.
void QXKSC_action_create_object(CInstance* self, int32_t object, float x, float y);
void QXKSC_action_create_object_motion(CInstance* self, int32_t object, float x, float y, float speed,
                                       float direction);
void QXKSC_action_change_object(CInstance* self, int32_t object, bool performEvents);
void QXKSC_action_kill_object(CInstance* self);
void QXKSC_action_sound(int32_t sound, bool loop);
void QXKSC_action_end_sound(int32_t sound);
void QXKSC_action_next_room();
void QXKSC_action_set_alarm(CInstance* self, int32_t steps, int32_t alarm);
void QXKSC_action_end_game();
void QXKSC_action_restart_game();

// The truth values of action_if_number and action_if_variable (comparison codes: 1 less, 2
// greater, for variables 3 at most and 4 at least, any other code equal).
bool QXKSC_action_if_number(int32_t object, double number, int32_t comparison);
bool QXKSC_action_if_variable(const RValue& a, const RValue& b, int32_t comparison);

// 2 full screen, 1 windowed, any other kind the opposite of the current state.
void QXKSC_action_fullscreen(int32_t kind);

// Containers (Function_Data_Structures*.cpp).
// A new grid of that size (negative sizes count as 0); its handle.
int32_t QXKSC_ds_grid_create(int32_t width, int32_t height);
// Cell store and read. While g_DebugMode is set they check as "ds_grid_set" and "ds_grid_get"
// do (a bad handle raises, a cell outside prints a line on the debug console); otherwise they
// test silently: a bad handle or cell stores nothing, or reads undefined.
void QXKSC_ds_grid_set(int32_t grid, int32_t x, int32_t y, const RValue& value);
RValue& QXKSC_ds_grid_get(RValue& result, int32_t grid, int32_t x, int32_t y);
// Adds the pair as "ds_map_add" does, under the container lock: true when added, false when the
// key was present. A bad handle raises "Data structure with index %d, does not exist".
bool QXKSC_ds_map_add(int32_t map, const RValue& key, const RValue& value);
// A new stack; its handle.
int32_t QXKSC_ds_stack_create();
// args[0] is the stack handle; args[1..argc - 1] are pushed in order. Fewer than 2 arguments
// or a bad handle raise "Data structure with index does not exist.".
void QXKSC_ds_stack_push(int32_t argc, RValue** args);
// The popped value's slot (valid until the stack next changes), or a shared undefined value
// when the stack is empty. A bad handle raises.
RValue* QXKSC_ds_stack_pop(int32_t stack);

// Instances, motion, rooms and the game (Function_Game*.cpp), each as the built-in of its name.
// The new instance's id, or -1 (no room, or an object that does not exist, which raises).
int32_t QXKSC_instance_create(float x, float y, int32_t object);
// args: [target [, run the Destroy event]], read with INT32_RValue and BOOL_RValue.
void QXKSC_instance_destroy(CInstance* self, CInstance* other, int argc, QXRValue** args);
bool QXKSC_instance_exists(CInstance* self, CInstance* other, int32_t target);
int32_t QXKSC_instance_number(CInstance* self, CInstance* other, int32_t target);
void QXKSC_instance_change(CInstance* self, int32_t object, bool performEvents);
void QXKSC_instance_activate_object(CInstance* self, CInstance* other, int32_t target);
// True when a live entry of the pending activation list is of the object or a descendant.
bool QXKSC_instance_waiting_for_activation(int32_t object);
bool QXKSC_place_free(CInstance* self, float x, float y);
bool QXKSC_position_meeting(CInstance* self, CInstance* other, float x, float y, int32_t object);
void QXKSC_motion_set(CInstance* self, float direction, float speed);
void QXKSC_move_snap(CInstance* self, float hsnap, float vsnap);
void QXKSC_room_goto_previous();
void QXKSC_room_goto_next();
void QXKSC_room_restart();
void QXKSC_game_restart();
// args[0], when argc > 0, is the process return code.
void QXKSC_game_end(int argc, QXRValue** args);

// Drawing: sprites, colours, text, surfaces, the caption (Function_Graphics*.cpp).
// Sprites. A missing sprite raises "Unable to render sprite <index>\n" (draw_self's text for
// QXKSC_draw_self). A negative frame takes self's image index, truncated, when self is an
// instance, else 0.
void QXKSC_draw_self(CInstance* self);
void QXKSC_draw_sprite(CInstance* self, int sprite, int frame, float x, float y);
void QXKSC_draw_sprite_ext(CInstance* self, int sprite, int frame, float x, float y, float xscale,
                           float yscale, float angle, int colour, float alpha);
// No sprite-kind messages: vector and skeleton sprites draw nothing here.
void QXKSC_draw_sprite_part(CInstance* self, int sprite, int frame, float left, float top, float width,
                            float height, float x, float y);

// Colours. red + green × 256 + blue × 65536 modulo 2^32, read as a signed 32-bit number.
int QXKSC_make_color_rgb(int red, int green, int blue);
int QXKSC_color_get_red(long long colour);
int QXKSC_color_get_green(long long colour);
int QXKSC_color_get_blue(long long colour);
void QXKSC_draw_set_blend_mode(int mode);

// Text. A null text draws nothing; the text is copied before the layout sees it.
void QXKSC_draw_set_font(int font);
void QXKSC_draw_set_halign(int halign);
void QXKSC_draw_set_valign(int valign);
void QXKSC_draw_text(float x, float y, const char* text);
void QXKSC_draw_text_transformed(float x, float y, const char* text, float xscale, float yscale, float angle);
void QXKSC_draw_text_color(float x, float y, const char* text, int colour1, int colour2, int colour3,
                           int colour4, float alpha);
void QXKSC_draw_text_transformed_color(float x, float y, const char* text, float xscale, float yscale,
                                       float angle, int colour1, int colour2, int colour3, int colour4,
                                       float alpha);
void QXKSC_draw_text_ext_color(float x, float y, const char* text, int sep, int w, int colour1, int colour2,
                               int colour3, int colour4, float alpha);
void QXKSC_draw_text_ext_transformed_color(float x, float y, const char* text, int sep, int w, float xscale,
                                           float yscale, float angle, int colour1, int colour2, int colour3,
                                           int colour4, float alpha);

// Surfaces. Makes `surface` colour target 0 (pushing the surface stack); true when set. An id
// without a surface raises "Trying to set a surface target that does not exist.".
bool QXKSC_surface_set_target(int32_t surface);

// The window's caption: a copy is kept (null keeps the empty text) and shown as the window's
// title, without the enclosing double quotes of a caption that begins with one.
void QXKSC_window_set_caption(const char* caption);

// Keyboard (Function_Interaction.cpp).
// The key test of keyboard_check for compiled code: 0 true when none of the codes 0-255 is held,
// 1 true when any is, 2-255 that key, anything else false.
bool QXKSC_keyboard_check(int32_t key);
// Runs keyboard_check_direct's routine, which is empty here: always false.
bool QXKSC_keyboard_check_direct(int32_t key);

// Resources (Function_Resource*.cpp).
// Compiled code's direct entry for "sprite_set_cache_size": this platform keeps no sprite caches,
// so it does nothing.
void QXKSC_sprite_set_cache_size(int32_t sprite, int32_t size);

// Shaders (Function_Shader.cpp), as the built-ins of the same names.
void QXKSC_shader_set(int32_t index);
void QXKSC_shader_reset();
void QXKSC_shader_set_uniform_i(int argc, QXRValue** args);
void QXKSC_shader_set_uniform_f(int argc, QXRValue** args);

// Legacy sounds (Function_Sound.cpp).
// Compiled game code's legacy play and stop: as "sound_play" and "sound_stop" (same gate; a
// missing sound raises "Sound does not exist.").
void QXKSC_sound_play(int32_t index);
void QXKSC_sound_stop(int32_t index);

// Vertex buffers (VertexBuffers.cpp): begin and end as the checking built-ins; the writers as the fast ones
// (an index naming no building record does nothing).
void QXKSC_vertex_begin(int32_t buffer, int32_t format);
void QXKSC_vertex_end(int32_t buffer);
void QXKSC_vertex_position(int32_t buffer, float x, float y);
void QXKSC_vertex_position_3d(int32_t buffer, float x, float y, float z);
void QXKSC_vertex_colour(int32_t buffer, int32_t colour, float alpha);
void QXKSC_vertex_argb(int32_t buffer, uint32_t argb);
void QXKSC_vertex_texcoord(int32_t buffer, float u, float v);
void QXKSC_vertex_normal(int32_t buffer, float x, float y, float z);
void QXKSC_vertex_float1(int32_t buffer, float f1);
void QXKSC_vertex_float2(int32_t buffer, float f1, float f2);
void QXKSC_vertex_float3(int32_t buffer, float f1, float f2, float f3);
void QXKSC_vertex_float4(int32_t buffer, float f1, float f2, float f3, float f4);
void QXKSC_vertex_ubyte4(int32_t buffer, int32_t a, int32_t b, int32_t c, int32_t d);

// Draw colour and shapes (Graphics_Draw.cpp). Colours are script colours drawn with the draw
// alpha; outline true draws the outline.
void QXKSC_draw_set_colour(uint32_t colour);
void QXKSC_draw_set_alpha(float alpha);
void QXKSC_draw_point(float x, float y);
void QXKSC_draw_point_ext(float x, float y, uint32_t colour);
// Filled rectangles include their far edge (the box widens by one pixel).
void QXKSC_draw_rectangle(float x1, float y1, float x2, float y2, bool outline);

// Surface targets and drawing (Graphics_Surface.cpp).
// Sets colour target `index` (0..3) to surface `id`; target 0 pushes the stack.
bool QXKSC_surface_set_target_ext(int32_t index, int32_t id);
// Undoes the last set of target 0.
bool QXKSC_surface_reset_target();
int32_t QXKSC_surface_get_target();
int32_t QXKSC_surface_get_target_ext(int32_t index);
// Raises "Trying to use non-existing surface." for an id without a surface.
void QXKSC_draw_surface_part_ext(int32_t id, float left, float top, float width, float height, float x,
                                 float y, float xscale, float yscale, uint32_t colour, float alpha);
