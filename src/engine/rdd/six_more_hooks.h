// What the table-extension code (password, trigger, .ini, read-only-exclusive
// lock) needs to hear from the work areas: a table about to open, just
// opened, about to close and closed. workarea.cpp calls these.
#pragma once

#include <string>

namespace xb::rdd {

struct WorkArea;

// The choices of a USE that the table's .ini may change.
struct OpenRequest {
  std::string path;
  std::string alias;
  bool shared = false;
  bool readOnly = false;
  std::string trigger;   // a trigger function to install, "" for none
};

// Before the file opens (the area's number and driver are set): applies the
// .ini and chooses the trigger; false when the trigger refuses the open.
bool sixBeforeOpen(WorkArea& a, OpenRequest& r);
// After a successful open: the pending password, the trigger's PostUse.
void sixAfterOpen(WorkArea& a);
// Before a close: false when the trigger refuses it.
bool sixBeforeClose(WorkArea& a);
// After the table closed (the area's number is still valid).
void sixAfterClose(WorkArea& a);

// Installs the trigger function `name` on an open area ("" or an unknown
// function: none).
void sixInstallTrigger(WorkArea& a, const std::string& name);
// While every area closes (end of a run), triggers are told but cannot refuse.
void sixClosingAll(bool on);
// Reads the .ini of the table that opens into `a` (six_more_ini.cpp).
void sixIniOnOpen(WorkArea& a, OpenRequest& r);
// Drops what the .ini of a closed area's table said.
void sixIniForget(int area);

// The password that SX_SETPASS left for the next open with a driver ("" for
// none); taking it clears it.
std::string takePendingPassword(const std::string& rdd);

}  // namespace xb::rdd
