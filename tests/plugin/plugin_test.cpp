// The props plug-in as the client loads it: the built library through its one factory, with
// the bank window driven the way a player does.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <memory>
#include <vector>

#include "shell/app.h"
#include "pictures.h"
#include "varnel.h"

namespace orvl {
namespace {

using Frame = std::array<std::uint8_t, 272>;

using shell::test::App;

std::unique_ptr<Varnel> LoadPlugin() {
  App();
  // Kept loaded for the whole process: its widgets and their code live as long as Qt does.
  void* lib = dlopen(ORVL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!lib) ADD_FAILURE() << dlerror();
  if (!lib) return nullptr;
  auto make = reinterpret_cast<Varnel* (*)()>(dlsym(lib, "orvl_create_varnel"));
  if (!make) return nullptr;
  return std::unique_ptr<Varnel>(make());
}

int Number(const Frame& f) { return (f[2] << 8) | f[3]; }
int Value(const Frame& f, int k) { return static_cast<std::int16_t>((f[8 + 2 * k] << 8) | f[9 + 2 * k]); }
std::uint64_t LE(const Frame& f, std::size_t at) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v |= std::uint64_t{f[at + i]} << (8 * i);
  return v;
}

// A bank frame from the server: kind (value 0), result (value 1), coins and savings.
Frame BankFrame(int kind, int result, std::uint64_t coins, std::uint64_t savings, int seat = 1) {
  Frame f{};
  f[3] = 44;
  f[6] = static_cast<std::uint8_t>(seat);
  f[9] = static_cast<std::uint8_t>(kind);
  f[11] = static_cast<std::uint8_t>(result);
  for (std::size_t i = 0; i < 8; ++i) {
    f[16 + i] = static_cast<std::uint8_t>(coins >> (8 * i));
    f[24 + i] = static_cast<std::uint8_t>(savings >> (8 * i));
  }
  return f;
}

// An item used from the own seat: a flower on the seat across.
Frame FlowerOnTheSeatAcross() {
  Frame f{};
  f[3] = 45;
  f[6] = 1;
  f[8] = 0x01;
  f[9] = 0x01;
  f[11] = 4;
  return f;
}

class Plugin : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // The client's window with the table in it, as the shell names it.
    window = std::make_unique<QWidget>();
    window->resize(1024, 768);
    table = new QWidget(window.get());
    table->setObjectName("OrvlTable");
    table->setGeometry(0, 0, 1024, 768);
    table->setProperty("orvlDesign", QSize(1024, 768));
    window->show();
    plug = LoadPlugin();
    ASSERT_TRUE(plug);
    ASSERT_TRUE(plug->Initdll("pa", "", "DLL", 0, "newqmp", 1, 0));
    ASSERT_TRUE(plug->SetUserinfo("阿甲", "pa", 1, 0, false, 0, "", "m1"));
    plug->setbankstate(0);
    bank = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "PropsBank" && w->isVisible()) bank = w;
    ASSERT_NE(bank, nullptr);
    Items();  // the bank state asked for on opening
  }
  void TearDown() override {
    if (plug) plug->InitExit(0);
    plug.reset();
    window.reset();
  }
  std::vector<SendItem> Items() {
    std::vector<SendItem> out;
    for (int n = plug->CheckSendBuff(); n > 0; --n) {
      SendItem item;
      if (!plug->GetSendBuff(item)) break;
      out.push_back(item);
    }
    return out;
  }
  template <typename W>
  W* Child(const char* name) {
    return bank->findChild<W*>(QString::fromLatin1(name));
  }
  QString Shown() {
    QString all;
    for (auto* l : bank->findChildren<QLabel*>()) all += l->text() + "\n";
    return all;
  }

  QLabel* Portrait(int view) {
    return table->findChild<QLabel*>(QStringLiteral("PropsPortrait(%1)").arg(view));
  }

  std::unique_ptr<QWidget> window;
  QWidget* table = nullptr;
  std::unique_ptr<Varnel> plug;
  QWidget* bank = nullptr;
};

