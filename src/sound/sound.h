#pragma once
// Table effects and players' voices through the platform's sound device. One sound plays at
// a time; a failing device turns sound off for the rest of the run.
#include <string>
#include <string_view>

namespace orvl {
class Client;

class Sound {
 public:
  explicit Sound(Client& c) : c_(c) {}

  // An effect of the music folder ("dapai.wav"), once, when sound is on.
  void PlaySound(std::string_view file);
  // A file of the voice folder, once, when sound is on.
  void PlayVoice(std::string_view file);
  // The voice file of ViewSeat v with a tail ("47.wav", "01.wav"): "v", the two voice codes,
  // the sex and the voice sex, then the tail.
  std::string VoiceFile(int v, std::string_view tail) const;

 private:
  void Play(const std::string& relative);
  Client& c_;
};

}  // namespace orvl
