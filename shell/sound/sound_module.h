#pragma once
// The sound module: Qt Multimedia's sound effects live in a library of their own (orvlsound)
// that the client loads once its first frame is on the screen, so that the libraries of the
// sound stack do not delay the window.
#include <QUrl>

namespace orvl::shell {

// Two voices: short effects (one at a time, optionally looping) and the background music.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  virtual void Play(const QUrl& wav, bool loop, double volume) = 0;
  virtual void Stop() = 0;
  virtual void SetVolume(double volume) = 0;
  virtual void PlayMusic(const QUrl& wav, double volume) = 0;
  virtual void StopMusic() = 0;
};

}  // namespace orvl::shell

// The module's one entry point.
extern "C" orvl::shell::SoundOutput* orvl_sound_create();