// Both ways: the amount typed goes to the server in the frame's body, from the own seat.
TEST_F(Plugin, BankMovesCoinsBetweenTableAndSavings) {
  struct Case {
    const char* button;
    const char* amount;
    int kind;  // 3 to the savings, 4 back to the table; 0 nothing sent
    std::uint64_t sent;
  };
  const Case cases[] = {
      {"PropsBankDeposit", "250", 3, 250},
      {"PropsBankWithdraw", "40", 4, 40},
      {"PropsBankDeposit", "999999999999", 3, 999999999999ULL},
      {"PropsBankDeposit", "", 0, 0},
      {"PropsBankWithdraw", "0", 0, 0},
      {"PropsBankWithdraw", "-5", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.amount);
    Child<QLineEdit>("PropsBankAmount")->setText(QString::fromLatin1(c.amount));
    Child<QPushButton>(c.button)->click();
    const auto items = Items();
    if (c.kind == 0) {
      EXPECT_TRUE(items.empty());
      EXPECT_TRUE(Shown().contains("请输入金币数"));
      continue;
    }
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, 2);
    EXPECT_EQ(Number(items[0].frame), 44);
    EXPECT_EQ(items[0].frame[6], 1);
    EXPECT_EQ(Value(items[0].frame, 0), c.kind);
    EXPECT_EQ(LE(items[0].frame, 16), c.sent);
  }
}

// Without its own seat the plug-in sends nothing, and a move leaves the frames already
// queued as they were (the amount once went into the body of the last one).
TEST_F(Plugin, AMoveWithoutTheOwnSeatTouchesNoQueuedFrame) {
  // A purchase queued from the own seat.
  for (auto* b : bank->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("购买")) {
      b->click();
      break;
    }
  plug->ClearUser(0);
  Child<QLineEdit>("PropsBankAmount")->setText("250");
  Child<QPushButton>("PropsBankDeposit")->click();
  const auto items = Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(Value(items[0].frame, 0), 2);
  EXPECT_EQ(LE(items[0].frame, 16), 0u);
}

// The server's answer fills the window and says why a move was refused; another seat's table
// coins are the client's business, not the window's.
TEST_F(Plugin, BankShowsTheServersAnswer) {
  plug->Rec_MSG(BankFrame(1, 0, 4750, 1250));
  EXPECT_TRUE(Shown().contains("金币：4750    存款：1250"));
  EXPECT_TRUE(Items().empty());
  struct Case {
    int result;
    const char* says;
  };
  for (const Case& c : {Case{1, "存款不足"}, Case{5, "桌上的金币不能少于房间的最低金币"},
                        Case{6, "牌局进行中，不能存取金币"}, Case{7, "金额无效"}}) {
    SCOPED_TRACE(c.says);
    plug->Rec_MSG(BankFrame(1, c.result, 4750, 1250));
    EXPECT_TRUE(Shown().contains(QString::fromUtf8(c.says)));
    const auto items = Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, 0);
    EXPECT_EQ(items[0].text, c.says);
  }
  plug->Rec_MSG(BankFrame(5, 0, 10, 0, 2));
  EXPECT_TRUE(Shown().contains("金币：4750    存款：1250"));
  EXPECT_TRUE(Items().empty());
}

// The table hides its portrait boxes while the plug-in has the seats: the plug-in draws the
// table's own portrait art in them, follows the window's size, and steps aside for video.
TEST_F(Plugin, DrawsTheSeatPortraitsInTheTablesBoxes) {
  ASSERT_TRUE(plug->SetUserinfo("乙", "pb", 4, 2, false, 1, "", "w3"));
  ASSERT_TRUE(plug->SetUserinfo("丙", "pc", 8, 1, false, 0, "", "m12"));  // no such face: the first
  QLabel* own = Portrait(0);
  QLabel* top = Portrait(2);
  QLabel* left = Portrait(1);
  ASSERT_TRUE(own && top && left);
  EXPECT_EQ(own->geometry(), QRect(10, 668, 85, 90));
  EXPECT_EQ(top->geometry(), QRect(350, 15, 70, 62));
  EXPECT_EQ(own->pixmap().toImage(), art::Portrait(false, 1).convertToFormat(own->pixmap().toImage().format()));
  EXPECT_EQ(top->pixmap().toImage(), art::Portrait(true, 3).convertToFormat(top->pixmap().toImage().format()));
  EXPECT_EQ(left->pixmap().toImage(), art::Portrait(false, 1).convertToFormat(left->pixmap().toImage().format()));
  EXPECT_TRUE(top->isVisible());

  // Video at the seat, then the avatar again.
  plug->rec_state(2, false, 2);
  EXPECT_FALSE(top->isVisible());
  plug->rec_state(2, true, 2);
  EXPECT_TRUE(top->isVisible());

  // A window twice as wide as the table is tall: the table is centred with bars at the sides.
  window->resize(2048, 768);
  table->setGeometry(0, 0, 2048, 768);
  plug->FixBuffPos();
  EXPECT_EQ(top->geometry(), QRect(512 + 350, 15, 70, 62));
  window->resize(2048, 1536);
  table->setGeometry(0, 0, 2048, 1536);
  plug->FixBuffPos();
  EXPECT_EQ(top->geometry(), QRect(700, 30, 140, 124));

  // The seat is left: its portrait goes.
  plug->ClearUser(2);
  EXPECT_EQ(Portrait(2), nullptr);
  plug->InitExit(0);
  EXPECT_EQ(Portrait(0), nullptr);
}

