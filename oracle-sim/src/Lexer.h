// Splits a SQL statement into tokens: identifiers (folded to upper case
// unless quoted), string and number literals, bind variables and operators.
// Comments and white space fall away, except that a hint (a comment that
// starts with a plus sign) right after SELECT, INSERT, UPDATE or DELETE is
// kept with that keyword's token.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin::sim {

enum class TokenKind : unsigned char {
  Word,        // an identifier or keyword, upper-cased
  QuotedWord,  // a "quoted" identifier, exactly as written
  String,      // a 'literal' with its '' pairs undone
  Number,      // a numeric literal as written
  Bind,        // a bind variable :name or :1; the text is the name, upper-cased
  Symbol,      // an operator or punctuation: ( ) , . @ || + - * / = <> != ^= < > <= >=
  End,
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;
  std::size_t offset = 0;
  std::string hint;  // a Word: the text of the hint comment that follows it, from its +
};

// Raises ORA-01756 for an open quote, ORA-01742 for an open comment and
// ORA-00911 for a character that starts no token (a colon not followed by a
// name is one).
std::vector<Token> Tokenize(std::string_view sql);

}  // namespace kestrin::sim
