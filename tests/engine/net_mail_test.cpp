// HB_SENDMAIL against an in-test SMTP server that checks the dialogue and
// the message bytes.
#include "net_support.h"

namespace {

using nettest::Conn;
using nettest::Server;
using nettest::withPort;
using xb::test::runText;

TEST(NetMail, AuthenticatedMessageWithAttachment) {
  std::vector<std::string> cmds;
  std::string message;
  Server srv([&](Conn& c, int) {
    c.send("220 mail ready\r\n");
    auto step = [&](const char* reply) {
      cmds.push_back(c.line());
      c.send(reply);
    };
    step("250-mail.local greets you\r\n250-AUTH PLAIN LOGIN\r\n250 OK\r\n");   // EHLO
    step("334 VXNlcm5hbWU6\r\n");      // AUTH LOGIN
    step("334 UGFzc3dvcmQ6\r\n");      // user
    step("235 authenticated\r\n");     // password
    step("250 sender ok\r\n");         // MAIL FROM
    step("250 ok\r\n");                // RCPT to
    step("250 ok\r\n");                // RCPT cc
    step("250 ok\r\n");                // RCPT bcc
    step("354 go ahead\r\n");          // DATA
    message = c.until("\r\n.\r\n");
    c.send("250 queued\r\n");
    step("221 bye\r\n");               // QUIT
  });
  std::string out = runText(withPort(R"(
function Main()
   local aTrace := {}, lOk
   lOk := hb_SendMail( "127.0.0.1", $PORT, "Ann <ann@x.org>", "bob@y.org", { "Cid <cid@y.org>" }, "dan@y.org", ;
                       "Hello" + Chr( 10 ) + ".dot line" + Chr( 10 ) + "caf" + Chr( 233 ), "Greetings", ;
                       { { "note.txt", "attached data" } }, "ann", "s3cret",, 1,, {| c | AAdd( aTrace, c ) }, ;
                       .F.,, 5000,,,,,, "tester" )
   ? lOk
   ? AScan( aTrace, {| c | "s3cret" $ c .or. "czNjcmV0" $ c .or. "YW5u" $ c } )
   return nil
)", srv.port()));
  srv.join();
  EXPECT_EQ(out, "\n.T.\n         0");
  std::vector<std::string> want = {"EHLO tester\r\n", "AUTH LOGIN\r\n", "YW5u\r\n", "czNjcmV0\r\n",
                                   "MAIL FROM:<ann@x.org>\r\n", "RCPT TO:<bob@y.org>\r\n", "RCPT TO:<cid@y.org>\r\n",
                                   "RCPT TO:<dan@y.org>\r\n", "DATA\r\n", "QUIT\r\n"};
  EXPECT_EQ(cmds, want);
  for (const char* part : {"\r\nFrom: Ann <ann@x.org>\r\n", "\r\nTo: bob@y.org\r\n", "\r\nCc: Cid <cid@y.org>\r\n",
                           "\r\nSubject: Greetings\r\n", "\r\nX-Priority: 1\r\n", "\r\nMIME-Version: 1.0\r\n",
                           "Content-Transfer-Encoding: quoted-printable\r\n\r\nHello\r\n..dot line\r\ncaf=E9\r\n",
                           "filename=\"note.txt\"\r\n\r\nYXR0YWNoZWQgZGF0YQ==\r\n"})
    EXPECT_NE(message.find(part), std::string::npos) << part << "\n---\n" << message;
  EXPECT_EQ(message.find("dan@y.org"), std::string::npos) << "a blind copy shows in the headers";
  EXPECT_EQ(message.rfind("Date: ", 0), 0u);
}

// A refused recipient ends the session with .F.; so does a secure link to a
// server that never answers the handshake.
TEST(NetMail, RefusalsAnswerFalse) {
  std::vector<std::string> cmds;
  Server srv([&](Conn& c, int) {
    c.send("220 ready\r\n");
    for (const char* r : {"250 hi\r\n", "250 ok\r\n", "550 no such user\r\n", "221 bye\r\n"}) {
      cmds.push_back(c.line());
      c.send(r);
    }
  });
  std::string out = runText(withPort(R"(
function Main()
   ? hb_SendMail( "127.0.0.1", $PORT, "a@x.org", "nobody@y.org",,, "body", "subj",, "user", "pw",,,,, .F., .T.,,,,,,, "h" )
   ? hb_SendMail( "127.0.0.1", $PORT, "a@x.org", "b@y.org",,, "body", "subj",,,,,,,,,, 1000,, .T. )
   return nil
)", srv.port()));
  srv.join();
  EXPECT_EQ(out, "\n.F.\n.F.");
  std::vector<std::string> want = {"EHLO h\r\n", "MAIL FROM:<a@x.org>\r\n", "RCPT TO:<nobody@y.org>\r\n", "QUIT\r\n"};
  EXPECT_EQ(cmds, want);
}

}  // namespace
