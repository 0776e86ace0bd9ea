// The per-run state of the host layer (internal to host/).
#pragma once

namespace srfs4 {

class HostSession {
 public:
  virtual ~HostSession() = default;
};

}  // namespace srfs4
