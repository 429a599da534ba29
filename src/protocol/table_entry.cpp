/*
 * Handles the three frames that seat the client at a table. The login reply clears per-match
 * state, reports a refusal to the lobby, and records the turn timing and an advertisement page.
 * Each seat name extends one entry of SeatNames, and at the fourth the views are rotated so view 0
 * is the local player. Each profile fills one view's seat box. EntryMark and st.EntryCount carry
 * the count across calls: the fourth seat name sets the mark and resets the count to 0, each later
 * profile adds one, and at four FinishEntry draws the seat wind and assigns voices.
 */
#include "protocol/table_entry.h"

#include <algorithm>
#include <cctype>

#include "link/link.h"
#include "platform/exit_codes.h"
#include "platform/hand_cycle.h"
#include "platform/lifecycle.h"
#include "props/props.h"
#include "protocol/between_hands.h"
#include "protocol/profile.h"
#include "results/results.h"
#include "spectator/onlooker.h"
#include "state/command_line.h"
#include "state/state.h"
#include "table/scene.h"
#include "table/view.h"
#include "video/video.h"
#include "wire/gbk.h"
#include "wire/views.h"

namespace orvl {

namespace {
// The game centre's site, shown in the welcome line.
constexpr const char* kCentreSite = "www.orvelle.com";

// Only web addresses are handed to the web panels; anything else could open a local file
// or run a program.
bool IsWebAddress(const std::string& s) {
  std::string lower;
  for (char ch : s.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const bool scheme = lower.starts_with("http://") || lower.starts_with("https://");
  return scheme && std::none_of(s.begin(), s.end(), [](char ch) {
           return static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7F;
         });
}
}  // namespace

void TableEntry::OnLoginReply(const wire::Received& f) {
  auto& st = c_.st;
  auto& props = c_.props;
  auto& link = c_.link;
  // Every login reply clears what the previous match left behind: held smoke effects, deferred
  // departures, the played flag, match totals and the hand number. A re-login therefore starts as
  // a fresh match.
  props.HoldSmoke = props.HoldSmokeFx = false;
  props.HeldSmoke = {};
  props.HeldSmokeFx = {};
  c_.HoldDepartures = false;
  st.HasPlayed = false;
  c_.results.ClearMatchTotals();
  c_.betweenHands.LoginAnswered();
  link.StartKeepAlive();
  st.juNum = 0;
  st.FreshMatch = true;
  st.AwaitingLogin = false;

  const frames::LoginReply reply{f};
  const int result = reply.Result();
  // Result 1 is the only acceptance. Result 2 and any other value tell the lobby, restore it and
  // end the program, each with its own exit code.
  if (result != 1) {
    c_.lifecycle.NotifyLobby(22);
    c_.view.SetStatusLine(1, "");
    c_.view.SetStatusLine(0, result == 2 ? "启动游戏失败，请重新在大厅就座后进入游戏！"
                                         : "验证错误，请重新登陆游戏！");
    c_.lifecycle.RestoreLobby();
    c_.lifecycle.EndProgram(result == 2 ? exit_code::kCannotStart : exit_code::kLoginRefused);
  }
  st.LoggedIn = true;
  c_.view.SetStatusLine(0, "连接服务器成功！");
  c_.view.SetStatusLine(1, std::string("欢迎进入Orvelle ") + kCentreSite);
  c_.lifecycle.NotifyLobby(771);
  // A robot gets a one-second turn whatever the server grants.
  st.TurnSeconds = st.RobotMode ? 1 : reply.TurnSeconds();
  st.TimeoutLimit = reply.TimeoutLimit();
  st.g_bCanRecon = true;

  AdText = reply.AdText();
  AdPage = AdText.empty() || !IsWebAddress(AdText) ? "" : AdText + ".gamead";
  c_.betweenHands.SetShufflePage(AdPage);
  if (AdPage.empty()) return;
  // The panel shows once the page has loaded.
  c_.diagnostics.BestEffort([&] { c_.ports.web.Navigate(WebPanel::Advert, AdText); });
}

void TableEntry::OnSeatName(const wire::Received& f) {
  auto& st = c_.st;
  c_.diagnostics.BestEffort([&] {
    // Appended as the names come, but never beyond the field's 16 characters: a server that
    // sends the same seat again and again cannot make it grow without end.
    auto& name = st.SeatNames.at(static_cast<std::size_t>(SeatIndex(f.seat)));
    const std::string more = frames::SeatName{f}.Piece();
    name = text::LeftChars(name + more, 16);
  });
  c_.betweenHands.SeatsNamed();
  // Outside spectating, the keep-alive timer stops once seat names arrive.
  if (!st.IsSpectator) c_.ports.scheduler.StopTimer(TimerId::KeepAlive);
  for (table::ElemId ok : c_.view.OK) c_.scene.Hide(ok);
  // Four seat names complete a round. After the fourth (when n was 3) the count restarts at 0, so
  // the profiles that follow can count up to 4 in OnProfile.
  const int n = st.EntryCount;
  st.EntryCount = n + 1;
  EntryMark = true;
  if (n != 3) return;

  st.EntryCount = 0;
  c_.view.StartButtonShowsContinue();
  c_.view.AnNiuPressed[2] = true;
  // Searches seats 3 down to 0 for the local player's name, then rotates so that view v shows seat
  // (k - v + 4) % 4. With the local player at seat 2, views 0..3 get seats 2, 1, 0, 3. If no name
  // matches, custom is left as it was.
  for (int k = 3; k >= 0; --k) {
    if (st.SeatNames.at(static_cast<std::size_t>(k)) != st.custom[0].name) continue;
    for (int v = 0; v < 4; ++v) {
      const int idx = (k - v + 4) % 4;
      auto& p = st.custom.at(static_cast<std::size_t>(v));
      p.seat = static_cast<std::uint8_t>(BitValue(idx));
      p.name = st.SeatNames.at(static_cast<std::size_t>(idx));
    }
    break;
  }
  // Props seats 1..3 are cleared because the rotation may have moved the other players to
  // different views.
  for (int m = 1; m <= 3; ++m) c_.props.ClearSeat(m);
}

void TableEntry::OnProfile(const wire::Received& f) {
  auto& st = c_.st;
  auto& props = c_.props;
  auto& sc = c_.scene;
  const auto& view = c_.view;
  const auto& msg = f.bytes;

  // Props are allowed only when the profile's flag is zero and the launch switch is 1.
  props.Allow(msg[profile::kPropsOff] == 0 && c_.params.PropsSwitch == 1);
  st.GameOverShown = false;

  // A spectator stores each profile in the first slot whose number byte is zero. The profile that
  // fills the last slot seats the watched table and then continues like any other profile. Earlier
  // ones stop here, as does any profile arriving after all four slots are full.
  if (st.IsSpectator) {
    auto slot = std::find_if(SpectatorSlots.begin(), SpectatorSlots.end(),
                             [](const auto& s) { return s[wire::off::kNumberLo] == 0; });
    if (slot == SpectatorSlots.end()) return;
    *slot = msg;
    if (slot != SpectatorSlots.end() - 1) return;
    c_.spectator.SeatWatchedTable();
  }

  c_.betweenHands.ProfileCame();
  if (EntryMark) ++st.EntryCount;

  const std::string account = text::SingleByteText(
      std::span<const std::uint8_t>(msg).subspan(profile::kAccount, 16));
  const std::int32_t w = profile::WealthMultiple(msg);
  const int seat = f.seat;
  // j is the view the profile goes to. Seat code 15 keeps view 0, the four seat codes map through
  // ViewSeat, code 0 is a newcomer, and any other code is ignored.
  int j = 0;
  if (seat == 15) {
    c_.view.AnNiuPressed[2] = false;
  } else if (seat == 1 || seat == 2 || seat == 4 || seat == 8) {
    for (int m = 1; m <= 3; ++m) props.SeatPicture(m, true);
    for (int m = 1; m <= 3; ++m) c_.video.CloseWindow(m);
    // Other seats go through the common path below. The local seat's own profile only updates
    // props and wealth, then tries to finish entry.
    if (seat != st.custom[0].seat) {
      j = st.ViewSeat(seat);
    } else {
      // The local player's own seat: only its props and the wealth multiple.
      if (props.Loaded() && st.userinfo[0].coins > 0) c_.props.Player(0);
      st.WealthMultiple = w;
      if (w != 0) {
        st.WealthBase[0] = w;
        c_.view.ShowWealthMin(false);
      } else {
        sc.Hide(view.Imgwealth);
        sc.Hide(view.lbwealth);
      }
      FinishEntry();
      return;
    }
  } else if (seat == 0) {
    j = SeatNewcomer(account);
    if (j == 0) return;  // no free seat box: nowhere to show the newcomer
  } else {
    return;  // not a seat code
  }

  const auto jj = static_cast<std::size_t>(j);
  st.custom.at(jj).name = account;
  if (j == 0) c_.video.VideoEnterOwn();
  if (msg[profile::kReady] == 1) {
    sc.Show(view.OK.at(jj));
    sc.BringToFront(view.OK.at(jj));
  }
  auto& u = st.userinfo.at(jj);
  profile::Decode(msg, u);
  if (props.Loaded() && u.coins > 0) c_.props.Player(j);
  // Once a hand has been played, the next hand starts at once when all three others show ready.
  if (st.HasPlayed && sc[view.OK[1]].visible && sc[view.OK[2]].visible && sc[view.OK[3]].visible) {
    c_.view.StartButtonShowsContinue();
    c_.handCycle.NextHand();
    st.TableCleared = true;
  }
  ShowSeatBox(j);
  // The third other player being seated starts the first hand. If the ready check above already
  // set TableCleared, no second hand is started here.
  if (st.OthersSeated == 3 && !st.TableCleared) {
    c_.handCycle.NextHand();
    st.TableCleared = true;
    c_.view.SetStatusLine(0, "游戏将在15秒内开始");
  }
  st.WealthMultiple = w;
  if (w != 0) {
    sc.Show(view.lbfont[1]);
    st.WealthBase.at(jj) = w;
    c_.view.ShowWealthMin(true);
  } else {
    sc.Hide(view.Imgwealth);
    sc.Hide(view.lbwealth);
  }
  if (j == 0) c_.video.ShowLocal();
  FinishEntry();
}

// A newcomer (seat code 0) takes the first free seat box; 0 when none is free. The third
// one seated brings the window up.
int TableEntry::SeatNewcomer(const std::string& account) {
  auto& st = c_.st;
  const auto& sc = c_.scene;
  auto boxEmpty = [&](int k) {
    return sc[c_.view.Nid.at(static_cast<std::size_t>(k))].caption.empty();
  };
  int j = 0;
  // With nobody seated yet, box 1 is taken without looking. Otherwise the lowest box whose name
  // caption is empty is used.
  if (st.OthersSeated < 1) {
    j = 1;
  } else {
    for (int k = 1; k <= 3 && j == 0; ++k)
      if (boxEmpty(k)) j = k;
  }
  if (j == 0) return 0;
  st.custom.at(static_cast<std::size_t>(j)).name = account;
  const auto& prev = st.PrevNames.at(static_cast<std::size_t>(j - 1));
  bool firstChange = false;
  // A change counts when the box last showed a different, non-empty name. Only the first such
  // change since start-up passes true to the video.
  if (!prev.empty() && prev != account) firstChange = ++PlayerChanges == 1;
  if (c_.VideoEnabled) c_.video.VideoEnterOther(j, firstChange);
  // Seating the third other player brings the client window forward and minimises the lobby.
  if (++st.OthersSeated == 3) {
    c_.ports.window.Restore();
    c_.lifecycle.MinimizeLobby();
    c_.diagnostics.BestEffort([&] { c_.ports.window.BringToTop(); });
  }
  return j;
}

// Seat box j shows its player: portrait, name with tag, coins and title; the boards too.
void TableEntry::ShowSeatBox(int j) {
  auto& sc = c_.scene;
  const auto& view = c_.view;
  const auto jj = static_cast<std::size_t>(j);
  const auto& u = c_.st.userinfo.at(jj);
  // The boards get the computed portrait index, while ShowPortrait takes the raw face value.
  const int p = table::PortraitIndex(u.face);
  c_.view.ShowPortrait(j, u.face);
  c_.results.SetBoardPlayer(j, u.name, p);
  sc.SetCaption(view.Nid.at(jj), "[" + u.tag + "] " + u.name);
  sc.SetCaption(view.Cash.at(jj), std::to_string(u.coins) + "金币");
  sc.SetCaption(view.Level.at(jj), u.title);
}

// The fourth profile after the seat names completes table entry.
void TableEntry::FinishEntry() {
  auto& st = c_.st;
  // Runs once per entry round. EntryCount becomes 5 and EntryMark clears, so later profiles cannot
  // bring the count to 4 again until new seat names arrive.
  if (!EntryMark || st.EntryCount != 4) return;
  EntryMark = false;
  st.EntryCount = 5;
  c_.view.DrawSeatWind(SeatIndex(c_.st.custom[0].seat));
  c_.view.ShowCompass();
  c_.view.AnNiuPressed[5] = false;
  c_.view.AnNiuPressed[6] = false;
  AssignVoices();
}

// Two players of one sex never share a voice number.
void TableEntry::AssignVoices() {
  auto& st = c_.st;
  std::array<bool, 6> femaleTaken{};
  std::array<bool, 5> maleTaken{};
  // Scales the random value by the pool size and clamps it into range. A taken index falls back to
  // the lowest free one: with 5 male voices, 0.5 gives 2, and if 2 is taken but 0 is free, 0. Four
  // players draw at most four times from pools of five or six, so a free voice always remains
  // here.
  auto draw = [&](auto& taken) {
    const int n = static_cast<int>(taken.size());
    int r = std::clamp(static_cast<int>(c_.ports.random.Next() * n), 0, n - 1);
    if (taken.at(static_cast<std::size_t>(r))) {
      const auto free = std::find(taken.begin(), taken.end(), false);
      if (free == taken.end()) return -1;
      r = static_cast<int>(free - taken.begin());
    }
    taken.at(static_cast<std::size_t>(r)) = true;
    return r;
  };
  for (std::size_t v = 0; v < 4; ++v) {
    auto& u = st.userinfo[v];
    // Players whose sex is neither 0 nor 1 keep their decoded voices. Every player's second voice
    // is saved, and voiceSex becomes 2 for sex 0 and 3 otherwise.
    if (u.sex == 0 || u.sex == 1) {
      const int r = u.sex == 0 ? draw(femaleTaken) : draw(maleTaken);
      if (r >= 0) {
        u.voice1 = "00";
        u.voice2 = u.sex == 0 ? profile::kFemaleVoices.at(static_cast<std::size_t>(r))
                              : profile::kMaleVoices.at(static_cast<std::size_t>(r));
      }
    }
    SavedVoice[v] = u.voice2;
    u.voiceSex = u.sex != 0 ? 3 : 2;
  }
}

}  // namespace orvl
