// HB_SENDMAIL: sends one message through an SMTP server.
//
// HB_SENDMAIL( cServer, [nPort=25], cFrom, xTo, [xCC], [xBCC], [cBody],
//              [cSubject], [aFiles], [cUser], [cPass], [cPopServer],
//              [nPriority=3], [lRead], [bTrace], [lPopAuth=.T.], [lNoAuth],
//              [nTimeout=10000], [cReplyTo], [lSSL], [cSMTPPass], [cCharset],
//              [cEncoding], [cClientHost] ) -> lSent
//
// Recipients are a string (separated by "," or ";") or an array. With a user
// and unless lNoAuth, the client authenticates when the server offers AUTH
// (LOGIN, else PLAIN). With lPopAuth and a POP server, it first logs in
// there (POP before SMTP; a failure there is ignored). Attachments are file
// names or { cName, cContent } pairs, sent base64 in a multipart message.
// With lSSL the link is TLS from the first byte (the usual port is 465);
// otherwise STARTTLS is used when the server offers it. The server's
// certificate must be trusted and name the server. The trace block gets each protocol line;
// credentials never appear in it.
#include <unistd.h>

#include <ctime>
#include <fstream>

#include "rtl/native_helpers.h"
#include "rtl/net_inet.h"

namespace xb::net {
namespace {

using rtl::intArg;
using rtl::logArg;

struct Smtp {
  InetSocket* sock = nullptr;
  Value sockValue;
  Value trace;
  std::string reply;       // the last reply line
  std::vector<std::string> lines;   // all lines of the last reply

  void log(const std::string& s) {
    if (trace.isBlock()) evalBlock(trace, {Value::string(s)});
  }
  bool send(const std::string& s, const char* shown = nullptr) {
    log(shown ? shown : s);
    std::string all = s + "\r\n";
    return sock->sendAll(all.data(), (long)all.size()) == (long)all.size();
  }
  // Reads a reply; its code (0 on failure).
  int read() {
    lines.clear();
    for (;;) {
      std::string line;
      long used;
      if (!sock->recvUntil({"\r\n"}, 65536, line, used)) return 0;
      log(line);
      lines.push_back(line);
      if (line.size() < 4 || line[3] != '-') break;
    }
    reply = lines.back();
    return std::atoi(reply.c_str());
  }
  int cmd(const std::string& s, const char* shown = nullptr) { return send(s, shown) ? read() : 0; }
};

std::string base64(const std::string& s) { return callFunction("HB_BASE64ENCODE", {Value::string(s)}).str(); }

// The addresses of a recipient argument.
std::vector<std::string> recipients(const Value& v) {
  std::vector<std::string> r;
  auto addText = [&](const std::string& t) {
    size_t pos = 0;
    while (pos <= t.size()) {
      size_t e = t.find_first_of(",;", pos);
      if (e == std::string::npos) e = t.size();
      std::string a = t.substr(pos, e - pos);
      size_t b = a.find_first_not_of(" \t"), z = a.find_last_not_of(" \t");
      if (b != std::string::npos) r.push_back(a.substr(b, z - b + 1));
      pos = e + 1;
    }
  };
  if (v.isString()) addText(v.str());
  else if (ArrObj* a = arr(v))
    for (auto& x : a->items)
      if (x.isString()) addText(x.str());
  return r;
}

// "Name <box@host>" -> "box@host"
std::string mailbox(const std::string& a) {
  size_t lt = a.find('<'), gt = a.rfind('>');
  if (lt != std::string::npos && gt != std::string::npos && gt > lt) return a.substr(lt + 1, gt - lt - 1);
  return a;
}

std::string join(const std::vector<std::string>& v) {
  std::string r;
  for (auto& x : v) r += (r.empty() ? "" : ", ") + x;
  return r;
}

std::string quotedPrintable(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out, line;
  auto flushLine = [&](bool hard) {
    out += line;
    out += hard ? "\r\n" : "=\r\n";
    line.clear();
  };
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char ch = (unsigned char)s[i];
    if (ch == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    if (ch == '\n') {
      if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        char last = line.back();
        line.pop_back();
        line += '=';
        line += hex[(unsigned char)last >> 4];
        line += hex[(unsigned char)last & 15];
      }
      flushLine(true);
      continue;
    }
    std::string enc;
    if ((ch >= 33 && ch <= 126 && ch != '=') || ch == ' ' || ch == '\t') enc = std::string(1, (char)ch);
    else enc = std::string("=") + hex[ch >> 4] + hex[ch & 15];
    if (line.size() + enc.size() > 75) flushLine(false);
    line += enc;
  }
  out += line;
  return out;
}

// Breaks base64 text into lines of 76.
std::string wrap76(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); i += 76) r += s.substr(i, 76) + "\r\n";
  return r;
}

