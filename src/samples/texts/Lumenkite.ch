// Lumenkite.ch - the command language of Lumenkite scripts.
//
// Windows, dialogs and controls are Qt objects made through the script-visible
// Qt classes. Controls are placed at @ row, col in pixels (the column is x);
// clauses in [ ] may be written in any order, and a clause left out takes its
// default through IfNil().

#define LKVERSION  1.0
#define CRLF       hb_eol()

// ? values: each value becomes a line of the console pane
#command ? [ <list,...> ] => ConsoleOut( [ { <list> } ] )

// TEXT INTO a variable, with C-style escapes, up to ENDTEXT
#xcommand TEXT INTO <v> => #pragma __cstream|<v> := %s

// A maximised window, shown at once
#xcommand DEFINE WINDOW <oWnd> [ TITLE <cTitle> ] [ COLOR <nRGBColor> ] => ;
   <oWnd> := QDialog() ;;
   <oWnd>:showMaximized() ;;
   <oWnd>:setWindowTitle( IfNil( <cTitle>, "Lumenkite" ) ) ;;
   <oWnd>:SetColor( IfNil( <nRGBColor>, nRGB( 255, 0, 0 ) ) )

#xcommand ACTIVATE WINDOW <oWnd> [ ON INIT <uInit> ] => ;
   [ Eval( <{uInit}> ) ; ] ;
   <oWnd>:exec()

// A dialog, hidden until it is activated
#xcommand DEFINE DIALOG <oDlg> [ SIZE <nWidth>, <nHeight> ] [ TITLE <cTitle> ] => ;
   <oDlg> := QDialog() ;;
   <oDlg>:setWindowTitle( IfNil( <cTitle>, "Lumenkite" ) ) ;;
   <oDlg>:resize( IfNil( <nWidth>, 400 ), IfNil( <nHeight>, 300 ) )

#xcommand ACTIVATE DIALOG <oDlg> [ <center: CENTER, CENTERED> ] => ;
   [ <oDlg>:Center( <.center.> ) ; ] ;
   <oDlg>:exec()

// A text label
#xcommand @ <nRow>, <nCol> SAY <oSay> PROMPT <cPrompt> [ OF <oWnd> ] => ;
   <oSay> := QLabel( <oWnd> ) ;;
   <oSay>:setText( <cPrompt> ) ;;
   <oSay>:move( <nCol>, <nRow> )

// A one-line edit; every change of its text is written to the variable
#xcommand @ <nRow>, <nCol> GET <oGet> [ VAR <uData> ] [ OF <oWnd> ] ;
             [ SIZE <nWidth>, <nHeight> ] => ;
   <oGet> := QLineEdit( <oWnd> ) ;;
   <oGet>:setText( IfNil( <uData>, "" ) ) ;;
   <oGet>:move( <nCol>, <nRow> ) ;;
   <oGet>:resize( IfNil( <nWidth>, 80 ), IfNil( <nHeight>, 30 ) ) ;;
   <oGet>:connect( "textChanged(QString)", {| cLkText | <uData> := cLkText } )

// A push button; each click evaluates the action
#xcommand @ <nRow>, <nCol> BUTTON <oBtn> [ PROMPT <cPrompt> ] [ OF <oWnd> ] ;
             [ ACTION <uAction> ] [ SIZE <nWidth>, <nHeight> ] => ;
   <oBtn> := QPushButton( <oWnd> ) ;;
   <oBtn>:setText( IfNil( <cPrompt>, "" ) ) ;;
   <oBtn>:move( <nCol>, <nRow> ) ;;
   <oBtn>:connect( "clicked()", <{uAction}> ) ;;
   <oBtn>:resize( IfNil( <nWidth>, 80 ), IfNil( <nHeight>, 30 ) )

// A tool bar at the top left corner of a window
#xcommand DEFINE BAR <oBar> OF <oWnd> => ;
   <oBar> := QToolBar( <oWnd> ) ;;
   <oBar>:resize( 200, 40 ) ;;
   <oBar>:move( 0, 0 )

#xcommand DEFINE SEPARATOR OF <oBar> => <oBar>:addSeparator()

