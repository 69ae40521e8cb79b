#ifndef TALVO_PYTHON_NETWORK_HANDLE_H
#define TALVO_PYTHON_NETWORK_HANDLE_H

#include <optional>
#include <thread>

#include "talvo/network.h"

namespace talvo::python {

// A network as Python holds it (talvo.Network), with the bookkeeping that
// keeps threads apart. Python code runs holding the GIL, but evaluating,
// saving and training release it, so another Python thread may reach the
// same network meanwhile. The rules, checked on entry to every method:
//   - any number of threads may read the network at once (evaluate, save,
//     the weights) while nobody trains it;
//   - training needs the network to itself: it is refused while a thread
//     reads it, and while it runs only the training thread (its callback)
//     may read it;
//   - changing the weights or the scaling is refused while the network is
//     read or trained;
//   - its layers never change, and are there for any thread; its scaling
//     changes as its weights do.
// A refusal raises RuntimeError. Every field here is read and changed with
// the GIL held, which is what makes the counts exact.
class NetworkHandle {
public:
  explicit NetworkHandle(Network net);
  NetworkHandle(const NetworkHandle& other);
  NetworkHandle& operator=(const NetworkHandle&) = delete;

  // The network for reading with the GIL held, for as long as it is held.
  const Network& Read() const;
  // The network for its layers, widths, activations and weight count
  // alone, which nothing changes, on any thread.
  const Network& Sizes() const { return net; }
  // The network for changing with the GIL held.
  Network& Change();

  // The network read with the GIL released, for this object's lifetime.
  class Reading {
  public:
    explicit Reading(NetworkHandle& handle);
    ~Reading();
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
    const Network& net() const { return handle.net; }

  private:
    NetworkHandle& handle;
  };

  // The network trained by this thread with the GIL released, for this
  // object's lifetime.
  class Training {
  public:
    explicit Training(NetworkHandle& handle);
    ~Training();
    Training(const Training&) = delete;
    Training& operator=(const Training&) = delete;
    Network& net() const { return handle.net; }

  private:
    NetworkHandle& handle;
  };

private:
  void RequireReadable() const;
  void RequireChangeable() const;

  Network net;
  int readers = 0;
  std::optional<std::thread::id> trainer;
};

}  // namespace talvo::python

#endif
