// TIPCLIENT: the base of the protocol clients. New( oUrl|cUrl, [xTrace],
// [oCredentials] ) keeps the URL; Open( [cUrl] ) connects to its server (the
// URL's port or the protocol's default) within nConnTimeout milliseconds;
// Read/Write move bytes on the connection and count them; Close ends it.
// lSSL (set for https, ftps, smtps, pop3s URLs, or by EnableSSL) puts TLS
// on the connection right after it is made.
#include "rtl/tip_client.h"

#include <algorithm>
#include <fstream>

#include "rtl/native_helpers.h"

namespace xb::net {

// Goes through the SOCKETCON message rather than the field, so a subclass that redefines it
// supplies the socket; the result is null when SOCKETCON holds no socket, as before the first
// Open.
InetSocket* controlSocket(const Value& self) { return nativeOf<InetSocket>(getData(self, "SOCKETCON")); }

// Only a code block in BTRACE receives lines; LTRACE set to .T. without a block traces nothing
// here.
void traceLine(const Value& self, const std::string& line) {
  Value b = getData(self, "BTRACE");
  if (b.isBlock()) evalBlock(b, {Value::string(line)});
}

// Trailing CR and LF are stripped only from the traced copy, and a line starting "PASS " is traced
// masked; the bytes sent keep both. The result is true only when sendAll reports every byte, so a
// partial send counts as a failure.
bool sendText(const Value& self, const std::string& text) {
  InetSocket* s = controlSocket(self);
  if (!s) return false;
  std::string shown = text;
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
  if (shown.rfind("PASS ", 0) == 0) shown = "PASS ********";
  traceLine(self, shown);
  long n = s->sendAll(text.data(), (long)text.size());
  return n == (long)text.size();
}

// A line is traced only after recvUntil succeeds; a missing socket or a failed read (including one
// longer than 65536 bytes) returns false and traces nothing.
bool recvLine(const Value& self, std::string& line) {
  InetSocket* s = controlSocket(self);
  long used = 0;
  if (!s || !s->recvUntil({"\r\n"}, 65536, line, used)) return false;
  traceLine(self, line);
  return true;
}

// The match is exact and case-sensitive; "ftpes" is not listed, so that scheme starts in the
// clear.
bool isSecureProto(const std::string& proto) {
  for (const char* secure : {"https", "ftps", "smtps", "pop3s", "pops"})
    if (proto == secure) return true;
  return false;
}

// A text URL is parsed into a TURL first; any other non-object leaves the scheme empty, so LSSL is
// not touched. LTRACE is .T. when argument 2 is a block or a true logical. Returning self lets New
// be chained.
void clientNew(Ctx& c, int defaultPort) {
  const Value& self = c.self();
  Value url = c.arg(1);
  if (url.isString()) url = newUrl(url.str());
  setData(self, "OURL", url);
  if (c.arg(2).isBlock()) setData(self, "BTRACE", c.arg(2));
  setData(self, "LTRACE", Value::logical(c.arg(2).isBlock() || rtl::logArg(c, 2, false)));
  setData(self, "OCREDENTIALS", c.arg(3));
  setData(self, "NDEFAULTPORT", Value::integer(defaultPort));
  std::string proto = url.isObject() ? getStr(url, "CPROTO") : "";
  // LSSL is only ever raised here, never cleared, so a value set earlier stays.
  if (isSecureProto(proto)) setData(self, "LSSL", Value::logical(true));
  c.ret(self);
}

bool clientOpen(const Value& self, const Value& urlArg, bool tlsNow) {
  if (urlArg.isString()) setData(self, "OURL", newUrl(urlArg.str()));
  Value url = getData(self, "OURL");
  if (!url.isObject()) return false;
  int64_t port = getNum(url, "NPORT");
  if (port <= 0) port = getNum(self, "NDEFAULTPORT");
  InetSocket* s;
  Value sv = newInetSocket(&s);
  setData(self, "SOCKETCON", sv);
  // A non-numeric NCONNTIMEOUT gives the socket a timeout of -1.
  s->timeout = getData(self, "NCONNTIMEOUT").isNumber() ? getNum(self, "NCONNTIMEOUT") : -1;
  setData(self, "NREAD", Value::integer(0));
  setData(self, "NWRITE", Value::integer(0));
  // -1 marks an unknown length, which makes clientRead read until the peer closes.
  setData(self, "NLENGTH", Value::integer(-1));
  setData(self, "LEOF", Value::logical(false));
  std::string server = getStr(url, "CSERVER");
  if (!inetConnect(*s, server, (int)port)) return false;
  // With tlsNow false the socket stays plain, so a caller can start TLS later on the same
  // connection.
  if (tlsNow && getData(self, "LSSL").asBool() && !inetStartTls(*s, server)) return false;
  // ISOPEN becomes .T. only after every step succeeded.
  setData(self, "ISOPEN", Value::logical(true));
  return true;
}

// ISOPEN is cleared even when there is no socket; SOCKETCON keeps the closed socket.
void clientClose(const Value& self) {
  if (InetSocket* s = controlSocket(self)) s->close();
  setData(self, "ISOPEN", Value::logical(false));
}

// With NLENGTH known, a request is cut to the bytes left: length 100, read 60, len -1 or 500
// becomes 40; once read reaches length, LEOF is set and nil returned.
Value clientRead(const Value& self, int64_t len) {
  InetSocket* s = controlSocket(self);
  if (!s) return Value();
  int64_t length = getNum(self, "NLENGTH"), read = getNum(self, "NREAD");
  if (length >= 0 && read >= length) {
    setData(self, "LEOF", Value::logical(true));
    return Value();
  }
  if (length >= 0 && (len < 0 || len > length - read)) len = length - read;
  std::string out;
  if (len < 0) {
    char tmp[8192];
    long n;
    while ((n = s->recvSome(tmp, sizeof tmp)) > 0) out.append(tmp, (size_t)n);
    setData(self, "LEOF", Value::logical(true));
  } else {
    // In pieces, so a huge announced length claims memory only as data comes.
    char tmp[65536];
    while ((int64_t)out.size() < len) {
      long want = (long)std::min<int64_t>((int64_t)sizeof tmp, len - (int64_t)out.size());
      long n = s->recvAll(tmp, want);
      if (n > 0) out.append(tmp, (size_t)n);
      // A short recvAll, whether a close, an error or a timeout, ends the loop with what arrived
      // so far.
      if (n != want) break;
    }
    if ((int64_t)out.size() != len) setData(self, "LEOF", Value::logical(true));
  }
  setData(self, "NLASTREAD", Value::integer((int64_t)out.size()));
  setData(self, "NREAD", Value::integer(read + (int64_t)out.size()));
  // Reaching the announced length also sets LEOF, so the next call returns nil at once.
  if (length >= 0 && read + (int64_t)out.size() >= length) setData(self, "LEOF", Value::logical(true));
  // Nil when nothing came for a non-zero request; Read( 0 ) gives an empty string.
  if (out.empty() && len != 0) return Value();
  return Value::string(std::move(out));
}

namespace {

// Default ports by scheme; an unknown scheme gives 0, so Open then needs a port in the URL.
void mNew(Ctx& c) {
  Value url = c.arg(1).isString() ? newUrl(c.arg(1).str()) : c.arg(1);
  std::string proto = url.isObject() ? getStr(url, "CPROTO") : "";
  int port = proto == "ftp" || proto == "ftpes" ? 21 : proto == "ftps" ? 990 : proto == "http" ? 80 : proto == "https" ? 443
           : proto == "pop" ? 110 : proto == "pop3s" || proto == "pops" ? 995 : proto == "smtp" ? 25
           : proto == "smtps" ? 465 : 0;
  clientNew(c, port);
}
void mOpen(Ctx& c) { c.ret(Value::logical(clientOpen(c.self(), c.arg(1)))); }
// Returns 0 when a socket was open before closing, -1 otherwise.
void mClose(Ctx& c) {
  InetSocket* s = controlSocket(c.self());
  bool was = s && s->isOpen();
  clientClose(c.self());
  c.ret(Value::integer(was ? 0 : -1));
}
// A non-numeric argument becomes -1: read to the known length or the end.
void mRead(Ctx& c) { c.ret(clientRead(c.self(), c.arg(1).isNumber() ? c.arg(1).asInt() : -1)); }

// Write( cData, [nLen] ) -> nWritten
void mWrite(Ctx& c) {
  InetSocket* s = controlSocket(c.self());
  std::string d = c.arg(1).str();
  // nLen only shortens the data; a negative value or one not below the data's length is ignored.
  if (c.arg(2).isNumber() && c.arg(2).asInt() >= 0 && (size_t)c.arg(2).asInt() < d.size()) d.resize((size_t)c.arg(2).asInt());
  long n = s ? s->sendAll(d.data(), (long)d.size()) : -1;
  // A failed send counts as 0 in the counters but is returned as is; without a socket the result
  // is -1.
  setData(c.self(), "NLASTWRITE", Value::integer(n > 0 ? n : 0));
  setData(c.self(), "NWRITE", Value::integer(getNum(c.self(), "NWRITE") + (n > 0 ? n : 0)));
  c.ret(Value::integer(n));
}

// ReadToFile( cFile ) -> lOk: the rest of the data into a file.
void mReadToFile(Ctx& c) {
  // The file is truncated before anything is read. Chunks come through the READ message, so a
  // subclass's own Read is used; the loop ends at nil or when requestPending() reports true.
  std::ofstream f(c.arg(1).str(), std::ios::binary | std::ios::trunc);
  if (!f) return c.ret(Value::logical(false));
  for (;;) {
    Value chunk = sendMessage(c.self(), "READ", {Value::integer(65536)});
    if (!chunk.isString() || requestPending()) break;
    f.write(chunk.str().data(), (std::streamsize)chunk.strLen());
  }
  c.ret(Value::logical((bool)f));
}

// WriteFromFile( cFile ) -> lOk
void mWriteFromFile(Ctx& c) {
  // The whole file is held in memory and sent in one WRITE message; .T. only when the reply equals
  // its full size.
  std::ifstream f(c.arg(1).str(), std::ios::binary);
  if (!f) return c.ret(Value::logical(false));
  std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Value n = sendMessage(c.self(), "WRITE", {Value::string(data)});
  c.ret(Value::logical(n.asInt() == (int64_t)data.size()));
}

// NLENGTH, NLASTREAD and the connection are left as they are.
void mReset(Ctx& c) {
  setData(c.self(), "NREAD", Value::integer(0));
  setData(c.self(), "NWRITE", Value::integer(0));
  setData(c.self(), "LEOF", Value::logical(false));
  c.ret(Value::logical(true));
}

void mErrorCode(Ctx& c) {
  InetSocket* s = controlSocket(c.self());
  c.ret(Value::integer(s ? s->error : 0));
}
void mErrorMessage(Ctx& c) {
  InetSocket* s = controlSocket(c.self());
  c.ret(s ? callFunction("HB_INETERRORDESC", {getData(c.self(), "SOCKETCON")}) : Value::string(""));
}

// EnableSSL( lOn ) -> lDone: TLS for the next Open.
void mEnableSsl(Ctx& c) {
  // TLS starts only when a connection is made, so this affects the next Open; with no argument it
  // turns TLS off.
  setData(c.self(), "LSSL", Value::logical(rtl::logArg(c, 1, false)));
  c.ret(Value::logical(true));
}

void fnClient(Ctx& c) { c.ret(objectNew(clientClass())); }

const FuncDef kClientFunctions[] = {{"TIPCLIENT", fnClient}};

}  // namespace

// The class is built once and its handle cached; 0 means not yet built. NCONNTIMEOUT starts at
// 5000 ms and NLENGTH at -1 (unknown).
uint16_t clientClass() {
  static uint16_t h = 0;
  if (!h)
    h = defineClass("TIPCLIENT", 0,
                    {{"OURL", Value()}, {"OCREDENTIALS", Value()}, {"NSTATUS", Value::integer(0)},
                     {"SOCKETCON", Value()}, {"LTRACE", Value::logical(false)}, {"BTRACE", Value()},
                     {"NDEFAULTPORT", Value::integer(0)}, {"NCONNTIMEOUT", Value::integer(5000)},
                     {"NACCESSMODE", Value::integer(0)}, {"NWRITE", Value::integer(0)},
                     {"NLASTWRITE", Value::integer(0)}, {"NLENGTH", Value::integer(-1)},
                     {"NREAD", Value::integer(0)}, {"NLASTREAD", Value::integer(0)},
                     {"LEOF", Value::logical(false)}, {"ISOPEN", Value::logical(false)},
                     {"CREPLY", Value::string("")}, {"EXGAUGE", Value()}, {"CARGO", Value()},
                     {"LSSL", Value::logical(false)}, {"LHASSSL", Value::logical(true)}},
                    {{"NEW", mNew}, {"OPEN", mOpen}, {"CLOSE", mClose}, {"READ", mRead}, {"WRITE", mWrite},
                     {"READTOFILE", mReadToFile}, {"WRITEFROMFILE", mWriteFromFile}, {"RESET", mReset},
                     {"LASTERRORCODE", mErrorCode}, {"LASTERRORMESSAGE", mErrorMessage},
                     {"ENABLESSL", mEnableSsl}});
  return h;
}

XB_REGISTER("tip_client", kClientFunctions);
}  // namespace xb::net