// An action shown as a tool button; the action expression is the block's body
#xcommand DEFINE BUTTONBAR <oBtn> OF <oWnd> [ IMAGE <cImage> ] ;
             [ TOOLTIP <cToolTip> ] [ ACTION <cAction,...> ] => ;
   <oBtn> := QAction( <oWnd> ) ;;
   <oBtn>:setIcon( QIcon( <cImage> ) ) ;;
   <oBtn>:setToolTip( <cToolTip> ) ;;
   <oBtn>:connect( "triggered(bool)", {|| nil [, <cAction> ] } ) ;;
   <oWnd>:addAction( <oBtn> )

// A picture in a label with a thin blue frame
#xcommand @ <nRow>, <nCol> IMAGE <oImage> [ FILE <cFile> ] ;
             [ SIZE <nWidth>, <nHeight> ] [ OF <oWnd> ] => ;
   <oImage> := QLabel( <oWnd> ) ;;
   <oImage>:move( <nCol>, <nRow> ) ;;
   <oImage>:resize( <nWidth>, <nHeight> ) ;;
   <oImage>:setPixmap( QPixmap( <cFile> ) ) ;;
   <oImage>:setStyleSheet( "border: 1px solid blue;" )

// A drop-down list; the item equal to the variable starts current, and every
// change of the current item is written back
#xcommand @ <nRow>, <nCol> COMBOBOX <oCbx> [ SIZE <nWidth>, <nHeight> ] ;
             [ VAR <uData> ] [ OF <oWnd> ] [ ITEMS <aItems> ] => ;
   <oCbx> := QComboBox( <oWnd> ) ;;
   <oCbx>:resize( IfNil( <nWidth>, 80 ), IfNil( <nHeight>, 30 ) ) ;;
   AEval( <aItems>, {| cLkItem | <oCbx>:addItem( cLkItem ) } ) ;;
   AEval( <aItems>, {| cLkItem, nLkPos | iif( cLkItem == <uData>, ;
                                          <oCbx>:setCurrentIndex( nLkPos - 1 ), nil ) } ) ;;
   <oCbx>:move( <nCol>, <nRow> ) ;;
   <oCbx>:connect( "currentIndexChanged(QString)", {| cLkText | <uData> := cLkText } )

// A list; the item equal to the variable starts current, nothing is written back
#xcommand @ <nRow>, <nCol> LISTBOX <oLbx> [ SIZE <nWidth>, <nHeight> ] ;
             [ VAR <uData> ] [ OF <oWnd> ] [ ITEMS <aItems> ] => ;
   <oLbx> := QListWidget( <oWnd> ) ;;
   <oLbx>:resize( IfNil( <nWidth>, 80 ), IfNil( <nHeight>, 30 ) ) ;;
   AEval( <aItems>, {| cLkItem | <oLbx>:addItem( cLkItem ) } ) ;;
   AEval( <aItems>, {| cLkItem, nLkPos | iif( cLkItem == <uData>, ;
                                          <oLbx>:setCurrentRow( nLkPos - 1 ), nil ) } ) ;;
   <oLbx>:move( <nCol>, <nRow> )

// A check box bound to a logical; a change also runs the box's bChange block
#xcommand @ <nRow>, <nCol> CHECKBOX <oChk> [ VAR <lVar> ] [ PROMPT <cPrompt> ] ;
             [ OF <oWnd> ] [ ON CHANGE <uAction> ] => ;
   <oChk> := QCheckBox( <cPrompt>, <oWnd> ) ;;
   <oChk>:setCheckState( iif( <lVar>, 2, 0 ) ) ;;
   <oChk>:move( <nCol>, <nRow> ) ;;
   <oChk>:connect( "stateChanged(int)", {| nLkState | <lVar> := ( nLkState == 2 ), ;
                   iif( <oChk>:bChange != nil, Eval( <oChk>:bChange ), nil ) } ) ;;
   <oChk>:bChange := IfNil( <{uAction}>, nil )

