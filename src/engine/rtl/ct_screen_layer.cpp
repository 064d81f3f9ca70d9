// The screen layer of ct_screen.h: cells kept for every position, output
// routed into the selected window, and the visible screen composed of
// window 0 and the windows above it.
#include <algorithm>
#include <climits>
#include <chrono>
#include <thread>

#include "rtl/ct_screen.h"
#include "rtl/set_state.h"

namespace xb::rtl::ct {
namespace {

// Shorthand for the device beneath this layer. Every output, cursor move and key read that the
// layer does not keep for itself is passed on to it.
Terminal& dev() { return terminalDevice(); }

// Writes text into a window's formatted area from (r, c), as a console does:
// line ends move down and scroll at the bottom, text past the right edge is
// clipped.
void writeText(Window& w, int& r, int& c, std::string_view text, int attr) {
  // The formatted area is the window less its four frame margins. For example, a window 10 rows
  // high with fTop and fBottom of 1 gives 8 rows.
  int rows = w.height() - w.fTop - w.fBottom, cols = w.width() - w.fLeft - w.fRight;
  for (char ch : text) {
    if (ch == '\n') {
      c = 0;
      // At the bottom row a line end scrolls the area up one line in attr and keeps r on the last
      // row. scrollRegion acts on the selected window, and out() passes that window as w in both
      // of its branches.
      if (++r >= rows) {
        if (rows > 0) scrollRegion(0, 0, rows - 1, cols - 1, 1, attr);
        r = rows - 1;
      }
    } else if (ch == '\r') {
      c = 0;
    } else if (ch == '\b') {
      if (c > 0) --c;
    } else if (ch == '\a') {
    } else {
      // Only cells inside the area are written, shifted by the frame margins. The column still
      // advances, so later text on the line is clipped rather than wrapped.
      if (r >= 0 && r < rows && c >= 0 && c < cols) w.at(r + w.fTop, c + w.fLeft) = Cell{(unsigned char)ch, (unsigned char)attr};
      if (c < INT_MAX) ++c;   // a cursor far off the screen stays there
    }
  }
}

// The layer set in front of the device. It copies each output into the cells of the selected
// window, so that screens can be composed and read back, and then passes the text on to the
// device.
class ScreenLayer : public Terminal {
 public:
  void out(std::string_view text) override {
    initWindows();
    Window& w = selectedWindow();
    // Window 0 follows the device's own cursor, converted into area coordinates. The row is held
    // to the last row of the area. Any other window keeps its own row and col, which writeText
    // advances by reference.
    if (w.handle == 0) {
      int rows = w.height() - w.fTop - w.fBottom;
      int r = std::min(dev().row() - w.fTop, rows - 1), c = dev().col() - w.fLeft;
      writeText(w, r, c, text, outputAttr());
    } else {
      writeText(w, w.row, w.col, text, outputAttr());
    }
    // The device receives the text whatever window is selected.
    dev().out(text);
  }
  void outStd(std::string_view text) override { dev().outStd(text); }
  void outErr(std::string_view text) override { dev().outErr(text); }
  void setPos(int row, int col) override {
    initWindows();
    Window& w = selectedWindow();
    // For window 0 the device cursor moves, offset by the margins. Other windows only store the
    // position, and their next out() starts there.
    if (w.handle == 0) dev().setPos(row + w.fTop, col + w.fLeft);
    else { w.row = row; w.col = col; }
  }
  int row() const override {
    Window& w = selectedWindow();
    return w.handle == 0 ? dev().row() - w.fTop : w.row;
  }
  int col() const override {
    Window& w = selectedWindow();
    return w.handle == 0 ? dev().col() - w.fLeft : w.col;
  }
  int maxRow() const override {
    // Until initWindows has run this reports the device's size. After that it reports the last row
    // of the selected window's formatted area.
    if (!windows().initialised) return dev().maxRow();
    Window& w = selectedWindow();
    return w.height() - w.fTop - w.fBottom - 1;
  }
  int maxCol() const override {
    if (!windows().initialised) return dev().maxCol();
    Window& w = selectedWindow();
    return w.width() - w.fLeft - w.fRight - 1;
  }
  // Keys armed by KEYSEC/KEYTIME are checked here, when a key is read: a
  // wait ends when one falls due.
  int inkey(double seconds) override {
    refreshClock();
    for (;;) {
      if (int k = dueTimedKey()) return k;
      double wait = secondsToTimedKey();
      // The loop ends when no timed key is armed, which is a negative wait, or when the caller's
      // timeout comes before the next timed key. A timeout of 0 never ends it this way, so the
      // loop then waits only for a key or a timed key.
      if (wait < 0 || (seconds != 0 && seconds < wait)) break;
      auto start = std::chrono::steady_clock::now();
      int key = dev().inkey(wait > 0 ? wait : -1);
      if (key) {
        keyPressed();
        windows().lastKey = key;
        return translateKey(key);
      }
      // The remaining timeout shrinks by the time the device actually waited. For example, 2.0
      // seconds less 0.5 leaves 1.5. The floor of 1 ms keeps it from reaching 0, which would
      // change it into "no timeout" in the test above.
      if (seconds > 0) seconds = std::max(1e-3, seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      // A device that does not wait: wait here, a little at a time.
      if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1)) {
        // The scoped EngineUnlocked object lasts only as long as the short sleep.
        EngineUnlocked free;
        // Sleeps between 1 and 10 ms. A wait of 0.004 s sleeps 4 ms, and a wait of 2 s sleeps 10
        // ms before the loop checks the timed keys again.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp((int)(wait * 1000), 1, 10)));
      }
    }
    // No timed key can fall due within the caller's timeout, so the device is read once with that
    // timeout. Any key goes through the same bookkeeping as the key read inside the loop.
    int key = dev().inkey(seconds);
    if (key) {
      keyPressed();
      windows().lastKey = key;
      key = translateKey(key);
    }
    return key;
  }
  int alert(const std::string& text, const std::vector<std::string>& options) override {
    return dev().alert(text, options);
  }
  void clear() override {
    initWindows();
    Window& w = selectedWindow();
    // Fills the selected window's formatted area with spaces in the output colour. Window 0 also
    // clears the device. Other windows only move their cursor home.
    fillRegion(0, 0, surfaceRows() - 1, surfaceCols() - 1, Cell{' ', (unsigned char)outputAttr()});
    if (w.handle == 0) dev().clear();
    else w.row = w.col = 0;
  }
};

// Never destroyed: output may still come while the program's statics go.
ScreenLayer& layer() {
  // Allocated on the heap and never deleted, so the pointer handed to setTerminalLayer stays valid
  // to the end.
  static ScreenLayer* l = new ScreenLayer;
  return *l;
}

// Installed when the library loads, so every output is kept from the start.
struct Install {
  Install() { setTerminalLayer(&layer()); }
} install;

// Element 0, window 0, always stays first. The sort is stable, so among windows of one level the
// later one in the vector stays later, and visibleCell draws later windows on top.
void sortByLevel(WindowSystem& ws) {
  std::stable_sort(ws.windows.begin() + 1, ws.windows.end(),
                   [](const Window& a, const Window& b) { return a.level < b.level; });
}

}  // namespace

