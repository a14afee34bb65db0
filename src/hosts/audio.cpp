// The speaker's sound: a watcher thread loads the SDL2 module and opens the audio device when
// the speaker first sounds; the device's callback then renders the speaker's square wave
// sample by sample.
#include "hosts/audio.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "hosts/sdl_module.h"

namespace basic {

namespace {

constexpr int sample_rate = 44100;
constexpr int buffer_samples = 512;
constexpr int16_t amplitude = 2500;
// The paper cone does not follow faster than this; the queue's rests (divisor 2) lie above.
constexpr uint32_t highest_audible_hz = 15000;
constexpr auto watch_interval = std::chrono::milliseconds(10);

// Audio back ends report their probing on standard error, which would scribble over a
// full-screen terminal: it is pointed at /dev/null while the device opens.
class QuietStandardError {
public:
    QuietStandardError() : saved_(dup(STDERR_FILENO)) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_;
};

} // namespace

struct SpeakerAudio::Device {
    explicit Device(Machine& m) : machine(m) {}

    Machine& machine;
    const SdlModule* sdl = nullptr;
    SdlAudio* audio = nullptr;
    int rate = sample_rate;
    uint32_t phase = 0;     // half periods accumulated, in units of 1/rate
    bool high = false;
    std::jthread watcher;

    // Fills the buffer with the square wave of the tone now sounding.
    static void render(void* self, int16_t* out, int samples) {
        auto* d = static_cast<Device*>(self);
        for (int i = 0; i < samples; ++i) {
            uint32_t hz = d->machine.timer.tone_hz.load(std::memory_order_relaxed);
            if (hz == 0 || hz > highest_audible_hz) {
                out[i] = 0;
                d->phase = 0;
                continue;
            }
            d->phase += 2 * hz;
            while (d->phase >= static_cast<uint32_t>(d->rate)) {
                d->phase -= static_cast<uint32_t>(d->rate);
                d->high = !d->high;
            }
            out[i] = d->high ? amplitude : static_cast<int16_t>(-amplitude);
        }
    }

    void open() {
        QuietStandardError quiet;
        std::string error;
        sdl = load_sdl_module(error);
        if (sdl) audio = sdl->audio_open(sample_rate, buffer_samples, render, this, &rate);
    }

    // Waits for the first tone, then opens the device once; a failure leaves the run silent.
    void watch(std::stop_token stop) {
        while (!stop.stop_requested()) {
            if (machine.timer.tone_hz.load(std::memory_order_relaxed) != 0) {
                open();
                return;
            }
            std::this_thread::sleep_for(watch_interval);
        }
    }
};

SpeakerAudio::SpeakerAudio(Machine& machine) : device_(std::make_unique<Device>(machine)) {
    device_->watcher = std::jthread([d = device_.get()](std::stop_token stop) { d->watch(stop); });
}

SpeakerAudio::~SpeakerAudio() {
    device_->watcher.request_stop();
    if (device_->watcher.joinable()) device_->watcher.join();
    if (device_->audio) device_->sdl->audio_close(device_->audio);
}

} // namespace basic
