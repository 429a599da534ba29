/*
 * Builds and drives the table's elements in the Scene. CreateDesignElements makes the fixed design
 * elements once; LayoutSeats and LayoutPlayArea add the rest and place them scaled by s(), and
 * later calls change pictures, captions and visibility. Ensure, addOnce and the designCreated_ and
 * playAreaLaid_ flags let layouts run again without adding a name twice, which Scene::Add rejects
 * with std::logic_error. Pictures are set by resource id through LoadResourceImage, which leaves
 * the element as it was when the resource does not exist. Tile images are reached through
 * TileImage, which turns an out-of-range index into kNoElem so the placing code can skip it.
 */
#include "table/view.h"

#include <cmath>

#include "wire/gbk.h"

namespace orvl::table {

// std::nearbyint uses the current rounding mode, which by default sends halves to even: Round(2.5)
// is 2 and Round(3.5) is 4.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

namespace {
// Builds names such as "Speak(1)", the same form the design elements use.
std::string Indexed(const char* name, int i) { return std::string(name) + "(" + std::to_string(i) + ")"; }
}  // namespace

// The table scale; layout code treats any value other than 1 as the small table.
double TableView::s() const { return c_.TableScale; }

ElemId TableView::Add(const std::string& name, Kind kind, Rect r, bool visible) {
  auto id = c_.scene.Add(name, kind, r);
  // Visibility is set after Add because Scene::Add leaves every new element visible.
  c_.scene[id].visible = visible;
  return id;
}

// ---- pictures ----------------------------------------------------------------------------

void TableView::InitImageTables() { ids.Fill(s()); }

// Reading the element first makes a bad handle throw even when the resource is missing. Returns 1
// when the picture is set, 0 when the resource does not exist, leaving the old picture.
int TableView::LoadResourceImage(int id, ElemId element) {
  (void)c_.scene[element];
  if (!ResourceExists(id)) return 0;
  c_.scene.SetPicture(element, id);
  return 1;
}

void TableView::SetTileSprite(int image, int sprite) {
  // Out-of-range image or sprite indices are ignored without a change.
  if (image < 0 || image >= kTileImages || sprite < 0 || sprite >= kTileSprites) return;
  const ElemId e = TileImage(image);
  // Hiding and showing again leaves the tile visible whatever its state was before.
  c_.scene.Hide(e);
  LoadResourceImage(ImageIds::At(ids.TileIds, sprite), e);
  c_.scene.Show(e);
}

void TableView::ShowPortrait(int v, std::string_view face) {
  // Tou.at throws std::out_of_range for a seat outside the array.
  const ElemId e = Tou.at(static_cast<std::size_t>(v));
  LoadResourceImage(ImageIds::At(ids.TouIds, PortraitIndex(face)), e);
}

// ---- layout ------------------------------------------------------------------------------

// The elements that exist before any code runs: the surface and what sits at fixed design
// places (index 0 of the arrays that the layout extends).
void TableView::CreateDesignElements() {
  // The layout and Set* entry points all call this, so the flag keeps the elements from being
  // added twice.
  if (designCreated_) return;
  designCreated_ = true;
  auto& sc = c_.scene;
  const auto& g = c_.geometry;
  const bool small = s() != 1;
  Pic1 = Add("Pic1", Kind::Picture, {0, 0, g.tableW, g.tableH});
  // The surface is made first and set as backdrop, so SendToBack keeps every other element above
  // it.
  sc.SetBackdrop(Pic1);

  auto design = [&](ElemId id, const char* piece) { sc[id].design = piece; };
  // Only image 0 is made here, hidden; LayoutPlayArea adds the other tile images.
  MJ_Image[0] = Add("MJ_Image(0)", Kind::Image, {}, false);
  sc[MJ_Image[0]].stretch = true;
  Quelm = Add("Quelm", Kind::Picture, {Scaled(932), Scaled(110), 74, 130});
  design(Quelm, "wild_tile_box");
  ZhiNan = Add("ZhiNan", Kind::Image, {20, 120, 81, 79}, false);
  Words = Add("Words", Kind::Image, {328, 384, 49, 49}, false);
  for (int i = 0; i < 3; ++i) {
    Speak[i] = Add(Indexed("Speak", i), Kind::Image, {376 + 80 * i, 128, 81, 81}, false);
    design(Speak[i], "claim_bubble");
  }
  // Chi forms a grid two wide in 24-pixel steps: i = 3 sits at (344, 496).
  for (int i = 0; i < 6; ++i)
    Chi[i] = Add(Indexed("Chi", i), Kind::Image, {320 + 24 * (i % 2), 472 + 24 * (i / 2), 25, 25},
                 false);
  // Gang stacks upward: i = 4 is at y 560 - 96 = 464.
  for (int i = 0; i < 5; ++i)
    Gang[i] = Add(Indexed("Gang", i), Kind::Image, {280, 560 - 24 * i, 33, 25}, false);
  for (ElemId id : Chi) sc[id].stretch = true;
  for (ElemId id : Gang) sc[id].stretch = true;
  for (int i = 0; i < 2; ++i) Sai_Image[i] = Add(Indexed("Sai_Image", i), Kind::Image, {0, 0, 20, 20}, false);
  // Start-up moves the dealer marker and its label on the small table.
  Host = Add("Host", Kind::Image, small ? Rect{6, 200, 36, 36} : Rect{24, 208, 36, 36}, false);
  design(Host, "dealer_marker");
  Zhuang = Add("Zhuang", Kind::Label, small ? Rect{45, 200, 20, 20} : Rect{64, 208, 20, 20}, false);
  sc[Zhuang].fontSize = 14;
  sc[Zhuang].bold = true;
  sc[Zhuang].foreColor = 0xFFFF00;
  ImgShuffle = Add("ImgShuffle", Kind::Image, {168, 528, 185, 35}, false);
  design(ImgShuffle, "shuffle_banner");
  LblShuffle = Add("LblShuffle", Kind::Label, {160, 560, 185, 25}, false);
  sc[LblShuffle].foreColor = 0xFFFFFF;
  WebBrowser2 = Add("WebBrowser2", Kind::Picture, {168, 563, 185, 70}, false);
  for (int i = 0; i < 2; ++i) imgKoupai[i] = Add(Indexed("imgKoupai", i), Kind::Image, {}, false);

  // Only index 0 of these arrays is made here; Ensure and LayoutPlayArea fill the rest and skip
  // slots already made.
  Operation[0] = Add("Operation(0)", Kind::Image, {}, false);
  Tou[0] = Add("Tou(0)", Kind::Image, {});
  Nid[0] = Add("Nid(0)", Kind::Label, {});
  Cash[0] = Add("Cash(0)", Kind::Label, {});
  Level[0] = Add("Level(0)", Kind::Label, {});
  OK[0] = Add("OK(0)", Kind::Image, {}, false);
  AnNiu[0] = Add("AnNiu(0)", Kind::Button, {});
  for (int i = 0; i < 2; ++i) Sysmsg[i] = Add(Indexed("Sysmsg", i), Kind::List, {});
  // Unlike most design elements here, Location is placed in scaled coordinates.
  Location = Add("Location", Kind::Label, {Scaled(760), Scaled(668), Scaled(250), Scaled(16)});
  sc[Location].fontSize = 12;
}

template <typename Elements>
ElemId TableView::Ensure(Elements& arr, int i, const char* name, Kind kind, bool visible) {
  // at throws std::out_of_range for an index beyond the array; a filled slot is returned as it is,
  // so a second layout only re-places it.
  auto& slot = arr.at(static_cast<std::size_t>(i));
  if (slot == kNoElem) slot = Add(Indexed(name, i), kind, {}, visible);
  return slot;
}

void TableView::LayoutSeats() {
  // Design elements must exist first, since the later steps place and restack them.
  CreateDesignElements();
  LayoutSeatBoxes();
  LayoutButtonBar();
  LayoutMultipliers();
}

void TableView::LayoutSeatBoxes() {
  auto& sc = c_.scene;
  const bool small = s() != 1;
  auto design = [&](ElemId id, const char* piece) { sc[id].design = piece; };
  auto ensure = [&](auto& arr, int i, const char* name, Kind kind, bool visible = true) {
    return Ensure(arr, i, name, kind, visible);
  };

  // Seat boxes: the local one at the bottom left, the others along the top edge.
  struct SeatBox {
    int touX, touY, touW, touH, nidX, rowY, okX, okY, showX, showY;
  };
  // One row per seat in design units, scaled when placed.
  constexpr SeatBox kBoxes[4] = {{10, 668, 85, 90, 181, 700, 460, 610, 104, 688},
                                 {7, 15, 70, 62, 165, 15, 60, 280, 32, 80},
                                 {350, 15, 70, 62, 509, 15, 460, 108, 380, 80},
                                 {693, 15, 70, 62, 852, 15, 900, 280, 720, 80}};
  for (int v = 0; v < 4; ++v) {
    const auto& b = kBoxes[v];
    const ElemId tou = ensure(Tou, v, "Tou", Kind::Image);
    sc.Place(tou, {Scaled(b.touX), Scaled(b.touY), Scaled(b.touW), Scaled(b.touH)});
    sc[tou].stretch = true;
    // Name, coins and title rows; the local box spaces them 24 and 20 apart.
    const int rows[3] = {b.rowY, b.rowY + (v == 0 ? 24 : 25), b.rowY + (v == 0 ? 44 : 49)};
    // For the other seats a rowY of 15 gives rows at 15, 40 and 64.
    const ElemId labels[3] = {ensure(Nid, v, "Nid", Kind::Label), ensure(Cash, v, "Cash", Kind::Label),
                              ensure(Level, v, "Level", Kind::Label)};
    for (int r = 0; r < 3; ++r) {
      sc.Place(labels[r], {Scaled(b.nidX), Scaled(rows[r]), Scaled(v == 0 ? 120 : 160), Scaled(18)});
      sc[labels[r]].fontSize = 9;
      sc[labels[r]].foreColor = 0xFFFFFF;
    }
    // On the small table Level shrinks for every seat, Cash only for seats 1..3.
    if (small) {
      if (v > 0) sc[Cash[v]].fontSize = 8;
      sc[Level[v]].fontSize = 8;
    }
    const ElemId ok = ensure(OK, v, "OK", Kind::Image, false);
    // The mark's 56x30 size stays unscaled at any scale.
    sc.Place(ok, {Scaled(b.okX), Scaled(b.okY), 56, 30});
    design(ok, "ready_mark");
    sc.Hide(ok);

    const ElemId show = ensure(ImgShow, v, "ImgShow", Kind::Image, false);
    // The local seat's mark keeps an unscaled 16x14; the others scale it.
    sc.Place(show, v == 0 ? Rect{Scaled(b.showX), Scaled(b.showY), 16, 14}
                          : Rect{Scaled(b.showX), Scaled(b.showY), Scaled(16), Scaled(14)});
    sc.Hide(show);
    // Only seats 1..3 get an ImgKuang; seat 1's x is 0, at the left edge.
    if (v > 0) {
      const ElemId kuang = ensure(ImgKuang, v, "ImgKuang", Kind::Image, false);
      constexpr int kKuangX[4] = {0, 0, 342, 685};
      sc.Place(kuang, {Scaled(kKuangX[v]), 3, Scaled(126), Scaled(105)});
      design(kuang, "video_box");
      sc.Hide(kuang);
    }
    const ElemId bar = ensure(PicLocal, v, "PicLocal", Kind::Picture, false);
    if (v == 0) {
      sc.Place(bar, {Scaled(9), Scaled(742), Scaled(87), Scaled(17)});
    } else {
      // The bar is right-aligned to the seat's ImgKuang, so that box must be placed first: at
      // scale 1, seat 2's box at x 342, width 126 gives a bar at 342 + 126 - 145 = 323.
      const Rect k = sc[ImgKuang[v]].rect;
      sc.Place(bar, {k.x + k.w - Scaled(145), Scaled(88), Scaled(145), Scaled(17)});
    }
    sc.Hide(bar);
  }
}

// Button bar: send alone, then two rows of four 70 apart.
void TableView::LayoutButtonBar() {
  auto& sc = c_.scene;
  // Only button 2 starts pressed, the same flag LockStartButton sets.
  AnNiuPressed.fill(false);
  AnNiuLit.fill(false);
  AnNiuPressed[2] = true;
  for (int k = 0; k < 9; ++k) {
    const ElemId b = Ensure(AnNiu, k, "AnNiu", Kind::Button);
    double x, y;
    if (k == 0) {
      // Button 0 stands alone; k = 6 is the second row's second button, at (718, 731).
      x = 573, y = 730;
    } else if (k <= 4) {
      x = 648 + 70 * (k - 1), y = 699;
    } else {
      x = 648 + 70 * (k - 5), y = 699 + 32;
    }
    // Picture index 2k for k below 3, 2k + 2 after: buttons 0..3 take 0, 2, 4 and 8.
    const int id = ImageIds::At(ids.AnNiuIds, k < 3 ? 2 * k : 2 * k + 2);
    const PictureSize size = ResourceSize(id);
    // The position is scaled, but the size is the picture's own.
    sc.Place(b, {Round(x * s()), Round(y * s()), size.w, size.h});
    LoadResourceImage(id, b);
    sc.Show(b);
    sc.BringToFront(b);
  }
}

// The multiplier displays around the base point (X0, Y0), the rules and the props store button.
void TableView::LayoutMultipliers() {
  auto& sc = c_.scene;
  const bool small = s() != 1;
  auto design = [&](ElemId id, const char* piece) { sc[id].design = piece; };
  constexpr double X0 = 900;
  // Y0 is taken off the design y values: at scale 1 imgBeishu lands at y 566 - 435 = 131.
  const double Y0 = small ? 432 : 435;
  const double sc1 = s();
  auto addOnce = [&](ElemId& id, const std::string& name, Kind kind) {
    if (id == kNoElem) id = Add(name, kind, {}, false);
    return id;
  };
  addOnce(imgBeishu, "imgBeishu", Kind::Image);
  sc.Place(imgBeishu, {Round((X0 + 4) * sc1), Round(((small ? 570 : 566) - Y0) * sc1), 48, 32});
  design(imgBeishu, "dice_multiple");
  addOnce(lblDifen, "lblDifen", Kind::Label);
  sc.Place(lblDifen, {Round((X0 + 56) * sc1 + (small ? 8 : 0)),
                      Round(((small ? 576 : 571) - Y0) * sc1), Scaled(40), Scaled(24)});
  sc[lblDifen].fontSize = 16;
  sc[lblDifen].bold = true;
  sc[lblDifen].foreColor = 0xFFFF00;
  sc.SetCaption(lblDifen, "1");
  for (int i = 0; i < 2; ++i) {
    Ensure(imgsezi, i, "imgsezi", Kind::Image, false);
    // Die 1 sits 30 design units right of die 0; the small table adds 3 more pixels.
    const double x = (X0 + (i == 0 ? 18 : 48)) * sc1 + (small && i == 1 ? 3 : 0);
    const double y = small ? (542 - Y0) * sc1 - 4 : (540 - Y0) * sc1;
    sc.Place(imgsezi[i], {Round(x), Round(y), 24, 24});
  }
  addOnce(Imgwealth, "Imgwealth", Kind::Image);
  // On the small table y is 609 - 432 = 177 design units before scaling; full size uses 328.
  sc.Place(Imgwealth, {Round(6 * sc1), Round((small ? 609 - Y0 : 328) * sc1), 52, 34});
  design(Imgwealth, "wealth_multiple");
  addOnce(lbwealth, "lbwealth", Kind::Label);
  sc.Place(lbwealth, {Round(small ? 59 * sc1 + 8 : 60 * sc1), Round(336 * sc1), Scaled(40), Scaled(24)});
  sc[lbwealth].fontSize = 16;
  sc[lbwealth].bold = true;
  sc[lbwealth].foreColor = 0xFFFF00;
  // One fixed rule caption for each lbfont line, placed 32 design units apart.
  static const char* const kRules[3] = {"骰子点数加倍", "最少金币定倍数", "个人金币数封顶"};
  for (int i = 0; i < 3; ++i) {
    Ensure(lbfont, i, "lbfont", Kind::Label, false);
    sc.Place(lbfont[i], {Round(small ? 424 * sc1 - 10 : 424 * sc1), Round((280 + 32 * i) * sc1),
                         Scaled(150), Scaled(20)});
    sc[lbfont[i]].foreColor = 0xFFFFFF;
    sc.SetCaption(lbfont[i], kRules[i]);
  }
  // All multiplier displays start hidden and above the elements made so far; ResetTable,
  // ShowWealth and ShowWealthMin change them later.
  for (ElemId id : {imgBeishu, lblDifen, imgsezi[0], imgsezi[1], Imgwealth, lbwealth,
                    lbfont[0], lbfont[1], lbfont[2]}) {
    sc.Hide(id);
    sc.BringToFront(id);
  }

  // Props store button.
  addOnce(Bank, "Bank", Kind::Image);
  // On the small table the button is scaled and stretched; at full size it keeps 54x31.
  sc.Place(Bank, {Scaled(699), Scaled(658), small ? Scaled(54) : 54, small ? Scaled(31) : 31});
  sc[Bank].stretch = small;
  LoadResourceImage(kBankNormal, Bank);
  sc.Show(Bank);
  sc.BringToFront(Bank);
}

// The message lines and the chat line under the table, the location strip with the
// quick-phrase buttons and the advertisement frame.
void TableView::LayoutUnderTable() {
  auto& sc = c_.scene;
  const bool small = s() != 1;
  auto design = [&](ElemId id, const char* piece) { sc[id].design = piece; };
  // Message lines and chat line under the table.
  for (int i = 0; i < 2; ++i) {
    // At full size the lines ignore s(): 13 high from y 696. At scale 0.75 each is Round(11.75) =
    // 12 high and the first starts at 520.
    int y, h;
    if (!small) {
      h = 13;
      y = 696 + h * i;
    } else {
      h = Round((26 * s() + 4) / 2);
      y = Round(696 * s() - 2) + h * i;
    }
    sc.Place(Sysmsg[i], {Scaled(312), y, Scaled(281), h});
    sc[Sysmsg[i]].fontSize = small ? 8 : 9;
    sc[Sysmsg[i]].foreColor = 0x90EE90;  // light green on the dark message panel
  }
  Lbchat = Add("Lbchat", Kind::Image, {Scaled(594), Scaled(694), Scaled(25), Scaled(33)});
  design(Lbchat, "chat_button");
  sc[Lbchat].cursor = Cursor::Hand;
  Chat = Add("Chat", Kind::TextBox, {Scaled(318), Scaled(729), Scaled(244), Scaled(18)});
  sc[Chat].fontSize = 10;
  sc[Chat].maxLength = 100;
  sc[Chat].foreColor = 0xC0FFFF;  // light cyan on black
  sc[Chat].backColor = 0x000000;
  sc[Chat].transparent = false;

  // Location strip with the quick-phrase buttons; advertisement frame.
  imgLocation = Add("imgLocation", Kind::Image, {Scaled(632), Scaled(654), Scaled(394), Scaled(39)});
  design(imgLocation, "location_strip");
  sc[imgLocation].stretch = true;
  // Location, made earlier, is raised above the strip it sits on; Bank is raised the same way.
  sc.BringToFront(Location);
  imgword1 = Add("imgword1", Kind::Image, {Scaled(640), Scaled(659), Scaled(57), Scaled(13)});
  design(imgword1, "phrase_button1");
  imgword2 = Add("imgword2", Kind::Image, {Scaled(640), Scaled(675), Scaled(57), Scaled(13)});
  design(imgword2, "phrase_button2");
  sc.BringToFront(Bank);
  Bird = Add("Bird", Kind::Image, {Scaled(936), Scaled(680), Scaled(82), Scaled(80)});
  design(Bird, "ad_frame");
  sc.BringToFront(Bird);
  const Rect bird = sc[Bird].rect;
  // WebBrowser1 starts hidden, 2 pixels inside the Bird frame.
  WebBrowser1 = Add("WebBrowser1", Kind::Picture, {bird.x + 2, bird.y + 2, Scaled(82), Scaled(80)}, false);
}

void TableView::LayoutPlayArea() {
  CreateDesignElements();
  // Runs once: the elements below are added only here, and a second Add of the same name would
  // throw.
  if (playAreaLaid_) return;
  playAreaLaid_ = true;
  auto& sc = c_.scene;
  const bool small = s() != 1;
  auto design = [&](ElemId id, const char* piece) { sc[id].design = piece; };

  // Wild tile box, countdown clock and its digits.
  const Rect q = sc[Quelm].rect;
  // Placed relative to Quelm, which CreateDesignElements has made by now.
  QM_Image = Add("QM_Image", Kind::Image, {q.x + 20, q.y + 59, 36, 56}, false);
  sc[QM_Image].stretch = true;
  sc.BringToFront(QM_Image);
  Time_Img = Add("Time_Img", Kind::Image,
                 {small ? q.x : q.x - Scaled(10), q.y + q.h + Scaled(20), Scaled(81), Scaled(38)}, false);
  design(Time_Img, "clock");
  const Rect t = sc[Time_Img].rect;
  Number = Add("Number", Kind::Label,
               {t.x + Scaled(48) + (small ? 2 : 0), t.y + Scaled(5), Scaled(24), Scaled(24)}, false);
  sc[Number].fontSize = small ? 12 : 15;
  sc[Number].bold = true;
  sc[Number].align = 2;
  sc[Number].foreColor = 0x00FF00;

  // Action buttons side by side, grey until a turn offers them.
  const int opW = Scaled(50);
  for (int k = 0; k < 5; ++k) {
    // Operation[0] already exists from CreateDesignElements; the others are made here.
    if (Operation[k] == kNoElem) Operation[k] = Add(Indexed("Operation", k), Kind::Image, {}, false);
    sc.Place(Operation[k], {Scaled(358) + opW * k, Scaled(461), opW, Scaled(71)});
    sc[Operation[k]].stretch = true;
    sc[Operation[k]].enabled = false;
    sc[Operation[k]].cursor = Cursor::Hand;
    // Every third picture, one per button: 0, 3, 6, 9, 12.
    LoadResourceImage(ImageIds::At(ids.OperationIds, 3 * k), Operation[k]);
    sc.Hide(Operation[k]);
  }

  // Follow-the-dealer bubbles next to the seat that followed.
  for (int i = 0; i < 3; ++i) {
    tsSpeak[i] = Add(Indexed("tsSpeak", i), Kind::Image, {}, false);
    const int id = ImageIds::At(ids.FollowIds, i);
    const PictureSize size = ResourceSize(id);
    Rect r{0, Scaled(280), size.w, size.h};
    if (i == 0) r.x = Scaled(8);
    if (i == 2) r.x = Scaled(936);
    if (i == 1) {
      // The middle bubble hangs off seat 2's portrait at 80% of its width and height, so
      // LayoutSeatBoxes must have made Tou[2]; a kNoElem slot makes the lookup throw.
      const Rect tou = sc[Tou[2]].rect;
      r = {Round(tou.x + 0.8 * tou.w), Round(tou.y + 0.8 * tou.h), size.w, size.h};
    }
    sc.Place(tsSpeak[i], r);
    LoadResourceImage(id, tsSpeak[i]);
  }

  LayoutUnderTable();

  // Dice cache: the pictures the dice animations copy from.
  for (int i = 0; i < 16; ++i) {
    // Hidden sources: RollDice copies their picture and size onto the two visible dice.
    DiceCache[i] = Add(Indexed("DiceCache", i), Kind::Image, {}, false);
    const int id = ImageIds::At(ids.DiceIds, i);
    const PictureSize size = ResourceSize(id);
    sc.Place(DiceCache[i], {0, 0, size.w, size.h});
    LoadResourceImage(id, DiceCache[i]);
  }

  // Tile images 1..135 in index order, each in front, then image 0 in front.
  for (int i = 1; i < kTileImages; ++i) {
    // Each new image goes on top, then image 0, made earlier, is raised above them all.
    MJ_Image[i] = Add(Indexed("MJ_Image", i), Kind::Image, {}, false);
    sc[MJ_Image[i]].stretch = true;
    sc.BringToFront(MJ_Image[i]);
  }
  sc.BringToFront(MJ_Image[0]);
}

void TableView::ShowCompass() {
  c_.diag.BestEffort([&] {
    auto& own = c_.st.custom[0];
    // A seat of 0 becomes 1, and the stored value changes too, not just the lookup.
    if (own.seat == 0) own.seat = 1;
    const int id = ImageIds::At(ids.ZhiNanIds, BitIndex(own.seat & 15));
    LoadResourceImage(id, ZhiNan);
    c_.scene.Show(ZhiNan);
  });
}

void TableView::PlayEffect(const char* file) {
  c_.diag.BestEffort([&] {
    // Without a playEffect callback no sound plays.
    if (playEffect) playEffect(file);
  });
}

void TableView::RollDice(int d0, int d1, int d2, int d3) {
  auto& sc = c_.scene;
  auto& rnd = c_.random;
  // Untrusted values: anything but 1..6 shows as 1.
  auto face = [](int d) { return d >= 1 && d <= 6 ? d - 1 : 0; };
  // The die keeps its position but takes the cache picture and its size.
  auto copyFrom = [&](ElemId die, int cache) {
    const ElemId src = DiceCache.at(static_cast<std::size_t>(cache));
    const Element& e = sc[src];
    Rect r = sc[die].rect;
    r.w = e.rect.w;
    r.h = e.rect.h;
    sc.Place(die, r);
    sc.SetPicture(die, e.picture);
  };
  // Tumbling frames use cache slots 6..15, apart from the face slots 0..5; the clamp keeps a
  // random value of 1.0 at slot 15, and face() maps values outside 1..6 to slot 0.
  auto pick = [&] {
    const int k = static_cast<int>(10 * rnd.Next());
    return 6 + (k < 0 ? 0 : k > 9 ? 9 : k);
  };
  auto throwPair = [&](int a, int b) {
    PlayEffect("zhise.wav");
    sc.Show(Sai_Image[0]);
    sc.Show(Sai_Image[1]);
    const int extra = static_cast<int>(5 * rnd.Next());
    // 21 to 25 frames: the last shows the given faces, the rest random tumbles.
    const int frames = 20 + (extra < 0 ? 0 : extra > 4 ? 4 : extra) + 1;
    for (int f = 1; f <= frames; ++f) {
      if (f < frames) {
        copyFrom(Sai_Image[0], pick());
        copyFrom(Sai_Image[1], pick());
      } else {
        copyFrom(Sai_Image[0], face(a));
        copyFrom(Sai_Image[1], face(b));
      }
      c_.waits.WaitToWatch(0.002);
    }
    c_.waits.WaitToWatch(0.6);
    sc.Hide(Sai_Image[0]);
    sc.Hide(Sai_Image[1]);
  };
  // Both pairs are thrown at the same spot, one after the other with a 0.6 pause.
  sc.Move(Sai_Image[0], Scaled(400), Scaled(344));
  sc.Move(Sai_Image[1], Scaled(560), Scaled(344));
  throwPair(d0, d1);
  c_.waits.WaitToWatch(0.6);
  throwPair(d2, d3);
}

// ---- small entry points ------------------------------------------------------------------

void TableView::ClearSeatBoxes() {
  auto& sc = c_.scene;
  for (int v = 0; v < 4; ++v) {
    sc.SetPicture(Tou[v], 0);
    for (ElemId id : {Nid[v], Cash[v], Level[v]}) sc.SetCaption(id, "");
  }
}

void TableView::HideBubbles() {
  auto& sc = c_.scene;
  for (ElemId id : Speak) sc.Hide(id);
  for (ElemId id : tsSpeak) sc.Hide(id);
  sc.Hide(Words);
}

void TableView::LockStartButton() { AnNiuPressed[2] = true; }

void TableView::ShowChatButton(bool blinkPicture) {
  LoadResourceImage(ImageIds::At(ids.AnNiuIds, blinkPicture ? 3 : 2), AnNiu[1]);
}

void TableView::ShowWealth(bool shown) {
  auto& sc = c_.scene;
  // Hiding also sets the shown multiple back to 0.
  if (!shown) SetShownWealth(0);
  sc.Show(lbwealth, shown);
  sc.Show(Imgwealth, shown);
}

void TableView::SetShownWealth(int multiple) {
  shownWealth_ = multiple;
  c_.scene.SetCaption(lbwealth, std::to_string(multiple));
}

void TableView::ShowWealthMin(bool fonts) {
  auto& sc = c_.scene;
  const int w = c_.st.WealthMin();
  SetShownWealth(w);
  if (fonts) {
    // Three-digit multiples get a smaller font: at scale 1, 100 shows at 12 points and 99 at 16.
    const bool wide = w >= 100;
    const int points = s() == 1 ? (wide ? 12 : 16) : (wide ? 11 : 15);
    sc[lbwealth].fontSize = points;
    // fontSize is written directly, so the version is bumped by hand.
    sc.MarkDirty();
  }
  sc.Show(Imgwealth);
  sc.Show(lbwealth);
}

ElemId TableView::TileImage(int i) const {
  // Gives kNoElem for any out-of-range index, including the -1 that marks an empty hand slot.
  if (i < 0 || i >= kTileImages) return kNoElem;
  return MJ_Image[static_cast<std::size_t>(i)];
}

void TableView::SetLocation(const std::string& text) {
  CreateDesignElements();
  auto& e = c_.scene[Location];
  // On the small table the size goes back to 10 first; a text of more than 10 characters by
  // CharCount then loses 2 points.
  if (s() != 1) e.fontSize = 10;
  if (text::CharCount(text) > 10) e.fontSize -= 2;
  c_.scene.SetCaption(Location, text);
}

void TableView::SetStatusLine(int line, const std::string& text) {
  CreateDesignElements();
  // at throws for a line outside the array; the list then holds only this text, and the version is
  // bumped by hand because lines is written directly.
  auto& e = c_.scene[Sysmsg.at(static_cast<std::size_t>(line))];
  e.lines = {text};
  c_.scene.MarkDirty();
}

}  // namespace orvl::table
