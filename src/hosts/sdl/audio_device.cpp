// The audio device: mono 16-bit samples that the executable's speaker renders, played on
// SDL's default output.
#include <SDL.h>

#include "hosts/sdl/devices.h"

// Opens SDL's default output and plays samples pulled from the caller's render function.
// audio_open allocates the state that SDL hands back to fill_stream on its audio thread, and
// audio_close ends the callbacks before freeing it. The `user` pointer stays the caller's and must
// outlive the device.
struct basic::SdlAudio {
    SDL_AudioDeviceID id = 0;
    SdlAudioRender render = nullptr;
    void* user = nullptr;
};

namespace basic::sdl {

namespace {

void fill_stream(void* self, Uint8* stream, int bytes) {
    auto* a = static_cast<SdlAudio*>(self);
    // SDL counts bytes, the renderer samples: 2048 bytes ask for 1024.
    a->render(a->user, reinterpret_cast<int16_t*>(stream),
              bytes / static_cast<int>(sizeof(int16_t)));
}

}  // namespace

SdlAudio* audio_open(int rate, int buffer_samples, SdlAudioRender render, void* user,
                     int* got_rate) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    auto* a = new SdlAudio{0, render, user};
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(buffer_samples);
    want.callback = fill_stream;
    want.userdata = a;
    SDL_AudioSpec got{};
    // Allowing no format changes makes SDL convert for the hardware, so the callback keeps getting
    // mono 16-bit buffers.
    a->id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (a->id == 0) {
        delete a;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    *got_rate = got.freq > 0 ? got.freq : rate;
    // Devices open paused; callbacks begin here, after `id` and the rate are stored.
    SDL_PauseAudioDevice(a->id, 0);
    return a;
}

void audio_close(SdlAudio* a) {
    SDL_CloseAudioDevice(a->id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    delete a;
}

}  // namespace basic::sdl
