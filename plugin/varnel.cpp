// The props plug-in: a bank window with a small shop, props used on another seat (sent
// through the server, shown on every client of the table) and the treasure boxes after a hand,
// whose rewards the server decides. It runs inside the client's Qt application.
#include <dlfcn.h>

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "parts.h"
#include "pictures.h"
#include "varnel.h"

namespace orvl {
namespace {

constexpr int kBank = 44, kItem = 45, kRewards = 46;
using Frame = std::array<std::uint8_t, 272>;
// Frame layout: the instruction number at 2..3, the seat at 6, value k at 8 + 2k (high byte
// first), the body from 16 on, the link's echo bytes from 260.
constexpr std::size_t kSeatAt = 6, kValuesAt = 8, kBodyAt = 16, kLinkTagAt = 260;

int Number(const Frame& f) { return (f[2] << 8) | f[3]; }
int Value(const Frame& f, int k) {
  const auto at = kValuesAt + 2 * static_cast<std::size_t>(k);
  return static_cast<std::int16_t>((f[at] << 8) | f[at + 1]);
}
Frame Pack(int number, int seat, int v0, int v1) {
  Frame f{};
  f[2] = static_cast<std::uint8_t>(number >> 8);
  f[3] = static_cast<std::uint8_t>(number);
  f[kSeatAt] = static_cast<std::uint8_t>(seat);
  for (int k = 0; k < 2; ++k) {
    const int v = k == 0 ? v0 : v1;
    f[kValuesAt + 2 * static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> 8);
    f[kValuesAt + 2 * static_cast<std::size_t>(k) + 1] = static_cast<std::uint8_t>(v);
  }
  return f;
}
std::uint64_t LE(const Frame& f, std::size_t at, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width && at + i < f.size(); ++i) v |= std::uint64_t{f[at + i]} << (8 * i);
  return v;
}
constexpr int kBankQuery = 1, kBankBuy = 2, kBankDeposit = 3, kBankWithdraw = 4;
constexpr int kKeyF2 = 113, kKeyF3 = 114, kKeyF6 = 117;
// Where a seat sits on the table (1024 x 768), by view seat: labels and pictures go there.
constexpr PropsPoint kSeatPoints[4] = {{512, 560}, {830, 330}, {512, 150}, {195, 330}};
// The table's portrait boxes (1024 x 768), by view seat: while the plug-in has a seat the table
// hides its own and the plug-in draws the portrait there.
constexpr int kPortraitBoxes[4][4] = {{10, 668, 85, 90}, {7, 15, 70, 62}, {350, 15, 70, 62}, {693, 15, 70, 62}};
constexpr double kSmallTable = 0.78125;
// The middle of the top of the table's bank button (1024 x 768): the bank window opens above it.
constexpr PropsPoint kBankAnchor = {726, 654};

QString FolderOfThisLibrary() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&orvl_create_varnel), &info) && info.dli_fname)
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
  return QString();
}

// The client's main window: the active one, or the largest visible top-level widget.
QWidget* MainWindow() {
  if (QWidget* w = QApplication::activeWindow()) return w;
  QWidget* best = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (!best || w->width() * w->height() > best->width() * best->height())) best = w;
  return best;
}

class Plugin final : public Varnel {
 public:
  Plugin() {
    const QString folder = FolderOfThisLibrary();
    items_ = props::LoadItems(folder);
    props::LoadBoxPace(folder, frames_, intervalMs_);
  }
  ~Plugin() override { InitExit(0); }

  bool Initdll(const std::string& loginName, const std::string&, const std::string&, std::uintptr_t,
               const std::string&, int screenScale, int) override {
    // The credential is not needed: the server knows the player by its link.
    login_ = loginName;
    scale_ = screenScale == 2 ? 804.0 / 1024.0 : 1.0;
    return QApplication::instance() != nullptr;
  }

