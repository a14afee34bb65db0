// The module's functions, gathered into its table by module.cpp.
#pragma once
#include "hosts/sdl_module.h"

namespace basic::sdl {

// Declares the plain functions behind the module's table, in three groups: video start-up, one
// window with its events and frames, and sound. Video starts before a window is created, and each
// created window or opened audio device goes back to its matching destroy or close function.
int video_start(const char** driver, char* error, size_t error_size);
void video_stop();
int desktop_size(int* width, int* height);
SdlWindow* window_create(const char* title, int width, int height, int min_width, int min_height,
                         char* error, size_t error_size);
void window_destroy(SdlWindow* window);
int window_next_event(SdlWindow* window, int wait_ms, SdlWindowEvent* event);
void window_present(SdlWindow* window, const uint32_t* pixels, int width, int height, int scale_x,
                    int scale_y, uint32_t border);
void window_hide(SdlWindow* window);

SdlAudio* audio_open(int rate, int buffer_samples, SdlAudioRender render, void* user,
                     int* got_rate);
void audio_close(SdlAudio* audio);

}  // namespace basic::sdl
