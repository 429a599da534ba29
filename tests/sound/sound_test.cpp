/*
 * Checks the sound player against a fake device that records played names, paths, stop calls and
 * volume. The tests cover the startup loop, running without a device, a device that fails, one
 * sound at a time, effect slots and their files, volume steps turned into percentages, and voice
 * file names built from a player's profile. The last tests reach the player through table play and
 * chat frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "game/tiles.h"
#include "support/fake_platform.h"

namespace orvl::test {
namespace {

using Files = std::vector<std::string>;

std::filesystem::path Music(TestClient& t, const char* file) {
  // Effects and the background live in ../common/music beside the fake program folder, while
  // voices live in ../common/mj.
  return t.fake.system.folder / "../common/music" / file;
}

TEST(SoundStartup, LoopsTheBackgroundAtFullVolumeFromTheCommonFolder) {
  TestClient t;
  t->Startup(TestClient::PlayerLine());
  EXPECT_EQ(t.fake.sound.played, Files{"majiang.wav loop"});
  ASSERT_EQ(t.fake.sound.paths.size(), 1u);
  EXPECT_EQ(t.fake.sound.paths[0], Music(t, "majiang.wav"));
  EXPECT_EQ(t.fake.sound.volume, 100);
  EXPECT_TRUE(t->sound.EffectsOn);
  EXPECT_TRUE(t->sound.MusicOn);
  EXPECT_EQ(t->sound.VoiceFolder(), t.fake.system.folder / "../common/mj/");
}

TEST(SoundStartup, WithoutADeviceTheGameGoesOnSilently) {
  TestClient t;
  // With the device failing to open, the game keeps running with effects off, and even an explicit
  // background loop plays nothing.
  t.fake.sound.openOk = false;
  t.StartConnected();
  EXPECT_FALSE(t->Ended());
  EXPECT_FALSE(t->sound.EffectsOn);
  t->sound.PlayEffect(Sound::kTile);
  t->sound.PlaySound(t->sound.SoundFile(Sound::kBackground), true);
  EXPECT_TRUE(t.fake.sound.played.empty());
}

// Each effect and voice stops what plays (the background loop too), and nothing restarts it.
TEST(SoundPlayer, OneSoundAtATime) {
  TestClient t;
  t->Startup(TestClient::PlayerLine());
  const int stops = t.fake.sound.stops;
  t->sound.PlayEffect(Sound::kTile);
  t->sound.PlayVoice(0, "01.wav");
  // One stop each for the effect and the voice, and StopSound adds a third.
  EXPECT_EQ(t.fake.sound.stops, stops + 2);
  EXPECT_EQ(t.fake.sound.played, (Files{"majiang.wav loop", "dapai.wav", "v00000001.wav"}));
  t->sound.StopSound();
  EXPECT_EQ(t.fake.sound.stops, stops + 3);
}

TEST(SoundPlayer, SlotsAndEffectNamesPlayTheirFiles) {
  TestClient t;
  t.StartConnected();
  const struct {
    int slot;
    const char* file;
  } cases[] = {{Sound::kTile, "dapai.wav"},  {Sound::kDeal, "qupai.wav"},
               {Sound::kShuffle, "xipai.wav"}, {Sound::kDice, "zhise.wav"},
               {Sound::kWarning, "tishi.wav"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    t.fake.sound.paths.clear();
    t->sound.PlayEffect(c.slot);
    t->sound.PlaySound(std::string_view(c.file));
    EXPECT_EQ(t.fake.sound.paths, (std::vector<std::filesystem::path>{Music(t, c.file), Music(t, c.file)}));
  }
  t.fake.sound.played.clear();
  // Slots outside the named ones play nothing.
  t->sound.PlayEffect(0);
  t->sound.PlayEffect(7);
  EXPECT_TRUE(t.fake.sound.played.empty());
}

TEST(SoundPlayer, VolumeStepsBecomeAttenuation) {
  TestClient t;
  t.StartConnected();
  t->sound.PlayEffect(Sound::kTile);
  // v - 3000 hundredths of a decibel, as the port's linear percentage.
  const struct {
    int step, percent;
  } cases[] = {{3000, 100}, {2000, 32}, {1000, 10}, {0, 3}, {-1, 3}, {3001, 3}, {2600, 63}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    t->sound.SetVolume(c.step);
    EXPECT_EQ(t.fake.sound.volume, c.percent);
  }
}

TEST(SoundPlayer, AFailingDeviceSilencesEffectsForTheRestOfTheRun) {
  TestClient t;
  t.StartConnected();
  std::vector<std::string> reasons;
  t->diagnostics.sink = [&](const std::string& why) { reasons.push_back(why); };
  t.fake.sound.failPlay = true;
  t->sound.PlayVoice(1, "11.wav");
  EXPECT_FALSE(t->sound.EffectsOn);
  EXPECT_FALSE(t->Ended());
  // The failure is reported once; the silenced effects try the device no more.
  EXPECT_EQ(reasons, std::vector<std::string>{"sound device: sound buffer failed; sound effects off"});
  t.fake.sound.failPlay = false;
  t->sound.PlayEffect(Sound::kTile);
  t->sound.PlayVoice(1, "11.wav");
  t->sound.PlaySound(std::string_view("dapai.wav"));
  EXPECT_TRUE(t.fake.sound.played.empty());
}

TEST(SoundPlayer, EffectsOffSilencesEffectsAndVoicesButNotTheLoop) {
  TestClient t;
  t.StartConnected();
  t->sound.EffectsOn = false;
  t->sound.PlayEffect(Sound::kDice);
  t->sound.PlayVoice(2, "09.wav");
  t->sound.PlayVoice("v00100013a1.wav");
  EXPECT_TRUE(t.fake.sound.played.empty());
  // The background loop is the one sound that EffectsOn does not gate.
  t->sound.PlaySound(t->sound.SoundFile(Sound::kBackground), true);
  EXPECT_EQ(t.fake.sound.played, Files{"majiang.wav loop"});
}

TEST(SoundPlayer, ClosingStopsTheCurrentSound) {
  TestClient t;
  t.StartConnected();
  const int stops = t.fake.sound.stops;
  t->sound.Close();
  // Closing stops exactly once, and later effects stay silent.
  EXPECT_EQ(t.fake.sound.stops, stops + 1);
  t->sound.PlayEffect(Sound::kTile);
  EXPECT_TRUE(t.fake.sound.played.empty());
}

TEST(VoiceFiles, NamesFromTheProfileAndATail) {
  TestClient t;
  t.StartConnected();
  auto& u = t->st.userinfo;
  const struct {
    const char* what;
    std::string voice1, voice2;
    int sex, voiceSex;
    std::string tail, file;
  } cases[] = {
      {"a woman, 5 of dots", "00", "20", 0, 2, VoiceDigits(0x85) + ".wav", "v00200245.wav"},
      {"a man, 7 characters", "00", "30", 1, 3, VoiceDigits(0x47) + ".wav", "v00301387.wav"},
      {"East wind, dialect", "27", "10", 1, 3, VoiceDigits(0x11) + ".wav", "v27101311.wav"},
      {"3 bamboo", "00", "10", 0, 2, VoiceDigits(0x23) + ".wav", "v00100223.wav"},
      {"hu", "00", "10", 0, 2, "09.wav", "v00100209.wav"},
      {"a phrase", "00", "20", 0, 2, "a8.wav", "v002002a8.wav"},
      {"damaged codes", "../", "x", 1, 3, "02.wav", "v00001302.wav"},
      {"a sex byte from the wire", "00", "10", 255, 3, "01.wav", "v0010255301.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    u[2].voice1 = c.voice1;
    u[2].voice2 = c.voice2;
    u[2].sex = static_cast<std::uint8_t>(c.sex);
    u[2].voiceSex = static_cast<std::uint8_t>(c.voiceSex);
    const std::string& expected = c.file;
    EXPECT_EQ(t->sound.VoiceFile(2, c.tail), expected);
    t.fake.sound.paths.clear();
    t->sound.PlayVoice(2, c.tail);
    ASSERT_EQ(t.fake.sound.paths.size(), 1u);
    EXPECT_EQ(t.fake.sound.paths[0], t.fake.system.folder / "../common/mj/" / expected);
    EXPECT_EQ(t.fake.sound.volume, 100);
  }
}

// The table's callers reach the device through the player, with the same files as before.
class SoundAtTheTable : public GameTest {};

TEST_F(SoundAtTheTable, ADiscardPlaysTheTileThenTheDiscardersVoice) {
  auto& w = t->st.userinfo[2];
  w.sex = 0;
  w.voiceSex = 2;
  w.voice1 = "00";
  w.voice2 = "20";
  t.fake.sound.played.clear();
  Discard(2, 0x85);
  // The tile effect comes first and the discarder's voice follows it.
  EXPECT_EQ(t.fake.sound.played, (Files{"dapai.wav", "v00200245.wav"}));
  EXPECT_EQ(t.fake.sound.paths.back(), t.fake.system.folder / "../common/mj/v00200245.wav");
}

TEST_F(SoundAtTheTable, TableEffectsAndChatVoicesStopWhenEffectsAreOff) {
  t->sound.EffectsOn = false;
  t.fake.sound.played.clear();
  // Building the wall, a discard and a chat frame all stay silent while effects are off. Once
  // effects are back on, the chat frame plays seat 1's voice for the 'a' and 2 in its values.
  t->handCycle.Run(HandCycle::Phase::BuildWall);
  Discard(1, 0x11);
  Feed(FrameOf(19).Seat(SeatOf(1)).Values(1, 0, 'a', 2).Gbk(16, "hi", 200));
  EXPECT_TRUE(t.fake.sound.played.empty());
  t->sound.EffectsOn = true;
  Feed(FrameOf(19).Seat(SeatOf(1)).Values(1, 0, 'a', 2).Gbk(16, "hi", 200));
  EXPECT_EQ(t.fake.sound.played, Files{t->sound.VoiceFile(1, "a2.wav")});
}

}  // namespace
}  // namespace orvl::test
