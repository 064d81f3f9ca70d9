// A test helper that answers modal dialogs as a user would: a QTimer polls
// QApplication::activeModalWidget() and applies the next queued step to it
// (press a button by caption, type into its line edit, click a list row,
// press Escape, close it). Each step runs from the event loop, not inside the
// timer, so a dialog that opens another modal dialog is answered too.
//
// Only the newest driver alive acts, so a test may make a second one while
// the first still exists.
//
// Bounded: past the bound, and for any dialog that comes when no step is
// left, the dialog is recorded and rejected, so a test never hangs.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace lk::test {

// What a modal dialog showed when the driver first met it.
struct SeenDialog {
  std::string title;
  std::string text;                  // a message box's text
  std::vector<std::string> buttons;  // captions, in child order
  std::string field;                 // the first line edit's text
  bool unexpected = false;           // no step was left for it
};

class ModalDriver {
 public:
  explicit ModalDriver(int boundMs = 20000) : boundMs_(boundMs), previous_(newest()) {
    newest() = this;
    clock_.start();
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
  }
  ~ModalDriver() {
    timer_.stop();
    if (newest() == this) newest() = previous_;
  }
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  // Clicks the button whose caption (without '&') is `caption`.
  ModalDriver& press(const std::string& caption) {
    return step([caption](QWidget* w) {
      for (auto* b : w->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove('&') == QString::fromStdString(caption)) {
          b->click();
          return true;
        }
      return false;
    });
  }
  // Replaces the text of the dialog's first line edit.
  ModalDriver& type(const std::string& text) {
    return step([text](QWidget* w) {
      auto* e = w->findChild<QLineEdit*>();
      if (!e) return false;
      e->setText(QString::fromStdString(text));
      return true;
    });
  }
  // Clicks the list row with that text, as the mouse does.
  ModalDriver& clickRow(const std::string& text) {
    return step([text](QWidget* w) {
      auto* list = w->findChild<QListWidget*>();
      if (!list) return false;
      auto items = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
      if (items.isEmpty()) return false;
      list->scrollToItem(items[0]);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
      return true;
    });
  }
  ModalDriver& escape() {
    return step([](QWidget* w) {
      QTest::keyClick(w, Qt::Key_Escape);
      return true;
    });
  }
  // The window's close button.
  ModalDriver& close() {
    return step([](QWidget* w) {
      w->close();
      return true;
    });
  }
  // Any other step; returns false when it could not be done.
  ModalDriver& step(std::function<bool(QWidget*)> fn) {
    steps_.push_back(std::move(fn));
    return *this;
  }

  const std::vector<SeenDialog>& seen() const { return seen_; }
  bool done() const { return steps_.empty() && !busy_; }
  bool timedOut() const { return timedOut_; }
  // A step that found nothing to act on (no such button, row or field).
  bool failed() const { return failed_; }

 private:
  static ModalDriver*& newest() {
    static ModalDriver* d = nullptr;
    return d;
  }

  void tick() {
    if (busy_ || newest() != this) return;
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    // Act only on a dialog that stays active for a few ticks: the dialog
    // under one that just closed is active for a moment before the next opens.
    if (w != candidate_) {
      candidate_ = w;
      stableTicks_ = 1;
      return;
    }
    if (++stableTicks_ < 3) return;
    if (w != last_) {
      last_ = w;
      seen_.push_back(snapshot(w));
    }
    bool late = clock_.elapsed() > boundMs_;
    if (steps_.empty() || late) {
      if (late) timedOut_ = true;
      if (steps_.empty()) seen_.back().unexpected = true;
      reject(w);
      return;
    }
    auto fn = std::move(steps_.front());
    steps_.pop_front();
    busy_ = true;
    QPointer<QWidget> target(w);
    QTimer::singleShot(0, [this, fn, target] {
      busy_ = false;   // before the step: it may open a modal dialog of its own
      // A dialog that closed leaves the one below it active for a moment,
      // until the code that closed it opens the next: keep the step for the
      // dialog that is active when it runs.
      if (!target || target.data() != QApplication::activeModalWidget()) {
        steps_.push_front(fn);
        return;
      }
      if (!fn(target.data())) {
        failed_ = true;
        reject(target.data());
      }
    });
  }

  static void reject(QWidget* w) {
    QPointer<QWidget> target(w);
    QTimer::singleShot(0, [target] {
      if (!target) return;
      if (auto* d = qobject_cast<QDialog*>(target.data())) d->reject();
      else target->close();
    });
  }

  static SeenDialog snapshot(QWidget* w) {
    SeenDialog s;
    s.title = w->windowTitle().toStdString();
    if (auto* box = qobject_cast<QMessageBox*>(w)) s.text = box->text().toStdString();
    for (auto* b : w->findChildren<QAbstractButton*>())
      if (!b->text().isEmpty()) s.buttons.push_back(b->text().remove('&').toStdString());
    if (auto* e = w->findChild<QLineEdit*>()) s.field = e->text().toStdString();
    return s;
  }

  int boundMs_;
  ModalDriver* previous_;
  QElapsedTimer clock_;
  QTimer timer_;
  std::deque<std::function<bool(QWidget*)>> steps_;
  std::vector<SeenDialog> seen_;
  QPointer<QWidget> last_;
  QPointer<QWidget> candidate_;
  int stableTicks_ = 0;
  bool busy_ = false;
  bool timedOut_ = false;
  bool failed_ = false;
};

// The dialogs met, one line each, for assertion messages.
inline std::string describe(const std::vector<SeenDialog>& seen) {
  std::string out;
  for (const auto& s : seen)
    out += "[" + s.title + "] " + s.text + (s.unexpected ? " (unexpected)" : "") + "\n";
  return out;
}

// Processes events until `cond` holds or the bound passes; returns cond().
inline bool waitUntil(const std::function<bool()>& cond, int boundMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (!cond() && t.elapsed() < boundMs) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return cond();
}

}  // namespace lk::test
