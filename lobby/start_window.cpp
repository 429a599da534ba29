/*
 * Builds the start window: four tabs, each ending in a go button, share one set of form controls
 * whose values ReadForm copies into o_ and the settings file on every start. PlayHere and
 * HostForFriends write a fresh accounts file, start a local game server through server_, and
 * launch the table client once the server reports its port. Join and WatchPlayer fill host_'s
 * settings for a remote server and launch after a connection probe. host_ reports back through
 * callbacks set in the constructor, and OnClientEnded stops any server started here and restores
 * the window with a message. mode_, ownServer_, replacing_ and loggedIn_ carry state between these
 * steps.
 */
#include "start_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDevice>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>
#include <QSaveFile>
#include <QStyle>
#include <QVBoxLayout>
#include <unistd.h>

#include <cstdio>

#include "secrets.h"

namespace {

// The go-button rules are written with #go and rewritten in the constructor into a property
// selector, because each go button has its own object name and carries the property go=true.
constexpr const char* kStyle = R"(
QWidget#start { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1f6e43, stop:1 #0b3a20); }
QWidget#start QLabel, QWidget#start QCheckBox { color: #f7e9bd; }
QWidget#start QLabel#title { color: #ffd86b; font-size: 24pt; font-weight: bold; }
QWidget#start QLabel#subtitle { color: #d8c890; }
QWidget#start QLabel#message { color: #fff3c4; font-weight: bold; padding: 6px; border-radius: 4px; }
QWidget#start QLabel#message[error="true"] { color: #ffffff; background: #a3281c; }
QWidget#start QLabel#lanInfo { color: #ffffff; background: rgba(0, 0, 0, 80); border: 1px solid #c9a64a;
                 border-radius: 4px; padding: 6px; }
QTabWidget::pane { border: 1px solid #c9a64a; border-radius: 6px; background: rgba(0, 0, 0, 50); top: -1px; }
QTabBar::tab { background: #4a3314; color: #f7e9bd; padding: 7px 16px; border: 1px solid #c9a64a;
               border-bottom: none; border-top-left-radius: 6px; border-top-right-radius: 6px; margin-right: 2px; }
QTabBar::tab:selected { background: #9a6a22; color: #ffffff; }
QGroupBox { color: #ffd86b; border: 1px solid #8f7634; border-radius: 4px; margin-top: 10px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; }
QLineEdit { background: #fffaf0; color: #2a1a05; border: 1px solid #b89545; border-radius: 3px;
            padding: 2px 4px; min-height: 20px; }
QLineEdit:disabled { background: #c9c2b0; color: #6a6250; }
QPushButton#go { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffe08a, stop:1 #c08a2c);
                 color: #3a1c00; font-size: 14pt; font-weight: bold; border: 1px solid #7a5212;
                 border-radius: 8px; padding: 8px 28px; }
QPushButton#go:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff0b8, stop:1 #d8a040); }
QPushButton#go:disabled { background: #7b6a4a; color: #c8bca0; }
)";

// The object name lets orders find the button with findChild; the go property is what the
// rewritten style sheet matches.
QPushButton* GoButton(const QString& name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setProperty("go", true);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QSpinBox* Spin(const QString& name, int lo, int hi, QWidget* parent) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(lo, hi);
  return s;
}

QLineEdit* Line(const QString& name, QWidget* parent, bool secret = false) {
  auto* l = new QLineEdit(parent);
  l->setObjectName(name);
  if (secret) l->setEchoMode(QLineEdit::Password);
  return l;
}

// The addresses friends on this network can reach; loopback last, for a try on one machine.
QStringList LanAddresses() {
  QStringList out, loop;
  for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
    if (a.protocol() != QAbstractSocket::IPv4Protocol) continue;
    (a.isLoopback() ? loop : out) << a.toString();
  }
  return out + loop;
}

// QSaveFile writes to a temporary file and replaces path only on commit, so a failure at any step
// leaves the old file in place. Owner-only permissions are set before any byte is written. error
// must not be null, since it is written on failure.
bool WritePrivate(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) ||
      !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || f.write(bytes) != bytes.size() ||
      !f.commit()) {
    *error = f.errorString();
    return false;
  }
  return true;
}

}  // namespace

