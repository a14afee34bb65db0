// The speaker made audible: a square wave that follows the tone the emulated speaker sounds
// (Machine::timer.tone_hz), through SDL2 audio.  The SDL2 module is loaded and the device
// opened the first time the speaker sounds; without the module, SDL2 or an audio device
// everything stays silent.
#pragma once
#include <memory>

#include "platform/machine.h"

namespace basic {

class SpeakerAudio {
public:
    explicit SpeakerAudio(Machine& machine);
    ~SpeakerAudio();
    SpeakerAudio(const SpeakerAudio&) = delete;
    SpeakerAudio& operator=(const SpeakerAudio&) = delete;

    struct Device;

private:
    std::unique_ptr<Device> device_;
};

} // namespace basic
