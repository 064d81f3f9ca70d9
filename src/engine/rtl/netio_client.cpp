// The netio client: remote procedure calls to a file/RPC server over TCP.
//
// Wire form: every message is a 24-byte header and a payload. The header is
// a little-endian int32 message id, a uint32 payload length, a uint32
// "value" field and 12 reserved zero bytes. Messages:
//   LOGIN   (1)  payload: the client's login text; answer LOGIN.
//   PROCIS (14)  payload: a function name; answer with value 1 or 0.
//   PROC   (15)  payload: name, NUL, the serialized argument array; no answer.
//   PROCW  (16)  as PROC; answer with value 1 once it has run.
//   FUNC   (17)  as PROC; answer payload: the serialized result.
//   ERROR  (-1)  an answer of failure; value: the server's error code.
// Values travel as HB_SERIALIZE makes them. A link may be compressed
// (deflate frames) from just after the login; with a password the whole
// link, login included, is encrypted with it (Blowfish, counter mode) and
// the password itself never travels.
#include <algorithm>
#include <map>
#include <vector>

#include "rtl/native_helpers.h"
#include "rtl/net_inet.h"

namespace xb::net {
namespace {

using rtl::intArg;

constexpr int kDefaultPort = 2941;
constexpr int kHeaderLen = 24;
constexpr uint32_t kMaxPayload = 1u << 30;
enum Msg : int32_t { kLogin = 1, kProcIs = 14, kProc = 15, kProcW = 16, kFunc = 17, kError = -1 };
const char kLoginText[] = "LKNETIO 1.0";

struct Connection : NativeObj {
  InetSocket* sock = nullptr;
  Value sockValue;
  std::string key;
  const char* typeName() const override { return "netio"; }
  bool open() const { return sock && sock->isOpen(); }
};

// Kept for the life of the process (never destroyed at exit, when the
// engine's heap is already gone).
std::map<std::string, Value>& connections() {
  static auto* m = new std::map<std::string, Value>();
  return *m;
}
Value& defaultConnection() {
  static auto* v = new Value();
  return *v;
}

std::string keyOf(const std::string& server, int port) { return server + ":" + std::to_string(port); }

void putLe(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
uint32_t getLe(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
}

bool sendMsg(Connection& c, int32_t id, const std::string& payload, uint32_t value = 0) {
  std::string m;
  putLe(m, (uint32_t)id);
  putLe(m, (uint32_t)payload.size());
  putLe(m, value);
  m.append(12, '\0');
  m += payload;
  return c.sock->sendAll(m.data(), (long)m.size()) == (long)m.size();
}

struct Reply {
  int32_t id = 0;
  uint32_t value = 0;
  std::string payload;
};

bool recvMsg(Connection& c, Reply& r) {
  char h[kHeaderLen];
  if (c.sock->recvAll(h, kHeaderLen) != kHeaderLen) return false;
  r.id = (int32_t)getLe(h);
  uint32_t len = getLe(h + 4);
  r.value = getLe(h + 8);
  if (len > kMaxPayload) return false;
  // Grows with what arrives, so a bogus length cannot claim memory up front.
  r.payload.clear();
  char buf[65536];
  while (r.payload.size() < len) {
    long want = (long)std::min<size_t>(sizeof buf, len - r.payload.size());
    long n = c.sock->recvAll(buf, want);
    if (n != want) return false;
    r.payload.append(buf, (size_t)n);
  }
  return true;
}

// Connects and logs in; nil on failure.
Value connect(const std::string& server, int port, int64_t timeout, const std::string& passwd, int level,
              int strategy) {
  auto* conn = new Connection();
  Value cv = pointerValue(conn);
  conn->sockValue = newInetSocket(&conn->sock);
  conn->sock->timeout = timeout;
  conn->key = keyOf(server, port);
  if (!inetConnect(*conn->sock, server, port)) return Value();
  if (!passwd.empty()) conn->sock->stream = bfsockStream(std::move(conn->sock->stream), passwd, "");
  Reply r;
  if (!sendMsg(*conn, kLogin, kLoginText) || !recvMsg(*conn, r) || r.id != kLogin) {
    conn->sock->close();
    return Value();
  }
  if (level > 0) conn->sock->stream = znetStream(std::move(conn->sock->stream), level, strategy);
  return cv;
}

struct ConnArgs {
  std::string server = "127.0.0.1";
  int port = kDefaultPort;
  int64_t timeout = -1;
  std::string passwd;
  int level = 0, strategy = 0;
};
ConnArgs connArgs(const Ctx& c) {
  ConnArgs a;
  if (c.arg(1).isString() && c.arg(1).strLen()) a.server = c.arg(1).str();
  if (c.arg(2).isNumber() && intArg(c, 2, 0) > 0) a.port = (int)intArg(c, 2, kDefaultPort);
  if (c.arg(3).isNumber()) a.timeout = intArg(c, 3, -1);
  if (c.arg(4).isString()) a.passwd = c.arg(4).str();
  a.level = (int)intArg(c, 5, 0);
  a.strategy = (int)intArg(c, 6, 0);
  return a;
}

// NETIO_CONNECT( [cServer], [nPort], [nTimeout], [cPasswd], [nLevel], [nStrategy] ) -> lOk
// The connection becomes the default one of the calls below.
void fnConnect(Ctx& c) {
  ConnArgs a = connArgs(c);
  std::string key = keyOf(a.server, a.port);
  auto it = connections().find(key);
  if (it != connections().end() && nativeOf<Connection>(it->second)->open()) {
    defaultConnection() = it->second;
    return c.ret(Value::logical(true));
  }
  Value v = connect(a.server, a.port, a.timeout, a.passwd, a.level, a.strategy);
  if (v.isNil()) return c.ret(Value::logical(false));
  connections()[key] = v;
  defaultConnection() = v;
  c.ret(Value::logical(true));
}

// NETIO_GETCONNECTION( same arguments ) -> pConnection | nil: a connection of
// its own, not shared with NETIO_CONNECT.
void fnGetConnection(Ctx& c) {
  ConnArgs a = connArgs(c);
  c.ret(connect(a.server, a.port, a.timeout, a.passwd, a.level, a.strategy));
}

// NETIO_DISCONNECT( [cServer], [nPort] ) -> lOk
void fnDisconnect(Ctx& c) {
  Value v;
  if (c.arg(1).isString() || c.arg(2).isNumber()) {
    ConnArgs a = connArgs(c);
    auto it = connections().find(keyOf(a.server, a.port));
    if (it == connections().end()) return c.ret(Value::logical(false));
    v = it->second;
  } else {
    v = defaultConnection();
  }
  auto* conn = nativeOf<Connection>(v);
  if (!conn) return c.ret(Value::logical(false));
  connections().erase(conn->key);
  if (defaultConnection().sameObj(v)) defaultConnection() = Value();
  bool was = conn->open();
  conn->sock->close();
  c.ret(Value::logical(was));
}

// The connection of a call: a leading pConnection argument or the default.
// `first` becomes the index of the function name.
Connection* callConnection(Ctx& c, int& first) {
  first = 1;
  if (auto* conn = nativeOf<Connection>(c.arg(1))) {
    first = 2;
    return conn->open() ? conn : nullptr;
  }
  auto* conn = nativeOf<Connection>(defaultConnection());
  return conn && conn->open() ? conn : nullptr;
}

std::string callPayload(Ctx& c, int first) {
  std::string p = c.arg(first).str();
  p += '\0';
  Value args = newArray();
  for (int i = first + 1; i <= c.argc(); ++i) arr(args)->items.push_back(c.arg(i));
  Value ser = callFunction("HB_SERIALIZE", {args});
  p += ser.str();
  return p;
}

void fnProcExists(Ctx& c) {
  int first;
  Connection* conn = callConnection(c, first);
  Reply r;
  bool ok = conn && c.arg(first).isString() && sendMsg(*conn, kProcIs, c.arg(first).str()) && recvMsg(*conn, r) &&
            r.id == kProcIs && r.value == 1;
  c.ret(Value::logical(ok));
}

void fnProcExec(Ctx& c) {
  int first;
  Connection* conn = callConnection(c, first);
  bool ok = conn && c.arg(first).isString() && sendMsg(*conn, kProc, callPayload(c, first));
  c.ret(Value::logical(ok));
}

void fnProcExecW(Ctx& c) {
  int first;
  Connection* conn = callConnection(c, first);
  Reply r;
  bool ok = conn && c.arg(first).isString() && sendMsg(*conn, kProcW, callPayload(c, first)) &&
            recvMsg(*conn, r) && r.id == kProcW;
  c.ret(Value::logical(ok));
}

// NETIO_FUNCEXEC( [pConnection,] cFuncName, params... ) -> the remote result
void fnFuncExec(Ctx& c) {
  int first;
  Connection* conn = callConnection(c, first);
  if (!conn || !c.arg(first).isString()) return;
  Reply r;
  if (!sendMsg(*conn, kFunc, callPayload(c, first)) || !recvMsg(*conn, r) || r.id != kFunc) return;
  c.ret(callFunction("HB_DESERIALIZE", {Value::string(r.payload)}));
}

// NETIO_DECODE( [@]cName, [@cServer], [@nPort], [@nTimeout], [@cPasswd],
//               [@nLevel], [@nStrategy] ) -> lDecoded
// Splits a remote name "net:[server[:port[:password]]:]file" (any letter
// case in "net:"); a @cName gets the file part. Parts not in the name come
// back as the defaults.
void fnDecode(Ctx& c) {
  const std::string& full = c.arg(1).str();
  std::string prefix = full.substr(0, 4);
  for (auto& ch : prefix) ch = rtl::lowerAscii(ch);
  ConnArgs a;
  std::string file = full;
  bool decoded = prefix == "net:";
  if (decoded) {
    std::string rest = full.substr(4);
    if (rest.rfind("//", 0) == 0) rest.erase(0, 2);
    std::vector<std::string> parts;
    for (size_t pos = 0;;) {
      size_t e = rest.find(':', pos);
      if (e == std::string::npos || parts.size() == 3) {
        parts.push_back(rest.substr(pos));
        break;
      }
      parts.push_back(rest.substr(pos, e - pos));
      pos = e + 1;
    }
    file = parts.back();
    parts.pop_back();
    auto digits = [](const std::string& t) {
      return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
    };
    size_t i = 0;
    if (i < parts.size()) {
      if (!parts[i].empty()) a.server = parts[i];
      ++i;
    }
    if (i < parts.size() && digits(parts[i])) a.port = std::atoi(parts[i++].c_str());
    if (i < parts.size()) a.passwd = parts[i++];
    while (i < parts.size()) file = parts[i++] + ":" + file;   // a name with colons of its own
  }
  c.store(1, Value::string(file));
  c.store(2, Value::string(a.server));
  c.store(3, Value::integer(a.port));
  c.store(4, Value::integer(a.timeout));
  c.store(5, Value::string(a.passwd));
  c.store(6, Value::integer(a.level));
  c.store(7, Value::integer(a.strategy));
  c.ret(Value::logical(decoded));
}

const FuncDef kNetioFunctions[] = {
    {"NETIO_DECODE", fnDecode},
    {"NETIO_CONNECT", fnConnect},         {"NETIO_DISCONNECT", fnDisconnect},
    {"NETIO_GETCONNECTION", fnGetConnection}, {"NETIO_PROCEXISTS", fnProcExists},
    {"NETIO_PROCEXEC", fnProcExec},       {"NETIO_PROCEXECW", fnProcExecW},
    {"NETIO_FUNCEXEC", fnFuncExec},
};

}  // namespace
XB_REGISTER("rtl_netio", kNetioFunctions);
}  // namespace xb::net
