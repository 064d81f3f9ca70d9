// The built-in class header, hbclass.ch: class declarations as commands.
//
// CLASS ... ENDCLASS becomes the class function: on its first call it builds
// the class (__CLSNEW, one registration per member) and every call returns a
// new instance. A METHOD declared in the class body binds to the function
// <Class>_<Method> that its implementation (METHOD ... CLASS ...) defines.
#include "../pp/pp.h"

namespace xb {

namespace {

// Header text for the preprocessor. CREATE CLASS opens the class function: a static handle stays 0
// until the first call builds the class, getting each superclass handle by calling that
// superclass's function. Member commands up to ENDCLASS run only in that first call; ENDCLASS
// closes the if and returns a new instance on every call. VAR and DATA register instance
// variables, CLASSVAR and CLASSDATA also pass .T.; INLINE and BLOCK methods become blocks taking
// Self first, ASSIGN registers its message with a leading underscore, and scope labels expand to
// nothing.
const char* const kHbClassCh = R"(#ifndef LK_HBCLASS_CH
#define LK_HBCLASS_CH

#xcommand CREATE CLASS <name> [<frm: FROM, INHERIT> <super1> [, <superN>]] [<st: STATIC>] => ;
   function <name>() ;;
   static s_hClass := 0 ;;
   if s_hClass == 0 ;;
   s_hClass := __ClsNew( <"name">, 0, { [ __LkClsHandle( <super1>() ) ] [, __LkClsHandle( <superN>() ) ] } )

#xcommand CLASS <name> [<frm: FROM, INHERIT> <super1> [, <superN>]] [<st: STATIC>] => ;
   CREATE CLASS <name> [ INHERIT <super1> ] [, <superN> ]

#xcommand ENDCLASS [<*x*>] => ;
   endif ;;
   return __ClsInst( s_hClass )
#xcommand END CLASS [<*x*>] => ENDCLASS

#xcommand VAR <v,...> [AS <type>] [INIT <init>] [<sc: EXPORTED, EXPORT, VISIBLE, PROTECTED, HIDDEN, READONLY, RO, PUBLISHED>] => ;
   __LkClsVar( s_hClass, { <"v"> }, <init> )
#xcommand DATA <v,...> [AS <type>] [INIT <init>] [<sc: EXPORTED, EXPORT, VISIBLE, PROTECTED, HIDDEN, READONLY, RO, PUBLISHED>] => ;
   __LkClsVar( s_hClass, { <"v"> }, <init> )
#xcommand CLASSVAR <v,...> [AS <type>] [INIT <init>] [<sc: EXPORTED, EXPORT, VISIBLE, PROTECTED, HIDDEN, READONLY, RO, SHARED>] => ;
   __LkClsVar( s_hClass, { <"v"> }, <init>, .T. )
#xcommand CLASSDATA <v,...> [AS <type>] [INIT <init>] [<sc: EXPORTED, EXPORT, VISIBLE, PROTECTED, HIDDEN, READONLY, RO, SHARED>] => ;
   __LkClsVar( s_hClass, { <"v"> }, <init>, .T. )

#xcommand METHOD <m> [AS <type>] [<sc: CONSTRUCTOR, SETGET, EXPORTED, EXPORT, VISIBLE, PROTECTED, HIDDEN, PUBLISHED>] => ;
   __LkClsMethod( s_hClass, <"m"> )
#xcommand METHOD <m>( [<p,...>] ) [AS <type>] [<sc: CONSTRUCTOR, SETGET, EXPORTED, EXPORT, VISIBLE, PROTECTED, HIDDEN, PUBLISHED>] => ;
   __LkClsMethod( s_hClass, <"m"> )
#xcommand ERROR HANDLER <m> => __LkClsMethod( s_hClass, <"m"> ) ; __LkClsOnError( s_hClass, <"m"> )
#xcommand ERROR HANDLER <m>( [<p,...>] ) => __LkClsMethod( s_hClass, <"m"> ) ; __LkClsOnError( s_hClass, <"m"> )
#xcommand ON ERROR <m> => __LkClsMethod( s_hClass, <"m"> ) ; __LkClsOnError( s_hClass, <"m"> )
#xcommand ON ERROR <m>( [<p,...>] ) => __LkClsMethod( s_hClass, <"m"> ) ; __LkClsOnError( s_hClass, <"m"> )
#xcommand METHOD <m> <v: VIRTUAL, DEFERRED> => __ClsAddMsg( s_hClass, <"m">, NIL, 4 )
#xcommand METHOD <m>( [<p,...>] ) <v: VIRTUAL, DEFERRED> => __ClsAddMsg( s_hClass, <"m">, NIL, 4 )
#xcommand METHOD <m> [AS <type>] INLINE <code,...> => ;
   __ClsAddMsg( s_hClass, <"m">, {| Self | <code> }, 3 )
#xcommand METHOD <m>( [<p,...>] ) [AS <type>] INLINE <code,...> => ;
   __ClsAddMsg( s_hClass, <"m">, {| Self [, <p>] | <code> }, 3 )
#xcommand METHOD <m> [AS <type>] BLOCK <b> => __ClsAddMsg( s_hClass, <"m">, <b>, 3 )
#xcommand METHOD <m>( [<p,...>] ) [AS <type>] BLOCK <b> => __ClsAddMsg( s_hClass, <"m">, <b>, 3 )
#xcommand METHOD <m> CLASS <cls> => function <cls>_<m>()
#xcommand METHOD <m>( [<p,...>] ) CLASS <cls> => function <cls>_<m>( [<p>] )
#xcommand PROCEDURE <m>( [<p,...>] ) CLASS <cls> => procedure <cls>_<m>( [<p>] )

#xcommand ACCESS <m> [AS <type>] INLINE <code,...> => __ClsAddMsg( s_hClass, <"m">, {| Self | <code> }, 3 )
#xcommand ACCESS <m> [AS <type>] [<sc: EXPORTED, EXPORT, VISIBLE, PROTECTED, HIDDEN>] => ;
   __LkClsMethod( s_hClass, <"m"> )
#xcommand ASSIGN <m>( [<p,...>] ) [AS <type>] INLINE <code,...> => ;
   __ClsAddMsg( s_hClass, "_" + <"m">, {| Self [, <p>] | <code> }, 3 )

#xcommand ASSOCIATE CLASS <cls> WITH TYPE <type> => ;
   __clsAssocType( __clsInstSuper( @<cls>() ), <"type"> )
#xcommand ENABLE TYPE CLASS <type1> [, <typeN>] => ;
   ASSOCIATE CLASS __HB<type1> WITH TYPE <type1> [ ; ASSOCIATE CLASS __HB<typeN> WITH TYPE <typeN> ]
#xcommand ENABLE TYPE CLASS ALL => ;
   ENABLE TYPE CLASS Array, Block, Character, Date, Hash, Logical, Nil, Numeric, Pointer, Symbol, Timestamp

#xcommand EXPORTED: =>
#xcommand EXPORT: =>
#xcommand VISIBLE: =>
#xcommand PROTECTED: =>
#xcommand HIDDEN: =>
#xcommand PUBLISHED: =>

#endif
)";

// All the work is in the constructor, so one instance is enough to make the header known.
struct Registrar {
  // Hands the text to the preprocessor under the name hbclass.ch.
  Registrar() { pp::registerBuiltinHeader("hbclass.ch", kHbClassCh); }
};
// A namespace-scope object, so the constructor runs during the program's dynamic initialization.
Registrar g_registrar;

}  // namespace

}  // namespace xb
