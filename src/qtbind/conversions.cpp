// Script values <-> Qt values: argument matching against written overload
// specs, QVariant conversion both ways, and the raw arguments of signals and
// meta-object calls. Numbers become int by truncation toward zero; text goes
// through CP-437; a value that fits no expected type is refused.
#include <QColor>
#include <QDate>
#include <QFont>
#include <QIcon>
#include <QKeySequence>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <unordered_map>

#include "qtbind/binding.h"

namespace xb::qt {

namespace {

struct Tok {
  char kind;            // N S L B A X or C (a bound class)
  bool optional;
  std::string cls;      // class name for C
  uint16_t h = 0;       // resolved lazily
};

// Parses a written overload spec such as "QWidget,?N" into tokens. Spaces and commas separate
// words, and a leading '?' marks a word optional. Results are cached by the spec's pointer rather
// than its text, so every call site passing the same literal reuses one token vector. The returned
// reference stays valid because entries are never erased.
const std::vector<Tok>& parse(const char* spec) {
  // The map is keyed by the const char* address itself. Two equal strings at different addresses
  // are therefore parsed and stored separately.
  static std::unordered_map<const char*, std::vector<Tok>> cache;
  auto it = cache.find(spec);
  if (it != cache.end()) return it->second;
  std::vector<Tok> toks;
  bool opt = false;
  const char* p = spec;
  while (*p) {
    while (*p == ' ' || *p == ',') ++p;
    if (!*p) break;
    // opt is never reset, so once one '?' appears, that word and every later one are optional. For
    // example, "S,?N,N" parses as S required, then N optional, then N optional.
    if (*p == '?') { opt = true; ++p; }
    const char* b = p;
    while (*p && *p != ',') ++p;
    std::string w(b, p);
    // A word of exactly one character becomes that kind letter. Any longer word is kept as a class
    // name under kind 'C'.
    Tok t{'C', opt, {}};
    if (w.size() == 1) t.kind = w[0];
    else t.cls = w;
    toks.push_back(std::move(t));
  }
  return cache.emplace(spec, std::move(toks)).first->second;
}

// Tests one argument against one token. Kind letters are checked against the value's own type. A
// class token first requires a script object, then resolves the class name to a handle and keeps
// it in the token, so later calls skip the lookup.
bool fits(Tok& t, const Value& a) {
  switch (t.kind) {
    case 'N': return a.isNumber();
    case 'S': return a.isString();
    case 'L': return a.isLogical();
    case 'B': return a.isBlock();
    // Script objects are arrays too, so 'A' accepts only plain arrays that are not objects.
    case 'A': return a.isArray() && !a.isObject();
    case 'X': return true;
    default: break;
  }
  if (!a.isObject()) return false;
  if (!t.h) t.h = classHandle(t.cls);
  // A class name that resolves to no handle (0) rejects every argument.
  if (!t.h) return false;
  const ClassDef* d = classDefOf(t.h);
  // For QObject-based classes the live QObject's meta-object decides, so a subclass created on the
  // Qt side still fits a base-class token. Other classes are judged by the script class chain.
  if (d && d->kind == Kind::Object) {
    QObject* o = objectOf(a);
    return o && d->meta && o->metaObject()->inherits(d->meta);
  }
  return classIsA(classOf(a), t.h);
}

}  // namespace

// Loose match: fewer arguments than tokens is allowed, and missing or nil arguments are accepted
// for optional and 'X' tokens. Example: with spec "N,?L" and the single argument 5, argc is 1 and
// n is 2, so i=1 is missing but optional, and the match succeeds.
bool match(Ctx& c, const char* spec) {
  // The const_cast lets fits() store the resolved class handle inside the cached token.
  auto& toks = const_cast<std::vector<Tok>&>(parse(spec));
  const int n = (int)toks.size(), argc = c.argc();
  // More arguments than tokens never matches, so an empty spec "" matches only a call with no
  // arguments.
  if (argc > n) return false;
  for (int i = 0; i < n; ++i) {
    const Value& a = c.arg(i + 1);
    if (i >= argc || a.isNil()) {
      if (toks[i].optional || toks[i].kind == 'X') continue;
      return false;
    }
    if (!fits(toks[i], a)) return false;
  }
  return true;
}

// Strict match: the argument count must equal the token count, and '?' is ignored. A nil is
// accepted only for an 'X' token. The constructors use this so each form is chosen by its exact
// shape.
bool matchExact(Ctx& c, const char* spec) {
  auto& toks = const_cast<std::vector<Tok>&>(parse(spec));
  const int n = (int)toks.size();
  if (c.argc() != n) return false;
  for (int i = 0; i < n; ++i) {
    const Value& a = c.arg(i + 1);
    if (a.isNil() && toks[i].kind != 'X') return false;
    if (!fits(toks[i], a)) return false;
  }
  return true;
}

QString S(Ctx& c, int i) { return toQString(c.arg(i).str()); }

// Reads a boxed QStringList directly, or else converts each element of a plain array through
// str(). Any other value yields an empty list.
QStringList SL(Ctx& c, int i) {
  const Value& v = c.arg(i);
  if (auto* l = boxOf<QStringList>(v)) return *l;
  QStringList out;
  if (ArrObj* a = arr(v))
    for (auto& e : a->items) out << toQString(e.str());
  return out;
}

Value numberValue(double d) { return Value::number(d, 0, (uint16_t)settings().decimals); }
void retD(Ctx& c, double d) { c.ret(numberValue(d)); }
Value stringList(const QStringList& l) { return boxValue<QStringList>(l); }

// A box is a classed array (nonzero class handle) whose first item holds the native BoxBase.
// Anything else gives null.
BoxBase* anyBox(const Value& v) {
  ArrObj* a = arr(v);
  if (!a || a->classH == 0 || a->items.empty()) return nullptr;
  return nativeOf<BoxBase>(a->items[0]);
}

// Converts a script value to a QVariant for properties and QVariant parameters. Nil, unknown types
// and script objects that are neither QObjects nor boxes become an invalid QVariant.
QVariant toVariant(const Value& v) {
  switch (v.type) {
    case Type::Nil: return QVariant();
    case Type::Logical: return QVariant(v.asBool());
    case Type::Integer: {
      int64_t n = v.u.i;
      // Integers fit as int when possible, so 100 becomes an int QVariant, while 3000000000 is
      // outside the 32-bit range and becomes qlonglong.
      if (n >= INT32_MIN && n <= INT32_MAX) return QVariant((int)n);
      return QVariant((qlonglong)n);
    }
    case Type::Double: return QVariant(v.u.d);
    case Type::String: return QVariant(toQString(v.str()));
    case Type::Date: {
      int y, m, d;
      ymdFromJulian(v.u.dt.julian, y, m, d);
      // A Julian day of 0 stands for the empty date and maps to a null QDate, matching
      // fromVariant's reverse mapping.
      return v.u.dt.julian ? QVariant(QDate(y, m, d)) : QVariant(QDate());
    }
    case Type::Array: {
      if (QObject* o = objectOf(v)) return QVariant::fromValue(o);
      if (BoxBase* b = anyBox(v)) return b->toVariant();
      if (v.isObject()) return QVariant();
      QVariantList l;
      // Plain arrays become a QVariantList, converting each element recursively.
      for (auto& e : arr(v)->items) l << toVariant(e);
      return l;
    }
    default: return QVariant();
  }
}

// Converts a QVariant back to a script value. All integer-like types become script integers, value
// types such as QColor and QRect are boxed, and QKeySequence comes back as its text.
Value fromVariant(const QVariant& var) {
  if (!var.isValid()) return Value();
  const int t = var.userType();
  switch (t) {
    case QMetaType::Bool: return Value::logical(var.toBool());
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Long:
    case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
      return Value::integer(var.toLongLong());
    case QMetaType::Double: case QMetaType::Float: return numberValue(var.toDouble());
    case QMetaType::QString: return Value::string(fromQString(var.toString()));
    case QMetaType::QChar: return Value::string(fromQString(QString(var.toChar())));
    case QMetaType::QByteArray: {
      QByteArray b = var.toByteArray();
      return Value::string(std::string(b.constData(), (size_t)b.size()));
    }
    case QMetaType::QStringList: return stringList(var.toStringList());
    case QMetaType::QVariantList: {
      QVariantList l = var.toList();
      Value a = newArray(l.size());
      for (int i = 0; i < l.size(); ++i) arr(a)->items[i] = fromVariant(l[i]);
      return a;
    }
    case QMetaType::QDate: {
      QDate d = var.toDate();
      return Value::date(d.isValid() ? julianFromYmd(d.year(), d.month(), d.day()) : 0);
    }
    case QMetaType::QColor: return boxValue<QColor>(var.value<QColor>());
    case QMetaType::QFont: return boxValue<QFont>(var.value<QFont>());
    case QMetaType::QIcon: return boxValue<QIcon>(var.value<QIcon>());
    case QMetaType::QPixmap: return boxValue<QPixmap>(var.value<QPixmap>());
    case QMetaType::QSize: return boxValue<QSize>(var.toSize());
    case QMetaType::QPoint: return boxValue<QPoint>(var.toPoint());
    case QMetaType::QRect: return boxValue<QRect>(var.toRect());
    case QMetaType::QPalette: return boxValue<QPalette>(var.value<QPalette>());
    case QMetaType::QUrl: return boxValue<QUrl>(var.toUrl());
    case QMetaType::QKeySequence: return Value::string(fromQString(var.value<QKeySequence>().toString()));
    default: break;
  }
  // For types not in the switch, QObject pointers are wrapped and enums become integers. Every
  // other type is kept boxed as the QVariant itself.
  QMetaType::TypeFlags fl = QMetaType::typeFlags(t);
  if (fl & QMetaType::PointerToQObject) return wrap(var.value<QObject*>());
  if (fl & QMetaType::IsEnumeration) return Value::integer(var.toLongLong());
  return boxValue<QVariant>(var);
}

// Converts one script argument to a QVariant of the exact meta type a Qt method expects. It
// returns false when the value does not fit, so the caller can reject the call instead of passing
// a wrong type.
bool argToVariant(const Value& v, int typeId, const QByteArray& typeName, QVariant& out) {
  switch (typeId) {
    case QMetaType::Bool:
      if (!v.isLogical()) return false;
      out = QVariant(v.asBool());
      return true;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Long:
    case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
      if (!v.isNumber()) return false;
      out = QVariant((qlonglong)v.asInt());
      // convert() reports whether the qlonglong fits the target type, for example a UShort
      // parameter.
      return out.convert(typeId);
    case QMetaType::Double: case QMetaType::Float:
      if (!v.isNumber()) return false;
      out = QVariant(v.asDouble());
      return out.convert(typeId);
    case QMetaType::QString:
      if (!v.isString()) return false;
      out = QVariant(toQString(v.str()));
      return true;
    case QMetaType::QByteArray:
      if (!v.isString()) return false;
      out = QVariant(QByteArray(v.str().data(), (int)v.str().size()));
      return true;
    case QMetaType::QStringList: {
      // A boxed list is taken as is. A plain array is accepted only when every element is a
      // string, and one non-string element refuses the whole argument.
      if (auto* l = boxOf<QStringList>(v)) { out = QVariant(*l); return true; }
      if (!v.isArray() || v.isObject()) return false;
      QStringList l;
      for (auto& e : arr(v)->items) {
        if (!e.isString()) return false;
        l << toQString(e.str());
      }
      out = QVariant(l);
      return true;
    }
    case QMetaType::QVariant:
      out = toVariant(v);
      return true;
    case QMetaType::QKeySequence:
      if (v.isString()) { out = QVariant::fromValue(QKeySequence(toQString(v.str()))); return true; }
      if (v.isNumber()) { out = QVariant::fromValue(QKeySequence((int)v.asInt())); return true; }
      return false;
    case QMetaType::QUrl:
      if (v.isString()) { out = QVariant(QUrl(toQString(v.str()))); return true; }
      // A non-string URL falls through to the generic checks below, where a boxed QUrl can still
      // match.
      break;
    default: break;
  }
  if (typeId == QMetaType::UnknownType) return false;
  QMetaType::TypeFlags fl = QMetaType::typeFlags(typeId);
  if (fl & QMetaType::PointerToQObject) {
    QObject* o = nullptr;
    // Nil passes a null pointer. Any other value must be a QObject whose meta-object inherits the
    // parameter's class, when Qt knows that class.
    if (!v.isNil()) {
      o = objectOf(v);
      if (!o) return false;
      const QMetaObject* want = QMetaType::metaObjectForType(typeId);
      if (want && !o->metaObject()->inherits(want)) return false;
    }
    // The QVariant is built from the address of the pointer, so it holds the pointer value under
    // the exact pointer type id.
    out = QVariant(typeId, &o);
    return true;
  }
  if (fl & QMetaType::IsEnumeration) {
    if (!v.isNumber()) return false;
    int n = (int)v.asInt();
    out = QVariant(typeId, &n);
    return true;
  }
  // Boxed values are used when the box's own type equals the parameter type, or when Qt can
  // convert the box's value to it.
  if (BoxBase* b = anyBox(v)) {
    QVariant x = b->toVariant();
    if (x.userType() == typeId) { out = x; return true; }
    if (x.isValid() && x.canConvert(typeId) && x.convert(typeId)) { out = x; return true; }
  }
  (void)typeName;
  return false;
}

// Turns one raw signal or meta-call argument, given by its type and a pointer to its data, into a
// script value. A null data pointer gives nil.
Value rawToValue(int typeId, const QByteArray& typeName, const void* data, QObject* context) {
  if (!data) return Value();
  if (typeId == QMetaType::UnknownType || typeId == 0) {
    if (typeName.endsWith('*')) {
      void* p = *(void* const*)data;
      // Item pointers are not QObjects, so they are wrapped with their item kind and the given
      // context object.
      if (typeName == "QListWidgetItem*") return wrapItem(p, kListItem, context);
      if (typeName == "QTableWidgetItem*") return wrapItem(p, kTableItem, context);
      if (typeName == "QStandardItem*") return wrapItem(p, kStdItem, context);
      // A QObject class without a registered meta type; QObject is the first
      // base of every bound class, so the pointer is the QObject's own.
      const ClassDef* d = classDefOf(classHandle(std::string_view(typeName.constData(), typeName.size() - 1)));
      if (d && d->kind == Kind::Object) return wrap(static_cast<QObject*>(p));
      return Value();
    }
    // Unregistered enums travel as int.
    return Value::integer(*(const int*)data);
  }
  // Registered QObject pointers are read straight from the data. All other registered types are
  // copied into a QVariant and converted by fromVariant.
  if (QMetaType::typeFlags(typeId) & QMetaType::PointerToQObject) return wrap(*(QObject* const*)data);
  return fromVariant(QVariant(typeId, data));
}

}  // namespace xb::qt
