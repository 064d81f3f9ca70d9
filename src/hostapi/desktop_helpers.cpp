// NRGB, WNDSETCOLOR, SCREENWIDTH, SCREENHEIGHT, SYSREFRESH, WNDMAIN and the
// standard folders: colours and what the desktop offers.
#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>

#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"
#include "shell/module_state.h"

namespace xb::app {

// Red goes in the low byte and blue in the high one: (1, 2, 3) gives 3*65536 + 2*256 + 1 = 197121.
int64_t packedColour(int r, int g, int b) { return (int64_t)b * 65536 + (int64_t)g * 256 + r; }

void windowSetColour(QWidget* w, double colour) {
  // Undoes packedColour: 197121 / 65536 truncates to blue 3, then 770 - 768 gives green 2, and
  // 197121 - 196608 - 512 gives red 1. Each part is clamped to 0..255.
  double blue = (double)(int64_t)(colour / 65536);
  double green = (double)(int64_t)(colour / 256) - 256 * blue;
  double red = colour - 65536 * blue - 256 * green;
  auto part = [](double v) { return std::clamp((int)v, 0, 255); };
  // A fresh palette with only Window set replaces the widget's whole palette.
  QPalette palette;
  palette.setColor(QPalette::All, QPalette::Window, QColor(part(red), part(green), part(blue)));
  w->setPalette(palette);
}

// The available geometry of the primary screen.
int screenWidth() { return QGuiApplication::primaryScreen()->availableGeometry().width(); }
int screenHeight() { return QGuiApplication::primaryScreen()->availableGeometry().height(); }

void NRGB(Ctx& c) {
  // Engine arithmetic, blue*65536 + green*256 + red, so a non-number raises that operator's error.
  // The function returns as soon as a break is pending.
  Value blue = arithmetic(c.arg(3), number(65536), '*');
  if (pending()) return;
  Value green = arithmetic(c.arg(2), number(256), '*');
  if (pending()) return;
  Value sum = arithmetic(blue, green, '+');
  if (pending()) return;
  c.ret(arithmetic(sum, c.arg(1), '+'));
}

void WNDSETCOLOR(Ctx& c) {
  c.ret(Value());
  QWidget* w = qt::cast<QWidget>(c.arg(1));
  // A non-widget receiver or a non-numeric colour gets setPalette through the engine, which
  // refuses it.
  if (!w || !c.arg(2).isNumber()) {
    // Let the engine refuse it as the script's own call would be refused.
    send(c.arg(1), "setPalette", {c.arg(2)});
    return;
  }
  windowSetColour(w, c.arg(2).asDouble());
}

void SCREENWIDTH(Ctx& c) { c.ret(number(screenWidth())); }
void SCREENHEIGHT(Ctx& c) { c.ret(number(screenHeight())); }

void SYSREFRESH(Ctx& c) {
  QApplication::processEvents();
  c.ret(Value());
}

void WNDMAIN(Ctx& c) { c.ret(state().oWndMain); }

static Value firstLocation(QStandardPaths::StandardLocation where) {
  // Only the first standard location is used; value(0) on an empty list gives an empty text.
  return text(qt::fromQString(QStandardPaths::standardLocations(where).value(0)));
}
void PICTURESPATH(Ctx& c) { c.ret(firstLocation(QStandardPaths::PicturesLocation)); }
void DATALOCATION(Ctx& c) { c.ret(firstLocation(QStandardPaths::DataLocation)); }
void DOWNLOADLOCATION(Ctx& c) { c.ret(firstLocation(QStandardPaths::DownloadLocation)); }

}  // namespace xb::app