// An empty tree view
#xcommand @ <nRow>, <nCol> TREEVIEW <oTV> [ SIZE <nWidth>, <nHeight> ] [ OF <oWnd> ] => ;
   <oTV> := QTreeView( <oWnd> ) ;;
   <oTV>:resize( IfNil( <nWidth>, 80 ), IfNil( <nHeight>, 30 ) ) ;;
   <oTV>:move( <nCol>, <nRow> )

// A slider, vertical unless HORIZONTAL is written; VAR is not bound
#xcommand @ <nRow>, <nCol> SLIDER <oSlide> [ SIZE <nWidth>, <nHeight> ] ;
             [ VAR <nVar> ] [ OF <oWnd> ] [ <horizontal: HORIZONTAL> ] => ;
   <oSlide> := iif( <.horizontal.>, QSlider( 1, <oWnd> ), QSlider( <oWnd> ) ) ;;
   <oSlide>:resize( IfNil( <nWidth>, 80 ), IfNil( <nHeight>, 30 ) ) ;;
   <oSlide>:move( <nCol>, <nRow> )

// A tab widget with an empty page for each prompt
#xcommand @ <nRow>, <nCol> FOLDER <oFld> [ SIZE <nWidth>, <nHeight> ] ;
             [ OF <oWnd> ] [ PROMPTS <cPrompt,...> ] => ;
   <oFld> := QTabWidget( <oWnd> ) ;;
   <oFld>:resize( IfNil( <nWidth>, 80 ), IfNil( <nHeight>, 30 ) ) ;;
   AEval( { <cPrompt> }, {| cLkPage | <oFld>:addTab( QWidget(), cLkPage ) } ) ;;
   <oFld>:move( <nCol>, <nRow> )

// A table view of the current work area; a record's row is its RecNo() - 1
#xcommand @ <nRow>, <nCol> BROWSE <oBrw> [ SIZE <nWidth>, <nHeight> ] [ OF <oWnd> ] ;
             [ FIELDS <Flds,...> ] [ FIELDS ] ;
             [ <head: HEAD, HEADER, HEADERS, TITLE> <aHeaders,...> ] => ;
   <oBrw> := QTableView( <oWnd> ) ;;
   <oBrw>:resize( IfNil( <nWidth>, 80 ), IfNil( <nHeight>, 80 ) ) ;;
   <oBrw>:move( <nCol>, <nRow> ) ;;
   [ oModel := QStandardItemModel( 0, Len( { <aHeaders> } ), <oWnd> ) ; ] ;
   [ AEval( { <aHeaders> }, {| cLkHead, nLkPos | ;
            oModel:setHorizontalHeaderItem( nLkPos - 1, QStandardItem( cLkHead ) ) } ) ; ] ;
   [ DBEval( {|| AEval( { <Flds> }, {| uLkValue, nLkPos | ;
            oModel:setItem( RecNo() - 1, nLkPos - 1, QStandardItem( uLkValue ) ) } ) } ) ; ] ;
   <oBrw>:setModel( oModel )

// A rich-text edit; apart from OF and SIZE its clauses are accepted and ignored
#command @ <nRow>, <nCol> RICHEDIT <oRTF> [ VAR <uVar> ] [ OF <oWnd> ] ;
            [ SIZE <nWidth>, <nHeight> ] [ FONT <oFont> ] [ PIXEL ] ;
            [ MESSAGE <cMsg> ] [ HSCROLL ] [ READONLY ] [ NO MODIFY ] ;
            [ WHEN <uWhen> ] [ VALID <uValid> ] [ ON CHANGE <uChange> ] ;
            [ DESIGN ] [ HIGHLIGHT ] [ FILE <cFile> ] [ FILENAME <cFileName> ] ;
            [ RTFSIZE <nRTFSize> ] [ NO URL ] [ NO SCROLL ] [ NOBORDER ] [ NO BORDER ] => ;
   <oRTF> := QTextEdit( <oWnd> ) ;;
   <oRTF>:resize( IfNil( <nWidth>, 80 ), IfNil( <nHeight>, 80 ) ) ;;
   <oRTF>:move( <nCol>, <nRow> ) ;;
   <oRTF>:setAcceptRichText( .T. )