// settings_ is opened from setup_.settingsFile, so setup_ must be initialised first. host_ starts
// from empty LobbySettings, which the body and each later start fill in.
StartWindow::StartWindow(StartSetup setup)
    : setup_(std::move(setup)),
      settings_(setup_.settingsFile, QSettings::IniFormat),
      host_(LobbySettings{}, QStringLiteral("orvl-start")) {
  // Loaded before the pages are built; FillForm copies the values into the controls once they all
  // exist.
  o_.Load(settings_);
  LobbySettings& ls = host_.settings();
  ls.title = setup_.title;
  ls.client = setup_.client;
  ls.robot = setup_.robot;

  setObjectName(QStringLiteral("start"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QString::fromUtf8(kStyle).replace(QLatin1String("QPushButton#go"),
                                                  QLatin1String("QPushButton[go=\"true\"]")));
  setWindowTitle(QStringLiteral("Orvelle 麻将"));
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("Orvelle 麻将"), this);
  title->setObjectName(QStringLiteral("title"));
  title->setAlignment(Qt::AlignCenter);
  auto* subtitle = new QLabel(QStringLiteral("四人麻将 · 与机器人对战、连接服务器或与朋友同桌"), this);
  subtitle->setObjectName(QStringLiteral("subtitle"));
  subtitle->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  layout->addWidget(subtitle);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("tabs"));
  tabs_->addTab(LocalPage(), QStringLiteral("本机对战"));
  tabs_->addTab(JoinPage(), QStringLiteral("连接服务器"));
  tabs_->addTab(WatchPage(), QStringLiteral("观看"));
  tabs_->addTab(LanPage(), QStringLiteral("局域网开桌"));
  layout->addWidget(tabs_, 1);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("message"));
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message_->hide();
  layout->addWidget(message_);
  state_ = new QLabel(this);
  state_->setObjectName(QStringLiteral("state"));
  layout->addWidget(state_);
  FillForm();
  resize(600, 560);

  host_.state = [this](const QString& text) { state_->setText(QStringLiteral("牌桌：") + text); };
  host_.restore = [this] {
    showNormal();
    raise();
    activateWindow();
    // After a login the window comes back when the table was left: the client waits for
    // the next game, which any button starts.
    if (loggedIn_ && host_.ClientRunning()) {
      SetBusy(false);
      state_->setText(QStringLiteral("您已离开牌桌。"));
    }
  };
  // Only message 771 sets loggedIn_. Launch and Reuse clear it before each new start, and the
  // restore callback above reads it.
  host_.posted = [this](int n) {
    if (n == 771) loggedIn_ = true;
  };
  host_.minimize = [this] { showMinimized(); };
  host_.clientEnded = [this](int code, QProcess::ExitStatus status) { OnClientEnded(code, status); };
  // The client could not be run, so a server started for it is stopped at once and the buttons are
  // enabled again.
  host_.clientFailed = [this](QProcess::ProcessError) {
    server_.Stop();
    SetBusy(false);
    Say(QStringLiteral("找不到游戏客户端程序 %1，或无法运行它。").arg(setup_.client), true);
  };
  server_.ended = [this](const QString& why) { Say(why, true); };

  // probeLimit_ bounds the probe started in ProbeThenLaunch. On timeout the attempt is aborted and
  // the code 5 text is shown, the same text EndingText uses for an unreachable server.
  probeLimit_.setSingleShot(true);
  connect(&probeLimit_, &QTimer::timeout, this, [this] {
    probe_.abort();
    SetBusy(false);
    Say(EndingText(5, QProcess::NormalExit, where_, {}), true);
  });
  // The probe only checks that the server is reachable, so it is dropped as soon as it connects.
  // The timer is stopped first, so any error raised by abort is ignored by the handler below.
  connect(&probe_, &QTcpSocket::connected, this, [this] {
    probeLimit_.stop();
    probe_.abort();
    Launch();
  });
  connect(&probe_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
    // An inactive timer means a timeout or a connect has already settled the probe, so a late
    // error adds no second message.
    if (!probeLimit_.isActive()) return;
    probeLimit_.stop();
    SetBusy(false);
    Say(EndingText(5, QProcess::NormalExit, where_, {}) + QStringLiteral("（") + probe_.errorString() +
            QStringLiteral("）"),
        true);
  });
  // Passwords load last, after FillForm, because their keychain keys are built from the filled
  // host, port, account and proxy fields.
  LoadPasswords();
}

bool StartWindow::Listen(QString* error) { return host_.Listen(error); }