std::string normalizeEol(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    if (s[i] == '\n' || s[i] == '\r') r += "\r\n";
    else r += s[i];
  }
  return r;
}

bool isAscii(const std::string& s) {
  for (unsigned char ch : s)
    if (ch >= 128) return false;
  return true;
}

std::string encodeBody(const std::string& body, const std::string& encoding) {
  if (encoding == "base64") return wrap76(base64(body));
  if (encoding == "quoted-printable") return quotedPrintable(body);
  return normalizeEol(body);
}

std::string rfcDate() {
  char buf[64];
  time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S %z", &local);
  return buf;
}

// Lines that start with a dot get a second one (SMTP transparency).
std::string dotStuffed(const std::string& msg) {
  std::string r;
  size_t pos = 0;
  while (pos < msg.size()) {
    size_t e = msg.find("\r\n", pos);
    std::string line = msg.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
    if (!line.empty() && line[0] == '.') r += '.';
    r += line + "\r\n";
    pos = e == std::string::npos ? msg.size() : e + 2;
  }
  return r;
}

struct Attachment {
  std::string name, data;
};

bool loadAttachments(const Value& files, std::vector<Attachment>& out) {
  ArrObj* a = arr(files);
  if (!a) return true;
  for (auto& f : a->items) {
    Attachment at;
    if (f.isString()) {
      std::ifstream in(f.str(), std::ios::binary);
      if (!in) return false;
      at.data.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      at.name = f.str();
    } else if (ArrObj* p = arr(f); p && !p->items.empty()) {
      at.name = p->items[0].str();
      if (p->items.size() > 1 && p->items[1].isString()) at.data = p->items[1].str();
      else {
        std::ifstream in(at.name, std::ios::binary);
        if (!in) return false;
        at.data.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      }
    } else {
      continue;
    }
    size_t slash = at.name.find_last_of("/\\");
    if (slash != std::string::npos) at.name = at.name.substr(slash + 1);
    out.push_back(std::move(at));
  }
  return true;
}

// True when an EHLO reply lists the extension (with the word among its
// parameters, when one is given).
bool offers(const std::vector<std::string>& lines, const char* ext, const char* word = nullptr) {
  std::string e = ext;
  for (auto& l : lines) {
    std::string u = l;
    for (auto& ch : u) ch = rtl::upperAscii(ch);
    if (u.size() < 4 + e.size() || u.compare(4, e.size(), e) != 0) continue;
    if (u.size() > 4 + e.size() && u[4 + e.size()] != ' ' && u[4 + e.size()] != '=') continue;
    if (!word || u.find(word, 4 + e.size()) != std::string::npos) return true;
  }
  return false;
}

// POP before SMTP: logs in and out; failures do not matter.
void popLogin(const std::string& server, const std::string& user, const std::string& pass, int64_t timeout,
              const Value& trace) {
  Smtp p;
  p.trace = trace;
  p.sockValue = newInetSocket(&p.sock);
  p.sock->timeout = timeout;
  std::string host = server;
  int port = 110;
  size_t colon = host.find(':');
  if (colon != std::string::npos) {
    port = std::atoi(host.c_str() + colon + 1);
    host = host.substr(0, colon);
  }
  if (!inetConnect(*p.sock, host, port)) return;
  if (p.read() && p.reply[0] == '+' && p.cmd("USER " + user) && p.reply[0] == '+') p.cmd("PASS " + pass, "PASS ********");
  p.cmd("QUIT");
  p.sock->close();
}

