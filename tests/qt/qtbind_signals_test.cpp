// Signals connected to code blocks: arguments arrive as script values (an
// item as the very object the script made), connect's result, disconnect,
// and errors raised inside a block.
#include "qt/qtbind_support.h"

using lktest::runScript;

class QtBindSignals : public lktest::BindingTest {};

TEST_F(QtBindSignals, ArgumentsReachTheBlock) {
  // The list item arrives in the block as the very object oI the script made, so o == oI prints
  // .T.. Calling oL:itemClicked( oI ) emits the signal from the script.
  EXPECT_EQ(runScript(R"prg(
function Main()
   local oE := QLineEdit(), oS := QSlider( 1, nil ), oL := QListWidget(), oI, oC := QComboBox()
   local cSeen := "", nSeen := -1
   ? oE:connect( "textChanged(QString)", {| c | cSeen := c } )
   oE:setText( "typed" )
   ? cSeen
   oS:setRange( 0, 50 )
   ? oS:connect( "valueChanged(int)", {| n | nSeen := n } )
   oS:setValue( 42 )
   ? nSeen
   oI := QListWidgetItem( "row" )
   oL:addItem( oI )
   oL:connect( "itemClicked(QListWidgetItem*)", {| o | QOut( o == oI, o:text() ) } )
   oL:itemClicked( oI )
   oC:connect( "currentIndexChanged(QString)", {| c | cSeen := c } )
   oC:addItem( "first" )
   oC:addItem( "second" )
   oC:setCurrentIndex( 1 )
   ? cSeen
return nil
)prg"),
            "\n.T.\ntyped\n.T.\n        42\n.T. row\nsecond");
}

TEST_F(QtBindSignals, ConnectRefusesUnknownSignalsAndNonBlocks) {
  // connect answers .F. for an unknown signal and for a nil or string block. One click runs both
  // accepted blocks, 1 + 10 = 11. Disconnecting clicked() removes only that connection, so the
  // next click adds 10 to reach 21, and a second disconnect finds nothing and answers .F..
  EXPECT_EQ(runScript(R"prg(
function Main()
   local oB := QPushButton( "b" ), n := 0, b := {|| n++ }
   ? oB:connect( "clicked()", b ), oB:connect( "noSuch()", b ), oB:connect( "clicked()", nil ), ;
     oB:connect( "clicked()", "text" ), oB:connect( "clicked(bool)", {|| n += 10 } )
   oB:click()
   ? n
   ? oB:disconnect( "clicked()" ), oB:disconnect( "clicked()" )
   oB:click()
   ? n
return nil
)prg"),
            "\n.T. .F. .F. .F. .T.\n        11\n.T. .F.\n        21");
}

TEST_F(QtBindSignals, ErrorInsideBlockReachesErrorBlock) {
  // The block's error reaches the ErrorBlock first, which prints the handler line. Its Break then
  // unwinds out of click into RECOVER, so "after click" never prints.
  EXPECT_EQ(runScript(R"prg(
function Main()
   local oB := QPushButton(), e
   oB:connect( "clicked()", {|| oB:setText( 5 ) } )
   ErrorBlock( {| x | QOut( "handler", x:operation ), Break( x ) } )
   BEGIN SEQUENCE
      oB:click()
      ? "after click"
   RECOVER USING e
      ? "recovered", e:subCode
   END SEQUENCE
return nil
)prg"),
            "\nhandler SETTEXT\nrecovered       9999");
}
