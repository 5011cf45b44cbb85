// One desktop host per user session. The first to start claims the session; a later start
// hands its command line to it and ends. With a session bus the claim is a name on the bus
// (GApplication's unique instance); without one, a lock in the user's runtime folder, which
// the kernel lets go of when its holder dies, beside a socket that takes the command lines.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::desktop {

/// What the running host answers a command line handed to it, printed by the process that
/// handed it over, which then ends with `status`.
struct Answer {
  std::string out;
  std::string err;
  int status = 0;
};

class HostInstance {
 public:
  /// Claims the session for this process, or finds the host that holds it.
  static std::unique_ptr<HostInstance> claim();
  virtual ~HostInstance() = default;

  /// Whether another host holds the session: this process hands its command line over.
  virtual bool running() const = 0;
  /// Hands `arguments` (the command line after `desktop`) to the running host, prints its
  /// answer and gives its status.
  virtual int forward(const std::vector<std::string>& arguments) = 0;

  using Serve = std::function<Answer(const std::vector<std::string>& arguments)>;
  /// In the host that holds the session: answers each command line handed over, from the main
  /// loop, until this is destroyed.
  virtual void serve(Serve serve) = 0;
};

}  // namespace host::desktop
