// Script objects of Qt objects: construction with and without parents, class
// names and handles, identity of objects that Qt hands back (with their added
// data), lifetime, and use after the Qt object is gone.
#include <QDialog>
#include <QLabel>
#include <QPointer>

#include "qt/qtbind_support.h"
#include "vm/classes.h"

using lktest::runScript;

class QtBindObjects : public lktest::BindingTest {};

TEST_F(QtBindObjects, ConstructionWithAndWithoutParent) {
  // ClassName answers in capitals. QLabel( oDlg ) takes the dialog as parent and has empty text. A
  // label made with only a string has no parent, and neither does the dialog.
  EXPECT_EQ(runScript(R"prg(
function Main()
   local oDlg := QDialog(), oLbl, oFree
   oLbl := QLabel( "Hi", oDlg )
   oFree := QLabel( "Alone" )
   ? oDlg:ClassName(), oLbl:ClassName(), oLbl:text(), oLbl:parent() == oDlg
   ? oFree:text(), oFree:parent() == nil, oDlg:parent() == nil
   ? QLabel( oDlg ):parent() == oDlg, QLabel( oDlg ):text() == ""
   ? QsciScintilla():ClassName(), QAction( oDlg ):ClassName()
return nil
)prg"),
            "\nQDIALOG QLABEL Hi .T."
            "\nAlone .T. .T."
            "\n.T. .T."
            "\nQSCISCINTILLA QACTION");
}

TEST_F(QtBindObjects, ClassHandleIsTheSameForEveryObject) {
  // ClassH is the same for every object of a class, with or without a parent, and differs between
  // classes. QApplication() yields the same object on each call.
  EXPECT_EQ(runScript(R"prg(
function Main()
   local o := QDialog()
   ? QDialog():ClassH() == QDialog( o ):ClassH(), QDialog():ClassH() == QLabel():ClassH()
   ? QApplication() == QApplication(), QApplication():ClassName()
return nil
)prg"),
            "\n.T. .F.\n.T. QAPPLICATION");
  // classHandle gives 0 for a class name the binding does not know.
  EXPECT_NE(xb::qt::classHandle("QDialog"), 0);
  EXPECT_EQ(xb::qt::classHandle("QNoSuchClass"), 0);
}

TEST_F(QtBindObjects, ObjectsHandedBackKeepTheirAddedData) {
  // __ClsAddMsg adds a cTag variable to the QTextEdit class handle. After oPage := nil the script
  // holds no reference of its own, yet widget( 0 ) hands back the object with its tag kept.
  // widget( 0 ) and currentWidget() give one object, and an index past the end gives nil.
  EXPECT_EQ(runScript(R"prg(
function Main()
   local oTabs := QTabWidget(), oPage, nH
   nH := QTextEdit():ClassH()
   __ClsAddMsg( nH, "cTag", __Cls_IncData( nH ), 33, NIL, NIL )
   oPage := QTextEdit()
   oPage:cTag := "page one"
   oTabs:addTab( oPage, "One" )
   oPage := nil
   ? oTabs:widget( 0 ):cTag, oTabs:widget( 0 ) == oTabs:currentWidget()
   ? oTabs:widget( 0 ):ClassName(), oTabs:widget( 5 ) == nil
   ? oTabs:tabBar():ClassName(), oTabs:tabBar() == oTabs:tabBar()
   oTabs:addTab( QLabel( "two" ), "Two" )
   oTabs:setCurrentWidget( oTabs:widget( 1 ) )
   ? oTabs:currentIndex(), oTabs:currentWidget():text(), oTabs:widget( 0 ):cTag
return nil
)prg"),
            "\npage one .T.\nQTEXTEDIT .T.\nQWIDGET .T.\n         1 two page one");
}

TEST_F(QtBindObjects, WrappingFromCppGivesOneObject) {
  QDialog dlg;
  auto* lbl = new QLabel("x", &dlg);
  // Wrapping one pointer twice yields the same script object. cast returns nullptr when the object
  // is not of the requested class, and objectOf gives nullptr for a value that is not an object.
  xb::Value a = xb::qt::wrap(lbl), b = xb::qt::wrap(lbl);
  EXPECT_TRUE(a.sameObj(b));
  EXPECT_EQ(xb::qt::objectOf(a), lbl);
  EXPECT_EQ(xb::qt::cast<QLabel>(a), lbl);
  EXPECT_EQ(xb::qt::cast<QDialog>(a), nullptr);
  EXPECT_EQ(xb::classOf(a), xb::qt::classHandle("QLabel"));
  EXPECT_TRUE(xb::qt::wrap(nullptr).isNil());
  EXPECT_EQ(xb::qt::objectOf(xb::Value::integer(3)), nullptr);
}

