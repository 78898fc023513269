/*
 * Parses the console host's command line into an Options value and holds the --help text.
 * ParseOptions walks the arguments once and sorts them into operands and long options. It looks up
 * each option name in kOptions to learn whether the option takes a value, and Store then checks
 * that value and writes it to its field. CheckOciApi also serves the environment's call-set
 * choice, and its `source` argument names which one was wrong.
 */
#include "Options.h"

#include <string_view>
#include <vector>

namespace kestrin::console {

namespace {

// None options take no value and all others take one; Text, Switch and DropAnswer differ only in
// how Store checks that value.
enum class Value { None, Text, Switch, DropAnswer };

struct OptionSpec {
  std::string_view name;
  Value value;
};

// Every long option ParseOptions accepts; "password" is refused before this table is searched.
constexpr OptionSpec kOptions[] = {
    {"help", Value::None},
    {"version", Value::None},
    {"column", Value::None},
    {"yes", Value::None},
    {"save", Value::None},
    {"alias", Value::Text},
    {"user", Value::Text},
    {"plan-table", Value::Text},
    {"skip-symbols", Value::Text},
    {"comments", Value::Text},
    {"auto-disconnect", Value::Switch},
    {"build", Value::Switch},
    {"drop", Value::Switch},
    {"drop-answer", Value::DropAnswer},
    {"module", Value::Text},
    {"oci-library", Value::Text},
    {"oci-api", Value::Text},
    {"lang", Value::Text},
};

// Writes one value to its field, so a later occurrence of the same option overwrites an earlier
// one. Flag options ignore `value`, which ParseOptions passes as "" for them.
bool Store(Options& o, std::string_view name, const std::string& value, std::string& error) {
  if (name == "help") {
    o.help = true;
  } else if (name == "version") {
    o.version = true;
  } else if (name == "column") {
    o.column = true;
  } else if (name == "yes") {
    o.yes = true;
  } else if (name == "save") {
    o.save = true;
  } else if (name == "alias") {
    o.alias = value;
  } else if (name == "user") {
    o.user = value;
  } else if (name == "plan-table") {
    o.planTable = value;
  } else if (name == "skip-symbols") {
    o.skipSymbols = value;
  } else if (name == "comments") {
    o.comments = value;
  } else if (name == "auto-disconnect" || name == "build" || name == "drop") {
    // Only the exact texts "0" and "1" pass: "true", "yes" or " 1" fail with the option named in
    // the message.
    if (value != "0" && value != "1") {
      error = "--" + std::string(name) + " takes 0 or 1, not '" + value + "'";
      return false;
    }
    (name == "build" ? o.build : name == "drop" ? o.drop : o.autoDisconnect) = value == "1";
  } else if (name == "drop-answer") {
    if (value != "drop" && value != "keep") {
      error = "--drop-answer takes drop or keep, not '" + value + "'";
      return false;
    }
    // "drop" stores true and "keep" false; case matters.
    o.dropAnswer = value == "drop";
  } else if (name == "module") {
    o.modulePath = value;
  } else if (name == "oci-library") {
    o.ociLibrary = value;
  } else if (name == "oci-api") {
    if (!CheckOciApi(value, "--oci-api", error))
      return false;
    o.ociApi = value;
  } else if (name == "lang") {
    o.langFile = value;
  }
  return true;
}

}  // namespace

// Exact, case-sensitive match. With source "KESTRIN_OCI_API" and value "V7" the error reads:
// KESTRIN_OCI_API takes v7, current or auto, not 'V7'.
bool CheckOciApi(const std::string& value, const std::string& source, std::string& error) {
  if (value == "v7" || value == "current" || value == "auto")
    return true;
  error = source + " takes v7, current or auto, not '" + value + "'";
  return false;
}

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
  // Filled locally and moved into `options` only at the end, so a failed parse leaves the caller's
  // Options untouched.
  Options o;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    // A null argument counts as an empty one, which is an operand.
    const std::string_view arg = argv[i] ? argv[i] : "";
    // After "--", and for "-" or "" (shorter than two characters) or anything not starting with a
    // dash, the argument is an operand.
    if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
      // A lone "-" is standard input, an operand like any file name.
      operands.emplace_back(arg);
      continue;
    }
    // A single dash followed by text is a short option. Only -h exists, so "-v" or "-file.sql"
    // fail here.
    if (arg[1] != '-') {
      if (arg == "-h") {
        o.help = true;
        continue;
      }
      error = "unknown option " + std::string(arg) + " (a file named so follows --)";
      return false;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string_view name = arg.substr(2);
    std::optional<std::string> value;
    // The value runs from the first '=' on: "--alias=a=b" gives name alias and value "a=b", and
    // "--user=" gives a present, empty value.
    if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    // Refused in both forms, with or without a value, before the table lookup, so the reason given
    // is this message and not "unknown option".
    if (name == "password") {
      error =
          "the password is never taken from the command line: set KESTRIN_PASSWORD or "
          "type it into the dialog";
      return false;
    }
    const OptionSpec* request = nullptr;
    for (const OptionSpec& candidate : kOptions)
      if (candidate.name == name)
        request = &candidate;
    if (request == nullptr) {
      error = "unknown option --" + std::string(name);
      return false;
    }
    // A flag given "=value" fails even when the value is empty, as in "--yes=".
    if (request->value == Value::None) {
      if (value) {
        error = "--" + std::string(name) + " takes no value";
        return false;
      }
    } else if (!value) {
      // Without '=', the next argument is the value whatever it looks like: "--user --yes" sets
      // user to "--yes". A valued option given as the last argument fails.
      if (i + 1 >= argc || argv[i + 1] == nullptr) {
        error = "--" + std::string(name) + " needs a value";
        return false;
      }
      // The index is advanced so the value is not read again as an operand.
      value = std::string(argv[++i]);
    }
    if (!Store(o, name, value.value_or(""), error))
      return false;
  }
  // --help and --version skip every operand check; their operands are ignored and file stays
  // empty.
  if (!o.help && !o.version) {
    if (operands.empty()) {
      error = "no file named: give the file to explain from, or - for standard input";
      return false;
    }
    // Two operands at most, the file and the block, so "a.sql 12-16 x" fails.
    if (operands.size() > 2) {
      error = "too many arguments: one file and at most one block";
      return false;
    }
    // The first operand is the file and the second the block, both taken as typed; the block's
    // syntax is not checked here.
    o.file = operands[0];
    if (operands.size() == 2)
      o.block = operands[1];
    // Checked after all arguments are read, so the order of --column and the block on the command
    // line does not matter.
    if (o.column && !o.block) {
      error = "--column needs a block, as in 12:5-16:40";
      return false;
    }
  }
  options = std::move(o);
  return true;
}

