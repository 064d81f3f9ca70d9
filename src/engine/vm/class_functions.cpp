// Script functions of the class engine (__CLSNEW, __CLSADDMSG, ...), used by
// hbclass.ch and by scripts that build classes by hand.
#include "vm_internal.h"

namespace xb {

namespace {

// Class handles arrive as script numbers and are cut to 16 bits, the width of every handle in the
// class engine.
uint16_t handleArg(Ctx& c, int i) { return (uint16_t)c.arg(i).asInt(); }

// __CLSNEW( cName, nOwnDatas, xSupers ): the superclasses come as one handle or an array of
// handles. Only positive numbers count, so nil, zero and other items are skipped. The result is
// the handle of the new or reused class.
void fClsNew(Ctx& c) {
  std::vector<uint16_t> supers;
  const Value& s = c.arg(3);
  if (s.isArray()) {
    for (const Value& v : arr(s)->items)
      if (v.isNumber() && v.asInt() > 0) supers.push_back((uint16_t)v.asInt());
  } else if (s.isNumber() && s.asInt() > 0) {
    supers.push_back((uint16_t)s.asInt());
  }
  c.ret(Value::integer(classNewForScript(c.arg(1).str(), supers, (int)c.arg(2).asInt())));
}

// __CLSADDMSG( hClass, cMessage, xFuncOrSlot, nType, xInit, nScope )
void fClsAddMsg(Ctx& c) {
  uint16_t h = handleArg(c, 1);
  std::string msg = upperName(c.arg(2).str());
  const Value& x = c.arg(3);
  int type = (int)c.arg(4).asInt();
  // An empty message or a handle with no class makes the whole call do nothing, the scope step at
  // the end included.
  if (msg.empty() || className(h).empty()) return;
  switch (type) {
    // The function may be named by symbol or by string. A string creates its symbol if needed, so
    // the function may be defined later. Type 7 is handled like kMsgMethod.
    case kMsgMethod: case 7: {
      Symbol* fs = x.isSymbol() ? x.u.sym : x.isString() ? getSymbol(x.str()) : nullptr;
      if (fs) classAddMethod(h, msg, fs);
      break;
    }
    case kMsgData: {
      // x is an own slot number. classSlotIndex adds the inherited slot count, so own slot 2 after
      // 3 inherited slots becomes absolute slot 5.
      int slot = classSlotIndex(h, (int)x.asInt());
      bool assign = msg[0] == '_';
      classAddDataAccess(h, assign ? msg : msg, slot, assign);
      break;
    }
    case kMsgProperty | kMsgData: case kMsgProperty:
      // Adds both the getter and the "_" setter, and records argument 5 as the slot's initial
      // value.
      classAddData(h, msg, classSlotIndex(h, (int)x.asInt()), c.arg(5));
      break;
    case kMsgClassData:
      classAddClassData(h, msg, c.arg(5));
      break;
    case kMsgInline:
      if (x.isBlock()) classAddInline(h, msg, x);
      break;
    case kMsgVirtual:
      classAddVirtual(h, msg);
      break;
    case kMsgOnError: {
      Symbol* fs = x.isSymbol() ? x.u.sym : x.isString() ? getSymbol(x.str()) : nullptr;
      if (fs) classSetOnError(h, fs);
      break;
    }
    case kMsgAssignData: case kMsgAccessData:
      classAddDataAccess(h, msg, classSlotIndex(h, (int)x.asInt()), type == kMsgAssignData);
      break;
    default:
      break;
  }
  // The scope goes on the class's own entry for the message, so it takes effect only when the
  // switch above added that message.
  if (c.arg(6).isNumber()) classSetMessageScope(h, msg, (uint16_t)c.arg(6).asInt());
}

// Returns the new slot as an own number, counted from the first own slot.
void fClsIncData(Ctx& c) { c.ret(Value::integer(classIncData(handleArg(c, 1)))); }
void fClsInst(Ctx& c) { c.ret(objectNew(handleArg(c, 1))); }

// A number is returned unchanged; a name or symbol is resolved by running that class function.
void fClsInstSuper(Ctx& c) {
  const Value& a = c.arg(1);
  if (a.isNumber()) {
    c.ret(Value::integer(a.asInt()));
    return;
  }
  uint16_t h = 0;
  if (a.isString() || a.isSymbol()) {
    // a class function (by name or @Func()) builds its class on the first call
    std::string fn = a.isSymbol() ? a.u.sym->name : a.str();
    Value o = callFunction(fn);
    // When the class function's error requested a break or quit, return at once without setting a
    // result.
    if (requestPending()) return;
    // The function may return an instance, a handle or anything else. In the last case the class
    // is looked up by the function's name, and 0 means not found.
    h = o.isObject() ? classOf(o) : o.isNumber() ? (uint16_t)o.asInt() : classFind(fn);
  }
  c.ret(Value::integer(h));
}

void fObjHasMsg(Ctx& c) {
  uint16_t h = classOf(c.arg(1));
  // Non-objects have class 0 and answer false. CLASSNAME and CLASSH count as known messages.
  c.ret(Value::logical(h && c.arg(2).isString() && classHasMessage(h, c.arg(2).str())));
}

void fObjSendMsg(Ctx& c) {
  std::vector<Value> a;
  // Arguments from the third on become the message's arguments. arg() reads through @ references,
  // so the method gets the values, not the references.
  for (int i = 3; i <= c.argc(); ++i) a.push_back(c.arg(i));
  c.ret(sendMessage(c.arg(1), c.arg(2).str(), a.data(), (int)a.size()));
}

void fClsGetHandle(Ctx& c) { c.ret(Value::integer(c.arg(1).isString() ? classFind(c.arg(1).str()) : 0)); }

void fObjGetClsName(Ctx& c) {
  const Value& v = c.arg(1);
  if (v.isObject()) c.ret(Value::string(className(classOf(v))));
  else if (v.isNumber()) c.ret(Value::string(className((uint16_t)v.asInt())));
  else c.ret(Value::string(""));
}

// Helpers of the built-in hbclass.ch: a METHOD declared in the class body
// binds to the function CLASS_METHOD that its implementation defines.
void fLkClsMethod(Ctx& c) {
  uint16_t h = handleArg(c, 1);
  std::string msg = upperName(c.arg(2).str());
  if (className(h).empty() || msg.empty()) return;
  // Without an explicit function name, class POINT and message MOVE bind to POINT_MOVE. getSymbol
  // creates that symbol, so the function may be defined after the class.
  std::string fn = c.arg(3).isString() ? upperName(c.arg(3).str()) : className(h) + "_" + msg;
  classAddMethod(h, msg, getSymbol(fn));
}

// ERROR HANDLER / ON ERROR: the method's function CLASS_METHOD handles the
// messages the class does not know.
void fLkClsOnError(Ctx& c) {
  uint16_t h = handleArg(c, 1);
  std::string msg = upperName(c.arg(2).str());
  if (className(h).empty() || msg.empty()) return;
  classSetOnError(h, getSymbol(className(h) + "_" + msg));
}

// __GETMESSAGE(): the message that started the running method.
void fGetMessage(Ctx& c) {
  // A frame started without a message, such as a plain function call, gives "".
  Frame* f = frameAtLevel(1);
  c.ret(Value::string(f && f->msg ? f->msg->name : std::string()));
}

// __LkClsVar( hClass, aNames, xInit, lClassVar )
void fLkClsVar(Ctx& c) {
  uint16_t h = handleArg(c, 1);
  if (className(h).empty()) return;
  std::vector<std::string> names;
  if (c.arg(2).isArray()) {
    for (const Value& v : arr(c.arg(2))->items)
      if (v.isString()) names.push_back(upperName(v.str()));
  } else if (c.arg(2).isString()) {
    names.push_back(upperName(c.arg(2).str()));
  }
  for (auto& n : names) {
    if (n.empty()) continue;
    // A true lClassVar makes one value shared by the class, with no instance slot.
    if (c.arg(4).asBool()) {
      classAddClassData(h, n, c.arg(3));
      continue;
    }
    // Each name takes the next own slot. With 2 inherited slots and 1 own slot, classIncData
    // returns 2 and classSlotIndex makes it absolute slot 4.
    int own = classIncData(h);
    classAddData(h, n, classSlotIndex(h, own), c.arg(3));
  }
}

void fLkSuper(Ctx& c) {
  // the class handle of a class function's instance
  Value o = c.arg(1);
  c.ret(Value::integer(o.isObject() ? classOf(o) : 0));
}

const FuncDef kClassFns[] = {
    {"__CLSNEW", fClsNew},
    {"__CLSADDMSG", fClsAddMsg},
    {"__CLS_INCDATA", fClsIncData},
    {"__CLSINST", fClsInst},
    {"__CLSINSTSUPER", fClsInstSuper},
    {"__OBJHASMSG", fObjHasMsg},
    {"__OBJSENDMSG", fObjSendMsg},
    {"__CLSGETHANDLEFROMNAME", fClsGetHandle},
    {"__OBJGETCLSNAME", fObjGetClsName},
    {"__LKCLSMETHOD", fLkClsMethod},
    {"__LKCLSONERROR", fLkClsOnError},
    {"__GETMESSAGE", fGetMessage},
    {"__LKCLSVAR", fLkClsVar},
    {"__LKCLSHANDLE", fLkSuper},
};

}  // namespace

// The empty module name is what PROCFILE reports for these functions.
XB_REGISTER("", kClassFns);

}  // namespace xb
