// Work areas: numbered slots (1-based) that each hold at most one open table
// under an alias, with the record-pointer states BOF/EOF/FOUND, the filter and
// the LOCATE condition. Moving the pointer here skips what the filter or
// SET DELETED hides; DbfTable below it knows only physical records.
//
// Errors are raised here, through the engine's error block, with the
// reference engine's subsystem, codes and texts; callers check
// requestPending() afterwards.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "../vm/api.h"
#include "dbf_table.h"
#include "order_list.h"

namespace xb::rdd {

// Subcodes of the table driver (subsystem = the driver's name).
enum DbfSubCode {
  EDBF_OPEN_DBF = 1001, EDBF_CREATE_DBF = 1004, EDBF_READ = 1010, EDBF_WRITE = 1011,
  EDBF_CORRUPT = 1012, EDBF_DATATYPE = 1020, EDBF_DATAWIDTH = 1021, EDBF_UNLOCKED = 1022,
  EDBF_SHARED = 1023, EDBF_APPENDLOCK = 1024, EDBF_READONLY = 1025,
};
// Subcodes of the table commands (subsystem "DBCMD").
enum DbCmdSubCode {
  EDBCMD_USE_BADPARAMETER = 1005, EDBCMD_DUPALIAS = 1011, EDBCMD_DBCMDBADPARAMETER = 1014,
  EDBCMD_BADRDD = 1015, EDBCMD_NOALIAS = 1002, EDBCMD_NOTABLE = 2001, EDBCMD_EVAL_BADPARAMETER = 2019,
};

// SET RELATION: the child area is repositioned whenever this area moves, by
// a seek on the child's controlling order or, without one, by record number.
struct Relation {
  int child = 0;
  Value block;
  std::string text;
  bool scoped = false;   // the key becomes the child's scope
};

struct WorkArea {
  WorkArea() = default;
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;
  ~WorkArea() {
    table.setObserver(nullptr);
    table.setEventHook(nullptr);
  }

  int number = 0;
  std::string alias;          // upper case
  std::string rddName;        // "DBFNTX"...
  DbfTable table;
  bool bof = true, eof = true, found = false;
  Value filterBlock;          // nil: no filter
  std::string filterText;
  Value locateFor;            // the condition CONTINUE goes on with
  bool closed = false;        // closed by script code run while walking it
  OrderList orders{*this};
  std::vector<Relation> relations;

  // Pointer movement with filter and SET DELETED applied, in the
  // controlling order when there is one; related child areas follow.
  void goTop();
  void goBottom();
  void goTo(int64_t n);
  void skip(int64_t n);
  // DBSEEK on the controlling order (the caller checks there is one).
  bool seek(const Value& key, bool soft, bool last);
  // Moves in the controlling order without the filter (ORDSKIPRAW).
  void skipRaw(int64_t n);
  // The logical position of the current record in an order, or the one
  // just after where it would be; `exact` when it is there.
  int64_t orderPosition(IndexOrder& o, bool& exact);
  // Puts the pointer on the key at a logical position of the order.
  void goToKey(IndexOrder& o, int64_t logical);
  // Repositions the related child areas.
  void syncRelations();
  // Raises "Write error" when writing the record left behind failed.
  void reportWriteError();
  // Whether the current record passes SET DELETED and the filter.
  bool visible();
  // Skips forward (dir 1) or back (dir -1) to a visible record.
  void skipFilter(int dir);

 private:
  void topNatural();
  void bottomNatural();
  void skipNatural(int64_t n);
  void topOrdered(IndexOrder& o);
  void bottomOrdered(IndexOrder& o);
  void skipOrdered(IndexOrder& o, int64_t n, bool filtered);
  void goPhantom();
  IndexOrder* controlling();
  // The logical position cache of the current record.
  const IndexOrder* posOrder_ = nullptr;
  uint64_t posGeneration_ = 0;
  uint32_t posRec_ = 0;
  int64_t posLogical_ = 0;
  bool posExact_ = false;
};

// Held by everything that runs script code (a filter, a DBEVAL block) while
// it walks an area: an area that the script closes meanwhile stays allocated,
// marked `closed`, until the outermost guard ends, so the walk can stop.
struct WalkGuard {
  WalkGuard();
  ~WalkGuard();
  WalkGuard(const WalkGuard&) = delete;
  WalkGuard& operator=(const WalkGuard&) = delete;
};

// Opens the table's own compound index file, when its driver has one and
// the file is there (at USE).
void openStructuralBag(WorkArea& a);
// The index format of a driver; false for a driver without index files.
bool indexFormatOf(std::string_view rddName, IndexFormat& fmt);
// The index file extension of a driver (".ntx"...).
std::string indexExtOf(std::string_view rddName);

// Evaluates a block with area `a` selected (keys, filters, relations).
Value evalInArea(WorkArea& a, const Value& block);

// The area in use at a number (0 = current); nullptr when none is open there.
WorkArea* areaAt(int n = 0);
// The current area's table or, after raising "Workarea not in use" with
// `operation`, nullptr.
WorkArea* requireArea(const char* operation);
// Opens a table into an area (the current one, or a new one when lNew):
// raises open errors itself and returns nullptr after a failure.
WorkArea* openArea(bool newArea, const std::string& driver, const std::string& file,
                   const std::string& alias, bool shared, bool readOnly);
void closeArea(int n);
int lowestFreeArea();
// Highest area number that may be in use.
int areaCount();
// HB_DBDETACH / HB_DBREQUEST: takes the area out of its slot with its table
// still open (nullptr when the slot is empty); puts a detached area into a
// free slot (false when the slot is taken). closeAll() also closes the tables
// still detached (closeDetached, db_util_areas.cpp).
std::unique_ptr<WorkArea> detachArea(int n);
bool attachArea(int n, std::unique_ptr<WorkArea>& a);   // moves `a` in on success
void closeDetached();

// Default driver (RDDSETDEFAULT); "DBFNTX" at start.
std::string& defaultRdd();
bool knownRdd(std::string_view upperName);
MemoKind memoKindOf(std::string_view rddName);

// NETERR(): set by failed shared opens, appends and locks.
bool& netErr();

std::string upperText(std::string_view s);
std::string trimmedText(std::string_view s);   // without leading and trailing blanks

// ---- errors raised by tables -------------------------------------------------
// "Create error" for a table or memo file that could not be written; the
// handler's .T. asks for another try.
Value raiseCreateError(const std::string& driver, const std::string& path, int err);
Value raiseDbCmd(int genCode, int subCode, const std::string& operation, const std::string& description = "");
Value raiseDriver(const WorkArea& a, int genCode, int subCode, const std::string& operation,
                  const std::string& description = "", int osCode = 0, bool canDefault = false);
// "Write not allowed" when the table is read-only; "Lock required" when it is
// shared and the record is not locked. True when the write may go ahead
// (always at EOF, where nothing is written).
bool checkWritable(WorkArea& a);
// A field assignment with the driver's data type / data width errors.
bool putFieldChecked(WorkArea& a, int index, const Value& v);
// The table file name: `.dbf` added when there is no extension, SET DEFAULT
// and SET PATH applied for a file that is not found as given.
std::string tablePath(const std::string& name, bool mustExist);
// An errno value as the DOS-style code scripts see in an error's osCode
// (2 = not found, 5 = access denied, ...).
int osCodeOf(int err);

}  // namespace xb::rdd
