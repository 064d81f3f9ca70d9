// The engine around nested event loops: a modal dialog's loop gives the
// engine to the script threads, and whatever Qt calls back on the GUI thread
// during the loop takes it again for as long as it runs (see qtbind.h).
//
// The GUI thread keeps one released-engine guard. ModalRelease installs it
// (releasing the engine), EngineEntry takes it away for the length of a
// callback (re-taking the engine) and puts it back afterwards, so a callback
// that opens another modal dialog releases the engine again inside it.
#include <QApplication>
#include <QThread>
#include <atomic>

#include "qtbind/binding.h"

namespace xb::qt {

namespace {

// Held by pointer: a process that exits inside a modal loop must not try to
// take the engine back while thread-local objects are destroyed.
thread_local EngineUnlocked* t_free = nullptr;
std::atomic<bool> g_unlocked{false};

bool onGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && onMainThread() && QThread::currentThread() == app->thread();
}

void release() {
  g_unlocked.store(true);
  t_free = new EngineUnlocked();
}

void retake() {
  delete t_free;
  t_free = nullptr;
  g_unlocked.store(false);
}

}  // namespace

ModalRelease::ModalRelease() : mine_(!t_free && onGuiThread()) {
  if (mine_) release();
}

ModalRelease::~ModalRelease() {
  if (mine_) retake();
}

EngineEntry::EngineEntry() : mine_(t_free != nullptr) {
  if (mine_) retake();
}

EngineEntry::~EngineEntry() {
  if (mine_) release();
}

bool guiLoopUnlocked() { return g_unlocked.load(); }

namespace {

// Every event delivered while a nested loop has released the engine is
// handled with the engine held.
class BoundApplication : public QApplication {
 public:
  BoundApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* e) override {
    EngineEntry entry;
    return QApplication::notify(receiver, e);
  }
};

}  // namespace

QApplication* newApplication(int& argc, char** argv) { return new BoundApplication(argc, argv); }

}  // namespace xb::qt
