/*
 * Drives the sound settings dialog through the window bar and the hit test, and checks its layout,
 * its switch pictures and what each row does to the sound player, the plugin, the players' voices
 * and the video setting. The fixture seats four players with fixed voices, and every press first
 * asserts that the hit test finds the element at its centre. Row 0 drives the background loop, row
 * 2 the effects, row 3 the voices and row 4 the video. Changes to the other rows wait until OK
 * keeps them or Cancel undoes them, while the video row acts at once.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "state/ini_file.h"
#include "support/fake_platform.h"

namespace orvl::test {
namespace {

class SettingsDialog : public ::testing::Test {
 protected:
  // StartConnected has to run first because it builds the state the seats are written into. Women
  // get voiceSex 2 and men 3. SavedVoice keeps each voice2, so Cancel on the voice row can hand
  // the men their voices back.
  void SetUp() override {
    t.StartConnected();
    // Voices as table entry leaves them: two women, two men.
    const struct {
      int sex;
      const char* voice2;
    } seats[4] = {{0, "20"}, {1, "30"}, {0, "10"}, {1, "10"}};
    for (std::size_t v = 0; v < 4; ++v) {
      auto& u = t->st.userinfo[v];
      u.sex = static_cast<std::uint8_t>(seats[v].sex);
      u.voice1 = "00";
      u.voice2 = seats[v].voice2;
      u.voiceSex = seats[v].sex ? 3 : 2;
      t->tableEntry.SavedVoice[v] = u.voice2;
    }
  }

  Sound& S() { return t->sound; }
  // Only valid once startup has created the dialog, because frmSetting indexes the scene's forms.
  const table::Form& Form() { return t->scene.form(S().frmSetting); }
  int Picture(table::ElemId id) { return t->scene[id].picture; }
  int Button(int i) { return t->view.ids.DialogButtonIds.at(static_cast<std::size_t>(i)); }
  int SwitchPicture(int row) { return Picture(S().Switch.at(static_cast<std::size_t>(row))); }
  void Open() {
    // BarClick toggles the dialog, so it is clicked only while hidden. A click on an open dialog
    // would close it.
    if (!Form().visible) t->windowShell.BarClick(3);
    ASSERT_TRUE(Form().visible);
  }
  // A left click in the middle of an element of the dialog, through the hit test.
  void Press(table::ElemId id) {
    const auto r = t->scene[id].rect;
    // A covered or misplaced element fails here instead of sending the click to something else.
    ASSERT_EQ(t->scene.HitTest(r.x + r.w / 2, r.y + r.h / 2, S().frmSetting), id);
    t->OnMouseDown(S().frmSetting, r.x + r.w / 2, r.y + r.h / 2, MouseButton::Left);
  }
  void Row(int row) { Press(S().Switch.at(static_cast<std::size_t>(row))); }
  std::vector<std::string> Voice1() {
    std::vector<std::string> out;
    for (const auto& u : t->st.userinfo) out.push_back(u.voice1);
    return out;
  }
  // The state argument decides whether the plugin hears switch changes: 1 does and 0 does not. The
  // returned reference stays valid while props owns the plugin.
  RecordingVarnel& Plugin(int state = 1) {
    auto p = std::make_unique<RecordingVarnel>();
    auto& ref = *p;
    t->props.UsePlugin(std::move(p), state);
    return ref;
  }

  TestClient t;
};

TEST_F(SettingsDialog, BarButtonTogglesItAtTheLowerRightOfTheTable) {
  ASSERT_GE(S().frmSetting, 0);
  EXPECT_EQ(t->scene.FindForm("frmSetting"), S().frmSetting);
  EXPECT_FALSE(Form().visible);
  EXPECT_EQ(Form().caption, "音效设置");
  EXPECT_EQ(Form().opacity, 200);
  t->windowShell.BarClick(3);
  EXPECT_TRUE(Form().visible);
  const auto& g = t->geometry;
  const auto& r = Form().rect;
  // Right edge of the table minus 1.1 dialog widths, with integer division. For example, a width
  // of 300 puts the dialog 330 pixels left of the table's right edge. The y coordinate likewise
  // sits 1.35 heights above the table's bottom.
  EXPECT_EQ(r.x, g.windowX + g.tableX + g.tableW - r.w * 11 / 10);
  EXPECT_EQ(r.y, g.windowY + g.tableY + g.tableH - r.h * 135 / 100);
  t->windowShell.BarClick(3);
  EXPECT_FALSE(Form().visible);
}

TEST_F(SettingsDialog, RowsAndButtonsSitWhereTheWindowDesignPutsThem) {
  for (std::size_t i = 0; i < Sound::kRows; ++i) {
    SCOPED_TRACE(i);
    const auto cap = t->scene[S().Caption[i]].rect;
    const auto sw = t->scene[S().Switch[i]].rect;
    EXPECT_EQ(t->scene[S().Caption[i]].design, "settings_caption" + std::to_string(i));
    // Each switch lies 20 pixels right of its caption and 3 lower.
    EXPECT_EQ(sw.x, cap.x + cap.w + 20);
    EXPECT_EQ(sw.y, cap.y + 3);
    EXPECT_EQ(sw.w, 65);
    EXPECT_EQ(sw.h, 30);
  }
  const auto ok = t->scene[S().OK].rect, cancel = t->scene[S().Cancel].rect;
  EXPECT_EQ(ok.x, 28);
  EXPECT_EQ(ok.y, 320);
  EXPECT_EQ(cancel.y, 320);
  // Cancel starts 1.4 OK widths after OK. With an OK width of 80, it lands at 28 + 112 = 140.
  EXPECT_EQ(cancel.x, ok.x + ok.w * 14 / 10);
  EXPECT_EQ(Picture(S().OK), Button(0));
  EXPECT_EQ(Picture(S().Cancel), Button(2));
}

// Each case uses a fresh client because the pictures are chosen when the dialog first opens. Video
// on shows picture 5 and off shows 4. The voice picture follows the local seat's voice1.
TEST_F(SettingsDialog, FirstOpeningShowsTheSwitches) {
  const struct {
    const char* what;
    bool video;
    const char* localVoice;
    int videoPicture, voicePicture;
  } cases[] = {{"video on, Mandarin", true, "00", 5, 6}, {"video off, dialect", false, "27", 4, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestClient fresh;
    fresh.StartConnected();
    fresh->VideoEnabled = c.video;
    fresh->st.userinfo[0].voice1 = c.localVoice;
    fresh->sound.EffectsOn = false;  // a failed device: the picture still starts "on"
    fresh->windowShell.BarClick(3);
    const auto& ids = fresh->view.ids.DialogButtonIds;
    for (std::size_t row = 0; row < 3; ++row)
      EXPECT_EQ(fresh->scene[fresh->sound.Switch[row]].picture, ids[5]) << row;
    EXPECT_EQ(fresh->scene[fresh->sound.Switch[3]].picture, ids.at(c.voicePicture));
    EXPECT_EQ(fresh->scene[fresh->sound.Switch[4]].picture, ids.at(c.videoPicture));
  }
}

TEST_F(SettingsDialog, BackgroundRowStopsAndRestartsTheLoop) {
  Open();
  // The stop count is read after opening, so only the row's own stop is counted.
  const int stops = t.fake.sound.stops;
  Row(0);
  EXPECT_FALSE(S().MusicOn);
  EXPECT_EQ(t.fake.sound.stops, stops + 1);
  EXPECT_TRUE(t.fake.sound.played.empty());
  EXPECT_EQ(SwitchPicture(0), Button(4));
  Row(0);
  EXPECT_TRUE(S().MusicOn);
  // The second press restarts the background as a loop at volume 100.
  EXPECT_EQ(t.fake.sound.played, std::vector<std::string>{"majiang.wav loop"});
  EXPECT_EQ(t.fake.sound.volume, 100);
  EXPECT_EQ(SwitchPicture(0), Button(5));
  EXPECT_FALSE(S().Pending(0));  // two clicks cancel each other
}

TEST_F(SettingsDialog, EffectsOffThenCancelTurnsThemOnAgainAndTellsThePlugin) {
  auto& plugin = Plugin();
  Open();
  Row(2);
  EXPECT_FALSE(S().EffectsOn);
  EXPECT_EQ(SwitchPicture(2), Button(4));
  // While effects are off, an effect plays nothing even before OK.
  t->sound.PlayEffect(Sound::kTile);
  EXPECT_TRUE(t.fake.sound.played.empty());
  Press(S().Cancel);
  EXPECT_FALSE(Form().visible);
  EXPECT_TRUE(S().EffectsOn);
  EXPECT_EQ(SwitchPicture(2), Button(5));
  // Each pair records the plugin state and the new effects flag: first the switch-off, then the
  // restore from Cancel.
  EXPECT_EQ(plugin.states, (std::vector<std::pair<int, bool>>{{1, false}, {1, true}}));
  EXPECT_FALSE(S().Pending(2));
}

TEST_F(SettingsDialog, AnInactivePluginHearsNothing) {
  auto& plugin = Plugin(0);
  Open();
  Row(2);
  EXPECT_TRUE(plugin.states.empty());
}

// After OK nothing is pending, so the next Cancel neither stops nor plays anything and leaves
// every flag as OK kept it.
TEST_F(SettingsDialog, OkKeepsTheChangesAndALaterCancelDoesNotUndoThem) {
  Open();
  Row(0);
  Row(1);
  Row(2);
  Press(S().OK);
  EXPECT_FALSE(Form().visible);
  for (int row = 0; row < 4; ++row) EXPECT_FALSE(S().Pending(row)) << row;
  Open();
  const int stops = t.fake.sound.stops;
  Press(S().Cancel);
  EXPECT_FALSE(S().EffectsOn);
  EXPECT_FALSE(S().MusicOn);
  EXPECT_EQ(SwitchPicture(1), Button(4));
  EXPECT_EQ(t.fake.sound.stops, stops);
  EXPECT_TRUE(t.fake.sound.played.empty());
}

TEST_F(SettingsDialog, CancelUndoesEachPendingRow) {
  Open();
  Row(0);
  Row(1);
  Row(2);
  EXPECT_TRUE(S().Pending(0));
  EXPECT_TRUE(S().Pending(1));
  Press(S().Cancel);
  EXPECT_TRUE(S().MusicOn);
  EXPECT_TRUE(S().EffectsOn);
  // Undoing row 0 restarts the loop exactly once.
  EXPECT_EQ(t.fake.sound.played, std::vector<std::string>{"majiang.wav loop"});
  for (int row = 0; row < 3; ++row) EXPECT_EQ(SwitchPicture(row), Button(5)) << row;
}

TEST_F(SettingsDialog, VoiceRowAndItsCancel) {
  Open();
  // Seat 2 is made dialect before the press, which shows that row 3 overwrites every seat's voice1
  // rather than only the local one.
  t->st.userinfo[2].voice1 = "27";
  Row(3);
  EXPECT_EQ(Voice1(), (std::vector<std::string>{"00", "00", "00", "00"}));
  EXPECT_EQ(SwitchPicture(3), Button(7));
  EXPECT_EQ(S().VoiceFolder(), t.fake.system.folder / "../common/mj/");
  // The local voice is Mandarin: Cancel gives everybody the dialect and the men their
  // assigned voices back.
  t->st.userinfo[1].voice2 = "99";
  t->st.userinfo[2].voice2 = "99";
  Press(S().Cancel);
  EXPECT_EQ(Voice1(), (std::vector<std::string>{"27", "27", "27", "27"}));
  EXPECT_EQ(t->st.userinfo[1].voice2, "30");
  EXPECT_EQ(t->st.userinfo[2].voice2, "99");  // a woman keeps hers
  EXPECT_EQ(SwitchPicture(3), Button(6));

  // With a local dialect voice, Cancel brings everybody back to Mandarin.
  Open();
  Row(3);
  // The local voice is changed after the press, so Cancel picks its direction from seat 0's voice1
  // at the moment of cancelling.
  t->st.userinfo[0].voice1 = "27";
  Press(S().Cancel);
  EXPECT_EQ(Voice1(), (std::vector<std::string>{"00", "00", "00", "00"}));
}

TEST_F(SettingsDialog, VideoRowSwitchesTheSettingAndIsNotUndone) {
  IniFile ini;
  ini.INIFileName = t->ProgramFile("vidiosetting.ini");
  ASSERT_TRUE(std::filesystem::exists(ini.INIFileName));  // written at start-up
  t->VideoEnabled = true;
  Open();
  Row(4);
  // The video row applies at once and writes vidiovalue "0" or "1" into vidiosetting.ini. Cancel
  // leaves both untouched.
  EXPECT_FALSE(t->VideoEnabled);
  EXPECT_EQ(ini.GetIniKey("vidiosetting", "vidiovalue"), "0");
  EXPECT_EQ(SwitchPicture(4), Button(4));
  Press(S().Cancel);
  EXPECT_FALSE(t->VideoEnabled);
  Open();
  Row(4);
  EXPECT_TRUE(t->VideoEnabled);
  EXPECT_EQ(ini.GetIniKey("vidiosetting", "vidiovalue"), "1");
  EXPECT_EQ(SwitchPicture(4), Button(5));

  // The video subsystem's own switch takes over when it is there.
  std::vector<bool> asked;
  // Once a hook is set, the row asks it for the opposite of the current state, here false, and
  // leaves the file alone.
  S().videoSwitch = [&](bool on) {
    asked.push_back(on);
    t->VideoEnabled = on;
  };
  Row(4);
  EXPECT_EQ(asked, std::vector<bool>{false});
  EXPECT_EQ(ini.GetIniKey("vidiosetting", "vidiovalue"), "1");
}

// Without the file, the row only creates it with "1". VideoEnabled stays unchanged, the hook is
// not called and the picture keeps showing the current state. OK closes the dialog so the next
// round's Open reopens it.
TEST_F(SettingsDialog, VideoRowWithoutTheSettingFileOnlyCreatesIt) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    std::filesystem::remove(t->ProgramFile("vidiosetting.ini"));
    t->VideoEnabled = on;
    bool asked = false;
    S().videoSwitch = [&](bool) { asked = true; };
    Open();
    Row(4);
    IniFile ini;
    ini.INIFileName = t->ProgramFile("vidiosetting.ini");
    EXPECT_EQ(ini.GetIniKey("vidiosetting", "vidiovalue"), "1");
    EXPECT_EQ(t->VideoEnabled, on);
    EXPECT_FALSE(asked);
    EXPECT_EQ(SwitchPicture(4), Button(on ? 5 : 4));
    Press(S().OK);
  }
}

}  // namespace
}  // namespace orvl::test
