// Messages that no written table answers reach Qt's meta-object system: slots,
// invokable methods and signals by name, properties by name (read) and by
// "set" + name (write). The class resolver accepts a name once when the class's
// meta-object knows it; each call then finds its candidates in a cache keyed by
// the object's own meta-object and the message, picks the overload whose
// parameter types fit the arguments best and calls it through qt_metacall.
#include <QMetaMethod>
#include <QMetaProperty>
#include <unordered_map>

#include "qtbind/binding.h"

namespace xb::qt {

namespace {

struct MetaEntry {
  std::vector<int> methods;
  int readProp = -1;
  int writeProp = -1;
  bool empty() const { return methods.empty() && readProp < 0 && writeProp < 0; }
};

QByteArray upperBytes(const char* s) { return QByteArray(s).toUpper(); }

MetaEntry buildEntry(const QMetaObject* mo, const std::string& upperMsg) {
  MetaEntry e;
  const QByteArray want(upperMsg.data(), (int)upperMsg.size());
  for (int i = 0; i < mo->methodCount(); ++i) {
    QMetaMethod m = mo->method(i);
    if (m.access() != QMetaMethod::Public || m.methodType() == QMetaMethod::Constructor) continue;
    if (m.name().toUpper() == want) e.methods.push_back(i);
  }
  for (int i = 0; i < mo->propertyCount(); ++i) {
    QMetaProperty p = mo->property(i);
    QByteArray n = upperBytes(p.name());
    if (n == want && p.isReadable()) e.readProp = i;
    if (want.size() > 3 && want.startsWith("SET") && n == want.mid(3) && p.isWritable()) e.writeProp = i;
    // isVisible, hasFocus...: the getters of properties named without the prefix.
    if (e.readProp < 0 && p.isReadable() &&
        ((want.startsWith("IS") && n == want.mid(2)) || (want.startsWith("HAS") && n == want.mid(3))))
      e.readProp = i;
  }
  return e;
}

struct KeyHash {
  size_t operator()(const std::pair<const QMetaObject*, std::string>& k) const {
    return std::hash<const void*>()(k.first) ^ std::hash<std::string>()(k.second);
  }
};

const MetaEntry& entryFor(const QMetaObject* mo, const std::string& upperMsg) {
  static std::unordered_map<std::pair<const QMetaObject*, std::string>, MetaEntry, KeyHash> cache;
  auto key = std::make_pair(mo, upperMsg);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  return cache.emplace(key, buildEntry(mo, upperMsg)).first->second;
}

bool inheritsName(const QMetaObject* mo, const QByteArray& cls) {
  for (; mo; mo = mo->superClass())
    if (cls == mo->className()) return true;
  return false;
}

// One converted argument: a QVariant for registered types, a raw int or
// pointer for enums and item pointers that Qt has no meta type for.
struct ArgSlot {
  QVariant var;
  int i = 0;
  void* p = nullptr;
  int rawKind = 0;   // 0 variant, 1 int, 2 pointer
  void* data() { return rawKind == 1 ? (void*)&i : rawKind == 2 ? (void*)&p : var.data(); }
};

// Converts one argument; returns its fit (higher is better), -1 for no fit.
int convertArg(const Value& v, int typeId, const QByteArray& typeName, ArgSlot& s) {
  if (typeId == QMetaType::UnknownType) {
    if (typeName.endsWith('*')) {
      int kind = typeName == "QListWidgetItem*" ? kListItem
                 : typeName == "QTableWidgetItem*" ? kTableItem
                 : typeName == "QStandardItem*" ? kStdItem : 0;
      if (!kind) {
        // A pointer to a QObject class that Qt has not registered a meta type for.
        QByteArray cls = typeName.left(typeName.size() - 1);
        s.rawKind = 2;
        if (v.isNil()) { s.p = nullptr; return 1; }
        QObject* o = objectOf(v);
        if (!o || !inheritsName(o->metaObject(), cls)) return -1;
        s.p = o;
        return 2;
      }
      s.rawKind = 2;
      if (v.isNil()) { s.p = nullptr; return 1; }
      s.p = itemOf(v, kind);
      return s.p ? 2 : -1;
    }
    if (!v.isNumber()) return -1;   // an enum Qt has no meta type for
    s.rawKind = 1;
    s.i = (int)v.asInt();
    return 2;
  }
  if (!argToVariant(v, typeId, typeName, s.var)) return -1;
  if (v.isInteger() && (typeId == QMetaType::Double || typeId == QMetaType::Float)) return 1;
  if (v.isDouble() && QMetaType::typeFlags(typeId) == QMetaType::TypeFlags()) return 2;
  if (v.isDouble() && typeId != QMetaType::Double && typeId != QMetaType::Float &&
      typeId != QMetaType::QVariant)
    return 1;
  return 2;
}

void callMethod(Ctx& c, QObject* o, const MetaEntry& e) {
  const QMetaObject* mo = o->metaObject();
  int argc = c.argc();
  int trimmed = argc;
  while (trimmed > 0 && c.arg(trimmed).isNil()) --trimmed;

  int best = -1, bestScore = -1;
  std::vector<ArgSlot> bestConv;
  for (int idx : e.methods) {
    QMetaMethod m = mo->method(idx);
    int pc = m.parameterCount();
    if (pc != argc && pc != trimmed) continue;
    if (pc > 10) continue;
    std::vector<ArgSlot> conv(pc);
    QList<QByteArray> names = m.parameterTypes();
    int score = 0;
    bool ok = true;
    for (int j = 0; j < pc && ok; ++j) {
      int s = convertArg(c.arg(j + 1), m.parameterType(j), names[j], conv[j]);
      if (s < 0) ok = false;
      else score += s;
    }
    if (!ok) continue;
    if (pc == argc) score += 1;   // all arguments used
    if (score > bestScore) {
      bestScore = score;
      best = idx;
      bestConv = std::move(conv);
    }
  }
  if (best < 0) {
    if (e.readProp >= 0 && argc == 0) return;   // handled by the caller
    fail(c);
    return;
  }
  QMetaMethod m = mo->method(best);
  void* argv[11] = {nullptr};
  for (size_t j = 0; j < bestConv.size(); ++j) argv[j + 1] = bestConv[j].data();
  const int rt = m.returnType();
  QVariant ret;
  ArgSlot rawRet;
  if (rt == QMetaType::UnknownType) {
    QByteArray tn(m.typeName());
    rawRet.rawKind = tn.endsWith('*') ? 2 : 1;
    argv[0] = rawRet.data();
  } else if (rt != QMetaType::Void) {
    ret = QVariant(rt, nullptr);
    argv[0] = ret.data();
  }
  QPointer<QObject> guard(o);
  if (m.name() == "exec") {
    // A nested event loop (QDialog::exec and kin): script threads run while
    // it does. The object may be gone when it returns.
    ModalRelease free;
    QMetaObject::metacall(o, QMetaObject::InvokeMetaMethod, best, argv);
  } else {
    QMetaObject::metacall(o, QMetaObject::InvokeMetaMethod, best, argv);
  }
  if (rt == QMetaType::Void) return;
  c.ret(rawToValue(rt, QByteArray(m.typeName()), argv[0], guard.data()));
}

Value readProperty(QObject* o, const QMetaProperty& p) {
  QVariant v = p.read(o);
  if (p.isEnumType() && v.isValid()) return Value::integer(*reinterpret_cast<const int*>(v.constData()));
  return fromVariant(v);
}

void metaDispatch(Ctx& c) {
  QObject* o = selfObject(c);
  if (!o) return;
  const MetaEntry& e = entryFor(o->metaObject(), c.name());
  if (!e.methods.empty()) {
    if (!(e.readProp >= 0 && c.argc() == 0)) {
      callMethod(c, o, e);
      return;
    }
  }
  if (e.readProp >= 0 && c.argc() == 0) {
    c.ret(readProperty(o, o->metaObject()->property(e.readProp)));
    return;
  }
  if (e.writeProp >= 0 && c.argc() == 1) {
    QMetaProperty p = o->metaObject()->property(e.writeProp);
    const Value& a = c.arg(1);
    QVariant v;
    bool ok;
    if (p.isEnumType()) {
      ok = a.isNumber();
      v = QVariant((int)a.asInt());
    } else {
      ok = argToVariant(a, p.userType(), QByteArray(p.typeName()), v);
    }
    if (!ok || !p.write(o, v)) fail(c);
    return;
  }
  fail(c);
}

}  // namespace

NativeFn metaResolver(uint16_t classH, const std::string& upperMsg) {
  const ClassDef* d = classDefOf(classH);
  if (!d || !d->meta) return nullptr;
  return entryFor(d->meta, upperMsg).empty() ? nullptr : metaDispatch;
}

}  // namespace xb::qt
