// The lines the console host adds after the module's boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoxExplanations.h"
#include "LanguageFile.h"

namespace kestrin::console {
namespace {

// Reads the English messages from the language file in the source tree; a failed read fails the
// test and shows its error text.
std::vector<std::string> English() {
  std::vector<std::string> messages;
  std::string error;
  EXPECT_TRUE(lang::ReadLanguageFile(KESTRIN_SOURCE_DIR "/lang/kestrin_eng.lng", kMessagesNeeded,
                                     messages, error))
      << error;
  return messages;
}

// A box as the module shows it, titled Kestrin with a single OK button. The tests put the header
// that decides the explanation in lines[1].
MessageBoxSpec Box(std::vector<std::string> lines) {
  MessageBoxSpec box;
  box.title = "Kestrin";
  box.lines = std::move(lines);
  box.buttons = {"OK"};
  return box;
}

// The values of a dialog closed by confirming it; the tests vary only the password, which decides
// whether a logon explanation follows.
DialogValues Confirmed(const std::string& password) {
  DialogValues values;
  values.skipSymbols = "\"\\;";
  values.comments = " //, -- ";  // tidied as the module tidies it
  values.password = password;
  return values;
}

// The explanation repeats the statement as the module captures it: the comment cut, the run of
// blanks collapsed and the semicolon dropped. Given then holds the single explanation issued.
TEST(BoxExplanationsTest, FollowsAnOracleErrorWithTheStatementAsSent) {
  const std::vector<std::string> messages = English();
  const EditorText editor("select ename -- who\n  from nowhere;\n");
  BoxExplanations explanations(messages, editor, true, [] { return true; });
  explanations.DialogClosed(Confirmed("tiger"), true);
  EXPECT_EQ(
      explanations.AfterBox(
          Box({"", messages[kMsgOracleErrorHeader], "ORA-00942: table or view does not exist"})),
      std::vector<std::string>{"kestrin: the statement as sent: select ename   from nowhere"});
  // Other boxes get nothing.
  EXPECT_TRUE(explanations.AfterBox(Box({"", "Disconnected from Oracle"})).empty());
  EXPECT_EQ(explanations.Given().size(), 1u);
}

// The outcome depends on whether the client is found, whether a password was confirmed, and
// whether the run has a terminal; true as the third constructor argument marks a run without one.
TEST(BoxExplanationsTest, SaysWhatIsMissingAfterALogonError) {
  const std::vector<std::string> messages = English();
  const EditorText editor("select 1 from dual\n");
  const MessageBoxSpec logon =
      Box({"", messages[kMsgLogonErrorHeader] + "scott", "ORA-01005: null password given"});

  // This flag is captured by reference, so changing it later changes what the same object reports
  // on the next box.
  bool clientFound = false;
  BoxExplanations noClient(messages, editor, true, [&] { return clientFound; });
  noClient.DialogClosed(Confirmed(""), true);
  const std::vector<std::string> lines = noClient.AfterBox(logon);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], NoClientExplanation());

  // A client, but no password on a run without a terminal.
  clientFound = true;
  const std::vector<std::string> password = noClient.AfterBox(logon);
  ASSERT_EQ(password.size(), 1u);
  EXPECT_NE(password[0].find("KESTRIN_PASSWORD"), std::string::npos);

  // With a password, or on a terminal where the dialog asks for one, nothing.
  noClient.DialogClosed(Confirmed("tiger"), true);
  EXPECT_TRUE(noClient.AfterBox(logon).empty());
  BoxExplanations onTerminal(messages, editor, false, [] { return true; });
  onTerminal.DialogClosed(Confirmed(""), true);
  EXPECT_TRUE(onTerminal.AfterBox(logon).empty());
}

// A single 40000-character line is longer than the limit on its own, so the explanation gives no
// exact length.
TEST(BoxExplanationsTest, MeasuresAStatementTooLong) {
  const std::vector<std::string> messages = English();
  const EditorText editor(std::string(40000, 'a') + "\n");
  BoxExplanations explanations(messages, editor, true, [] { return true; });
  explanations.DialogClosed(Confirmed("tiger"), true);
  const std::vector<std::string> lines =
      explanations.AfterBox(Box({"", messages[kMsgStatementTooLong], ""}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("longer than 31998 characters"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace kestrin::console
