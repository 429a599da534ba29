// Sound effects and music through QSoundEffect.
#include "sound_module.h"

#include <QSoundEffect>

namespace orvl::shell {
namespace {

// Implements the two voices with two separate QSoundEffect objects, so the music keeps playing
// while effects start and stop.
class QtSoundOutput : public SoundOutput {
 public:
  void Play(const QUrl& wav, bool loop, double volume) override {
    // Stopping first makes a new effect replace the one that is sounding.
    effect_.stop();
    effect_.setSource(wav);
    effect_.setLoopCount(loop ? QSoundEffect::Infinite : 1);
    effect_.setVolume(volume);
    effect_.play();
  }
  void Stop() override { effect_.stop(); }
  void SetVolume(double volume) override { effect_.setVolume(volume); }
  // Music always loops; it is not stopped before its source changes.
  void PlayMusic(const QUrl& wav, double volume) override {
    music_.setSource(wav);
    music_.setLoopCount(QSoundEffect::Infinite);
    music_.setVolume(volume);
    music_.play();
  }
  void StopMusic() override { music_.stop(); }

 private:
  QSoundEffect effect_, music_;
};

}  // namespace
}  // namespace orvl::shell

// Each call allocates a new output; nothing here deletes it, so it belongs to the caller.
extern "C" Q_DECL_EXPORT orvl::shell::SoundOutput* orvl_sound_create() {
  return new orvl::shell::QtSoundOutput();
}