// Once the Qt object is gone, each call answers with genCode 13 and subCode 1004, with the
// operation naming the method, yet ClassName still answers.
TEST_F(QtBindObjects, UseAfterDeletionIsAnError) {
  // The parent goes when the script lets go of it; the child with it.
  EXPECT_EQ(runScript(R"prg(
function Main()
   local oDlg := QDialog(), oLbl := QLabel( "a", oDlg ), oErr
   oDlg := nil
   ErrorBlock( {| e | Break( e ) } )
   BEGIN SEQUENCE
      oLbl:setText( "b" )
   RECOVER USING oErr
      ? oErr:description, oErr:operation, oErr:genCode, oErr:subCode
   END SEQUENCE
   BEGIN SEQUENCE
      oLbl:windowTitle()
   RECOVER USING oErr
      ? oErr:operation
   END SEQUENCE
   ? oLbl:ClassName()
return nil
)prg"),
            "\nNo exported method SETTEXT         13       1004\nWINDOWTITLE\nQLABEL");
}

TEST_F(QtBindObjects, DeletedFromCppAnswersWithError) {
  auto* dlg = new QDialog();
  xb::Value v = xb::qt::wrap(dlg);
  delete dlg;
  EXPECT_EQ(xb::qt::objectOf(v), nullptr);
  xb::Value saved = xb::errorBlock();
  int calls = 0;
  // The native block counts its calls and returns a string. Sending to the dead wrapper calls it
  // once, and its return value becomes the result of the send.
  xb::setErrorBlock(xb::newNativeBlock(
      [&](xb::Ctx& c) {
        ++calls;
        c.ret(xb::Value::string("substituted"));
      },
      "TEST"));
  xb::Value r = xb::sendMessage(v, "show");
  // Restored before the checks so that later tests see the original block, not one that refers to
  // this test's locals.
  xb::setErrorBlock(saved);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r.str(), "substituted");
}

TEST_F(QtBindObjects, ParentlessObjectIsDeletedWhenReleased) {
  QPointer<QObject> kept, dropped;
  {
    // The inner scope holds image and r. Once they go at its closing brace, no reference to the
    // returned dialog remains, and the QPointer kept turns null when the dialog is deleted.
    xb::Value image = lktest::compileScript(R"prg(
function Main()
   local oDlg := QDialog(), oKeep := QDialog()
   oDlg:setObjectName( "dropped" )
   oKeep:setObjectName( "kept" )
return oKeep
)prg");
    xb::Value r = xb::hrbRun(image);
    kept = xb::qt::objectOf(r);
    ASSERT_TRUE(kept);
    // The dialog that only a local held is gone before hrbRun returns, so no top-level widget
    // carries its name.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "dropped") dropped = w;
    EXPECT_FALSE(dropped) << "an unreferenced parentless dialog stays";
  }
  EXPECT_FALSE(kept) << "the returned dialog outlives its last reference";
}

TEST_F(QtBindObjects, ObjectsFromQtAreNotDeletedByTheBinding) {
  EXPECT_EQ(runScript(R"prg(
function Main()
   local i
   for i := 1 to 3
      QApplication():desktop():width()
      QApplication():clipboard():setText( "x" )
   next
   ? QApplication():desktop():ClassName(), QApplication():clipboard():text()
return nil
)prg"),
            "\nQDESKTOPWIDGET x");
  // The desktop is owned by Qt. After its wrapper has been made and dropped several times, it
  // still exists.
  EXPECT_NE(QApplication::desktop(), nullptr);
}

TEST_F(QtBindObjects, LayoutKeepsWidgetsAddedBeforeItHasAParent) {
  // Widgets added while the layout has no parent become children of oW once setLayout gives the
  // layout one.
  EXPECT_EQ(runScript(R"prg(
function Main()
   local oW := QWidget(), oLay := QVBoxLayout()
   oLay:addWidget( QLabel( "first" ) )
   oLay:addWidget( QLineEdit() )
   oW:setLayout( oLay )
   ? oLay:count(), oLay:widgetAt( 0 ):text(), oLay:widgetAt( 0 ):parent() == oW
   ? oLay:widgetAt( 1 ):ClassName()
return nil
)prg"),
            "\n         2 first .T.\nQLINEEDIT");
}
