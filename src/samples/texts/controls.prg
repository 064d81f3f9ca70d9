#include "Lumenkite.ch"

// The header's controls on one dialog, and a browse of the table TEST
// (fields FIRST and LAST) of the current directory.

function Main()

   local oDlg, oSay, oGet, cGet := ""
   local oCbx, cItem := "Item 1"
   local oLbx, cList := "Item 2"
   local oChk, lValue := .T.
   local oSlider, nValue := 1
   local oTree, oFolder, oBrw, oBtnOk, oBtnCancel
   local aItems := { "Item 1", "Item 2", "Item 3" }

   DEFINE DIALOG oDlg TITLE "A Dialog with controls" SIZE 1024, 670

   @  20, 20 SAY oSay PROMPT "Get" OF oDlg
   @  20, 100 GET oGet VAR cGet OF oDlg

   @  50, 20 SAY oSay PROMPT "ComboBox" OF oDlg
   @  50, 100 COMBOBOX oCbx VAR cItem ITEMS aItems OF oDlg SIZE 150, 20

   @  80, 20 SAY oSay PROMPT "ListBox" OF oDlg
   @  80, 100 LISTBOX oLbx VAR cList ITEMS aItems OF oDlg SIZE 150, 150

   @ 240, 20 SAY oSay PROMPT "CheckBox" OF oDlg
   @ 240, 100 CHECKBOX oChk VAR lValue PROMPT "Test" OF oDlg

   @ 270, 20 SAY oSay PROMPT "Slider" OF oDlg
   @ 270, 100 SLIDER oSlider VAR nValue OF oDlg SIZE 150, 20 HORIZONTAL

   @ 300, 20 SAY oSay PROMPT "TreeView" OF oDlg
   @ 300, 100 TREEVIEW oTree OF oDlg SIZE 150, 150

   @ 460, 20 SAY oSay PROMPT "Folder" OF oDlg
   @ 460, 100 FOLDER oFolder OF oDlg SIZE 150, 150 ;
      PROMPTS "Tab 1", "Tab 2", "Tab 3"

   USE test

   @  20, 300 SAY oSay PROMPT "Browse" OF oDlg
   @  20, 380 BROWSE oBrw OF oDlg SIZE 400, 300 ;
      FIELDS first, last ;
      HEADERS "FIRST", "LAST"

   @ 630, 20 BUTTON oBtnOk PROMPT "Ok" OF oDlg ;
      ACTION ( MsgInfo( cGet ), MsgInfo( cItem ), MsgInfo( CValToChar( lValue ) ) )

   @ 630, 120 BUTTON oBtnCancel PROMPT "Cancel" OF oDlg ;
      ACTION oDlg:End()

   ACTIVATE DIALOG oDlg CENTERED

   USE

return nil
