// Argument rules: overloads chosen by argument types, numbers truncated to
// int, the single-number colour rule, constructors whose arguments fit no
// form, and the argument error for a value of the wrong type.
#include <QCheckBox>
#include <QLabel>
#include <QSlider>

#include "qt/qtbind_support.h"

using lktest::runScript;

// Suite set-up comes from BindingTest, which starts the Qt application, the binding and the engine
// once per program, so every case here shares them.
class QtBindArguments : public lktest::BindingTest {};

TEST_F(QtBindArguments, ConstructorOverloads) {
  // QLabel( oW ) and QSlider( oW ) both take the widget as parent. The slider's expected
  // orientation is 2 when no number is given and 1 when 1 is passed. QCheckBox( nil, oW ) and
  // QStandardItemModel( 0, 3, nil ) fit no form: the expected lines show a check box with no
  // parent and a model with 0 columns, so none of their arguments are applied.
  EXPECT_EQ(runScript(R"prg(
function Main()
   local oW := QWidget(), o
   o := QLabel( oW )
   ? o:text() == "", o:parent() == oW
   o := QLabel( "t", oW )
   ? o:text(), o:parent() == oW
   o := QSlider( oW )
   ? o:orientation(), o:parent() == oW
   o := QSlider( 1, oW )
   ? o:orientation(), o:parent() == oW
   o := QSlider( 1, nil )
   ? o:orientation(), o:parent() == nil
   o := QCheckBox( nil, oW )
   ? o:text() == "", o:parent() == nil
   o := QStandardItemModel( 0, 3, oW )
   ? o:columnCount(), o:parent() == oW
   o := QStandardItemModel( 0, 3, nil )
   ? o:columnCount(), o:parent() == nil
return nil
)prg"),
            "\n.T. .T.\nt .T."
            "\n         2 .T.\n         1 .T.\n         2 .T."
            "\n.T. .T."
            "\n         3 .T.\n         0 .T.");
}

TEST_F(QtBindArguments, ColourFromOneNumberOrThree) {
  // The three-number form takes red, green and blue as given, and the string gives the same
  // channels, 0x10, 0x20 and 0x30, which are 16, 32 and 48. A single number above 24 is split as
  // red*65536 + green*256 + blue. For example, 16711680 is 255*65536, which gives 255, 0, 0, while
  // 255 and 25 fall entirely into blue.
  EXPECT_EQ(runScript(R"prg(
function Main()
   local aCases := { { 81 + 81 * 256 + 81 * 65536 }, { 255 }, { 25 }, { 16711680 }, ;
                     { 2 }, { 3 }, { 7 }, { 10, 20, 30 }, { "#102030" } }, a, c
   for each a in aCases
      if Len( a ) == 3
         c := QColor( a[ 1 ], a[ 2 ], a[ 3 ] )
      else
         c := QColor( a[ 1 ] )
      endif
      ? c:red(), c:green(), c:blue()
   next
return nil
)prg"),
            // 5329233 is grey either way; above 24 red is the high byte.
            "\n        81         81         81"
            "\n         0          0        255"
            "\n         0          0         25"
            "\n       255          0          0"
            // 24 and below: Qt's global colours (black, white, red).
            "\n         0          0          0"
            "\n       255        255        255"
            "\n       255          0          0"
            "\n        10         20         30"
            "\n        16         32         48");
}

TEST_F(QtBindArguments, NumbersAreTruncatedTowardZero) {
  // move and resize take ints, so each number is cut toward zero: -3.9 becomes -3, not the -4 that
  // rounding down would give, and 100.99 becomes 100. setNum has a double form, so 2.5 reaches Qt
  // unchanged and prints as 2.5.
  EXPECT_EQ(runScript(R"prg(
function Main()
   local o := QWidget()
   o:move( 10.7, -3.9 )
   o:resize( 100.99, 50.5 )
   ? o:x(), o:y(), o:width(), o:height()
   o := QLabel()
   o:setNum( 7 )
   ? o:text()
   o:setNum( 2.5 )
   ? o:text()
return nil
)prg"),
            "\n        10         -3        100         50\n7\n2.5");
}

// Every failure carries subcode 9999 and the method name in capitals. The count is the number of
// arguments as passed, nil included, so setText() shows 0 and each three-argument SendScintilla
// shows 3, whichever argument is wrong. Try recovers each failure, so the last line shows the
// script keeps running.
TEST_F(QtBindArguments, WrongTypeRaisesArgumentError) {
  // Each case: a call, then the description, subcode, operation and argument count.
  EXPECT_EQ(runScript(R"prg(
function Main()
   local oL := QLabel(), oS := QsciScintilla(), oD := QDialog(), e
   ErrorBlock( {| x | Break( x ) } )
   Try( {|| oL:setText( 123 ) } )
   Try( {|| oL:setText() } )
   Try( {|| oL:move( "1", 2 ) } )
   Try( {|| oL:resize() } )
   Try( {|| oD:setWindowTitle( Date() ) } )
   Try( {|| oS:SendScintilla( 2024, 1, nil ) } )
   Try( {|| oS:SendScintilla( 2024, "x", 0 ) } )
   Try( {|| oD:done( "x" ) } )
   Try( {|| oL:setToolTip( nil ) } )
   ? "still running"
return nil

static function Try( b )
   local e
   BEGIN SEQUENCE
      Eval( b )
      ? "no error"
   RECOVER USING e
      ? e:description, e:subCode, e:operation, Len( e:args )
   END SEQUENCE
return nil
)prg"),
            "\nArgument error       9999 SETTEXT          1"
            "\nArgument error       9999 SETTEXT          0"
            "\nArgument error       9999 MOVE          2"
            "\nArgument error       9999 RESIZE          0"
            "\nArgument error       9999 SETWINDOWTITLE          1"
            "\nArgument error       9999 SENDSCINTILLA          3"
            "\nArgument error       9999 SENDSCINTILLA          3"
            "\nArgument error       9999 DONE          1"
            "\nArgument error       9999 SETTOOLTIP          1"
            "\nstill running");
}

TEST_F(QtBindArguments, RightTypesReachQt) {
  // A text with two CRLF-ended lines counts as 3 lines, including the empty line after the last
  // break, and text( 0 ) keeps its CRLF. Chr( 130 ) comes back from the text edit as the same
  // single byte, so the length is 2.
  EXPECT_EQ(runScript(R"prg(
function Main()
   local oS := QsciScintilla(), oT := QTextEdit(), oC := QCheckBox( "c" )
   oS:setText( "one" + Chr( 13 ) + Chr( 10 ) + "two" + Chr( 13 ) + Chr( 10 ) )
   ? oS:lines(), oS:text( 0 ) == "one" + Chr( 13 ) + Chr( 10 ), oS:SendScintilla( 2006 )
   oS:SendScintilla( 2024, 1, 0 )
   ? oS:SendScintilla( 2008 )
   oS:SendScintilla( 4005, 0, "class local" )
   oT:setText( "a" + Chr( 130 ) )
   ? oT:toPlainText() == "a" + Chr( 130 ), Len( oT:toPlainText() )
   oC:setCheckState( 2 )
   ? oC:checkState(), oC:isChecked()
   oC:setChecked( .F. )
   ? oC:checkState(), oC:isChecked(), oC:text()
return nil
)prg"),
            "\n         3 .T.         10\n         5\n.T.          2\n         2 .T.\n         0 .F. c");
}
