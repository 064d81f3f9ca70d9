// The HTTP and FTP client classes against tiny in-test servers that check
// the exact bytes the client sends.
#include "net_support.h"

namespace {

using nettest::Conn;
using nettest::Server;
using nettest::withPort;
using xb::test::runText;

TEST(NetHttp, GetWithAuthFieldsChunksAndCookies) {
  std::string request;
  Server srv([&](Conn& c, int) {
    request = c.until("\r\n\r\n");
    c.send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n"
           "Set-Cookie: sid=abc; Path=/\r\n\r\n5\r\nHello\r\n7\r\n, world\r\n0\r\n\r\n");
    c.rest();
  });
  std::string out = runText(withPort(R"(
function Main()
   local o := TIPClientHTTP():New( "http://user:pw@127.0.0.1:$PORT/path/file.txt?a=1" ), aTrace := {}
   o:bTrace := {| c | AAdd( aTrace, c ) }
   o:UseBasicAuth()
   o:hFields[ "X-Test" ] := "yes"
   ? o:Open()
   ? o:Get(), o:nReplyCode, o:cReplyDescr, o:hHeaders[ "Content-Type" ]
   ? o:ReadAll()
   ? o:GetCookies()
   ? AScan( aTrace, "Authorization: ********" ) > 0, AScan( aTrace, {| c | "dXNlcjpw" $ c } )
   o:Close()
   return nil
)", srv.port()));
  srv.join();
  EXPECT_EQ(request, "GET /path/file.txt?a=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-agent: Mozilla/3.0 compatible\r\n"
                     "Connection: close\r\nAuthorization: Basic dXNlcjpwdw==\r\nX-Test: yes\r\n\r\n");
  EXPECT_EQ(out, "\n.T.\n.T.        200 OK text/plain\nHello, world\nsid=abc\n.T.          0");
}

TEST(NetHttp, PostFormAndLengthDelimitedBody) {
  std::string head, body;
  Server srv([&](Conn& c, int) {
    head = c.until("\r\n\r\n");
    body = c.bytes(12);
    c.send("HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\ngone and more");
    c.rest();
  });
  std::string out = runText(withPort(R"(
function Main()
   local o := TIPClientHTTP():New( TUrl():New( "http://127.0.0.1:$PORT/form" ) ), h := { => }
   h[ "name" ] := "a b"
   h[ "n" ] := 2
   ? o:Open(), o:Post( h )
   ? o:nReplyCode, o:cReplyDescr, o:nVersion, o:nSubVersion, o:nLength
   ? o:Read( 2 ), o:Read(), o:Read()
   o:Close()
   return nil
)", srv.port()));
  srv.join();
  EXPECT_EQ(head, "POST /form HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-agent: Mozilla/3.0 compatible\r\n"
                  "Connection: close\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 12\r\n\r\n");
  EXPECT_EQ(body, "name=a+b&n=2");
  EXPECT_EQ(out, "\n.T. .T.\n       404 Not Found          1          0          4\ngo ne NIL");
}

// A length the server cannot back up takes memory only as data comes.
TEST(NetHttp, HugeAnnouncedLengthsReadWhatCame) {
  Server srv([&](Conn& c, int i) {
    c.until("\r\n\r\n");
    if (i == 0) c.send("HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n\r\nabc");
    else c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFF\r\nxyz");
  }, 2);
  std::string out = runText(withPort(R"(
function Main()
   local o := TIPClientHTTP():New( "http://127.0.0.1:$PORT/" )
   ? o:Open(), o:Get(), o:ReadAll()
   o:Close()
   ? o:Open(), o:Get(), o:ReadAll()
   o:Close()
   return nil
)", srv.port()));
  srv.join();
  EXPECT_EQ(out, "\n.T. .T. abc\n.T. .T. xyz");
}

TEST(NetTip, UrlPartsAndRebuild) {
  std::string out = runText(R"(
function Main()
   local u := TUrl():New( "FTP://joe:pw@host.example:2121/pub/dir/file.zip?x=1&y=2" ), v
   ? u:cProto, u:cUserid, u:cPassword, u:cServer, u:nPort
   ? u:cPath, u:cFile, u:cQuery
   ? u:BuildQuery()
   ? u:BuildAddress()
   v := TUrl():New( "http://h" )
   ? v:nPort, "[" + v:cPath + "]", v:BuildQuery()
   v:AddGetForm( { "a b", "c&d" } )
   ? v:cQuery, tip_URLDecode( tip_URLEncode( "a b&c" ) )
   return nil
)");
  EXPECT_EQ(out, "\nftp joe pw host.example       2121\n/pub/dir/ file.zip x=1&y=2\n/pub/dir/file.zip?x=1&y=2\n"
                 "ftp://joe:pw@host.example:2121/pub/dir/file.zip?x=1&y=2\n        -1 [] /\n1=a+b&2=c%26d a b&c");
}

// ---- FTP -------------------------------------------------------------------------

int acceptOne(int lfd) {
  pollfd p{lfd, POLLIN, 0};
  if (poll(&p, 1, nettest::kWaitMs) <= 0) return -1;
  return ::accept(lfd, nullptr, nullptr);
}

TEST(NetFtp, SessionWithPassiveTransfers) {
  std::vector<std::string> cmds;
  std::string uploaded;
  Server srv([&](Conn& c, int) {
    c.send("220-Welcome\r\n220 ready\r\n");
    auto expect = [&](const char* reply) {
      cmds.push_back(c.line());
      c.send(reply);
    };
    expect("331 need password\r\n");                    // USER
    expect("230 logged in\r\n");                        // PASS
    expect("200 binary\r\n");                           // TYPE I
    expect("250 changed\r\n");                          // CWD
    expect("257 \"/pub\" is current\r\n");              // PWD
    // LIST over a passive link
    int port, lfd = nettest::listenLoopback(port);
    cmds.push_back(c.line());                           // PASV
    c.send("227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," + std::to_string(port % 256) + ")\r\n");
    int dfd = acceptOne(lfd);
    cmds.push_back(c.line());                           // LIST
    c.send("150 here it comes\r\n");
    { Conn d(dfd); d.send("-rw-r--r-- 1 joe staff 1234 Mar 05 2024 notes.txt\r\n"
                          "drwxr-xr-x 2 joe staff 4096 Jan 10 2023 sub dir\r\n"); }
    c.send("226 done\r\n");
    // STOR
    cmds.push_back(c.line());                           // PASV
    c.send("227 ok (127,0,0,1," + std::to_string(port / 256) + "," + std::to_string(port % 256) + ")\r\n");
    dfd = acceptOne(lfd);
    cmds.push_back(c.line());                           // STOR
    c.send("150 send it\r\n");
    { Conn d(dfd); uploaded = d.rest(); }
    c.send("226 stored\r\n");
    ::close(lfd);
    expect("213 1234\r\n");                             // SIZE
    expect("550 no such file\r\n");                     // DELE
    expect("221 bye\r\n");                              // QUIT
  });
  std::string out = runText(withPort(R"(
function Main()
   local o := TIPClientFTP():New( "ftp://joe:secret@127.0.0.1:$PORT/" ), aTrace := {}, a
   o:bTrace := {| c | AAdd( aTrace, c ) }
   ? o:Open(), o:cReply
   ? o:Cwd( "/pub" ), o:Pwd(), o:cReply
   a := o:ListFiles()
   ? Len( a ), a[ 1 ][ 1 ], a[ 1 ][ 2 ], DToS( a[ 1 ][ 3 ] ), a[ 1 ][ 5 ], a[ 2 ][ 1 ], a[ 2 ][ 5 ]
   ? o:Stor( "up.txt" ), o:Write( "uploaded " ), o:Write( "bytes" ), o:Commit(), o:cReply
   ? o:FileSize( "notes.txt" ), o:Dele( "missing" ), o:cReply
   ? o:Close()
   ? AScan( aTrace, "PASS ********" ) > 0, AScan( aTrace, {| c | "secret" $ c } )
   return nil
)", srv.port()));
  srv.join();
  EXPECT_EQ(out, "\n.T. 200 binary\n.T. .T. /pub\n         2 notes.txt       1234 20240305 A sub dir D\n"
                 ".T.          9          5 .T. 226 stored\n      1234 .F. 550 no such file\n         0\n.T.          0");
  std::vector<std::string> want = {"USER joe\r\n", "PASS secret\r\n", "TYPE I\r\n", "CWD /pub\r\n", "PWD\r\n",
                                   "PASV\r\n", "LIST\r\n", "PASV\r\n", "STOR up.txt\r\n", "SIZE notes.txt\r\n",
                                   "DELE missing\r\n", "QUIT\r\n"};
  EXPECT_EQ(cmds, want);
  EXPECT_EQ(uploaded, "uploaded bytes");
}

// Active mode: the client listens and announces PORT; the server connects.
TEST(NetFtp, ActiveModeRetrieve) {
  std::string portCmd;
  Server srv([&](Conn& c, int) {
    c.send("220 ready\r\n");
    for (const char* r : {"331 pw\r\n", "230 in\r\n", "200 binary\r\n"}) {
      c.line();
      c.send(r);
    }
    portCmd = c.line();
    int h[6] = {0};
    sscanf(portCmd.c_str(), "PORT %d,%d,%d,%d,%d,%d", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5]);
    c.send("200 port ok\r\n");
    c.line();                                            // RETR
    c.send("150 opening\r\n");
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)(h[4] * 256 + h[5]));
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    { Conn d(fd); d.send("file body"); }
    c.send("226 complete\r\n");
    c.line();
    c.send("221 bye\r\n");
  });
  std::string out = runText(withPort(R"(
function Main()
   local o := TIPClientFTP():New( "ftp://a:b@127.0.0.1:$PORT" ), c, cAll := ""
   o:bUsePasv := .F.
   ? o:Open()
   ? o:Retr( "f.bin" )
   DO WHILE ( c := o:Read() ) != NIL
      cAll += c
   ENDDO
   ? cAll, o:cReply, o:Close()
   return nil
)", srv.port()));
  srv.join();
  EXPECT_EQ(portCmd.rfind("PORT 127,0,0,1,", 0), 0u) << portCmd;
  EXPECT_EQ(out, "\n.T.\n.T.\nfile body 226 complete          0");
}

}  // namespace
