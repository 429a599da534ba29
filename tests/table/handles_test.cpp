/*
 * Checks the ElemId handles that tie game fields to scene elements. Any handle not made by this
 * scene is refused with std::logic_error by every scene accessor and by Input::On, and the scene
 * is left unchanged. After start-up, every handle the view and the small windows keep must be made
 * and unique, and must name the expected element, at both scales.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "table/input.h"
#include "table/scene.h"
#include "table_fixture.h"

namespace orvl::test {
namespace {

using table::ElemId;
using table::Scene;

// A tile image number or a resource id must not pass for a handle.
static_assert(!std::is_convertible_v<int, ElemId>);
// Both directions are checked, so a handle cannot be used where a number is expected either.
static_assert(!std::is_convertible_v<ElemId, int>);

TEST(SceneHandles, HandleNeverMadeIsRefused) {
  Scene sc;
  // The scene holds one element, so made.index() + 1 is past its end.
  const ElemId made = sc.Add("A", table::Kind::Label, {1, 2, 3, 4});
  // The dump and version are captured here to show that the refused calls change nothing.
  const std::string before = sc.Dump();
  const auto version = sc.version();
  // A default handle, and one past the end (as from a larger scene).
  for (ElemId bad : {ElemId{}, table::kNoElem, ElemId(made.index() + 1)}) {
    // Each bad handle fails at least one of the two validity tests: it is not made, or its index
    // is not below size().
    EXPECT_FALSE(bad.made() && bad.index() < static_cast<int>(sc.size()));
    EXPECT_THROW((void)sc[bad], std::logic_error);
    // Both the const and non-const operator[] are checked.
    EXPECT_THROW((void)std::as_const(sc)[bad], std::logic_error);
    EXPECT_THROW(sc.Show(bad), std::logic_error);
    EXPECT_THROW(sc.Move(bad, 5, 5), std::logic_error);
    EXPECT_THROW(sc.Place(bad, {0, 0, 1, 1}), std::logic_error);
    EXPECT_THROW(sc.SetPicture(bad, 101), std::logic_error);
    EXPECT_THROW(sc.SetCaption(bad, "x"), std::logic_error);
    EXPECT_THROW(sc.BringToFront(bad), std::logic_error);
    EXPECT_THROW(sc.SendToBack(bad), std::logic_error);
  }
  // Handlers for an element never made would never run.
  Input input(sc);
  EXPECT_THROW(input.On(ElemId{}, {.enter = [] {}}), std::logic_error);
  // Nothing was touched on the way to the error.
  EXPECT_EQ(sc.Dump(), before);
  EXPECT_EQ(sc.version(), version);
  // The real handle still resolves after all the refusals.
  EXPECT_EQ(sc[made].name, "A");
}

// Every handle the game keeps for a table element, labelled by the name the layout gives it.
std::vector<std::pair<std::string, ElemId>> ViewHandles(const table::TableView& v) {
  // Labels array entries as "Name(i)", which must equal the element's name in the scene.
  std::vector<std::pair<std::string, ElemId>> out;
  auto one = [&](const char* name, ElemId id) { out.emplace_back(name, id); };
  // `from` skips leading entries that have no element.
  auto many = [&](const char* name, const auto& arr, std::size_t from = 0) {
    for (std::size_t i = from; i < arr.size(); ++i)
      out.emplace_back(std::string(name) + "(" + std::to_string(i) + ")", arr[i]);
  };
  // The comma operator chains the calls, several to a line.
  one("Pic1", v.Pic1), one("Quelm", v.Quelm), one("QM_Image", v.QM_Image);
  one("Time_Img", v.Time_Img), one("Number", v.Number), one("ZhiNan", v.ZhiNan);
  one("Words", v.Words), one("Host", v.Host), one("Zhuang", v.Zhuang);
  one("ImgShuffle", v.ImgShuffle), one("LblShuffle", v.LblShuffle), one("imgBeishu", v.imgBeishu);
  one("lblDifen", v.lblDifen), one("Imgwealth", v.Imgwealth), one("lbwealth", v.lbwealth);
  one("Lbchat", v.Lbchat), one("Chat", v.Chat), one("imgLocation", v.imgLocation);
  one("Location", v.Location), one("imgword1", v.imgword1), one("imgword2", v.imgword2);
  one("Bank", v.Bank), one("Bird", v.Bird), one("WebBrowser1", v.WebBrowser1);
  one("WebBrowser2", v.WebBrowser2);
  many("MJ_Image", v.MJ_Image), many("Tou", v.Tou), many("Nid", v.Nid), many("Cash", v.Cash);
  many("Level", v.Level), many("OK", v.OK), many("PicLocal", v.PicLocal);
  many("ImgShow", v.ImgShow);
  many("ImgKuang", v.ImgKuang, 1);  // the own seat has no video box
  many("AnNiu", v.AnNiu), many("Operation", v.Operation), many("Gang", v.Gang), many("Chi", v.Chi);
  many("Speak", v.Speak), many("tsSpeak", v.tsSpeak), many("lbfont", v.lbfont);
  many("Sysmsg", v.Sysmsg), many("Sai_Image", v.Sai_Image), many("imgsezi", v.imgsezi);
  many("imgKoupai", v.imgKoupai), many("DiceCache", v.DiceCache);
  return out;
}

// The handles of the small windows' elements (their names carry the window's prefix).
std::vector<ElemId> WindowHandles(Client& c) {
  std::vector<ElemId> out;
  // Accepts single handles and containers mixed together. if constexpr pushes an ElemId directly
  // and inserts anything else by range, so any other argument needs begin() and end().
  auto add = [&](const auto&... a) {
    auto put = [&](const auto& x) {
      if constexpr (std::is_same_v<std::decay_t<decltype(x)>, ElemId>) {
        out.push_back(x);
      } else {
        out.insert(out.end(), x.begin(), x.end());
      }
    };
    (put(a), ...);
  };
  const auto& d = c.dialog;
  add(d.exitText, d.exitWarning, d.exitOk, d.exitCancel, d.otherText, d.otherOk, d.otherCancel);
  add(c.chat.History, c.chat.HistoryClose, c.chat.List1, c.chat.List2, c.chat.PhraseClose);
  add(c.sound.Caption, c.sound.Switch, c.sound.OK, c.sound.Cancel);
  const auto& r = c.results;
  add(r.score.Tou, r.score.ID, r.score.State, r.score.close);
  add(r.hero.Tou, r.hero.ID, r.hero.Grade, r.hero.sumScore, r.hero.Num, r.hero.caption,
      r.hero.totalCaption, r.hero.close);
  add(r.information.caption, r.information.value);
  return out;
}

TEST(SceneHandles, EveryHandleIsMadeByStartUpAtBothScales) {
  for (bool small : {false, true}) {
    SCOPED_TRACE(small ? "small table" : "large table");
    auto t = StartedTable(small);
    const Scene& sc = (*t)->scene;
    // One set is shared by view and window handles, so a window handle equal to a view handle is
    // caught too.
    std::set<ElemId> seen;
    for (const auto& [name, id] : ViewHandles((*t)->view)) {
      // ASSERT ends this scale's check before sc[id] is reached for an unmade handle, which would
      // throw.
      ASSERT_TRUE(id.made()) << name;
      EXPECT_EQ(sc[id].name, name);  // the handle leads to the element of its own name
      EXPECT_TRUE(seen.insert(id).second) << name << " shares its element";
    }
    for (ElemId id : WindowHandles(**t)) {
      ASSERT_TRUE(id.made());
      // Form 0 is not a small window, so these elements must sit in another form.
      EXPECT_NE(sc[id].form, 0) << sc[id].name << " is not in a small window";
      EXPECT_TRUE(seen.insert(id).second) << sc[id].name << " shares its element";
    }
    // Each window's form number must be positive and below formCount().
    for (int form : {(*t)->frmExit, (*t)->frmOtherExit, (*t)->chat.frmChat, (*t)->chat.frmPhrase,
                     (*t)->sound.frmSetting, (*t)->results.score.form, (*t)->results.hero.form,
                     (*t)->results.information.form})
      EXPECT_TRUE(form > 0 && static_cast<std::size_t>(form) < sc.formCount()) << form;
  }
}

}  // namespace
}  // namespace orvl::test
