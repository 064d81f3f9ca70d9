// Built-in headers: the registry that #include searches before the file
// system, and the texts of the standard headers that ship with the engine.
// Other parts register theirs (hbclass.ch) from static initialisers, so the
// registry is created on first use and guarded by a mutex.
#include <map>
#include <mutex>

#include "lexer.h"
#include "pp.h"

namespace xb::pp {

namespace {

// Each built-in header text is ordinary source wrapped in its own include guard, so including it a
// second time defines nothing again.
const char* const kSetCh = R"(// SET numbers for Set()
#ifndef _SET_CH
#define _SET_CH
#define _SET_EXACT         1
#define _SET_FIXED         2
#define _SET_DECIMALS      3
#define _SET_DATEFORMAT    4
#define _SET_EPOCH         5
#define _SET_PATH          6
#define _SET_DEFAULT       7
#define _SET_EXCLUSIVE     8
#define _SET_SOFTSEEK      9
#define _SET_UNIQUE       10
#define _SET_DELETED      11
#define _SET_CANCEL       12
#define _SET_DEBUG        13
#define _SET_TYPEAHEAD    14
#define _SET_COLOR        15
#define _SET_CURSOR       16
#define _SET_CONSOLE      17
#define _SET_ALTERNATE    18
#define _SET_ALTFILE      19
#define _SET_DEVICE       20
#define _SET_EXTRA        21
#define _SET_EXTRAFILE    22
#define _SET_PRINTER      23
#define _SET_PRINTFILE    24
#define _SET_MARGIN       25
#define _SET_BELL         26
#define _SET_CONFIRM      27
#define _SET_ESCAPE       28
#define _SET_INSERT       29
#define _SET_EXIT         30
#define _SET_INTENSITY    31
#define _SET_SCOREBOARD   32
#define _SET_DELIMITERS   33
#define _SET_DELIMCHARS   34
#define _SET_WRAP         35
#define _SET_MESSAGE      36
#define _SET_MCENTER      37
#define _SET_SCROLLBREAK  38
#define _SET_EVENTMASK    39
#define _SET_VIDEOMODE    40
#define _SET_MBLOCKSIZE   41
#define _SET_MFILEEXT     42
#define _SET_STRICTREAD   43
#define _SET_OPTIMIZE     44
#define _SET_AUTOPEN      45
#define _SET_AUTORDER     46
#define _SET_AUTOSHARE    47
#define _SET_COUNT        47
#define _SET_LANGUAGE     100
#define _SET_IDLEREPEAT   101
#define _SET_FILECASE     102
#define _SET_DIRCASE      103
#define _SET_DIRSEPARATOR 104
#define _SET_EOF          105
#define _SET_HARDCOMMIT   106
#define _SET_FORCEOPT     107
#define _SET_DBFLOCKSCHEME 108
#define _SET_DEFEXTENSIONS 109
#define _SET_EOL          110
#define _SET_TRIMFILENAME 111
#define _SET_HBOUTLOG     112
#define _SET_HBOUTLOGINFO 113
#define _SET_CODEPAGE     114
#define _SET_OSCODEPAGE   115
#define _SET_TIMEFORMAT   116
#define _SET_DBCODEPAGE   117
#endif
)";

// The text is stored verbatim and reaches the preprocessor like file contents would.
const char* const kErrorCh = R"(// generic error codes (EG_*) and severities (ES_*)
#ifndef _ERROR_CH
#define _ERROR_CH
#define ES_WHOCARES      0
#define ES_WARNING       1
#define ES_ERROR         2
#define ES_CATASTROPHIC  3
#define EG_ARG           1
#define EG_BOUND         2
#define EG_STROVERFLOW   3
#define EG_NUMOVERFLOW   4
#define EG_ZERODIV       5
#define EG_NUMERR        6
#define EG_SYNTAX        7
#define EG_COMPLEXITY    8
#define EG_MEM          11
#define EG_NOFUNC       12
#define EG_NOMETHOD     13
#define EG_NOVAR        14
#define EG_NOALIAS      15
#define EG_NOVARMETHOD  16
#define EG_BADALIAS     17
#define EG_DUPALIAS     18
#define EG_NOOBJECT     19
#define EG_CREATE       20
#define EG_OPEN         21
#define EG_CLOSE        22
#define EG_READ         23
#define EG_WRITE        24
#define EG_PRINT        25
#define EG_UNSUPPORTED  30
#define EG_LIMIT        31
#define EG_CORRUPTION   32
#define EG_DATATYPE     33
#define EG_DATAWIDTH    34
#define EG_NOTABLE      35
#define EG_NOORDER      36
#define EG_SHARED       37
#define EG_UNLOCKED     38
#define EG_READONLY     39
#define EG_APPENDLOCK   40
#define EG_LOCK         41
#define EG_ARRACCESS    42
#define EG_ARRASSIGN    43
#define EG_ARRDIMENSION 44
#define EG_NOTARRAY     45
#define EG_CONDITION    46
#endif
)";

