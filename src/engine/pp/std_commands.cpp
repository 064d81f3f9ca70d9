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
//   ordCondSet ordCreate ordListAdd ordListClear ordListRebuild ordSetFocus
//   ordScope ordDestroy dbSetIndex dbClearIndex dbSeek dbSetRelation
//   dbClearRelation RecNo
//   __dbCopyXStruct __dbCopyStruct __dbCopy __dbApp __dbSDF __dbDelim __dbSort
//   __dbTotal __dbJoin __dbUpdate __dbList __dbCreate
//   __ReportForm __LabelForm __Dir
// The _SET_* names of set.ch come with them: every program can use those.
#include "preprocessor.h"

namespace xb::pp {

// Rule text in preprocessor directive syntax, beginning with #include "set.ch" so that the _SET_*
// names used in the results are available. Many commands come in pairs: a restricted marker such
// as <x:ON,OFF,&> accepts only the word ON, the word OFF, or a macro, and passes it on as text
// through <(x)>, while the parenthesised (<x>) form passes an expression unchanged. In results,
// <{x}> wraps a match in a code block, <.x.> gives a logical for whether it matched, and <"x"> and
// #<p> give it as a string. A ; in a result separates the statements it produces.
const char* const kStandardCommands = R"(
#include "set.ch"
#command ? [<list,...>]          => QOut( <list> )
#command ?? [<list,...>]         => QQOut( <list> )

#command @ <r>, <c> SAY <x> [PICTURE <p>] [COLOR <clr>] ;
      => DevPos( <r>, <c> ) ; DevOut( <x> [, <clr>] )
#command @ <r>, <c> SAY <x> PICTURE <p> [COLOR <clr>] ;
      => DevPos( <r>, <c> ) ; DevOutPict( <x>, <p> [, <clr>] )
#command @ <r>, <c> GET <v> [PICTURE <pic>] [VALID <valid>] [WHEN <when>] [CAPTION <cap>] ;
                  [MESSAGE <msg>] [COLOR <clr>] [SEND <snd>] ;
      => SetPos( <r>, <c> ) ; ;
         AAdd( GetList, __Get( {|_1| IIf( PCount() == 0, <v>, <v> := _1 ) }, <"v">, <pic>, <{valid}>, <{when}> ) ) ;
         [; ATail( GetList ):caption := <cap>] [; ATail( GetList ):message := <msg>] ;
         [; ATail( GetList ):colorDisp( <clr> )] [; ATail( GetList ):<snd>] ; ATail( GetList ):display()
#command @ <r>, <c> GET <v> [PICTURE <pic>] RANGE <lo>, <hi> [WHEN <when>] [CAPTION <cap>] ;
                  [MESSAGE <msg>] [COLOR <clr>] [SEND <snd>] ;
      => SetPos( <r>, <c> ) ; ;
         AAdd( GetList, __Get( {|_1| IIf( PCount() == 0, <v>, <v> := _1 ) }, <"v">, <pic>, ;
                               {|_1| RangeCheck( _1,, <lo>, <hi> ) }, <{when}> ) ) ;
         [; ATail( GetList ):caption := <cap>] [; ATail( GetList ):message := <msg>] ;
         [; ATail( GetList ):colorDisp( <clr> )] [; ATail( GetList ):<snd>] ; ATail( GetList ):display()
#command @ <r>, <c> GET <v> CHECKBOX [VALID <valid>] [WHEN <when>] [CAPTION <cap>] [MESSAGE <msg>] ;
                  [COLOR <clr>] [FOCUS <fb>] [STATE <sb>] [STYLE <st>] [SEND <snd>] ;
      => SetPos( <r>, <c> ) ; ;
         AAdd( GetList, __Get( {|_1| IIf( PCount() == 0, <v>, <v> := _1 ) }, <"v">, NIL, <{valid}>, <{when}> ) ) ; ;
         ATail( GetList ):control := _CheckBox_( <v>, <cap>, <msg>, <clr>, <{fb}>, <{sb}>, <st> ) ; ;
         ATail( GetList ):reader := {|a, b, c, d| GuiReader( a, b, c, d ) } [; ATail( GetList ):<snd>] ; ;
         ATail( GetList ):control:display()
#command @ <r>, <c> GET <v> PUSHBUTTON [VALID <valid>] [WHEN <when>] [CAPTION <cap>] [MESSAGE <msg>] ;
                  [COLOR <clr>] [FOCUS <fb>] [STATE <sb>] [STYLE <st>] [SEND <snd>] ;
      => SetPos( <r>, <c> ) ; ;
         AAdd( GetList, __Get( {|_1| IIf( PCount() == 0, <v>, <v> := _1 ) }, <"v">, NIL, <{valid}>, <{when}> ) ) ; ;
         ATail( GetList ):control := _PushButt_( <cap>, <msg>, <clr>, <{fb}>, <{sb}>, <st> ) ; ;
         ATail( GetList ):reader := {|a, b, c, d| GuiReader( a, b, c, d ) } [; ATail( GetList ):<snd>] ; ;
         ATail( GetList ):control:display()
#command @ <t>, <l>, <b>, <rr> GET <v> RADIOGROUP <items> [VALID <valid>] [WHEN <when>] [CAPTION <cap>] ;
                  [MESSAGE <msg>] [COLOR <clr>] [FOCUS <fb>] [SEND <snd>] ;
      => SetPos( <t>, <l> ) ; ;
         AAdd( GetList, __Get( {|_1| IIf( PCount() == 0, <v>, <v> := _1 ) }, <"v">, NIL, <{valid}>, <{when}> ) ) ; ;
         ATail( GetList ):control := _RadioGrp_( <t>, <l>, <b>, <rr>, <v>, <items>, <cap>, <msg>, <clr>, <{fb}> ) ; ;
         ATail( GetList ):reader := {|a, b, c, d| GuiReader( a, b, c, d ) } [; ATail( GetList ):<snd>] ; ;
         ATail( GetList ):control:display()
#command @ <t>, <l>, <b>, <rr> GET <v> LISTBOX <items> [VALID <valid>] [WHEN <when>] [CAPTION <cap>] ;
                  [MESSAGE <msg>] [COLOR <clr>] [FOCUS <fb>] [STATE <sb>] [<dd: DROPDOWN>] [SEND <snd>] ;
      => SetPos( <t>, <l> ) ; ;
         AAdd( GetList, __Get( {|_1| IIf( PCount() == 0, <v>, <v> := _1 ) }, <"v">, NIL, <{valid}>, <{when}> ) ) ; ;
         ATail( GetList ):control := _ListBox_( <t>, <l>, <b>, <rr>, <v>, <items>, <cap>, <msg>, <clr>, <{fb}>, <{sb}>, <.dd.> ) ; ;
         ATail( GetList ):reader := {|a, b, c, d| GuiReader( a, b, c, d ) } [; ATail( GetList ):<snd>] ; ;
         ATail( GetList ):control:display()
#command @ <t>, <l>, <b>, <rr> GET <v> TBROWSE <brw> [VALID <valid>] [WHEN <when>] [MESSAGE <msg>] ;
                  [SEND <snd>] ;
      => SetPos( <t>, <l> ) ; ;
         AAdd( GetList, __Get( {|_1| IIf( PCount() == 0, <v>, <v> := _1 ) }, <"v">, NIL, <{valid}>, <{when}> ) ) ; ;
         <brw>:nTop := <t> ; <brw>:nLeft := <l> ; <brw>:nBottom := <b> ; <brw>:nRight := <rr> ; ;
         ATail( GetList ):control := <brw> ; ;
         ATail( GetList ):reader := {|a, b, c, d| TBReader( a, b, c, d ) } ;
         [; ATail( GetList ):message := <msg>] [; ATail( GetList ):<snd>]
#command @ <r>, <c> SAY <x> [PICTURE <sp>] [COLOR <sc>] GET <*rest*> ;
      => @ <r>, <c> SAY <x> [PICTURE <sp>] [COLOR <sc>] ; @ Row(), Col() + 1 GET <rest>
#command @ <r>, <c> PROMPT <p> [MESSAGE <m>] => __AtPrompt( <r>, <c>, <p>, <m> )
#command SET MESSAGE TO <n> [<c: CENTER, CENTRE>] => Set( _SET_MESSAGE, <n> ) ; Set( _SET_MCENTER, <.c.> )
#command SET MESSAGE TO          => Set( _SET_MESSAGE, 0 ) ; Set( _SET_MCENTER, .F. )
#command MENU TO <v>             => <v> := __MenuTo( {|_1| IIf( PCount() == 0, <v>, <v> := _1 ) }, <"v"> )
#command READ SAVE               => ReadModal( GetList )
#command READ                    => ReadModal( GetList ) ; GetList := {}
#command CLEAR GETS              => ReadKill( .T. ) ; GetList := {}
#command SET FORMAT TO <f>       => __SetFormat( {|| <f>() } )
#command SET FORMAT TO           => __SetFormat()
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
#command SET PRINTER <x:ON,OFF,&> => Set( _SET_PRINTER, <(x)> )
#command SET PRINTER (<x>)       => Set( _SET_PRINTER, <x> )
#command SET PRINTER TO          => Set( _SET_PRINTFILE, "" )
#command SET PRINTER TO <(f)> [<add: ADDITIVE>] => Set( _SET_PRINTFILE, <(f)>, <.add.> )
#command SET DEVICE TO SCREEN     => Set( _SET_DEVICE, "SCREEN" )
#command SET DEVICE TO PRINTER    => Set( _SET_DEVICE, "PRINTER" )
#command EJECT                    => __Eject()
#command SET MARGIN TO <n>       => Set( _SET_MARGIN, <n> )
#command SET MARGIN TO           => Set( _SET_MARGIN, 0 )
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
            [<sh: SHARED>] [<ro: READONLY>] [INDEX <(index1)> [, <(indexN)>]] ;
      => dbUseArea( <.new.>, <rdd>, <(db)>, <(a)>, ;
                    IIf( <.sh.> .OR. <.ex.>, ! <.ex.>, NIL ), <.ro.> ) ;
         [; dbSetIndex( <(index1)> )] [; dbSetIndex( <(indexN)> )]

#command INDEX ON <key> [TAG <(tag)>] TO <(bag)> [FOR <for>] [<all: ALL>] ;
            [WHILE <while>] [NEXT <next>] [RECORD <rec>] [<rest: REST>] ;
            [EVAL <eval>] [EVERY <every>] [<u: UNIQUE>] [<asc: ASCENDING>] ;
            [<desc: DESCENDING>] [<add: ADDITIVE>] [<cur: USECURRENT>] [<cust: CUSTOM>] ;
      => ordCondSet( <"for">, <{for}>, [<.all.>], <{while}>, <{eval}>, <every>, ;
                     RecNo(), <next>, <rec>, [<.rest.>], [<.desc.>], , ;
                     [<.add.>], [<.cur.>], [<.cust.>] ) ;
       ; ordCreate( <(bag)>, <(tag)>, <"key">, <{key}>, [<.u.>] )
#command INDEX ON <key> TAG <(tag)> [OF <(bag)>] [FOR <for>] [<all: ALL>] ;
            [WHILE <while>] [NEXT <next>] [RECORD <rec>] [<rest: REST>] ;
            [EVAL <eval>] [EVERY <every>] [<u: UNIQUE>] [<asc: ASCENDING>] ;
            [<desc: DESCENDING>] [<add: ADDITIVE>] [<cur: USECURRENT>] [<cust: CUSTOM>] ;
      => ordCondSet( <"for">, <{for}>, [<.all.>], <{while}>, <{eval}>, <every>, ;
                     RecNo(), <next>, <rec>, [<.rest.>], [<.desc.>], , ;
                     [<.add.>], [<.cur.>], [<.cust.>] ) ;
       ; ordCreate( <(bag)>, <(tag)>, <"key">, <{key}>, [<.u.>] )
#command REINDEX [EVAL <eval>] [EVERY <every>] ;
      => ordCondSet( , , , , <{eval}>, <every> ) ; ordListRebuild()
#command SET INDEX TO [<(index1)> [, <(indexN)>]] [<add: ADDITIVE>] ;
      => IF ! <.add.> ; ordListClear() ; END ;
         [; ordListAdd( <(index1)> )] [; ordListAdd( <(indexN)> )]
#command DELETE TAG <(tag)> [IN <(bag)>] => ordDestroy( <(tag)>, <(bag)> )
#command SET ORDER TO            => ordSetFocus( 0 )
#command SET ORDER TO <n>        => ordSetFocus( <n> )
#command SET ORDER TO TAG <(tag)> [OF <(bag)>] => ordSetFocus( <(tag)> [, <(bag)>] )
#command SET ORDER TO TAG <(tag)> IN <(bag)> => ordSetFocus( <(tag)>, <(bag)> )
#command SEEK <key> [<soft: SOFTSEEK>] [<last: LAST>] ;
      => dbSeek( <key>, IIf( <.soft.>, .T., NIL ), IIf( <.last.>, .T., NIL ) )
// SCOPE after SCOPETOP/SCOPEBOTTOM: a keyword also matches its abbreviations.
#command SET SCOPETOP TO         => ordScope( 0, NIL )
#command SET SCOPETOP TO <x>     => ordScope( 0, <x> )
#command SET SCOPEBOTTOM TO      => ordScope( 1, NIL )
#command SET SCOPEBOTTOM TO <x>  => ordScope( 1, <x> )
#command SET SCOPE TO            => ordScope( 0, NIL ) ; ordScope( 1, NIL )
#command SET SCOPE TO <x>        => ordScope( 0, <x> ) ; ordScope( 1, <x> )
#command SET SCOPE TO <x>, <y>   => ordScope( 0, <x> ) ; ordScope( 1, <y> )
#command SET RELATION TO         => dbClearRelation()
#command SET RELATION TO <key1> INTO <(alias1)> ;
            [, [TO] <keyN> INTO <(aliasN)>] [<scp: SCOPED>] [<add: ADDITIVE>] ;
      => IF ! <.add.> ; dbClearRelation() ; END ;
       ; dbSetRelation( <(alias1)>, <{key1}>, <"key1">, <.scp.> ) ;
         [; dbSetRelation( <(aliasN)>, <{keyN}>, <"keyN">, <.scp.> )]

#command CLOSE <a>               => <a>->( dbCloseArea() )
#command CLOSE                   => dbCloseArea()
#command CLOSE DATABASES         => dbCloseAll()
#command CLOSE ALL               => dbCloseAll()
#command CLOSE INDEXES           => dbClearIndex()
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
#command SAVE TO <(f)> [ALL]      => __MvSave( <(f)>, "*", .T. )
#command SAVE TO <(f)> ALL LIKE <p>   => __MvSave( <(f)>, #<p>, .T. )
#command SAVE TO <(f)> ALL EXCEPT <p> => __MvSave( <(f)>, #<p>, .F. )
#command SAVE ALL LIKE <p> TO <(f)>   => __MvSave( <(f)>, #<p>, .T. )
#command SAVE ALL EXCEPT <p> TO <(f)> => __MvSave( <(f)>, #<p>, .F. )
#command RESTORE FROM <(f)> [<a: ADDITIVE>] => __MvRestore( <(f)>, <.a.> )
#command CLEAR MEMORY            => __MvClear()

#command ERASE <(f)>             => FErase( <(f)> )
#command DELETE FILE <(f)>       => FErase( <(f)> )
#command RENAME <(a)> TO <(b)>   => FRename( <(a)>, <(b)> )
#command COPY FILE <(a)> TO <(b)> => __CopyFile( <(a)>, <(b)> )

#command COPY STRUCTURE EXTENDED [TO <(f)>] => __dbCopyXStruct( <(f)> )
#command COPY STRUCTURE [TO <(f)>] [FIELDS <fields,...>] => __dbCopyStruct( <(f)>, { <(fields)> } )
#command COPY [TO <(f)>] [FIELDS <fields,...>] [FOR <for>] [WHILE <while>] [NEXT <next>] ;
            [RECORD <rec>] [<rest: REST>] [ALL] [VIA <rdd>] ;
      => __dbCopy( <(f)>, { <(fields)> }, <{for}>, <{while}>, <next>, <rec>, <.rest.>, <rdd> )
#command COPY [TO <(f)>] SDF [FIELDS <fields,...>] [FOR <for>] [WHILE <while>] [NEXT <next>] ;
            [RECORD <rec>] [<rest: REST>] [ALL] ;
      => __dbSDF( .T., <(f)>, { <(fields)> }, <{for}>, <{while}>, <next>, <rec>, <.rest.> )
#command COPY [TO <(f)>] DELIMITED [WITH <delim>] [FIELDS <fields,...>] [FOR <for>] [WHILE <while>] ;
            [NEXT <next>] [RECORD <rec>] [<rest: REST>] [ALL] ;
      => __dbDelim( .T., <(f)>, <(delim)>, { <(fields)> }, <{for}>, <{while}>, <next>, <rec>, <.rest.> )
#command APPEND [FROM <(f)>] [FIELDS <fields,...>] [FOR <for>] [WHILE <while>] [NEXT <next>] ;
            [RECORD <rec>] [<rest: REST>] [ALL] [VIA <rdd>] ;
      => __dbApp( <(f)>, { <(fields)> }, <{for}>, <{while}>, <next>, <rec>, <.rest.>, <rdd> )
#command APPEND [FROM <(f)>] SDF [FIELDS <fields,...>] [FOR <for>] [WHILE <while>] [NEXT <next>] ;
            [RECORD <rec>] [<rest: REST>] [ALL] ;
      => __dbSDF( .F., <(f)>, { <(fields)> }, <{for}>, <{while}>, <next>, <rec>, <.rest.> )
#command APPEND [FROM <(f)>] DELIMITED [WITH <delim>] [FIELDS <fields,...>] [FOR <for>] ;
            [WHILE <while>] [NEXT <next>] [RECORD <rec>] [<rest: REST>] [ALL] ;
      => __dbDelim( .F., <(f)>, <(delim)>, { <(fields)> }, <{for}>, <{while}>, <next>, <rec>, <.rest.> )
#command SORT [TO <(f)>] [ON <fields,...>] [FOR <for>] [WHILE <while>] [NEXT <next>] ;
            [RECORD <rec>] [<rest: REST>] [ALL] [VIA <rdd>] ;
      => __dbSort( <(f)>, { <(fields)> }, <{for}>, <{while}>, <next>, <rec>, <.rest.>, <rdd> )
#command TOTAL [TO <(f)>] [ON <key>] [FIELDS <fields,...>] [FOR <for>] [WHILE <while>] ;
            [NEXT <next>] [RECORD <rec>] [<rest: REST>] [ALL] [VIA <rdd>] ;
      => __dbTotal( <(f)>, <{key}>, { <(fields)> }, <{for}>, <{while}>, <next>, <rec>, <.rest.>, <rdd> )
#command JOIN [WITH <(alias)>] [TO <(f)>] [FIELDS <fields,...>] [FOR <for>] [VIA <rdd>] ;
      => __dbJoin( <(alias)>, <(f)>, { <(fields)> }, <{for}>, <rdd> )
#command UPDATE [FROM <(alias)>] [ON <key>] [<rand: RANDOM>] ;
            [REPLACE <f1> WITH <x1> [, <fN> WITH <xN>]] ;
      => __dbUpdate( <(alias)>, <{key}>, <.rand.>, {|| _FIELD-><f1> := <x1> [, _FIELD-><fN> := <xN>]} )
#command LIST <list,...> [<off: OFF>] [<prn: TO PRINTER>] [TO FILE <(f)>] [FOR <for>] ;
            [WHILE <while>] [NEXT <next>] [RECORD <rec>] [<rest: REST>] [ALL] ;
      => __dbList( <.off.>, { <{list}> }, .T., <{for}>, <{while}>, <next>, <rec>, <.rest.>, <.prn.>, <(f)> )
#command LIST [<off: OFF>] [<prn: TO PRINTER>] [TO FILE <(f)>] [FOR <for>] [WHILE <while>] ;
            [NEXT <next>] [RECORD <rec>] [<rest: REST>] [ALL] ;
      => __dbList( <.off.>, {}, .T., <{for}>, <{while}>, <next>, <rec>, <.rest.>, <.prn.>, <(f)> )
#command DISPLAY <list,...> [<off: OFF>] [<prn: TO PRINTER>] [TO FILE <(f)>] [FOR <for>] ;
            [WHILE <while>] [NEXT <next>] [RECORD <rec>] [<rest: REST>] [<all: ALL>] ;
      => __dbList( <.off.>, { <{list}> }, <.all.>, <{for}>, <{while}>, <next>, <rec>, <.rest.>, <.prn.>, <(f)> )
#command DISPLAY [<off: OFF>] [<prn: TO PRINTER>] [TO FILE <(f)>] [FOR <for>] [WHILE <while>] ;
            [NEXT <next>] [RECORD <rec>] [<rest: REST>] [<all: ALL>] ;
      => __dbList( <.off.>, {}, <.all.>, <{for}>, <{while}>, <next>, <rec>, <.rest.>, <.prn.>, <(f)> )
#command CREATE <(f1)> [FROM <(f2)>] [VIA <rdd>] [ALIAS <a>] [<new: NEW>] ;
      => __dbCreate( <(f1)>, <(f2)>, <rdd>, <.new.>, <(a)> )

#command REPORT FORM <(frm)> [HEADING <heading>] [<plain: PLAIN>] [<noeject: NOEJECT>] ;
            [<summary: SUMMARY>] [<noconsole: NOCONSOLE>] [<print: TO PRINTER>] ;
            [TO FILE <(toFile)>] [FOR <for>] [WHILE <while>] [NEXT <next>] ;
            [RECORD <rec>] [<rest: REST>] [ALL] ;
      => __ReportForm( <(frm)>, <.print.>, <(toFile)>, <.noconsole.>, <{for}>, ;
                       <{while}>, <next>, <rec>, <.rest.>, <.plain.>, <heading>, ;
                       <.noeject.>, <.summary.> )
#command LABEL FORM <(lbl)> [<sample: SAMPLE>] [<noconsole: NOCONSOLE>] [<print: TO PRINTER>] ;
            [TO FILE <(toFile)>] [FOR <for>] [WHILE <while>] [NEXT <next>] ;
            [RECORD <rec>] [<rest: REST>] [ALL] ;
      => __LabelForm( <(lbl)>, <.print.>, <(toFile)>, <.noconsole.>, <{for}>, ;
                      <{while}>, <next>, <rec>, <.rest.>, <.sample.> )
#command DIR [<(mask)>]          => __Dir( <(mask)> )

#command WAIT [<msg>]            => __Wait( <msg> )
#command WAIT [<msg>] TO <v>     => <v> := __Wait( <msg> )
#command ACCEPT [<msg>] TO <v>   => <v> := __Accept( <msg> )
#command INPUT [<msg>] TO <v> ;
      => IF ! Empty( __Accept( <msg> ) ) ; <v> := &( __AcceptStr() ) ; END
#command KEYBOARD <c>            => __Keyboard( <c> )

#command TEXT                    => #pragma __text|QOut( %s )|QQOut()
#command TEXT TO FILE <(f)>      => __TextSave( <(f)> ) ; #pragma __text|QOut( %s )|__TextRestore()
#command TEXT TO PRINTER         => __TextSave( "PRINTER" ) ; #pragma __text|QOut( %s )|__TextRestore()

#xcommand DEFAULT <v> TO <x> [, <vN> TO <xN>] ;
      => IF <v> == NIL ; <v> := <x> ; END [; IF <vN> == NIL ; <vN> := <xN> ; END]
)";

}  // namespace xb::pp
