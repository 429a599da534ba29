/*
 * Keeps real Qt input widgets over one form's painted elements. Sync walks every scene element of
 * that form, makes a line edit for each text box and a list widget for each scrollable list the
 * first time it sees one, and on every pass places, styles and fills it from the element through
 * the letterbox. Edits, selections and double clicks reach the client through connections made
 * when each widget is created. Focus changes and keys are caught by eventFilter, which finds the
 * element through the "orvlElem" property. Only Sync sets the client, so nothing is reported
 * before the first Sync.
 */
#include "overlays.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <cmath>

#include "client/client.h"
#include "scene_painter.h"

namespace orvl::shell {

// F-keys, letters and digits map by their offset from the first key of each range, e.g. Qt::Key_C
// gives 'A' + 2 = 'C'; any key not listed gives 0, which the filter treats as no key.
int VirtualKey(int k) {
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return kKeyF1 + (k - Qt::Key_F1);
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
  switch (k) {
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kKeyReturn;
    case Qt::Key_Backspace: return kKeyBackspace;
    case Qt::Key_Alt: return kKeyAlt;
    case Qt::Key_Space: return kKeySpace;
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Right: return kKeyRight;
    default: return 0;
  }
}

void Overlays::Sync(const table::Scene& scene, Client* client) {
  // The lambdas and eventFilter read client_ when they run, so each Sync redirects all of them to
  // the client given now, or to none when it is null.
  client_ = client;
  for (std::size_t i = 0; i < scene.size(); ++i) {
    const auto id = static_cast<table::ElemId>(i);
    const auto& e = scene[id];
    if (e.form != form_) continue;
    const bool box = e.kind == table::Kind::TextBox;
    const bool list = e.kind == table::Kind::List && e.scrollable;
    if (!box && !list) continue;
    // A QPointer reads null once its widget is destroyed, so a widget deleted with its parent is
    // made again on this pass.
    QPointer<QWidget>& w = widgets_[id];
    if (!w) {
      if (box) {
        auto* edit = new QLineEdit(parent_);
        edit->setFrame(false);
        edit->installEventFilter(this);
        // The filter sees only a QObject, so the element id is stored on the widget for it to read
        // back.
        edit->setProperty("orvlElem", id.index());
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& t) {
          if (client_) client_->OnTextChanged(id, t.toStdString());
        });
        w = edit;
      } else {
        auto* lw = new QListWidget(parent_);
        lw->setFrameShape(QFrame::NoFrame);
        lw->installEventFilter(this);
        lw->setProperty("orvlElem", id.index());
        lw->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        lw->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(lw, &QListWidget::currentRowChanged, this, [this, id](int row) {
          // Row -1 (no current item) is not reported.
          if (client_ && row >= 0) client_->OnListSelect(id, row);
        });
        connect(lw, &QListWidget::itemDoubleClicked, this, [this, id, lw](QListWidgetItem* it) {
          if (client_) client_->OnListDoubleClick(id, lw->row(it));
        });
        w = lw;
      }
    }
    QFont f = w->font();
    // With an identity box the rectangle is used as is. Otherwise both corners are mapped and
    // rounded, and the size is their difference, so adjacent widgets share edges: if ToWindowX
    // gives 15.4 and 46.5, x is 15 and the width is 47 - 15 = 32. The font is at least 6 points,
    // times the box's scale.
    if (box_.Identity()) {
      w->setGeometry(e.rect.x, e.rect.y, e.rect.w, e.rect.h);
      f.setPointSize(std::max(6, e.fontSize));
    } else {
      const auto at = [](double v) { return static_cast<int>(std::lround(v)); };
      const int x = at(box_.ToWindowX(e.rect.x)), y = at(box_.ToWindowY(e.rect.y));
      w->setGeometry(x, y, at(box_.ToWindowX(e.rect.x + e.rect.w)) - x,
                     at(box_.ToWindowY(e.rect.y + e.rect.h)) - y);
      f.setPointSizeF(std::max(6, e.fontSize) * box_.scale);
    }
    w->setVisible(e.visible);
    w->setEnabled(e.enabled);
    w->setFont(f);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Text, Rgb(e.foreColor));
    pal.setColor(QPalette::Base, Rgb(e.backColor));
    w->setPalette(pal);
    if (box) {
      auto* edit = static_cast<QLineEdit*>(w.data());
      // A maxLength of 0 or less means no limit of its own; 32767 is QLineEdit's default.
      edit->setMaxLength(e.maxLength > 0 ? e.maxLength : 32767);
      const QString text = QString::fromStdString(e.caption);
      // setText moves the caret and drops any composition, so it runs only when the scene's text
      // differs; it does not emit textEdited, so nothing echoes back to the client.
      if (edit->text() != text) edit->setText(text);
      // A focus request counts as new only while the scene's count differs from the one seen at
      // the last Sync, so focus is taken once per request; end(false) puts the caret after the
      // text without selecting.
      if (scene.focusRequests() != focusRequestsSeen_ && scene.focusRequested() == id) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->end(false);
      }
    } else {
      auto* lw = static_cast<QListWidget*>(w.data());
      auto& shown = shownLines_[id];
      // The list is rebuilt only when its lines changed, with signals blocked so that clear and
      // the new items are not reported to the client as a selection; the view then scrolls to the
      // newest line.
      if (shown != e.lines) {
        const QSignalBlocker block(lw);
        lw->clear();
        for (std::size_t k = 0; k < e.lines.size(); ++k) {
          auto* item = new QListWidgetItem(QString::fromStdString(e.lines[k]), lw);
          if (k < e.lineColors.size()) item->setForeground(Rgb(e.lineColors[k]));
        }
        lw->scrollToBottom();
        shown = e.lines;
      }
      // The selection follows the scene without reaching the client.
      if (lw->currentRow() != e.selected) {
        const QSignalBlocker block(lw);
        lw->setCurrentRow(e.selected);
      }
    }
  }
  // Stored after the loop, so every text box on this pass compared against the same earlier count.
  focusRequestsSeen_ = scene.focusRequests();
}