// The bank window in front (an item used from it, a player sitting down meanwhile): what the
// plug-in draws still goes on the table, not into the bank.
TEST_F(Plugin, TheTableIsFoundWhileTheBankWindowIsActive) {
  QApplication::setActiveWindow(bank);
  ASSERT_EQ(QApplication::activeWindow(), bank);
  ASSERT_TRUE(plug->SetUserinfo("乙", "pb", 4, 2, false, 1, "", "w3"));
  EXPECT_NE(Portrait(2), nullptr);
  plug->Rec_MSG(FlowerOnTheSeatAcross());
  EXPECT_NE(table->findChild<QLabel*>("PropsItemPicture"), nullptr);
  EXPECT_EQ(bank->findChild<QLabel*>("PropsItemPicture"), nullptr);
}

// The bank opens above the table's bank button, in the table's own pixels wherever the table
// sits in its window, and keeps there when the window changes size.
TEST_F(Plugin, BankOpensOverItsButtonOnTheTable) {
  window->move(100, 50);
  window->resize(1040, 796);
  table->setGeometry(8, 20, 1024, 768);
  plug->setbankstate(0);
  auto expectAbove = [&](int x, int y) {
    const QPoint want = table->mapToGlobal(QPoint(x, y)) - QPoint(bank->width() / 2, bank->height());
    EXPECT_EQ(bank->pos(), want);
  };
  expectAbove(726, 654);
  // Bars at the sides: the table's pixels move right by half the spare width.
  window->resize(2064, 796);
  table->setGeometry(8, 20, 2048, 768);
  expectAbove(512 + 726, 654);
  // Twice the table: twice the distances.
  window->resize(2064, 1564);
  table->setGeometry(8, 20, 2048, 1536);
  expectAbove(2 * 726, 2 * 654);
}

// An item used on a seat shows its picture on the table at the target seat; it keeps to the
// table's pixels through the window's letterbox as the window is resized, with no call from
// the client.
TEST_F(Plugin, ItemPictureFollowsTheTableWhenTheWindowIsResized) {
  ASSERT_TRUE(plug->SetUserinfo("乙", "pb", 4, 2, false, 1, "", "w3"));
  Items();
  plug->Rec_MSG(FlowerOnTheSeatAcross());
  auto* pic = table->findChild<QLabel*>("PropsItemPicture");
  ASSERT_NE(pic, nullptr);
  EXPECT_TRUE(pic->isVisible());
  EXPECT_EQ(pic->geometry(), QRect(512 - 24, 150 - 24, 48, 48));

  struct Case {
    QSize window;
    QRect picture;
  };
  const Case cases[] = {
      {{2048, 1536}, QRect(976, 252, 96, 96)},   // twice the table
      {{2048, 768}, QRect(1000, 126, 48, 48)},   // bars at the sides
      {{1024, 1536}, QRect(488, 510, 48, 48)},   // bars above and below
      {{1536, 1152}, QRect(732, 189, 72, 72)},   // one and a half
      {{1025, 768}, QRect(488, 126, 48, 48)},    // one spare pixel: the table keeps to the left
      {{1024, 768}, QRect(488, 126, 48, 48)},    // back to the table's size
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window.width());
    window->resize(c.window);
    table->setGeometry(QRect(QPoint(0, 0), c.window));
    EXPECT_EQ(pic->geometry(), c.picture);
    // The seat portraits follow the same way without being asked.
    EXPECT_EQ(Portrait(0)->geometry().width(), std::lround(85 * c.picture.width() / 48.0));
  }

  // Cleared on leaving, and the table is no longer watched.
  plug->InitExit(0);
  EXPECT_EQ(table->findChild<QLabel*>("PropsItemPicture"), nullptr);
  table->setGeometry(0, 0, 2048, 1536);
}

}  // namespace
}  // namespace orvl
