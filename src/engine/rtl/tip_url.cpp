// The native class maker of the internet clients, and TURL: a URL split into
// protocol, user, password, server, port, path, file and query
// ("proto://user:pass@server:port/path/file?query"), built back with
// BuildAddress and BuildQuery. Also TIP_URLENCODE and TIP_URLDECODE.
#include "rtl/tip_class.h"

#include <cctype>

#include "rtl/native_helpers.h"
#include "vm/hash.h"

namespace xb::net {

uint16_t defineClass(const char* name, uint16_t super, std::initializer_list<DataDef> datas,
                     std::initializer_list<MethodDef> methods) {
  std::vector<uint16_t> supers;
  if (super) supers.push_back(super);
  uint16_t h = classNew(name, supers, 0);
  for (auto& d : datas) classAddData(h, d.name, classSlotIndex(h, classIncData(h)), d.init);
  for (auto& m : methods) classAddNative(h, m.name, m.fn);
  return h;
}

namespace {

using rtl::lowerAscii;

std::string urlEncode(const std::string& s, bool complete) {
  static const char hex[] = "0123456789ABCDEF";
  std::string r;
  for (unsigned char ch : s) {
    if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~' ||
        (!complete && (ch == '/' || ch == ':' || ch == '&' || ch == '=' || ch == '?')))
      r += (char)ch;
    else if (ch == ' ')
      r += '+';
    else {
      r += '%';
      r += hex[ch >> 4];
      r += hex[ch & 15];
    }
  }
  return r;
}

std::string urlDecode(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') r += ' ';
    else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit((unsigned char)s[i + 1]) &&
             std::isxdigit((unsigned char)s[i + 2])) {
      r += (char)std::stoi(s.substr(i + 1, 2), nullptr, 16);
      i += 2;
    } else r += s[i];
  }
  return r;
}

// TIP_URLENCODE( cText, [lComplete = .T.] )
void fnUrlEncode(Ctx& c) { c.ret(Value::string(urlEncode(c.arg(1).str(), rtl::logArg(c, 2, true)))); }
void fnUrlDecode(Ctx& c) { c.ret(Value::string(urlDecode(c.arg(1).str()))); }

void setAddress(const Value& self, const std::string& url) {
  std::string proto, user, pass, server, path, file, query;
  int port = -1;
  if (!url.empty()) {
    std::string rest = url;
    size_t p = rest.find("://");
    if (p != std::string::npos) {
      proto = rest.substr(0, p);
      for (auto& ch : proto) ch = lowerAscii(ch);
      rest = rest.substr(p + 3);
    }
    size_t q = rest.find('?');
    if (q != std::string::npos) {
      query = rest.substr(q + 1);
      rest = rest.substr(0, q);
    }
    size_t slash = rest.find('/');
    std::string host = slash == std::string::npos ? rest : rest.substr(0, slash);
    std::string fullPath = slash == std::string::npos ? "" : rest.substr(slash);
    size_t at = host.rfind('@');
    if (at != std::string::npos) {
      std::string cred = host.substr(0, at);
      host = host.substr(at + 1);
      size_t colon = cred.find(':');
      user = cred.substr(0, colon);
      if (colon != std::string::npos) pass = cred.substr(colon + 1);
    }
    size_t colon = host.find(':');
    if (colon != std::string::npos) {
      std::string ps = host.substr(colon + 1);
      host = host.substr(0, colon);
      if (!ps.empty()) port = std::atoi(ps.c_str());
    }
    server = host;
    size_t last = fullPath.rfind('/');
    if (last != std::string::npos) {
      path = fullPath.substr(0, last + 1);
      file = fullPath.substr(last + 1);
    }
  }
  setData(self, "CADDRESS", Value::string(url));
  setData(self, "CPROTO", Value::string(proto));
  setData(self, "CUSERID", Value::string(user));
  setData(self, "CPASSWORD", Value::string(pass));
  setData(self, "CSERVER", Value::string(server));
  setData(self, "NPORT", Value::integer(port));
  setData(self, "CPATH", Value::string(path));
  setData(self, "CFILE", Value::string(file));
  setData(self, "CQUERY", Value::string(query));
}