QWidget* StartWindow::LocalPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* intro = new QLabel(QStringLiteral("在这台电脑上与三个机器人对战，无需网络。"), page);
  v->addWidget(intro);
  // These controls are built only here; a table for friends reads the same controls through
  // ReadForm.
  v->addWidget(GameOptions(false));
  v->addStretch();
  auto* go = GoButton(QStringLiteral("playHere"), QStringLiteral("开始游戏"), page);
  connect(go, &QPushButton::clicked, this, [this] { PlayHere(); });
  goButtons_ << go;
  v->addWidget(go, 0, Qt::AlignHCenter);
  return page;
}

// Each control gets an object name so set orders can reach it. The combo boxes keep the stored
// value as item data: 中 carries 700 and 50 金币 carries 50.
QWidget* StartWindow::GameOptions(bool) {
  auto* box = new QGroupBox(QStringLiteral("玩家与牌局"));
  auto* f = new QFormLayout(box);
  nickname_ = Line(QStringLiteral("nickname"), box);
  nickname_->setMaxLength(16);
  f->addRow(QStringLiteral("昵称"), nickname_);
  face_ = new QComboBox(box);
  face_->setObjectName(QStringLiteral("face"));
  for (int i = 1; i <= 10; ++i) face_->addItem(QStringLiteral("男 %1").arg(i), QStringLiteral("m%1").arg(i));
  for (int i = 1; i <= 10; ++i) face_->addItem(QStringLiteral("女 %1").arg(i), QStringLiteral("w%1").arg(i));
  f->addRow(QStringLiteral("头像"), face_);
  robotSpeed_ = new QComboBox(box);
  robotSpeed_->setObjectName(QStringLiteral("robotSpeed"));
  robotSpeed_->addItem(QStringLiteral("快"), 400);
  robotSpeed_->addItem(QStringLiteral("中"), 700);
  robotSpeed_->addItem(QStringLiteral("慢"), 1500);
  f->addRow(QStringLiteral("机器人速度"), robotSpeed_);
  // The turn time is limited to 5..15 seconds here. For hands, 0 shows 不限 through the special
  // value text.
  turnSeconds_ = Spin(QStringLiteral("turnSeconds"), 5, 15, box);
  turnSeconds_->setSuffix(QStringLiteral(" 秒"));
  f->addRow(QStringLiteral("出牌时间"), turnSeconds_);
  stake_ = new QComboBox(box);
  stake_->setObjectName(QStringLiteral("stake"));
  for (int s : {10, 50, 100, 500, 1000}) stake_->addItem(QStringLiteral("%1 金币").arg(s), s);
  f->addRow(QStringLiteral("底注"), stake_);
  hands_ = Spin(QStringLiteral("hands"), 0, 999, box);
  hands_->setSpecialValueText(QStringLiteral("不限"));
  hands_->setSuffix(QStringLiteral(" 局"));
  f->addRow(QStringLiteral("局数"), hands_);
  auto* flags = new QHBoxLayout;
  diceDoubling_ = new QCheckBox(QStringLiteral("骰子加倍"), box);
  diceDoubling_->setObjectName(QStringLiteral("diceDoubling"));
  wealthMultiple_ = new QCheckBox(QStringLiteral("财富倍数"), box);
  wealthMultiple_->setObjectName(QStringLiteral("wealthMultiple"));
  props_ = new QCheckBox(QStringLiteral("道具与宝箱"), box);
  props_->setObjectName(QStringLiteral("props"));
  flags->addWidget(diceDoubling_);
  flags->addWidget(wealthMultiple_);
  flags->addWidget(props_);
  flags->addStretch();
  f->addRow(flags);
  return box;
}