WindowSystem& windows() {
  // Never freed, like the layer, because output may reach it late in the program's shutdown.
  static WindowSystem* ws = new WindowSystem;
  return *ws;
}

void initWindows() {
  WindowSystem& ws = windows();
  // Window 0 is created with bottom and right at -1, which marks it as not yet sized. The code
  // below sizes it.
  if (ws.windows.empty()) {
    ws.windows.emplace_back();
    ws.windows[0].bottom = -1;
    ws.windows[0].right = -1;
  }
  ws.initialised = true;
  Window& w0 = ws.windows[0];
  // Device sizes below 1 are raised to 1, so the cell grid is never empty.
  int rows = dev().maxRow() + 1, cols = dev().maxCol() + 1;
  if (rows < 1) rows = 1;
  if (cols < 1) cols = 1;
  // When the device size has not changed the call returns here. This is why so many entry points
  // can call it freely.
  if (w0.height() == rows && w0.width() == cols) return;
  // On a resize the overlapping corner is copied into the new grid, and the rest starts as default
  // cells. Going from 25x80 to 30x100 keeps all of the old 25x80 content.
  std::vector<Cell> cells((size_t)rows * (size_t)cols);
  for (int r = 0; r < std::min(rows, w0.height()); ++r)
    for (int c = 0; c < std::min(cols, w0.width()); ++c) cells[(size_t)r * (size_t)cols + (size_t)c] = w0.at(r, c);
  w0.bottom = rows - 1;
  w0.right = cols - 1;
  w0.cells = std::move(cells);
}

