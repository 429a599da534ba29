#pragma once
// The sound player: one WAV sound at a time through the platform's sound device (the
// background loop, table effects and players' voices), and the sound settings window.
// A failing device turns effects off for the rest of the run; the game goes on silently.
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/ports.h"
#include "state/state.h"
#include "table/input.h"
#include "table/scene.h"
#include "table/view.h"

namespace orvl {

class Sound {
 public:
  // The device, the settings window's scene, the switches it shows, the voice codes a
  // dialect switch brings back, and where files lie.
  struct Deps {
    SoundDevice& device;
    table::Scene& scene;
    table::TableView& view;
    Input& input;
    TableState& st;
    const Geometry& geometry;
    bool& SoundOn;
    bool& MusicOn;
    bool& VideoEnabled;
    // The profiles' second voice codes, kept by table entry.
    const std::array<std::string, 4>& SavedVoice;
    const Diagnostics& diagnostics;
    std::function<std::filesystem::path(std::string_view)> ProgramFile, DataFile;
    template <typename F>
    void BestEffort(F&& step) const {
      diagnostics.BestEffort(step);
    }
  };
  explicit Sound(Deps deps);

  // Sound slots 1..6: background loop, tile drawn/discarded, deal, shuffle, dice, warning.
  enum Slot : int { kBackground = 1, kTile, kDeal, kShuffle, kDice, kWarning };
  static constexpr int kLoudest = 3000;  // SetVolume step of full volume

  // Start-up: slots and voice folder, effects on, the device opened, the background loop.
  void Startup();
  // Closing the client: the current sound stops and the device is released.
  void Close();

  // The player itself. PlaySound stops what plays and plays the file once or looped, at
  // full volume; SetVolume(v) sets the current sound to v - 3000 hundredths of a decibel
  // (0..3000, anything else is ignored).
  void PlaySound(const std::filesystem::path& wav, bool loop);
  void StopSound();
  void SetVolume(int v);

  // An effect slot, once, when effects are on.
  void PlayEffect(int slot);
  // An effect by its file name in the music folder ("dapai.wav"), when effects are on.
  void PlaySound(std::string_view file);
  // A file of the voice folder, once at full volume, when effects are on.
  void PlayVoice(std::string_view file);
  // ViewSeat v's voice with a tail ("47.wav", "01.wav", "a3.wav").
  void PlayVoice(int v, std::string_view tail);
  // The voice file name of ViewSeat v with a tail: "v", the two voice codes, the sex and
  // the voice sex as decimal numbers, then the tail.
  std::string VoiceFile(int v, std::string_view tail) const;

  std::filesystem::path SoundFile(int slot) const;
  const std::filesystem::path& VoiceFolder() const { return voiceFolder_; }

  // Switches, kept in the client where other subsystems read them.
  bool& EffectsOn;
  bool& MusicOn;

  // ---- the settings window ("frmSetting") ----
  static constexpr int kRows = 5;  // 0 background, 1 hints, 2 effects, 3 voices, 4 video
  void CreateDialog();
  void ToggleDialog();
  void ClickRow(int row);
  void DialogOk();
  void DialogCancel();
  bool RowOn(int row) const { return rowOn_.at(static_cast<std::size_t>(row)); }
  bool Pending(int row) const { return pending_.at(static_cast<std::size_t>(row)); }
  // The video switch of the video subsystem; without one the setting file and the flag
  // are switched here.
  std::function<void(bool on)> videoSwitch;
  // The effects switch changed (the props plug-in follows it).
  std::function<void(bool on)> effectsSwitched;
  // Optional: the client is catching up with the table; effects and voices keep quiet.
  std::function<bool()> quiet;

  int frmSetting = -1;
  std::array<table::ElemId, kRows> Caption{}, Switch{};
  table::ElemId OK = table::kNoElem, Cancel = table::kNoElem;

 private:
  bool DeviceCall(const std::function<void()>& call);
  void LoadDialog();
  void ShowRow(int row);
  void SetRow(int row, bool on);
  void SwitchBackground(bool on);
  void ToggleEffects();
  void SwitchVideo(bool on);
  void PlaceDialog();

  Deps c_;
  std::array<std::filesystem::path, 7> slots_{};  // index 0 unused
  std::filesystem::path voiceFolder_;
  bool deviceOpen_ = false;
  bool dialogLoaded_ = false;
  std::array<bool, kRows> rowOn_{};
  std::array<bool, kRows> pending_{};
};

}  // namespace orvl
