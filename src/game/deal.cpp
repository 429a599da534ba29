// The start of a hand (dealer, dice, wall break), the deal and every draw, the wild tile.
#include <array>
#include <exception>

#include "game/play.h"
#include "wire/views.h"

namespace orvl {
namespace {

constexpr int kWallImages = 136;
constexpr int kLocalFaceDown = 7;  // standing back of view 0

int Mod(int a, int m) { return (a % m + m) % m; }

}  // namespace

void Play::RegisterTileInput() {
  if (tileInput_) return;
  tileInput_ = true;
  RegisterPanelInput();
  for (int i = 0; i < table::kTileImages; ++i) {
    const auto id = c_.view.TileImage(i);
    c_.input.On(id, {.down = [this, i](MouseButton b, int, int) {
                       c_.BestEffort([&] { OnTileMouseDown(i, b); });
                     },
                     .enter = [this, i] { c_.BestEffort([&] { OnTileHover(i); }); }});
  }
}

void Play::OnHandStart(const wire::Received& f) {
  auto& st = c_.st;
  auto& view = c_.view;
  auto& sc = c_.scene;
  RegisterTileInput();
  c_.hand.DrawFromHead = true;
  SkipDiscardFiling = false;

  // Untrusted dice: anything but 1..6 counts as 1, as the dice animation shows it.
  std::array<int, 4> d{};
  for (std::size_t k = 0; k < 4; ++k) {
    const int x = f.value.at(k);
    d.at(k) = x >= 1 && x <= 6 ? x : 1;
  }
  int dealer = -1;
  for (int v = 0; v < 4; ++v)
    if (st.custom.at(static_cast<std::size_t>(v)).seat == f.seat) {
      dealer = v;
      break;
    }
  if (dealer >= 0) {
    st.custom.at(static_cast<std::size_t>(dealer)).isDealer = kTrue;
    view.RollDice(d[0], d[1], d[2], d[3]);
    // Stack d0+d1+d2+d3 of the wall the first two dice count to, running on into the next.
    const int wall = Mod(dealer - d[0] - d[1] + 13, 4);
    c_.hand.WallFront = (wall * 17 + d[0] + d[1] + d[2] + d[3]) * 2 % kWallImages;
    c_.hand.WallBack = (c_.hand.WallFront + 134) % kWallImages;
  }

  c_.hand.DiceDoubling = frames::HandStart{f}.DiceDoubling();
  auto shown = [&](table::ElemId e, bool on) { sc.Show(e, on); };
  if (c_.hand.DiceDoubling != 0) {
    c_.hand.DiceMultiple = d[2] + d[3];
    sc.SetCaption(view.lblDifen, std::to_string(c_.hand.DiceMultiple));
    shown(view.lblDifen, true);
    shown(view.imgBeishu, true);
    for (std::size_t k = 0; k < 2; ++k) {
      view.LoadResourceImage(table::ImageIds::At(view.ids.SeziIds, d.at(2 + k) - 1), view.imgsezi.at(k));
      shown(view.imgsezi.at(k), true);
    }
  } else {
    for (auto e : {view.lblDifen, view.imgBeishu, view.imgsezi[0], view.imgsezi[1], view.lbfont[0],
                   view.lbfont[1], view.lbfont[2]})
      shown(e, false);
  }
  if (st.WealthMultiple != 0) {
    view.ShowWealth(true);
  } else {
    shown(view.lbwealth, false);
    shown(view.Imgwealth, false);
  }

  if (dealer < 0) {
    c_.ports.window.MessageBox("提示", "有玩家退出，游戏结束！");
    c_.RestoreLobby();
    c_.EndProgram();
  }

  for (auto e : {view.ZhiNan, view.Host, view.Zhuang}) {
    sc.Show(e);
    sc.BringToFront(e);
  }
  c_.hand.SeenCounts = {};
  for (int k = 0; k < 5; ++k) {
    const auto e = view.Operation.at(static_cast<std::size_t>(k));
    sc.Hide(e);
    sc[e].enabled = false;
    view.LoadResourceImage(table::ImageIds::At(view.ids.OperationIds, 3 * k), e);
  }
}

void Play::OnDealBatch(const wire::Received& f) {
  SkipDiscardFiling = false;
  c_.sound.PlaySound("qupai.wav");
  TakeTiles(f.seat, frames::DealBatch{f}.Tiles());
}

void Play::OnSingleTile(const wire::Received& f) {
  const std::array<TileCode, 1> tile{static_cast<TileCode>(f.value[3] & 0xFF)};
  TakeTiles(f.seat, tile);
}

void Play::OnWildTile(const wire::Received& f) {
  c_.hand.WildTile = f.value[2] & 0xFF;
  c_.hand.WildIndicator = f.value[3] & 0xFF;
}

void Play::TakeTiles(int seat, std::span<const TileCode> tiles) {
  const bool single = tiles.size() == 1;
  // A failing step ends the handler there; what it changed so far stays changed.
  RunGuarded([&] {
    const int v = c_.st.ViewSeat(seat);
    FileWaitingDiscard(v, single);
    SkipDiscardFiling = false;
    c_.view.SetHandSizes();
    auto& p = c_.st.custom.at(static_cast<std::size_t>(v));
    const int first = p.handStart + p.sum;
    p.sum = static_cast<std::int16_t>(p.sum + static_cast<int>(tiles.size()));
    if (v == 0)
      TakeLocal(first, tiles);
    else
      TakeOther(v, first, tiles);
    c_.hand.DrawFromHead = true;
  }, [&](const std::exception* e) {
    if (!e) throw;  // not a failure of this step: the router's ladder takes it
    c_.diagnostics.Report(std::string("taking tiles: ") + e->what());
  });
}

// The tile in the middle of the table was not claimed: the draw files it with its discarder.
void Play::FileWaitingDiscard(int drawer, bool single) {
  if (c_.hand.CurrentDiscardImage < 0 || c_.hand.CurrentDiscard <= 0 || SkipDiscardFiling) return;
  if (single) {
    c_.ports.window.SceneChanged();
    c_.waits.HoldToWatch(0.4);
  }
  // The local player's discard waits for the next player in turn, on the right.
  if (c_.hand.LastDiscarder == 0 ? drawer != 3
                                 : (c_.hand.LastDiscarder < 1 || c_.hand.LastDiscarder > 3))
    return;
  c_.view.FileDiscard(c_.hand.LastDiscarder, c_.hand.CurrentDiscardImage);
  BlinkCount = 3;
}

void Play::TakeOther(int v, int first, std::span<const TileCode> tiles) {
  auto& view = c_.view;
  auto& p = c_.st.custom.at(static_cast<std::size_t>(v));
  const bool replacement = tiles.size() == 1 && !c_.hand.DrawFromHead;
  int image = -1;
  for (std::size_t k = 0; k < tiles.size(); ++k) {
    const int slot = first + static_cast<int>(k);
    image = replacement ? c_.hand.WallBack : c_.hand.WallFront;
    p.tiles.at(static_cast<std::size_t>(slot)) = {SlotState::Concealed, 0, static_cast<std::int16_t>(image)};
    view.PlaceHandTile(v, slot);
    if (replacement)
      AdvanceWallBack();
    else
      c_.hand.WallFront = (c_.hand.WallFront + 1) % kWallImages;
  }
  if (tiles.size() != 1 || !(replacement || c_.hand.WildTile >= 1 || p.sum == 14)) return;
  // A drawn tile stands apart from the row, along the hand.
  const auto e = view.TileImage(image);
  if (e == table::kNoElem) return;
  const auto r = c_.scene[e].rect;
  const int apart = view.Scaled(10);
  if (v == 1) c_.scene.Move(e, r.x, r.y + apart);
  if (v == 2) c_.scene.Move(e, r.x - apart, r.y);
  if (v == 3) c_.scene.Move(e, r.x, r.y - apart);
}

void Play::TakeLocal(int first, std::span<const TileCode> tiles) {
  auto& view = c_.view;
  auto& sc = c_.scene;
  auto& me = c_.st.custom[0];
  auto store = [&](int slot, TileCode t, int image) {
    me.tiles.at(static_cast<std::size_t>(slot)) = {SlotState::Concealed, static_cast<std::int16_t>(t),
                                                   static_cast<std::int16_t>(image)};
    view.PlaceHandTile(0, slot);
  };
  auto setApart = [&](int image) {
    const auto e = view.TileImage(image);
    if (e != table::kNoElem) sc.Move(e, sc[e].rect.x + view.TileW[0] / 2, sc[e].rect.y);
  };

  if (tiles.size() != 1) {
    for (std::size_t k = 0; k < tiles.size(); ++k) {
      store(first + static_cast<int>(k), tiles[k], c_.hand.WallFront);
      c_.hand.WallFront = (c_.hand.WallFront + 1) % kWallImages;
    }
    return;
  }

  if (c_.hand.DrawFromHead) {
    const int image = c_.hand.WallFront;
    store(first, tiles[0], image);
    if (c_.hand.WildTile >= 1) setApart(image);
    c_.hand.WallFront = (c_.hand.WallFront + 1) % kWallImages;
  } else {
    // A replacement after a gang: the row closes up and is sorted before the tile arrives.
    for (int s = me.handStart; s < me.handStart + me.sum; ++s) {
      if (s == first) continue;
      const auto e = view.TileImage(me.tiles.at(static_cast<std::size_t>(s)).image);
      if (e != table::kNoElem) sc.Place(e, view.HandTileRect(0, s));
    }
    SortHand(0, me.sum - 1);
    const int image = c_.hand.WallBack;
    store(first, tiles[0], image);
    setApart(image);
    AdvanceWallBack();
  }

  // The end of the deal: the hand is turned face down for a second and comes back sorted.
  if (c_.hand.WildTile < 0 && (me.sum == 14 || (me.sum == 13 && me.isDealer == 0))) {
    for (int s = me.handStart; s < me.handStart + me.sum; ++s)
      view.SetTileSprite(me.tiles.at(static_cast<std::size_t>(s)).image, kLocalFaceDown);
    c_.ports.window.SceneChanged();
    c_.waits.HoldToWatch(1.0);
    SortHand(0, me.sum);
  }
}

}  // namespace orvl