Window* findWindow(int handle) {
  for (Window& w : windows().windows)
    if (w.handle == handle) return &w;
  return nullptr;
}

// Falls back to window 0 when the selected handle is no longer found.
Window& selectedWindow() {
  WindowSystem& ws = windows();
  if (ws.windows.empty()) initWindows();
  Window* w = findWindow(ws.selected);
  return w ? *w : ws.windows[0];
}

int standardAttr() { return colorAttr(0); }

namespace {
int selectedColor = 0;
}
// A negative index selects colour 0.
void selectColor(int index) { selectedColor = index < 0 ? 0 : index; }
int outputAttr() { return colorAttr(selectedColor); }

// The attribute for the index-th comma-separated colour of SET COLOR. The last result is cached
// and reused while both the index and the colour text stay the same.
int colorAttr(int index) {
  static std::string lastText;
  static int lastIndex = -1, lastAttr = 7;
  Value v = setGet(kSetColor);
  const std::string& text = v.str();
  if (index == lastIndex && text == lastText) return lastAttr;
  size_t p = 0;
  // Skips index commas. For "W/N,N/W" and index 1, p ends just past the first comma and the part
  // is "N/W". For index 3, p becomes npos and the part stays empty.
  for (int i = 0; i < index && p != std::string::npos; ++i) {
    p = text.find(',', p);
    if (p != std::string::npos) ++p;
  }
  std::string part;
  if (p != std::string::npos) {
    size_t e = text.find(',', p);
    part = text.substr(p, e == std::string::npos ? std::string::npos : e - p);
  }
  // A missing or empty colour takes the standard pair's defaults.
  int attr = part.find_first_not_of(' ') == std::string::npos ? (index == 1 ? 0x70 : 7) : colorTextToAttr(part);
  lastText = text;
  lastIndex = index;
  lastAttr = attr;
  return attr;
}

// The size of the selected window's formatted area, through the layer, or the device's size before
// windows are initialised.
int surfaceRows() { return layer().maxRow() + 1; }
int surfaceCols() { return layer().maxCol() + 1; }

Cell cellAt(int row, int col) {
  initWindows();
  Window& w = selectedWindow();
  // Coordinates count from the formatted area's corner. Outside it the result is a default Cell.
  if (row < 0 || col < 0 || row >= surfaceRows() || col >= surfaceCols()) return Cell{};
  return w.at(row + w.fTop, col + w.fLeft);
}

void setCell(int row, int col, Cell cell) {
  initWindows();
  Window& w = selectedWindow();
  if (row < 0 || col < 0 || row >= surfaceRows() || col >= surfaceCols()) return;
  w.at(row + w.fTop, col + w.fLeft) = cell;
}

void putText(int row, int col, const std::string& text, int attr) {
  // Each character goes through setCell, so characters past the right edge are silently dropped.
  for (size_t i = 0; i < text.size(); ++i) setCell(row, col + (int)i, Cell{(unsigned char)text[i], (unsigned char)attr});
}

