// Sound before and after its module is in: what was asked for meanwhile starts when it arrives,
// as the last request left it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "qt_platform.h"
#include "sound/sound_module.h"

namespace orvl::shell {
namespace {

// Logs each output call as a string. Vol turns the value the output receives into a whole
// percentage: the expected lines show SetVolume(40) arriving as "40", so QtSound hands the output
// 0.4.
struct Recorder : SoundOutput {
  // Keeps a reference to the caller's vector, which must outlive the recorder.
  explicit Recorder(std::vector<std::string>& calls) : calls(calls) {}
  // Only the file name is logged, so expectations do not depend on the temporary folder.
  static std::string Name(const QUrl& u) { return QFileInfo(u.toLocalFile()).fileName().toStdString(); }
  static std::string Vol(double v) { return std::to_string(static_cast<int>(v * 100 + 0.5)); }
  void Play(const QUrl& wav, bool loop, double v) override {
    calls.push_back("play " + Name(wav) + (loop ? " loop " : " once ") + Vol(v));
  }
  void Stop() override { calls.push_back("stop"); }
  void SetVolume(double v) override { calls.push_back("volume " + Vol(v)); }
  void PlayMusic(const QUrl& wav, double v) override { calls.push_back("music " + Name(wav) + " " + Vol(v)); }
  void StopMusic() override { calls.push_back("stop music"); }
  std::vector<std::string>& calls;
};

TEST(Sound, RequestsBeforeTheModuleStartAsTheyLeftTheVoices) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Empty files are enough. gone.wav is never created, so it stands for a missing file.
  for (const char* f : {"a.wav", "b.wav", "m1.wav", "m2.wav"}) QFile(dir.filePath(f)).open(QIODevice::WriteOnly);
  const auto at = [&](const char* f) { return std::filesystem::path(dir.filePath(f).toStdString()); };

  struct Case {
    const char* what;
    std::function<void(QtSound&)> before;
    std::vector<std::string> onAttach;
  };
  // Each case lists the calls made before Attach and the exact calls Attach must replay.
  const Case cases[] = {
      {"the last effect and music, with the volume set since",
       [&](QtSound& s) {
         // Only the last effect survives (b.wav looping), at the volume set after it (40, not 80).
         // The music keeps its own 60.
         s.Play(at("a.wav"), false, 50);
         s.Play(at("b.wav"), true, 80);
         s.SetVolume(40);
         s.PlayMusic(at("m1.wav"), 30);
         s.StopMusic();
         s.PlayMusic(at("m2.wav"), 60);
       },
       {"play b.wav loop 40", "music m2.wav 60"}},
      {"stopped voices stay silent",
       [&](QtSound& s) {
         s.Play(at("a.wav"), true, 50);
         s.Stop();
         s.PlayMusic(at("m1.wav"), 30);
         // After Stop and Close nothing is pending, so Attach plays nothing.
         s.Close();
       },
       {}},
      {"a missing effect silences the effect; missing music changes nothing",
       [&](QtSound& s) {
         s.Play(at("a.wav"), true, 50);
         // A missing effect replaces the pending looped a.wav with silence, while the missing
         // music leaves m1.wav in place.
         s.Play(at("gone.wav"), false, 50);
         s.PlayMusic(at("m1.wav"), 30);
         s.PlayMusic(at("gone.wav"), 70);
       },
       {"music m1.wav 30"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> calls;
    QtSound sound;
    c.before(sound);
    // Until Attach the module counts as not loaded.
    EXPECT_FALSE(sound.Loaded());
    sound.Attach(std::make_unique<Recorder>(calls));
    EXPECT_EQ(calls, c.onAttach);
  }
}

TEST(Sound, OnceInRequestsGoStraightThrough) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile(dir.filePath("a.wav")).open(QIODevice::WriteOnly);
  std::vector<std::string> calls;
  QtSound sound;
  sound.Attach(std::make_unique<Recorder>(calls));
  sound.Play(dir.filePath("a.wav").toStdString(), false, 100);
  sound.SetVolume(20);
  // Once attached, a missing effect file reaches the output as a stop.
  sound.Play(dir.filePath("gone.wav").toStdString(), false, 100);
  sound.PlayMusic(dir.filePath("a.wav").toStdString(), 10);
  // Close stops both the effect and the music.
  sound.Close();
  sound.Load();  // already in: nothing more
  EXPECT_EQ(calls, (std::vector<std::string>{"play a.wav once 100", "volume 20", "stop", "music a.wav 10",
                                             "stop", "stop music"}));
}

// The module and its sound stack load only where something can play.
TEST(Sound, AnOutputIsAServerOrAPlaybackDevice) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Creates the parent folders, then an empty file at the relative path.
  const auto make = [&](const QString& rel) {
    QDir(dir.path()).mkpath(QFileInfo(rel).path());
    QFile(dir.filePath(rel)).open(QIODevice::WriteOnly);
  };
  make("run/pulse/native");
  make("run-empty/pulse/other");
  // pcmC1D3p is the only entry ending in p; the record folder holds only the c and control
  // entries.
  for (const char* f : {"play/controlC0", "play/pcmC0D0c", "play/pcmC1D3p", "record/controlC0", "record/pcmC0D0c"})
    make(f);
  struct Case {
    const char* what;
    SoundPlaces where;
    bool output;
  };
  const auto at = [&](const char* rel) { return dir.filePath(rel); };
  // Judging by the cases, SoundPlaces holds a server named in the environment, a runtime folder
  // and a device folder, in that order.
  const Case cases[] = {
      {"nothing", {"", "", at("none")}, false},
      {"a server named in the environment", {"tcp:host:4713", "", at("none")}, true},
      {"the user's server socket", {"", at("run"), at("none")}, true},
      {"a runtime folder without the socket", {"", at("run-empty"), at("none")}, false},
      {"a playback device", {"", "", at("play")}, true},
      {"only capture and control devices", {"", at("run-empty"), at("record")}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasSoundOutput(c.where), c.output) << c.what;
}

}  // namespace
}  // namespace orvl::shell
