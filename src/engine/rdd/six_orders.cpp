// The SX_ order functions: tags and index files of the current work area,
// key position and navigation, scopes and the update "temperature" of an
// order. They are thin forms of the ORD*/DBORDERINFO functions and share
// their order layer; (xTag, cBag) pairs name an order as ORDNAME does.
#include "order_support.h"
#include "rdd.h"

namespace xb::rdd {

namespace {

Value str(const std::string& s) { return Value::string(s); }

// The order that arguments i (tag: name or number) and i+1 (bag) name, the
// controlling one when the tag is nil; 0 for a wrong type or no order.
int sxOrder(Ctx& c, WorkArea& a, int i = 1) {
  const Value& tag = c.arg(i);
  if (tag.isNil()) return a.orders.focus;
  if (!tag.isString() && !tag.isNumber()) return 0;
  return orderArg(a, tag, c.arg(i + 1).isString() ? c.arg(i + 1) : Value());
}

IndexOrder* sxOrderPtr(Ctx& c, WorkArea& a, int i = 1) { return a.orders.order(sxOrder(c, a, i)); }

// A bag named by number (1-based, in opening order) or by file name; nil
// gives the bag of the controlling order.
OrderBag* bagArg(WorkArea& a, const Value& v) {
  if (v.isNumber()) {
    int64_t n = v.asInt();
    return n >= 1 && n <= (int64_t)a.orders.bags.size() ? a.orders.bags[n - 1].get() : nullptr;
  }
  if (v.isString() && !trimmedText(v.str()).empty()) return a.orders.findBag(trimmedText(v.str()));
  return a.orders.bagOfOrder(a.orders.focus);
}

// The overall number of the first order of a bag.
int firstOrderOf(WorkArea& a, const OrderBag* b) {
  int n = 1;
  for (auto& p : a.orders.bags) {
    if (p.get() == b) return n;
    n += (int)p->orders.size();
  }
  return 0;
}

int bagNumber(WorkArea& a, const OrderBag* b) {
  for (size_t i = 0; i < a.orders.bags.size(); ++i)
    if (a.orders.bags[i].get() == b) return (int)i + 1;
  return 0;
}

void fnTagOrder(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::integer(a ? sxOrder(c, *a) : 0));
}

// SX_TAGNO( [xTag [, cBag]] ): the tag's position within its own bag.
void fnTagNo(Ctx& c) {
  WorkArea* a = areaAt();
  int n = a ? sxOrder(c, *a) : 0;
  OrderBag* b = n ? a->orders.bagOfOrder(n) : nullptr;
  c.ret(Value::integer(b ? n - firstOrderOf(*a, b) + 1 : 0));
}

// The orders of one bag (named by argument 1) or, without it, of all bags.
std::vector<IndexOrder*> ordersOf(WorkArea& a, const Value& bag) {
  std::vector<IndexOrder*> out;
  if (bag.isString() || bag.isNumber()) {
    if (OrderBag* b = bagArg(a, bag))
      for (auto& o : b->orders) out.push_back(o.get());
    return out;
  }
  for (int i = 1; i <= a.orders.count(); ++i) out.push_back(a.orders.order(i));
  return out;
}

void fnTags(Ctx& c) {
  Value out = newArray();
  if (WorkArea* a = areaAt())
    for (IndexOrder* o : ordersOf(*a, c.arg(1))) arr(out)->items.push_back(str(o->tag));
  c.ret(std::move(out));
}

// SX_TAGINFO( [cBag] ): { name, key, for, unique, descend, custom } per tag.
void fnTagInfo(Ctx& c) {
  Value out = newArray();
  if (WorkArea* a = areaAt())
    for (IndexOrder* o : ordersOf(*a, c.arg(1))) {
      Value row = newArray(6);
      auto& it = arr(row)->items;
      it[0] = str(o->tag);
      it[1] = str(o->keyText);
      it[2] = str(o->forText);
      it[3] = Value::logical(o->unique);
      it[4] = Value::logical(o->descend);
      it[5] = Value::logical(o->custom);
      arr(out)->items.push_back(std::move(row));
    }
  c.ret(std::move(out));
}

void fnTagCount(Ctx& c) {
  WorkArea* a = areaAt();
  OrderBag* b = a ? bagArg(*a, c.arg(1)) : nullptr;
  c.ret(Value::integer(b ? (int64_t)b->orders.size() : 0));
}

void fnTagUnique(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? sxOrderPtr(c, *a) : nullptr;
  c.ret(Value::logical(o && o->unique));
}

// SX_INDEXNAME( [xTag [, cBag]] ): the full path of the order's file.
void fnIndexName(Ctx& c) {
  WorkArea* a = areaAt();
  OrderBag* b = a ? a->orders.bagOfOrder(sxOrder(c, *a)) : nullptr;
  c.ret(str(b ? b->path : ""));
}

void fnIndexCount(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::integer(a ? (int64_t)a->orders.bags.size() : 0));
}

