/*
 * Builds each box as an array of catalogue texts on the stack, in the order the host draws them.
 * The array goes to host.Message with its item count and the number of trailing buttons, and lives
 * only for that call.
 */
#include "host/Boxes.h"

namespace kestrin {

void ShowNoticeBox(const HostServices& host, unsigned flags, const char* text) {
  const char* items[] = {host.GetMsg(Msg::Title), "", text, "", kSeparator, host.GetMsg(Msg::Ok)};
  host.Message(flags, items, 6, 1);
}

void ShowDetailBox(const HostServices& host, const char* first, const char* second) {
  const char* items[] = {host.GetMsg(Msg::Title), "", first, second, "", kSeparator,
                         host.GetMsg(Msg::Ok)};
  host.Message(kBoxWarning | kBoxLeftAlign, items, 7, 1);
}

void ShowProgressNote(const HostServices& host, Msg text) {
  const char* items[] = {"", "", host.GetMsg(text), ""};
  // Zero buttons, so Message draws the note and returns at once.
  host.Message(0, items, 4, 0);
}

bool AskDropPlanTable(const HostServices& host) {
  const char* items[] = {host.GetMsg(Msg::Title),
                         "",
                         host.GetMsg(Msg::DropQuestion1),
                         host.GetMsg(Msg::DropQuestion2),
                         "",
                         kSeparator,
                         host.GetMsg(Msg::KeepButton),
                         host.GetMsg(Msg::DropButton)};
  // Buttons count from 0, so 1 is DropButton; a dismissal gives -1 and keeps the table.
  return host.Message(kBoxWarning, items, 8, 2) == 1;
}

}  // namespace kestrin
