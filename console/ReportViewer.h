// The console host's viewer: a report the module handed over is shown in the
// user's pager when standard output is a terminal, and printed otherwise.
#pragma once

#include <ostream>
#include <string>

#include "ConsoleHost.h"

namespace kestrin::console {

// How showing a report went.
struct ReportOutcome {
  bool shown = false;   // the pager showed it, or it was printed
  std::string problem;  // one line on what went wrong; empty when nothing did
};

// Shows the report: on a terminal through $PAGER (default less), run by the
// shell so that PAGER may carry options; else it is written to `out` with its
// CR LF line ends as LF. A pager that cannot be started (or is not found) is
// a problem, and the report is printed instead; a pager that ends with a
// status other than 0, or by a signal, is a problem and the report counts as
// not shown. A report that cannot be read is not shown. Deletes the file
// afterwards when the request asks for it, and forgets it in SignalCleanup;
// while the pager runs, SignalCleanup stops it should a signal end the host.
//
// `heading` names what the report explains. The pager shows it: less as its
// prompt (through LESS, after the user's own options), any other pager below
// the heading printed before it starts.
ReportOutcome ShowReport(const ViewRequest& request, bool toTerminal, std::ostream& out,
                         const std::string& heading = "");

// The pager command's first word is less (by any path).
bool PagerIsLess(const std::string& pager);

// `heading` as a prompt of less: its prompt's special characters (% ? : . \)
// escaped, a dollar sign (which ends an option in LESS) left out.
std::string LessPrompt(const std::string& heading);

}  // namespace kestrin::console