// The constants here are plain #define lines with no rules of their own.
const char* const kFileioCh = R"(// low-level file access modes, seek origins, attributes
#ifndef _FILEIO_CH
#define _FILEIO_CH
#define FO_READ        0
#define FO_WRITE       1
#define FO_READWRITE   2
#define FO_COMPAT      0
#define FO_EXCLUSIVE  16
#define FO_DENYWRITE  32
#define FO_DENYREAD   48
#define FO_DENYNONE   64
#define FO_SHARED     64
#define FO_CREAT     256
#define FO_TRUNC     512
#define FO_EXCL     1024
#define FS_SET         0
#define FS_RELATIVE    1
#define FS_END         2
#define FC_NORMAL      0
#define FC_READONLY    1
#define FC_HIDDEN      2
#define FC_SYSTEM      4
#define F_ERROR      ( -1 )
#endif
)";

// The values are kept exactly as written; several names share one value.
const char* const kInkeyCh = R"(// key codes returned by Inkey()
#ifndef _INKEY_CH
#define _INKEY_CH
#define INKEY_MOVE       1
#define INKEY_LDOWN      2
#define INKEY_LUP        4
#define INKEY_RDOWN      8
#define INKEY_RUP       16
#define INKEY_KEYBOARD 128
#define INKEY_ALL      255
#define K_UP             5
#define K_DOWN          24
#define K_LEFT          19
#define K_RIGHT          4
#define K_HOME           1
#define K_END            6
#define K_PGUP          18
#define K_PGDN           3
#define K_CTRL_LEFT     26
#define K_CTRL_RIGHT     2
#define K_CTRL_HOME     29
#define K_CTRL_END      23
#define K_CTRL_PGUP     31
#define K_CTRL_PGDN     30
#define K_ENTER         13
#define K_RETURN        13
#define K_SPACE         32
#define K_ESC           27
#define K_INS           22
#define K_DEL            7
#define K_BS             8
#define K_TAB            9
#define K_SH_TAB       271
#define K_CTRL_ENTER    10
#define K_CTRL_RET      10
#define K_F1            28
#define K_F2            -1
#define K_F3            -2
#define K_F4            -3
#define K_F5            -4
#define K_F6            -5
#define K_F7            -6
#define K_F8            -7
#define K_F9            -8
#define K_F10           -9
#define K_F11          -40
#define K_F12          -41
#define K_CTRL_A         1
#define K_CTRL_B         2
#define K_CTRL_C         3
#define K_CTRL_D         4
#define K_CTRL_E         5
#define K_CTRL_F         6
#define K_CTRL_G         7
#define K_CTRL_H         8
#define K_CTRL_I         9
#define K_CTRL_J        10
#define K_CTRL_K        11
#define K_CTRL_L        12
#define K_CTRL_M        13
#define K_CTRL_N        14
#define K_CTRL_O        15
#define K_CTRL_P        16
#define K_CTRL_Q        17
#define K_CTRL_R        18
#define K_CTRL_S        19
#define K_CTRL_T        20
#define K_CTRL_U        21
#define K_CTRL_V        22
#define K_CTRL_W        23
#define K_CTRL_X        24
#define K_CTRL_Y        25
#define K_CTRL_Z        26
#endif
)";

// DBS_LEN and DBS_ALEN share one value, as written.
const char* const kDbstructCh = R"(// positions in a DBSTRUCT() field entry
#ifndef _DBSTRUCT_CH
#define _DBSTRUCT_CH
#define DBS_NAME   1
#define DBS_TYPE   2
#define DBS_LEN    3
#define DBS_DEC    4
#define DBS_ALEN   4
#endif
)";