// A raw string literal, so its backslashes, quotes and $ signs are printed as written, without
// escaping.
std::string HelpText() {
  return R"(Usage: kestrin [OPTION]... FILE [BLOCK]

Explains the SQL statement in FILE (or in BLOCK of it) with Oracle's EXPLAIN
PLAN: the Kestrin plugin module runs in this console host as it runs in the
file manager's editor, and the report (the statement, its plan and the indexes
of every table the plan touches) is shown in $PAGER, or printed when standard
output is not a terminal.

FILE is a text file with LF or CR LF line ends; - reads standard input, and a
file whose name starts with - follows --. In a UTF-8 locale it is read as
UTF-8: columns count characters.
BLOCK (lines and columns count from 1; a tab is one column):
  12-16          lines 12 to 16
  12             line 12
  12:5-16:40     from line 12 column 5 through line 16 column 40 (included)
  --column with 12:5-16:40   columns 5 to 40 of lines 12 to 16
Without BLOCK the whole file is the block.

The connection dialog: the options below are typed into its fields first.
  --alias=TEXT            the database alias (empty: the default database)
  --user=TEXT             the user name
  --plan-table=TEXT       the plan table's name
  --skip-symbols=TEXT     characters read as blanks (default: " \ ;)
  --comments=LIST         end-of-line comment markers, comma-separated
                          (default: //,--)
  --auto-disconnect=0|1   log off after the command
  --build=0|1             create the plan table when it is missing
  --drop=0|1              drop the plan table after use
  --save                  keep these values for the next runs as well
Values given on the command line serve this run only (unless --save); the
saved ones stay as they were. Values typed into the dialog, or changed there,
and confirmed with Explain are saved for the next runs.
The dialog's buttons: Explain runs the command; Disconnect (while a session is
held) logs off; the third, OK, ends the command without running it, as Esc
does. The password is never saved: it is taken from KESTRIN_PASSWORD or typed
into the dialog (with --yes and no KESTRIN_PASSWORD it is asked for on the
terminal), never from the command line.

SQL in program source: mark the lines that hold the statement's strings. On
each line the first comment marker and all after it are cut off (inside
quotes too), the skip symbols and blanks become one blank, and the lines are
joined. Values that suit common languages:
  C, C++ (the defaults)  --skip-symbols='"\;' --comments='//,--'
  Java, C#, JavaScript   --skip-symbols='"\;+' --comments='//,--'
                         (+ joins the string pieces)
  Python, shell          --skip-symbols='"\;' --comments='#,--'
                         (the SQL in double quotes)
  plain SQL              the defaults
A + read as a blank is lost in the SQL too (sal + comm), and a marker inside
the SQL's own quotes ('a--b') cuts the line there. The values serve the run
they are given to; with --save they become the defaults.

Answering:
  --yes                   press the dialog's default button and answer every
                          message box with its first button, without showing
                          them (they are written to standard error)
  --drop-answer=drop|keep answer the question whether to drop a plan table
                          that this command did not create
Without --yes, and with standard input a terminal, the dialog and the boxes
are shown on the terminal, redrawn when its size changes: Tab and the arrow
keys move, Space toggles a check box, Enter presses the focused or the default
button, Esc cancels, Alt+letter (or the letter away from an edit line)
presses a hot key. After the report the editor is back: Enter (or F11) picks
the plugin again, with the password and the session kept, and Esc (or F10, or
q) quits.

Where things are:
  --module=PATH           the plugin module (default: kestrin.so beside this
                          program, else the one it was built with)
  --lang=FILE|eng|rus     the language file, or the language (kestrin_eng.lng
                          or kestrin_rus.lng beside this program); default:
                          the locale's (LC_ALL, LC_MESSAGES, LANG: ru... is
                          Russian, anything else English)
  --oci-library=PATH      the Oracle client library to use instead of the
                          built-in demo database (also KESTRIN_OCI_LIBRARY),
                          e.g. an Instant Client's
                          /opt/oracle/instantclient_23_6/libclntsh.so
  --oci-library=installed the Oracle client the system has, found as
                          Oracle's own drivers find it: libclntsh.so and its
                          versioned names through LD_LIBRARY_PATH and the
                          system's library path, then $ORACLE_HOME/lib
  --oci-api=v7|current|auto  the client's call set to use: the version-7 calls,
                          the current ones (OCI 8 and later), or the first the
                          library has, version 7 first (default auto; also
                          KESTRIN_OCI_API)
  -h, --help              show this text
  --version               show the version