void fnSendMail(Ctx& c) {
  std::string server = c.arg(1).str();
  int port = c.arg(2).isNumber() && intArg(c, 2, 0) > 0 ? (int)intArg(c, 2, 25) : 25;
  std::string from = c.arg(3).str();
  std::vector<std::string> to = recipients(c.arg(4)), cc = recipients(c.arg(5)), bcc = recipients(c.arg(6));
  std::string body = c.arg(7).str(), subject = c.arg(8).str();
  std::string user = c.arg(10).str(), pass = c.arg(11).str(), popServer = c.arg(12).str();
  int priority = (int)intArg(c, 13, 3);
  bool readReceipt = logArg(c, 14, false);
  Value trace = c.arg(15);
  bool popAuth = logArg(c, 16, true), noAuth = logArg(c, 17, false);
  int64_t timeout = c.arg(18).isNumber() ? intArg(c, 18, 10000) : 10000;
  std::string replyTo = c.arg(19).str();
  bool ssl = logArg(c, 20, false);
  std::string smtpPass = c.arg(21).isString() ? c.arg(21).str() : pass;
  std::string charset = c.arg(22).isString() && c.arg(22).strLen() ? c.arg(22).str() : "ISO-8859-1";
  std::string encoding = c.arg(23).isString() && c.arg(23).strLen() ? c.arg(23).str() : "quoted-printable";
  for (auto& ch : encoding) ch = rtl::lowerAscii(ch);
  std::string clientHost = c.arg(24).str();
  if (clientHost.empty()) {
    char h[256] = "localhost";
    gethostname(h, sizeof h - 1);
    clientHost = h;
  }
  c.ret(Value::logical(false));
  if (server.empty() || from.empty() || to.empty()) return;
  std::vector<Attachment> files;
  if (!loadAttachments(c.arg(9), files)) return;

  if (popAuth && !popServer.empty() && !user.empty()) {
    popLogin(popServer, user, pass, timeout, trace);
    if (requestPending()) return;
  }

  Smtp s;
  s.trace = trace;
  s.sockValue = newInetSocket(&s.sock);
  s.sock->timeout = timeout;
  if (!inetConnect(*s.sock, server, port) || (ssl && !inetStartTls(*s.sock, server)) || s.read() != 220) return;
  bool ehlo = s.cmd("EHLO " + clientHost) == 250;
  if (!ehlo && s.cmd("HELO " + clientHost) != 250) return;
  if (ehlo && !ssl && offers(s.lines, "STARTTLS")) {
    // The session starts again inside TLS; what the server said before
    // (its AUTH list included) no longer counts.
    if (s.cmd("STARTTLS") == 220) {
      if (!inetStartTls(*s.sock, server) || s.cmd("EHLO " + clientHost) != 250) return;
    }
  }
  if (ehlo && !noAuth && !user.empty()) {
    bool login = offers(s.lines, "AUTH", "LOGIN"), plain = offers(s.lines, "AUTH", "PLAIN");
    if (login) {
      if (s.cmd("AUTH LOGIN") != 334 || s.cmd(base64(user), "********") != 334 ||
          s.cmd(base64(smtpPass), "********") != 235) {
        s.cmd("QUIT");
        return;
      }
    } else if (plain) {
      if (s.cmd("AUTH PLAIN " + base64(std::string(1, '\0') + user + std::string(1, '\0') + smtpPass),
                "AUTH PLAIN ********") != 235) {
        s.cmd("QUIT");
        return;
      }
    }
  }
  if (s.cmd("MAIL FROM:<" + mailbox(from) + ">") != 250) return;
  std::vector<std::string> all = to;
  all.insert(all.end(), cc.begin(), cc.end());
  all.insert(all.end(), bcc.begin(), bcc.end());
  for (auto& r : all) {
    int code = s.cmd("RCPT TO:<" + mailbox(r) + ">");
    if (code != 250 && code != 251) {
      s.cmd("QUIT");
      return;
    }
  }
  if (s.cmd("DATA") != 354) return;

  std::string lowerBody = body.substr(0, 256);
  for (auto& ch : lowerBody) ch = rtl::lowerAscii(ch);
  std::string textType = lowerBody.find("<html") != std::string::npos ? "text/html" : "text/plain";
  std::string subj = isAscii(subject) ? subject : "=?" + charset + "?B?" + base64(subject) + "?=";
  std::string msg = "Date: " + rfcDate() + "\r\nFrom: " + from + "\r\nTo: " + join(to) + "\r\n";
  if (!cc.empty()) msg += "Cc: " + join(cc) + "\r\n";
  if (!replyTo.empty()) msg += "Reply-To: " + replyTo + "\r\n";
  msg += "Subject: " + subj + "\r\nMIME-Version: 1.0\r\n";
  if (priority != 3 && priority >= 1 && priority <= 5) msg += "X-Priority: " + std::to_string(priority) + "\r\n";
  if (readReceipt) msg += "Disposition-Notification-To: " + from + "\r\n";
  std::string textPart = "Content-Type: " + textType + "; charset=\"" + charset + "\"\r\nContent-Transfer-Encoding: " +
                         encoding + "\r\n\r\n" + encodeBody(body, encoding) + "\r\n";
  if (files.empty()) {
    msg += textPart;
  } else {
    std::string boundary = "=_lk_" + std::to_string((long)time(nullptr)) + "_" + std::to_string(getpid());
    msg += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\nThis is a multi-part message in MIME format.\r\n";
    msg += "--" + boundary + "\r\n" + textPart;
    for (auto& f : files)
      msg += "--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"" + f.name +
             "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + f.name +
             "\"\r\n\r\n" + wrap76(base64(f.data));
    msg += "--" + boundary + "--\r\n";
  }
  std::string wire = dotStuffed(msg) + ".\r\n";
  s.log("(message, " + std::to_string(wire.size()) + " bytes)");
  if (s.sock->sendAll(wire.data(), (long)wire.size()) != (long)wire.size() || s.read() != 250) return;
  s.cmd("QUIT");
  s.sock->close();
  c.ret(Value::logical(true));
}

const FuncDef kMailFunctions[] = {{"HB_SENDMAIL", fnSendMail}};

}  // namespace
XB_REGISTER("tip_sendmail", kMailFunctions);
}  // namespace xb::net
