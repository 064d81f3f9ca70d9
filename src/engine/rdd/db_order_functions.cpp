// Runtime functions on index orders: creating and opening index files,
// choosing the controlling order and asking about orders.
#include <cstdio>
#include <unistd.h>

#include "cdx_file.h"
#include "order_support.h"
#include "path_names.h"
#include "rdd.h"

namespace xb::rdd {

namespace {

Value str(const std::string& s) { return Value::string(s); }

// Gives trimmed text, or "" for any non-text value.
std::string textArg(const Value& v) { return v.isString() ? trimmedText(v.str()) : std::string(); }

// ORDCONDSET( cFor, bFor, lAll, bWhile, bEval, nEvery, nStart, nNext,
//             nRecord, lRest, lDescend, , lAdditive, lCurrent, lCustom )
void fnOrdCondSet(Ctx& c) {
  // The conditions are only stored as the area's pending condition, where the next order creation
  // can pick them up; argument 12 is skipped.
  WorkArea* a = areaAt();
  if (!a) {
    c.ret(Value::logical(false));
    return;
  }
  OrderCondition k;
  k.forText = textArg(c.arg(1));
  k.forBlock = c.arg(2).isBlock() ? c.arg(2) : Value();
  // When only the FOR text is given, it is compiled with HB_MACROBLOCK, so a condition with text
  // also has a block.
  if (k.forBlock.isNil() && !k.forText.empty()) k.forBlock = callFunction("HB_MACROBLOCK", {str(k.forText)});
  k.all = c.arg(3).asBool();
  k.whileBlock = c.arg(4).isBlock() ? c.arg(4) : Value();
  k.evalBlock = c.arg(5).isBlock() ? c.arg(5) : Value();
  // Zero stands for "not given" in every numeric scope option.
  k.every = c.arg(6).isNumber() ? c.arg(6).asInt() : 0;
  k.start = c.arg(7).isNumber() ? c.arg(7).asInt() : 0;
  k.next = c.arg(8).isNumber() ? c.arg(8).asInt() : 0;
  k.record = c.arg(9).isNumber() ? c.arg(9).asInt() : 0;
  k.rest = c.arg(10).asBool();
  k.descend = c.arg(11).asBool();
  k.additive = c.arg(13).asBool();
  k.useCurrent = c.arg(14).asBool();
  k.custom = c.arg(15).asBool();
  k.set = true;
  a->orders.pendingCondition = k;
  c.ret(Value::logical(true));
}

// ORDCREATE( cBag, cTag, cKey, bKey, lUnique )
void fnOrdCreate(Ctx& c) {
  WorkArea* a = requireArea("ORDCREATE");
  if (!a) return;
  // ORDCREATE( cBag, cTag, cKey, bKey, lUnique ): the key block and unique flag go to createOrder
  // unconverted.
  c.ret(Value::logical(createOrder(*a, textArg(c.arg(1)), textArg(c.arg(2)), textArg(c.arg(3)), c.arg(4), c.arg(5))));
}

// DBCREATEINDEX( cFile, cKey, bKey, lUnique )
void fnDbCreateIndex(Ctx& c) {
  WorkArea* a = requireArea("DBCREATEINDEX");
  if (!a) return;
  // DBCREATEINDEX passes an empty tag, so the file argument is the bag name.
  c.ret(Value::logical(createOrder(*a, textArg(c.arg(1)), "", textArg(c.arg(2)), c.arg(3), c.arg(4))));
}

// ORDLISTADD( cBag [, xOrder ] ), DBSETINDEX( cBag )
void fnOrdListAdd(Ctx& c) {
  WorkArea* a = requireArea(c.name().c_str());
  if (!a) return;
  std::string name = textArg(c.arg(1));
  if (name.empty()) {
    raiseDbCmd(EG_ARG, EDBCMD_DBCMDBADPARAMETER, c.name());
    return;
  }
  // The optional second argument goes to addBag as given.
  c.ret(Value::logical(addBag(*a, name, c.arg(2))));
}

void fnOrdListClear(Ctx& c) {
  WorkArea* a = requireArea(c.name().c_str());
  if (!a) return;
  // The table is flushed before the orders are cleared.
  a->table.flush();
  a->orders.clear(false);
  c.ret(Value::logical(true));
}

void fnOrdListRebuild(Ctx& c) {
  WorkArea* a = requireArea(c.name().c_str());
  if (!a) return;
  if (a->table.readOnly()) {
    raiseDriver(*a, EG_READONLY, EDBF_READONLY, "", "Write not allowed");
    return;
  }
  // A shared table is accepted when the whole file is locked; a read-only table never is.
  if (a->table.shared() && !a->table.fileLocked()) {
    raiseDriver(*a, EG_SHARED, EDBF_SHARED, "", "Exclusive required");
    return;
  }
  a->table.flush();
  a->orders.rebuildAll();
  a->goTop();
}

void fnOrdBagClear(Ctx& c) {
  WorkArea* a = requireArea("ORDBAGCLEAR");
  if (!a) return;
  // A text argument names the bag. Otherwise the bag holding the focused order is used, and with
  // none found the result is .F.
  OrderBag* b = c.arg(1).isString() ? a->orders.findBag(c.arg(1).str()) : a->orders.bagOfOrder(a->orders.focus);
  if (b) a->orders.closeBag(b);
  c.ret(Value::logical(b != nullptr));
}

// ORDSETFOCUS( [xOrder [, cBag]] ): the previous controlling order's name.
void fnOrdSetFocus(Ctx& c) {
  WorkArea* a = areaAt();
  if (!a) {
    c.ret(str(""));
    return;
  }
  IndexOrder* cur = a->orders.current();
  // The previous order's name is set as the result before focus changes, so it is returned even
  // when no change is made.
  c.ret(str(cur ? cur->tag : ""));
  const Value& x = c.arg(1);
  if (x.isNumber()) {
    int n = orderArg(*a, x, c.arg(2));
    // A number that orderArg resolves to 0 leaves focus alone, unless the number itself was 0,
    // which clears focus.
    if (n || x.asInt() == 0) a->orders.focus = n;
  } else if (x.isString()) {
    // Blank text clears focus, while a name that resolves to no order leaves focus unchanged.
    if (trimmedText(x.str()).empty()) a->orders.focus = 0;
    else if (int n = orderArg(*a, x, c.arg(2))) a->orders.focus = n;
  }
}

void fnDbSetOrder(Ctx& c) {
  WorkArea* a = requireArea(c.name().c_str());
  if (!a) return;
  if (!c.arg(1).isNumber()) {
    raiseDbCmd(EG_ARG, EDBCMD_DBCMDBADPARAMETER, c.name());
    return;
  }
  int64_t n = c.arg(1).asInt();
  // Out-of-range numbers are ignored silently; 0 is valid and clears focus.
  if (n >= 0 && n <= a->orders.count()) a->orders.focus = (int)n;
}

void fnIndexOrd(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::integer(a ? a->orders.focus : 0));
}

void fnIndexKey(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = nullptr;
  // Zero or a non-number means the current order.
  if (a) o = c.arg(1).isNumber() && c.arg(1).asInt() != 0 ? a->orders.order((int)c.arg(1).asInt()) : a->orders.current();
  c.ret(str(o ? o->keyText : ""));
}

void fnIndexExt(Ctx& c) {
  WorkArea* a = areaAt();
  // The extension comes from the area's driver, or from the default driver when no area is in use.
  c.ret(str(indexExtOf(a ? a->rddName : defaultRdd())));
}

void fnOrdName(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? orderOf(*a, c.arg(1), c.arg(2)) : nullptr;
  // ORDNAME(0) is forced to the current order, whatever orderOf gave.
  if (a && c.arg(1).isNumber() && c.arg(1).asInt() == 0) o = a->orders.current();
  c.ret(str(o ? o->tag : ""));
}

void fnOrdNumber(Ctx& c) {
  WorkArea* a = areaAt();
  if (!a) {
    c.ret(Value::integer(0));
    return;
  }
  // With no argument this is the focus number. Otherwise it is whatever orderArg resolves, 0 when
  // not found.
  c.ret(Value::integer(c.arg(1).isNil() ? a->orders.focus : orderArg(*a, c.arg(1), c.arg(2))));
}

void fnOrdKey(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? orderOf(*a, c.arg(1), c.arg(2)) : nullptr;
  c.ret(str(o ? o->keyText : ""));
}

void fnOrdFor(Ctx& c) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? orderOf(*a, c.arg(1), c.arg(2)) : nullptr;
  c.ret(str(o ? o->forText : ""));
}

