// The report and label library: REPORT FORM (HBREPORTFORM, __REPORTFORM) and
// LABEL FORM (HBLABELFORM, __LABELFORM) print the classic .frm and .lbl form
// files over the current work area. Both are written in the engine's own
// language and compiled together, on first use, as one script library; each
// part of its text lives in the file of its concept and the library file joins
// them behind the helpers they share (finding and reading a form file, its
// errors, and sending lines to the console, the printer or a text file).
#pragma once

namespace xb::rtl {

// Program text of the report part (form_report.cpp).
const char* formReportSource();
// Program text of the label part (form_label.cpp).
const char* formLabelSource();

}  // namespace xb::rtl
