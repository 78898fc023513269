// The shipped English language file's messages, for the console host's tests
// that show boxes and the dialog as the user would read them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LanguageFile.h"

namespace kestrin::console::testing {

// Reads lang/kestrin_eng.lng; a file that cannot be read fails the test and
// gives no messages.
inline std::vector<std::string> EnglishMessages(std::size_t needed) {
  std::vector<std::string> messages;
  std::string error;
  EXPECT_TRUE(
      lang::ReadLanguageFile(KESTRIN_SOURCE_DIR "/lang/kestrin_eng.lng", needed, messages, error))
      << error;
  return messages;
}

}  // namespace kestrin::console::testing
