// The standard commands: rules every program has before any header of its
// own. They turn xBase command lines into calls of runtime functions.
//
// Runtime functions these commands call (the runtime and table libraries
// provide exactly these names):
//   QOut QQOut DevPos DevOut DevOutPict Scroll SetPos __Quit Set __SetCentury
//   SetColor SetCursor dbUseArea dbCloseArea dbCloseAll dbSelectArea dbAppend
//   DBEval dbDelete dbRecall __dbPack __dbZap dbGoto dbGoTop dbGoBottom dbSkip
//   __dbLocate __dbContinue dbCommit dbUnlock dbUnlockAll dbSetFilter
//   dbClearFilter __MvXRelease __MvRelease FErase FRename __CopyFile __Wait
//   __Accept __AcceptStr __Keyboard Empty Upper   (IIf is the compiler's)
// The _SET_* names of set.ch come with them: every program can use those.
#include "preprocessor.h"

namespace xb::pp {

const char* const kStandardCommands = R"(
#include "set.ch"
#command ? [<list,...>]          => QOut( <list> )
#command ?? [<list,...>]         => QQOut( <list> )

#command @ <r>, <c> SAY <x> [PICTURE <p>] [COLOR <clr>] ;
      => DevPos( <r>, <c> ) ; DevOut( <x> [, <clr>] )
#command @ <r>, <c> SAY <x> PICTURE <p> [COLOR <clr>] ;
      => DevPos( <r>, <c> ) ; DevOutPict( <x>, <p> [, <clr>] )
#command @ <r>, <c> CLEAR [TO <r2>, <c2>] ;
      => Scroll( <r>, <c> [, <r2>, <c2>] ) ; SetPos( <r>, <c> )

#command CLS                     => Scroll() ; SetPos( 0, 0 )
#command CLEAR SCREEN            => Scroll() ; SetPos( 0, 0 )
#command CLEAR                   => Scroll() ; SetPos( 0, 0 )
#command CLEAR TYPEAHEAD         => __Keyboard()
#command QUIT                    => __Quit()
#command CANCEL                  => __Quit()

#command SET EXACT <x:ON,OFF,&>    => Set( _SET_EXACT, <(x)> )
#command SET EXACT (<x>)         => Set( _SET_EXACT, <x> )
#command SET FIXED <x:ON,OFF,&>    => Set( _SET_FIXED, <(x)> )
#command SET FIXED (<x>)         => Set( _SET_FIXED, <x> )
#command SET DECIMALS TO <n>     => Set( _SET_DECIMALS, <n> )
#command SET DECIMALS TO         => Set( _SET_DECIMALS, 0 )
#command SET EPOCH TO <n>        => Set( _SET_EPOCH, <n> )
#command SET PATH TO <*p*>       => Set( _SET_PATH, <(p)> )
#command SET PATH TO             => Set( _SET_PATH, "" )
#command SET DEFAULT TO <(p)>    => Set( _SET_DEFAULT, <(p)> )
#command SET DEFAULT TO          => Set( _SET_DEFAULT, "" )
#command SET EXCLUSIVE <x:ON,OFF,&> => Set( _SET_EXCLUSIVE, <(x)> )
#command SET EXCLUSIVE (<x>)     => Set( _SET_EXCLUSIVE, <x> )
#command SET SOFTSEEK <x:ON,OFF,&> => Set( _SET_SOFTSEEK, <(x)> )
#command SET SOFTSEEK (<x>)      => Set( _SET_SOFTSEEK, <x> )
#command SET UNIQUE <x:ON,OFF,&>   => Set( _SET_UNIQUE, <(x)> )
#command SET UNIQUE (<x>)        => Set( _SET_UNIQUE, <x> )
#command SET DELETED <x:ON,OFF,&>  => Set( _SET_DELETED, <(x)> )
#command SET DELETED (<x>)       => Set( _SET_DELETED, <x> )
#command SET TYPEAHEAD TO <n>    => Set( _SET_TYPEAHEAD, <n> )
#command SET COLOR TO [<*c*>]    => SetColor( #<c> )
#command SET COLOUR TO [<*c*>]   => SetColor( #<c> )
#command SET CURSOR <x:ON,OFF,&>   => SetCursor( IIf( Upper( <(x)> ) == "ON", 1, 0 ) )
#command SET CURSOR (<x>)        => SetCursor( IIf( <x>, 1, 0 ) )
#command SET CONSOLE <x:ON,OFF,&>  => Set( _SET_CONSOLE, <(x)> )
#command SET CONSOLE (<x>)       => Set( _SET_CONSOLE, <x> )
#command SET ALTERNATE <x:ON,OFF,&> => Set( _SET_ALTERNATE, <(x)> )
#command SET ALTERNATE (<x>)     => Set( _SET_ALTERNATE, <x> )
#command SET ALTERNATE TO        => Set( _SET_ALTFILE, "" )
#command SET ALTERNATE TO <(f)> [<add: ADDITIVE>] => Set( _SET_ALTFILE, <(f)>, <.add.> )
#command SET BELL <x:ON,OFF,&>     => Set( _SET_BELL, <(x)> )
#command SET BELL (<x>)          => Set( _SET_BELL, <x> )
#command SET CONFIRM <x:ON,OFF,&>  => Set( _SET_CONFIRM, <(x)> )
#command SET CONFIRM (<x>)       => Set( _SET_CONFIRM, <x> )
#command SET ESCAPE <x:ON,OFF,&>   => Set( _SET_ESCAPE, <(x)> )
#command SET ESCAPE (<x>)        => Set( _SET_ESCAPE, <x> )
#command SET INTENSITY <x:ON,OFF,&> => Set( _SET_INTENSITY, <(x)> )
#command SET INTENSITY (<x>)     => Set( _SET_INTENSITY, <x> )
#command SET SCOREBOARD <x:ON,OFF,&> => Set( _SET_SCOREBOARD, <(x)> )
#command SET SCOREBOARD (<x>)    => Set( _SET_SCOREBOARD, <x> )
#command SET WRAP <x:ON,OFF,&>     => Set( _SET_WRAP, <(x)> )
#command SET WRAP (<x>)          => Set( _SET_WRAP, <x> )

#command SET CENTURY <x:ON,OFF,&>  => __SetCentury( <(x)> )
#command SET CENTURY (<x>)       => __SetCentury( <x> )
#command SET DATE FORMAT [TO] <c> => Set( _SET_DATEFORMAT, <c> )
#command SET DATE [TO] AMERICAN  => Set( _SET_DATEFORMAT, IIf( __SetCentury(), "mm/dd/yyyy", "mm/dd/yy" ) )
#command SET DATE [TO] ANSI      => Set( _SET_DATEFORMAT, IIf( __SetCentury(), "yyyy.mm.dd", "yy.mm.dd" ) )
#command SET DATE [TO] BRITISH   => Set( _SET_DATEFORMAT, IIf( __SetCentury(), "dd/mm/yyyy", "dd/mm/yy" ) )
#command SET DATE [TO] FRENCH    => Set( _SET_DATEFORMAT, IIf( __SetCentury(), "dd/mm/yyyy", "dd/mm/yy" ) )
#command SET DATE [TO] GERMAN    => Set( _SET_DATEFORMAT, IIf( __SetCentury(), "dd.mm.yyyy", "dd.mm.yy" ) )
#command SET DATE [TO] ITALIAN   => Set( _SET_DATEFORMAT, IIf( __SetCentury(), "dd-mm-yyyy", "dd-mm-yy" ) )
#command SET DATE [TO] JAPANESE  => Set( _SET_DATEFORMAT, IIf( __SetCentury(), "yyyy/mm/dd", "yy/mm/dd" ) )
#command SET DATE [TO] USA       => Set( _SET_DATEFORMAT, IIf( __SetCentury(), "mm-dd-yyyy", "mm-dd-yy" ) )

#command SET FILTER TO           => dbClearFilter()
#command SET FILTER TO <x>       => dbSetFilter( <{x}>, <"x"> )

#command USE                     => dbCloseArea()
#command USE <(db)> [VIA <rdd>] [ALIAS <a>] [<new: NEW>] [<ex: EXCLUSIVE>] ;
            [<sh: SHARED>] [<ro: READONLY>] ;
      => dbUseArea( <.new.>, <rdd>, <(db)>, <(a)>, ;
                    IIf( <.sh.> .OR. <.ex.>, ! <.ex.>, NIL ), <.ro.> )

#command CLOSE <a>               => <a>->( dbCloseArea() )
#command CLOSE                   => dbCloseArea()
#command CLOSE DATABASES         => dbCloseAll()
#command CLOSE ALL               => dbCloseAll()
#command SELECT <(a)>            => dbSelectArea( <(a)> )

#command APPEND BLANK            => dbAppend()

#command REPLACE [<f1> WITH <v1> [, <fN> WITH <vN>]] ;
            [FOR <for>] [WHILE <while>] [NEXT <next>] [RECORD <rec>] [<rest: REST>] [ALL] ;
      => DBEval( {|| _FIELD-><f1> := <v1> [, _FIELD-><fN> := <vN>]}, ;
                 <{for}>, <{while}>, <next>, <rec>, <.rest.> )
#command REPLACE <f1> WITH <v1> [, <fN> WITH <vN>] ;
      => _FIELD-><f1> := <v1> [; _FIELD-><fN> := <vN>]

#command DELETE [FOR <for>] [WHILE <while>] [NEXT <next>] [RECORD <rec>] [<rest: REST>] [ALL] ;
      => DBEval( {|| dbDelete()}, <{for}>, <{while}>, <next>, <rec>, <.rest.> )
#command DELETE                  => dbDelete()
#command RECALL [FOR <for>] [WHILE <while>] [NEXT <next>] [RECORD <rec>] [<rest: REST>] [ALL] ;
      => DBEval( {|| dbRecall()}, <{for}>, <{while}>, <next>, <rec>, <.rest.> )
#command RECALL                  => dbRecall()
#command COUNT [TO <v>] [FOR <for>] [WHILE <while>] [NEXT <next>] [RECORD <rec>] [<rest: REST>] [ALL] ;
      => <v> := 0 ; DBEval( {|| <v> := <v> + 1}, <{for}>, <{while}>, <next>, <rec>, <.rest.> )
#command SUM <x1> [, <xN>] TO <v1> [, <vN>] ;
            [FOR <for>] [WHILE <while>] [NEXT <next>] [RECORD <rec>] [<rest: REST>] [ALL] ;
      => <v1> := [ <vN> := ] 0 ; ;
         DBEval( {|| <v1> := <v1> + <x1> [, <vN> := <vN> + <xN>]}, ;
                 <{for}>, <{while}>, <next>, <rec>, <.rest.> )
#command PACK                    => __dbPack()
#command ZAP                     => __dbZap()

#command GO [TO] <n>             => dbGoto( <n> )
#command GOTO <n>                => dbGoto( <n> )
#command GO [TO] TOP             => dbGoTop()
#command GOTO TOP                => dbGoTop()
#command GO [TO] BOTTOM          => dbGoBottom()
#command GOTO BOTTOM             => dbGoBottom()
#command SKIP                    => dbSkip( 1 )
#command SKIP <n>                => dbSkip( <n> )
#command SKIP ALIAS <a>          => <a>->( dbSkip( 1 ) )
#command SKIP <n> ALIAS <a>      => <a>->( dbSkip( <n> ) )

#command LOCATE [FOR <for>] [WHILE <while>] [NEXT <next>] [RECORD <rec>] [<rest: REST>] [ALL] ;
      => __dbLocate( <{for}>, <{while}>, <next>, <rec>, <.rest.> )
#command CONTINUE                => __dbContinue()
#command COMMIT                  => dbCommit()
#command UNLOCK                  => dbUnlock()
#command UNLOCK ALL              => dbUnlockAll()

#command STORE <v> TO <v1> [, <vN>] => <v1> := [ <vN> := ] <v>
#command RELEASE <list,...>      => __MvXRelease( <"list"> )
#command RELEASE ALL             => __MvRelease( "*", .T. )
#command RELEASE ALL LIKE <p>    => __MvRelease( #<p>, .T. )
#command RELEASE ALL EXCEPT <p>  => __MvRelease( #<p>, .F. )

#command ERASE <(f)>             => FErase( <(f)> )
#command DELETE FILE <(f)>       => FErase( <(f)> )
#command RENAME <(a)> TO <(b)>   => FRename( <(a)>, <(b)> )
#command COPY FILE <(a)> TO <(b)> => __CopyFile( <(a)>, <(b)> )

#command WAIT [<msg>]            => __Wait( <msg> )
#command WAIT [<msg>] TO <v>     => <v> := __Wait( <msg> )
#command ACCEPT [<msg>] TO <v>   => <v> := __Accept( <msg> )
#command INPUT [<msg>] TO <v> ;
      => IF ! Empty( __Accept( <msg> ) ) ; <v> := &( __AcceptStr() ) ; END
#command KEYBOARD <c>            => __Keyboard( <c> )

#command TEXT                    => #pragma __text|QOut( %s )|QQOut()

#xcommand DEFAULT <v> TO <x> [, <vN> TO <xN>] ;
      => IF <v> == NIL ; <v> := <x> ; END [; IF <vN> == NIL ; <vN> := <xN> ; END]
)";

}  // namespace xb::pp
