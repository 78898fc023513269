// The module's process-wide state: the settings, the password, the connect
// strings, the Oracle session, the current command's identifiers and paths,
// the comment-marker tables, the copy of the host's services record, and the
// shared buffers every stage works in. All of it is zero when the module is
// loaded; one RunState belongs to one Module.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "host/FarAbi.h"
#include "oracle/OracleClient.h"
#include "text/FixedText.h"
#include "text/TextWriter.h"

namespace kestrin {

// A comment-marker table of the capture. Taken from malloc rather than
// nothrow new: the library's nothrow new catches an exception inside, which
// would link the whole exception machinery into the module.
struct FreeMarkerTable {
  void operator()(std::int32_t* table) const { std::free(table); }
};
using MarkerTable = std::unique_ptr<std::int32_t[], FreeMarkerTable>;

// Where marker tables come from: std::malloc, or in tests one that fails.
using MarkerTableAllocator = void* (*)(std::size_t bytes);

// A table of `count` entries from `allocate`, or null when the memory cannot
// be had.
inline MarkerTable AllocateMarkerTable(std::size_t count,
                                       MarkerTableAllocator allocate = &std::malloc) {
  return MarkerTable(static_cast<std::int32_t*>(allocate(count * sizeof(std::int32_t))));
}

inline constexpr std::size_t kSettingTextSize = 512;
inline constexpr std::size_t kScratchBufferSize = 32768;
inline constexpr std::size_t kStatementBufferSize = 32000;
inline constexpr std::size_t kErrorTextBufferSize = 513;
inline constexpr std::size_t kSettingsKeyPathSize = 100;

using SettingText = FixedText<kSettingTextSize>;

// What the running command has done to the plan table and the report.
enum RunFlag : std::uint32_t {
  PlanTableOwned = 1,     // created by this command, or the user chose to drop it
  PlanTableDropped = 2,   // the drop succeeded
  PlanWritten = 4,        // the plan section of the report was fetched to its end
  IndexReportFailed = 8,  // a call of the index report failed
  IndexReportDone = 16,   // the index report was fetched to its end
};

struct RunState {
  RunState() = default;
  // Scratch writes into this state's own buffer, so a copy or a moved-to
  // state would write into the one it came from: neither is allowed.
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // The settings.
  SettingText Alias{};
  SettingText User{};
  SettingText PlanTable{};
  SettingText SkipSymbols{};
  SettingText EndLineComments{};
  std::int32_t BuildIfNotExist = 0;
  std::int32_t DropAfterUse = 0;
  std::int32_t AutoDisconnect = 0;
  std::int32_t SettingsLoaded = 0;

  SettingText Password{};           // typed in the dialog; never stored anywhere else
  SettingText ConnectString{};      // user[/password][@alias], built by the dialog
  SettingText CurrentConnection{};  // the connect string of the held session; "" for none
  OracleSession Session{};
  SettingText StatementId{};
  SettingText ReportPath{};

  // The comment-marker tables of the capture: progress and start positions,
  // one entry per marker; absent (null) when there are no markers or after
  // ExitFAR.
  MarkerTable MarkerProgress;
  MarkerTable MarkerStart;
  MarkerTableAllocator AllocateTable = &std::malloc;

  PluginStartupInfo HostRecord{};  // the copy of the host's services record
  FixedText<kSettingsKeyPathSize> SettingsKeyPath{};
  HostHandle SavedScreen = nullptr;
  const char* MenuText = nullptr;

  // The shared buffers.
  std::array<char, kScratchBufferSize> ScratchBuffer{};
  std::array<char, kStatementBufferSize> StatementBuffer{};
  std::array<char, kStatementBufferSize> EchoBuffer{};
  std::array<char, kErrorTextBufferSize> ErrorTextBuffer{};

  // The writer over ScratchBuffer, set up with the state.
  TextWriter Scratch{ScratchBuffer.data(), ScratchBuffer.size()};
};

}  // namespace kestrin