// Unlike the other texts, this one holds #translate and #command/#xcommand rules. ISNIL(x) is
// rewritten to ( x == NIL ), and DEFAULT a TO 1 becomes an IF that assigns only when a is NIL,
// with one more such IF for each `, v TO x` pair.
const char* const kCommonCh = R"(// type tests and argument defaults
#ifndef _COMMON_CH
#define _COMMON_CH
#translate ISNIL( <v> )       => ( <v> == NIL )
#translate ISARRAY( <v> )     => ( ValType( <v> ) == "A" )
#translate ISBLOCK( <v> )     => ( ValType( <v> ) == "B" )
#translate ISCHARACTER( <v> ) => ( ValType( <v> ) == "C" )
#translate ISDATE( <v> )      => ( ValType( <v> ) == "D" )
#translate ISLOGICAL( <v> )   => ( ValType( <v> ) == "L" )
#translate ISMEMO( <v> )      => ( ValType( <v> ) == "M" )
#translate ISNUMBER( <v> )    => ( ValType( <v> ) == "N" )
#translate ISOBJECT( <v> )    => ( ValType( <v> ) == "O" )
#xcommand DEFAULT <v> TO <x> [, <vN> TO <xN>] ;
   => IF <v> == NIL ; <v> := <x> ; END [; IF <vN> == NIL ; <vN> := <xN> ; END]
#command UPDATE <v> IF <cond> TO <x> => IF <cond> ; <v> := <x> ; END
#define TRUE  .T.
#define FALSE .F.
#define YES   .T.
#define NO    .F.
#endif
)";

// The frame strings use e"..." literals with escapes, and the _UNI names expand to the same
// strings as B_SINGLE and B_DOUBLE.
const char* const kBoxCh = R"(// frame strings for DispBox() (code page 437 line characters)
#ifndef _BOX_CH
#define _BOX_CH
#define B_SINGLE        e"\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3"
#define B_DOUBLE        e"\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA"
#define B_SINGLE_DOUBLE e"\xD6\xC4\xB7\xBA\xBD\xC4\xD3\xBA"
#define B_DOUBLE_SINGLE e"\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3"
#define HB_B_SINGLE_UNI        B_SINGLE
#define HB_B_DOUBLE_UNI        B_DOUBLE
#endif
)";

// These are constants only; this text defines no class syntax.
const char* const kHbooCh = R"(// message kinds and scopes of the class engine (__ClsAddMsg)
#ifndef _HBOO_CH
#define _HBOO_CH
#define HB_OO_MSG_METHOD      0
#define HB_OO_MSG_DATA        1
#define HB_OO_MSG_CLASSDATA   2
#define HB_OO_MSG_INLINE      3
#define HB_OO_MSG_VIRTUAL     4
#define HB_OO_MSG_SUPER       5
#define HB_OO_MSG_ONERROR     6
#define HB_OO_MSG_DESTRUCTOR  7
#define HB_OO_MSG_PROPERTY   32
#define HB_OO_CLSTP_EXPORTED    1
#define HB_OO_CLSTP_PROTECTED   2
#define HB_OO_CLSTP_HIDDEN      4
#define HB_OO_CLSTP_CTOR        8
#define HB_OO_CLSTP_READONLY   16
#define HB_OO_CLSTP_SHARED     32
#define HB_OO_CLSTP_CLASS      64
#define HB_OO_CLSTP_SUPER     128
#endif
)";

// Stores header texts under upper-cased names, so lookups ignore case: "SET.CH" and "set.ch" find
// the same entry. The mutex guards the map for registration and lookup.
struct Registry {
  std::mutex mu;
  std::map<std::string, std::string> headers;   // key: upper-case name
  // The standard texts are loaded by the constructor, before registry() first returns, so a header
  // registered later under the same name replaces the standard one rather than being overwritten
  // by it.
  Registry() {
    headers[upper("set.ch")] = kSetCh;
    headers[upper("error.ch")] = kErrorCh;
    headers[upper("fileio.ch")] = kFileioCh;
    headers[upper("inkey.ch")] = kInkeyCh;
    headers[upper("dbstruct.ch")] = kDbstructCh;
    headers[upper("common.ch")] = kCommonCh;
    headers[upper("box.ch")] = kBoxCh;
    headers[upper("hboo.ch")] = kHbooCh;
  }
};

Registry& registry() {
  // A function-local static is constructed on first call, whichever file's static initialiser
  // calls first, and C++11 makes that first construction thread-safe.
  static Registry r;
  return r;
}

}  // namespace

void registerBuiltinHeader(const std::string& name, const std::string& text) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  // Adds a header, or replaces one of the same name, with a copy of the text stored under the
  // lock.
  r.headers[upper(name)] = text;
}

const std::string* builtinHeader(const std::string& name) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  // The result is the address of the stored string, or null for an unknown name; std::map does not
  // move existing nodes when other headers are inserted.
  auto it = r.headers.find(upper(name));
  return it == r.headers.end() ? nullptr : &it->second;
}

}  // namespace xb::pp
