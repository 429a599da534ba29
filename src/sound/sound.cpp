#include "sound/sound.h"

#include "client/client.h"

namespace orvl {
namespace {

constexpr int kFullVolume = 100;

// Profile text reaches a file name only as two ASCII digits.
std::string VoiceCode(const std::string& code) {
  const bool ok = code.size() == 2 && code[0] >= '0' && code[0] <= '9' && code[1] >= '0' &&
                  code[1] <= '9';
  return ok ? code : "00";
}

}  // namespace

void Sound::PlaySound(std::string_view file) { Play("../common/music/" + std::string(file)); }

void Sound::PlayVoice(std::string_view file) { Play("../common/mj/" + std::string(file)); }

std::string Sound::VoiceFile(int v, std::string_view tail) const {
  const auto& u = c_.st.userinfo.at(static_cast<std::size_t>(v));
  return "v" + VoiceCode(u.voice1) + VoiceCode(u.voice2) + std::to_string(u.sex) +
         std::to_string(u.voiceSex) + std::string(tail);
}

void Sound::Play(const std::string& relative) {
  if (!c_.SoundOn) return;
  try {
    c_.ports.sound.Stop();
    c_.ports.sound.Play(c_.ProgramFile(relative), false, kFullVolume);
  } catch (const ProgramEnd&) {
    throw;
  } catch (...) {
    c_.SoundOn = false;
  }
}

}  // namespace orvl