// SX_INDEXTYPE( [xBag] ): 1 a one-order file, 3 a compound one, -1 none.
void fnIndexType(Ctx& c) {
  WorkArea* a = areaAt();
  OrderBag* b = a ? bagArg(*a, c.arg(1)) : nullptr;
  c.ret(Value::integer(!b ? -1 : b->format == IndexFormat::Cdx ? 3 : 1));
}

void fnKeyCount(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? sxOrderPtr(c, *a) : nullptr;
  if (a && !o && c.arg(1).isNil()) return c.ret(Value::integer(a->table.recCount()));
  c.ret(Value::integer(o ? keyCount(*a, *o) : 0));
}

void fnKeyNo(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? sxOrderPtr(c, *a) : nullptr;
  if (a && !o && c.arg(1).isNil()) return c.ret(Value::integer(a->table.atPhantom() ? 0 : a->table.recNo()));
  c.ret(Value::integer(o ? keyNumber(*a, *o) : 0));
}

// SX_KEYGOTO( xTag, cBag, nKeyNo )
void fnKeyGoto(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(false));
  if (!a || !c.arg(3).isNumber() || c.arg(3).asInt() == 0) return;
  IndexOrder* o = sxOrderPtr(c, *a);
  if (o) return c.ret(Value::logical(keyGoto(*a, *o, c.arg(3).asInt())));
  if (c.arg(1).isNil()) {
    a->goTo(c.arg(3).asInt());
    c.ret(Value::logical(!a->eof));
  }
}

// SX_KEYSKIP( [n] ): moves in the controlling order past the filter; true
// while the pointer stays inside the order.
void fnKeySkip(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(false));
  if (!a) return;
  a->skipRaw(c.arg(1).isNumber() ? c.arg(1).asInt() : 1);
  c.ret(Value::logical(!a->eof && !a->bof));
}

// SX_KEYADD / SX_KEYDROP( xTag, cBag, xKey ): keys of a custom order.
void customKey(Ctx& c, const char* fn) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(false));
  if (!a) return;
  int n = sxOrder(c, *a);
  if (!n) return;
  c.ret(callFunction(fn, {Value::integer(n), Value(), c.arg(3)}));
}
void fnKeyAdd(Ctx& c) { customKey(c, "ORDKEYADD"); }
void fnKeyDrop(Ctx& c) { customKey(c, "ORDKEYDEL"); }

// SX_KEYDATA( [xTag [, cBag]] ): the current record's key value.
void fnKeyData(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? sxOrderPtr(c, *a) : nullptr;
  if (!o || a->table.atPhantom()) return;
  a->table.flush();
  bool exact;
  int64_t at = a->orderPosition(*o, exact);
  if (exact) c.ret(decodeKey(o->at(at).key, o->shape, o->format));
}

// What an order build's EVAL block may ask: the keys taken so far, the
// EVERY step, the file and tag being built, whether a reindex runs.
void fnKeysIncluded(Ctx& c) {
  const BuildProgress& p = buildProgress();
  c.ret(Value::integer(p.order ? p.included : 0));
}
void fnStep(Ctx& c) {
  const BuildProgress& p = buildProgress();
  c.ret(Value::integer(p.order ? p.step : 0));
}
void fnBuildBag(Ctx& c) {
  const BuildProgress& p = buildProgress();
  size_t s = p.bagPath.find_last_of("/\\");
  c.ret(str(!p.order ? "" : s == std::string::npos ? p.bagPath : p.bagPath.substr(s + 1)));
}
void fnBuildTag(Ctx& c) {
  const BuildProgress& p = buildProgress();
  c.ret(str(p.order ? p.order->tag : ""));
}
void fnIsReindex(Ctx& c) { c.ret(Value::logical(buildProgress().order && buildProgress().reindex)); }

