// HB_LPP*: length-prefixed packets over a socket handle. A packet is a
// 4-byte little-endian length and that many bytes. Sending and receiving
// may be spread over calls: a call that times out keeps its progress and the
// next call goes on from there (HB_LPPSENDLEN / HB_LPPRECVLEN tell how far).
#include <chrono>

#include "rtl/native_helpers.h"
#include "rtl/socket_handle.h"

namespace xb::net {
namespace {

using rtl::intArg;

constexpr int kLppSubCode = 2001;

struct Lpp : NativeObj {
  Value socket;             // keeps the socket handle alive
  int error = 0;
  uint32_t limit = 0;       // largest packet accepted; 0 = no limit
  std::string sendBuf;      // header + payload being sent
  size_t sent = 0;
  bool sending = false;
  std::string recvBuf;      // header + payload received so far
  SocketHandle* sock() const { return nativeOf<SocketHandle>(socket); }
  const char* typeName() const override { return "lpp"; }
};

Lpp* lppArg(Ctx& c) {
  auto* l = nativeOf<Lpp>(c.arg(1));
  if (l && l->sock()) return l;
  argError(c, kLppSubCode);
  return nullptr;
}

// Milliseconds left of a call's timeout (-1 = no limit).
struct Deadline {
  int64_t total;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  explicit Deadline(int64_t t) : total(t) {}
  int64_t left() const {
    if (total < 0) return -1;
    auto used = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return used >= total ? 0 : total - used;
  }
};

// The socket's stream, or null (with the error "invalid handle") once closed.
Stream* streamOf(Lpp* l) {
  SocketHandle* h = l->sock();
  if (!h->stream) l->error = kErrInvalidHandle;
  return h->stream.get();
}

void fnCreate(Ctx& c) {
  if (!socketArg(c, 1)) return;
  auto* l = new Lpp();
  l->socket = c.arg(1);
  c.ret(pointerValue(l));
}

void fnDestroy(Ctx& c) {
  if (auto* l = nativeOf<Lpp>(c.arg(1))) l->socket = Value();
}

void fnError(Ctx& c) {
  if (auto* l = nativeOf<Lpp>(c.arg(1))) c.ret(Value::integer(l->error));
  else argError(c, kLppSubCode);
}

void fnSetLimit(Ctx& c) {
  if (auto* l = lppArg(c)) l->limit = (uint32_t)std::max<int64_t>(0, intArg(c, 2, 0));
}

// HB_LPPSEND( pLPP, cData, [nTimeout] ) -> lSent
void fnSend(Ctx& c) {
  auto* l = lppArg(c);
  if (!l) return;
  Stream* s = streamOf(l);
  if (!s) return c.ret(Value::logical(false));
  if (!l->sending) {
    const std::string& d = c.arg(2).str();
    uint32_t n = (uint32_t)d.size();
    char h[4] = {char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
    l->sendBuf.assign(h, 4);
    l->sendBuf += d;
    l->sent = 0;
    l->sending = true;
  }
  Deadline dl(c.arg(3).isNumber() ? intArg(c, 3, -1) : -1);
  while (l->sent < l->sendBuf.size()) {
    long n = s->write(l->sendBuf.data() + l->sent, (long)(l->sendBuf.size() - l->sent), dl.left());
    if (n <= 0) {
      l->error = lastError();
      return c.ret(Value::logical(false));
    }
    l->sent += (size_t)n;
  }
  s->flush(dl.left(), false);
  l->sending = false;
  l->sendBuf.clear();
  l->error = 0;
  c.ret(Value::logical(true));
}

// HB_LPPRECV( pLPP, @cData, [nTimeout] ) -> lReceived
void fnRecv(Ctx& c) {
  auto* l = lppArg(c);
  if (!l) return;
  Stream* s = streamOf(l);
  if (!s) return c.ret(Value::logical(false));
  Deadline dl(c.arg(3).isNumber() ? intArg(c, 3, -1) : -1);
  for (;;) {
    size_t want = 4;
    if (l->recvBuf.size() >= 4) {
      const auto* b = reinterpret_cast<const unsigned char*>(l->recvBuf.data());
      uint32_t n = b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
      if (l->limit && n > l->limit) {
        l->error = kErrMsgSize;
        return c.ret(Value::logical(false));
      }
      want = 4 + (size_t)n;
    }
    if (l->recvBuf.size() >= 4 && l->recvBuf.size() == want) {
      c.store(2, Value::string(l->recvBuf.substr(4)));
      l->recvBuf.clear();
      l->error = 0;
      return c.ret(Value::logical(true));
    }
    char tmp[16384];
    size_t room = std::min(sizeof tmp, want - l->recvBuf.size());
    long n = s->read(tmp, (long)room, dl.left());
    if (n <= 0) {
      l->error = n == 0 ? kErrConnReset : lastError();
      return c.ret(Value::logical(false));
    }
    l->recvBuf.append(tmp, (size_t)n);
  }
}

void fnSendLen(Ctx& c) {
  if (auto* l = lppArg(c)) c.ret(Value::integer(l->sending && l->sent > 4 ? (int64_t)l->sent - 4 : 0));
}
void fnRecvLen(Ctx& c) {
  if (auto* l = lppArg(c)) c.ret(Value::integer(l->recvBuf.size() > 4 ? (int64_t)l->recvBuf.size() - 4 : 0));
}

const FuncDef kLppFunctions[] = {
    {"HB_LPPCREATE", fnCreate},   {"HB_LPPDESTROY", fnDestroy}, {"HB_LPPERROR", fnError},
    {"HB_LPPSETLIMIT", fnSetLimit}, {"HB_LPPSEND", fnSend},     {"HB_LPPRECV", fnRecv},
    {"HB_LPPSENDLEN", fnSendLen}, {"HB_LPPRECVLEN", fnRecvLen},
};

}  // namespace
XB_REGISTER("rtl_lpp", kLppFunctions);
}  // namespace xb::net
