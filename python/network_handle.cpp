/*
 * Implements NetworkHandle's thread checks with a reader count and an optional training thread id.
 * Reading and Training are scope guards: each checks on construction, records itself, and undoes
 * that in its destructor. The guard must therefore outlive every use of net() made with the GIL
 * released.
 */
#include "python/network_handle.h"

#include <cassert>
#include <stdexcept>
#include <utility>

namespace talvo::python {

NetworkHandle::NetworkHandle(Network net) : net(std::move(net)) {}

// Copies through Read(), so copying a network that another thread is training raises RuntimeError.
NetworkHandle::NetworkHandle(const NetworkHandle& other) : net(other.Read()) {}

void NetworkHandle::RequireReadable() const {
  if (trainer && *trainer != std::this_thread::get_id()) {
    throw std::runtime_error("the network is being trained on another thread");
  }
}

void NetworkHandle::RequireChangeable() const {
  if (trainer) throw std::runtime_error("the network is being trained");
  if (readers > 0) throw std::runtime_error("the network is being read on another thread");
}

const Network& NetworkHandle::Read() const {
  RequireReadable();
  return net;
}

Network& NetworkHandle::Change() {
  RequireChangeable();
  return net;
}

NetworkHandle::Reading::Reading(NetworkHandle& handle) : handle(handle) {
  handle.RequireReadable();
  ++handle.readers;
}

NetworkHandle::Reading::~Reading() {
  assert(handle.readers > 0);
  --handle.readers;
}

NetworkHandle::Training::Training(NetworkHandle& handle) : handle(handle) {
  handle.RequireChangeable();
  handle.trainer = std::this_thread::get_id();
}

NetworkHandle::Training::~Training() {
  assert(handle.trainer == std::this_thread::get_id());
  handle.trainer.reset();
}

}  // namespace talvo::python