void fnOrdBagName(Ctx& c) {
  WorkArea* a = areaAt();
  OrderBag* b = nullptr;
  // Only argument 1 resolves the order; no bag name is used for the lookup.
  if (a) b = a->orders.bagOfOrder(orderArg(*a, c.arg(1), Value()));
  c.ret(str(b ? baseName(b->path) : ""));
}

void fnOrdBagExt(Ctx& c) { fnIndexExt(c); }

void fnOrdCount(Ctx& c) {
  WorkArea* a = areaAt();
  int n = 0;
  if (a) {
    if (c.arg(1).isString() && !trimmedText(c.arg(1).str()).empty()) {
      OrderBag* b = a->orders.findBag(c.arg(1).str());
      // With a bag name only that bag's orders are counted, and an unknown bag counts 0.
      n = b ? (int)b->orders.size() : 0;
    } else {
      n = a->orders.count();
    }
  }
  c.ret(Value::integer(n));
}

void fnOrdDestroy(Ctx& c) {
  WorkArea* a = requireArea("ORDDESTROY");
  if (!a) return;
  int n = orderArg(*a, c.arg(1), c.arg(2));
  OrderBag* b = a->orders.bagOfOrder(n);
  IndexOrder* o = a->orders.order(n);
  if (!b || !o) return;
  if (b->format == IndexFormat::Ntx) {
    std::string path = b->path;
    // The path is copied first because b is not used after closeBag; the file is then unlinked.
    a->orders.closeBag(b);
    ::unlink(path.c_str());
    return;
  }
  IndexOrder* cur = a->orders.current();
  // The order is erased by pointer. The current order was captured beforehand, so focus can be
  // recomputed afterwards.
  std::erase_if(b->orders, [&](auto& p) { return p.get() == o; });
  // Focus is recomputed because the numbers after the removed order shift. Destroying the focused
  // order clears focus; with orders 1..3 and focus 3, destroying order 2 makes focus 2.
  a->orders.focus = cur == o ? 0 : a->orders.numberOf(cur);
  if (b->orders.empty()) {
    std::string path = b->path;
    // An empty bag's file is deleted. A structural bag also clears the table's production-index
    // flag, and the bag is marked clean before it is closed.
    if (b->structural) a->table.setProductionIndexFlag(false);
    b->dirty = false;
    a->orders.closeBag(b);
    ::unlink(path.c_str());
  } else {
    // Otherwise the bag is rewritten without the removed tag.
    a->orders.writeBag(*b);
  }
}