QWidget* StartWindow::JoinPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* server = new QGroupBox(QStringLiteral("游戏服务器"), page);
  auto* f = new QFormLayout(server);
  hostEdit_ = Line(QStringLiteral("host"), server);
  f->addRow(QStringLiteral("地址"), hostEdit_);
  port_ = Spin(QStringLiteral("port"), 1, 65535, server);
  f->addRow(QStringLiteral("端口"), port_);
  account_ = Line(QStringLiteral("account"), server);
  account_->setMaxLength(16);
  f->addRow(QStringLiteral("帐号"), account_);
  password_ = Line(QStringLiteral("password"), server, true);
  f->addRow(QStringLiteral("密码"), password_);
  remember_ = new QCheckBox(QStringLiteral("记住密码（保存在系统密钥库中）"), server);
  remember_->setObjectName(QStringLiteral("remember"));
  f->addRow(remember_);
  v->addWidget(server);

  auto* proxy = new QGroupBox(QStringLiteral("SOCKS5 代理"), page);
  auto* pf = new QFormLayout(proxy);
  proxy_ = new QCheckBox(QStringLiteral("通过代理连接"), proxy);
  proxy_->setObjectName(QStringLiteral("proxy"));
  pf->addRow(proxy_);
  proxyHost_ = Line(QStringLiteral("proxyHost"), proxy);
  pf->addRow(QStringLiteral("代理地址"), proxyHost_);
  proxyPort_ = Spin(QStringLiteral("proxyPort"), 1, 65535, proxy);
  pf->addRow(QStringLiteral("代理端口"), proxyPort_);
  proxyUser_ = Line(QStringLiteral("proxyUser"), proxy);
  pf->addRow(QStringLiteral("用户名"), proxyUser_);
  proxyPassword_ = Line(QStringLiteral("proxyPassword"), proxy, true);
  pf->addRow(QStringLiteral("密码"), proxyPassword_);
  // Unchecking the proxy box greys out its four fields, but ReadForm still copies their text into
  // o_.
  auto enable = [this](bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{proxyHost_, proxyPort_, proxyUser_, proxyPassword_})
      w->setEnabled(on);
  };
  connect(proxy_, &QCheckBox::toggled, this, enable);
  v->addWidget(proxy);
  v->addStretch();
  auto* go = GoButton(QStringLiteral("join"), QStringLiteral("进入游戏"), page);
  connect(go, &QPushButton::clicked, this, [this] { Join({}); });
  // Enter in the password field starts a join just like the button; the empty spectate argument
  // means playing rather than watching.
  connect(password_, &QLineEdit::returnPressed, this, [this] { Join({}); });
  goButtons_ << go;
  v->addWidget(go, 0, Qt::AlignHCenter);
  return page;
}

QWidget* StartWindow::WatchPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* intro = new QLabel(QStringLiteral("在「连接服务器」中选好服务器，并填写旁观帐号和密码，"
                                          "再输入要观看的玩家的用户编号。"),
                           page);
  intro->setWordWrap(true);
  v->addWidget(intro);
  auto* f = new QFormLayout;
  watchUser_ = Line(QStringLiteral("watchUser"), page);
  watchUser_->setPlaceholderText(QStringLiteral("例如 1001"));
  f->addRow(QStringLiteral("用户编号"), watchUser_);
  v->addLayout(f);
  v->addStretch();
  auto* go = GoButton(QStringLiteral("watch"), QStringLiteral("开始观看"), page);
  connect(go, &QPushButton::clicked, this, [this] { WatchPlayer(); });
  connect(watchUser_, &QLineEdit::returnPressed, this, [this] { WatchPlayer(); });
  goButtons_ << go;
  v->addWidget(go, 0, Qt::AlignHCenter);
  return page;
}

QWidget* StartWindow::LanPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* intro = new QLabel(QStringLiteral("在这台电脑上开一张桌子，同一网络中的朋友用「连接服务器」加入。"
                                          "昵称和牌局设置与「本机对战」相同；等待时间过后，空位由机器人补上。"),
                           page);
  intro->setWordWrap(true);
  v->addWidget(intro);
  auto* f = new QFormLayout;
  lanAddress_ = new QComboBox(page);
  lanAddress_->setObjectName(QStringLiteral("lanAddress"));
  lanAddress_->setEditable(true);
  // The address list is read once, at construction. The box is editable so that an address not
  // detected can be typed in.
  lanAddress_->addItems(LanAddresses());
  f->addRow(QStringLiteral("本机地址"), lanAddress_);
  lanPort_ = Spin(QStringLiteral("lanPort"), 1024, 65535, page);
  f->addRow(QStringLiteral("端口"), lanPort_);
  fillSeconds_ = Spin(QStringLiteral("fillSeconds"), 1, 3600, page);
  fillSeconds_->setSuffix(QStringLiteral(" 秒"));
  f->addRow(QStringLiteral("等待朋友"), fillSeconds_);
  v->addLayout(f);
  lanInfo_ = new QLabel(page);
  lanInfo_->setObjectName(QStringLiteral("lanInfo"));
  lanInfo_->setWordWrap(true);
  lanInfo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lanInfo_->hide();
  v->addWidget(lanInfo_);
  v->addStretch();
  auto* go = GoButton(QStringLiteral("hostTable"), QStringLiteral("开桌"), page);
  connect(go, &QPushButton::clicked, this, [this] { HostForFriends(); });
  goButtons_ << go;
  v->addWidget(go, 0, Qt::AlignHCenter);
  return page;
}

