// Qt objects belong to the GUI thread: a script thread that makes or uses one
// gets a run-time error, and the GUI thread goes on using its objects.
#include "qtbind_support.h"
#include "shell/shell.h"

#include <QApplication>
#include <QWidget>

namespace {

TEST(ThreadsGui, QtCallsFromAScriptThreadAreRunTimeErrors) {
  lktest::startBinding();
  std::string out = lktest::runScript(R"(
function Main()
   local oLabel := QLabel(), x
   oLabel:setText( "main" )
   hb_threadJoin( hb_threadStart( @Try(), {|| QLabel() } ), @x )
   ? x
   hb_threadJoin( hb_threadStart( @Try(), {|| oLabel:setText( "thread" ) } ), @x )
   ? x
   hb_threadJoin( hb_threadStart( @Try(), {|| QColor( 1, 2, 3 ) } ), @x )
   ? x
   ? oLabel:text()
   return nil

function Try( b )
   local e
   begin sequence with {| x | Break( x ) }
      Eval( b )
   recover using e
      return e:operation + ": " + e:description
   end sequence
   return "no error"
)");
  EXPECT_EQ(out,
            "\nQLABEL: Qt objects can be used only from the GUI thread"
            "\nSETTEXT: Qt objects can be used only from the GUI thread"
            "\nQCOLOR: Qt objects can be used only from the GUI thread"
            "\nmain");
}

// The workbench's host functions show boxes and panes: refused the same way.
// A Qt object whose last reference ends in a thread is deleted on the GUI
// thread afterwards.
TEST(ThreadsGui, HostFunctionsAndLastReferencesStayOnTheGuiThread) {
  lktest::startBinding();
  xb::app::registerHostFunctions(false);
  std::string out = lktest::runScript(R"(
function Main()
   local x, aHold := { QLabel() }
   aHold[ 1 ]:setObjectName( "gone" )
   hb_threadJoin( hb_threadStart( @Try(), {|| MsgInfo( "x" ) } ), @x )
   ? x
   hb_threadJoin( hb_threadStart( @Drop(), aHold ) )
   ? Len( aHold )
   return nil

function Drop( a )
   ASize( a, 0 )
   return nil

function Try( b )
   local e
   begin sequence with {| x | Break( x ) }
      Eval( b )
   recover using e
      return e:operation + ": " + e:description
   end sequence
   return "no error"
)");
  EXPECT_EQ(out, "\nMSGINFO: Qt objects can be used only from the GUI thread\n         0");
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : QApplication::allWidgets())
    EXPECT_NE(w->objectName(), QString("gone"));
}

}  // namespace