namespace {
// Characters (code points) before the caret, as the core counts them.
int CaretInChars(const QLineEdit& edit) {
  // cursorPosition counts UTF-16 units; toUcs4 counts code points, so a caret after one character
  // outside the BMP gives 1, not 2.
  return static_cast<int>(edit.text().left(edit.cursorPosition()).toUcs4().size());
}
}  // namespace

bool Overlays::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if ((type == QEvent::FocusIn || type == QEvent::FocusOut) && client_ &&
      qobject_cast<QLineEdit*>(watched)) {
    const auto id = watched->property("orvlElem");
    if (id.isValid()) client_->OnTextFocus(table::ElemId(id.toInt()), type == QEvent::FocusIn);
  }
  // Keys on a list reach the client too, but are never consumed, so the list still moves its own
  // selection.
  if (type == QEvent::KeyPress && client_ && qobject_cast<QListWidget*>(watched)) {
    auto* ke = static_cast<QKeyEvent*>(event);
    if (const int vk = VirtualKey(ke->key()))
      client_->OnListKey(table::ElemId(watched->property("orvlElem").toInt()), vk,
                         ke->modifiers() & Qt::AltModifier);
    return QObject::eventFilter(watched, event);
  }
  if (type == QEvent::KeyPress && client_) {
    auto* ke = static_cast<QKeyEvent*>(event);
    const int vk = VirtualKey(ke->key());
    // An empty line has no caret to move and no words to space: the arrows and Space play
    // the hand from it, so a keyboard player need not leave the chat line.
    if (auto* edit = qobject_cast<QLineEdit*>(watched);
        edit && edit->text().isEmpty() && !(ke->modifiers() & Qt::AltModifier) &&
        (vk == kKeyLeft || vk == kKeyRight || vk == kKeySpace)) {
      client_->OnKeyDown(vk, false);
      return true;
    }
    // Return, Escape, Backspace and F1 to F12 (kKeyF1 to kKeyF1 + 11) go to the table. For a line
    // edit the caret is reported first, in code points, so the client sees where the line stood
    // before the key.
    if (vk == kKeyReturn || vk == kKeyEscape || vk == kKeyBackspace ||
        (vk >= kKeyF1 && vk <= kKeyF1 + 11)) {
      auto* edit = qobject_cast<QLineEdit*>(watched);
      const QString before = edit ? edit->text() : QString();
      if (edit)
        client_->OnTextCaret(table::ElemId(edit->property("orvlElem").toInt()),
                             CaretInChars(*edit));
      // F1 from the chat line is the window's.
      client_->OnKeyDown(vk, ke->modifiers() & Qt::AltModifier, Input::KeyPlace::Window);
      // Enter and Escape belong to the table; Backspace still edits the line unless the
      // table already changed it.
      if (vk != kKeyBackspace || (edit && edit->text() != before)) return true;
    }
  }
  // Typing, other keys and all focus events still reach the widget.
  return QObject::eventFilter(watched, event);
}

}  // namespace orvl::shell
