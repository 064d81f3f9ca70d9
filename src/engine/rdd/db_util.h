// Pieces shared by the table utilities (text import and export, SORT, TOTAL,
// JOIN, UPDATE, LIST, the driver queries): reading a work-area argument,
// mapping fields between two tables by name, copying one record into
// another area, and running code with another area selected.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "rdd.h"
#include "workarea.h"

namespace xb::rdd {

// Runs the host function `target` on the caller's arguments and result. With
// keepName the callee sees the caller's name (for its error operations).
void forwardCall(Ctx& c, const char* target, bool keepName = false);

// The area named by a number or an alias; the current one for nil.
WorkArea* areaByArg(const Value& v);

// Names of a field list argument ({ "name", ... }), upper case and trimmed;
// empty for nil or an empty array.
std::vector<std::string> fieldNames(const Value& list);

// (source, target) field index pairs for fields of the same name; when
// `names` is not empty only those fields, in the source's order.
std::vector<std::pair<int, int>> matchFields(const DbfTable& from, const DbfTable& to,
                                             const std::vector<std::string>& names = {});

// Appends a record to `dst` and copies the mapped fields of `src`'s current
// record into it, raising the target driver's errors; withDeleted carries
// the deleted mark over too. False when the copy could not go on (an error
// was raised or the append failed).
bool appendCopy(WorkArea& src, WorkArea& dst, const std::vector<std::pair<int, int>>& map,
                bool withDeleted = false);

// Selects area `n` for its lifetime and restores the previous selection.
struct AreaSwitch {
  int saved;
  explicit AreaSwitch(int n) : saved(currentArea()) { selectArea(n); }
  ~AreaSwitch() { selectArea(saved); }
  AreaSwitch(const AreaSwitch&) = delete;
  AreaSwitch& operator=(const AreaSwitch&) = delete;
};

// Creates a table with `fields` (the driver's memo kind) and opens it
// exclusively in a new area under `alias` ("" = from the file name). The
// previous selection is restored; nullptr after an error was raised.
WorkArea* createAndOpen(const std::string& file, std::vector<FieldDesc> fields, const std::string& driver,
                        const std::string& alias = "");

// The driver named by an argument when it is a known one, else `fallback`.
std::string driverOr(const Value& v, const std::string& fallback);

// The value of a field written as text in a text file or a key: C as is,
// N by its digits, D as YYYYMMDD, L true for T/t/Y/y.
Value valueFromText(const FieldDesc& f, std::string_view text);

// A block for a block-or-text argument: text is compiled as a macro; nil
// (and an empty text) give nil.
Value blockArg(const Value& v);

// The script-level comparisons of two values: "==" and "<" as the language
// applies them (strings under SET EXACT for "<").
bool exactlyEqual(const Value& a, const Value& b);
bool lessThan(const Value& a, const Value& b);

// The DELIM driver's default delimiter and separator (RDDINFO reads and sets
// them; DELIMITED without WITH uses them).
std::string& delimiterDefault();
std::string& separatorDefault();

}  // namespace xb::rdd