void StartWindow::FillForm() {
  nickname_->setText(o_.nickname);
  // findData gives -1 for an unknown value; clamping to 0 selects the first item (男 1), whereas an
  // unknown robot speed selects index 1, the 700 ms item.
  face_->setCurrentIndex(std::max(0, face_->findData(o_.face)));
  const int speed = robotSpeed_->findData(o_.robotMs);
  robotSpeed_->setCurrentIndex(speed >= 0 ? speed : 1);
  turnSeconds_->setValue(o_.turnSeconds);
  const int stake = stake_->findData(o_.stake);
  stake_->setCurrentIndex(std::max(0, stake));
  diceDoubling_->setChecked(o_.diceDoubling);
  wealthMultiple_->setChecked(o_.wealthMultiple);
  props_->setChecked(o_.props);
  hands_->setValue(o_.hands);
  hostEdit_->setText(o_.host);
  port_->setValue(o_.port);
  account_->setText(o_.account);
  remember_->setChecked(o_.rememberPassword);
  proxy_->setChecked(o_.proxy);
  proxyHost_->setText(o_.proxyHost);
  proxyPort_->setValue(o_.proxyPort);
  proxyUser_->setText(o_.proxyUser);
  // Needed because toggled fires only on a change: with the box already unchecked,
  // setChecked(false) sends nothing and the fields would stay enabled.
  for (QWidget* w : std::initializer_list<QWidget*>{proxyHost_, proxyPort_, proxyUser_, proxyPassword_})
    w->setEnabled(o_.proxy);
  watchUser_->setText(o_.watchUser);
  // A saved address that is no longer among the detected ones is ignored, leaving the first
  // detected address selected.
  if (!o_.lanAddress.isEmpty() && lanAddress_->findText(o_.lanAddress) >= 0)
    lanAddress_->setCurrentText(o_.lanAddress);
  lanPort_->setValue(o_.lanPort);
  fillSeconds_->setValue(o_.fillSeconds);
}

void StartWindow::ReadForm() {
  // The cleaned nickname is written back, so the player sees exactly what goes into the accounts
  // file. Every start saves the form, whether or not the start later fails.
  o_.nickname = CleanNickname(nickname_->text());
  nickname_->setText(o_.nickname);
  o_.face = face_->currentData().toString();
  o_.robotMs = robotSpeed_->currentData().toInt();
  o_.turnSeconds = turnSeconds_->value();
  o_.stake = stake_->currentData().toInt();
  o_.diceDoubling = diceDoubling_->isChecked();
  o_.wealthMultiple = wealthMultiple_->isChecked();
  o_.props = props_->isChecked();
  o_.hands = hands_->value();
  o_.host = hostEdit_->text().trimmed();
  o_.port = port_->value();
  o_.account = account_->text().trimmed();
  o_.rememberPassword = remember_->isChecked();
  o_.proxy = proxy_->isChecked();
  o_.proxyHost = proxyHost_->text().trimmed();
  o_.proxyPort = proxyPort_->value();
  o_.proxyUser = proxyUser_->text().trimmed();
  o_.watchUser = watchUser_->text().trimmed();
  o_.lanAddress = lanAddress_->currentText().trimmed();
  o_.lanPort = lanPort_->value();
  o_.fillSeconds = fillSeconds_->value();
  o_.Save(settings_);
}

QString StartWindow::PasswordKey() const {
  return QStringLiteral("server/%1:%2/%3").arg(hostEdit_->text().trimmed()).arg(port_->value()).arg(account_->text().trimmed());
}

QString StartWindow::ProxyKey() const {
  return QStringLiteral("proxy/%1:%2/%3").arg(proxyHost_->text().trimmed()).arg(proxyPort_->value()).arg(proxyUser_->text().trimmed());
}

void StartWindow::LoadPasswords() {
  // Loads are asynchronous. The QPointer drops a reply that arrives after the window is gone, the
  // key check drops one whose fields changed in the meantime, and text already typed is never
  // overwritten.
  if (!o_.rememberPassword) return;
  QPointer<StartWindow> self(this);
  const QString key = PasswordKey(), proxyKey = ProxyKey();
  secrets::Load(key, [self, key](const QString& p) {
    if (self && self->PasswordKey() == key && self->password_->text().isEmpty()) self->password_->setText(p);
  });
  if (o_.proxy)
    secrets::Load(proxyKey, [self, proxyKey](const QString& p) {
      if (self && self->ProxyKey() == proxyKey && self->proxyPassword_->text().isEmpty())
        self->proxyPassword_->setText(p);
    });
}