With a real database, --alias takes a TNS alias or an Easy Connect string such
as dbhost:1521/ORCLPDB1.

When Oracle refuses the statement, kestrin writes the statement as it was
sent after the error box; after other boxes it says what to do where it can
(no client library found, no password, a statement too long).

Environment: KESTRIN_PASSWORD, KESTRIN_OCI_LIBRARY, KESTRIN_OCI_API,
ORACLE_HOME, LD_LIBRARY_PATH, LC_ALL, LC_MESSAGES, LANG, KESTRIN_REGISTRY (the
settings file, in a folder that exists; default
$XDG_CONFIG_HOME/kestrin/registry.reg or ~/.config/kestrin/registry.reg),
PAGER (default less), NO_COLOR (boxes in plain and reverse video).

Exit status: 0 when a report was shown; 1 when the command ended without one
(nothing but blanks to explain, the dialog cancelled, an Oracle error) or the
pager failed; 2 when the command line, the file, the block, the module, the
language file, KESTRIN_OCI_API or KESTRIN_REGISTRY is wrong. SIGINT, SIGTERM,
SIGHUP, SIGQUIT and SIGPIPE end kestrin at once: the pager is stopped, the
report deleted and the terminal given back; the exit status is the signal's.

The demo database is a simulation: a stand-in for the Oracle client library
with the SCOTT demo schema (user scott, password tiger), not Oracle.
)";
}

}  // namespace kestrin::console
