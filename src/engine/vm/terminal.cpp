// The terminal device in force: a plain stdout/stderr writer by default.
#include <cstdio>

#include "api.h"

namespace xb {

namespace {
class PlainTerminal : public Terminal {
 public:
  // out and outStd both go to stdout.
  void out(std::string_view t) override { std::fwrite(t.data(), 1, t.size(), stdout); }
  void outStd(std::string_view t) override { std::fwrite(t.data(), 1, t.size(), stdout); }
  void outErr(std::string_view t) override {
    // Buffered stdout text is flushed first so it appears before the error text on stderr.
    std::fflush(stdout);
    std::fwrite(t.data(), 1, t.size(), stderr);
  }
};
// Stays null until setTerminal installs a device.
Terminal*& current() {
  static Terminal* t = nullptr;
  return t;
}
Terminal*& layer() {
  static Terminal* t = nullptr;
  return t;
}
}  // namespace

// Falls back to the static plain writer when no device is installed.
Terminal& terminalDevice() {
  static PlainTerminal plain;
  Terminal* t = current();
  return t ? *t : plain;
}

Terminal& terminal() {
  Terminal* l = layer();
  // An installed layer takes precedence over the device, and setting it back to null restores the
  // device.
  return l ? *l : terminalDevice();
}

void setTerminalLayer(Terminal* l) { layer() = l; }

void setTerminal(Terminal* t) { current() = t; }

}  // namespace xb
