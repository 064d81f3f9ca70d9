// HBGetList: a list of gets as an object whose methods are the READ
// functions applied to it. Written in the engine's language and compiled on
// first use.
#include "rtl/get_library.h"

namespace xb::rtl {
namespace {

// Script for the HBGetList class. Only ReadModal uses aGetList. The other methods call the global
// READ functions, so they act on the READ in progress rather than on this object's list. Methods
// taking oGet fall back to GetActive() when oGet is not an object. The GetActive method checks
// PCount() so that an explicit NIL clears the active get, while a call with no argument only reads
// it.
const char* const kSource = R"PRG(#include "hbclass.ch"

// A get list as an object: the READ functions applied to its own gets.
CREATE CLASS HBGetList
   VAR aGetList
   METHOD New( aGetList )
   METHOD ReadModal( nPos, oMenu, nMsgRow, nMsgLeft, nMsgRight, cMsgColor )
   METHOD GetActive( oGet )
   METHOD ReadVar( cName )
   METHOD ReadUpdated( lUpdated )
   METHOD KillRead( lKill )
   METHOD Updated()
   METHOD ReadExit( lExit )
   METHOD Reader( oGet )
   METHOD GetApplyKey( nKey, oGet )
   METHOD GetPreValidate( oGet )
   METHOD GetPostValidate( oGet )
   METHOD GetDoSetKey( bKey, oGet )
ENDCLASS

METHOD New( aGetList ) CLASS HBGetList
   ::aGetList := iif( HB_ISARRAY( aGetList ), aGetList, {} )
   RETURN Self

METHOD ReadModal( nPos, oMenu, nMsgRow, nMsgLeft, nMsgRight, cMsgColor ) CLASS HBGetList
   RETURN ReadModal( ::aGetList, nPos, oMenu, nMsgRow, nMsgLeft, nMsgRight, cMsgColor )

METHOD GetActive( oGet ) CLASS HBGetList
   RETURN iif( PCount() > 0, GetActive( oGet ), GetActive() )

METHOD ReadVar( cName ) CLASS HBGetList
   RETURN ReadVar( cName )

METHOD ReadUpdated( lUpdated ) CLASS HBGetList
   RETURN ReadUpdated( lUpdated )

METHOD KillRead( lKill ) CLASS HBGetList
   RETURN ReadKill( lKill )

METHOD Updated() CLASS HBGetList
   RETURN Updated()

METHOD ReadExit( lExit ) CLASS HBGetList
   RETURN ReadExit( lExit )

METHOD Reader( oGet ) CLASS HBGetList
   GetReader( iif( HB_ISOBJECT( oGet ), oGet, GetActive() ) )
   RETURN Self

METHOD GetApplyKey( nKey, oGet ) CLASS HBGetList
   GetApplyKey( iif( HB_ISOBJECT( oGet ), oGet, GetActive() ), nKey )
   RETURN Self

METHOD GetPreValidate( oGet ) CLASS HBGetList
   RETURN GetPreValidate( iif( HB_ISOBJECT( oGet ), oGet, GetActive() ) )

METHOD GetPostValidate( oGet ) CLASS HBGetList
   RETURN GetPostValidate( iif( HB_ISOBJECT( oGet ), oGet, GetActive() ) )

METHOD GetDoSetKey( bKey, oGet ) CLASS HBGetList
   GetDoSetKey( bKey, iif( HB_ISOBJECT( oGet ), oGet, GetActive() ) )
   RETURN Self
)PRG";

// Module name getlist, used in load messages and as the file name getlist.prg.
const ScriptLibrary kLibrary{"getlist", kSource};

struct Registrar {
  Registrar() {
    // Only the class function is registered. Calling HBGETLIST loads the module, and
    // HBGetList():New( aList ) then builds an object, with a non-array list becoming {}.
    registerScriptLibrary(&kLibrary, {
                        "HBGETLIST"});
  }
};
// Its construction at start-up performs the registration.
Registrar g_registrar;

}  // namespace
}  // namespace xb::rtl
