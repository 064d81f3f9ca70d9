// The netio client against a test server that checks each message's bytes
// and answers with values serialized beforehand.
#include "native_call.h"
#include "net_support.h"
#include "rtl/socket_core.h"

namespace {

using nettest::Conn;
using nettest::Server;
using nettest::withPort;
using xb::Value;
using xb::test::runText;

std::string le(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
  return s;
}
std::string header(int32_t id, uint32_t len, uint32_t value = 0) {
  return le((uint32_t)id) + le(len) + le(value) + std::string(12, '\0');
}
// Reads one message: its header and payload.
std::string message(Conn& c) {
  std::string h = c.bytes(24);
  if (h.size() < 24) return h;
  uint32_t len = (uint8_t)h[4] | ((uint8_t)h[5] << 8) | ((uint8_t)h[6] << 16) | ((uint32_t)(uint8_t)h[7] << 24);
  return h + c.bytes(len);
}

Value arrayOf(std::vector<Value> v) {
  Value a = xb::newArray(v.size());
  for (size_t i = 0; i < v.size(); ++i) xb::arr(a)->items[i] = v[i];
  return a;
}

TEST(NetNetio, ConnectCallAndDisconnect) {
  const std::string args = nativetest::call("HB_SERIALIZE", {arrayOf({Value::integer(2), Value::string("x")})}).str();
  const std::string noArgs = nativetest::call("HB_SERIALIZE", {arrayOf({})}).str();
  const std::string result = nativetest::call("HB_SERIALIZE", {arrayOf({Value::string("ok"), Value::integer(42)})}).str();
  std::vector<std::string> got;
  Server srv([&](Conn& c, int) {
    got.push_back(message(c));
    c.send(header(1, 0));
    got.push_back(message(c));                 // PROCIS "SUMUP"
    c.send(header(14, 0, 1));
    got.push_back(message(c));                 // PROCIS "NOPE"
    c.send(header(14, 0, 0));
    got.push_back(message(c));                 // FUNC
    c.send(header(17, (uint32_t)result.size()) + result);
    got.push_back(message(c));                 // PROC: no answer
    got.push_back(message(c));                 // PROCW
    c.send(header(16, 0, 1));
    got.push_back(message(c));                 // FUNC answered with an error
    c.send(header(-1, 0, 5));
    c.rest();
  });
  std::string out = runText(withPort(R"(
function Main()
   local x
   ? netio_FuncExec( "SUMUP" )
   ? netio_Connect( "127.0.0.1", $PORT, 5000 )
   ? netio_ProcExists( "SUMUP" ), netio_ProcExists( "NOPE" )
   x := netio_FuncExec( "SUMUP", 2, "x" )
   ? ValType( x ), x[ 1 ], x[ 2 ]
   ? netio_ProcExec( "LOGIT" ), netio_ProcExecW( "LOGIT" )
   ? netio_FuncExec( "FAILS" )
   ? netio_Disconnect( "127.0.0.1", $PORT ), netio_Disconnect( "127.0.0.1", $PORT )
   ? netio_ProcExists( "SUMUP" )
   return nil
)", srv.port()));
  srv.join();
  EXPECT_EQ(out, "\nNIL\n.T.\n.T. .F.\nA ok         42\n.T. .T.\nNIL\n.T. .F.\n.F.");
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[0], header(1, 11) + "LKNETIO 1.0");
  EXPECT_EQ(got[1], header(14, 5) + "SUMUP");
  EXPECT_EQ(got[3], header(17, (uint32_t)(6 + args.size())) + "SUMUP" + std::string(1, '\0') + args);
  EXPECT_EQ(got[4], header(15, (uint32_t)(6 + noArgs.size())) + "LOGIT" + std::string(1, '\0') + noArgs);
  EXPECT_EQ(got[5], header(16, (uint32_t)(6 + noArgs.size())) + "LOGIT" + std::string(1, '\0') + noArgs);
}

// The key stream of the encrypted link (one per direction, from block 0).
struct KeyStream {
  std::string key;
  uint64_t block = 0;
  std::string pending;
  std::string apply(const std::string& data) {
    std::string out;
    for (char ch : data) {
      if (pending.empty()) {
        uint32_t l = (uint32_t)(block >> 32), r = (uint32_t)block++;
        xb::net::blowfishEncrypt(key, l, r);
        for (int b = 0; b < 4; ++b) pending += (char)(l >> (24 - 8 * b));
        for (int b = 0; b < 4; ++b) pending += (char)(r >> (24 - 8 * b));
      }
      out += (char)(ch ^ pending[0]);
      pending.erase(0, 1);
    }
    return out;
  }
};

// With a password the login itself travels encrypted (and the password
// does not travel); a refused connection answers .F..
TEST(NetNetio, PasswordEncryptsTheLinkAndRefusalFails) {
  std::string wire, login;
  Server srv([&](Conn& c, int) {
    KeyStream in{"pw"}, out{"pw"};
    wire = c.bytes(35);
    login = in.apply(wire);
    c.send(out.apply(header(1, 0)));
    c.rest();
  });
  std::string out = runText(withPort(R"(
function Main()
   local h := hb_socketOpen(), nPort
   hb_socketBind( h, { 2, "127.0.0.1", 0 } )
   nPort := hb_socketGetSockName( h )[ 3 ]
   hb_socketClose( h )
   ? netio_Connect( "127.0.0.1", nPort, 2000 )
   ? netio_Connect( "127.0.0.1", $PORT, 5000, "pw" )
   ? netio_Disconnect()
   return nil
)", srv.port()));
  srv.join();
  EXPECT_EQ(out, "\n.F.\n.T.\n.T.");
  EXPECT_EQ(login, header(1, 11) + "LKNETIO 1.0");
  EXPECT_EQ(wire.find("LKNETIO"), std::string::npos);
  EXPECT_EQ(wire.find("pw"), std::string::npos);
}

TEST(NetNetio, DecodesRemoteNames) {
  std::string out = runText(R"(
function Main()
   local a := { "net:127.0.0.1:2941:topsecret:data/_tst_", "NET:srv:3000:file.dbf", "net:srv:pw:d/f", ;
                "net:plain.dbf", "local.dbf" }, c, cName, cSrv, nPort, nTo, cPw
   FOR EACH c IN a
      cName := c
      ? netio_Decode( @cName, @cSrv, @nPort, @nTo, @cPw ), cName, cSrv, nPort, cPw
   NEXT
   return nil
)");
  EXPECT_EQ(out, "\n.T. data/_tst_ 127.0.0.1       2941 topsecret\n.T. file.dbf srv       3000 \n"
                 ".T. d/f srv       2941 pw\n.T. plain.dbf 127.0.0.1       2941 \n.F. local.dbf 127.0.0.1       2941 ");
}

}  // namespace
