// TIPCLIENTFTP: the FTP client. Open logs in with the URL's user and
// password and sets binary mode; commands answer .T. for a reply code below
// 400 and leave the last reply line in cReply. Transfers use a second
// connection: passive (PASV, the default) or active (PORT, when bUsePasv is
// .F.). Retr/Stor start a transfer that Read/Write continue and that ends at
// the data's end (Read) or at Commit (Write); List, DownloadFile and
// UploadFile do a whole transfer at once.
//
// Secure links: an ftps URL runs the control link over TLS from the start
// (implicit, port 990). An ftpes URL, or EnableSSL( .T. ) on an ftp URL,
// starts in the clear (port 21) and asks for TLS with AUTH TLS before the
// login (explicit); a server that refuses it gets no login in the clear.
// Either way the client then asks for private data links (PBSZ 0, PROT P)
// and each data link runs TLS too.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "rtl/native_helpers.h"
#include "rtl/tip_client.h"

namespace xb::net {
namespace {

uint16_t ftpClass();

InetSocket* dataSocket(const Value& self) { return nativeOf<InetSocket>(getData(self, "SOCKETDATA")); }

// Reads a reply (all lines of a multi-line one); true for codes 1xx-3xx.
bool getReply(const Value& self) {
  std::string line;
  if (!recvLine(self, line)) return false;
  if (line.size() >= 4 && line[3] == '-') {
    std::string code = line.substr(0, 3) + " ";
    std::string next;
    while (recvLine(self, next)) {
      line = next;
      if (next.rfind(code, 0) == 0) break;
    }
  }
  setData(self, "CREPLY", Value::string(line));
  int code = std::atoi(line.c_str());
  return code > 0 && code < 400;
}

bool command(const Value& self, const std::string& cmd) { return sendText(self, cmd + "\r\n") && getReply(self); }

void mNew(Ctx& c) {
  Value url = c.arg(1).isString() ? newUrl(c.arg(1).str()) : c.arg(1);
  std::string proto = url.isObject() ? getStr(url, "CPROTO") : "";
  clientNew(c, proto == "ftps" ? 990 : 21);
  if (proto == "ftpes") setData(c.self(), "LSSL", Value::logical(true));
  setData(c.self(), "NCONNTIMEOUT", Value::integer(3000));
}

// TLS asked for in the clear (AUTH TLS), for every secure link but ftps.
bool explicitTls(const Value& self) {
  return getData(self, "LSSL").asBool() && getStr(getData(self, "OURL"), "CPROTO") != "ftps";
}

// After the greeting of an explicit link: AUTH TLS, then the handshake on
// the control connection.
bool authTls(const Value& self) {
  InetSocket* s = controlSocket(self);
  if (!s || !sendText(self, "AUTH TLS\r\n") || !getReply(self)) return false;
  if (std::atoi(getStr(self, "CREPLY").c_str()) != 234) return false;
  return inetStartTls(*s, getStr(getData(self, "OURL"), "CSERVER"));
}

// Open( [cUrl] ) -> lOk
void mOpen(Ctx& c) {
  const Value& self = c.self();
  if (c.arg(1).isString()) setData(self, "OURL", newUrl(c.arg(1).str()));
  Value url = getData(self, "OURL");
  if (!url.isObject() || getStr(url, "CUSERID").empty() || getStr(url, "CPASSWORD").empty())
    return c.ret(Value::logical(false));
  bool upgrade = explicitTls(self);
  bool ok = clientOpen(self, Value(), !upgrade) && getReply(self) && (!upgrade || authTls(self)) &&
            command(self, "USER " + getStr(url, "CUSERID")) &&
            command(self, "PASS " + getStr(url, "CPASSWORD")) &&
            (!getData(self, "LSSL").asBool() || (command(self, "PBSZ 0") && command(self, "PROT P"))) &&
            command(self, "TYPE I");
  c.ret(Value::logical(ok));
}

void closeData(const Value& self) {
  if (InetSocket* d = dataSocket(self)) d->close();
  setData(self, "SOCKETDATA", Value());
}

void mClose(Ctx& c) {
  const Value& self = c.self();
  closeData(self);
  InetSocket* s = controlSocket(self);
  bool was = s && s->isOpen();
  if (was) command(self, "QUIT");
  clientClose(self);
  c.ret(Value::integer(was ? 0 : -1));
}

// PASV: the server's data address from "(h1,h2,h3,h4,p1,p2)".
bool pasv(const Value& self) {
  if (!command(self, "PASV")) return false;
  std::string r = getStr(self, "CREPLY");
  size_t open = r.find('(');
  int h[6];
  if (open == std::string::npos ||
      sscanf(r.c_str() + open, "(%d,%d,%d,%d,%d,%d)", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5]) != 6)
    return false;
  std::string addr = std::to_string(h[0]) + "." + std::to_string(h[1]) + "." + std::to_string(h[2]) + "." +
                     std::to_string(h[3]);
  setData(self, "CDATASERVER", Value::string(addr));
  setData(self, "NDATAPORT", Value::integer(h[4] * 256 + h[5]));
  return true;
}

// Prepares the data link before a transfer command: connects in passive
// mode, or listens and announces PORT in active mode.
bool openData(const Value& self) {
  closeData(self);
  InetSocket* ctl = controlSocket(self);
  if (!ctl || !ctl->isOpen()) return false;
  InetSocket* d;
  Value dv = newInetSocket(&d);
  d->timeout = ctl->timeout;
  setData(self, "SOCKETDATA", dv);
  if (getData(self, "BUSEPASV").asBool()) {
    return pasv(self) && inetConnect(*d, getStr(self, "CDATASERVER"), (int)getNum(self, "NDATAPORT"));
  }
  sockaddr_in local{};
  socklen_t len = sizeof local;
  if (getsockname(ctl->fd(), reinterpret_cast<sockaddr*>(&local), &len) != 0) return false;
  int fd = openSocket(kAfInet, SOCK_STREAM, 0);
  if (fd < 0) return false;
  local.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
    ::close(fd);
    return false;
  }
  d->rawFd = fd;
  uint32_t a = ntohl(local.sin_addr.s_addr);
  int port = ntohs(local.sin_port);
  char buf[64];
  snprintf(buf, sizeof buf, "PORT %u,%u,%u,%u,%d,%d", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255, port / 256,
           port % 256);
  return command(self, buf);
}

