// The console host's command line: the file and block to explain, the values
// to type into the connection dialog, how to answer it and the boxes, and
// where the module, its language file and the client library are.
#pragma once

#include <optional>
#include <string>

namespace kestrin::console {

struct Options {
  bool help = false;                 // --help or -h
  bool version = false;              // --version
  std::string file;                  // "-" reads standard input
  std::optional<std::string> block;  // as typed; absent: the whole file
  bool column = false;

  // Typed into the connection dialog's fields before it is shown.
  std::optional<std::string> alias;
  std::optional<std::string> user;
  std::optional<std::string> planTable;
  std::optional<std::string> skipSymbols;
  std::optional<std::string> comments;
  std::optional<bool> autoDisconnect;
  std::optional<bool> build;
  std::optional<bool> drop;

  bool save = false;               // keep the values given here for the next runs
  bool yes = false;                // press the default button, answer every box
  std::optional<bool> dropAnswer;  // the drop question's answer: true drops

  std::string modulePath;  // empty: the host's own choice
  std::string ociLibrary;  // a path, "installed", or "" for the demo database
  std::string ociApi;      // v7, current, auto, or "" for the environment's choice
  std::string langFile;    // a file, a language (eng, rus), or "" for the locale's choice
};

// Reads the arguments after the program's name. Options take their value as
// "--name=value" or as the next argument; "-h" is "--help", and any other
// argument that starts with one dash (but "-" itself) is an unknown option:
// a file whose name starts with a dash follows "--". Returns false with a
// one-line reason in `error` for an unknown option, a missing or bad value,
// or a missing or surplus file argument. "--help" and "--version" need no
// file.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);

// Checks a call-set choice (from --oci-api or KESTRIN_OCI_API, named by
// `source`): v7, current or auto. Returns false with a one-line reason.
bool CheckOciApi(const std::string& value, const std::string& source, std::string& error);

// The text --help prints.
std::string HelpText();

}  // namespace kestrin::console