// The selected window's formatted area clipped to a region: false when
// nothing of it is left. Coordinates come back as cells of the window.
static bool clipToSurface(Window& w, int& top, int& left, int& bottom, int& right) {
  // The region is clipped to the formatted area first and then shifted by the margins into the
  // window's cell grid.
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, surfaceRows() - 1);
  right = std::min(right, surfaceCols() - 1);
  if (bottom < top || right < left) return false;
  top += w.fTop;
  bottom += w.fTop;
  left += w.fLeft;
  right += w.fLeft;
  return true;
}

void fillRegion(int top, int left, int bottom, int right, Cell cell) {
  initWindows();
  Window& w = selectedWindow();
  if (!clipToSurface(w, top, left, bottom, right)) return;
  for (int r = top; r <= bottom; ++r) std::fill(&w.at(r, left), &w.at(r, right) + 1, cell);
}

void scrollRegion(int top, int left, int bottom, int right, int n, int attr) {
  initWindows();
  Window& w = selectedWindow();
  if (!clipToSurface(w, top, left, bottom, right)) return;
  int h = bottom - top + 1;
  Cell blank{' ', (unsigned char)attr};
  size_t width = (size_t)(right - left + 1);
  // A shift of the region's height or more is cut to exactly the height, so the whole region is
  // blanked and no row is copied.
  if (n >= h || -n >= h) n = n > 0 ? h : -h;
  if (n > 0) {
    // For n > 0 the text moves up. With a height of 5 and n of 2, the top three rows take rows
    // 2..4, and the last two rows are blanked. For n < 0 the same is done downward.
    for (int r = top; r + n <= bottom; ++r) std::copy_n(&w.at(r + n, left), width, &w.at(r, left));
    for (int r = std::max(top, bottom - n + 1); r <= bottom; ++r) std::fill_n(&w.at(r, left), width, blank);
  } else if (n < 0) {
    for (int r = bottom; r + n >= top; --r) std::copy_n(&w.at(r + n, left), width, &w.at(r, left));
    for (int r = top; r <= std::min(bottom, top - n - 1); ++r) std::fill_n(&w.at(r, left), width, blank);
  }
}

int screenRows() {
  initWindows();
  // The full size of window 0, which is the device size without margins, unlike surfaceRows.
  return windows().windows[0].height();
}
int screenCols() {
  initWindows();
  return windows().windows[0].width();
}

Cell visibleCell(int row, int col) {
  initWindows();
  WindowSystem& ws = windows();
  Window& w0 = ws.windows[0];
  if (row < 0 || col < 0 || row >= w0.height() || col >= w0.width()) return Cell{};
  Cell cell = w0.at(row, col);
  // Starts from window 0. Each window that is not hidden then overrides in vector order, so the
  // last one wins.
  for (size_t i = 1; i < ws.windows.size(); ++i) {
    Window& w = ws.windows[i];
    if (w.hidden) continue;
    if (row >= w.top && row <= w.bottom && col >= w.left && col <= w.right) {
      cell = w.at(row - w.top, col - w.left);
    } else if (w.shadow >= 0) {
      // The shadow is two columns right of the window, from one row below its top to one row below
      // its bottom, plus the row below it from left+2 to right+2. Only the attribute changes. For
      // top 1, left 1, bottom 3, right 10 it covers columns 11-12 on rows 2-4 and row 4 on columns
      // 3-12.
      bool right = col > w.right && col <= w.right + 2 && row > w.top && row <= w.bottom + 1;
      bool below = row == w.bottom + 1 && col >= w.left + 2 && col <= w.right + 2;
      if (right || below) cell.attr = (unsigned char)w.shadow;
    }
  }
  return cell;
}

