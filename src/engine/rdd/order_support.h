// What the order functions share: finding the order an argument names, the
// path of an index file, the order-creation road (ORDCREATE, INDEX ON,
// DBCREATEINDEX) and the errors of the index drivers.
#pragma once

#include <string>

#include "workarea.h"

namespace xb::rdd {

// Subcodes of the index drivers.
enum IndexSubCode { EDBF_OPEN_INDEX = 1003, EDBF_CREATE_INDEX = 1004, EDBF_INVALIDKEY = 1026, EDBF_NOTINDEXED = 1201 };

// The order an (order, bag) argument pair names: nil = the controlling one,
// a number, or a tag name; 0 when none.
int orderArg(WorkArea& a, const Value& order, const Value& bag);
IndexOrder* orderOf(WorkArea& a, const Value& order, const Value& bag);
// An index file name with the driver's extension, under SET DEFAULT; with
// `mustExist`, SET PATH is searched too.
std::string indexPath(WorkArea& a, const std::string& name, bool mustExist);
// Opens an index file into the area (ORDLISTADD); raises the open error.
bool addBag(WorkArea& a, const std::string& name, const Value& focusOrder);
// Creates an order from the area's pending ORDCONDSET condition; raises
// its own errors. False after a failure.
bool createOrder(WorkArea& a, const std::string& bag, const std::string& tag, const std::string& keyText,
                 Value keyBlock, const Value& unique);
// Writes changed index files of an area, raising a write error on failure.
void writeOrders(WorkArea& a);
// The key count and the 1-based position of the current record within the
// order's scopes, SET DELETED and the filter respected.
int64_t keyCount(WorkArea& a, IndexOrder& o);
int64_t keyNumber(WorkArea& a, IndexOrder& o);
// Puts the pointer on the n-th key (1-based) of those counted above.
bool keyGoto(WorkArea& a, IndexOrder& o, int64_t n);

}  // namespace xb::rdd
