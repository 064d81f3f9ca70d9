// The work areas as the virtual machine sees them: fields as variables,
// alias->field and (alias)->( expression ). The DBF driver behind it lives in
// rdd/ too; scripts reach the rest through the runtime functions it registers.
#pragma once

#include <string>
#include <string_view>

#include "../vm/value.h"

namespace xb::rdd {

int currentArea();                       // 1-based number of the selected area
void selectArea(int area);
// Area number of an alias (case-insensitive) or of "M"... ; 0 when unknown.
int areaOfAlias(std::string_view alias);
// Field of a work area (0 = current) by name; false when the area is not in
// use or has no such field (the caller then tries memvars or raises).
bool fieldGet(int area, std::string_view upperName, Value& out);
bool fieldPut(int area, std::string_view upperName, const Value& v);
// Closes every work area (engine shutdown, end of a run).
void closeAll();

}  // namespace xb::rdd
