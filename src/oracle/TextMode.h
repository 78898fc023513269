// How the texts the module hands to the ten Oracle operations are encoded,
// and how the texts they give back are: the connect string, the SQL, the
// fetched values and Oracle's error texts.
#pragma once

namespace kestrin {

enum class TextMode {
  // In the client's own character set, which NLS_LANG names: the texts pass
  // through unchanged. The 1.x module's mode, and the default.
  HostCodePage,
  // UTF-8, whatever NLS_LANG says. Over the current calls the environment is
  // made in Oracle's AL32UTF8 character set, so every text passes unchanged;
  // over the version-7 calls the texts are converted to and from the
  // character set NLS_LANG names, and a text holding a character that set
  // lacks is refused (kTextNotInCharacterSet), never sent with a stand-in.
  Utf8,
};

}  // namespace kestrin
