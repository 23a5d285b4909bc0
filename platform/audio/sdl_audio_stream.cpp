#include "platform/audio/sdl_audio_stream.h"

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "platform/library_messages/library_messages.h"
#include "util/diagnostics.h"

namespace huepad::audio {

namespace {
void render_callback(void* user, Uint8* stream, int bytes) {
    auto* mixer = static_cast<SoftwareMixer*>(user);
    mixer->render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}
}  // namespace

namespace {
// Without /dev/snd, ALSA can only reach a sound server through a plug-in, and
// SDL tries the servers' own drivers anyway. Skipping it matters: SDL's ALSA
// driver starts a hot-plug thread that takes up to 100 ms to wind down when
// the device then fails to open, and that is all on the way to the first frame.
bool driver_worth_trying(const char* name) {
    const std::string_view driver = name;
    if (driver == "dummy" || driver == "disk") return false;  // only ever by request
    if (driver == "alsa") return ::access("/dev/snd", F_OK) == 0;
    return true;
}
}  // namespace

SdlAudioStream::SdlAudioStream() {
    // The sound servers' and the ALSA library's complaints about devices
    // that are not there go to the log, not to the terminal.
    const platform::LibraryMessagesToLog library_messages("SdlAudioStream");
    if (std::getenv("SDL_AUDIODRIVER")) {
        // Asked for by name (the disk driver in tests, a user's choice): SDL
        // picks it; fall back only if it fails.
        m_audioInit = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (m_audioInit && open_device()) return;
        if (m_audioInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_audioInit = false;
    } else {
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
            const char* name = SDL_GetAudioDriver(i);
            if (!name || !driver_worth_trying(name)) continue;
            m_audioInit = SDL_AudioInit(name) == 0;
            if (m_audioInit && open_device()) return;
            if (m_audioInit) SDL_AudioQuit();
            m_audioInit = false;
        }
    }
    Log("SdlAudioStream : no audio device (%s), trying the dummy driver", SDL_GetError());
    m_audioInit = SDL_AudioInit("dummy") == 0;
    if (m_audioInit && open_device()) return;
    Log("SdlAudioStream : no audio at all (%s), running silent", SDL_GetError());
}

SdlAudioStream::~SdlAudioStream() {
    if (m_device != 0) SDL_CloseAudioDevice(m_device);
    if (m_audioInit) SDL_AudioQuit();
}

void SdlAudioStream::fade_out() {
    if (m_device == 0) return;
    m_mixer.fade_out(kSampleRate * kFadeOutMilliseconds / 1000);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFadeOutWaitMilliseconds);
    while (!m_mixer.faded_out() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!m_mixer.faded_out()) Log("SdlAudioStream : the device took no blocks; closing without the fade");
}

bool SdlAudioStream::open_device() {
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBlockFrames;
    want.callback = &render_callback;
    want.userdata = &m_mixer;
    SDL_AudioSpec have{};
    // SDL converts whatever the device wants; the mixer always sees 44.1 kHz
    // float stereo.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) return false;
    m_blockFrames = have.samples;
    const char* name = SDL_GetCurrentAudioDriver();
    m_driver = name ? name : "";
    Log("SdlAudioStream : audio on driver %s, %i frames per block", m_driver.c_str(), m_blockFrames);
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

}  // namespace huepad::audio
