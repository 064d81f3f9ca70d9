// TLS for the mail, HTTP and FTP clients against an in-test TLS server whose
// certificate (for "localhost" only) is made here. The clients refuse it
// while it is not trusted, and accept it once SSL_CERT_FILE names it; the
// servers check the bytes that travel inside the encrypted link.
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

class NetTls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    signal(SIGPIPE, SIG_IGN);   // the server side's OpenSSL writes with write()
    identity();
  }
  void SetUp() override {
    unsetenv("SSL_CERT_FILE");
    unsetenv("SSL_CERT_DIR");
  }
  void TearDown() override { unsetenv("SSL_CERT_FILE"); }
  static void trust() { setenv("SSL_CERT_FILE", identity().pemPath.c_str(), 1); }
};

// HTTPS GET: an unknown certificate and a certificate for another name are
// refused (Open answers .F. and the server sees the handshake fail); the
// trusted one for the asked name carries the request and the reply.
TEST_F(NetTls, HttpsVerifiesTheServer) {
  struct Case {
    const char* host;
    bool trusted;
    bool accepted;
  };
  for (const Case& k : {Case{"localhost", false, false}, Case{"127.0.0.1", true, false}, Case{"localhost", true, true}}) {
    SCOPED_TRACE(std::string(k.host) + (k.trusted ? " trusted" : " untrusted"));
    if (k.trusted) trust();
    else unsetenv("SSL_CERT_FILE");
    bool handshake = false;
    std::string request;
    Server srv([&](Conn& c, int) {
      TlsConn t(c.fd());
      handshake = t.ok();
      if (!handshake) return;
      request = t.until("\r\n\r\n");
      t.send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 13\r\n\r\nsecret answer");
    });
    std::string out = runText(withPort(std::string(R"(
function Main()
   local o := TIPClientHTTP():New( "https://)") + k.host + R"(:$PORT/sec/a.txt?q=1" )
   ? o:lSSL
   if o:Open()
      ? o:Get(), o:nReplyCode, o:ReadAll()
      o:Close()
   else
      ? "refused"
   endif
   return nil
)", srv.port()));
    srv.join();
    EXPECT_EQ(handshake, k.accepted);
    if (k.accepted) {
      EXPECT_EQ(out, "\n.T.\n.T.        200 secret answer");
      EXPECT_EQ(request.rfind("GET /sec/a.txt?q=1 HTTP/1.1\r\nHost: localhost\r\n", 0), 0u) << request;
    } else {
      EXPECT_EQ(out, "\n.T.\nrefused");
    }
  }
}

struct SmtpSession {
  std::vector<std::string> plain, secure;   // commands before and inside TLS
  std::string message;
  bool handshake = false;
};

// A server that offers STARTTLS, speaks the rest of the session inside TLS
// and offers AUTH only there. afterStartTls is its reply to STARTTLS.
std::string runStartTls(SmtpSession& s, const std::string& afterStartTls) {
  Server srv([&](Conn& c, int) {
    c.send("220 mail ready\r\n");
    s.plain.push_back(c.line());
    c.send("250-mail.local\r\n250-STARTTLS\r\n250 8BITMIME\r\n");
    s.plain.push_back(c.line());
    c.send(afterStartTls);
    TlsConn t(c.fd());
    s.handshake = t.ok();
    if (!s.handshake) {
      s.plain.push_back(c.rest());   // nothing more may come in the clear
      return;
    }
    auto step = [&](const char* reply) {
      s.secure.push_back(t.line());
      t.send(reply);
    };
    step("250-mail.local\r\n250 AUTH LOGIN\r\n");   // EHLO again
    step("334 VXNlcm5hbWU6\r\n");
    step("334 UGFzc3dvcmQ6\r\n");
    step("235 ok\r\n");
    step("250 ok\r\n");        // MAIL
    step("250 ok\r\n");        // RCPT
    step("354 go\r\n");        // DATA
    s.message = t.until("\r\n.\r\n");
    t.send("250 queued\r\n");
    step("221 bye\r\n");       // QUIT
  });
  std::string out = runText(withPort(R"(
function Main()
   ? hb_SendMail( "localhost", $PORT, "ann@x.org", "bob@y.org",,, "inside", "Private",, "ann", "s3cret",,,,, ;
                  .F.,, 5000,,,,,, "h" )
   return nil
)", srv.port()));
  srv.join();
  return out;
}

TEST_F(NetTls, SendMailUpgradesWithStartTls) {
  trust();
  SmtpSession s;
  EXPECT_EQ(runStartTls(s, "220 go ahead\r\n"), "\n.T.");
  EXPECT_TRUE(s.handshake);
  EXPECT_EQ(s.plain, (std::vector<std::string>{"EHLO h\r\n", "STARTTLS\r\n"}));
  EXPECT_EQ(s.secure, (std::vector<std::string>{"EHLO h\r\n", "AUTH LOGIN\r\n", "YW5u\r\n", "czNjcmV0\r\n",
                                                "MAIL FROM:<ann@x.org>\r\n", "RCPT TO:<bob@y.org>\r\n", "DATA\r\n",
                                                "QUIT\r\n"}));
  EXPECT_NE(s.message.find("\r\nSubject: Private\r\n"), std::string::npos) << s.message;
  EXPECT_NE(s.message.find("\r\n\r\ninside\r\n"), std::string::npos) << s.message;
}

// A failed upgrade never falls back to the clear: an untrusted server, or
// one that slips bytes in behind its STARTTLS answer, gets nothing more.
TEST_F(NetTls, SendMailStopsWhenTheUpgradeFails) {
  for (bool injected : {false, true}) {
    SCOPED_TRACE(injected ? "injected" : "untrusted");
    if (injected) trust();
    SmtpSession s;
    EXPECT_EQ(runStartTls(s, injected ? "220 go ahead\r\n250 AUTH PLAIN\r\n" : "220 go ahead\r\n"), "\n.F.");
    EXPECT_FALSE(s.handshake);
    ASSERT_EQ(s.plain.size(), 3u);
    EXPECT_EQ(s.plain[2].find("QUIT"), std::string::npos);
    EXPECT_EQ(s.plain[2].find("AUTH"), std::string::npos);
    EXPECT_TRUE(s.secure.empty());
  }
}

// lSSL: TLS from the first byte, refused while the server is unknown.
TEST_F(NetTls, SendMailImplicitTls) {
  for (bool trusted : {false, true}) {
    SCOPED_TRACE(trusted ? "trusted" : "untrusted");
    if (trusted) trust();
    bool handshake = false;
    std::vector<std::string> cmds;
    Server srv([&](Conn& c, int) {
      TlsConn t(c.fd());
      handshake = t.ok();
      if (!handshake) return;
      t.send("220 secure mail\r\n");
      for (const char* r : {"250 hi\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n"}) {
        cmds.push_back(t.line());
        t.send(r);
      }
      t.until("\r\n.\r\n");
      t.send("250 queued\r\n");
      cmds.push_back(t.line());
      t.send("221 bye\r\n");
    });
    std::string out = runText(withPort(R"(
function Main()
   ? hb_SendMail( "localhost", $PORT, "a@x.org", "b@y.org",,, "body", "subj",,,,,,,,,, 5000,, .T.,,,, "h" )
   return nil
)", srv.port()));
    srv.join();
    EXPECT_EQ(handshake, trusted);
    EXPECT_EQ(out, trusted ? "\n.T." : "\n.F.");
    if (trusted)
      EXPECT_EQ(cmds, (std::vector<std::string>{"EHLO h\r\n", "MAIL FROM:<a@x.org>\r\n", "RCPT TO:<b@y.org>\r\n",
                                                "DATA\r\n", "QUIT\r\n"}));
  }
}

// ftps: the control link is TLS from the start, the client asks for private
// data links, and a listing comes over a TLS data link that resumes the
// control link's session (servers commonly demand it).
TEST_F(NetTls, FtpsControlAndDataInsideTls) {
  trust();
  std::vector<std::string> cmds;
  bool dataHandshake = false, dataResumed = false;
  Server srv([&](Conn& c, int) {
    TlsConn t(c.fd());
    if (!t.ok()) return;
    t.send("220 ready\r\n");
    for (const char* r : {"331 password\r\n", "230 in\r\n", "200 PBSZ=0\r\n", "200 private\r\n", "200 binary\r\n"}) {
      cmds.push_back(t.line());
      t.send(r);
    }
    int port, lfd = nettest::listenLoopback(port);
    cmds.push_back(t.line());   // PASV
    t.send("227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," + std::to_string(port % 256) + ")\r\n");
    int dfd = acceptOne(lfd);
    ::close(lfd);
    cmds.push_back(t.line());   // LIST
    t.send("150 here\r\n");
    {
      Conn holder(dfd);
      TlsConn d(dfd);
      dataHandshake = d.ok();
      dataResumed = d.resumed();
      d.send("-rw-r--r-- 1 joe staff 42 Mar 05 2024 hidden.txt\r\n");
    }
    t.send("226 done\r\n");
    cmds.push_back(t.line());
    t.send("221 bye\r\n");
  });
  std::string out = runText(withPort(R"(
function Main()
   local o := TIPClientFTP():New( "ftps://joe:secret@localhost:$PORT/" )
   ? o:lSSL, o:Open()
   ? o:List()
   ? o:Close()
   return nil
)", srv.port()));
  srv.join();
  EXPECT_TRUE(dataHandshake);
  EXPECT_TRUE(dataResumed);
  EXPECT_EQ(out, "\n.T. .T.\n-rw-r--r-- 1 joe staff 42 Mar 05 2024 hidden.txt\r\n\n         0");
  EXPECT_EQ(cmds, (std::vector<std::string>{"USER joe\r\n", "PASS secret\r\n", "PBSZ 0\r\n", "PROT P\r\n", "TYPE I\r\n",
                                            "PASV\r\n", "LIST\r\n", "QUIT\r\n"}));
}

// EnableSSL switches a plain URL to TLS; the untrusted server is refused.
TEST_F(NetTls, EnableSslOnAPlainUrl) {
  bool handshake = true;
  Server srv([&](Conn& c, int) { handshake = TlsConn(c.fd()).ok(); });
  std::string out = runText(withPort(R"(
function Main()
   local o := TIPClientHTTP():New( "http://localhost:$PORT/" )
   ? o:lSSL, o:EnableSSL( .T. ), o:lSSL, o:Open()
   return nil
)", srv.port()));
  srv.join();
  EXPECT_FALSE(handshake);
  EXPECT_EQ(out, "\n.F. .T. .T. .F.");
}

}  // namespace
