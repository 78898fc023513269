// The host seam over the 1.x plugin interface: the copy of the services
// record that SetStartupInfo keeps, with the settings in the registry. Texts
// pass in the host's single-byte code page, as they come; the dialog items
// and flags are turned into the 1.x records and values.
#pragma once

#include "host/FarAbi.h"
#include "host/HostServices.h"

namespace kestrin {

class AnsiHostServices final : public HostServices {
 public:
  // Uses `record` and `settings`, which must outlive the adapter; the record
  // must have been filled by SetStartupInfo before any service is asked for.
  AnsiHostServices(const PluginStartupInfo& record, SettingsStore& settings)
      : record_(record), settings_(settings) {}

  const char* GetMsg(Msg msg) const override;
  int Message(unsigned flags, const char* const* items, int count, int buttons) const override;
  // The host writes focus, flags, default button, check states and texts
  // back into its items; all of them are copied back into `items`. More
  // than kMostDialogItems items are refused with -1.
  int Dialog(DialogItem* items, int count) const override;
  HostHandle SaveScreen() const override;
  void RestoreScreen(HostHandle screen) const override;
  int Viewer(const char* path, unsigned flags) const override;
  EditorBlock GetEditorBlock() const override;
  bool GetEditorLine(int number, EditorLine& line) const override;
  SettingsStore& Settings() const override { return settings_; }

 private:
  const PluginStartupInfo& record_;
  SettingsStore& settings_;
};

}  // namespace kestrin
