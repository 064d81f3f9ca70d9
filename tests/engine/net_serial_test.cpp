// Serial ports over a pseudo-terminal: the test holds the master side and
// answers from a thread; the script opens the slave as its port.
#include <fcntl.h>
#include <termios.h>

#include "net_support.h"

namespace {

using xb::test::runText;

struct Pty {
  int master = -1;
  std::string slave;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    slave = ptsname(master);
  }
  ~Pty() { ::close(master); }
  // Bytes from the port until `mark` has come (bounded wait).
  std::string readUntil(const std::string& mark) {
    std::string got;
    while (got.find(mark) == std::string::npos) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, nettest::kWaitMs) <= 0) break;
      char buf[256];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, (size_t)n);
    }
    return got;
  }
  void write(const std::string& s) { (void)!::write(master, s.data(), s.size()); }
};

std::string withDevice(std::string text, const std::string& dev) {
  for (size_t p; (p = text.find("$DEV")) != std::string::npos;) text.replace(p, 4, dev);
  return text;
}

TEST(NetSerial, HbComTalksOverAPty) {
  Pty pty;
  std::string got;
  termios seen{};
  std::thread peer([&] {
    got = pty.readUntil("\r");
    // The slave's own settings (the master side has separate ones).
    int fd = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    tcgetattr(fd, &seen);
    ::close(fd);
    pty.write("OK\r\n");
  });
  std::string out = runText(withDevice(R"(
#include "hbcom.ch"
function Main()
   local c := Space( 10 ), n, cAll := ""
   ? hb_comOpen( 0 ), hb_comGetError( 0 )
   ? hb_comSetDevice( 7, "/dev/no-such-tty" ), hb_comOpen( 7 ), hb_comGetError( 7 )
   ? hb_comSetDevice( 1, "$DEV" ), hb_comGetDevice( 1 ), hb_comFindPort( "$DEV" )
   ? hb_comSend( 1, "x" ), hb_comGetError( 1 )
   ? hb_comOpen( 1 ), hb_comOpen( 1 ), hb_comGetError( 1 )
   ? hb_comInit( 1, 19200, "E", 7, 2 ), hb_comInit( 1, 12345 ), hb_comGetError( 1 )
   ? hb_comRecv( 1, @c,, 30 ), hb_comGetError( 1 )
   ? hb_comSend( 1, "AT" + Chr( 13 ) )
   DO WHILE Len( cAll ) < 4 .and. ( n := hb_comRecv( 1, @c,, 5000 ) ) > 0
      cAll += Left( c, n )
   ENDDO
   ? cAll == "OK" + Chr( 13 ) + Chr( 10 ), hb_comInputCount( 1 )
   ? hb_comFlush( 1, HB_COM_IOFLUSH ), hb_comGetDeviceHandle( 1 ) > 2
   ? hb_comClose( 1 ), hb_comClose( 1 ), hb_comGetError( 1 ) == HB_COM_ERR_CLOSED
   return nil
)", pty.slave));
  peer.join();
  EXPECT_EQ(got, "AT\r");
  // A pseudo-terminal keeps speed and stop bits but forces 8 bits without
  // parity, so only those two show the settings.
  EXPECT_TRUE(seen.c_cflag & CSTOPB);
  EXPECT_EQ(cfgetospeed(&seen), (speed_t)B19200);
  EXPECT_EQ(out, "\n.F.          1\n.T. .F.         12\n.T. " + pty.slave + "          1\n"
                 "        -1          2\n.T. .F.          8\n.T. .F.          5\n        -1          3\n"
                 "         3\n.T.          0\n.T. .T.\n.T. .F. .T.");
}

TEST(NetSerial, CtComFunctions) {
  Pty pty;
  std::string got;
  std::thread peer([&] {
    got = pty.readUntil("ping");
    pty.write("pong");
  });
  std::string out = runText(withDevice(R"(
function Main()
   local t
   ? COM_DevName( 2, "$DEV" ) == "/dev/ttyS1", COM_DevName( 2 )
   ? COM_Open( 2 ), COM_Init( 2, 9600, "N", 8, 1 )
   ? COM_Send( 2, "ping" ), COM_SCount( 2 )
   t := Seconds()
   DO WHILE COM_Count( 2 ) < 4 .and. Abs( Seconds() - t ) < 10
   ENDDO
   ? COM_Count( 2 ), COM_Read( 2, 2, .T. ), COM_Read( 2 ), COM_Count( 2 )
   ? COM_Soft( 2, .T. ), COM_Soft( 2 ), COM_Hard( 2 ), COM_Remote( 2 )
   ? COM_Soft_R( 2 ), COM_Soft_S( 2 )
   ? COM_Crc( "123456789" ), COM_Crc( "123456789", 0, 0x18005 )
   ? COM_Close( 2 ), COM_Read( 2 ), COM_Send( 2, "abc" )
   return nil
)", pty.slave));
  peer.join();
  EXPECT_EQ(got, "ping");
  EXPECT_EQ(out, "\n.T. " + pty.slave + "\n.T. .T.\n         0          0\n         4 po pong          0\n"
                 ".F. .T. .F. .F.\n.F. .F.\n     12739      65256\n.T.           3");
}

// With error marking on, a real 0xFF still reads as one byte; a discard
// character never reaches the script.
TEST(NetSerial, ErrorAndDiscardCharacters) {
  Pty pty;
  std::thread peer([&] {
    pty.readUntil("go");   // the script's settings are in force by now
    pty.write(std::string("a\xff\x00" "b\xff", 5));
  });
  std::string out = runText(withDevice(R"(
function Main()
   local c := Space( 16 ), n, cAll := ""
   hb_comSetDevice( 3, "$DEV" )
   ? hb_comOpen( 3 ), hb_comErrorChar( 3, Asc( "?" ) ), hb_comDiscardChar( 3, 0 )
   ? hb_comSend( 3, "go" )
   DO WHILE Len( cAll ) < 4 .and. ( n := hb_comRecv( 3, @c,, 5000 ) ) > 0
      cAll += Left( c, n )
   ENDDO
   ? hb_StrToHex( cAll )
   ? hb_comErrorChar( 3, -1 ), hb_comDiscardChar( 3, -1 ), hb_comClose( 3 )
   ? hb_comErrorChar( 3, 1 ), hb_comGetError( 3 )
   return nil
)", pty.slave));
  peer.join();
  EXPECT_EQ(out, "\n.T. .T. .T.\n         2\n61FF62FF\n.T. .T. .T.\n.F.          2");
}

}  // namespace
