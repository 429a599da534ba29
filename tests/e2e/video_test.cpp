// Webcam video at a real table: four clients with the generated camera against orvl-server
// and its relay. Each shows the other three players' pictures soon after the deal; a photo
// is the frame shown, byte for byte a BMP image; a blocked seat stops showing; nothing flows
// between the hands; a player who left shows nothing in the next hand. A client without a camera
// gets the notice and still sees the others. A spectator sees the players and sends nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "e2e/table.h"

namespace orvl::e2e {
namespace {

using namespace std::chrono_literals;

struct VideoLine {
  bool found = false;
  int camera = 0;
  std::array<int, 4> shown{}, frames{}, blocked{};  // by ViewSeat 1..3
  std::string photo;
};

VideoLine ReadVideo(const std::string& scene) {
  VideoLine v;
  std::smatch m;
  static const std::regex re(
      "video on=1 camera=(\\d) pending=\\d shown=(\\d+),(\\d+),(\\d+) frames=(\\d+),(\\d+),(\\d+) "
      "blocked=(\\d),(\\d),(\\d) windows=[0-9,]+ photo=([0-9a-f]*)");
  if (!std::regex_search(scene, m, re)) return v;
  v.found = true;
  v.camera = std::stoi(m[1]);
  for (int i = 1; i <= 3; ++i) {
    v.shown[static_cast<std::size_t>(i)] = std::stoi(m[1 + i]);
    v.frames[static_cast<std::size_t>(i)] = std::stoi(m[4 + i]);
    v.blocked[static_cast<std::size_t>(i)] = std::stoi(m[7 + i]);
  }
  v.photo = m[11];
  return v;
}

bool Dealt(const std::string& scene) {
  const auto at = scene.find("hand concealed=");
  return at != std::string::npos && scene.size() > at + 15 && std::isdigit(static_cast<unsigned char>(scene[at + 15]));
}

// The view seat (1..3) at which a scene shows the player with this nickname, or 0.
int SeatOf(const std::string& scene, const std::string& nick) {
  for (int v = 1; v <= 3; ++v) {
    const std::string label = "\nNid(" + std::to_string(v) + ") ";
    const auto at = scene.find(label);
    if (at == std::string::npos) continue;
    const auto line = scene.substr(at + 1, scene.find('\n', at + 1) - at - 1);
    if (line.find("] " + nick + "\"") != std::string::npos) return v;
  }
  return 0;
}

std::string Fnv(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// The seat's video line once it shows another player's pictures, or after a minute.
VideoLine WaitForPictures(Seat& seat) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  VideoLine v;
  do {
    std::this_thread::sleep_for(300ms);
    v = ReadVideo(seat.Scene());
  } while (v.shown[1] + v.shown[2] + v.shown[3] == 0 && std::chrono::steady_clock::now() < until);
  EXPECT_GT(v.shown[1] + v.shown[2] + v.shown[3], 0) << seat.Scene();
  return v;
}

TEST(Video, FourPlayersSeeEachOtherThroughTheRelay) {
  // Ten seconds between the hands (five real), so the tear-down can be watched.
  Server server({.robots = 0, .hands = 2, .timeScale = 2, .continueSeconds = 10, .reconnectSeconds = 1});
  ASSERT_NE(server.port, 0) << server.process->Output();
  ASSERT_NE(server.videoPort, 0) << server.process->Output();
  const SeatOptions camera{.env = {{"ORVL_FAKE_CAMERA", "1"}}};
  std::vector<std::unique_ptr<Seat>> seats;
  for (const char* account : {"demo1", "demo2", "demo3", "demo4"})
    seats.push_back(std::make_unique<Seat>(server, account, camera));

  // Within 2 s of the deal every client shows the three others.
  for (auto& s : seats) {
    const auto until = std::chrono::steady_clock::now() + 90s;
    std::string scene;
    while (!Dealt(scene = s->Scene()) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(Dealt(scene)) << s->account << "\n" << scene << s->lobby->Output();
  }
  std::this_thread::sleep_for(2s);
  for (auto& s : seats) {
    const auto scene = s->Scene();
    const auto v = ReadVideo(scene);
    ASSERT_TRUE(v.found) << scene;
    EXPECT_EQ(v.camera, 1) << s->account;
    for (int i = 1; i <= 3; ++i) EXPECT_GT(v.shown[static_cast<std::size_t>(i)], 0) << s->account << " seat " << i << "\n" << scene;
  }

  // A photo of seat 1: a BMP image of the frame shown, 160 x 120 at 24 bits.
  Seat& east = *seats[0];
  east.ClickOn("VideoSeatIcon(1,2)");
  const auto until = std::chrono::steady_clock::now() + 10s;
  std::filesystem::path photo;
  while (photo.empty() && std::chrono::steady_clock::now() < until) {
    if (std::filesystem::exists(east.home / "photo"))
      for (const auto& e : std::filesystem::directory_iterator(east.home / "photo")) photo = e.path();
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(photo.empty());
  const std::string bytes = ReadFile(photo);
  ASSERT_EQ(bytes.size(), 57654u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<unsigned char>(bytes[18]) | static_cast<unsigned char>(bytes[19]) << 8, 160);
  EXPECT_EQ(static_cast<unsigned char>(bytes[22]) | static_cast<unsigned char>(bytes[23]) << 8, 120);
  EXPECT_EQ(ReadVideo(east.Scene()).photo, Fnv(bytes)) << "the photo is the last frame the table showed";

  // Blocking one seat stops its frames; the others go on. demo4's seat is kept for later.
  const int gone = SeatOf(east.Scene(), "北风");  // demo4's nickname
  ASSERT_GT(gone, 0) << east.Scene();
  const auto blocked = static_cast<std::size_t>(gone == 2 ? 3 : 2);
  const auto going = static_cast<std::size_t>(6 - gone - static_cast<int>(blocked));
  east.ClickOn("VideoSeatIcon(" + std::to_string(blocked) + ",0)");
  auto before = ReadVideo(east.Scene());
  ASSERT_EQ(before.blocked[blocked], 1);
  std::this_thread::sleep_for(1500ms);
  auto after = ReadVideo(east.Scene());
  EXPECT_EQ(after.frames[blocked], before.frames[blocked]);
  EXPECT_EQ(after.shown[blocked], 0);
  EXPECT_GT(after.frames[going], before.frames[going]);

  // demo4 goes away; this server tells departures between hands.
  seats[3]->lobby->Kill();

  // The hand ends: the video is torn down, nothing flows and no picture shows until the next.
  const auto until3 = std::chrono::steady_clock::now() + 120s;
  while (east.HandsRecorded() < 1 && std::chrono::steady_clock::now() < until3) std::this_thread::sleep_for(200ms);
  ASSERT_GE(east.HandsRecorded(), 1);
  const auto end1 = ReadVideo(east.Scene());
  std::this_thread::sleep_for(1s);
  const auto end2 = ReadVideo(east.Scene());
  EXPECT_EQ(end1.frames, end2.frames);
  EXPECT_EQ(end2.shown, (std::array<int, 4>{}));

  // The next hand: demo4's seat (a robot's now) shows nothing; the block ended with the hand.
  const auto until4 = std::chrono::steady_clock::now() + 60s;
  VideoLine next;
  do {
    std::this_thread::sleep_for(300ms);
    next = ReadVideo(east.Scene());
  } while ((next.shown[blocked] == 0 || next.shown[going] == 0) && std::chrono::steady_clock::now() < until4);
  EXPECT_GT(next.shown[blocked], 0);
  EXPECT_GT(next.shown[going], 0);
  EXPECT_EQ(next.shown[static_cast<std::size_t>(gone)], 0);
  EXPECT_EQ(next.frames[static_cast<std::size_t>(gone)], end2.frames[static_cast<std::size_t>(gone)]);
}

TEST(Video, AClientWithoutACameraGetsTheNoticeAndSeesTheOthers) {
  Server server({.robots = 2, .hands = 1, .timeScale = 4});
  ASSERT_NE(server.videoPort, 0) << server.process->Output();
  Seat with(server, "demo1", {.env = {{"ORVL_FAKE_CAMERA", "1"}}});
  Seat without(server, "demo2", {.env = {{"ORVL_FAKE_CAMERA", "none"}}});
  const auto scene = without.WaitForScene("您没有视频设备或您的视频源正在使用。", 60s);
  ASSERT_NE(scene.find("您没有视频设备或您的视频源正在使用。"), std::string::npos) << scene;
  const VideoLine v = WaitForPictures(without);
  EXPECT_EQ(v.camera, 0);
}

// A spectator logs in to the relay as a viewer: it sees the other player's pictures while its
// own camera stays off, and the watched player still sees the other one.
TEST(Video, ASpectatorSeesThePlayersPicturesAndSendsNone) {
  Server server({.robots = 2, .hands = 2, .timeScale = 4});
  ASSERT_NE(server.videoPort, 0) << server.process->Output();
  Seat watched(server, "demo1", {.env = {{"ORVL_FAKE_CAMERA", "1"}}});
  Seat other(server, "demo2", {.env = {{"ORVL_FAKE_CAMERA", "1"}}});
  Seat watcher(server, "watch1", {.lobbyArgs = {"--spectate", "1001"}, .env = {{"ORVL_FAKE_CAMERA", "1"}}});
  const VideoLine v = WaitForPictures(watcher);
  EXPECT_EQ(v.camera, 0);
  // The watched player's links form on their own time; the viewer does not take its pictures.
  const VideoLine p = WaitForPictures(watched);
  EXPECT_GT(p.frames[1] + p.frames[2] + p.frames[3], 0) << watched.Scene();
}

}  // namespace
}  // namespace orvl::e2e