// Returns true only when a running client can be sent back into a new game in place: same mode,
// not a join, and the local server still running. In every other case any running client is ended
// and false is returned so the caller starts afresh; replacing_ makes OnClientEnded skip its
// message and window restore while that happens.
bool StartWindow::Reuse(Mode mode) {
  if (!host_.ClientRunning()) return false;
  if (mode == mode_ && mode != Mode::Join && server_.Running()) {
    Say({}, false);
    SetBusy(true);
    loggedIn_ = false;
    // 22 is the number the lobby window's 重新登录 button sends.
    host_.Send(22);
    if (!setup_.robot) showMinimized();
    return true;
  }
  replacing_ = true;
  host_.EndClients();
  replacing_ = false;
  return false;
}

void StartWindow::PlayHere() {
  ReadForm();
  if (Reuse(Mode::Local)) return;
  mode_ = Mode::Local;
  StartTable(ServerPlan{}, {}, QStringLiteral("本机对战"));
}

void StartWindow::HostForFriends() {
  ReadForm();
  // QHostAddress is null for text that is not an address, so input such as "abc" is refused before
  // anything starts.
  if (o_.lanAddress.isEmpty() || QHostAddress(o_.lanAddress).isNull()) {
    Say(QStringLiteral("请选择或填写这台电脑在局域网中的地址。"), true);
    return;
  }
  if (Reuse(Mode::Lan)) return;
  mode_ = Mode::Lan;
  ServerPlan plan;
  plan.bind = o_.lanAddress;
  plan.port = o_.lanPort;
  plan.lan = true;
  // Six characters from RandomSecret become the guests' shared password for this table only.
  StartTable(plan, RandomSecret(6), QStringLiteral("局域网对战"));
}

