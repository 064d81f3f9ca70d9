// A modal dialog opened by a script gives the engine to the script threads
// while it is open: a thread counts on, and the code Qt calls back during the
// dialog's loop (signal blocks, the test's own timer calling a script
// function, the deletion of the dialog's owner) takes the engine back.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "qtbind_support.h"

namespace {

// The script's counting thread, shared by every case: Main opens the modal
// window of `open` while Counter() runs.
const char* kScript = R"(
static s_nCount := 0
static s_lStop := .F.

function Main()
   local mtx := hb_mutexCreate(), hThread, x, oDlg, oOwner, oBtn
   hThread := hb_threadStart( @Counter(), mtx )
   hb_mutexSubscribe( mtx, 20, @x )
   $OPEN
   s_lStop := .T.
   hb_threadJoin( hThread )
   ? x, s_nCount > 0
   return nil

function ModalCount()
   return s_nCount

static function Counter( mtx )
   local a := {}
   hb_mutexNotify( mtx, "counting" )
   do while ! s_lStop
      s_nCount++
      AAdd( a, Str( s_nCount ) )
      if Len( a ) > 50
         a := {}
      endif
   enddo
   return nil

static function Try( b )
   local e
   begin sequence with {| x | Break( x ) }
      Eval( b )
   recover using e
      return e:operation + ": " + e:description
   end sequence
   return "no error"
)";

// Far more than the thread could count in the moments the GUI thread hands
// the engine over while running callbacks itself.
constexpr int64_t kAdvance = 200000;

// Polls from the event loop: once a modal window is up, reads the thread's
// count through a script call and closes the window with `close` when the
// count has gone far past its value at the first look (or at the bound).
struct Closer {
  QTimer timer;
  int64_t first = -1;
  int ticks = 0;
  bool advanced = false;
  std::function<void(QWidget*)> close;
  explicit Closer(std::function<void(QWidget*)> how) : close(std::move(how)) {
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible()) return;
      int64_t n = xb::callFunction("MODALCOUNT").asInt();
      if (first < 0) {
        first = n;
        return;
      }
      advanced = n - first >= kAdvance;
      if (advanced || ++ticks > 4000) {
        timer.stop();
        close(w);
      }
    });
    timer.start();
  }
};

class QtbindLeftoversModal : public lktest::BindingTest {};

TEST_F(QtbindLeftoversModal, ScriptThreadsRunWhileAModalWindowIsOpen) {
  struct Case {
    const char* name;
    const char* open;
    std::function<void(QWidget*)> close;
    const char* expected;
  };
  const Case cases[] = {
      {"dialog closed by a button's block",
       R"S(oDlg := QDialog()
   oBtn := QPushButton( "Done", oDlg )
   oBtn:connect( "clicked()", {|| oDlg:done( 5 ) } )
   ? oDlg:exec())S",
       [](QWidget* w) { w->findChild<QPushButton*>()->click(); }, "\n         5\ncounting .T."},
      {"message box",
       R"S(? QMessageBox():information( nil, "Title", "Text" ))S",
       [](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); },
       "\n      1024\ncounting .T."},
      {"file picker",
       R"S(? "[" + QFileDialog():getOpenFileName( nil, "Pick", ".", "*.none" ) + "]")S",
       [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }, "\n[]\ncounting .T."},
      {"owner deleted while open",
       R"S(oOwner := QWidget()
   oDlg := QDialog( oOwner )
   ? oDlg:exec()
   ? Try( {|| oDlg:show() } ), Try( {|| oOwner:show() } ))S",
       [](QWidget* w) { delete w->parentWidget(); },
       "\n         0\nSHOW: No exported method SHOW: No exported method\ncounting .T."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string text = kScript;
    text.replace(text.find("$OPEN"), 5, k.open);
    Closer closer(k.close);
    std::string out = lktest::runScript(text);
    EXPECT_TRUE(closer.advanced) << "the thread did not count while the window was open";
    EXPECT_EQ(out, k.expected);
  }
}

// A modal loop inside a block that runs during another modal loop: each
// level gives the engine up while it waits and takes it back after.
TEST_F(QtbindLeftoversModal, NestedModalLoopsFromABlock) {
  std::string text = kScript;
  text.replace(text.find("$OPEN"), 5, R"S(oDlg := QDialog()
   oBtn := QPushButton( "Inner", oDlg )
   oBtn:connect( "clicked()", {|| oDlg:done( QMessageBox():question( oDlg, "Inner", "Sure?", 0x4000 + 0x10000 ) ) } )
   ? oDlg:exec())S");
  int stage = 0;
  Closer closer([&](QWidget* w) {
    if (stage++ == 0) {
      // Opens the message box from the dialog's block; the poll starts over for it.
      QTimer::singleShot(0, [w] { w->findChild<QPushButton*>()->click(); });
      closer.first = -1;
      closer.ticks = 0;
      closer.timer.start();
      return;
    }
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box) {
      // still the dialog, the box not up yet: look again
      --stage;
      closer.timer.start();
      return;
    }
    box->button(QMessageBox::Yes)->click();
  });
  std::string out = lktest::runScript(text);
  EXPECT_EQ(stage, 2);
  EXPECT_TRUE(closer.advanced);
  EXPECT_EQ(out, "\n     16384\ncounting .T.");
}

}  // namespace
