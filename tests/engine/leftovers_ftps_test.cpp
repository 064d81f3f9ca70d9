// Explicit FTPS: the FTP client starts in the clear, asks for TLS with AUTH
// TLS before it logs in, then runs the login, the commands and a private
// data link inside TLS. The in-test server uses a throw-away certificate.
#include <signal.h>

#include "net_tls_support.h"

namespace {

using nettest::acceptOne;
using nettest::Conn;
using nettest::identity;
using nettest::Server;
using nettest::TlsConn;
using nettest::withPort;
using xb::test::runText;

class LeftoversFtps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    signal(SIGPIPE, SIG_IGN);
    identity();
  }
  void SetUp() override { setenv("SSL_CERT_FILE", identity().pemPath.c_str(), 1); }
  void TearDown() override { unsetenv("SSL_CERT_FILE"); }
};

struct Session {
  std::vector<std::string> plain, secure;   // commands before and inside TLS
  bool handshake = false, dataHandshake = false, dataResumed = false;
};

// Serves one explicit session: greeting and AUTH TLS in the clear, then the
// login and a listing inside TLS.
void serveExplicit(Conn& c, Session& s) {
  c.send("220 ready\r\n");
  s.plain.push_back(c.line());
  c.send("234 AUTH TLS ok\r\n");
  TlsConn t(c.fd());
  s.handshake = t.ok();
  if (!s.handshake) return;
  for (const char* r : {"331 password\r\n", "230 in\r\n", "200 PBSZ=0\r\n", "200 private\r\n", "200 binary\r\n"}) {
    s.secure.push_back(t.line());
    t.send(r);
  }
  int port, lfd = nettest::listenLoopback(port);
  s.secure.push_back(t.line());   // PASV
  t.send("227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," + std::to_string(port % 256) +
         ")\r\n");
  int dfd = acceptOne(lfd);
  ::close(lfd);
  s.secure.push_back(t.line());   // LIST
  t.send("150 here\r\n");
  {
    Conn holder(dfd);
    TlsConn d(dfd);
    s.dataHandshake = d.ok();
    s.dataResumed = d.resumed();
    d.send("-rw-r--r-- 1 joe staff 42 Mar 05 2024 private.txt\r\n");
  }
  t.send("226 done\r\n");
  s.secure.push_back(t.line());
  t.send("221 bye\r\n");
}

// ftpes URLs and EnableSSL on a plain ftp URL both take the explicit road:
// nothing but AUTH TLS travels in the clear, and the password never does.
TEST_F(LeftoversFtps, AuthTlsBeforeTheLogin) {
  struct Case {
    const char* name;
    const char* open;
  };
  const Case cases[] = {
      {"ftpes url", R"(o := TIPClientFTP():New( "ftpes://joe:secret@localhost:$PORT/" ))"},
      {"EnableSSL", R"(o := TIPClientFTP():New( "ftp://joe:secret@localhost:$PORT/" ) ; o:EnableSSL( .T. ))"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Session s;
    Server srv([&](Conn& c, int) { serveExplicit(c, s); });
    std::string out = runText(withPort(std::string(R"(
function Main()
   local o
   )") + k.open + R"(
   ? o:lSSL, o:Open()
   ? o:List()
   ? o:Close()
   return nil
)",
                                       srv.port()));
    srv.join();
    EXPECT_TRUE(s.handshake);
    EXPECT_TRUE(s.dataHandshake);
    EXPECT_TRUE(s.dataResumed);
    EXPECT_EQ(out, "\n.T. .T.\n-rw-r--r-- 1 joe staff 42 Mar 05 2024 private.txt\r\n\n         0");
    EXPECT_EQ(s.plain, (std::vector<std::string>{"AUTH TLS\r\n"}));
    EXPECT_EQ(s.secure, (std::vector<std::string>{"USER joe\r\n", "PASS secret\r\n", "PBSZ 0\r\n", "PROT P\r\n",
                                                  "TYPE I\r\n", "PASV\r\n", "LIST\r\n", "QUIT\r\n"}));
  }
}

// No fall-back to the clear: a server that refuses AUTH TLS, or whose
// certificate is not trusted, never sees the login.
TEST_F(LeftoversFtps, RefusedUpgradeSendsNoLogin) {
  for (bool refuse : {true, false}) {
    SCOPED_TRACE(refuse ? "AUTH refused" : "untrusted");
    if (!refuse) unsetenv("SSL_CERT_FILE");
    std::string first, rest;
    bool handshake = false;
    Server srv([&](Conn& c, int) {
      c.send("220 ready\r\n");
      first = c.line();
      if (refuse) {
        c.send("502 not here\r\n");
        rest = c.rest();
        return;
      }
      c.send("234 go\r\n");
      TlsConn t(c.fd());
      handshake = t.ok();
    });
    std::string out = runText(withPort(R"(
function Main()
   local o := TIPClientFTP():New( "ftpes://joe:secret@localhost:$PORT/" )
   ? o:Open(), o:cReply
   return nil
)",
                                       srv.port()));
    srv.join();
    EXPECT_EQ(first, "AUTH TLS\r\n");
    EXPECT_FALSE(handshake);
    EXPECT_EQ(rest.find("USER"), std::string::npos) << rest;
    EXPECT_EQ(rest.find("PASS"), std::string::npos) << rest;
    if (refuse) EXPECT_EQ(out, "\n.F. 502 not here");
    else EXPECT_EQ(out, "\n.F. 234 go");
  }
}

}  // namespace