void mNew(Ctx& c) {
  setAddress(c.self(), c.arg(1).str());
  c.ret(c.self());
}
void mSetAddress(Ctx& c) {
  setAddress(c.self(), c.arg(1).str());
  c.ret(Value::logical(true));
}

// The path ends in "/" before a file name is put behind it.
std::string pathOf(const Value& self) {
  std::string path = getStr(self, "CPATH");
  if (path.empty() || path.back() != '/') {
    path += '/';
    setData(self, "CPATH", Value::string(path));
  }
  return path;
}

std::string buildQuery(const Value& self) {
  std::string r = pathOf(self) + getStr(self, "CFILE");
  std::string q = getStr(self, "CQUERY");
  if (!q.empty()) r += "?" + q;
  return r;
}

void mBuildQuery(Ctx& c) { c.ret(Value::string(buildQuery(c.self()))); }

void mBuildAddress(Ctx& c) {
  const Value& self = c.self();
  std::string proto = getStr(self, "CPROTO");
  for (auto& ch : proto) ch = lowerAscii(ch);
  setData(self, "CPROTO", Value::string(proto));
  std::string server = getStr(self, "CSERVER"), user = getStr(self, "CUSERID"), pass = getStr(self, "CPASSWORD");
  std::string r;
  if (!proto.empty() && !server.empty()) r = proto + "://";
  if (!user.empty()) {
    r += user;
    if (!pass.empty()) r += ":" + pass;
    r += "@";
  }
  if (!server.empty()) {
    r += server;
    int64_t port = getNum(self, "NPORT");
    if (port > 0) r += ":" + std::to_string(port);
  }
  r += buildQuery(self);
  setData(self, "CADDRESS", Value::string(r));
  c.ret(Value::string(r));
}

// AddGetForm( xData ): appends "key=value" pairs (a hash; an array, keyed by
// position; or a ready string) to the query.
void mAddGetForm(Ctx& c) {
  const Value& d = c.arg(1);
  // Numbers go without their display padding.
  auto text = [](const Value& v) {
    std::string t = callFunction("HB_CSTR", {v}).str();
    if (v.isNumber()) t.erase(0, t.find_first_not_of(' '));
    return t;
  };
  std::string add;
  auto pair = [&](const Value& k, const Value& v) {
    if (!add.empty()) add += '&';
    add += urlEncode(text(k), true) + "=" + urlEncode(text(v), true);
  };
  if (HashObj* h = hash(d)) {
    for (auto& [k, v] : h->pairs) pair(k, v);
  } else if (ArrObj* a = arr(d)) {
    for (size_t i = 0; i < a->items.size(); ++i) pair(Value::integer((int64_t)i + 1), a->items[i]);
  } else if (d.isString()) {
    add = d.str();
  }
  std::string q = getStr(c.self(), "CQUERY");
  if (!add.empty()) q += (q.empty() ? "" : "&") + add;
  setData(c.self(), "CQUERY", Value::string(q));
  c.ret(Value::string(q));
}

void fnTurl(Ctx& c) { c.ret(objectNew(urlClass())); }

const FuncDef kUrlFunctions[] = {
    {"TURL", fnTurl},
    {"TIP_URLENCODE", fnUrlEncode},
    {"TIP_URLDECODE", fnUrlDecode},
};

}  // namespace

std::string tipUrlEncode(const std::string& s) { return urlEncode(s, true); }

uint16_t urlClass() {
  static uint16_t h = 0;
  if (!h)
    h = defineClass("TURL", 0,
                    {{"CADDRESS", Value::string("")}, {"CPROTO", Value::string("")}, {"CSERVER", Value::string("")},
                     {"CPATH", Value::string("")}, {"CQUERY", Value::string("")}, {"CFILE", Value::string("")},
                     {"NPORT", Value::integer(-1)}, {"CUSERID", Value::string("")},
                     {"CPASSWORD", Value::string("")}},
                    {{"NEW", mNew}, {"SETADDRESS", mSetAddress}, {"BUILDADDRESS", mBuildAddress},
                     {"BUILDQUERY", mBuildQuery}, {"ADDGETFORM", mAddGetForm}});
  return h;
}

Value newUrl(const std::string& url) {
  Value o = objectNew(urlClass());
  setAddress(o, url);
  return o;
}

XB_REGISTER("tip_url", kUrlFunctions);
}  // namespace xb::net
