// Screen tests: a device that keeps only its cursor, a fresh screen for each
// test, and reads of the visible screen (windows drawn) as text and
// attributes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "native_call.h"
#include "rtl/ct_screen.h"
#include "vm/api.h"

namespace ctscr {

using nativetest::call;
using xb::Value;

inline Value S(const std::string& s) { return Value::string(s); }
inline Value N(int64_t n) { return Value::integer(n); }
inline Value L(bool b) { return Value::logical(b); }
inline Value Nil() { return Value(); }

// A 25 x 80 device that moves its cursor as text is written and lets tests
// queue the keys "typed" on it.
struct QuietDevice : xb::Terminal {
  std::string typed;
  void out(std::string_view t) override {
    for (char ch : t) {
      if (ch == '\n') { ++row_; col_ = 0; }
      else if (ch != '\r') ++col_;
    }
  }
  void outStd(std::string_view) override {}
  void outErr(std::string_view) override {}
  int inkey(double) override {
    if (typed.empty()) return 0;
    int k = (unsigned char)typed[0];
    typed.erase(0, 1);
    return k;
  }
};

// Installs the device, closes all windows and clears the screen in W/N.
struct Screen {
  QuietDevice dev;
  Screen() {
    xb::setTerminal(&dev);
    call("WACLOSE");
    call("WFORMAT");
    call("SETCOLOR", {S("W/N")});
    call("COLORSELECT", {N(0)});
    call("WSETSHADOW", {N(-1)});
    call("__CLEAR");
  }
  ~Screen() {
    call("WACLOSE");
    call("WBOARD");
    call("WMODE", {L(false), L(false), L(false), L(false)});
    call("SETCOLOR", {S("")});
    xb::setTerminal(nullptr);
  }
};

// The visible characters of a screen row from col, n cells.
inline std::string visibleText(int row, int col, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back((char)xb::rtl::ct::visibleCell(row, col + i).ch);
  return s;
}
inline int visibleAttr(int row, int col) { return xb::rtl::ct::visibleCell(row, col).attr; }

inline void say(int row, int col, const std::string& text) {
  call("DEVPOS", {N(row), N(col)});
  call("DEVOUT", {S(text)});
}

}  // namespace ctscr