void StartWindow::StartTable(const ServerPlan& given, const QString& guestCode, const QString& location) {
  Say({}, false);
  lanInfo_->hide();
  ServerPlan plan = given;
  // The data folder is set to read, write and execute for the owner alone on every start, even
  // when it already exists.
  const QDir data(setup_.dataDir);
  if (!data.mkpath(QStringLiteral(".")) ||
      !QFile::setPermissions(data.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
    Say(QStringLiteral("无法创建数据文件夹 %1。").arg(data.absolutePath()), true);
    return;
  }
  plan.data = data.absolutePath();
  plan.accounts = data.filePath(QStringLiteral("accounts.txt"));
  // A new credential for every table: nothing secret stays behind in the clear, and the
  // server keeps only its hash.
  const LocalAccount me{QStringLiteral("player"), RandomSecret(24), o_.nickname, o_.face};
  QString error;
  if (!WritePrivate(plan.accounts, AccountsText(me, guestCode), &error)) {
    Say(QStringLiteral("无法写入帐号文件 %1：%2").arg(plan.accounts, error), true);
    return;
  }
  // The proxy fields and spectate are cleared because host_ keeps whatever a previous join set.
  LobbySettings& ls = host_.settings();
  ls.account = me.name;
  ls.credential = me.credential;
  ls.location = location;
  ls.proxyMode = 0;
  ls.proxyHost = ls.proxyUser = ls.proxyPassword = QString();
  ls.proxyPort = 0;
  ls.props = o_.props ? 1 : 0;
  ls.spectate.clear();
  ls.caption = QStringLiteral("orvl - ") + o_.nickname;
  SetBusy(true);
  state_->setText(QStringLiteral("正在启动游戏服务器…"));
  QPointer<StartWindow> self(this);
  // The extra server options follow the generated ones. The first callback gets the port the
  // server uses; plan.port is 0 for a table on this computer, so where_ and the client's port are
  // set only here.
  server_.Start(
      GameServer::FindProgram(setup_.serverProgram), ServerArguments(o_, plan) + setup_.serverExtra,
      [self, plan, guestCode](int port) {
        if (!self) return;
        LobbySettings& s = self->host_.settings();
        s.server = plan.bind;
        s.port = port;
        self->where_ = QStringLiteral("%1:%2").arg(plan.bind).arg(port);
        self->ownServer_ = true;
        // Only a table for friends shows join details, with the guest names joined by 、
        // (guest1、guest2、guest3), and the address and code are also printed to standard error.
        if (plan.lan) {
          QString accounts;
          for (int i = 1; i <= kGuests; ++i) accounts += (i > 1 ? QStringLiteral("、") : QString()) + GuestName(i);
          self->lanInfo_->setText(QStringLiteral("桌子已开好。请朋友在「连接服务器」中填写：\n地址 %1　端口 %2\n"
                                                 "帐号 %3（每人一个）　密码 %4\n%5 秒内没有坐满，空位由机器人补上。")
                                      .arg(plan.bind)
                                      .arg(port)
                                      .arg(accounts, guestCode)
                                      .arg(self->o_.fillSeconds));
          self->lanInfo_->show();
          std::fprintf(stderr, "orvl-start: table: %s:%d %s\n", qPrintable(plan.bind), port, qPrintable(guestCode));
        }
        self->Launch();
      },
      [self](const QString& why) {
        if (!self) return;
        self->SetBusy(false);
        self->Say(why, true);
      });
}

void StartWindow::Join(const QString& spectate) {
  ReadForm();
  Say({}, false);
  // These checks come after ReadForm has saved the form but before host_'s settings are touched,
  // so a refused join leaves those settings as they were.
  if (o_.host.isEmpty() || o_.account.isEmpty()) {
    Say(QStringLiteral("请填写服务器地址和帐号。"), true);
    return;
  }
  if (o_.proxy && o_.proxyHost.isEmpty()) {
    Say(QStringLiteral("请填写代理服务器的地址。"), true);
    return;
  }
  LobbySettings& ls = host_.settings();
  ls.account = o_.account;
  // The password fields are read directly because ReadForm never copies passwords into o_.
  ls.credential = password_->text();
  ls.server = o_.host;
  ls.port = o_.port;
  ls.location = o_.host;
  ls.spectate = spectate;
  ls.props = o_.props ? 1 : 0;
  ls.caption = QStringLiteral("orvl - ") + o_.account;
  ls.proxyMode = o_.proxy ? 5 : 0;
  ls.proxyHost = o_.proxy ? o_.proxyHost : QString();
  ls.proxyPort = o_.proxy ? o_.proxyPort : 0;
  ls.proxyUser = o_.proxy ? o_.proxyUser : QString();
  ls.proxyPassword = o_.proxy ? proxyPassword_->text() : QString();
  // For a join, Reuse never keeps the client, so this only ends a running one. Any local server is
  // stopped as well, because a join never uses it.
  Reuse(Mode::Join);
  server_.Stop();
  mode_ = Mode::Join;
  where_ = QStringLiteral("%1:%2").arg(o_.host).arg(o_.port);
  proxyWhere_ = QStringLiteral("%1:%2").arg(o_.proxyHost).arg(o_.proxyPort);
  QPointer<StartWindow> self(this);
  auto stored = [self](const QString& error) {
    if (self && !error.isEmpty()) self->Say(QStringLiteral("密码没有保存：系统密钥库不可用（%1）。").arg(error), true);
  };
  // On each join, passwords are stored or erased according to the remember box. A failure to store
  // is shown but does not stop the join.
  if (o_.rememberPassword) {
    secrets::Store(PasswordKey(), password_->text(), stored);
    if (o_.proxy) secrets::Store(ProxyKey(), proxyPassword_->text(), stored);
  } else {
    secrets::Forget(PasswordKey());
    if (o_.proxy) secrets::Forget(ProxyKey());
  }
  // With ownServer_ false, OnClientEnded does not stop server_ when a remote game ends.
  ownServer_ = false;
  ProbeThenLaunch();
}

void StartWindow::WatchPlayer() {
  ReadForm();
  bool number = false;
  // Only the parse result matters: an empty field or "10a" fails, while "1001" passes and becomes
  // the spectate target.
  o_.watchUser.toULongLong(&number);
  if (!number) {
    Say(QStringLiteral("用户编号应是一个数字。"), true);
    return;
  }
  if (o_.host.isEmpty() || o_.account.isEmpty()) {
    Say(QStringLiteral("请先在「连接服务器」中填写服务器地址、旁观帐号和密码。"), true);
    return;
  }
  Join(o_.watchUser);
}

void StartWindow::ProbeThenLaunch() {
  SetBusy(true);
  // There is no probe through a proxy.
  if (host_.settings().proxyMode == 5) return Launch();  // the client tells the proxy's refusals
  state_->setText(QStringLiteral("正在连接 %1…").arg(where_));
  // Any earlier probe is aborted so the socket is free before the 8-second limit starts.
  probe_.abort();
  probeLimit_.start(8000);
  probe_.connectToHost(host_.settings().server, static_cast<quint16>(host_.settings().port));
}

void StartWindow::Launch() {
  // Cleared so that the restore callback does not treat this fresh client as returning from a
  // table until message 771 arrives.
  loggedIn_ = false;
  state_->setText(QStringLiteral("正在打开牌桌…"));
  host_.StartClient();
  // In robot mode the window stays up; otherwise it is minimised while the table runs.
  if (!setup_.robot) showMinimized();
}

void StartWindow::OnClientEnded(int code, QProcess::ExitStatus status) {
  // The own server is stopped and mode_ reset even while replacing_ is set, so a replaced client
  // never leaves its server running.
  if (ownServer_) server_.Stop();
  ownServer_ = false;
  mode_ = Mode::None;
  if (replacing_) return;
  SetBusy(false);
  lanInfo_->hide();
  showNormal();
  raise();
  activateWindow();
  // where_ and proxyWhere_ fill the message texts: code 5 names where_, and code 8 names both.
  const QString why = EndingText(code, status, where_, proxyWhere_);
  if (why.isEmpty())
    Say(QStringLiteral("牌局已结束。"), false);
  else
    Say(why, true);
}

void StartWindow::Say(const QString& text, bool error) {
  // The error property feeds the [error="true"] style rule. unpolish and polish make the style
  // read it again, which changing the property alone does not do.
  message_->setProperty("error", error);
  message_->style()->unpolish(message_);
  message_->style()->polish(message_);
  message_->setText(text);
  // An empty text hides the label, which is how Say({}, false) clears the message.
  message_->setVisible(!text.isEmpty());
  if (!text.isEmpty())
    std::fprintf(stderr, "orvl-start: %s: %s\n", error ? "error" : "message", text.toUtf8().constData());
}

void StartWindow::SetBusy(bool busy) {
  for (QPushButton* b : goButtons_) b->setEnabled(!busy);
  if (!busy) state_->clear();
}

void StartWindow::closeEvent(QCloseEvent* e) {
  replacing_ = true;  // nothing to tell: the window goes
  host_.EndClients();
  // server_ is stopped whether or not this window started it.
  server_.Stop();
  e->accept();
}

void StartWindow::ReadOrders() {
  host_.ReadOrders([this](const QString& line) { Order(line); });
}

void StartWindow::Order(const QString& line) {
  // section splits at single spaces, and the value takes every field from the third on, so "set
  // nickname Li Wei" gives verb set, name nickname and value "Li Wei".
  const QString verb = line.section(QLatin1Char(' '), 0, 0);
  const QString name = line.section(QLatin1Char(' '), 1, 1);
  const QString value = line.section(QLatin1Char(' '), 2);
  if (verb == QLatin1String("quit")) {
    close();
    QApplication::quit();
    return;
  }
  // shot saves a picture of the window to the path given as the second word, so that path cannot
  // contain spaces.
  if (verb == QLatin1String("shot")) {
    grab().save(name);
    return;
  }
  // Controls are found by object name anywhere under the window; an unknown name is reported on
  // standard error.
  QWidget* w = findChild<QWidget*>(name);
  if (!w) {
    std::fprintf(stderr, "orvl-start: no control %s\n", qPrintable(name));
    return;
  }
  if (verb == QLatin1String("click")) {
    // click acts only on buttons and checkboxes; other controls are ignored.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->click();
  } else if (verb == QLatin1String("tab")) {
    // A tab is chosen when its caption equals the value or it contains the named control. Every
    // tab is checked, so the last match wins.
    for (int i = 0; i < tabs_->count(); ++i)
      if (tabs_->tabText(i) == value || tabs_->widget(i)->isAncestorOf(w)) tabs_->setCurrentIndex(i);
  } else if (verb == QLatin1String("set")) {
    if (auto* l = qobject_cast<QLineEdit*>(w)) {
      l->setText(value);
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
      s->setValue(value.toInt());
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      // Three lookups are tried in turn: caption, data as text, then data as a number; set face
      // w3, for example, matches by data. An editable box such as lanAddress takes an unmatched
      // value as typed text.
      int i = c->findText(value);
      if (i < 0) i = c->findData(value);
      if (i < 0) i = c->findData(value.toInt());
      if (i >= 0) c->setCurrentIndex(i);
      else if (c->isEditable()) c->setCurrentText(value);
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
      // Only "1" checks the box; any other value unchecks it.
      b->setChecked(value == QLatin1String("1"));
    }
  }
}
