#pragma once
// The plug-in's own pieces: its item list, the pictures it draws, and the bank window.
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QLabel;
class QComboBox;
class QLineEdit;
class QGridLayout;

namespace orvl::props {

struct Item {
  int code = 0;
  QString name;
  std::int64_t price = 0;
};

// The item list of QMSHOW.dat in `folder`; the built-in list when it is missing or unreadable.
std::vector<Item> LoadItems(const QString& folder);
// Frames and interval of Pellix.dat (defaults 20 and 50).
void LoadBoxPace(const QString& folder, int& frames, int& intervalMs);

// A 48 x 48 picture of an item, drawn.
QImage ItemPicture(int code);

// The bank: coins, savings and the props owned, a buy button per item and a use button that
// aims at a seat of the table, and an amount moved between the table's coins and the savings.
class BankWindow : public QWidget {
 public:
  BankWindow(QWidget* parent, std::vector<Item> items);
  // What the server last said.
  void SetState(std::int64_t coins, std::int64_t savings, const std::map<int, std::int64_t>& owned);
  // The other seats by view seat (1..3): display name, empty when nobody sits there.
  void SetSeats(const std::map<int, QString>& seats);
  void SetMessage(const QString& text);

  std::function<void(int code)> buy;
  std::function<void(int code, int viewSeat)> use;
  // A positive amount goes to the savings, a negative one back to the table.
  std::function<void(std::int64_t toSavings)> transfer;

 private:
  std::vector<Item> items_;
  QLabel* coins_ = nullptr;
  QLabel* message_ = nullptr;
  QLineEdit* amount_ = nullptr;
  std::map<int, QLabel*> counts_;
  std::map<int, QComboBox*> targets_;
};

}  // namespace orvl::props
