// Signals to code blocks. connect( cSignature, bBlock ) finds the signal by its
// normalised signature in the sender's meta-object and links it to a relay: a
// child QObject of the sender whose one dynamic slot (handled in qt_metacall)
// converts the signal's arguments to script values and evaluates the block.
// The relay dies with its sender, releasing the block. Nothing thrown inside a
// block gets past the relay; a break or quit it requests stays pending.
#include <QMetaMethod>

#include "qtbind/binding.h"

namespace xb::qt {

namespace {

class Relay : public QObject {
 public:
  Relay(QObject* sender, int signalIndex, Value block)
      : QObject(sender), signal_(signalIndex), block_(std::move(block)) {
    setObjectName(QStringLiteral("__lk_relay"));
  }
  // The block is a script value: it is let go with the engine held.
  ~Relay() override {
    EngineEntry entry;
    block_ = Value();
  }
  int signalIndex() const { return signal_; }
  const Value& block() const { return block_; }
  Value& blockRef() { return block_; }

  int qt_metacall(QMetaObject::Call call, int id, void** argv) override {
    id = QObject::qt_metacall(call, id, argv);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod) return id;
    if (id == 0) fire(argv);
    return -1;
  }

 private:
  void fire(void** argv) {
    QObject* sender = parent();
    if (!sender) return;
    EngineEntry entry;
    QMetaMethod sig = sender->metaObject()->method(signal_);
    const int n = sig.parameterCount();
    QList<QByteArray> names = sig.parameterTypes();
    std::vector<Value> args;
    args.reserve(n);
    CallbackScope scope;
    for (int i = 0; i < n; ++i) args.push_back(rawToValue(sig.parameterType(i), names[i], argv[i + 1], sender));
    Value keep = block_;   // the block may disconnect itself
    try {
      evalBlock(keep, args.data(), (int)args.size());
    } catch (...) {
      // Errors reach scripts through the error block; nothing may unwind into Qt.
    }
  }

  int signal_;
  Value block_;
};

int findSignal(QObject* o, const std::string& sig) {
  QByteArray norm = QMetaObject::normalizedSignature(sig.c_str());
  int idx = o->metaObject()->indexOfSignal(norm.constData());
  if (idx < 0) return -1;
  return o->metaObject()->method(idx).methodType() == QMetaMethod::Signal ? idx : -1;
}

}  // namespace

Value* relayBlock(QObject* o) {
  auto* r = dynamic_cast<Relay*>(o);
  return r ? &r->blockRef() : nullptr;
}

void connectMethod(Ctx& c) {
  QObject* o = selfObject(c);
  if (!o) return;
  if (!c.arg(1).isString() || !c.arg(2).isBlock()) {
    retL(c, false);
    return;
  }
  int idx = findSignal(o, c.arg(1).str());
  if (idx < 0) {
    retL(c, false);
    return;
  }
  auto* relay = new Relay(o, idx, c.arg(2));
  const int slot = relay->metaObject()->methodCount();   // the relay's one dynamic slot
  bool ok = QMetaObject::connect(o, idx, relay, slot, Qt::DirectConnection);
  if (!ok) delete relay;
  retL(c, ok);
}

void disconnectMethod(Ctx& c) {
  QObject* o = selfObject(c);
  if (!o) return;
  if (!c.arg(1).isString()) {
    retL(c, false);
    return;
  }
  int idx = findSignal(o, c.arg(1).str());
  if (idx < 0) {
    retL(c, false);
    return;
  }
  const Value& only = c.arg(2);
  bool any = false;
  const QObjectList kids = o->children();
  for (QObject* ch : kids) {
    auto* r = dynamic_cast<Relay*>(ch);
    if (!r || r->signalIndex() != idx) continue;
    if (only.isBlock() && !only.sameObj(r->block())) continue;
    QMetaObject::disconnect(o, idx, r, r->metaObject()->methodCount());
    r->setParent(nullptr);
    disposeObject(r);
    any = true;
  }
  retL(c, any);
}

}  // namespace xb::qt
