// The standard header hbsocket.ch: the constants of the socket functions
// (families, types, protocols, shutdown modes, message flags, the layout of
// address and interface arrays, error codes).
#include "pp/pp.h"

namespace xb::net {
namespace {

// The header's whole text as a raw string, handed to the preprocessor instead of a file on disk.
// The include guard makes a second #include of hbsocket.ch in one compilation add nothing. The PF_
// names are aliases of the AF_ values, ADINFO_ADDRESS and ADINFO_PATH name the same slot 2, and
// IFINFO_LEN equals the highest IFINFO index. The socket error codes are positive and jump from 55
// to 63, while the HB_INET_ERR codes are zero or negative. Each #define is substituted into the
// script at compile time, so changing a value changes what already written scripts compare
// against.
const char* const kHbSocketCh = R"CH(/* Socket constants */
#ifndef HB_SOCKET_CH_
#define HB_SOCKET_CH_

#define HB_SOCKET_AF_LOCAL          1
#define HB_SOCKET_AF_INET           2
#define HB_SOCKET_AF_INET6          10
#define HB_SOCKET_AF_PACKET         17
#define HB_SOCKET_PF_LOCAL          HB_SOCKET_AF_LOCAL
#define HB_SOCKET_PF_INET           HB_SOCKET_AF_INET
#define HB_SOCKET_PF_INET6          HB_SOCKET_AF_INET6

#define HB_SOCKET_PT_STREAM         1
#define HB_SOCKET_PT_DGRAM          2
#define HB_SOCKET_PT_RAW            3
#define HB_SOCKET_PT_RDM            4
#define HB_SOCKET_PT_SEQPACKET      5

#define HB_SOCKET_IPPROTO_IP        0
#define HB_SOCKET_IPPROTO_ICMP      1
#define HB_SOCKET_IPPROTO_TCP       6
#define HB_SOCKET_IPPROTO_UDP       17
#define HB_SOCKET_IPPROTO_IPV6      41

#define HB_SOCKET_SHUT_RD           0
#define HB_SOCKET_SHUT_WR           1
#define HB_SOCKET_SHUT_RDWR         2

#define HB_SOCKET_MSG_OOB           1
#define HB_SOCKET_MSG_PEEK          2
#define HB_SOCKET_MSG_DONTROUTE     4
#define HB_SOCKET_MSG_WAITALL       8

#define HB_SOCKET_ADINFO_FAMILY     1
#define HB_SOCKET_ADINFO_ADDRESS    2
#define HB_SOCKET_ADINFO_PATH       2
#define HB_SOCKET_ADINFO_PORT       3

#define HB_SOCKET_IFINFO_FAMILY     1
#define HB_SOCKET_IFINFO_NAME       2
#define HB_SOCKET_IFINFO_FLAGS      3
#define HB_SOCKET_IFINFO_ADDR       4
#define HB_SOCKET_IFINFO_NETMASK    5
#define HB_SOCKET_IFINFO_BROADCAST  6
#define HB_SOCKET_IFINFO_P2PADDR    7
#define HB_SOCKET_IFINFO_HWADDR     8
#define HB_SOCKET_IFINFO_LEN        8

#define HB_SOCKET_IFF_UP            0x0001
#define HB_SOCKET_IFF_BROADCAST     0x0002
#define HB_SOCKET_IFF_LOOPBACK      0x0004
#define HB_SOCKET_IFF_POINTOPOINT   0x0008
#define HB_SOCKET_IFF_MULTICAST     0x0010

#define HB_SOCKET_ERR_PIPE              1
#define HB_SOCKET_ERR_TIMEOUT           2
#define HB_SOCKET_ERR_WRONGADDR         3
#define HB_SOCKET_ERR_AFNOSUPPORT       4
#define HB_SOCKET_ERR_PFNOSUPPORT       5
#define HB_SOCKET_ERR_PROTONOSUPPORT    6
#define HB_SOCKET_ERR_PARAMVALUE        7
#define HB_SOCKET_ERR_NOSUPPORT         8
#define HB_SOCKET_ERR_NORESOURCE        9
#define HB_SOCKET_ERR_ACCESS            10
#define HB_SOCKET_ERR_ADDRINUSE         11
#define HB_SOCKET_ERR_INTERRUPT         12
#define HB_SOCKET_ERR_ALREADYCONNECTED  13
#define HB_SOCKET_ERR_CONNREFUSED       14
#define HB_SOCKET_ERR_CONNABORTED       15
#define HB_SOCKET_ERR_CONNRESET         16
#define HB_SOCKET_ERR_NETUNREACH        17
#define HB_SOCKET_ERR_NETDOWN           18
#define HB_SOCKET_ERR_NETRESET          19
#define HB_SOCKET_ERR_INPROGRESS        20
#define HB_SOCKET_ERR_ALREADY           21
#define HB_SOCKET_ERR_ADDRNOTAVAIL      22
#define HB_SOCKET_ERR_READONLY          23
#define HB_SOCKET_ERR_AGAIN             24
#define HB_SOCKET_ERR_INVALIDHANDLE     25
#define HB_SOCKET_ERR_INVAL             26
#define HB_SOCKET_ERR_PROTO             27
#define HB_SOCKET_ERR_PROTOTYPE         28
#define HB_SOCKET_ERR_NOFILE            29
#define HB_SOCKET_ERR_NOBUFS            30
#define HB_SOCKET_ERR_NOMEM             31
#define HB_SOCKET_ERR_FAULT             32
#define HB_SOCKET_ERR_NAMETOOLONG       33
#define HB_SOCKET_ERR_NOENT             34
#define HB_SOCKET_ERR_NOTDIR            35
#define HB_SOCKET_ERR_LOOP              36
#define HB_SOCKET_ERR_MSGSIZE           37
#define HB_SOCKET_ERR_DESTADDRREQ       38
#define HB_SOCKET_ERR_NOPROTOOPT        39
#define HB_SOCKET_ERR_NOTCONN           40
#define HB_SOCKET_ERR_SHUTDOWN          41
#define HB_SOCKET_ERR_TOOMANYREFS       42
#define HB_SOCKET_ERR_RESTARTSYS        43
#define HB_SOCKET_ERR_NOSR              44
#define HB_SOCKET_ERR_HOSTDOWN          45
#define HB_SOCKET_ERR_HOSTUNREACH       46
#define HB_SOCKET_ERR_NOTEMPTY          47
#define HB_SOCKET_ERR_USERS             48
#define HB_SOCKET_ERR_DQUOT             49
#define HB_SOCKET_ERR_STALE             50
#define HB_SOCKET_ERR_REMOTE            51
#define HB_SOCKET_ERR_PROCLIM           52
#define HB_SOCKET_ERR_DISCON            53
#define HB_SOCKET_ERR_NOMORE            54
#define HB_SOCKET_ERR_CANCELLED         55
#define HB_SOCKET_ERR_TRYAGAIN          63
#define HB_SOCKET_ERR_HOSTNOTFOUND      64
#define HB_SOCKET_ERR_NORECOVERY        65
#define HB_SOCKET_ERR_NODATA            66
#define HB_SOCKET_ERR_SYSCALLFAILURE    67
#define HB_SOCKET_ERR_OTHER             68

#define HB_INET_ERR_OK              0
#define HB_INET_ERR_TIMEOUT         ( -1 )
#define HB_INET_ERR_CLOSEDCONN      ( -2 )
#define HB_INET_ERR_BUFFOVERRUN     ( -3 )
#define HB_INET_ERR_CLOSEDSOCKET    ( -4 )

#endif
)CH";

// A file-scope object that exists only for its constructor. As a global in an unnamed namespace it
// is built during the program's static initialization, so the header gets registered without any
// call from elsewhere. Nothing else refers to the object.
struct Registrar {
  // Pairs the include name with the text. kHbSocketCh points at a string literal, which lives for
  // the whole program, so the pointer stays valid however long the registry keeps it. The name is
  // the one a script writes, as in #include "hbsocket.ch".
  Registrar() { pp::registerBuiltinHeader("hbsocket.ch", kHbSocketCh); }
} registrar;

}  // namespace
}  // namespace xb::net
