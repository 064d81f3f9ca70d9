// The text of the runner's error report: description, operation, arguments
// and the callers from call-stack level 8 on. Building it never raises an
// error of its own, so a failing report cannot recurse into the handler.
#include "hostapi/hostapi.h"
#include "runner/runner.h"

namespace xb::app {

std::string reportValueText(const Value& v) {
  switch (valTypeLetter(v)) {
    case 'H': return "{ => } Len: " + std::to_string(hash(v)->pairs.size());
    case 'P': return "<pointer>";
    case 'S': return v.u.sym ? "@" + std::string(v.u.sym->name) + "()" : "@()";
    case 'T': return displayString(v);
    default: {
      Value t = displayText(v);
      return t.isString() ? t.str() : displayString(v);
    }
  }
}

static std::string field(const Value& error, const char* name) {
  Value v = send(error, name);
  if (v.isString()) return v.str();
  return reportValueText(v);
}

std::string errorReportText(const Value& error, int reportLevel) {
  const std::string& nl = eol();
  std::string out = field(error, "DESCRIPTION");
  out += nl + field(error, "OPERATION");
  Value args = send(error, "ARGS");
  if (args.isArray()) {
    out += nl + "Args:" + nl;
    const auto& items = arr(args)->items;
    for (size_t i = 0; i < items.size(); ++i) {
      std::string n = std::to_string(i + 1);
      if (n.size() < 4) n.insert(0, 4 - n.size(), ' ');
      out += "[" + n + "] = type " + std::string(1, valTypeLetter(items[i])) + ", value: " +
             reportValueText(items[i]) + nl;
    }
  }
  out += nl + nl;
  for (int level = reportLevel + 8;; ++level) {
    std::string name = procName(level);
    if (name.empty()) break;
    out += "Called from: " + procFile(level) + " => " + trimRight(name) + "( " +
           std::to_string(procLine(level)) + " )" + nl;
  }
  return out;
}

}  // namespace xb::app
