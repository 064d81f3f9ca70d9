// Table triggers: a script function that hears every event of a table
// (open, close, update, append, delete, recall, pack, zap, field put and get,
// memo pack) as TRIGGER( nEvent, nArea, nField, @xValue ) and allows the
// action only by returning .T.. While it runs, the table's events are not
// told again, and the table cannot be closed. SX_SETTRIGGER (also under its
// short name SX_SETTRIG) installs, enables, disables and removes the current
// table's trigger or names one for the next open; SX_DEFTRIGGER names the
// trigger of every table opened from then on.
#include <map>

#include "six_more_hooks.h"
#include "workarea.h"

namespace xb::rdd {

namespace {

enum TriggerAction { kEnable = 1, kDisable = 2, kRemove = 3, kInstall = 4, kPending = 5 };

class TriggerHook : public TableEventHook {
 public:
  TriggerHook(WorkArea& a, std::string name) : area_(a), name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  bool running() const { return running_; }
  bool enabled = true;

  bool onEvent(TableEvent e, int field, Value* v) override {
    if (!enabled || running_) return true;
    if (!isFunctionVisible(name_)) return true;
    running_ = true;
    Value cell = Value::fromObj(Type::Ref, new RefObj(v ? *v : Value()));
    Value args[4] = {Value::integer((int)e), Value::integer(area_.number), Value::integer(field), cell};
    Value r = callFunction(name_, args, 4);
    running_ = false;
    if (v) *v = static_cast<RefObj*>(cell.u.o)->v;
    return !requestPending() && r.isLogical() && r.asBool();
  }

 private:
  WorkArea& area_;
  std::string name_;
  bool running_ = false;
};

std::string& defaultTrigger() {
  static std::string name;
  return name;
}
std::map<std::string, std::string>& pendingTriggers() {
  static std::map<std::string, std::string> m;
  return m;
}
// Hooks between the steps of an open or a close, by area.
std::map<WorkArea*, std::shared_ptr<TriggerHook>>& waitingHooks() {
  static std::map<WorkArea*, std::shared_ptr<TriggerHook>> m;
  return m;
}

TriggerHook* hookOf(const WorkArea& a) { return static_cast<TriggerHook*>(a.table.eventHook().get()); }

// A hook for a function name; nullptr when no such function exists.
std::shared_ptr<TriggerHook> makeHook(WorkArea& a, const std::string& name) {
  std::string n = upperText(trimmedText(name));
  if (n.empty() || !isFunctionVisible(n)) return nullptr;
  return std::make_shared<TriggerHook>(a, n);
}

Value triggerName(const WorkArea& a) {
  TriggerHook* h = hookOf(a);
  return Value::string(h ? h->name() : std::string());
}

// SX_SETTRIGGER( nAction [, cName [, cDriver]] ): the trigger name the
// current table had before.
void fnSetTrigger(Ctx& c) {
  int action = (int)c.arg(1).asInt();
  const Value& name = c.arg(2);
  if (action == kPending) {
    if (!name.isString()) return;
    std::string rdd = c.arg(3).isString() ? upperText(trimmedText(c.arg(3).str())) : defaultRdd();
    if (name.str().empty()) pendingTriggers().erase(rdd);
    else pendingTriggers()[rdd] = name.str();
    return c.ret(name);
  }
  WorkArea* a = areaAt();
  if (!a) return;
  c.ret(triggerName(*a));
  TriggerHook* h = hookOf(*a);
  switch (action) {
    case kEnable:
    case kDisable:
      if (h) h->enabled = action == kEnable;
      break;
    case kRemove:
      a->table.setEventHook(nullptr);
      break;
    case kInstall:
      if (name.isString()) sixInstallTrigger(*a, name.str());
      break;
    default:
      break;
  }
}

// SX_DEFTRIGGER( [cName] ): the trigger of every table opened afterwards;
// the previous name.
void fnDefTrigger(Ctx& c) {
  c.ret(Value::string(defaultTrigger()));
  if (c.arg(1).isString()) defaultTrigger() = trimmedText(c.arg(1).str());
}

bool& closingAll() {
  static bool f = false;
  return f;
}

const FuncDef kSixTriggerFunctions[] = {
    {"SX_SETTRIGGER", fnSetTrigger},
    {"SX_SETTRIG", fnSetTrigger},
    {"SX_DEFTRIGGER", fnDefTrigger},
};

}  // namespace

void sixInstallTrigger(WorkArea& a, const std::string& name) { a.table.setEventHook(makeHook(a, name)); }

bool sixBeforeOpen(WorkArea& a, OpenRequest& r) {
  waitingHooks().erase(&a);
  sixIniOnOpen(a, r);
  std::string trig;
  auto it = pendingTriggers().find(a.rddName);
  if (it != pendingTriggers().end()) {
    trig = it->second;
    pendingTriggers().erase(it);
  } else if (!r.trigger.empty()) {
    trig = r.trigger;
  } else {
    trig = defaultTrigger();
  }
  auto hook = makeHook(a, trig);
  if (!hook) return true;
  if (!hook->onEvent(TableEvent::PreUse, 0, nullptr)) return false;
  waitingHooks()[&a] = std::move(hook);
  return true;
}

void sixAfterOpen(WorkArea& a) {
  std::string pass = takePendingPassword(a.rddName);
  if (!pass.empty()) a.table.setKey(pass);
  auto it = waitingHooks().find(&a);
  if (it == waitingHooks().end()) return;
  std::shared_ptr<TriggerHook> hook = std::move(it->second);
  waitingHooks().erase(it);
  a.table.setEventHook(hook);
  hook->onEvent(TableEvent::PostUse, 0, nullptr);
}

bool sixBeforeClose(WorkArea& a) {
  auto hook = std::static_pointer_cast<TriggerHook>(a.table.eventHook());
  if (!hook) return true;
  if (hook->running()) return false;   // a trigger cannot close its own table
  bool ok = hook->onEvent(TableEvent::PreClose, 0, nullptr) || closingAll();
  if (ok) waitingHooks()[&a] = hook;
  return ok;
}

void sixAfterClose(WorkArea& a) {
  sixIniForget(a.number);
  auto it = waitingHooks().find(&a);
  if (it == waitingHooks().end()) return;
  std::shared_ptr<TriggerHook> hook = std::move(it->second);
  waitingHooks().erase(it);
  hook->onEvent(TableEvent::PostClose, 0, nullptr);
}

// While every area closes (end of a run), triggers are told but cannot refuse.
void sixClosingAll(bool on) { closingAll() = on; }

XB_REGISTER("rdd", kSixTriggerFunctions);

}  // namespace xb::rdd
