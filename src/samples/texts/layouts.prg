// A mock-up of the workbench's tablet layout: three columns, no button wired.

function Main()

   local oDlg := QDialog()
   local oLayout := QHBoxLayout()
   local oLeft := QWidget(), oLeftLayout := QVBoxLayout()
   local oCentre := QWidget(), oCentreLayout := QVBoxLayout()
   local oRight := QWidget(), oRightLayout := QVBoxLayout()
   local oBar := QWidget(), oBarLayout := QHBoxLayout()
   local oFolder, oLabel, oButton, cCaption

   oDlg:setWindowTitle( "Layouts" )
   WndSetColor( oDlg, nRGB( 170, 0, 0 ) )

   // left column: console, variables and the designer button
   oLabel := QLabel()
   oLabel:setText( "<font color=white>Console</font>" )
   oLeftLayout:addWidget( oLabel )
   oLeftLayout:addWidget( QTextEdit() )
   oButton := QPushButton()
   oButton:setText( "Clear" )
   oLeftLayout:addWidget( oButton )
   oLabel := QLabel()
   oLabel:setText( "<font color=white>Variables</font>" )
   oLeftLayout:addWidget( oLabel )
   oLeftLayout:addWidget( QTextEdit() )
   oButton := QPushButton()
   oButton:setText( "Forms designer" )
   oLeftLayout:addWidget( oButton )
   oLeftLayout:addWidget( QPushButton() )
   oLeftLayout:addWidget( QPushButton() )
   oLeft:setLayout( oLeftLayout )

   // centre column: the editor tabs over a bar of buttons
   oFolder := QTabWidget( oDlg )
   oFolder:addTab( QWidget(), "one" )
   oFolder:addTab( QWidget(), "two" )
   oFolder:addTab( QWidget(), "three" )
   oFolder:setFixedWidth( ScreenWidth() * 0.6 )
   oCentreLayout:addWidget( oFolder )

   for each cCaption in { "New", "Open", "Save", "Close", "Copy", "Paste", ;
                          "Run", "Setup", "Exit" }
      oButton := QPushButton()
      oButton:setText( cCaption )
      oBarLayout:addWidget( oButton )
   next
   oBar:setLayout( oBarLayout )
   oCentreLayout:addWidget( oBar )
   oCentre:setLayout( oCentreLayout )

   // right column: the function list
   oLabel := QLabel()
   oLabel:setText( "<font color=white>List</font>" )
   oRightLayout:addWidget( oLabel )
   oRightLayout:addWidget( QListWidget() )
   oRight:setLayout( oRightLayout )

   oLayout:addWidget( oLeft )
   oLayout:addWidget( oCentre )
   oLayout:addWidget( oRight )
   oDlg:setLayout( oLayout )

   oDlg:resize( ScreenWidth(), ScreenHeight() )
   oDlg:exec()

return nil