void captureBeneath(Window& w) {
  for (int r = 0; r < w.height(); ++r)
    for (int c = 0; c < w.width(); ++c) w.at(r, c) = visibleCell(w.top + r, w.left + c);
}

namespace {
// Keeps the colour and cursor settings of the window being left.
void saveSelected() {
  Window& cur = selectedWindow();
  cur.color = setGet(kSetColor).str();
  cur.cursor = (int)setGet(kSetCursor).asInt();
  if (cur.handle == 0) {
    // Window 0 has no cursor of its own while selected, so the device cursor is stored here.
    cur.row = dev().row();
    cur.col = dev().col();
  }
}
void restoreSelected() {
  Window& w = selectedWindow();
  if (!w.color.empty()) setPut(kSetColor, Value::string(w.color));
  setPut(kSetCursor, Value::integer(w.cursor));
  // The device saw the other windows' text go by; window 0's cursor is where
  // it was left.
  if (w.handle == 0) dev().setPos(w.row, w.col);
}
}  // namespace

int openWindow(int top, int left, int bottom, int right, bool clear, int attr) {
  initWindows();
  WindowSystem& ws = windows();
  saveSelected();
  // The new handle is the smallest free number from 1, so closed handles are reused.
  int handle = 1;
  while (findWindow(handle)) ++handle;
  Window w;
  w.handle = handle;
  w.top = top;
  w.left = left;
  w.bottom = bottom;
  w.right = right;
  w.shadow = ws.shadowAttr;
  // Cells start as spaces in attr. Unless clear is set, they are then overwritten with the screen
  // content below.
  w.cells.resize((size_t)w.height() * (size_t)w.width(), Cell{' ', (unsigned char)attr});
  w.color = setGet(kSetColor).str();
  w.cursor = (int)setGet(kSetCursor).asInt();
  if (!clear) captureBeneath(w);
  ws.windows.push_back(std::move(w));
  // The new window is sorted into place by its level and becomes the selected one.
  sortByLevel(ws);
  ws.selected = handle;
  return handle;
}

int closeWindow(int handle) {
  WindowSystem& ws = windows();
  // Handle 0, window 0, cannot be closed. The call only reports the current selection.
  if (handle <= 0) return ws.selected;
  for (size_t i = 1; i < ws.windows.size(); ++i) {
    if (ws.windows[i].handle != handle) continue;
    bool wasSelected = ws.selected == handle;
    ws.windows.erase(ws.windows.begin() + (long)i);
    if (wasSelected) {
      ws.selected = 0;
      // When the closed window was selected, the last window in the list that is not hidden takes
      // over, or window 0 when none is left. Its saved colour and cursor are then restored.
      for (size_t j = ws.windows.size(); j-- > 1;)
        if (!ws.windows[j].hidden) {
          ws.selected = ws.windows[j].handle;
          break;
        }
      restoreSelected();
    }
    break;
  }
  // An unknown handle changes nothing and returns the current selection.
  return ws.selected;
}

void selectWindow(int handle) {
  WindowSystem& ws = windows();
  Window* w = findWindow(handle);
  if (!w) return;
  if (handle != ws.selected) {
    saveSelected();
    ws.selected = handle;
    restoreSelected();
  }
  if (handle == 0) return;
  // To the top of its level.
  for (size_t i = 1; i < ws.windows.size(); ++i)
    if (ws.windows[i].handle == handle) {
      // The window is moved to the end before the stable sort, so it lands above the others of its
      // level.
      Window moved = std::move(ws.windows[i]);
      ws.windows.erase(ws.windows.begin() + (long)i);
      ws.windows.push_back(std::move(moved));
      break;
    }
  sortByLevel(ws);
}

void moveWindow(Window& w, int top, int left) {
  // The size is kept: bottom and right follow the new top-left corner.
  int h = w.height(), wd = w.width();
  w.top = top;
  w.left = left;
  w.bottom = top + h - 1;
  w.right = left + wd - 1;
}

}  // namespace xb::rtl::ct