// SX_SETTAG( xTag [, xBag] ): a name or a number within the bag (or
// overall); true when the order was found. 0 or "" gives natural order.
bool setTag(WorkArea& a, const Value& tag, const Value& bagv) {
  OrderBag* b = (bagv.isString() || bagv.isNumber()) ? bagArg(a, bagv) : nullptr;
  if ((bagv.isString() || bagv.isNumber()) && !b) return false;
  if (tag.isNumber()) {
    int64_t n = tag.asInt();
    if (n == 0) {
      a.orders.focus = 0;
      return true;
    }
    if (b) {
      if (n < 1 || n > (int64_t)b->orders.size()) return false;
      n += firstOrderOf(a, b) - 1;
    }
    if (n < 1 || n > a.orders.count()) return false;
    a.orders.focus = (int)n;
    return true;
  }
  if (!tag.isString()) return false;
  std::string name = trimmedText(tag.str());
  if (name.empty()) {
    a.orders.focus = 0;
    return true;
  }
  int n = b ? a.orders.numberOf(name, b->path) : a.orders.numberOf(name);
  if (!n) return false;
  a.orders.focus = n;
  return true;
}

void fnSetTag(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(a && setTag(*a, c.arg(1), c.arg(2))));
}

// SX_SETTAGNO( nTag [, xBag] ): the number counts within the bag, the
// controlling order's bag by default.
void fnSetTagNo(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(false));
  if (!a || !c.arg(1).isNumber()) return;
  Value bag = c.arg(2);
  if (!bag.isString() && !bag.isNumber())
    if (OrderBag* b = a->orders.bagOfOrder(a->orders.focus)) bag = Value::integer(bagNumber(*a, b));
  c.ret(Value::logical(setTag(*a, c.arg(1), bag)));
}

void fnSetTagOrder(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(a && c.arg(1).isNumber() && setTag(*a, c.arg(1), Value())));
}

// SX_KILLTAG( lAll | xTag [, xBag] ): .T. deletes the whole index file.
void fnKillTag(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(false));
  if (!a) return;
  if (c.arg(1).isLogical()) {
    if (!c.arg(1).asBool()) return;
    OrderBag* b = bagArg(*a, c.arg(2));
    if (!b) return;
    std::string path = b->path;
    if (b->structural) a->table.setProductionIndexFlag(false);
    b->dirty = false;
    a->orders.closeBag(b);
    c.ret(Value::logical(std::remove(path.c_str()) == 0));
    return;
  }
  Value bag;
  if (c.arg(2).isString()) bag = c.arg(2);
  else if (c.arg(2).isNumber())
    if (OrderBag* b = bagArg(*a, c.arg(2))) bag = str(b->path);
  int n = orderArg(*a, c.arg(1), bag);
  if (!n) return;
  callFunction("ORDDESTROY", {Value::integer(n)});
  c.ret(Value::logical(!requestPending()));
}

// SX_CLRSCOPE( [nScope] ): 0 the top, 1 the bottom, otherwise both.
void fnClrScope(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? a->orders.current() : nullptr;
  if (!o) return;
  int64_t which = c.arg(1).isNumber() ? c.arg(1).asInt() : 2;
  if (which != 1) o->scopeTop = Value();
  if (which != 0) o->scopeBottom = Value();
}

// SX_SETSCOPE( nScope [, xValue] ): the old scope value; nil leaves it.
void fnSetScope(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? a->orders.current() : nullptr;
  if (!o) return;
  Value& slot = c.arg(1).asInt() == 1 ? o->scopeBottom : o->scopeTop;
  c.ret(slot);
  if (!c.arg(2).isNil()) slot = c.arg(2);
}


// SX_SEEKLAST( xKey [, lSoft] ): the last record of the key; soft only
// when asked (SET SOFTSEEK does not count here).
void fnSeekLast(Ctx& c) {
  c.ret(Value::logical(false));
  if (!areaAt() || c.argc() < 1 || c.arg(1).isNil()) return;
  Value r = callFunction("DBSEEK", {c.arg(1), Value::logical(c.arg(2).asBool()), Value::logical(true)});
  c.ret(Value::logical(r.asBool()));
}

void fnSkipUnique(Ctx& c) { c.ret(callFunction("ORDSKIPUNIQUE", {c.arg(1)})); }
void fnWildSeek(Ctx& c) { c.ret(callFunction("ORDWILDSEEK", {c.arg(1), c.arg(2)})); }
void fnFindRec(Ctx& c) { c.ret(callFunction("ORDFINDREC", {c.arg(1), c.arg(2)})); }

// SX_WILDMATCH( cPattern, cValue ): * and ? against the value.
void fnWildMatch(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) return c.ret(Value::logical(false));
  c.ret(callFunction("HB_WILDMATCH", {c.arg(1), c.arg(2)}));
}

