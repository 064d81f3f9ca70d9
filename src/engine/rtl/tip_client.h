// The client base shared by the HTTP and FTP classes (TIPCLIENT): the
// URL, the control connection (an inet socket in SocketCon), the byte
// counters and the trace block. A trace block gets each protocol line sent
// or received, with passwords masked.
#pragma once

#include "rtl/net_inet.h"
#include "rtl/tip_class.h"

namespace xb::net {

// The connection of a client object; null when it has none.
InetSocket* controlSocket(const Value& self);
// Passes a protocol line to the object's trace block, if any.
void traceLine(const Value& self, const std::string& line);
// Sends a text on the control connection; false on failure.
bool sendText(const Value& self, const std::string& text);
// Reads one line (without CR LF) from the control connection.
bool recvLine(const Value& self, std::string& line);
// True for the URL schemes that run over TLS from the first byte.
bool isSecureProto(const std::string& proto);
// The base methods, callable from the subclasses' own versions.
void clientNew(Ctx& c, int defaultPort);
// Connects; with lSSL set and tlsNow, TLS starts at once (implicit TLS).
bool clientOpen(const Value& self, const Value& url, bool tlsNow = true);
void clientClose(const Value& self);
// Reads up to len bytes (len < 0: until the known length or the end).
Value clientRead(const Value& self, int64_t len);

}  // namespace xb::net
