/*
 * Plays one WAV at a time through the device in Deps: six numbered slots map to files of the music
 * folder, and voice lines map to files of the voice folder named from a seat's profile. Startup
 * must run first, because until the device is open every PlaySound only turns effects off. Each
 * device step goes through DeviceCall, so a failure is reported and effects are switched off
 * instead of the error escaping. Playing anything stops whatever sounded before, the background
 * loop included.
 */
#include "sound/sound.h"

#include <cmath>
#include <stdexcept>

namespace orvl {
namespace {

// Index 0 is empty so that positions match the Slot values 1..6.
constexpr std::array<const char*, 7> kSlotFiles = {
    "", "majiang.wav", "dapai.wav", "qupai.wav", "xipai.wav", "zhise.wav", "tishi.wav"};

constexpr int kFullPercent = 100;

// Profile text reaches a file name only as two ASCII digits.
std::string VoiceCode(const std::string& code) {
  const bool ok = code.size() == 2 && code[0] >= '0' && code[0] <= '9' && code[1] >= '0' &&
                  code[1] <= '9';
  // E.g. "7" or "ab" becomes "00".
  return ok ? code : "00";
}

// The port's linear 0..100 volume for an attenuation of (v - 3000) hundredths of a dB.
int PercentOf(int v) {
  // Converts hundredths of a dB to amplitude: 3000 gives 100, 1000 gives 10, and 0 gives 3.
  const double gain = std::pow(10.0, (v - Sound::kLoudest) / 2000.0);
  return static_cast<int>(std::lround(kFullPercent * gain));
}

}  // namespace

// EffectsOn and MusicOn are declared before c_, so they bind to the flags in deps before deps is
// moved.
Sound::Sound(Deps deps) : EffectsOn(deps.SoundOn), MusicOn(deps.MusicOn), c_(std::move(deps)) {}

std::filesystem::path Sound::SoundFile(int slot) const {
  return slots_.at(static_cast<std::size_t>(slot));
}

void Sound::Startup() {
  for (int s = kBackground; s <= kWarning; ++s)
    slots_.at(static_cast<std::size_t>(s)) =
        c_.ProgramFile(std::string("../common/music/") + kSlotFiles.at(static_cast<std::size_t>(s)));
  voiceFolder_ = c_.ProgramFile("../common/mj/");
  // Both switches are set on, whatever the client's flags held before.
  EffectsOn = true;
  MusicOn = true;
  deviceOpen_ = DeviceCall([&] {
    if (!c_.device.Open()) throw std::runtime_error("no sound device");
  });
  StopSound();
  PlaySound(SoundFile(kBackground), true);
  SetVolume(kLoudest);
}

void Sound::Close() {
  if (deviceOpen_) DeviceCall([&] { c_.device.Stop(); });
  // The device is closed even when it never opened.
  c_.BestEffort([&] { c_.device.Close(); });
  deviceOpen_ = false;
}

// A device or buffer failure silences effects for the rest of the run.
bool Sound::DeviceCall(const std::function<void()>& call) {
  bool ok = true;
  RunGuarded(call, [&](const std::exception* e) {
    c_.diagnostics.Report("sound device: " + Reason(e) + "; sound effects off");
    EffectsOn = false;
    ok = false;
  });
  return ok;
}

void Sound::PlaySound(const std::filesystem::path& wav, bool loop) {
  if (!deviceOpen_) {
    EffectsOn = false;
    return;
  }
  DeviceCall([&] {
    c_.device.Stop();
    c_.device.Play(wav, loop, kFullPercent);
  });
}

void Sound::StopSound() {
  if (deviceOpen_) DeviceCall([&] { c_.device.Stop(); });
}

void Sound::SetVolume(int v) {
  if (v < 0 || v > kLoudest || !deviceOpen_) return;
  DeviceCall([&] { c_.device.SetVolume(PercentOf(v)); });
}

void Sound::PlayEffect(int slot) {
  if (!EffectsOn || slot < kBackground || slot > kWarning) return;
  PlaySound(SoundFile(slot), false);
}

void Sound::PlaySound(std::string_view file) {
  // A client catching up with the table would play a burst of clipped effects.
  if (!EffectsOn || (quiet && quiet())) return;
  for (int s = kBackground; s <= kWarning; ++s) {
    if (file == kSlotFiles.at(static_cast<std::size_t>(s))) {
      PlayEffect(s);
      return;
    }
  }
  PlaySound(c_.ProgramFile("../common/music/" + std::string(file)), false);
}

void Sound::PlayVoice(std::string_view file) {
  if (!EffectsOn || (quiet && quiet())) return;
  PlaySound(voiceFolder_.empty() ? c_.ProgramFile("../common/mj/" + std::string(file))
                                 : voiceFolder_ / std::string(file),
            false);
  SetVolume(kLoudest);
}

void Sound::PlayVoice(int v, std::string_view tail) {
  if (!EffectsOn) return;
  PlayVoice(VoiceFile(v, tail));
}

// E.g. codes "12" and "x", sex 1, voice sex 2 and tail "01.wav" give "v12001201.wav".
std::string Sound::VoiceFile(int v, std::string_view tail) const {
  const auto& u = c_.st.userinfo.at(static_cast<std::size_t>(v));
  return "v" + VoiceCode(u.voice1) + VoiceCode(u.voice2) + std::to_string(u.sex) +
         std::to_string(u.voiceSex) + std::string(tail);
}

}  // namespace orvl
