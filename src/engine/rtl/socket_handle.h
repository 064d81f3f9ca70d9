// The script's socket handle (HB_SOCKETOPEN and friends): a pointer value
// that owns a descriptor and the stream over it. HB_SOCKETCLOSE closes it at
// once; otherwise the descriptor is closed when the last reference goes.
// Other libraries (length-prefixed packets, netio) take such handles too.
#pragma once

#include <memory>

#include "rtl/socket_core.h"

namespace xb::net {

struct SocketHandle : NativeObj {
  std::unique_ptr<Stream> stream;   // plain or filtered; null once closed
  bool autoShutdown = true;
  int64_t autoFlush = 0;            // > 0: each HB_SOCKETWRITE flushes
  int fd() const { return stream ? stream->fd() : -1; }
  void close();
  ~SocketHandle() override { close(); }
  const char* typeName() const override { return "socket"; }
};

// A new handle over fd (takes ownership).
Value newSocketHandle(int fd);
// Argument i as an open socket handle; raises the argument error otherwise.
SocketHandle* socketArg(Ctx& c, int i);

}  // namespace xb::net