// Over a secure control link the data links are private too (PROT P): the
// handshake starts once the server has the transfer command, resumes the
// control link's session, and the certificate must be the control server's.
bool secureData(const Value& self, InetSocket& d) {
  if (!getData(self, "LSSL").asBool()) return true;
  return inetStartTls(d, getStr(getData(self, "OURL"), "CSERVER"), controlSocket(self));
}

// After the transfer command's preliminary reply: in active mode, takes the
// server's connection.
bool acceptData(const Value& self) {
  InetSocket* d = dataSocket(self);
  if (!d) return false;
  if (d->stream) return secureData(self, *d);
  if (d->waitReady(false) <= 0) return false;
  int fd;
  do fd = ::accept4(d->rawFd, nullptr, nullptr, SOCK_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  ::close(d->rawFd);
  d->rawFd = -1;
  d->stream = plainStream(fd);
  return secureData(self, *d);
}

// Sends a transfer command on a fresh data link.
bool startTransfer(const Value& self, const std::string& cmd) {
  if (!openData(self) || !command(self, cmd) || !acceptData(self)) {
    closeData(self);
    return false;
  }
  setData(self, "NREAD", Value::integer(0));
  setData(self, "NWRITE", Value::integer(0));
  setData(self, "LEOF", Value::logical(false));
  return true;
}

// Reads the whole data link, then the transfer's closing reply.
Value readAllData(const Value& self) {
  InetSocket* d = dataSocket(self);
  if (!d) return Value();
  std::string out;
  char tmp[8192];
  long n;
  while ((n = d->recvSome(tmp, sizeof tmp)) > 0) out.append(tmp, (size_t)n);
  closeData(self);
  if (!getReply(self)) return Value();
  return Value::string(std::move(out));
}

std::string withArg(const char* cmd, const Value& v) {
  std::string a = v.str();
  return a.empty() ? cmd : std::string(cmd) + " " + a;
}

// List( [cSpec] ) / Nlst( [cSpec] ) -> cListing | nil
void mList(Ctx& c) {
  if (!startTransfer(c.self(), withArg("LIST", c.arg(1)))) return;
  c.ret(readAllData(c.self()));
}
void mNlst(Ctx& c) {
  if (!startTransfer(c.self(), withArg("NLST", c.arg(1)))) return;
  c.ret(readAllData(c.self()));
}

void mRetr(Ctx& c) { c.ret(Value::logical(startTransfer(c.self(), "RETR " + c.arg(1).str()))); }
void mStor(Ctx& c) { c.ret(Value::logical(startTransfer(c.self(), "STOR " + c.arg(1).str()))); }

// Read( [nLen] ) -> the next data of a Retr; nil at its end (which also
// reads the transfer's closing reply).
void mRead(Ctx& c) {
  const Value& self = c.self();
  InetSocket* d = dataSocket(self);
  if (!d) return;
  int64_t len = c.arg(1).isNumber() && c.arg(1).asInt() > 0 ? c.arg(1).asInt() : 65536;
  if (len > (1 << 20)) len = 1 << 20;   // at most 1 MB per call
  std::string out((size_t)len, '\0');
  long n = d->recvSome(out.data(), (long)len);
  if (n <= 0) {
    setData(self, "LEOF", Value::logical(true));
    closeData(self);
    getReply(self);
    return;
  }
  out.resize((size_t)n);
  setData(self, "NLASTREAD", Value::integer(n));
  setData(self, "NREAD", Value::integer(getNum(self, "NREAD") + n));
  c.ret(Value::string(std::move(out)));
}

// Write( cData, [nLen] ) -> nWritten, on the data link of a Stor.
void mWrite(Ctx& c) {
  const Value& self = c.self();
  InetSocket* d = dataSocket(self);
  if (!d) return c.ret(Value::integer(-1));
  std::string data = c.arg(1).str();
  if (c.arg(2).isNumber() && c.arg(2).asInt() >= 0 && (size_t)c.arg(2).asInt() < data.size())
    data.resize((size_t)c.arg(2).asInt());
  long n = d->sendAll(data.data(), (long)data.size());
  setData(self, "NLASTWRITE", Value::integer(n > 0 ? n : 0));
  setData(self, "NWRITE", Value::integer(getNum(self, "NWRITE") + (n > 0 ? n : 0)));
  c.ret(Value::integer(n));
}

// Commit() -> lOk: ends a Stor and reads its closing reply.
void mCommit(Ctx& c) {
  if (!dataSocket(c.self())) return c.ret(Value::logical(false));
  closeData(c.self());
  c.ret(Value::logical(getReply(c.self())));
}

// DownloadFile( cLocal, [cRemote] ) -> lOk
void mDownloadFile(Ctx& c) {
  const Value& self = c.self();
  std::string local = c.arg(1).str(), remote = c.arg(2).isString() ? c.arg(2).str() : local;
  if (!startTransfer(self, "RETR " + remote)) return c.ret(Value::logical(false));
  Value data = readAllData(self);
  if (!data.isString()) return c.ret(Value::logical(false));
  std::ofstream f(local, std::ios::binary | std::ios::trunc);
  f.write(data.str().data(), (std::streamsize)data.strLen());
  c.ret(Value::logical((bool)f));
}

// UploadFile( cLocal, [cRemote] ) -> lOk
void mUploadFile(Ctx& c) {
  const Value& self = c.self();
  std::string local = c.arg(1).str(), remote = c.arg(2).isString() ? c.arg(2).str() : local;
  std::ifstream f(local, std::ios::binary);
  if (!f) return c.ret(Value::logical(false));
  std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t slash = remote.find_last_of('/');
  if (!c.arg(2).isString() && slash != std::string::npos) remote = remote.substr(slash + 1);
  if (!startTransfer(self, "STOR " + remote)) return c.ret(Value::logical(false));
  InetSocket* d = dataSocket(self);
  bool sent = d->sendAll(data.data(), (long)data.size()) == (long)data.size();
  closeData(self);
  c.ret(Value::logical(getReply(self) && sent));
}

// ListFiles( [cSpec] ) -> { { cName, nSize, dDate, cTime, cAttr }, ... } from
// a Unix-style LIST.
void mListFiles(Ctx& c) {
  if (!startTransfer(c.self(), withArg("LIST", c.arg(1)))) return;
  Value text = readAllData(c.self());
  if (!text.isString()) return;
  static const char* months[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  Value out = newArray();
  const std::string& t = text.str();
  for (size_t pos = 0; pos < t.size();) {
    size_t e = t.find('\n', pos);
    std::string line = t.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
    pos = e == std::string::npos ? t.size() : e + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size() && w.size() < 8) {
      while (i < line.size() && line[i] == ' ') ++i;
      size_t b = i;
      while (i < line.size() && line[i] != ' ') ++i;
      if (b < i) w.push_back(line.substr(b, i - b));
    }
    while (i < line.size() && line[i] == ' ') ++i;
    if (w.size() < 8 || i >= line.size()) continue;
    std::string name = line.substr(i);
    int month = 0;
    for (int m = 0; m < 12; ++m) {
      std::string mon = w[5];
      for (auto& ch : mon) ch = rtl::lowerAscii(ch);
      if (mon == months[m]) month = m + 1;
    }
    int day = std::atoi(w[6].c_str()), year = 0;
    std::string time = "00:00:00";
    if (w[7].find(':') != std::string::npos) {
      int y, mo, d;
      ymdFromJulian(callFunction("DATE").u.dt.julian, y, mo, d);
      year = month > mo ? y - 1 : y;
      time = w[7] + ":00";
    } else {
      year = std::atoi(w[7].c_str());
    }
    Value e5 = newArray(5);
    auto& it = arr(e5)->items;
    it[0] = Value::string(name);
    it[1] = Value::integer(std::atoll(w[4].c_str()));
    it[2] = Value::date(julianFromYmd(year, month, day));
    it[3] = Value::string(time);
    it[4] = Value::string(w[0][0] == 'd' ? "D" : "A");
    arr(out)->items.push_back(e5);
  }
  c.ret(out);
}

// FileSize( cFile ) -> nBytes | -1
void mFileSize(Ctx& c) {
  if (!command(c.self(), "SIZE " + c.arg(1).str())) return c.ret(Value::integer(-1));
  c.ret(Value::integer(std::atoll(getStr(c.self(), "CREPLY").c_str() + 4)));
}

// Pwd() -> lOk; the folder (between the quotes of the reply) goes to cReply.
void mPwd(Ctx& c) {
  const Value& self = c.self();
  if (!command(self, "PWD")) return c.ret(Value::logical(false));
  std::string r = getStr(self, "CREPLY");
  size_t a = r.find('"'), b = r.rfind('"');
  if (a != std::string::npos && b > a) setData(self, "CREPLY", Value::string(r.substr(a + 1, b - a - 1)));
  c.ret(Value::logical(true));
}

template <const char* Cmd>
void mArgCommand(Ctx& c) { c.ret(Value::logical(command(c.self(), withArg(Cmd, c.arg(1))))); }
template <const char* Cmd>
void mPlainCommand(Ctx& c) { c.ret(Value::logical(command(c.self(), Cmd))); }

constexpr char kCwd[] = "CWD", kDele[] = "DELE", kMkd[] = "MKD", kRmd[] = "RMD", kRest[] = "REST",
               kMdtm[] = "MDTM", kNoop[] = "NOOP", kTypeI[] = "TYPE I", kTypeA[] = "TYPE A", kQuit[] = "QUIT",
               kSyst[] = "SYST";

void mRest(Ctx& c) { c.ret(Value::logical(command(c.self(), "REST " + std::to_string(c.arg(1).asInt())))); }

void mRename(Ctx& c) {
  bool ok = command(c.self(), "RNFR " + c.arg(1).str()) && command(c.self(), "RNTO " + c.arg(2).str());
  c.ret(Value::logical(ok));
}

void mPasv(Ctx& c) { c.ret(Value::logical(pasv(c.self()))); }
void mGetReply(Ctx& c) { c.ret(Value::logical(getReply(c.self()))); }

// UserCommand( cCommand, [lPasv], [lReadPort], [lGetReply] ) -> lOk | cData
void mUserCommand(Ctx& c) {
  const Value& self = c.self();
  std::string cmd = c.arg(1).str();
  while (!cmd.empty() && (cmd.back() == '\n' || cmd.back() == '\r')) cmd.pop_back();
  if (rtl::logArg(c, 3, false)) {
    if (!startTransfer(self, cmd)) return;
    return c.ret(readAllData(self));
  }
  if (!sendText(self, cmd + "\r\n")) return c.ret(Value::logical(false));
  c.ret(Value::logical(rtl::logArg(c, 4, true) ? getReply(self) : true));
}

void fnFtp(Ctx& c) { c.ret(objectNew(ftpClass())); }

uint16_t ftpClass() {
  static uint16_t h = 0;
  if (!h)
    h = defineClass("TIPCLIENTFTP", clientClass(),
                    {{"NDATAPORT", Value::integer(0)}, {"CDATASERVER", Value::string("")},
                     {"BUSEPASV", Value::logical(true)}, {"SOCKETDATA", Value()}},
                    {{"NEW", mNew}, {"OPEN", mOpen}, {"CLOSE", mClose}, {"GETREPLY", mGetReply}, {"PASV", mPasv},
                     {"QUIT", mPlainCommand<kQuit>}, {"TYPEI", mPlainCommand<kTypeI>},
                     {"TYPEA", mPlainCommand<kTypeA>}, {"NOOP", mPlainCommand<kNoop>},
                     {"SYST", mPlainCommand<kSyst>}, {"REST", mRest}, {"CWD", mArgCommand<kCwd>},
                     {"PWD", mPwd}, {"DELE", mArgCommand<kDele>}, {"MKD", mArgCommand<kMkd>},
                     {"RMD", mArgCommand<kRmd>}, {"MDTM", mArgCommand<kMdtm>}, {"RENAME", mRename},
                     {"LIST", mList}, {"NLST", mNlst}, {"RETR", mRetr}, {"STOR", mStor}, {"READ", mRead},
                     {"WRITE", mWrite}, {"COMMIT", mCommit}, {"DOWNLOADFILE", mDownloadFile},
                     {"UPLOADFILE", mUploadFile}, {"LISTFILES", mListFiles}, {"FILESIZE", mFileSize},
                     {"USERCOMMAND", mUserCommand}});
  return h;
}

const FuncDef kFtpFunctions[] = {{"TIPCLIENTFTP", fnFtp}};

}  // namespace
XB_REGISTER("tip_ftp", kFtpFunctions);
}  // namespace xb::net
