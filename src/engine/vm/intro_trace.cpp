// Trace messages of scripts (HB_TRACE*): a line is written when tracing is
// on and its level is at most the trace level. Lines go to standard error,
// or to the file named by HB_TRACEFILE (created, or appended to in mode "a").
// Levels: 0 always, 1 fatal, 2 error, 3 warning, 4 info, 5 debug.
// HB_TR_LEVEL and HB_TR_OUTPUT in the environment set the level and file.
// A line reads "FILE:LINE:PROC() HB_TR_LEVEL message".
#include <cstdio>
#include <cstdlib>

#include "intro.h"
#include "vm_internal.h"

namespace xb {

namespace {

struct TraceState {
  bool enabled = true;
  int level = 3;              // up to warnings unless HB_TR_LEVEL says otherwise
  int logLevel = 4;           // the level HB_TRACELOG writes at
  bool flush = false;
  bool sysOut = false;        // also to standard output
  std::string mode = "w";
  std::string fileName;
  FILE* file = nullptr;
};
TraceState& st() {
  static TraceState* t = [] {
    auto* s = new TraceState();
    static const char* const kLevels[] = {"ALWAYS", "FATAL", "ERROR", "WARNING", "INFO", "DEBUG"};
    if (const char* e = std::getenv("HB_TR_LEVEL")) {
      std::string v = upperName(e);
      for (int i = 0; i < 6; ++i)
        if (v == kLevels[i] || v == std::string("HB_TR_") + kLevels[i] || v == std::to_string(i)) s->level = i;
    }
    if (const char* f = std::getenv("HB_TR_OUTPUT"); f && *f) {
      s->file = std::fopen(f, "wb");
      if (s->file) s->fileName = f;
    }
    return s;
  }();
  return *t;
}

const char* levelName(int l) {
  static const char* const kNames[] = {"HB_TR_ALWAYS", "HB_TR_FATAL", "HB_TR_ERROR",
                                       "HB_TR_WARNING", "HB_TR_INFO", "HB_TR_DEBUG"};
  return l >= 0 && l <= 5 ? kNames[l] : "HB_TR_LAST";
}

std::string joinArgs(Ctx& c, int from) {
  std::string s;
  for (int i = from; i <= c.argc(); ++i) {
    if (i > from) s.push_back(' ');
    s += c.arg(i).isString() ? c.arg(i).str() : displayString(c.arg(i));
  }
  return s;
}

int levelArg(const Value& v, int def) {
  if (!v.isNumber()) return def;
  int64_t n = v.asInt();
  return n < 0 ? 0 : n > 5 ? 5 : (int)n;
}

void writeLine(int level, const std::string& where, const std::string& text) {
  TraceState& t = st();
  if (!t.enabled || level > t.level) return;
  std::string line = where + " " + levelName(level) + " " + text + "\n";
  FILE* out = t.file ? t.file : stderr;
  std::fwrite(line.data(), 1, line.size(), out);
  if (t.flush || !t.file) std::fflush(out);
  if (t.sysOut) terminal().outStd(line);
}

std::string caller() {
  return procFile(1) + ":" + std::to_string(procLine(1)) + ":" + procName(1) + "()";
}

void fTraceState(Ctx& c) {
  bool old = st().enabled;
  if (c.arg(1).isLogical()) st().enabled = c.arg(1).u.l;
  c.ret(Value::logical(old));
}
void fTraceLevel(Ctx& c) {
  int old = st().level;
  if (c.arg(1).isNumber()) st().level = levelArg(c.arg(1), old);
  c.ret(Value::integer(old));
}
void fTraceLogLevel(Ctx& c) {
  int old = st().logLevel;
  if (c.arg(1).isNumber()) st().logLevel = levelArg(c.arg(1), old);
  c.ret(Value::integer(old));
}
void fTraceFlush(Ctx& c) {
  bool old = st().flush;
  if (c.arg(1).isLogical()) st().flush = c.arg(1).u.l;
  if (st().file) std::fflush(st().file);
  c.ret(Value::logical(old));
}
void fTraceSysOut(Ctx& c) {
  bool old = st().sysOut;
  if (c.arg(1).isLogical()) st().sysOut = c.arg(1).u.l;
  c.ret(Value::logical(old));
}
void fTraceMode(Ctx& c) {
  std::string old = st().mode;
  if (c.arg(1).isString() && (c.arg(1).str() == "a" || c.arg(1).str() == "w")) st().mode = c.arg(1).str();
  c.ret(Value::string(old));
}
// HB_TRACEFILE( [cFile] ): the previous file name; "" goes back to stderr.
void fTraceFile(Ctx& c) {
  TraceState& t = st();
  std::string old = t.fileName;
  if (c.arg(1).isString()) {
    if (t.file) std::fclose(t.file);
    t.file = nullptr;
    t.fileName = c.arg(1).str();
    if (!t.fileName.empty()) t.file = std::fopen(t.fileName.c_str(), t.mode == "a" ? "ab" : "wb");
    if (!t.file) t.fileName.clear();
  }
  c.ret(Value::string(old));
}
void fTraceLog(Ctx& c) { writeLine(st().logLevel, caller(), joinArgs(c, 1)); }
void fTraceLogAt(Ctx& c) { writeLine(levelArg(c.arg(1), st().logLevel), caller(), joinArgs(c, 2)); }
void fTraceString(Ctx& c) { writeLine(st().logLevel, caller(), joinArgs(c, 1)); }

const FuncDef kTraceFns[] = {
    {"HB_TRACESTATE", fTraceState},     {"HB_TRACELEVEL", fTraceLevel}, {"HB_TRACELOGLEVEL", fTraceLogLevel},
    {"HB_TRACEFLUSH", fTraceFlush},     {"HB_TRACESYSOUT", fTraceSysOut}, {"HB_TRACEMODE", fTraceMode},
    {"HB_TRACEFILE", fTraceFile},       {"HB_TRACELOG", fTraceLog},     {"HB_TRACELOGAT", fTraceLogAt},
    {"HB_TRACESTRING", fTraceString},
};

}  // namespace

void traceWrite(int level, const std::string& text) { writeLine(level, caller(), text); }

XB_REGISTER("", kTraceFns);

}  // namespace xb
