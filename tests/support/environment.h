#pragma once

// Environment variables changed for a test and put back afterwards.

#include <stdlib.h>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>

namespace quob::test {

// Remembers the variables named at construction and gives each its old value (or none) back
// when it goes.
class SavedEnvironment {
  public:
    explicit SavedEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            saved_[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    ~SavedEnvironment() {
        for (const auto& [name, value] : saved_) {
            Set(name.c_str(), value);
        }
    }
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

    // Sets the variable, or removes it for nullopt.
    static void Set(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
        // An empty value takes the variable away there.
        ::_putenv_s(name, value ? value->c_str() : "");
#else
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
#endif
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace quob::test
