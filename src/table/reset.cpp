// Putting the table back to an empty felt between hands, and the two start animations.
#include "table/view.h"

namespace orvl::table {

// Each phase's handler calls the matching member through a lambda that captures this, so the view
// must outlive any phase the cycle still runs.
void TableView::JoinHandCycle(HandCycle& cycle) {
  using P = HandCycle::Phase;
  cycle.On(P::ClearTable, [this] { ClearTable(); });
  cycle.On(P::ResetTable, [this] { ResetTable(); });
  cycle.On(P::ResetHandState, [this] { ResetHandState(); });
  cycle.On(P::BuildWall, [this] { BuildWall(); });
}

void TableView::ClearTable() {
  auto& sc = c_.scene;
  // TileW/TileH are put back to wall sizes first, because hand and discard placement leave them at
  // other per-seat sizes.
  SetWallSizes();
  for (ElemId e : MJ_Image) {
    sc.Hide(e);
    sc.SetPicture(e, 0);
  }
  // Only the tile codes are cleared here; slot state and image go back to their start values in
  // ResetHandState.
  for (auto& p : c_.st.custom)
    for (auto& slot : p.tiles) slot.code = 0;
  for (ElemId e : Operation) {
    // The action buttons are disabled as well as hidden, the same start state LayoutPlayArea gives
    // them.
    sc[e].enabled = false;
    sc.Hide(e);
  }
  for (auto& name : c_.st.SeatNames) name.clear();
  sc.Hide(QM_Image);
  // A spectator keeps the Zhuang caption across the clear.
  if (!c_.st.IsSpectator) sc.SetCaption(Zhuang, "");
}

void TableView::ResetTable() {
  auto& sc = c_.scene;
  auto hide = [&](ElemId e) { sc.Hide(e); };
  for (ElemId e : MJ_Image) hide(e);
  for (ElemId e : {Time_Img, Number, ZhiNan, Host, Zhuang, Words}) hide(e);
  for (ElemId e : Operation) hide(e);
  for (ElemId e : Speak) hide(e);
  // Only Speak[2] is moved back: it keeps its x and gets the scaled y 280, e.g. 210 at scale 0.75.
  sc.Move(Speak[2], sc[Speak[2]].rect.x, Scaled(280));
  for (ElemId e : Chi) hide(e);
  for (ElemId e : Gang) hide(e);

  // LayoutWall also restores the wall sizes, then re-places and restacks every wall image, so
  // later placement starts from a full wall layout.
  LayoutWall();

  // Per-seat origins of the hands and discard areas.
  struct Origin {
    int handX, handY, discardX, discardY;
  };
  constexpr Origin kOrigins[4] = {
      {19, 564, 358, 438}, {163, 192, 287, 238}, {842, 122, 635, 238}, {942, 560, 758, 438}};
  // Each seat's discard cursor and its row start begin at the same origin; AdvanceDiscard measures
  // the cursor against the row start to know when a row is full.
  for (std::size_t v = 0; v < 4; ++v) {
    auto& p = c_.st.custom[v];
    p.handX = static_cast<std::int16_t>(Scaled(kOrigins[v].handX));
    p.handY = static_cast<std::int16_t>(Scaled(kOrigins[v].handY));
    p.discardX = p.discardRowX = static_cast<std::int16_t>(Scaled(kOrigins[v].discardX));
    p.discardY = p.discardRowY = static_cast<std::int16_t>(Scaled(kOrigins[v].discardY));
  }

  // The caption goes back to 1 even though the label is hidden, so it reads 1 when next shown.
  sc.SetCaption(lblDifen, "1");
  sc.Hide(lblDifen);
  for (ElemId e : {imgsezi[0], imgsezi[1], imgBeishu, lbfont[0], lbfont[1], lbfont[2]}) hide(e);
  // Without the wealth multiple its display goes back to 1; with it, it stays as it is.
  if (c_.st.WealthMultiple == 0) {
    SetShownWealth(1);
    sc.Hide(lbwealth);
    sc.Hide(Imgwealth);
  }
  // Bank is the only element this reset shows, and it ends on top of the z order.
  sc.Show(Bank);
  sc.BringToFront(Bank);
}

void TableView::ResetHandState() {
  for (std::size_t v = 0; v < 4; ++v) {
    auto& p = c_.st.custom[v];
    p.result = 0;
    p.isDealer = 0;
    for (auto& slot : p.tiles) {
      // An image of -1 makes TileImage return kNoElem, so PlaceHandTile skips the slot until a
      // real image is assigned.
      slot.state = SlotState::Empty;
      slot.image = -1;
    }
    p.handStart = 4;
    p.sum = 0;
    p.meldEnd = v == 0 ? 3 : 4;
    p.greenGangs = 0;
    p.wildGangs = 0;
    c_.st.SeatNames[v].clear();
  }
  c_.st.EntryCount = 0;
  // Empties the stacking list that RestackRightDiscards keeps for the right seat's discards.
  RightDiscards.fill(0);
  RightDiscardCount = 0;
  c_.st.InHand = false;
}

// A failing step goes to the caller, whose failure ends the program in order.
void TableView::BuildWall() {
  auto& sc = c_.scene;
  PlayEffect("xipai.wav");
  // The first stack of each wall gets the lying back of its view.
  constexpr int kBack[4] = {8, 44, 80, 116};
  // Images 34*w and 34*w+1 are the two layers of wall w's first stack, numbered as LayoutWall
  // places them.
  for (int w = 0; w < 4; ++w) {
    SetTileSprite(34 * w, kBack[w]);
    SetTileSprite(34 * w + 1, kBack[w]);
  }
  // Step k copies the first stack's pictures onto stack k of all four walls, so every wall grows
  // by one stack per frame; after step 16 all 17 stacks are shown.
  for (int k = 1; k <= 16; ++k) {
    for (int w = 0; w < 4; ++w) {
      for (int half = 0; half < 2; ++half) {
        const ElemId from = TileImage(34 * w + half), to = TileImage(34 * w + 2 * k + half);
        sc.SetPicture(to, sc[from].picture);
        sc.Show(to);
      }
    }
    // Each frame is announced and held for a moment so the growth is visible.
    c_.window.SceneChanged();
    c_.waits.WaitToWatch(0.01);
  }
  // The lobby callback runs only when set, after the last stack is shown.
  if (notifyLobby) notifyLobby(1127);
}

void TableView::DrawSeatWind(int seatIndex) {
  if (seatIndex < 0 || seatIndex > 3) return;
  auto& sc = c_.scene;
  PlayEffect("qupai.wav");
  const auto& g = c_.geometry;
  const int w = TileW[0], h = TileH[0];
  // The four images form a row centred on the table; with tiles 36 wide the row spans 144 and
  // starts 72 left of the centre.
  const int x0 = Round(g.tableW / 2.0 - 2.0 * w), y = Round(g.tableH / 2.0 - h);
  for (int i = 0; i < 4; ++i) {
    const ElemId e = TileImage(i);
    sc.Place(e, {x0 + w * i, y, w, h});
    SetTileSprite(i, 7);
    sc.BringToFront(e);
  }
  c_.window.SceneChanged();
  c_.waits.HoldToWatch(0.5);
  // The clamp keeps a random value of 1.0 or beyond from picking past image 3.
  int pick = static_cast<int>(4 * c_.random.Next());
  pick = pick < 0 ? 0 : pick > 3 ? 3 : pick;
  // North, West, South, East faces for seat indices 0..3.
  SetTileSprite(pick, 147 - seatIndex);
  c_.window.SceneChanged();
  c_.waits.HoldToWatch(0.5);
  // The four images are hidden again once the face has been held on screen.
  for (int i = 0; i < 4; ++i) sc.Hide(TileImage(i));
}

}  // namespace orvl::table
