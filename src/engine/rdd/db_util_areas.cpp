// Work areas as a whole: renaming a table's files, temporary tables that
// vanish when closed, a free temporary alias, evaluating a block in every
// area, and parking an open area out of sight (HB_DBDETACH) to take it up
// again later (HB_DBREQUEST). With one thread a request never waits: an area
// that nobody detached cannot turn up while it would wait.
#include <cstdio>
#include <unistd.h>

#include "db_util.h"
#include "path_names.h"
#include "rdd.h"

namespace xb::rdd {

namespace {

std::string dirOf(const std::string& p) {
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? "" : p.substr(0, slash + 1);
}

std::string withExt(const std::string& p, const std::string& ext) {
  return withoutExt(p) == p ? p + ext : p;
}

std::string indexExt(const std::string& drv) {
  if (drv == "DBFCDX") return ".cdx";
  if (drv == "DBFNSX") return ".nsx";
  return ".ntx";
}

// HB_DBRENAME( cTable, [cIndex], cNewName, [cDriver] ): renames a table with
// its memo file or, with cIndex, that index file. A new name without a
// folder stays in the folder of the old file.
void fnDbRename(Ctx& c) {
  c.ret(Value::logical(false));
  bool index = c.arg(2).isString() && !trimmedText(c.arg(2).str()).empty();
  if (!c.arg(1).isString() || !c.arg(3).isString() || trimmedText(c.arg(3).str()).empty()) return;
  std::string drv = driverOr(c.arg(4), defaultRdd());
  std::string table = tablePath(trimmedText(c.arg(1).str()), true);
  std::string newName = trimmedText(c.arg(3).str());
  std::string from, to, ext;
  if (index) {
    ext = indexExt(drv);
    from = withExt(trimmedText(c.arg(2).str()), ext);
    if (from.find('/') == std::string::npos) from = dirOf(table) + from;
  } else {
    ext = ".dbf";
    from = table;
  }
  to = withExt(newName, ext);
  if (to.find('/') == std::string::npos) to = dirOf(from) + to;
  if (!pathExists(from) || std::rename(from.c_str(), to.c_str()) != 0) return;
  if (!index)
    for (const char* memo : {".dbt", ".fpt", ".DBT", ".FPT"})
      if (pathExists(withoutExt(from) + memo)) std::rename((withoutExt(from) + memo).c_str(), (withoutExt(to) + memo).c_str());
  c.ret(Value::logical(true));
}

// HB_RDDGETTEMPALIAS(): the first of __HBTMP001 ... __HBTMP999 not in use.
void fnTempAlias(Ctx& c) {
  for (int i = 1; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "__HBTMP%03d", i);
    if (!areaOfAlias(name)) {
      c.ret(Value::string(name));
      return;
    }
  }
}

// HB_DBCREATETEMP( cAlias, aStruct, [cDriver] ): a new table open in a new
// area, exclusive; its files are gone once it is closed (they are unlinked
// while open, so not even a crash leaves them behind).
void fnDbCreateTemp(Ctx& c) {
  c.ret(Value::logical(false));
  if (!c.arg(1).isString() || trimmedText(c.arg(1).str()).empty() || !c.arg(2).isArray()) {
    raiseDbCmd(EG_ARG, EDBCMD_DBCMDBADPARAMETER, "HB_DBCREATETEMP");
    return;
  }
  static int counter = 0;
  const char* dir = getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/lk-temp-" + std::to_string(getpid()) + "-" +
                     std::to_string(++counter) + ".dbf";
  std::string drv = driverOr(c.arg(3), defaultRdd());
  Value made = callFunction("DBCREATE", {Value::string(path), c.arg(2), Value::string(drv)});
  if (requestPending() || !made.asBool()) return;
  WorkArea* a = openArea(true, drv, path, trimmedText(c.arg(1).str()), false, false);
  for (const char* ext : {".dbf", ".dbt", ".fpt"}) std::remove((withoutExt(path) + ext).c_str());
  c.ret(Value::logical(a != nullptr));
}

// HB_WAEVAL( bBlock ): evaluates the block once in every area in use, that
// area selected, in area order.
void fnWaEval(Ctx& c) {
  if (!c.arg(1).isBlock()) {
    raiseDbCmd(EG_ARG, EDBCMD_EVAL_BADPARAMETER, "HB_WAEVAL");
    return;
  }
  WalkGuard guard;
  int home = currentArea();
  for (int n = 1; n <= areaCount() && !requestPending(); ++n) {
    if (!areaAt(n)) continue;
    selectArea(n);
    evalBlock(c.arg(1));
  }
  selectArea(home);
}

struct Parked {
  std::unique_ptr<WorkArea> area;
  Value cargo;
};

// Kept for the life of the process on purpose: the cargo values must not be
// destroyed after the engine's heap (closeAll empties it before that).
std::vector<Parked>& parked() {
  static auto* p = new std::vector<Parked>;
  return *p;
}

// HB_DBDETACH( [nArea | cAlias], [xCargo] )
void fnDbDetach(Ctx& c) {
  c.ret(Value::logical(false));
  WorkArea* a = areaByArg(c.arg(1));
  if (!a) {
    raiseDbCmd(EG_NOTABLE, EDBCMD_NOTABLE, "HB_DBDETACH", "Workarea not in use");
    return;
  }
  std::unique_ptr<WorkArea> taken = detachArea(a->number);
  if (!taken) return;
  parked().push_back({std::move(taken), c.arg(2)});
  c.ret(Value::logical(true));
}

// HB_DBREQUEST( [cAlias], [lNewArea], [@xCargo], [lWait] ): takes up a
// detached area (the one with that alias, or the oldest) into the current
// area or a new one, and selects it.
void fnDbRequest(Ctx& c) {
  c.ret(Value::logical(false));
  std::string alias = c.arg(1).isString() ? upperText(trimmedText(c.arg(1).str())) : "";
  auto& pool = parked();
  auto it = pool.begin();
  while (it != pool.end() && !alias.empty() && it->area->alias != alias) ++it;
  if (it == pool.end() || (areaOfAlias(it->area->alias) && areaAt(areaOfAlias(it->area->alias)))) return;
  int n = c.arg(2).asBool() ? lowestFreeArea() : currentArea();
  if (!c.arg(2).asBool()) closeArea(n);
  if (requestPending()) return;
  Value cargo = it->cargo;
  if (!attachArea(n, it->area)) return;
  pool.erase(it);
  selectArea(n);
  c.store(3, cargo);
  c.ret(Value::logical(true));
}

const FuncDef kAreaUtilFunctions[] = {
    {"HB_DBRENAME", fnDbRename},   {"DBRENAME", fnDbRename},       {"HB_RDDGETTEMPALIAS", fnTempAlias},
    {"HB_DBCREATETEMP", fnDbCreateTemp}, {"HB_WAEVAL", fnWaEval},  {"HB_DBDETACH", fnDbDetach},
    {"HB_DBREQUEST", fnDbRequest},
};

}  // namespace

void closeDetached() {
  auto& pool = parked();
  while (!pool.empty()) {
    Parked p = std::move(pool.back());
    pool.pop_back();
    int n = lowestFreeArea();
    if (attachArea(n, p.area)) closeArea(n);
  }
}

XB_REGISTER("rdd", kAreaUtilFunctions);

}  // namespace xb::rdd
