// The sound settings window: five rows of a caption and a switch, OK and Cancel. Every
// click takes effect at once; Cancel undoes the rows whose pending mark is set.
#include <filesystem>

#include "state/ini_file.h"
#include "sound/sound.h"

namespace orvl {
namespace {

constexpr int kFormW = 230, kFormH = 370;
// Row i's caption sits at y 51 + 52i, so the fifth row lands at 259, clear of OK at 320. Each
// switch starts at x 150, 20 past its caption, and 3 lower.
constexpr int kCaptionX = 20, kCaptionY = 51, kRowPitch = 52;
constexpr int kCaptionW = 110, kCaptionH = 30;
constexpr int kSwitchW = 65, kSwitchH = 30;
constexpr int kSwitchGap = 20, kSwitchDrop = 3;
constexpr int kButtonW = 70, kButtonH = 29;
constexpr int kOkX = 28, kOkY = 320;
constexpr int kOpacity = 200;

// Positions in the dialog button table.
constexpr int kOkPicture = 0, kCancelPicture = 2, kOffPicture = 4, kOnPicture = 5,
              kMandarinPicture = 6, kDialectPicture = 7;

constexpr int kBackgroundRow = 0, kEffectsRow = 2, kVoiceRow = 3, kVideoRow = 4;

// The codes written to, and compared with, the seats' first voice code.
const char* const kMandarin = "00";
const char* const kDialect = "27";

}  // namespace

// Builds the form once; a second call returns at once because frmSetting is set. Switch pictures
// are not loaded here but by LoadDialog, on first show or first click.
void Sound::CreateDialog() {
  if (frmSetting >= 0) return;
  auto& sc = c_.scene;
  frmSetting = sc.AddForm("frmSetting", "音效设置", {0, 0, kFormW, kFormH});
  auto& f = sc.form(frmSetting);
  f.opacity = kOpacity;
  f.design = "settings_dialog";

  // Wraps an action so that it runs only on a left-button press. In the row loop i is captured by
  // value, so each switch reports its own row.
  auto down = [](std::function<void()> act) {
    ElementHandlers h;
    h.down = [act = std::move(act)](MouseButton b, int, int) {
      if (b == MouseButton::Left) act();
    };
    return h;
  };
  for (int i = 0; i < kRows; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const int y = kCaptionY + i * kRowPitch;
    Caption[k] = sc.Add("frmSetting.Caption(" + std::to_string(i) + ")", table::Kind::Picture,
                        {kCaptionX, y, kCaptionW, kCaptionH}, frmSetting);
    sc[Caption[k]].design = "settings_caption" + std::to_string(i);
    Switch[k] = sc.Add("frmSetting.Switch(" + std::to_string(i) + ")", table::Kind::Button,
                       {kCaptionX + kCaptionW + kSwitchGap, y + kSwitchDrop, kSwitchW, kSwitchH},
                       frmSetting);
    sc[Switch[k]].cursor = table::Cursor::Hand;
    c_.input.On(Switch[k], down([this, i] { ClickRow(i); }));
  }
  const auto& ids = c_.view.ids.DialogButtonIds;
  OK = sc.Add("frmSetting.OK", table::Kind::Button, {kOkX, kOkY, kButtonW, kButtonH}, frmSetting);
  // Cancel sits 1.4 button widths right of OK's left edge.
  Cancel = sc.Add("frmSetting.Cancel", table::Kind::Button,
                  {kOkX + kButtonW * 14 / 10, kOkY, kButtonW, kButtonH}, frmSetting);
  c_.view.LoadResourceImage(table::ImageIds::At(ids, kOkPicture), OK);
  c_.view.LoadResourceImage(table::ImageIds::At(ids, kCancelPicture), Cancel);
  for (auto b : {OK, Cancel}) sc[b].cursor = table::Cursor::Hand;
  c_.input.On(OK, down([this] { DialogOk(); }));
  c_.input.On(Cancel, down([this] { DialogCancel(); }));
}

// The switch pictures as the window shows them when it is first opened.
void Sound::LoadDialog() {
  dialogLoaded_ = true;
  // The background, hint and effects rows always start on. The video row copies VideoEnabled, and
  // the voice row is on unless seat 0's first voice code is the dialect code.
  rowOn_ = {true, true, true, true, c_.VideoEnabled};
  rowOn_[kVoiceRow] = c_.st.userinfo[0].voice1 != kDialect;
  pending_ = {};
  for (int i = 0; i < kRows; ++i) ShowRow(i);
}

void Sound::ShowRow(int row) {
  const auto& ids = c_.view.ids.DialogButtonIds;
  const bool on = RowOn(row);
  int picture = on ? kOnPicture : kOffPicture;
  // The voice row shows Mandarin for on and dialect for off, instead of the on/off pictures.
  if (row == kVoiceRow) picture = on ? kMandarinPicture : kDialectPicture;
  c_.view.LoadResourceImage(table::ImageIds::At(ids, picture),
                            Switch.at(static_cast<std::size_t>(row)));
}

void Sound::SetRow(int row, bool on) {
  rowOn_.at(static_cast<std::size_t>(row)) = on;
  ShowRow(row);
}

// Anchors the form near the table's lower right corner in screen terms. For a 230 by 370 form, its
// left edge is 253 left of the table's right edge and its top is 499 above the table's bottom.
void Sound::PlaceDialog() {
  const auto& g = c_.geometry;
  auto& r = c_.scene.form(frmSetting).rect;
  r.x = g.windowX + g.tableX + g.tableW - r.w * 11 / 10;
  r.y = g.windowY + g.tableY + g.tableH - r.h * 135 / 100;
}

void Sound::ToggleDialog() {
  // Does nothing before CreateDialog. The form is placed anew each time it is shown.
  if (frmSetting < 0) return;
  auto& f = c_.scene.form(frmSetting);
  if (f.visible) {
    f.visible = false;
  } else {
    if (!dialogLoaded_) LoadDialog();
    PlaceDialog();
    f.visible = true;
  }
  c_.scene.MarkDirty();
}

void Sound::SwitchBackground(bool on) {
  MusicOn = on;
  // Turning on restarts the loop from its start at full volume.
  if (on) {
    PlaySound(SoundFile(kBackground), true);
    SetVolume(kLoudest);
  } else {
    StopSound();
  }
}

// The props plug-in follows the effects switch (its own sounds obey it).
void Sound::ToggleEffects() {
  EffectsOn = !EffectsOn;
  if (effectsSwitched) effectsSwitched(EffectsOn);
}

void Sound::SwitchVideo(bool on) {
  IniFile ini;
  ini.INIFileName = c_.DataFile("vidiosetting.ini");
  // Without the file the switch only brings it back, with video on as start-up writes it.
  if (!std::filesystem::exists(ini.INIFileName)) {
    ini.WriteIniKey("vidiosetting", "vidiovalue", "1");
    return;
  }
  // With videoSwitch set, the video subsystem does all the work; neither the file nor the flag is
  // written here.
  if (videoSwitch) {
    videoSwitch(on);
    return;
  }
  ini.WriteIniKey("vidiosetting", "vidiovalue", on ? "1" : "0");
  c_.VideoEnabled = on;
}

// Rows out of range are ignored. The video row is applied at once and never marked pending, so
// Cancel keeps it; its picture follows VideoEnabled even when the switch failed inside BestEffort.
void Sound::ClickRow(int row) {
  if (row < 0 || row >= kRows) return;
  if (!dialogLoaded_) LoadDialog();
  const auto k = static_cast<std::size_t>(row);
  if (row == kVideoRow) {
    c_.BestEffort([&] { SwitchVideo(!c_.VideoEnabled); });
    SetRow(row, c_.VideoEnabled);
    return;
  }
  // Pending flips with each click, so two clicks on the same row leave nothing for Cancel to undo.
  pending_[k] = !pending_[k];
  const bool on = !rowOn_[k];
  SetRow(row, on);
  switch (row) {
    case kBackgroundRow: SwitchBackground(on); break;
    case kEffectsRow: ToggleEffects(); break;
    case kVoiceRow:
      for (auto& u : c_.st.userinfo) u.voice1 = kMandarin;
      voiceFolder_ = c_.ProgramFile("../common/mj/");
      break;
    default: break;  // the hint row changes only its picture
  }
}

// OK keeps what the clicks already did and only forgets the pending marks.
void Sound::DialogOk() {
  if (frmSetting < 0) return;
  c_.scene.form(frmSetting).visible = false;
  pending_ = {};
  c_.scene.MarkDirty();
}

void Sound::DialogCancel() {
  if (frmSetting < 0) return;
  c_.scene.form(frmSetting).visible = false;
  c_.scene.MarkDirty();
  // Stops before the video row. Each pending row is flipped back, and its switch is run again just
  // as a click would run it.
  for (int row = 0; row < kVideoRow; ++row) {
    const auto k = static_cast<std::size_t>(row);
    if (!pending_[k]) continue;
    const bool on = !rowOn_[k];
    SetRow(row, on);
    switch (row) {
      case kBackgroundRow: SwitchBackground(on); break;
      case kEffectsRow: ToggleEffects(); break;
      case kVoiceRow: {
        auto& seats = c_.st.userinfo;
        if (seats[0].voice1 != kMandarin) {
          for (auto& u : seats) u.voice1 = kMandarin;
        } else {
          for (std::size_t v = 0; v < seats.size(); ++v) {
            seats[v].voice1 = kDialect;
            if (seats[v].sex == 1) seats[v].voice2 = c_.SavedVoice[v];
          }
        }
        voiceFolder_ = c_.ProgramFile("../common/mj/");
        break;
      }
      default: break;
    }
  }
  // Cleared after the loop, so a second Cancel undoes nothing.
  pending_ = {};
}

}  // namespace orvl