  bool GetBaoInfo(BoxInfo& out) override {
    out = {};
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 5; ++k) out.boxes.push_back(P(272 + 100 * k, 220 + 80 * r));
    out.centre = P(512, 330);
    for (int v = 0; v < 4; ++v) out.seatTargets[static_cast<std::size_t>(v)] = P(kSeatPoints[v].x - 40, kSeatPoints[v].y - 36);
    out.label = P(512, 150);
    out.frameIntervalMs = intervalMs_;
    out.frameCount = frames_;
    out.closedPicture = "box_closed";
    out.openPicture = "box_open";
    out.closedW = 60;
    out.closedH = 54;
    out.openW = 80;
    out.openH = 72;
    return true;
  }

  bool SetUserinfo(const std::string& nickname, const std::string& account, int seatBit, int viewSeat,
                   bool, int, const std::string&, const std::string& avatar) override {
    if (viewSeat < 0 || viewSeat > 3 || (seatBit != 1 && seatBit != 2 && seatBit != 4 && seatBit != 8)) return false;
    seats_[viewSeat] = {QString::fromStdString(nickname.empty() ? account : nickname), seatBit};
    ShowPortrait(viewSeat, avatar);
    if (viewSeat == 0) Query();
    if (bank_) bank_->SetSeats(SeatNames());
    return true;
  }

  void ClearUser(int viewSeat) override {
    seats_.erase(viewSeat);
    DropPortrait(viewSeat);
    if (bank_) bank_->SetSeats(SeatNames());
  }

  void Ainit(const std::string&) override {}

  void Rec_MSG(const Frame& f) override {
    switch (Number(f)) {
      case kBank: return OnBank(f);
      case kItem: return OnItem(f);
      case kRewards: return OnRewards(f);
      default: return;
    }
  }

  // Kind 2: the seat shows its avatar (the plug-in's portrait) or not (video, or the table's own).
  void rec_state(int kind, bool flag, int seat) override {
    if (kind != 2) return;
    const auto it = portraits_.find(seat);
    if (it == portraits_.end() || !it->second) return;
    it->second->setVisible(flag);
    if (flag) it->second->raise();
  }

  int CheckSendBuff() override { return static_cast<int>(out_.size()); }
  bool GetSendBuff(SendItem& item) override {
    if (out_.empty()) return false;
    item = std::move(out_.front());
    out_.pop_front();
    return true;
  }

  int GetScoreInfo(ScoreInfo& out) override {
    if (!rewardsReady_) return 0;
    rewardsReady_ = false;
    out = rewards_;
    return 1;
  }

  void InitShowEnd() override {}
  void InitShowNext(bool newHand) override {
    if (newHand) rewards_ = {};
  }
  void ShowGif(int, bool) override {}

  void SetKeyDown(int key) override {
    if (key == kKeyF2) UseOnNext(0x0101);
    if (key == kKeyF3) UseOnNext(0x0102);
    if (key == kKeyF6) setbankstate(bank_ && bank_->isVisible() ? 2 : 0);
  }

  void setbankstate(int state) override {
    if (state == 2) {
      if (bank_) bank_->hide();
      return;
    }
    if (state != 0) return;
    if (!bank_) MakeBank();
    if (!bank_) return;
    bank_->SetSeats(SeatNames());
    Query();
    PlaceBank();
    bank_->show();
    bank_->raise();
  }

  bool ShowQmVideo(int, bool, int) override { return false; }
  void FixBuffPos() override { PlaceOnTable(); }
  void UpdataMyProp(bool stay) override {
    if (!stay && bank_) bank_->hide();
  }
  void InitExit(int) override {
    delete bank_.data();
    for (auto& [view, pic] : portraits_) delete pic.data();
    portraits_.clear();
    for (auto& [pic, at] : pictures_) delete pic.data();
    pictures_.clear();
    delete follower_.data();
    out_.clear();
    seats_.clear();
    rewardsReady_ = false;
  }

 private:
  struct SeatInfo {
    QString name;
    int bit = 0;
  };

  PropsPoint P(int x, int y) const {
    return {static_cast<int>(x * scale_ + 0.5), static_cast<int>(y * scale_ + 0.5)};
  }

  std::map<int, QString> SeatNames() const {
    std::map<int, QString> out;
    for (const auto& [v, s] : seats_) out[v] = s.name;
    return out;
  }

  int ViewOfBit(int bit) const {
    for (const auto& [v, s] : seats_)
      if (s.bit == bit) return v;
    return -1;
  }

  QString ItemName(int code) const {
    for (const auto& it : items_)
      if (it.code == code) return it.name;
    return QStringLiteral("道具");
  }

  // The frame queued from the own seat, or nullptr without one.
  Frame* Send(int number, int v0, int v1) {
    const auto own = seats_.find(0);
    if (own == seats_.end()) return nullptr;
    SendItem item;
    item.kind = 2;
    item.frame = Pack(number, own->second.bit, v0, v1);
    out_.push_back(std::move(item));
    return &out_.back().frame;
  }

  void Notice(const QString& text) {
    SendItem item;
    item.kind = 0;
    item.text = text.toStdString();
    out_.push_back(std::move(item));
  }

  void Query() { Send(kBank, kBankQuery, 0); }

  // The amount rides in the body: 8 bytes, little-endian.
  void Transfer(std::int64_t toSavings) {
    if (toSavings == 0) return;
    Frame* f = Send(kBank, toSavings > 0 ? kBankDeposit : kBankWithdraw, 0);
    if (!f) return;
    const std::uint64_t amount = static_cast<std::uint64_t>(toSavings > 0 ? toSavings : -toSavings);
    for (std::size_t i = 0; i < 8; ++i) (*f)[kBodyAt + i] = static_cast<std::uint8_t>(amount >> (8 * i));
  }

  void UseOn(int code, int viewSeat) {
    const auto target = seats_.find(viewSeat);
    if (viewSeat == 0 || target == seats_.end()) return;
    Send(kItem, code, target->second.bit);
  }

  // The quick keys aim at the next seat that is taken.
  void UseOnNext(int code) {
    for (int v = 1; v <= 3; ++v)
      if (seats_.count(v)) return UseOn(code, v);
  }

  void MakeBank() {
    QWidget* main = MainWindow();
    bank_ = new props::BankWindow(main, items_);
    bank_->buy = [this](int code) { Send(kBank, kBankBuy, code); };
    bank_->use = [this](int code, int view) { UseOn(code, view); };
    bank_->transfer = [this](std::int64_t toSavings) { Transfer(toSavings); };
  }

  // The bank opens over its button on the table: its lower edge at a point of the table's own
  // pixels, through the table's scale and the window's letterbox, and kept on the table.
  void PlaceBank() {
    bank_->adjustSize();
    QWidget* table = TableWidget();
    if (!table) return;
    FollowTable(table);
    const double s = scale_ == 1.0 ? 1.0 : kSmallTable;
    const TableFit f = FitOf(table);
    const auto at = [&](int v, double origin) { return static_cast<int>(std::lround(origin + std::lround(v * s) * f.scale)); };
    const QPoint anchor = table->mapToGlobal(QPoint(at(kBankAnchor.x, f.left), at(kBankAnchor.y, f.top)));
    const QRect area(table->mapToGlobal(QPoint(0, 0)), table->size());
    const int x = std::clamp(anchor.x() - bank_->width() / 2, area.left(),
                             std::max(area.left(), area.left() + area.width() - bank_->width()));
    const int y = std::clamp(anchor.y() - bank_->height(), area.top(),
                             std::max(area.top(), area.top() + area.height() - bank_->height()));
    bank_->move(x, y);
  }

  void OnBank(const Frame& f) {
    // Only the bank state is the plug-in's; a seat's table coins are the client's to show.
    if (Value(f, 0) != kBankQuery) return;
    const auto coins = static_cast<std::int64_t>(LE(f, 16, 8) & 0x7FFFFFFFFFFFFFFFull);
    const auto savings = static_cast<std::int64_t>(LE(f, 24, 8) & 0x7FFFFFFFFFFFFFFFull);
    std::map<int, std::int64_t> owned;
    const std::size_t n = std::min<std::size_t>(f[32], (kLinkTagAt - 33) / 6);
    for (std::size_t k = 0; k < n; ++k)
      owned[static_cast<int>(LE(f, 33 + 6 * k, 2))] = static_cast<std::int64_t>(LE(f, 35 + 6 * k, 4));
    static const char* const kResults[] = {"",
                                           "存款不足",
                                           "没有这种道具",
                                           "您没有这种道具",
                                           "操作失败，请稍后再试",
                                           "桌上的金币不能少于房间的最低金币",
                                           "牌局进行中，不能存取金币",
                                           "金额无效"};
    const int result = Value(f, 1);
    constexpr int kResultCount = static_cast<int>(sizeof kResults / sizeof kResults[0]);
    const QString message = result > 0 && result < kResultCount ? QString::fromUtf8(kResults[result]) : QString();
    if (!message.isEmpty()) Notice(message);
    if (bank_) {
      bank_->SetState(coins, savings, owned);
      bank_->SetMessage(message);
    }
  }

  void OnItem(const Frame& f) {
    const int from = ViewOfBit(f[kSeatAt] & 15), to = ViewOfBit(Value(f, 1) & 15);
    if (from < 0 || to < 0 || from == to) return;
    const int code = static_cast<std::uint16_t>(Value(f, 0));
    const QString text = seats_[from].name + QStringLiteral(" 对 ") + seats_[to].name + QStringLiteral(" 使用了") + ItemName(code);
    Notice(text);
    // The label over the target seat for three seconds, and the item's picture beside it.
    const PropsPoint at = P(kSeatPoints[to].x, kSeatPoints[to].y);
    const int w = static_cast<int>(16 * text.size() + 20), h = 26;
    SendItem label;
    label.kind = 1;
    label.text = text.toStdString();
    label.picture = QString::number(code, 16).toStdString();
    label.labelRect = {w, h, at.x - w / 2, at.y + 30};
    label.labelStyle = {100, 30, 12, 0x00FFFF, 2};
    out_.push_back(std::move(label));
    ShowPicture(code, at);
  }

  // The table's portrait art for a face code: "m" or "w" and 1..10, as the table reads it.
  static QImage PortraitOf(const std::string& face) {
    const bool female = !face.empty() && face[0] == 'w';
    int n = 0;
    const std::string digits = face.empty() ? std::string() : face.substr(1);
    const bool ok = !digits.empty() && digits.size() <= 2 &&
                    std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    if (ok) n = std::stoi(digits);
    return art::Portrait(female, n >= 1 && n <= 10 ? n : 1);
  }

  // The widget the table is painted in, whichever window is active (the bank, say).
  static QWidget* TableWidget() {
    const QString name = QStringLiteral("OrvlTable");
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == name) return w;
      if (auto* table = w->findChild<QWidget*>(name)) return table;
    }
    return nullptr;
  }

  // Calls back whenever the table widget changes size, so that what the plug-in put on the
  // table keeps to the table's pixels when the window is resized or maximised.
  class ResizeFollower final : public QObject {
   public:
    ResizeFollower(QWidget* table, std::function<void()> placeAll) : QObject(table), placeAll_(std::move(placeAll)) {
      table->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
      if (watched == parent() && e->type() == QEvent::Resize) placeAll_();
      return false;
    }

   private:
    std::function<void()> placeAll_;
  };

  void FollowTable(QWidget* table) {
    if (follower_ && follower_->parent() == table) return;
    delete follower_.data();
    follower_ = new ResizeFollower(table, [this] { PlaceOnTable(); });
  }

  void PlaceOnTable() {
    if (bank_ && bank_->isVisible()) PlaceBank();
    for (const auto& [view, pic] : portraits_)
      if (pic) PlacePortrait(view, pic);
    for (const auto& [pic, at] : pictures_)
      if (pic) PlacePicture(pic, at);
  }

  // How the table's own pixels land in its widget: the scale and the top-left corner.
  struct TableFit {
    double scale = 1, left = 0, top = 0;
  };
  static TableFit FitOf(const QWidget* table) {
    QSize design = table->property("orvlDesign").toSize();
    if (design.isEmpty() || design == table->size()) return {};
    const double fit = std::min(static_cast<double>(table->width()) / design.width(),
                                static_cast<double>(table->height()) / design.height());
    // In whole pixels, as the table itself lands: an odd spare pixel goes to the right or below.
    const int w = std::min(table->width(), static_cast<int>(std::lround(design.width() * fit)));
    const int h = std::min(table->height(), static_cast<int>(std::lround(design.height() * fit)));
    return {fit, static_cast<double>((table->width() - w) / 2), static_cast<double>((table->height() - h) / 2)};
  }

  void ShowPortrait(int view, const std::string& face) {
    QWidget* table = TableWidget();
    if (!table) return;
    QPointer<QLabel>& pic = portraits_[view];
    if (!pic) {
      pic = new QLabel(table);
      pic->setObjectName(QStringLiteral("PropsPortrait(%1)").arg(view));
      pic->setAttribute(Qt::WA_TransparentForMouseEvents);
      pic->setScaledContents(true);
    }
    pic->setPixmap(QPixmap::fromImage(PortraitOf(face)));
    FollowTable(table);
    PlacePortrait(view, pic);
    pic->show();
    pic->raise();
  }

  void DropPortrait(int view) {
    const auto it = portraits_.find(view);
    if (it == portraits_.end()) return;
    delete it->second.data();
    portraits_.erase(it);
  }

  // The seat's portrait box, through the table's scale and the window's letterbox.
  void PlacePortrait(int view, QLabel* pic) const {
    QWidget* table = pic->parentWidget();
    if (!table || view < 0 || view > 3) return;
    const double s = scale_ == 1.0 ? 1.0 : kSmallTable;
    const TableFit f = FitOf(table);
    const auto* r = kPortraitBoxes[view];
    const auto at = [&](int v, double origin) { return static_cast<int>(std::lround(origin + std::lround(v * s) * f.scale)); };
    const int x = at(r[0], f.left), y = at(r[1], f.top);
    pic->setGeometry(x, y, at(r[0] + r[2], f.left) - x, at(r[1] + r[3], f.top) - y);
  }

  // An item's picture, 48 table pixels square, centred on a point of the table.
  static void PlacePicture(QLabel* pic, PropsPoint at) {
    const QWidget* table = pic->parentWidget();
    if (!table) return;
    const TableFit f = FitOf(table);
    const auto x = [&](int v) { return static_cast<int>(std::lround(f.left + v * f.scale)); };
    const auto y = [&](int v) { return static_cast<int>(std::lround(f.top + v * f.scale)); };
    const int left = x(at.x - 24), top = y(at.y - 24);
    pic->setGeometry(left, top, x(at.x + 24) - left, y(at.y + 24) - top);
  }

  void ShowPicture(int code, PropsPoint at) {
    QWidget* table = TableWidget();
    if (!table) return;
    FollowTable(table);
    QPointer<QLabel> pic = new QLabel(table);
    pic->setObjectName(QStringLiteral("PropsItemPicture"));
    pic->setAttribute(Qt::WA_TransparentForMouseEvents);
    pic->setScaledContents(true);
    pic->setPixmap(QPixmap::fromImage(props::ItemPicture(code)));
    PlacePicture(pic, at);
    pic->show();
    pic->raise();
    // Pictures already gone are forgotten here rather than in the timer, which may outlive us.
    std::erase_if(pictures_, [](const auto& p) { return !p.first; });
    pictures_.emplace_back(pic, at);
    QTimer::singleShot(3000, table, [pic] {
      if (pic) pic->deleteLater();
    });
  }

  void OnRewards(const Frame& f) {
    rewards_ = {};
    rewards_.lines.assign(4, std::string());
    rewards_.amounts.assign(4, 0);
    for (int k = 0; k < 4; ++k) {
      const int view = ViewOfBit(1 << k);
      if (view < 0) continue;
      const auto amount = static_cast<std::int64_t>(LE(f, kBodyAt + 4 * static_cast<std::size_t>(k), 4));
      if (amount <= 0 || amount > 1000000) continue;
      const std::string line = "宝箱奖励：" + std::to_string(amount) + "金币";
      const auto v = static_cast<std::size_t>(view);
      rewards_.lines[v] = line;
      rewards_.amounts[v] = amount;
      rewards_.perSeat[v] = {seats_[view].name.toStdString(), line};
    }
    rewardsReady_ = true;
  }

  std::vector<props::Item> items_;
  int frames_ = 20, intervalMs_ = 50;
  double scale_ = 1;
  std::string login_;
  std::map<int, SeatInfo> seats_;
  std::deque<SendItem> out_;
  QPointer<props::BankWindow> bank_;
  std::map<int, QPointer<QLabel>> portraits_;
  std::vector<std::pair<QPointer<QLabel>, PropsPoint>> pictures_;
  QPointer<QObject> follower_;
  ScoreInfo rewards_;
  bool rewardsReady_ = false;
};

}  // namespace
}  // namespace orvl

extern "C" __attribute__((visibility("default"))) orvl::Varnel* orvl_create_varnel() { return new orvl::Plugin(); }
