// TIPCLIENTHTTP: HTTP/1.1 requests over the client's connection. Get and
// Post send the request line, the standard fields (Host, User-agent,
// Connection, basic authorization, cookies, the script's own hFields) and
// read the reply's status and headers (ReadHeaders); Read and ReadAll then
// take the body, by Content-Length, chunk by chunk, or until the server
// closes.
#include <cctype>

#include "rtl/native_helpers.h"
#include "rtl/tip_client.h"
#include "vm/hash.h"

namespace xb::net {
namespace {

uint16_t httpClass();

// ASCII-only lower case, used to compare header names without regard to case.
std::string lower(std::string s) {
  for (auto& ch : s) ch = rtl::lowerAscii(ch);
  return s;
}
// Trims spaces and tabs only; an all-blank text becomes "".
std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Each object gets its own hashes, replacing the class's nil defaults, so cookies and fields are
// not shared between objects.
void mNew(Ctx& c) {
  Value url = c.arg(1).isString() ? newUrl(c.arg(1).str()) : c.arg(1);
  bool https = url.isObject() && getStr(url, "CPROTO") == "https";
  clientNew(c, https ? 443 : 80);
  const Value& self = c.self();
  setData(self, "HHEADERS", hashes::newHash());
  setData(self, "HCOOKIES", hashes::newHash());
  setData(self, "HFIELDS", hashes::newHash());
}

// Joins the cookie hash in its own order, as "a=1; b=2".
std::string cookiesText(const Value& self) {
  std::string r;
  if (HashObj* h = hash(getData(self, "HCOOKIES")))
    for (auto& [k, v] : h->pairs) {
      if (!r.empty()) r += "; ";
      r += k.str() + "=" + v.str();
    }
  return r;
}

// Builds the fields in a fixed order: Host, User-agent, Connection (from CCONNETION, "close" by
// default), a Basic Authorization, Cookie, then every hFields entry. Each ends with CR LF; the
// blank line closing the head is added by the caller.
std::string standardFields(const Value& self) {
  Value url = getData(self, "OURL");
  std::string f = "Host: " + getStr(url, "CSERVER") + "\r\n";
  f += "User-agent: " + getStr(self, "CUSERAGENT") + "\r\n";
  f += "Connection: " + getStr(self, "CCONNETION") + "\r\n";
  HashObj* fields = hash(getData(self, "HFIELDS"));
  bool ownAuth = false;
  if (fields)
    for (auto& p : fields->pairs) ownAuth = ownAuth || lower(p.first.str()) == "authorization";
  // The Basic header is sent only when CAUTHMODE is exactly "Basic" and hFields holds no
  // Authorization key in any case, so the script's own value wins.
  if (getStr(self, "CAUTHMODE") == "Basic" && !ownAuth) {
    Value b64 = callFunction("HB_BASE64ENCODE", {Value::string(getStr(url, "CUSERID") + ":" + getStr(url, "CPASSWORD"))});
    f += "Authorization: Basic " + b64.str() + "\r\n";
  }
  std::string cookies = cookiesText(self);
  if (!cookies.empty()) f += "Cookie: " + cookies + "\r\n";
  if (fields)
    for (auto& [k, v] : fields->pairs) f += k.str() + ": " + callFunction("HB_CSTR", {v}).str() + "\r\n";
  return f;
}

// Sends a request head (and body); traces the request line and fields
// without the authorization value.
bool sendRequest(const Value& self, const std::string& head, const std::string& body) {
  InetSocket* s = controlSocket(self);
  if (!s) return false;
  // Each head line is traced apart, with the Authorization value masked and blank lines skipped;
  // the last line, with no CR LF after it, is taken up to the end.
  size_t start = 0;
  while (start < head.size()) {
    size_t e = head.find("\r\n", start);
    std::string line = head.substr(start, e - start);
    if (line.rfind("Authorization:", 0) == 0) line = "Authorization: ********";
    if (!line.empty()) traceLine(self, line);
    start = e == std::string::npos ? head.size() : e + 2;
  }
  // Head and body go out in one send; true only when every byte was sent.
  std::string all = head + body;
  return s->sendAll(all.data(), (long)all.size()) == (long)all.size();
}

// Keeps only the "name=value" before the first ';', so attributes such as Path are dropped; a
// header without '=' is ignored, and a repeated name overwrites the older value. The hash is made
// if HCOOKIES holds none.
void setCookie(const Value& self, const std::string& header) {
  std::string first = header.substr(0, header.find(';'));
  size_t eq = first.find('=');
  if (eq == std::string::npos) return;
  Value h = getData(self, "HCOOKIES");
  if (!hash(h)) {
    h = hashes::newHash();
    setData(self, "HCOOKIES", h);
  }
  hashes::set(hash(h), Value::string(trimmed(first.substr(0, eq)))) = Value::string(trimmed(first.substr(eq + 1)));
}

// For "HTTP/1.1 200 OK": line[5] and line[7] give version 1.1, atoi from offset 9 gives 200, and
// the text from offset 13 gives "OK". A status line that does not match keeps version 0.9 and code
// 0, but the headers are still read. An empty first line or a close before the blank line gives
// false.
bool readHeaders(const Value& self) {
  std::string line;
  if (!recvLine(self, line) || line.empty()) return false;
  setData(self, "CREPLY", Value::string(line));
  int major = 0, minor = 9, code = 0;
  std::string descr;
  if (line.rfind("HTTP/", 0) == 0 && line.size() >= 12 && std::isdigit((unsigned char)line[5]) &&
      std::isdigit((unsigned char)line[7])) {
    major = line[5] - '0';
    minor = line[7] - '0';
    code = std::atoi(line.c_str() + 9);
    descr = line.size() > 13 ? trimmed(line.substr(13)) : "";
  }
  setData(self, "NVERSION", Value::integer(major));
  setData(self, "NSUBVERSION", Value::integer(minor));
  setData(self, "NREPLYCODE", Value::integer(code));
  setData(self, "CREPLYDESCR", Value::string(descr));
  // Resets the body state of the previous reply before the new headers can set it again.
  setData(self, "NLENGTH", Value::integer(-1));
  setData(self, "NREAD", Value::integer(0));
  setData(self, "LEOF", Value::logical(false));
  setData(self, "BCHUNKED", Value::logical(false));
  setData(self, "NCHUNKSIZE", Value::integer(-1));
  Value headers = hashes::newHash();
  setData(self, "HHEADERS", headers);
  for (;;) {
    if (!recvLine(self, line)) return false;
    if (line.empty()) break;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon), value = trimmed(line.substr(colon + 1));
    // Names are stored as received; a repeated header keeps its last value.
    hashes::set(hash(headers), Value::string(name)) = Value::string(value);
    std::string ln = lower(name);
    if (ln == "content-length") setData(self, "NLENGTH", Value::integer(std::atoll(value.c_str())));
    else if (ln == "transfer-encoding" && lower(value).find("chunked") != std::string::npos)
      setData(self, "BCHUNKED", Value::logical(true));
    else if (ln == "set-cookie") setCookie(self, value);
  }
  // A reply without a body.
  if (code == 204 || code == 304 || (code >= 100 && code < 200)) setData(self, "NLENGTH", Value::integer(0));
  return true;
}

// A text argument is used as is; otherwise the URL builds the request path through its BUILDQUERY
// message.
std::string queryOf(const Ctx& c, int i) {
  if (c.arg(i).isString()) return c.arg(i).str();
  return sendMessage(getData(c.self(), "OURL"), "BUILDQUERY").str();
}

// Reflects the last reply's version; before any reply the class defaults give "HTTP/1.0".
std::string versionText(const Value& self) {
  return "HTTP/" + std::to_string(getNum(self, "NVERSION")) + "." + std::to_string(getNum(self, "NSUBVERSION"));
}

// Get( [cQuery] ) -> lOk (the reply's status line and headers were read)
void mGet(Ctx& c) {
  const Value& self = c.self();
  std::string head = "GET " + queryOf(c, 1) + " HTTP/1.1\r\n" + standardFields(self) + "\r\n";
  // Marks the request as sent, so a later Read or ReadAll does not send a GET of its own.
  setData(self, "BINITIALIZED", Value::logical(true));
  c.ret(Value::logical(sendRequest(self, head, "") && readHeaders(self)));
}

// Head( [cQuery] ) -> lOk
void mHead(Ctx& c) {
  const Value& self = c.self();
  std::string head = "HEAD " + queryOf(c, 1) + " HTTP/1.1\r\n" + standardFields(self) + "\r\n";
  bool ok = sendRequest(self, head, "") && readHeaders(self);
  // Forcing NLENGTH to 0 makes Read return nil at once. BINITIALIZED is left unset, so a Read
  // after Head sends a GET.
  if (ok) setData(self, "NLENGTH", Value::integer(0));
  c.ret(Value::logical(ok));
}

// Post( xData, [cQuery] ) -> lOk. A hash or an array is form-encoded.
void mPost(Ctx& c) {
  // A hash {"a"=>1,"b"=>"x"} becomes "a=1&b=x" with each name and value form-encoded; an array
  // {"x","y"} becomes "1=x&2=y" with 1-based positions as names; any other value is sent as its
  // text.
  const Value& self = c.self();
  std::string data;
  const Value& d = c.arg(1);
  // Numbers go without their display padding.
  auto text = [](const Value& v) {
    std::string t = callFunction("HB_CSTR", {v}).str();
    if (v.isNumber()) t.erase(0, t.find_first_not_of(' '));
    return t;
  };
  if (HashObj* h = hash(d)) {
    for (auto& [k, v] : h->pairs) {
      if (!data.empty()) data += '&';
      data += tipUrlEncode(text(k)) + "=" + tipUrlEncode(text(v));
    }
  } else if (ArrObj* a = arr(d)) {
    for (size_t i = 0; i < a->items.size(); ++i) {
      if (!data.empty()) data += '&';
      data += std::to_string(i + 1) + "=" + tipUrlEncode(text(a->items[i]));
    }
  } else {
    data = d.str();
  }
  std::string head = "POST " + queryOf(c, 2) + " HTTP/1.1\r\n" + standardFields(self);
  bool ownType = false;
  if (HashObj* f = hash(getData(self, "HFIELDS")))
    for (auto& p : f->pairs) ownType = ownType || lower(p.first.str()) == "content-type";
  // The form type is added unless hFields already has a Content-Type in any case; Content-Length
  // always follows the hFields entries and counts the body's bytes.
  if (!ownType) head += "Content-Type: application/x-www-form-urlencoded\r\n";
  head += "Content-Length: " + std::to_string(data.size()) + "\r\n\r\n";
  setData(self, "BINITIALIZED", Value::logical(true));
  c.ret(Value::logical(sendRequest(self, head, data) && readHeaders(self)));
}

void mReadHeaders(Ctx& c) { c.ret(Value::logical(readHeaders(c.self()))); }

// The next piece of a chunked body; nil at its end.
Value readChunk(const Value& self, int64_t len) {
  // NCHUNKSIZE -1 means no chunk has begun, so only a size line is read; 0 means the last chunk's
  // data is used up, so its CR LF is read first. A size line of "1a" gives 26; size 0 reads the
  // trailer lines up to the blank one and ends the body.
  InetSocket* s = controlSocket(self);
  if (!s || getData(self, "LEOF").asBool()) return Value();
  int64_t left = getNum(self, "NCHUNKSIZE");
  if (left <= 0) {
    std::string line;
    long used;
    if (left == 0 && !s->recvUntil({"\r\n"}, 64, line, used)) return Value();   // the CR LF after a chunk
    if (!s->recvUntil({"\r\n"}, 1024, line, used)) return Value();
    left = std::strtoll(line.c_str(), nullptr, 16);
    if (left <= 0) {
      while (s->recvUntil({"\r\n"}, 8192, line, used) && !line.empty()) {}   // trailer fields
      setData(self, "LEOF", Value::logical(true));
      setData(self, "NCHUNKSIZE", Value::integer(-1));
      return Value();
    }
  }
  // A chunk of 26 read with len 10 gives 10 bytes and leaves 16; a next call with len -1 takes
  // those 16; the call after that reads the next size line.
  int64_t want = len > 0 && len < left ? len : left;
  if (want > (1 << 20)) want = 1 << 20;   // a chunk comes in pieces of at most 1 MB
  std::string out((size_t)want, '\0');
  long n = s->recvAll(out.data(), (long)want);
  if (n <= 0) {
    setData(self, "LEOF", Value::logical(true));
    return Value();
  }
  out.resize((size_t)n);
  setData(self, "NCHUNKSIZE", Value::integer(left - n));
  setData(self, "NREAD", Value::integer(getNum(self, "NREAD") + n));
  setData(self, "NLASTREAD", Value::integer(n));
  return Value::string(std::move(out));
}

// When no request has been sent, a GET is made through the message, so a subclass's Get is used;
// if it fails, Read returns nothing. A chunked body goes through readChunk, any other through the
// base read.
void mRead(Ctx& c) {
  const Value& self = c.self();
  if (!getData(self, "BINITIALIZED").asBool()) {
    setData(self, "BINITIALIZED", Value::logical(true));
    Value ok = sendMessage(self, "GET");
    if (!ok.asBool()) return;
  }
  int64_t len = c.arg(1).isNumber() ? c.arg(1).asInt() : -1;
  if (getData(self, "BCHUNKED").asBool()) return c.ret(readChunk(self, len));
  c.ret(clientRead(self, len));
}

// ReadAll() -> the whole body (after a Get made here when none was sent yet)
void mReadAll(Ctx& c) {
  const Value& self = c.self();
  if (!getData(self, "BINITIALIZED").asBool()) {
    setData(self, "BINITIALIZED", Value::logical(true));
    if (!sendMessage(self, "GET").asBool()) return;
  }
  std::string out;
  if (getData(self, "BCHUNKED").asBool()) {
    // Collects chunks until readChunk returns nil, so a failed chunk ends the text early without
    // an error.
    for (Value v; (v = readChunk(self, -1)).isString();) out += v.str();
  } else {
    Value v = clientRead(self, -1);
    out = v.str();
  }
  // Once a request has been sent, the result is always a string, "" when nothing was read.
  c.ret(Value::string(std::move(out)));
}

void mSetCookie(Ctx& c) { setCookie(c.self(), c.arg(1).str()); }
void mGetCookies(Ctx& c) { c.ret(Value::string(cookiesText(c.self()))); }
// Basic authorization uses the URL's user and password on each later request.
void mUseBasicAuth(Ctx& c) { setData(c.self(), "CAUTHMODE", Value::string("Basic")); }
void mVersion(Ctx& c) { c.ret(Value::string(versionText(c.self()))); }

void fnHttp(Ctx& c) { c.ret(objectNew(httpClass())); }

// Inherits every TIPCLIENT field; the three hash fields stay nil until New fills them, and
// CCONNETION defaults to "close".
uint16_t httpClass() {
  static uint16_t h = 0;
  if (!h)
    h = defineClass("TIPCLIENTHTTP", clientClass(),
                    {{"NREPLYCODE", Value::integer(0)}, {"CREPLYDESCR", Value::string("")},
                     {"NVERSION", Value::integer(1)}, {"NSUBVERSION", Value::integer(0)},
                     {"BCHUNKED", Value::logical(false)}, {"NCHUNKSIZE", Value::integer(-1)},
                     {"HHEADERS", Value()}, {"HCOOKIES", Value()}, {"HFIELDS", Value()},
                     {"CUSERAGENT", Value::string("Mozilla/3.0 compatible")}, {"CAUTHMODE", Value::string("")},
                     {"CCONNETION", Value::string("close")}, {"BINITIALIZED", Value::logical(false)}},
                    {{"NEW", mNew}, {"GET", mGet}, {"HEAD", mHead}, {"POST", mPost}, {"READHEADERS", mReadHeaders},
                     {"READ", mRead}, {"READALL", mReadAll}, {"SETCOOKIE", mSetCookie},
                     {"GETCOOKIES", mGetCookies}, {"USEBASICAUTH", mUseBasicAuth}, {"HTTPVERSION", mVersion}});
  return h;
}

const FuncDef kHttpFunctions[] = {{"TIPCLIENTHTTP", fnHttp}};

}  // namespace
XB_REGISTER("tip_http", kHttpFunctions);
}  // namespace xb::net
