// Where the eight persistent options are kept, as the core sees it: named
// texts and numbers, read and written in one batch between Open and Close.
// The 1.x module keeps them in the registry; the native module in the file
// manager's own settings store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrin {

class SettingsStore {
 public:
  SettingsStore() = default;
  virtual ~SettingsStore() = default;
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Starts a batch. When the store cannot be reached every read of the batch
  // gives its default and every write is dropped.
  virtual void Open() = 0;

  // Reads text `name` into `dest` (`capacity` bytes, terminated whatever was
  // stored). A value that is missing or does not fit gives `defaultText`.
  virtual void ReadText(const char* name, char* dest, std::size_t capacity,
                        std::string_view defaultText) = 0;
  // The number stored as `name`, or `defaultValue` when it cannot be read.
  virtual std::int32_t ReadNumber(const char* name, std::int32_t defaultValue) = 0;

  // Stores a text or a number as `name`. A failure is not reported: the
  // value keeps what it had.
  virtual void WriteText(const char* name, std::string_view text) = 0;
  virtual void WriteNumber(const char* name, std::int32_t value) = 0;

  // Ends the batch; what it wrote is committed now.
  virtual void Close() = 0;
};

}  // namespace kestrin
