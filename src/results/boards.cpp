// The Score window (one hand's sheet), the Hero window (every hand of the match) and the
// Information window (a player's profile), as forms of the scene.
#include <algorithm>

#include "protocol/profile.h"
#include "results/results.h"
#include "wire/gbk.h"

namespace orvl {

namespace {
using table::ElemId;
using table::Kind;
using table::Rect;

// Pixel sizes of the three forms. CentreOverTable and CentreOverWindow centre a form from its rect
// width and height, and ShowInformation uses kInfoW to cap how wide a value label may grow.
constexpr int kScoreW = 640, kScoreH = 480;
constexpr int kHeroW = 655, kHeroH = 454;
constexpr int kInfoW = 220, kInfoH = 330;
// The opacity given to each of the three forms in CreateForms.
constexpr int kBoardAlpha = 200;
constexpr int kAvatarW = 48, kAvatarH = 51;  // the 85 x 90 portraits, scaled down

// The nine captions match ShowInformation's values array row for row, so a row added or moved must
// change both.
constexpr const char* kInfoCaptions[9] = {"玩家昵称", "性    别", "所 在 地", "积    分", "信 用 度",
                                         "登录次数", "掉线次数", "胜场次数", "败场次数"};

// Builds indexed element names, for example Indexed("frmScore", "Tou", 2) gives "frmScore.Tou(2)".
std::string Indexed(const char* form, const char* base, int k) {
  return std::string(form) + "." + base + "(" + std::to_string(k) + ")";
}
}  // namespace

// All three forms and their elements are made here, so the ids in score, hero and information are
// valid from construction on.
Results::Results(Deps deps) : c_(std::move(deps)) { CreateForms(); }

// Turns an image into the close button of `form`. A press hides the form, and entering or leaving
// swaps between the lit and plain designs. The handlers capture `this`, so they rely on the
// Results object outliving the input bindings.
void Results::CloseImage(ElemId id, int form) {
  auto& sc = c_.scene;
  sc[id].design = "board_close";
  sc[id].stretch = true;
  sc[id].cursor = table::Cursor::Hand;
  c_.input.On(id, {.down = [this, form](MouseButton, int, int) { ShowForm(form, false); },
                   .enter = [this, id] {
                     c_.scene[id].design = "board_close_lit";
                     c_.scene.MarkDirty();
                   },
                   .leave = [this, id] {
                     c_.scene[id].design = "board_close";
                     c_.scene.MarkDirty();
                   }});
}

// Adds the Score, Hero and Information forms to the scene and keeps each element id, which the
// settlement, records and board methods later index by view seat.
void Results::CreateForms() {
  auto& sc = c_.scene;
  // Labels are transparent, so the form's design shows through behind the text.
  auto label = [&](const std::string& name, int form, Rect r, const std::string& text,
                   std::uint32_t colour) {
    const ElemId id = sc.Add(name, Kind::Label, r, form);
    sc[id].caption = text;
    sc[id].foreColor = colour;
    sc[id].transparent = true;
    return id;
  };
  // Lists scroll, because a settlement sheet can be longer than its list.
  auto list = [&](const std::string& name, int form, Rect r, std::uint32_t colour) {
    const ElemId id = sc.Add(name, Kind::List, r, form);
    sc[id].scrollable = true;
    sc[id].foreColor = colour;
    return id;
  };
  auto avatar = [&](const std::string& name, int form, Rect r) {
    const ElemId id = sc.Add(name, Kind::Image, r, form);
    sc[id].stretch = true;
    return id;
  };

  // Score window: four columns, each an avatar and name over the sheet and its final line.
  score.form = sc.AddForm("frmScore", "战绩板", {0, 0, kScoreW, kScoreH});
  sc.form(score.form).opacity = kBoardAlpha;
  sc.form(score.form).design = "score_window";
  // Columns sit 154 pixels apart from x 18, so column 3 starts at 480 and its 150-pixel lists end
  // at 630, inside the 640-pixel form. State k is seat k's sheet, and State k + 4 is the
  // final-line list under it. The settlement writes these as Lines(k) and Lines(k + 4).
  for (int k = 0; k < 4; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    const int x = 18 + 154 * k;
    score.Tou[kk] = avatar(Indexed("frmScore", "Tou", k), score.form, {x, 14, kAvatarW, kAvatarH});
    score.ID[kk] = label(Indexed("frmScore", "ID", k), score.form, {x + 52, 34, 98, 18}, "", kBoardRed);
    score.State[kk] = list(Indexed("frmScore", "State", k), score.form, {x, 72, 150, 328}, kBoardBlack);
    score.State[kk + 4] =
        list(Indexed("frmScore", "State", k + 4), score.form, {x, 406, 150, 50}, kBoardRed);
  }
  // The close image sits 30 pixels in from the form's right edge. The Hero form places its close
  // image the same way.
  score.close = sc.Add("frmScore.imgClose", Kind::Image, {kScoreW - 30, 6, 24, 24}, score.form);
  CloseImage(score.close, score.form);

  // Hero window: hand numbers on the left, one column per player, the totals underneath.
  hero.form = sc.AddForm("frmHero", "英雄榜", {0, 0, kHeroW, kHeroH});
  sc.form(hero.form).opacity = kBoardAlpha;
  sc.form(hero.form).design = "hero_window";
  hero.caption = label("frmHero.lblDetail", hero.form, {12, 52, 110, 18}, "点击查看明细", kBoardBlack);
  hero.Num = list("frmHero.Num", hero.form, {12, 76, 110, 320}, kBoardBlack);
  hero.totalCaption = label("frmHero.lblTotal", hero.form, {12, 408, 110, 20}, "输赢总分：", kBoardBlack);
  // Hero columns sit 130 pixels apart from x 128, so column 3 runs from 518 to 642, inside the
  // 655-pixel form.
  for (int k = 0; k < 4; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    const int x = 128 + 130 * k;
    hero.Tou[kk] = avatar(Indexed("frmHero", "Tou", k), hero.form, {x, 10, kAvatarW, kAvatarH});
    hero.ID[kk] = label(Indexed("frmHero", "ID", k), hero.form, {x + 52, 30, 72, 18}, "", kBoardRed);
    hero.Grade[kk] = list(Indexed("frmHero", "Grade", k), hero.form, {x, 76, 124, 320}, kBoardBlack);
    hero.sumScore[kk] =
        label(Indexed("frmHero", "sumScore", k), hero.form, {x, 408, 124, 20}, "", kBoardRed);
  }
  // Its words and faces move it like its background; the lists and the close image do not.
  for (ElemId id : {hero.caption, hero.totalCaption}) sc[id].dragsForm = true;
  // The chained assignment marks both the avatar and the name of each column as dragging the form.
  for (std::size_t k = 0; k < 4; ++k) sc[hero.Tou[k]].dragsForm = sc[hero.ID[k]].dragsForm = true;
  hero.close = sc.Add("frmHero.imgClose", Kind::Image, {kHeroW - 30, 6, 24, 24}, hero.form);
  CloseImage(hero.close, hero.form);

  // Rows stay aligned: a row chosen in one list is chosen in all, and opens its hand.
  auto rowHandlers = ElementHandlers{.doubleClick = [this](int row) { OpenHand(row); },
                                     .select = [this](int row) { SelectHeroRow(row); }};
  // The hand-number list and all four grade lists share one set of handlers. Selecting a row in
  // any of them selects it in all five, and a double-click opens that hand.
  c_.input.On(hero.Num, rowHandlers);
  for (ElemId g : hero.Grade) c_.input.On(g, rowHandlers);

  // Information window: nine caption and value rows.
  information.form = sc.AddForm("frmInformation", "", {0, 0, kInfoW, kInfoH});
  sc.form(information.form).opacity = kBoardAlpha;
  sc.form(information.form).design = "info_window";
  // Rows sit 34 pixels apart from y 20, so the last row is at 292 and ends at 312, inside the
  // 330-pixel form.
  for (int r = 0; r < 9; ++r) {
    const auto rr = static_cast<std::size_t>(r);
    const int y = 20 + 34 * r;
    information.caption[rr] = label(Indexed("frmInformation", "Caption", r), information.form,
                                    {14, y, 76, 20}, kInfoCaptions[rr], kBoardBlack);
    // A value label starts zero pixels wide. ShowInformation sizes it to its text each time the
    // window is shown.
    information.value[rr] =
        label(Indexed("frmInformation", "Value", r), information.form, {96, y, 0, 20}, "", kBoardBlack);
    sc[information.caption[rr]].fontSize = 12;
    sc[information.value[rr]].fontSize = 12;
  }
}

// ---- forms -------------------------------------------------------------------------------

bool Results::FormShown(int form) const { return c_.scene.form(form).visible; }

// Showing a form also makes it topmost. Hiding it leaves topmost as it was.
void Results::ShowForm(int form, bool shown) {
  auto& f = c_.scene.form(form);
  f.visible = shown;
  if (shown) f.topmost = true;
  c_.scene.MarkDirty();
}

// The table rect is relative to the main window, so the window origin is added. Integer division
// centres the form: a table 800 wide and a form 640 wide give an offset of 80 from the table's
// left edge.
void Results::CentreOverTable(int form) {
  const auto& g = c_.geometry;
  auto& r = c_.scene.form(form).rect;
  r.x = g.windowX + g.tableX + (g.tableW - r.w) / 2;
  r.y = g.windowY + g.tableY + (g.tableH - r.h) / 2;
  c_.scene.MarkDirty();
}

void Results::CentreOverWindow(int form) {
  const auto& g = c_.geometry;
  auto& r = c_.scene.form(form).rect;
  r.x = g.windowX + (g.windowW - r.w) / 2;
  r.y = g.windowY + (g.windowH - r.h) / 2;
  c_.scene.MarkDirty();
}

// A hand whose instruction 9 has arrived is shown itself; otherwise the previous hand is shown,
// never below 0. With juNum 5 and resultHand_ 4 this gives 4. A result of 0 makes LoadHandRecord
// return without loading anything.
int Results::ShownHand() const {
  const int n = c_.st.juNum;
  return resultHand_ == n ? n : std::max(0, n - 1);
}

// The stored record is loaded before the form is shown, so the sheet is the one saved for that
// hand rather than whatever the lists last held.
void Results::ToggleScoreBoard() {
  if (FormShown(score.form)) {
    ShowForm(score.form, false);
    return;
  }
  LoadHandRecord(ShownHand());
  CentreOverTable(score.form);
  ShowForm(score.form, true);
}

void Results::ToggleHeroBoard() {
  if (FormShown(hero.form)) {
    ShowForm(hero.form, false);
    return;
  }
  CentreOverTable(hero.form);
  ShowForm(hero.form, true);
}

// The form is shown over the main window with the lists as they are; no record is loaded.
void Results::ShowScoreBoard() {
  CentreOverWindow(score.form);
  ShowForm(score.form, true);
}

void Results::ShowHeroBoard() {
  CentreOverWindow(hero.form);
  ShowForm(hero.form, true);
}

void Results::HideScoreBoard() { ShowForm(score.form, false); }

// The same row index is set on all five Hero lists so that they stay aligned.
void Results::SelectHeroRow(int row) {
  auto& sc = c_.scene;
  sc[hero.Num].selected = row;
  for (ElemId g : hero.Grade) sc[g].selected = row;
  sc.MarkDirty();
}

// A negative row, meaning nothing is selected, is ignored. Row r loads records section r + 1, so
// the first row opens hand 1.
void Results::OpenHand(int row) {
  if (row < 0) return;
  LoadHandRecord(row + 1);
  CentreOverTable(score.form);
  ShowForm(score.form, true);
}

// ---- players -----------------------------------------------------------------------------

void Results::DecodeProfile(const wire::Frame& frame, UserInfo& record) {
  profile::Decode(frame, record);
}

// The portrait index is turned into a resource image through the TouIds table and loaded into
// element e.
void Results::ShowAvatar(ElemId e, int portrait) {
  c_.view.LoadResourceImage(table::ImageIds::At(c_.view.ids.TouIds, portrait), e);
}

// The portrait is kept as decimal text in BoardPlayer. SaveHandRecord writes it out and
// FillBoardHeads parses it back. at() throws for any i outside 0 to 3.
void Results::SetBoardPlayer(int i, const std::string& name, int portrait) {
  const auto ii = static_cast<std::size_t>(i);
  BoardPlayer.at(ii) = {name, std::to_string(portrait)};
  c_.scene.SetCaption(score.ID.at(ii), name);
  c_.scene.SetCaption(hero.ID.at(ii), name);
  ShowAvatar(score.Tou.at(ii), portrait);
  ShowAvatar(hero.Tou.at(ii), portrait);
}

// The table portrait gets the raw face value, while the two board avatars get the index that
// PortraitIndex derives from it.
void Results::ShowPlayer(int i) {
  auto& sc = c_.scene;
  const auto ii = static_cast<std::size_t>(i);
  const auto& u = c_.st.userinfo.at(ii);
  const int p = table::PortraitIndex(u.face);
  c_.view.ShowPortrait(i, u.face);
  ShowAvatar(score.Tou.at(ii), p);
  ShowAvatar(hero.Tou.at(ii), p);
  sc.SetCaption(c_.view.Nid.at(ii), "[" + u.tag + "] " + u.name);
  sc.SetCaption(c_.view.Cash.at(ii), std::to_string(u.coins) + "金币");
  sc.SetCaption(c_.view.Level.at(ii), u.title);
  sc.SetCaption(score.ID.at(ii), u.name);
  sc.SetCaption(hero.ID.at(ii), u.name);
}

// Returns early for a seat outside 0 to 3, for a window that is already shown (so a second request
// does not move it) and for a seat with no name.
void Results::ShowInformation(int i) {
  if (i < 0 || i > 3 || FormShown(information.form)) return;
  const auto& u = c_.st.userinfo.at(static_cast<std::size_t>(i));
  if (u.name.empty()) return;
  auto& sc = c_.scene;
  const auto& g = c_.geometry;
  auto& r = sc.form(information.form).rect;
  const int left = g.windowX + g.tableX, top = g.windowY + g.tableY;
  // Seat 0 goes at the table's left edge, 30% or 42% of the table height down depending on
  // TableScale. Seats 1 to 3 sit at 0, 1/3 and 2/3 of the table width: with a width of 900 these
  // are 0, 300 and 600.
  if (i == 0) {
    r.x = left;
    r.y = top + table::Round((c_.TableScale < 1 ? 0.30 : 0.42) * g.tableH);
  } else {
    r.x = left + table::Round((i - 1) * g.tableW / 3.0);
    r.y = top + table::Round(0.11 * g.tableH);
  }
  // A nonzero sex shows "男" and zero shows "女".
  const std::array<std::string, 9> values = {
      u.name,
      u.sex != 0 ? "男" : "女",
      u.location,
      std::to_string(u.points),
      std::to_string(u.credit),
      std::to_string(u.logins),
      std::to_string(u.disconnects),
      std::to_string(u.wins),
      std::to_string(u.losses)};
  // Each value is capped to stay 4 pixels inside the form. With x at 96 that is at most 120
  // pixels, while 10 columns of text want 84.
  for (std::size_t row = 0; row < values.size(); ++row) {
    auto& e = sc[information.value[row]];
    e.caption = values[row];
    // Sized to the text: a 12-point character is about 8 pixels per column.
    e.rect.w = std::min(kInfoW - e.rect.x - 4, text::Columns(values[row]) * 8 + 4);
  }
  ShowForm(information.form, true);
}

void Results::HideInformation() { ShowForm(information.form, false); }

// Empties all eight Score lists and all five Hero lists along with their selections, the names and
// avatars, and BoardPlayer. It sets resultHand_ back to -1, so ShownHand falls back to the hand
// before juNum.
void Results::ClearBoards() {
  auto& sc = c_.scene;
  for (ElemId s : score.State) {
    sc[s].lines.clear();
    sc[s].selected = -1;
  }
  for (ElemId l : {hero.Num, hero.Grade[0], hero.Grade[1], hero.Grade[2], hero.Grade[3]}) {
    sc[l].lines.clear();
    sc[l].selected = -1;
  }
  for (std::size_t k = 0; k < 4; ++k) {
    for (ElemId e : {score.ID[k], hero.ID[k], hero.sumScore[k]}) sc[e].caption.clear();
    for (ElemId e : {score.Tou[k], hero.Tou[k]}) sc[e].picture = 0;
  }
  BoardPlayer = {};
  resultHand_ = -1;
  ShowForm(score.form, false);
  ShowForm(hero.form, false);
  ShowForm(information.form, false);
}

// Only the match totals and resultHand_ are reset. The lists and captions keep what they show.
void Results::ClearMatchTotals() {
  MatchTotal.fill(0);
  resultHand_ = -1;
}

}  // namespace orvl
