// The host seam over FAR 3's native interface. The host's UTF-16 texts are
// turned into the core's UTF-8 and back, into buffers of the adapter's own;
// the module's box and viewer flags into FAR 3's values; the dialog is built
// as FAR 3's items (focus and default button as flags, texts by pointer) and
// its texts and check states are read back through the dialog's messages
// before it is freed; the editor's lines come with the length before the text
// and column blocks that reach past a line's end are clamped to it.
#pragma once

#include <array>
#include <cstddef>

#include "host/HostServices.h"
#include "native/Far3Abi.h"
#include "native/NativeSettings.h"

namespace kestrin {

class NativeHostServices final : public HostServices {
 public:
  // The longest selected part of one editor line the adapter hands over, in
  // UTF-16 units; a longer one comes with EditorLine::Cut set.
  static constexpr std::size_t kLongestLinePart = 32768;
  // Room for one box line or the viewer's path, in UTF-16 units; a longer
  // text is shown cut.
  static constexpr std::size_t kBoxTextRoom = 1024;
  static constexpr int kMostBoxItems = 12;
  // Room for an edited text read back from the dialog, in UTF-16 units.
  static constexpr std::size_t kDialogTextRoom = 2048;

  // Uses the module's GUID `plugin` and the record `record`, which must
  // outlive the adapter and be filled before any service is asked for.
  NativeHostServices(const far3::Guid& plugin, const far3::PluginStartupInfo& record);

  const char* GetMsg(Msg msg) const override;
  // Refuses more than kMostBoxItems items with -1.
  int Message(unsigned flags, const char* const* items, int count, int buttons) const override;
  // Refuses more than kMostDialogItems items, and a dialog the host cannot
  // make, with -1.
  int Dialog(DialogItem* items, int count) const override;
  HostHandle SaveScreen() const override;
  void RestoreScreen(HostHandle screen) const override;
  // The report is UTF-8: the viewer is told so.
  int Viewer(const char* path, unsigned flags) const override;
  EditorBlock GetEditorBlock() const override;
  // `line` holds the line's selected part only, in UTF-8, with SelStart 0.
  bool GetEditorLine(int number, EditorLine& line) const override;
  SettingsStore& Settings() const override { return settings_; }

  // The GUIDs the dialog and the boxes are known by to macros.
  static const far3::Guid kDialogGuid;
  static const far3::Guid kBoxGuid;

 private:
  const far3::Guid& plugin_;
  const far3::PluginStartupInfo& record_;
  mutable NativeSettings settings_;

  mutable std::array<std::array<char, 512>, kMessageCount> messages_{};
  mutable std::array<std::array<char16_t, kBoxTextRoom>, kMostBoxItems> boxTexts_{};
  mutable std::array<far3::FarDialogItem, kMostDialogItems> dialogItems_{};
  mutable std::array<std::array<char16_t, kDialogItemTextSize>, kMostDialogItems> dialogTexts_{};
  mutable std::array<char16_t, kDialogTextRoom> readBack_{};
  mutable std::array<char16_t, kBoxTextRoom> viewerPath_{};
  mutable std::array<char, 3 * kLongestLinePart + 1> line_{};
};

}  // namespace kestrin
