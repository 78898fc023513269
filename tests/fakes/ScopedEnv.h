// An environment variable set (or unset) for the life of one object, for
// tests of code that reads the environment.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace kestrin::test {

// Sets `name` to `value` for the life of the object; a null value unsets it.
// The earlier value, or its absence, comes back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace kestrin::test
