// HB_SOCKET* and HB_INET* from scripts, against loopback peers: a server
// thread of the test, or the script's own listening socket (a connect to a
// listening socket completes before it is accepted, so one script can play
// both ends).
#include <zlib.h>

#include "net_support.h"
#include "rtl/socket_core.h"

namespace {

using nettest::Conn;
using nettest::Server;
using nettest::withPort;
using xb::test::runText;

TEST(NetSocket, TcpClientTalksToServer) {
  std::string got;
  Server srv([&](Conn& c, int) {
    got = c.bytes(5);
    c.send("HELLO back");
    c.close();
  });
  std::string out = runText(withPort(R"(
function Main()
   local s := hb_socketOpen(), cBuf := Space( 20 ), n, a
   ? hb_socketConnect( s, { 2, "127.0.0.1", $PORT } ), hb_socketGetError()
   a := hb_socketGetPeerName( s )
   ? a[ 1 ], a[ 2 ], a[ 3 ] == $PORT
   ? hb_socketSend( s, "hello" )
   n := hb_socketRecv( s, @cBuf,,, 5000 )
   ? n, "[" + Left( cBuf, n ) + "]", Len( cBuf )
   ? hb_socketRecv( s, @cBuf,,, 5000 )
   ? hb_socketClose( s )
   return nil
)", srv.port()));
  srv.join();
  EXPECT_EQ(got, "hello");
  EXPECT_EQ(out, "\n.T.          0\n         2 127.0.0.1 .T.\n         5\n        10 [HELLO back]         20\n"
                 "         0\n.T.");
}

// Listen, connect, accept, both directions, readiness and select.
TEST(NetSocket, ServerAndClientInOneScript) {
  std::string out = runText(R"(
function Main()
   local srv := hb_socketOpen(), cli := hb_socketOpen(), con, aAddr, nPort, cBuf := Space( 10 ), aR
   ? hb_socketSetReuseAddr( srv, .T. )
   ? hb_socketBind( srv, { 2, "127.0.0.1", 0 } ), hb_socketListen( srv )
   nPort := hb_socketGetSockName( srv )[ 3 ]
   ? nPort > 0
   ? hb_socketSelectRead( srv, 0 )
   ? hb_socketConnect( cli, { 2, "127.0.0.1", nPort }, 5000 )
   con := hb_socketAccept( srv, @aAddr, 5000 )
   ? ValType( con ), aAddr[ 1 ], aAddr[ 2 ]
   ? hb_socketSend( cli, "ping" ), hb_socketSelectRead( con, 5000 )
   ? hb_socketRecv( con, @cBuf, 2 ), cBuf
   aR := { srv, con, cli }
   ? hb_socketSelect( aR, .T.,,,,, 5000 ), Len( aR ), aR[ 1 ] == con
   aR := { { "server", srv }, { "conn", con } }
   ? hb_socketSelect( aR, .T., { { "cli", cli } }, .F.,,, 5000, {| x | x[ 2 ] } ), Len( aR ), aR[ 1 ][ 1 ]
   ? hb_socketSend( con, "pong" ), hb_socketRecv( cli, @cBuf,,, 5000 ), Left( cBuf, 4 )
   ? hb_socketShutdown( cli, 1 ), hb_socketRecv( con, @cBuf,,, 5000 )
   ? hb_socketRecv( con, @cBuf,,, 5000 )
   ? hb_socketGetFd( con ) > 2, hb_socketClose( con ), hb_socketClose( cli ), hb_socketClose( srv )
   return nil
)");
  EXPECT_EQ(out, "\n.T.\n.T. .T.\n.T.\n         0\n.T.\nP          2 127.0.0.1\n         4          1\n"
                 "         2 pi        \n         1          1 .T.\n         2          1 conn\n         4          4 pong\n"
                 ".T.          2\n         0\n.T. .T. .T. .T.");
}

TEST(NetSocket, DatagramsCarryTheSenderAddress) {
  std::string out = runText(R"(
#include "hbsocket.ch"
function Main()
   local a := hb_socketOpen( HB_SOCKET_AF_INET, HB_SOCKET_PT_DGRAM ), b := hb_socketOpen( 2, 2 ), nPort
   local cBuf := Space( 8 ), aFrom
   ? hb_socketBind( a, { 2, "127.0.0.1", 0 } ), hb_socketBind( b, { HB_SOCKET_AF_INET, "127.0.0.1", 0 } )
   nPort := hb_socketGetSockName( a )[ HB_SOCKET_ADINFO_PORT ]
   ? hb_socketSendTo( b, "datagram!", 4,, { 2, "127.0.0.1", nPort } )
   ? hb_socketRecvFrom( a, @cBuf,,, @aFrom, 5000 ), cBuf
   ? aFrom[ 2 ], aFrom[ 3 ] == hb_socketGetSockName( b )[ 3 ]
   return nil
)");
  EXPECT_EQ(out, "\n.T. .T.\n         4\n         4 data    \n127.0.0.1 .T.");
}

// Failures answer a value and leave their code; a wrong handle is an
// argument error.
TEST(NetSocket, ErrorsAndTheirCodes) {
  std::string out = runText(R"(
function Main()
   local s := hb_socketOpen(), t, nPort, cBuf := Space( 4 ), oErr
   ? hb_socketConnect( s, { 2, "not an address", 80 } ), hb_socketGetError(), hb_socketErrorString()
   t := hb_socketOpen()
   hb_socketBind( t, { 2, "127.0.0.1", 0 } )
   nPort := hb_socketGetSockName( t )[ 3 ]
   hb_socketClose( t )
   ? hb_socketConnect( s, { 2, "127.0.0.1", nPort } ), hb_socketGetError(), hb_socketErrorString()
   ? hb_socketErrorString( 2 ), hb_socketErrorString( 0 ) == ""
   t := hb_socketOpen()
   hb_socketBind( t, { 2, "127.0.0.1", 0 } )
   hb_socketListen( t )
   s := hb_socketOpen()
   hb_socketConnect( s, hb_socketGetSockName( t ) )
   ? hb_socketRecv( s, @cBuf,,, 30 ), hb_socketGetError(), hb_socketErrorString()
   hb_socketClose( s )
   BEGIN SEQUENCE WITH {| e | Break( e ) }
      hb_socketSend( s, "x" )
   RECOVER USING oErr
      ? oErr:description, oErr:subCode, oErr:operation, oErr:genCode
   END SEQUENCE
   BEGIN SEQUENCE WITH {| e | Break( e ) }
      hb_socketRecv( t, "not by reference" )
   RECOVER USING oErr
      ? oErr:description, oErr:subCode, oErr:operation
   END SEQUENCE
   return nil
)");
  EXPECT_EQ(out, "\n.F.          3 Wrong address\n.F.         14 Connection refused\nTimeout .T.\n"
                 "        -1          2 Timeout\nArgument error       2001 HB_SOCKETSEND          1\n"
                 "Argument error       2001 HB_SOCKETRECV");
}

TEST(NetSocket, ResolvesNamesAndAddresses) {
  std::string out = runText(R"(
function Main()
   local a := hb_socketResolveInetAddr( "127.0.0.1", 8080 ), h
   ? a[ 1 ], a[ 2 ], a[ 3 ]
   ? hb_socketResolveAddr( "localhost" )
   h := hb_socketGetHosts( "localhost" )
   ? ValType( h ), AScan( h, "127.0.0.1" ) > 0
   ? hb_socketResolveInetAddr( "no-such-host.invalid", 1 ), hb_socketGetError() > 0
   ? AScan( hb_socketGetIFaces(), {| x | x[ 4 ] == "127.0.0.1" .and. hb_bitAnd( x[ 3 ], 4 ) == 4 } ) > 0
   return nil
)");
  EXPECT_EQ(out, "\n         2 127.0.0.1       8080\n127.0.0.1\nA .T.\nNIL .T.\n.T.");
}

// The compressing filter puts a real zlib stream on the wire.
TEST(NetSocket, ZsockFilterCompressesTheWire) {
  std::string wire, reply;
  const std::string text(3000, 'a');
  Server srv([&](Conn& c, int) {
    wire = c.until(std::string("\x00\x00\xff\xff", 4));   // the sync-flush marker
    // Answer compressed too.
    z_stream z{};
    deflateInit(&z, 6);
    std::string in = "compressed answer", out(256, '\0');
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = (uInt)in.size();
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    c.send(out);
  });
  std::string out = runText(withPort(R"(
function Main()
   local s := hb_socketOpen(), z, cBuf := Space( 64 ), n
   hb_socketConnect( s, { 2, "127.0.0.1", $PORT } )
   z := hb_socketNewZSock( s )
   ? hb_socketGetFilter( z )
   ? hb_socketWrite( z, Replicate( "a", 3000 ) ), hb_socketFlush( z, 5000 )
   n := hb_socketRead( z, @cBuf,, 5000 )
   ? n, Left( cBuf, n )
   ? hb_socketClose( z )
   return nil
)", srv.port()));
  srv.join();
  EXPECT_EQ(out, "\nzsock>socket\n      3000          0\n        17 compressed answer\n.T.");
  ASSERT_LT(wire.size(), 100u);
  z_stream z{};
  inflateInit(&z);
  std::string plain(4000, '\0');
  z.next_in = reinterpret_cast<Bytef*>(wire.data());
  z.avail_in = (uInt)wire.size();
  z.next_out = reinterpret_cast<Bytef*>(plain.data());
  z.avail_out = (uInt)plain.size();
  inflate(&z, Z_SYNC_FLUSH);
  plain.resize(plain.size() - z.avail_out);
  inflateEnd(&z);
  EXPECT_EQ(plain, text);
}

TEST(NetSocket, ZnetFramesRoundTripBetweenTwoEnds) {
  std::string out = runText(R"(
function Main()
   local srv := hb_socketOpen(), cli := hb_socketOpen(), con, a, b, cBuf := Space( 2000 ), n, cAll := "", oErr
   hb_socketBind( srv, { 2, "127.0.0.1", 0 } )
   hb_socketListen( srv )
   hb_socketConnect( cli, hb_socketGetSockName( srv ) )
   con := hb_socketAccept( srv,, 5000 )
   a := hb_socketSetFilter( cli, "znet" )
   b := hb_socketNewZNet( con )
   ? hb_socketGetFilter( a ), hb_socketGetFilter( b )
   hb_socketAutoFlush( a, 1000 )
   ? hb_socketWrite( a, Replicate( "xyz", 500 ) )
   DO WHILE Len( cAll ) < 1500 .and. ( n := hb_socketRead( b, @cBuf,, 5000 ) ) > 0
      cAll += Left( cBuf, n )
   ENDDO
   ? Len( cAll ), cAll == Replicate( "xyz", 500 )
   // The wrapped handle gave its stream away.
   BEGIN SEQUENCE WITH {| e | Break( e ) }
      hb_socketGetFilter( con )
   RECOVER USING oErr
      ? oErr:subCode
   END SEQUENCE
   return nil
)");
  EXPECT_EQ(out, "\nznet>socket znet>socket\n      1500\n      1500 .T.\n      2001");
}

// Packets: the wire form, a receive spread over two calls, the size limit.
TEST(NetLpp, PacketsAcrossCalls) {
  std::string first, go;
  Server srv([&](Conn& c, int) {
    first = c.bytes(9);
    c.send(std::string("\x0a\x00\x00\x00" "abc", 7));
    go = c.bytes(6);
    c.send("defghij");
    c.send(std::string("\x05\x00\x00\x00" "12345", 9));
    c.rest();
  });
  std::string out = runText(withPort(R"(
function Main()
   local s := hb_socketOpen(), l, c := "unchanged"
   hb_socketConnect( s, { 2, "127.0.0.1", $PORT } )
   l := hb_lppCreate( s )
   ? hb_lppSend( l, "hello", 5000 ), hb_lppError( l ), hb_lppSendLen( l )
   hb_socketSelectRead( s, 5000 )   // the part of the answer has come
   ? hb_lppRecv( l, @c, 30 ), hb_lppError( l ), hb_lppRecvLen( l ), c
   ? hb_lppSend( l, "go" )
   ? hb_lppRecv( l, @c, 5000 ), c, hb_lppRecvLen( l )
   hb_lppSetLimit( l, 4 )
   ? hb_lppRecv( l, @c, 5000 ), hb_lppError( l )
   hb_lppDestroy( l )
   hb_socketClose( s )
   return nil
)", srv.port()));
  srv.join();
  EXPECT_EQ(first, std::string("\x05\x00\x00\x00hello", 9));
  EXPECT_EQ(go, std::string("\x02\x00\x00\x00go", 6));
  EXPECT_EQ(out, "\n.T.          0          0\n.F.          2          3 unchanged\n.T.\n"
                 ".T. abcdefghij          0\n.F.         37");
}

TEST(NetSocket, BlowfishKnownBlocks) {
  struct Case { std::string key; uint32_t l, r, wantL, wantR; };
  const Case cases[] = {
      {std::string(8, '\0'), 0, 0, 0x4EF99745, 0x6198DD78},
      {std::string(8, '\xff'), 0xFFFFFFFF, 0xFFFFFFFF, 0x51866FD5, 0xB85ECB8A},
  };
  for (const Case& k : cases) {
    uint32_t l = k.l, r = k.r;
    xb::net::blowfishEncrypt(k.key, l, r);
    EXPECT_EQ(l, k.wantL);
    EXPECT_EQ(r, k.wantR);
  }
}

// Encrypted links: both ends with the same key read each other; on the
// wire is the text under the cipher's counter-mode key stream.
TEST(NetSocket, EncryptedFilters) {
  std::string wire;
  Server srv([&](Conn& c, int) { wire = c.bytes(11); });
  std::string out = runText(withPort(R"(
function Main()
   local srv := hb_socketOpen(), cli := hb_socketOpen(), con, a, b, e, cBuf := Space( 64 ), n, cAll
   hb_socketBind( srv, { 2, "127.0.0.1", 0 } )
   hb_socketListen( srv )
   hb_socketConnect( cli, hb_socketGetSockName( srv ) )
   con := hb_socketAccept( srv,, 5000 )
   a := hb_socketNewBFSock( cli, { "key" => "k1", "iv" => "12345678" } )
   b := hb_socketSetFilter( con, "znet>bfsock", { "key" => "k1", "iv" => "12345678" } )
   a := hb_socketSetFilter( a, "znet" )
   ? hb_socketGetFilter( a ), hb_socketGetFilter( b )
   ? hb_socketWrite( a, "first" ), hb_socketWrite( a, " second" ), hb_socketFlush( a, 5000 )
   cAll := ""
   DO WHILE Len( cAll ) < 12 .and. ( n := hb_socketRead( b, @cBuf,, 5000 ) ) > 0
      cAll += Left( cBuf, n )
   ENDDO
   ? cAll
   e := hb_socketOpen()
   hb_socketConnect( e, { 2, "127.0.0.1", $PORT } )
   e := hb_socketNewBFSock( e, { "key" => "k" } )
   ? hb_socketWrite( e, "plain text!" ), hb_socketFlush( e, 5000 )
   ? hb_socketNewBFSock( hb_socketOpen() ), hb_socketGetError()
   return nil
)", srv.port()));
  srv.join();
  EXPECT_EQ(out, "\nznet>bfsock>socket znet>bfsock>socket\n         5          7          0\nfirst second\n"
                 "        11          0\nNIL          7");
  std::string plain = "plain text!", expect;
  for (uint64_t block = 0; expect.size() < plain.size(); ++block) {
    uint32_t l = (uint32_t)(block >> 32), r = (uint32_t)block;
    xb::net::blowfishEncrypt("k", l, r);
    for (int b = 0; b < 8 && expect.size() < plain.size(); ++b) {
      uint8_t k = (uint8_t)(b < 4 ? l >> (24 - 8 * b) : r >> (24 - 8 * (b - 4)));
      expect += (char)(plain[expect.size()] ^ k);
    }
  }
  EXPECT_EQ(wire, expect);
  EXPECT_NE(wire, plain);
}

// ---- the inet interface -------------------------------------------------------------

TEST(NetInet, LinesBlocksAndCounts) {
  std::string got;
  Server srv([&](Conn& c, int) {
    c.send("first line\r\nsecond\r\nA|B||tail");
    got = c.line();
    c.close();
  });
  std::string out = runText(withPort(R"(
function Main()
   local s := hb_inetConnect( "127.0.0.1", $PORT ), n := 0, cBuf := Space( 4 )
   ? hb_inetErrorCode( s ), hb_inetStatus( s ), hb_inetAddress( s ), hb_inetPort( s ) == $PORT
   hb_inetTimeout( s, 5000 )
   ? hb_inetRecvLine( s, @n ), n
   ? hb_inetRecvLine( s, @n ), n, hb_inetCount( s )
   ? hb_inetRecvEndBlock( s, "|" ), hb_inetRecvEndBlock( s, { "||", "|" }, @n ), n
   ? hb_inetSendAll( s, "reply" + hb_inetCRLF() )
   ? hb_inetRecv( s, @cBuf ), cBuf
   ? hb_inetRecvLine( s, @n ), n, hb_inetErrorCode( s ), hb_inetErrorDesc( s )
   ? hb_inetClose( s ), hb_inetClose( s ), hb_inetErrorCode( s ), hb_inetErrorDesc( s )
   ? hb_inetSend( s, "x" ), hb_inetStatus( s )
   return nil
)", srv.port()));
  srv.join();
  EXPECT_EQ(got, "reply\r\n");
  EXPECT_EQ(out, "\n         0          1 127.0.0.1 .T.\nfirst line         12\nsecond          8          8\n"
                 "A B          3\n         7\n         4 tail\nNIL          0         -2 Connection closed\n"
                 "         0         -1         -4 Closed socket\n        -1         -1");
}

// Timeouts, the period callback (asked at each timeout; .F. stops) and the
// overall time limit.
TEST(NetInet, TimeoutsAndPeriodCallback) {
  std::string out = runText(R"(
function Main()
   local srv := hb_inetServer( 0, "127.0.0.1" ), cli, con, nCalls := 0
   cli := hb_inetConnect( "127.0.0.1", hb_inetPort( srv ) )
   con := hb_inetAccept( srv )
   ? hb_inetTimeout( con, 20 ), hb_inetTimeout( con )
   ? hb_inetRecvLine( con ), hb_inetErrorCode( con ), hb_inetErrorDesc( con )
   hb_inetPeriodCallback( con, {|| ++nCalls < 3 } )
   ? hb_inetRecvLine( con ), nCalls, hb_inetErrorCode( con )
   nCalls := 0
   hb_inetPeriodCallback( con, { {| n | nCalls += n, .T. }, 10 } )
   hb_inetTimeLimit( con, 100 )
   ? hb_inetRecvLine( con ), nCalls > 0, hb_inetErrorCode( con )
   hb_inetClearPeriodCallback( con )
   hb_inetClearTimeLimit( con )
   hb_inetClearTimeout( con )
   ? hb_inetTimeout( con ), hb_inetTimeLimit( con ), hb_inetPeriodCallback( con )
   hb_inetSendAll( cli, "now" + Chr( 13 ) + Chr( 10 ) )
   ? hb_inetDataReady( con, 5000 ), hb_inetRecvLine( con )
   ? hb_inetDataReady( con, 0 )
   return nil
)");
  EXPECT_EQ(out, "\n        -1         20\nNIL         -1 Timeout\nNIL          3         -1\nNIL .T.         -1\n"
                 "        -1         -1 NIL\n         1 now\n         0");
}

TEST(NetInet, DatagramsAndCompression) {
  std::string out = runText(R"(
function Main()
   local a := hb_inetDGramBind( 0, "127.0.0.1" ), b := hb_inetDGram(), cBuf := Space( 10 )
   local srv, cli, con, cLine
   ? hb_inetDGramSend( b, "127.0.0.1", hb_inetPort( a ), "udp text" )
   hb_inetTimeout( a, 5000 )
   ? hb_inetDGramRecv( a, @cBuf ), cBuf, hb_inetAddress( a )
   srv := hb_inetServer( 0, "127.0.0.1" )
   cli := hb_inetConnect( "127.0.0.1", hb_inetPort( srv ) )
   con := hb_inetAccept( srv )
   hb_inetCompress( cli )
   hb_inetCompress( con )
   hb_inetTimeout( con, 5000 )
   ? hb_inetSendAll( cli, Replicate( "z", 5000 ) + hb_inetCRLF() )
   cLine := hb_inetRecvLine( con )
   ? Len( cLine ), cLine == Replicate( "z", 5000 )
   ? hb_inetIsSocket( con ), hb_inetIsSocket( "x" )
   ? AScan( hb_inetIfInfo(), "127.0.0.1" ) > 0, AScan( hb_inetGetHosts( "localhost" ), "127.0.0.1" ) > 0
   return nil
)");
  EXPECT_EQ(out, "\n         8\n         8 udp text   127.0.0.1\n      5002\n      5000 .T.\n.T. .F.\n.T. .T.");
}

TEST(NetInet, WrongArgumentsRaiseErrors) {
  std::string out = runText(R"(
function Main()
   local oErr, s := hb_inetCreate( 100 )
   ? hb_inetTimeout( s ), hb_inetStatus( s )
   BEGIN SEQUENCE WITH {| e | Break( e ) }
      hb_inetRecv( s, "abc" )
   RECOVER USING oErr
      ? oErr:description, oErr:subCode, oErr:operation
   END SEQUENCE
   BEGIN SEQUENCE WITH {| e | Break( e ) }
      hb_inetClose( "x" )
   RECOVER USING oErr
      ? oErr:subCode, oErr:operation
   END SEQUENCE
   return nil
)");
  EXPECT_EQ(out, "\n       100         -1\nArgument error       3012 HB_INETRECV\n      3012 HB_INETCLOSE");
}

}  // namespace