// SX_FREEZE stops key updates (a custom order), SX_CHILL lets only the
// keys already there follow their records, SX_WARM restarts all updates.
enum class Temper { Warm, Chill, Freeze };
void setTemper(Ctx& c, Temper t) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? sxOrderPtr(c, *a) : nullptr;
  if (o) {
    o->custom = t == Temper::Freeze;
    o->chgOnly = t == Temper::Chill;
  }
  c.ret(Value::logical(o != nullptr));
}
void fnFreeze(Ctx& c) { setTemper(c, Temper::Freeze); }
void fnChill(Ctx& c) { setTemper(c, Temper::Chill); }
void fnWarm(Ctx& c) { setTemper(c, Temper::Warm); }

// SX_THERMOMETER: 4 frozen, 3 chilled, 2 partial (FOR condition), 1 full;
// -1 for no order.
void fnThermometer(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? sxOrderPtr(c, *a) : nullptr;
  c.ret(Value::integer(!o ? -1 : o->custom ? 4 : o->chgOnly ? 3 : !o->forText.empty() ? 2 : 1));
}

// SX_DESCEND( [xTag [, cBag]] ): flips the order's direction.
void fnDescend(Ctx& c) {
  WorkArea* a = areaAt();
  if (IndexOrder* o = a ? sxOrderPtr(c, *a) : nullptr) o->descend = !o->descend;
}

// SX_FILEORDER(): the number of the index file of the controlling order.
void fnFileOrder(Ctx& c) {
  WorkArea* a = areaAt();
  OrderBag* b = a ? a->orders.bagOfOrder(a->orders.focus) : nullptr;
  c.ret(Value::integer(b ? bagNumber(*a, b) : 0));
}

// SX_SETFILEORD( [nBag] ): the previous file number; the first order of
// that file becomes the controlling one.
void fnSetFileOrd(Ctx& c) {
  fnFileOrder(c);
  WorkArea* a = areaAt();
  if (!a || !c.arg(1).isNumber()) return;
  int64_t n = c.arg(1).asInt();
  if (n == 0) a->orders.focus = 0;
  else if (n >= 1 && n <= (int64_t)a->orders.bags.size() && !a->orders.bags[n - 1]->orders.empty())
    a->orders.focus = firstOrderOf(*a, a->orders.bags[n - 1].get());
}

// SX_CLEARORDER(): back to natural record order.
void fnClearOrder(Ctx& c) {
  if (WorkArea* a = areaAt()) a->orders.focus = 0;
}

const FuncDef kSixOrderFunctions[] = {
    {"SX_TAGORDER", fnTagOrder},     {"SX_TAGNO", fnTagNo},           {"SX_TAGS", fnTags},
    {"SX_TAGINFO", fnTagInfo},       {"SX_TAGCOUNT", fnTagCount},     {"SX_TAGUNIQUE", fnTagUnique},
    {"SX_INDEXNAME", fnIndexName},   {"SX_INDEXCOUNT", fnIndexCount}, {"SX_INDEXTYPE", fnIndexType},
    {"SX_KEYCOUNT", fnKeyCount},     {"SX_KEYNO", fnKeyNo},           {"SX_KEYGOTO", fnKeyGoto},
    {"SX_KEYSKIP", fnKeySkip},       {"SX_KEYADD", fnKeyAdd},         {"SX_KEYDROP", fnKeyDrop},
    {"SX_KEYDATA", fnKeyData},       {"SX_KEYSINCLUDED", fnKeysIncluded}, {"SX_STEP", fnStep},
    {"SX_SETTAG", fnSetTag},         {"SX_SETTAGNO", fnSetTagNo},       {"SX_SETTAGORDER", fnSetTagOrder},
    {"SX_KILLTAG", fnKillTag},       {"SX_CLRSCOPE", fnClrScope},     {"SX_SETSCOPE", fnSetScope},
    {"SX_ISREINDEX", fnIsReindex},   {"SX_SEEKLAST", fnSeekLast},     {"SX_SKIPUNIQUE", fnSkipUnique},
    {"SX_WILDSEEK", fnWildSeek},     {"SX_WILDMATCH", fnWildMatch},   {"SX_FINDREC", fnFindRec},
    {"SX_FREEZE", fnFreeze},         {"SX_WARM", fnWarm},             {"SX_CHILL", fnChill},
    {"SX_THERMOMETER", fnThermometer},
    {"SX_DESCEND", fnDescend},       {"SX_FILEORDER", fnFileOrder},   {"SX_SETFILEORD", fnSetFileOrd},
    {"SX_CLEARORDER", fnClearOrder}, {"SX_I_INDEXNAME", fnBuildBag},   {"SX_I_TAGNAME", fnBuildTag},
};

}  // namespace

XB_REGISTER("rdd", kSixOrderFunctions);

}  // namespace xb::rdd
