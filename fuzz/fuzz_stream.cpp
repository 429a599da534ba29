// Whole server streams into a seated client: the seeds are real hands recorded from the
// development server's table (tests/game/stream_seeds_test.cpp writes them), so mutations
// land deep inside table entry, deals, claims, reveals and settlements. Virtual time runs
// between frames so the turn timer, the automatic player and the continue countdown fire,
// and the local player may answer its turns through the window's own input.
//
// Input: two control bytes, then the bytes that arrive.
//   byte 0 bit 0      the robot switch of the command line (the client plays its own turns)
//   byte 0 bit 1      a spectator's command line
//   byte 0 bit 2      the local player acts when armed: presses an offered action button
//                     or a chi or gang choice
//   byte 0 bit 3      offers are refused with the right button on a tile outside the row
//   byte 0 bits 4..6  chunk size: 272 (one frame), 1, 7, 271, 273, 545, 4096 or everything
//   byte 0 bit 7      a minute of virtual time after the stream instead of five seconds
//   byte 1 bits 0..2  the choice seed s: the n-th action takes the (s * n mod count)-th armed
//                     element, buttons in the order win, gang, peng, chi, pass, and the
//                     (s * n mod count)-th tile of the row (0: always the biggest claim)
//   byte 1 bit 3      when acting, the local player also discards by clicking a tile of its
//                     row (else its turn timer plays the turn)
//   byte 1 bits 4..5  ticks of 50 ms per frame that arrived: 1, 3, 10 or 30
//   byte 1 bit 6      the socket closes after the stream (the reconnection path)
//   byte 1 bit 7      the server waits for the local answer: while the local turn's countdown
//                     runs unanswered, time runs before the next bytes (up to 20 s a turn)
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "support/fake_platform.h"

namespace {

constexpr std::size_t kChunks[] = {orvl::wire::kFrameSize, 1, 7, 271, 273, 545, 4096, 0};
constexpr int kTicksPerFrame[] = {1, 3, 10, 30};

using orvl::table::ElemId;
using orvl::table::kNoElem;

struct Actor {
  orvl::test::TestClient& t;
  unsigned seed;
  bool clicksTiles, rightPass;
  std::array<ElemId, 5> operation{};
  std::array<ElemId, 3> chi{};
  std::array<ElemId, 4> gang{};
  unsigned turn = 0;

  Actor(orvl::test::TestClient& tc, unsigned s, bool tiles, bool right)
      : t(tc), seed(s), clicksTiles(tiles), rightPass(right) {
    constexpr int kBiggestFirst[] = {3, 2, 1, 0, 4};
    for (std::size_t k = 0; k < operation.size(); ++k)
      operation[k] = t->scene.Find("Operation(" + std::to_string(kBiggestFirst[k]) + ")");
    for (std::size_t k = 0; k < chi.size(); ++k) chi[k] = t->scene.Find("Chi(" + std::to_string(k) + ")");
    for (std::size_t k = 0; k < gang.size(); ++k) gang[k] = t->scene.Find("Gang(" + std::to_string(k) + ")");
  }

  bool Armed(ElemId id) {
    if (id == kNoElem) return false;
    const auto& e = t->scene[id];
    return e.visible && e.enabled && e.form == 0;
  }
  void Press(ElemId id, orvl::MouseButton b = orvl::MouseButton::Left) {
    const auto r = t->scene[id].rect;
    t->OnMouseMove(0, r.x + r.w / 2, r.y + r.h / 2);
    t->OnMouseDown(0, r.x + r.w / 2, r.y + r.h / 2, b);
    t->OnMouseUp(0, r.x + r.w / 2, r.y + r.h / 2, b);
  }
  // Presses one of the armed elements, the seed and the turn count choosing which.
  template <std::size_t N>
  bool PressOne(const std::array<ElemId, N>& ids) {
    std::array<ElemId, N> armed{};
    std::size_t n = 0;
    for (ElemId id : ids)
      if (Armed(id)) armed[n++] = id;
    if (n == 0) return false;
    Press(armed[(seed * turn++) % n]);
    return true;
  }

  // One look at the table after a tick: answer what is on offer, at most one action.
  void Act() {
    auto& play = t->play;
    if (rightPass && play.OfferMask != 0 && !play.MayDiscard && RightPassOnWall()) return;
    if (PressOne(chi) || PressOne(gang) || PressOne(operation)) return;
    if (!clicksTiles || !play.MayDiscard) return;
    const auto& me = t->st.custom[0];
    if (me.sum <= 0 || me.handStart < 0 || me.handStart + me.sum > orvl::kSlots) return;
    const int slot = me.handStart + static_cast<int>((seed * turn++) % static_cast<unsigned>(me.sum));
    const int image = me.tiles[static_cast<std::size_t>(slot)].image;
    if (image < 0 || image >= orvl::table::kTileImages) return;
    const ElemId id = t->view.TileImage(image);
    if (id != kNoElem) Press(id);
  }
  // The first shown tile image that is not in the local row, pressed with the right button.
  bool RightPassOnWall() {
    for (int image = 0; image < orvl::table::kTileImages; ++image) {
      const ElemId id = t->view.TileImage(image);
      if (id == kNoElem || !t->scene[id].visible || t->play.IsInHand(image)) continue;
      Press(id, orvl::MouseButton::Right);
      return true;
    }
    return false;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t mode = data[0], choice = data[1];
  std::span<const std::uint8_t> bytes(data + 2, size - 2);

  orvl::test::TestClient t;
  t.StartConnected((mode & 2) ? "L$secret$127.0.0.1$4000$Room$77"
                              : orvl::test::TestClient::PlayerLine("L", mode & 1));
  t.Ticks(4);  // login sent, link watched
  const bool acts = (mode & 4) != 0;
  Actor actor(t, choice & 7u, (choice & 8) != 0, (mode & 8) != 0);
  const int perFrame = kTicksPerFrame[(choice >> 4) & 3];
  auto tick = [&](int n) {
    for (int i = 0; i < n && !t->Ended(); ++i) {
      t.Ticks(1);
      if (acts && !t->Ended()) actor.Act();
    }
  };

  std::size_t chunk = kChunks[(mode >> 4) & 7];
  if (chunk == 0) chunk = bytes.size() ? bytes.size() : 1;
  std::size_t framesIn = 0;
  int waited = 0;  // ticks spent waiting for local answers, bounded per input
  for (std::size_t at = 0; at < bytes.size() && !t->Ended(); at += chunk) {
    const std::size_t n = std::min(chunk, bytes.size() - at);
    t->OnSocketData(bytes.subspan(at, n));
    // The pump takes one frame a tick; time runs only for frames that are whole.
    const std::size_t whole = (at + n) / orvl::wire::kFrameSize;
    tick(perFrame * static_cast<int>(whole - framesIn));
    framesIn = whole;
    if (choice & 128) {
      const auto& play = t->play;
      for (int i = 0; i < 400 && waited < 4000 && !t->Ended() && play.MyTurn && play.ActionState < 2 &&
                      t->play.TurnBeat.running;
           ++i, ++waited)
        tick(1);
    }
  }
  if ((choice & 64) && !t->Ended()) t->OnSocketClosed();
  tick((mode & 128) ? 1200 : 100);
  return 0;
}
