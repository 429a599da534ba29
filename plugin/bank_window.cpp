/*
 * Builds the props bank as a tool window that stays on top: a coins line, an amount field with
 * deposit and withdraw buttons, and one grid row per item holding its picture, name and price,
 * owned count, buy button, seat chooser and use button. The buttons act only by calling the public
 * `buy`, `use` and `transfer` callbacks, and do nothing while the owner has left them unset.
 * `counts_` and `targets_`, keyed by item code, let `SetState` and `SetSeats` later reach each
 * row's count label and seat chooser as the server reports.
 */
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "parts.h"

namespace orvl::props {

BankWindow::BankWindow(QWidget* parent, std::vector<Item> items)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), items_(std::move(items)) {
  setWindowTitle(QStringLiteral("道具仓库"));
  setObjectName(QStringLiteral("PropsBank"));
  setStyleSheet(QStringLiteral(
      "QWidget#PropsBank { background: #3b2412; }"
      "QLabel { color: #ffe9a8; }"
      "QPushButton { background: #c8962e; color: #2b1500; border: 1px solid #6b4310; padding: 3px 8px; }"
      "QComboBox { background: #fff3cf; }"));
  auto* outer = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("道具仓库"), this);
  QFont big = title->font();
  big.setPointSize(14);
  big.setBold(true);
  title->setFont(big);
  outer->addWidget(title, 0, Qt::AlignHCenter);
  coins_ = new QLabel(this);
  outer->addWidget(coins_);
  // Coins between the table and the savings; the server checks every amount.
  auto* moves = new QHBoxLayout;
  moves->addWidget(new QLabel(QStringLiteral("金额"), this));
  amount_ = new QLineEdit(this);
  amount_->setObjectName(QStringLiteral("PropsBankAmount"));
  // Accepts one to twelve digits with no leading zero, so "0", "-5" and "007" cannot be typed, and
  // the largest value, 999999999999, fits in a qlonglong.
  amount_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9][0-9]{0,11}")), amount_));
  amount_->setPlaceholderText(QStringLiteral("金币数"));
  moves->addWidget(amount_, 1);
  auto* toBank = new QPushButton(QStringLiteral("存入银行"), this);
  toBank->setObjectName(QStringLiteral("PropsBankDeposit"));
  auto* toTable = new QPushButton(QStringLiteral("取到桌上"), this);
  toTable->setObjectName(QStringLiteral("PropsBankWithdraw"));
  // Checks again because the validator still lets the field be empty; empty text fails toLongLong
  // and shows the message instead. Typing 250 and pressing withdraw calls transfer(-250).
  const auto send = [this](int sign) {
    bool ok = false;
    const qlonglong n = amount_->text().toLongLong(&ok);
    if (!ok || n <= 0) {
      SetMessage(QStringLiteral("请输入金币数"));
      return;
    }
    if (transfer) transfer(sign * static_cast<std::int64_t>(n));
  };
  connect(toBank, &QPushButton::clicked, this, [send] { send(1); });
  connect(toTable, &QPushButton::clicked, this, [send] { send(-1); });
  moves->addWidget(toBank);
  moves->addWidget(toTable);
  outer->addLayout(moves);
  auto* grid = new QGridLayout;
  int row = 0;
  for (const Item& it : items_) {
    auto* pic = new QLabel(this);
    pic->setPixmap(QPixmap::fromImage(ItemPicture(it.code)));
    grid->addWidget(pic, row, 0);
    grid->addWidget(new QLabel(it.name + QStringLiteral("\n") + QString::number(it.price) + QStringLiteral("存款"), this),
                    row, 1);
    auto* count = new QLabel(QStringLiteral("拥有 0"), this);
    counts_[it.code] = count;
    grid->addWidget(count, row, 2);
    auto* buyButton = new QPushButton(QStringLiteral("购买"), this);
    // Copied out so that each lambda keeps its own code after the loop moves on.
    const int code = it.code;
    connect(buyButton, &QPushButton::clicked, this, [this, code] {
      if (buy) buy(code);
    });
    grid->addWidget(buyButton, row, 3);
    auto* target = new QComboBox(this);
    targets_[it.code] = target;
    grid->addWidget(target, row, 4);
    auto* useButton = new QPushButton(QStringLiteral("使用"), this);
    connect(useButton, &QPushButton::clicked, this, [this, code, target] {
      // With no seat listed the chooser's index is -1 and nothing is sent; otherwise the item data
      // is the view seat number stored by SetSeats.
      if (use && target->currentIndex() >= 0) use(code, target->currentData().toInt());
    });
    grid->addWidget(useButton, row, 5);
    ++row;
  }
  outer->addLayout(grid);
  message_ = new QLabel(this);
  outer->addWidget(message_);
  auto* close = new QPushButton(QStringLiteral("关闭"), this);
  // Only hides, so the window and its rows are kept and can be shown again.
  connect(close, &QPushButton::clicked, this, &QWidget::hide);
  outer->addWidget(close, 0, Qt::AlignRight);
  // Shows zero coins, savings and counts until the server first reports.
  SetState(0, 0, {});
}

// Items missing from `owned` show 0, and codes in `owned` that have no row are ignored.
void BankWindow::SetState(std::int64_t coins, std::int64_t savings, const std::map<int, std::int64_t>& owned) {
  coins_->setText(QStringLiteral("金币：%1    存款：%2").arg(coins).arg(savings));
  for (auto& [code, label] : counts_) {
    const auto it = owned.find(code);
    label->setText(QStringLiteral("拥有 %1").arg(it == owned.end() ? 0 : it->second));
  }
}

void BankWindow::SetSeats(const std::map<int, QString>& seats) {
  for (auto& [code, box] : targets_) {
    // Remembers the chosen seat (-1 when none), rebuilds the list from seats 1..3 that have a
    // name, then chooses that seat again. With seat 2 chosen and {1:"A", 2:"", 3:"C"} arriving,
    // seat 2 is gone, findData fails, and Qt's own choice of the first added entry, A, stays.
    const int kept = box->currentData().isValid() ? box->currentData().toInt() : -1;
    box->clear();
    for (const auto& [view, name] : seats)
      if (view >= 1 && view <= 3 && !name.isEmpty()) box->addItem(name, view);
    const int at = box->findData(kept);
    if (at >= 0) box->setCurrentIndex(at);
  }
}

void BankWindow::SetMessage(const QString& text) { message_->setText(text); }

}  // namespace orvl::props