// A flag of an order, optionally changed by the third argument.
void orderFlag(Ctx& c, bool IndexOrder::*flag, bool settable) {
  WorkArea* a = areaAt();
  IndexOrder* o = a ? orderOf(*a, c.arg(1), c.arg(2)) : nullptr;
  if (!o) {
    c.ret(Value::logical(false));
    return;
  }
  c.ret(Value::logical(o->*flag));
  if (settable && c.arg(3).isLogical()) o->*flag = c.arg(3).asBool();
}

void fnOrdDescend(Ctx& c) { orderFlag(c, &IndexOrder::descend, true); }
void fnOrdIsUnique(Ctx& c) { orderFlag(c, &IndexOrder::unique, false); }
void fnOrdCustom(Ctx& c) { orderFlag(c, &IndexOrder::custom, true); }

// The names that make a driver known; calling them does nothing.
void fnDriverName(Ctx& c) { c.ret(Value()); }

// Short ten-letter names and double-underscore names share handlers with their full names.
const FuncDef kOrderFunctions[] = {
    {"ORDCONDSET", fnOrdCondSet},     {"ORDCREATE", fnOrdCreate},         {"DBCREATEINDEX", fnDbCreateIndex},
    {"__DBCREATINDEX", fnDbCreateIndex}, {"ORDLISTADD", fnOrdListAdd},    {"DBSETINDEX", fnOrdListAdd},
    {"__DBSETINDEX", fnOrdListAdd},   {"ORDLISTCLEAR", fnOrdListClear},   {"ORDLISTCLE", fnOrdListClear},
    {"DBCLEARINDEX", fnOrdListClear}, {"__DBCLEARINDEX", fnOrdListClear}, {"ORDLISTREBUILD", fnOrdListRebuild},
    {"ORDLISTREB", fnOrdListRebuild}, {"DBREINDEX", fnOrdListRebuild},    {"__DBREINDEX", fnOrdListRebuild},
    {"ORDBAGCLEAR", fnOrdBagClear},   {"ORDSETFOCUS", fnOrdSetFocus},     {"ORDSETFOCU", fnOrdSetFocus},
    {"DBSETORDER", fnDbSetOrder},     {"__DBSETORDER", fnDbSetOrder},     {"INDEXORD", fnIndexOrd},
    {"INDEXKEY", fnIndexKey},         {"INDEXEXT", fnIndexExt},           {"ORDNAME", fnOrdName},
    {"ORDNUMBER", fnOrdNumber},       {"ORDKEY", fnOrdKey},               {"ORDFOR", fnOrdFor},
    {"ORDBAGNAME", fnOrdBagName},     {"ORDBAGEXT", fnOrdBagExt},         {"ORDCOUNT", fnOrdCount},
    {"ORDDESTROY", fnOrdDestroy},     {"ORDDESCEND", fnOrdDescend},       {"ORDISUNIQUE", fnOrdIsUnique},
    {"ORDCUSTOM", fnOrdCustom},       {"DBFNTX", fnDriverName},           {"DBFCDX", fnDriverName},
    {"RDDSYS", fnDriverName},
};

}  // namespace

XB_REGISTER("rdd", kOrderFunctions);

}  // namespace xb::rdd
