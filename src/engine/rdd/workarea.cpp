/*
 * Keeps the numbered work-area slots and the selected area number, opens and closes tables in
 * those slots, and moves the record pointer in natural order with the filter and SET DELETED
 * applied. The slot vector and the current number live in function-local statics that are swapped
 * for each script thread through registerThreadState, so each thread sees its own list. openArea
 * picks or empties a slot, runs the sixBeforeOpen/sixAfterOpen triggers around DbfTable::open, and
 * retries through the error block. closeArea runs the close triggers, flushes, writes dirty orders
 * and drops relations that point into the slot. While any WalkGuard is alive, closed areas are
 * parked rather than destroyed, so a walk can see `closed` and stop.
 */
#include "workarea.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

#include "path_names.h"
#include "rdd.h"
#include "six_more_hooks.h"

namespace xb::rdd {

namespace {

// Upper bound for slot numbers in attachArea, selectArea and the fallback of lowestFreeArea.
constexpr int kMaxAreas = 65534;

// At process exit the tables still open are written out; the areas
// themselves are left alone, since the values they hold (filter blocks) may
// outlive the engine's heap.
struct AreaTable {
  std::vector<std::unique_ptr<WorkArea>> v;
  // release() gives up ownership, so no WorkArea destructor runs at exit. The table is closed and
  // its dirty orders are written with the observer and event hook already cleared.
  ~AreaTable() {
    for (auto& a : v)
      if (a) {
        WorkArea* w = a.release();
        w->table.setObserver(nullptr);
        w->table.setEventHook(nullptr);
        w->table.close();
        w->orders.writeDirty();
      }
  }
};

// Built on first use; its destructor, which is AreaTable's, runs at process exit.
std::vector<std::unique_ptr<WorkArea>>& areas() {
  static AreaTable t;
  return t.v;
}
// Starts at 1 and is never checked against the slot vector, so it may name an empty or not yet
// allocated slot.
int& current() {
  static int c = 1;
  return c;
}

// Every script thread has its own work areas, starting with none open and
// area 1 selected; the tables a thread leaves open are closed when it ends.
using AreaList = std::vector<std::unique_ptr<WorkArea>>;
// Runs at static initialisation. A new thread gets an empty list, which is swapped with areas() on
// each switch. At thread end the thread's list is swapped in, closed with closeAll, and then
// swapped back and freed.
[[maybe_unused]] const bool kAreasPerThread = [] {
  registerThreadState(ThreadStateHooks{
      [] { return static_cast<void*>(new AreaList()); },
      [](void* saved) { std::swap(areas(), *static_cast<AreaList*>(saved)); },
      [](void* saved) {
        auto* mine = static_cast<AreaList*>(saved);
        std::swap(areas(), *mine);
        // closeAll resets the selection to 1, so the selection is saved here and put back after
        // it.
        int sel = current();
        ::xb::rdd::closeAll();
        current() = sel;
        std::swap(areas(), *mine);
        delete mine;
      }});
  // The selected area number is saved per thread as well; each thread starts with 1.
  registerThreadState(current(), [] { return 1; });
  return true;
}();

// Nesting depth of live WalkGuards; while it is above 0, closeArea parks closed areas in
// closedWhileWalking.
int evalDepth = 0;
std::vector<std::unique_ptr<WorkArea>> closedWhileWalking;

}  // namespace

// DOS-style codes, as scripts test them (2 = not found, 32 = sharing).
int osCodeOf(int err) {
  // For example, ENOENT gives 2. An unmapped nonzero errno passes through unchanged, and 0 becomes
  // 1, so a failure never reports code 0.
  switch (err) {
    case ENOENT: case ENOTDIR: return 2;
    case EACCES: case EPERM: case EROFS: return 5;
    case EMFILE: return 4;
    case ENOSPC: return 112;
    default: return err ? err : 1;
  }
}

// The block sees `a` as the current area (for unaliased field names); the earlier selection comes
// back afterwards, even if the block selected another area.
Value evalInArea(WorkArea& a, const Value& block) {
  int saved = current();
  current() = a.number;
  Value r = evalBlock(block);
  current() = saved;
  return r;
}

WalkGuard::WalkGuard() { ++evalDepth; }

WalkGuard::~WalkGuard() {
  // Only the outermost guard frees parked areas, so an inner walk ending never destroys an area an
  // outer walk still points at.
  if (--evalDepth == 0) closedWhileWalking.clear();
}

std::string upperText(std::string_view s) {
  std::string r(s);
  for (auto& ch : r) ch = (char)std::toupper((unsigned char)ch);
  return r;
}

// Only spaces are trimmed. For example, "  ab " gives a=2, b=3, so substr(2, 2) is "ab"; an
// all-blank input gives "".
std::string trimmedText(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

// ---- areas ------------------------------------------------------------------

WorkArea* areaAt(int n) {
  // 0 means the current area; out-of-range or empty slots yield nullptr.
  if (n == 0) n = current();
  auto& v = areas();
  if (n < 1 || n > (int)v.size() || !v[n - 1]) return nullptr;
  return v[n - 1].get();
}

WorkArea* requireArea(const char* operation) {
  if (WorkArea* a = areaAt()) return a;
  // The raised error's result is ignored; callers must check for nullptr.
  raiseDbCmd(EG_NOTABLE, EDBCMD_NOTABLE, operation, "Workarea not in use");
  return nullptr;
}

// First empty slot, otherwise one past the end, capped at kMaxAreas. For example, [A, empty, B]
// gives 2 and [A, B] gives 3.
int lowestFreeArea() {
  auto& v = areas();
  for (size_t i = 0; i < v.size(); ++i)
    if (!v[i]) return (int)i + 1;
  return std::min<int>((int)v.size() + 1, kMaxAreas);
}

// This is the vector size, which may include empty slots.
int areaCount() { return (int)areas().size(); }

std::unique_ptr<WorkArea> detachArea(int n) {
  auto& v = areas();
  if (n < 1 || n > (int)v.size() || !v[n - 1]) return nullptr;
  std::unique_ptr<WorkArea> a = std::move(v[n - 1]);
  // The table stays open; the current record is flushed so the detached area carries no unreported
  // write error.
  a->table.flush();
  a->reportWriteError();
  for (auto& other : v)
    if (other)
      std::erase_if(other->relations, [n](const Relation& r) { return r.child == n; });
  // Its own relations are dropped too, because attachArea may give the area a different number.
  a->relations.clear();
  return a;
}

bool attachArea(int n, std::unique_ptr<WorkArea>& a) {
  auto& v = areas();
  // A taken slot or a bad number leaves `a` untouched; on success `a` is moved from and the area
  // is renumbered to `n`.
  if (n < 1 || n > kMaxAreas || !a) return false;
  if ((int)v.size() < n) v.resize(n);
  if (v[n - 1]) return false;
  a->number = n;
  v[n - 1] = std::move(a);
  return true;
}

void closeArea(int n) {
  if (n == 0) n = current();
  auto& v = areas();
  if (n < 1 || n > (int)v.size() || !v[n - 1]) return;
  // The table's trigger may refuse (and may itself detach the area).
  if (!sixBeforeClose(*v[n - 1]) || !v[n - 1]) return;
  // The last record's keys are computed with the area still in place.
  v[n - 1]->table.flush();
  // Moving ownership out empties the slot before the table is closed, so areaAt(n) is nullptr
  // while sixAfterClose runs.
  std::unique_ptr<WorkArea> a = std::move(v[n - 1]);
  a->reportWriteError();
  a->orders.writeDirty();
  a->table.setObserver(nullptr);
  a->table.close();
  sixAfterClose(*a);
  // Relations into the closed area end with it.
  for (auto& other : v)
    if (other)
      std::erase_if(other->relations, [n](const Relation& r) { return r.child == n; });
  a->closed = true;
  // With no guard alive, `a` is destroyed when the function returns.
  if (evalDepth > 0) closedWhileWalking.push_back(std::move(a));
}

std::string& defaultRdd() {
  static std::string d = "DBFNTX";
  return d;
}

bool knownRdd(std::string_view n) {
  // An exact match, so callers pass upper-case names.
  return n == "DBF" || n == "DBFNTX" || n == "DBFCDX" || n == "DBFFPT" || n == "DBFNSX";
}

MemoKind memoKindOf(std::string_view n) {
  // Only DBF and DBFNTX use DBT memos; every other name, known or not, gets FPT.
  return (n == "DBF" || n == "DBFNTX") ? MemoKind::Dbt : MemoKind::Fpt;
}

bool& netErr() {
  static bool e = false;
  return e;
}

std::string tablePath(const std::string& name, bool mustExist) { return dataFilePath(name, ".dbf", mustExist); }

WorkArea* openArea(bool newArea, const std::string& driver, const std::string& file,
                   const std::string& aliasIn, bool shared, bool readOnly) {
  netErr() = false;
  // Without newArea, the current area's table is closed first, which may be refused by its
  // trigger.
  if (newArea) current() = lowestFreeArea();
  else closeArea(current());
  if (areaAt(current())) return nullptr;   // its trigger kept the old table open
  OpenRequest req;
  req.path = tablePath(file, true);
  req.shared = shared;
  req.readOnly = readOnly;
  const std::string& path = req.path;
  std::string alias = upperText(aliasIn);
  // The alias defaults to the file's base name without extension, for example "data/cust.dbf"
  // gives "CUST".
  if (alias.empty()) {
    size_t slash = path.find_last_of("/\\");
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.resize(dot);
    alias = upperText(base);
  }
  auto wa = std::make_unique<WorkArea>();
  wa->number = current();
  wa->rddName = driver;
  // The table's .ini may change the choices; its trigger may refuse.
  req.alias = alias;
  bool allowed = sixBeforeOpen(*wa, req);
  // The selection follows the trigger even when it refuses the open.
  current() = wa->number;   // whatever the trigger selected
  if (!allowed) return nullptr;
  alias = req.alias;
  // Checked after the trigger, because it may have changed req.alias; the new area is not yet in
  // the vector.
  for (auto& a : areas())
    if (a && a->alias == alias) {
      raiseDbCmd(EG_DUPALIAS, EDBCMD_DUPALIAS, alias, "Alias already in use");
      return nullptr;
    }
  wa->alias = alias;
  // Each failure raises a retryable error. Only a logical .T. from the handler retries, so at most
  // 1002 attempts are made (tries 0 to 1001). A share conflict reports osCode 32 and sets NETERR.
  for (int tries = 0;; ++tries) {
    int osErr = 0;
    auto st = wa->table.open(path, req.shared, req.readOnly, osErr);
    if (st == DbfTable::OpenStatus::Ok) break;
    int os = st == DbfTable::OpenStatus::ShareConflict ? 32 : osCodeOf(osErr);
    if (st == DbfTable::OpenStatus::ShareConflict) netErr() = true;
    ErrorSpec e;
    e.genCode = st == DbfTable::OpenStatus::Damaged ? EG_CORRUPTION : EG_OPEN;
    e.subCode = st == DbfTable::OpenStatus::Damaged ? EDBF_CORRUPT : EDBF_OPEN_DBF;
    e.subSystem = driver;
    e.description = st == DbfTable::OpenStatus::Damaged ? "Corruption detected" : "Open error";
    e.fileName = path;
    e.osCode = os;
    e.canDefault = true;
    e.canRetry = true;
    e.tries = tries + 1;
    Value r = raiseError(e);
    if (requestPending() || !(r.isLogical() && r.asBool()) || tries > 1000) return nullptr;
  }
  auto& v = areas();
  // The slot vector grows on demand up to the selected number.
  if ((int)v.size() < current()) v.resize(current());
  v[current() - 1] = std::move(wa);
  WorkArea* a = v[current() - 1].get();
  // The order list is registered as the table's observer only once the area sits in its slot.
  a->table.setObserver(&a->orders);
  openStructuralBag(*a);
  a->goTop();
  int n = a->number;
  sixAfterOpen(*a);
  current() = n;
  // sixAfterOpen may close or replace the area, so the pointer is returned only if the slot still
  // holds it.
  return areaAt(n) == a ? a : nullptr;
}

// ---- pointer movement ----------------------------------------------------------

bool WorkArea::visible() {
  // The phantom record counts as visible so walks end there.
  if (table.atPhantom()) return true;
  if (settings().deleted && table.deleted()) return false;
  if (filterBlock.isNil()) return true;
  Value r = evalInArea(*this, filterBlock);
  // Returning true on a pending request, or when the block closed this area, makes every walking
  // loop stop.
  if (requestPending() || closed) return true;   // stop walking
  // A non-logical filter result counts as visible.
  return !r.isLogical() || r.asBool();
}

void WorkArea::skipFilter(int dir) {
  if (filterBlock.isNil() && !settings().deleted) return;
  if (IndexOrder* o = controlling()) {
    // In an order, one filtered step in the same direction does the skipping.
    if (!table.atPhantom() && !visible()) skipOrdered(*o, dir > 0 ? 1 : -1, true);
    return;
  }
  while (!table.atPhantom() && !visible()) {
    if (dir > 0) {
      table.goTo((int64_t)table.recNo() + 1);
    } else if (table.recNo() <= 1) {
      // Ran into the top: sit on the first visible record with BOF set.
      topNatural();
      bof = true;
      return;
    } else {
      table.goTo((int64_t)table.recNo() - 1);
    }
  }
  // Ending on the phantom record means the forward walk ran off the end.
  if (table.atPhantom()) eof = true;
}

void WorkArea::reportWriteError() {
  if (table.takeWriteError())
    raiseDriver(*this, EG_WRITE, EDBF_WRITE, "", "Write error", osCodeOf(table.lastOsError()));
}

void WorkArea::topNatural() {
  WalkGuard guard;
  found = false;
  table.goTo(1);
  reportWriteError();
  bof = eof = false;
  skipFilter(1);
  // No visible record at all leaves both BOF and EOF set on the phantom record.
  if (table.atPhantom()) bof = eof = true;
}

void WorkArea::bottomNatural() {
  WalkGuard guard;
  found = false;
  // Flushing first makes recCount include a record just appended.
  table.flush();
  reportWriteError();
  uint32_t n = table.recCount();
  table.goTo(n);
  bof = eof = false;
  if (table.atPhantom()) {
    bof = eof = true;
    return;
  }
  skipFilter(-1);
  // bof is set only by skipFilter running into record 1; the pointer is then forced onto the
  // phantom record.
  if (bof) {   // nothing visible
    table.goTo(0);
    bof = eof = true;
  }
}

void WorkArea::goTo(int64_t n) {
  WalkGuard guard;
  found = false;
  table.goTo(n);
  reportWriteError();
  // BOF and EOF are both true exactly when the target is out of range (phantom).
  bof = eof = table.atPhantom();
  syncRelations();
}

void WorkArea::skipNatural(int64_t n) {
  WalkGuard guard;
  found = false;
  table.flush();
  reportWriteError();
  if (n == 0) {
    // SKIP 0 only rereads the current record from the file.
    table.reread();
    return;
  }
  if (n > 0) {
    bof = false;
    for (int64_t i = 0; i < n && !eof; ++i) {
      table.goTo((int64_t)table.recNo() + 1);
      skipFilter(1);
      if (table.atPhantom()) eof = true;
      if (requestPending()) return;
    }
    return;
  }
  for (int64_t i = 0; i < -n; ++i) {
    if (table.atPhantom()) {
      // For example, SKIP -2 from EOF lands on the last visible record first, then steps one
      // before it.
      bottomNatural();   // from EOF back onto the last visible record
      if (eof) return;
    } else if (table.recNo() <= 1) {
      topNatural();
      bof = true;
      return;
    } else {
      eof = false;
      table.goTo((int64_t)table.recNo() - 1);
      skipFilter(-1);
      if (bof) return;
    }
    if (requestPending()) return;
  }
}



// ---- errors -------------------------------------------------------------------

Value raiseDbCmd(int genCode, int subCode, const std::string& operation, const std::string& description) {
  ErrorSpec e;
  e.genCode = genCode;
  e.subCode = subCode;
  e.subSystem = "DBCMD";
  // An empty description falls back to the generic code's text.
  e.description = description.empty() ? genCodeText(genCode) : description;
  e.operation = operation;
  return raiseError(e);
}

Value raiseCreateError(const std::string& driver, const std::string& path, int err) {
  ErrorSpec e;
  e.genCode = EG_CREATE;
  e.subCode = EDBF_CREATE_DBF;
  e.subSystem = driver;
  e.description = "Create error";
  e.fileName = path;
  e.osCode = osCodeOf(err);
  // The handler may retry or default the create.
  e.canDefault = e.canRetry = true;
  return raiseError(e);
}

Value raiseDriver(const WorkArea& a, int genCode, int subCode, const std::string& operation,
                  const std::string& description, int osCode, bool canDefault) {
  ErrorSpec e;
  e.genCode = genCode;
  e.subCode = subCode;
  e.subSystem = a.rddName;
  e.description = description.empty() ? genCodeText(genCode) : description;
  e.operation = operation;
  e.osCode = osCode;
  e.canDefault = canDefault;
  return raiseError(e);
}

bool checkWritable(WorkArea& a) {
  if (a.table.atPhantom()) return true;   // nothing is written at EOF
  // An encrypted table opened without its key is read as stored, never written.
  if (a.table.readOnly() || (a.table.encrypted() && !a.table.hasKey())) {
    // An encrypted table without its key is refused just like a read-only one.
    raiseDriver(a, EG_READONLY, EDBF_READONLY, "", "Write not allowed");
    return false;
  }
  // Any write needs a lock on the current record, as isRecordLocked reports it.
  if (!a.table.isRecordLocked(a.table.recNo())) {
    raiseDriver(a, EG_UNLOCKED, EDBF_UNLOCKED, "", "Lock required");
    return false;
  }
  return true;
}

bool putFieldChecked(WorkArea& a, int index, const Value& v) {
  if (a.table.atPhantom()) return true;   // nothing to write at EOF
  if (!checkWritable(a)) return false;
  const std::string& name = a.table.fields()[index].name;
  switch (a.table.putField(index, v)) {
    case PutStatus::Ok:
      return true;
    case PutStatus::TypeError:
      // The field name is passed as the error's operation.
      raiseDriver(a, EG_DATATYPE, EDBF_DATATYPE, name, "Data type error", 0, true);
      return false;
    case PutStatus::WidthError:
      raiseDriver(a, EG_DATAWIDTH, EDBF_DATAWIDTH, name, "Data width error", 0, true);
      return false;
    case PutStatus::IoError:
      raiseDriver(a, EG_WRITE, EDBF_WRITE, name, "Write error", osCodeOf(a.table.lastOsError()));
      return false;
    // Refused returns false without raising anything here.
    case PutStatus::Refused:
      return false;
  }
  return false;
}

// ---- the VM's view (rdd.h) ------------------------------------------------------

int currentArea() { return current(); }

void selectArea(int area) {
  // 0 selects the lowest free slot; an out-of-range number is ignored.
  if (area == 0) area = lowestFreeArea();
  if (area >= 1 && area <= kMaxAreas) current() = area;
}

int areaOfAlias(std::string_view aliasIn) {
  std::string alias = upperText(aliasIn);
  while (!alias.empty() && alias.back() == ' ') alias.pop_back();
  while (!alias.empty() && alias.front() == ' ') alias.erase(alias.begin());
  if (alias.empty()) return 0;
  // The FIELD and _FIELD aliases mean the current area.
  if (alias == "FIELD" || alias == "_FIELD") return current();
  for (auto& a : areas())
    if (a && a->alias == alias) return a->number;
  // Clipper's letters A to L name areas 1 to 12 (M is the memvar alias).
  if (alias.size() == 1 && alias[0] >= 'A' && alias[0] <= 'L') return alias[0] - 'A' + 1;
  return 0;
}

bool fieldGet(int area, std::string_view upperName, Value& out) {
  WorkArea* a = areaAt(area);
  if (!a) return false;
  int i = a->table.fieldIndex(upperName);
  if (i < 0) return false;
  out = a->table.getField(i);
  return true;
}

bool fieldPut(int area, std::string_view upperName, const Value& v) {
  WorkArea* a = areaAt(area);
  if (!a) return false;
  int i = a->table.fieldIndex(upperName);
  if (i < 0) return false;
  // True means the field exists; a failed write is reported through the raised error, not the
  // result.
  putFieldChecked(*a, i, v);
  return true;
}

void closeAll() {
  auto& v = areas();
  // Detached tables are closed before the slots.
  closeDetached();
  sixClosingAll(true);
  for (size_t i = 0; i < v.size(); ++i) closeArea((int)i + 1);
  sixClosingAll(false);
  // An area whose trigger is running (it asked for this) closes later.
  if (std::all_of(v.begin(), v.end(), [](const auto& a) { return !a; })) v.clear();
  current() = 1;
}

}  // namespace xb::rdd
