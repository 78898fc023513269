#include "Parser.h"

#include <algorithm>
#include <array>
#include <utility>

#include "Errors.h"
#include "Lexer.h"
#include "text/AsciiCase.h"

namespace kestrin::sim {

namespace {

constexpr std::array<std::string_view, 108> kReserved = {
    "ACCESS",    "ADD",        "ALL",        "ALTER",      "AND",        "ANY",       "AS",
    "ASC",       "AUDIT",      "BETWEEN",    "BY",         "CHAR",       "CHECK",     "CLUSTER",
    "COLUMN",    "COMMENT",    "COMPRESS",   "CONNECT",    "CREATE",     "CURRENT",   "DATE",
    "DECIMAL",   "DEFAULT",    "DELETE",     "DESC",       "DISTINCT",   "DROP",      "ELSE",
    "EXCLUSIVE", "EXISTS",     "FILE",       "FLOAT",      "FOR",        "FROM",      "GRANT",
    "GROUP",     "HAVING",     "IDENTIFIED", "IMMEDIATE",  "IN",         "INCREMENT", "INDEX",
    "INITIAL",   "INSERT",     "INTEGER",    "INTERSECT",  "INTO",       "IS",        "LEVEL",
    "LIKE",      "LOCK",       "LONG",       "MAXEXTENTS", "MINUS",      "MODE",      "MODIFY",
    "NOAUDIT",   "NOCOMPRESS", "NOT",        "NOWAIT",     "NULL",       "NUMBER",    "OF",
    "OFFLINE",   "ON",         "ONLINE",     "OPTION",     "OR",         "ORDER",     "PCTFREE",
    "PRIOR",     "PRIVILEGES", "PUBLIC",     "RAW",        "RENAME",     "RESOURCE",  "REVOKE",
    "ROW",       "ROWID",      "ROWNUM",     "ROWS",       "SELECT",     "SESSION",   "SET",
    "SHARE",     "SIZE",       "SMALLINT",   "START",      "SUCCESSFUL", "SYNONYM",   "SYSDATE",
    "TABLE",     "THEN",       "TO",         "TRIGGER",    "UID",        "UNION",     "UNIQUE",
    "UPDATE",    "USER",       "VALIDATE",   "VALUES",     "VARCHAR",    "VARCHAR2",  "VIEW",
    "WHENEVER",  "WHERE",      "WITH",
};

static_assert(std::is_sorted(kReserved.begin(), kReserved.end()));

constexpr std::size_t kMaxIdentifier = 30;
// Deeper nesting than this is refused rather than risking the stack.
constexpr int kMaxDepth = 200;
// More uses of WITH names in one statement than this are refused rather
// than reading the statement without end.
constexpr int kMaxWithUses = 1000;

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  Statement ParseAll() {
    Statement statement = ParseAnyStatement();
    if (Peek().kind != TokenKind::End) {
      Fail(ora::kNotProperlyEnded, Peek().offset);
    }
    return statement;
  }

  ColumnType TypeOnly() {
    ColumnType type = ParseType();
    if (Peek().kind != TokenKind::End) {
      Fail(ora::kInvalidSql, Peek().offset);
    }
    return type;
  }

 private:
  // --- Tokens -------------------------------------------------------------

  const Token& Peek(std::size_t ahead = 0) const {
    const std::size_t at = std::min(pos_ + ahead, tokens_.size() - 1);
    return tokens_[at];
  }
  const Token& Next() {
    const Token& token = tokens_[pos_];
    if (pos_ + 1 < tokens_.size()) {
      ++pos_;
    }
    return token;
  }
  bool IsWord(std::string_view word, std::size_t ahead = 0) const {
    const Token& token = Peek(ahead);
    return token.kind == TokenKind::Word && token.text == word;
  }
  bool IsSymbol(std::string_view symbol, std::size_t ahead = 0) const {
    const Token& token = Peek(ahead);
    return token.kind == TokenKind::Symbol && token.text == symbol;
  }
  bool AcceptWord(std::string_view word) {
    if (IsWord(word)) {
      Next();
      return true;
    }
    return false;
  }
  bool AcceptSymbol(std::string_view symbol) {
    if (IsSymbol(symbol)) {
      Next();
      return true;
    }
    return false;
  }
  void ExpectWord(std::string_view word, int code) {
    if (!AcceptWord(word)) {
      Fail(code, Peek().offset);
    }
  }
  void ExpectSymbol(std::string_view symbol, int code) {
    if (!AcceptSymbol(symbol)) {
      Fail(code, Peek().offset);
    }
  }

  bool IsIdentifier(std::size_t ahead = 0) const {
    const Token& token = Peek(ahead);
    return token.kind == TokenKind::QuotedWord ||
           (token.kind == TokenKind::Word && !IsReservedWord(token.text));
  }

  std::string Identifier(int code) {
    if (!IsIdentifier()) {
      Fail(code, Peek().offset);
    }
    const Token& token = Next();
    if (token.text.size() > kMaxIdentifier) {
      Fail(ora::kIdentifierTooLong, token.offset);
    }
    return token.text;
  }

  struct DepthGuard {
    explicit DepthGuard(Parser& p) : parser(p) {
      if (++parser.depth_ > kMaxDepth) {
        Fail(ora::kMissingExpression, parser.Peek().offset);
      }
    }
    ~DepthGuard() { --parser.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    Parser& parser;
  };

  // --- Statements ---------------------------------------------------------

  Statement ParseAnyStatement() {
    Statement statement;
    if (StartsQuery() || IsSymbol("(")) {
      statement.body = SelectStmt{ParseQuery(true)};
    } else if (AcceptWord("CREATE")) {
      if (AcceptWord("TABLE")) {
        statement.body = ParseCreateTable();
      } else if (IsWord("UNIQUE") || IsWord("INDEX")) {
        statement.body = ParseCreateIndex();
      } else {
        Fail(901, Peek().offset);
      }
    } else if (AcceptWord("DROP")) {
      DropStmt drop;
      if (AcceptWord("INDEX")) {
        drop.index = true;
      } else if (!AcceptWord("TABLE")) {
        Fail(950, Peek().offset);
      }
      drop.object = ParseObjectName(drop.index ? ora::kMissingKeyword : ora::kInvalidTableName);
      if (!drop.index && AcceptWord("CASCADE")) {
        ExpectWord("CONSTRAINTS", ora::kMissingKeyword);
      }
      statement.body = std::move(drop);
    } else if (AcceptWord("INSERT")) {
      statement.body = ParseInsert();
    } else if (IsWord("UPDATE")) {
      statement.body = ParseUpdate();
    } else if (IsWord("DELETE")) {
      statement.body = ParseDelete();
    } else if (AcceptWord("EXPLAIN")) {
      statement.body = ParseExplain();
    } else if (AcceptWord("COMMIT") || IsWord("ROLLBACK")) {
      TransactionStmt transaction;
      transaction.commit = !AcceptWord("ROLLBACK");
      AcceptWord("WORK");
      statement.body = transaction;
    } else {
      Fail(ora::kInvalidSql, Peek().offset);
    }
    return statement;
  }

  TableRef ParseObjectName(int code) {
    TableRef ref;
    ref.offset = Peek().offset;
    ref.name = Identifier(code);
    if (AcceptSymbol(".")) {
      ref.owner = std::move(ref.name);
      ref.name = Identifier(code);
    }
    return ref;
  }

  // A table's name, with a database link after @ and an alias.
  TableRef ParseTableRef() {
    TableRef ref = ParseObjectName(ora::kInvalidTableName);
    if (AcceptSymbol("@")) {
      ref.dbLink = Identifier(ora::kInvalidTableName);
      while (AcceptSymbol(".")) {
        ref.dbLink += "." + Identifier(ora::kInvalidTableName);
      }
    }
    if (IsAlias()) {
      ref.alias = Identifier(ora::kInvalidTableName);
    }
    return ref;
  }

  // An identifier that can be a FROM entry's alias: not a word that goes on
  // to a join.
  bool IsAlias() const {
    static constexpr std::string_view kJoinWords[] = {"JOIN",  "INNER",   "LEFT",  "RIGHT", "FULL",
                                                      "CROSS", "NATURAL", "OUTER", "USING"};
    if (!IsIdentifier()) {
      return false;
    }
    const Token& token = Peek();
    return token.kind == TokenKind::QuotedWord ||
           std::find(std::begin(kJoinWords), std::end(kJoinWords), token.text) ==
               std::end(kJoinWords);
  }

  CreateTableStmt ParseCreateTable() {
    CreateTableStmt create;
    create.table = ParseObjectName(ora::kInvalidTableName);
    ExpectSymbol("(", ora::kMissingLeftParen);
    do {
      if (IsWord("PRIMARY") || IsWord("CONSTRAINT") || IsWord("UNIQUE")) {
        ParseTableConstraint(create);
        continue;
      }
      ColumnDefinition column;
      column.offset = Peek().offset;
      column.name = Identifier(ora::kInvalidColumn);
      column.type = ParseType();
      ParseColumnConstraints(column);
      create.columns.push_back(std::move(column));
    } while (AcceptSymbol(","));
    ExpectSymbol(")", ora::kMissingRightParen);
    return create;
  }

  void ParseTableConstraint(CreateTableStmt& create) {
    if (AcceptWord("CONSTRAINT")) {
      Identifier(ora::kMissingKeyword);
    }
    if (AcceptWord("PRIMARY")) {
      ExpectWord("KEY", ora::kMissingKeyword);
      create.primaryKey = ParseNameList();
    } else if (AcceptWord("UNIQUE")) {
      create.uniqueKeys.push_back(ParseNameList());
    } else {
      Fail(ora::kMissingKeyword, Peek().offset);
    }
  }

  std::vector<std::string> ParseNameList() {
    std::vector<std::string> names;
    ExpectSymbol("(", ora::kMissingLeftParen);
    do {
      names.push_back(Identifier(ora::kInvalidColumn));
    } while (AcceptSymbol(","));
    ExpectSymbol(")", ora::kMissingRightParen);
    return names;
  }

  void ParseColumnConstraints(ColumnDefinition& column) {
    while (true) {
      if (AcceptWord("CONSTRAINT")) {
        Identifier(ora::kMissingKeyword);
      } else if (AcceptWord("NOT")) {
        ExpectWord("NULL", 908);
        column.notNull = true;
      } else if (AcceptWord("NULL")) {
        column.notNull = false;
      } else if (AcceptWord("PRIMARY")) {
        ExpectWord("KEY", ora::kMissingKeyword);
        column.primaryKey = true;
        column.notNull = true;
      } else if (AcceptWord("UNIQUE")) {
        column.unique = true;
      } else if (AcceptWord("DEFAULT")) {
        ParseExpr();  // defaults are not kept
      } else {
        return;
      }
    }
  }

  int Length(int code) {
    const Token& token = Peek();
    if (token.kind != TokenKind::Number) {
      Fail(code, token.offset);
    }
    Next();
    const std::optional<double> n = ParseNumber(token.text);
    if (!n || *n != static_cast<double>(static_cast<long>(*n)) || *n < 0 || *n > 1e9) {
      Fail(code, token.offset);
    }
    return static_cast<int>(*n);
  }

  ColumnType ParseType() {
    const Token& token = Peek();
    if (token.kind != TokenKind::Word) {
      Fail(902, token.offset);
    }
    const std::string word = token.text;
    const std::size_t offset = token.offset;
    Next();
    ColumnType type;
    if (word == "VARCHAR2" || word == "VARCHAR" || word == "CHAR" || word == "RAW") {
      type.type = SqlType::Char;
      type.name = word == "VARCHAR" ? "VARCHAR2" : word;
      if (word == "CHAR" && !IsSymbol("(")) {
        type.length = 1;
        return type;
      }
      ExpectSymbol("(", ora::kMissingLeftParen);
      type.length = Length(ora::kInvalidColumn);
      ExpectSymbol(")", ora::kMissingRightParen);
      const int limit = word == "CHAR" || word == "RAW" ? 255 : 2000;
      if (type.length < 1 || type.length > limit) {
        Fail(ora::kLengthTooLong, offset);
      }
    } else if (word == "NUMBER" || word == "NUMERIC" || word == "DECIMAL" || word == "DEC" ||
               word == "FLOAT") {
      type.type = SqlType::Number;
      type.name = word == "FLOAT" ? "FLOAT" : "NUMBER";
      type.length = 22;
      if (AcceptSymbol("(")) {
        const int precision = Length(ora::kMissingRightParen);
        if (precision < 1 || precision > (word == "FLOAT" ? 126 : 38)) {
          Fail(1727, offset);
        }
        if (word != "FLOAT" && AcceptSymbol(",")) {
          AcceptSymbol("-");
          Length(ora::kMissingRightParen);
        }
        ExpectSymbol(")", ora::kMissingRightParen);
      }
    } else if (word == "INTEGER" || word == "INT" || word == "SMALLINT" || word == "REAL") {
      type.type = SqlType::Number;
      type.name = word == "REAL" ? "FLOAT" : "NUMBER";
      type.length = 22;
    } else if (word == "DATE") {
      type.type = SqlType::Date;
      type.name = "DATE";
      type.length = 7;
    } else if (word == "LONG") {
      type.type = SqlType::Char;
      type.name = AcceptWord("RAW") ? "LONG RAW" : "LONG";
      type.length = 0;
      type.isLong = true;
    } else {
      Fail(902, offset);
    }
    return type;
  }

  CreateIndexStmt ParseCreateIndex() {
    CreateIndexStmt create;
    create.unique = AcceptWord("UNIQUE");
    ExpectWord("INDEX", ora::kMissingKeyword);
    create.index = ParseObjectName(ora::kMissingKeyword);
    ExpectWord("ON", 969);
    create.table = ParseObjectName(ora::kInvalidTableName);
    ExpectSymbol("(", ora::kMissingLeftParen);
    do {
      create.columnOffsets.push_back(Peek().offset);
      create.columns.push_back(Identifier(ora::kInvalidColumn));
      if (!AcceptWord("ASC")) {
        AcceptWord("DESC");
      }
    } while (AcceptSymbol(","));
    ExpectSymbol(")", ora::kMissingRightParen);
    return create;
  }

  InsertStmt ParseInsert() {
    InsertStmt insert;
    ExpectWord("INTO", 925);
    insert.table = ParseObjectName(ora::kInvalidTableName);
    if (AcceptSymbol("(")) {
      do {
        insert.columnOffsets.push_back(Peek().offset);
        insert.columns.push_back(Identifier(ora::kInvalidColumn));
      } while (AcceptSymbol(","));
      ExpectSymbol(")", ora::kMissingRightParen);
    }
    insert.valuesOffset = Peek().offset;
    if (AcceptWord("VALUES")) {
      ExpectSymbol("(", ora::kMissingLeftParen);
      do {
        insert.values.push_back(ParseExpr());
      } while (AcceptSymbol(","));
      ExpectSymbol(")", ora::kMissingRightParen);
    } else if (StartsQuery() || IsSymbol("(")) {
      insert.query = ParseQuery(false);
    } else {
      Fail(926, Peek().offset);
    }
    return insert;
  }

  UpdateStmt ParseUpdate() {
    UpdateStmt update;
    update.block.hint = Next().hint;  // UPDATE
    update.block.from.emplace_back();
    update.block.from.back().table = ParseTableRef();
    ExpectWord("SET", 971);
    do {
      SetItem item;
      const bool several = AcceptSymbol("(");
      do {
        item.columnOffsets.push_back(Peek().offset);
        item.columns.push_back(Identifier(ora::kInvalidColumn));
        if (AcceptSymbol(".")) {
          // SET alias.column: the table is the only one there is.
          item.columns.back() = Identifier(ora::kInvalidColumn);
        }
      } while (several && AcceptSymbol(","));
      if (several) {
        ExpectSymbol(")", ora::kMissingRightParen);
      }
      ExpectSymbol("=", 927);
      if (several) {
        // (a, b) = (subquery): nothing else gives several values.
        const std::size_t offset = Peek().offset;
        if (!IsSymbol("(")) {
          Fail(ora::kMissingLeftParen, offset);
        }
        if (!StartsQuery(1)) {
          Fail(1767, offset);  // only a subquery gives several columns
        }
        Next();
        item.value = Make(ExprKind::Subquery, offset);
        item.value->query = ParseQuery(false);
        ExpectSymbol(")", ora::kMissingRightParen);
      } else {
        item.value = ParseExpr();
      }
      update.set.push_back(std::move(item));
    } while (AcceptSymbol(","));
    if (AcceptWord("WHERE")) {
      update.block.where = ParseCondition();
    }
    return update;
  }

  DeleteStmt ParseDelete() {
    DeleteStmt del;
    del.block.hint = Next().hint;  // DELETE
    AcceptWord("FROM");
    del.block.from.emplace_back();
    del.block.from.back().table = ParseTableRef();
    if (AcceptWord("WHERE")) {
      del.block.where = ParseCondition();
    }
    return del;
  }

  ExplainStmt ParseExplain() {
    ExplainStmt explain;
    ExpectWord("PLAN", ora::kMissingKeyword);
    if (AcceptWord("SET")) {
      ExpectWord("STATEMENT_ID", ora::kMissingKeyword);
      ExpectSymbol("=", ora::kMissingKeyword);
      if (Peek().kind != TokenKind::String) {
        Fail(1780, Peek().offset);
      }
      explain.statementId = Next().text;
    }
    if (AcceptWord("INTO")) {
      explain.into = ParseObjectName(ora::kInvalidTableName);
    }
    ExpectWord("FOR", ora::kMissingKeyword);
    explain.inner = std::make_unique<Statement>();
    if (StartsQuery() || IsSymbol("(")) {
      explain.inner->body = SelectStmt{ParseQuery(true)};
    } else if (AcceptWord("INSERT")) {
      explain.inner->body = ParseInsert();
    } else if (IsWord("UPDATE")) {
      explain.inner->body = ParseUpdate();
    } else if (IsWord("DELETE")) {
      explain.inner->body = ParseDelete();
    } else {
      Fail(ora::kInvalidSql, Peek().offset);
    }
    return explain;
  }

  // --- Queries ------------------------------------------------------------

  // True when a query starts `ahead` tokens on: SELECT, or WITH and its
  // subqueries.
  bool StartsQuery(std::size_t ahead = 0) const {
    return IsWord("SELECT", ahead) || IsWord("WITH", ahead);
  }

  // A query: a statement's (topLevel, which may end in FOR UPDATE), or a
  // subquery, which may have an ORDER BY only where its rows are read as an
  // inline view (orderable).
  QueryPtr ParseQuery(bool topLevel, bool orderable = false) {
    DepthGuard guard(*this);
    const std::size_t scope = withNames_.size();
    if (AcceptWord("WITH")) {
      ParseWithClause();
    }
    QueryPtr query = ParseCompound(topLevel, topLevel || orderable);
    withNames_.resize(scope);
    return query;
  }

  // WITH name AS (subquery), ...: each name stands for its subquery in the
  // query that follows (and in the later subqueries of the clause), as an
  // inline view read afresh at each use.
  void ParseWithClause() {
    do {
      WithName with;
      with.offset = Peek().offset;
      with.name = Identifier(ora::kInvalidTableName);
      ExpectWord("AS", ora::kMissingKeyword);
      ExpectSymbol("(", ora::kMissingLeftParen);
      with.start = pos_;
      with.visible = withNames_.size();
      if (!StartsQuery()) {
        Fail(928, Peek().offset);
      }
      ParseQuery(false, true);  // checked now, read again where it is used
      ExpectSymbol(")", ora::kMissingRightParen);
      withNames_.push_back(std::move(with));
    } while (AcceptSymbol(","));
    if (!IsWord("SELECT")) {
      Fail(928, Peek().offset);
    }
  }

  // The subquery a WITH name in scope stands for, read afresh; null when
  // the name is none.
  QueryPtr WithQuery(const TableRef& ref) {
    if (!ref.owner.empty() || !ref.dbLink.empty()) {
      return nullptr;
    }
    for (std::size_t i = withNames_.size(); i-- > 0;) {
      if (withNames_[i].name != ref.name) {
        continue;
      }
      // Each use reads the subquery again; names used over and over in
      // later names' subqueries would double the text at every step.
      if (++withUses_ > kMaxWithUses) {
        Fail(ora::kOutOfMemory, ref.offset);
      }
      const WithName with = withNames_[i];
      std::vector<WithName> saved = withNames_;
      withNames_.resize(with.visible);
      const std::size_t resume = pos_;
      pos_ = with.start;
      QueryPtr query = ParseQuery(false, true);
      pos_ = resume;
      withNames_ = std::move(saved);
      return query;
    }
    return nullptr;
  }

  QueryPtr ParseCompound(bool topLevel, bool orderable) {
    QueryPtr query = ParseQueryTerm();
    while (true) {
      SetOp op = SetOp::None;
      if (AcceptWord("UNION")) {
        op = AcceptWord("ALL") ? SetOp::UnionAll : SetOp::Union;
      } else if (AcceptWord("INTERSECT")) {
        op = SetOp::Intersect;
      } else if (AcceptWord("MINUS")) {
        op = SetOp::Minus;
      } else {
        break;
      }
      auto compound = std::make_unique<Query>();
      compound->op = op;
      compound->left = std::move(query);
      compound->right = ParseQueryTerm();
      query = std::move(compound);
    }
    if (orderable && AcceptWord("ORDER")) {
      ExpectWord("BY", ora::kMissingKeyword);
      do {
        OrderItem item;
        item.expr = ParseExpr();
        if (AcceptWord("DESC")) {
          item.descending = true;
        } else {
          AcceptWord("ASC");
        }
        query->orderBy.push_back(std::move(item));
      } while (AcceptSymbol(","));
    }
    if (topLevel && AcceptWord("FOR")) {
      ExpectWord("UPDATE", ora::kMissingKeyword);
      if (query->op != SetOp::None) {
        Fail(ora::kNotProperlyEnded, Peek().offset);
      }
      query->block->forUpdate = true;
      if (AcceptWord("OF")) {
        do {
          ParseExpr();
        } while (AcceptSymbol(","));
      }
      if (!AcceptWord("NOWAIT") && AcceptWord("WAIT")) {
        if (Peek().kind != TokenKind::Number) {
          Fail(30005, Peek().offset);
        }
        Next();
      }
    }
    return query;
  }

  QueryPtr ParseQueryTerm() {
    if (AcceptSymbol("(")) {
      QueryPtr inner = ParseQuery(false);
      ExpectSymbol(")", ora::kMissingRightParen);
      return inner;
    }
    auto query = std::make_unique<Query>();
    query->block = ParseSelectBlock();
    return query;
  }

  std::unique_ptr<SelectBlock> ParseSelectBlock() {
    auto block = std::make_unique<SelectBlock>();
    block->hint = Peek().hint;
    ExpectWord("SELECT", 928);
    if (AcceptWord("DISTINCT") || AcceptWord("UNIQUE")) {
      block->distinct = true;
    } else {
      AcceptWord("ALL");
    }
    do {
      block->items.push_back(ParseSelectItem());
    } while (AcceptSymbol(","));
    ExpectWord("FROM", ora::kFromExpected);
    ParseFromClause(*block);
    if (AcceptWord("WHERE")) {
      block->where = ParseCondition();
    }
    for (int i = 0; i < 2; ++i) {
      if (!block->startWith && AcceptWord("START")) {
        ExpectWord("WITH", ora::kMissingKeyword);
        block->startWith = ParseCondition();
      } else if (!block->connectBy && AcceptWord("CONNECT")) {
        ExpectWord("BY", ora::kMissingKeyword);
        block->connectBy = ParseCondition();
      }
    }
    if (block->startWith && !block->connectBy) {
      Fail(ora::kMissingKeyword, Peek().offset);
    }
    if (AcceptWord("GROUP")) {
      ExpectWord("BY", ora::kMissingKeyword);
      do {
        block->groupBy.push_back(ParseExpr());
      } while (AcceptSymbol(","));
    }
    if (AcceptWord("HAVING")) {
      block->having = ParseCondition();
    }
    return block;
  }

  // FROM entries joined by commas or by JOIN clauses.
  void ParseFromClause(SelectBlock& block) {
    block.from.push_back(ParseFromItem());
    while (true) {
      JoinKind join = JoinKind::List;
      const bool natural = AcceptWord("NATURAL");
      if (natural && !IsWord("JOIN") && !IsWord("INNER") && !IsWord("LEFT") && !IsWord("RIGHT")) {
        Fail(ora::kNotProperlyEnded, Peek().offset);
      }
      if (!natural && AcceptSymbol(",")) {
        join = JoinKind::List;
      } else if (AcceptWord("JOIN")) {
        join = JoinKind::Inner;
      } else if (AcceptWord("INNER")) {
        ExpectWord("JOIN", ora::kMissingKeyword);
        join = JoinKind::Inner;
      } else if (IsWord("LEFT") || IsWord("RIGHT")) {
        join = Next().text == "LEFT" ? JoinKind::Left : JoinKind::Right;
        AcceptWord("OUTER");
        ExpectWord("JOIN", ora::kMissingKeyword);
      } else if (AcceptWord("CROSS")) {
        ExpectWord("JOIN", ora::kMissingKeyword);
        join = JoinKind::Cross;
      } else {
        return;
      }
      FromItem item = ParseFromItem();
      item.join = join;
      item.natural = natural;
      if (natural || join == JoinKind::List || join == JoinKind::Cross) {
        // nothing more: NATURAL joins on every name the two have in common
      } else if (AcceptWord("USING")) {
        item.usingColumns = ParseNameList();
      } else {
        ExpectWord("ON", 969);
        item.on = ParseCondition();
      }
      block.from.push_back(std::move(item));
    }
  }

  // A table or view by name, a WITH name, or a subquery in parentheses,
  // each with an optional alias.
  FromItem ParseFromItem() {
    FromItem item;
    if (IsSymbol("(")) {
      item.table.offset = Peek().offset;
      if (!StartsQuery(1) && !IsSymbol("(", 1)) {
        Fail(ora::kInvalidTableName, Peek(1).offset);
      }
      Next();
      item.query = ParseQuery(false, true);
      ExpectSymbol(")", ora::kMissingRightParen);
      if (IsAlias()) {
        item.table.alias = Identifier(ora::kInvalidTableName);
      }
      return item;
    }
    item.table = ParseTableRef();
    item.query = WithQuery(item.table);
    if (item.query && item.table.alias.empty()) {
      item.table.alias = item.table.name;
    }
    return item;
  }

  SelectItem ParseSelectItem() {
    SelectItem item;
    if (AcceptSymbol("*")) {
      item.star = true;
      return item;
    }
    if (IsIdentifier() && IsSymbol(".", 1) && IsSymbol("*", 2)) {
      item.starQualifier = Next().text;
      Next();
      Next();
      item.star = true;
      return item;
    }
    const std::size_t first = pos_;
    item.expr = ParseExpr();
    for (std::size_t i = first; i < pos_; ++i) {
      const Token& token = tokens_[i];
      item.label += token.kind == TokenKind::String ? "'" + token.text + "'" : token.text;
    }
    if (item.expr->kind == ExprKind::Column) {
      item.label = item.expr->name;
    }
    if (AcceptWord("AS") || IsIdentifier()) {
      item.alias = Identifier(ora::kFromExpected);
      item.label = item.alias;
    }
    return item;
  }

  // --- Conditions ---------------------------------------------------------

  static ExprPtr Make(ExprKind kind, std::size_t offset) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->offset = offset;
    return e;
  }

  ExprPtr ParseCondition() {
    DepthGuard guard(*this);
    ExprPtr left = ParseAndCondition();
    while (IsWord("OR")) {
      ExprPtr e = Make(ExprKind::Or, Next().offset);
      e->args.push_back(std::move(left));
      e->args.push_back(ParseAndCondition());
      left = std::move(e);
    }
    return left;
  }

  ExprPtr ParseAndCondition() {
    ExprPtr left = ParseNotCondition();
    while (IsWord("AND")) {
      ExprPtr e = Make(ExprKind::And, Next().offset);
      e->args.push_back(std::move(left));
      e->args.push_back(ParseNotCondition());
      left = std::move(e);
    }
    return left;
  }

  ExprPtr ParseNotCondition() {
    DepthGuard guard(*this);
    if (IsWord("NOT")) {
      ExprPtr e = Make(ExprKind::Not, Next().offset);
      e->args.push_back(ParseNotCondition());
      return e;
    }
    return ParsePredicate();
  }

  ExprPtr ParsePredicate() {
    if (IsWord("EXISTS")) {
      ExprPtr e = Make(ExprKind::Exists, Next().offset);
      ExpectSymbol("(", ora::kMissingLeftParen);
      e->query = ParseQuery(false);
      ExpectSymbol(")", ora::kMissingRightParen);
      return e;
    }
    if (IsSymbol("(") && !StartsQuery(1)) {
      // Either a condition in parentheses or an expression that starts with
      // one: try the condition first.
      const std::size_t saved = pos_;
      try {
        Next();
        ExprPtr inner = ParseCondition();
        if (AcceptSymbol(")")) {
          return inner;
        }
      } catch (const SqlError&) {
      }
      pos_ = saved;
    }
    ExprPtr left = ParseExpr();
    const Token& token = Peek();
    const std::size_t offset = token.offset;
    bool negated = false;
    if (IsWord("NOT") && (IsWord("IN", 1) || IsWord("BETWEEN", 1) || IsWord("LIKE", 1))) {
      Next();
      negated = true;
    }
    if (AcceptWord("IN")) {
      ExpectSymbol("(", ora::kMissingLeftParen);
      ExprPtr e;
      if (StartsQuery() || (IsSymbol("(") && StartsQuery(1))) {
        e = Make(ExprKind::InQuery, offset);
        e->query = ParseQuery(false);
        e->args.push_back(std::move(left));
      } else {
        e = Make(ExprKind::InList, offset);
        e->args.push_back(std::move(left));
        do {
          e->args.push_back(ParseExpr());
        } while (AcceptSymbol(","));
      }
      ExpectSymbol(")", ora::kMissingRightParen);
      e->negated = negated;
      return e;
    }
    if (AcceptWord("BETWEEN")) {
      ExprPtr e = Make(ExprKind::Between, offset);
      e->args.push_back(std::move(left));
      e->args.push_back(ParseExpr());
      ExpectWord("AND", ora::kMissingKeyword);
      e->args.push_back(ParseExpr());
      e->negated = negated;
      return e;
    }
    if (AcceptWord("LIKE")) {
      ExprPtr e = Make(ExprKind::Like, offset);
      e->args.push_back(std::move(left));
      e->args.push_back(ParseExpr());
      if (AcceptWord("ESCAPE")) {
        e->args.push_back(ParseExpr());
      }
      e->negated = negated;
      return e;
    }
    if (AcceptWord("IS")) {
      ExprPtr e = Make(ExprKind::IsNull, offset);
      e->negated = AcceptWord("NOT");
      ExpectWord("NULL", 908);
      e->args.push_back(std::move(left));
      return e;
    }
    CompareOp op = CompareOp::Eq;
    if (token.kind != TokenKind::Symbol) {
      Fail(920, offset);
    }
    if (token.text == "=") {
      op = CompareOp::Eq;
    } else if (token.text == "<>" || token.text == "!=" || token.text == "^=") {
      op = CompareOp::Ne;
    } else if (token.text == "<") {
      op = CompareOp::Lt;
    } else if (token.text == "<=") {
      op = CompareOp::Le;
    } else if (token.text == ">") {
      op = CompareOp::Gt;
    } else if (token.text == ">=") {
      op = CompareOp::Ge;
    } else {
      Fail(920, offset);
    }
    Next();
    ExprPtr e = Make(ExprKind::Compare, offset);
    e->compare = op;
    e->args.push_back(std::move(left));
    if (IsSymbol("(") && StartsQuery(1)) {
      // A subquery that gives one row: kept as the comparison's query.
      Next();
      e->query = ParseQuery(false);
      ExpectSymbol(")", ora::kMissingRightParen);
    } else {
      e->args.push_back(ParseExpr());
    }
    return e;
  }

  // --- Expressions --------------------------------------------------------

  ExprPtr ParseExpr() {
    DepthGuard guard(*this);
    ExprPtr left = ParseTerm();
    while (IsSymbol("+") || IsSymbol("-") || IsSymbol("||")) {
      const Token& token = Next();
      ExprPtr e = Make(token.text == "||" ? ExprKind::Concat : ExprKind::Arith, token.offset);
      e->op = token.text[0];
      e->args.push_back(std::move(left));
      e->args.push_back(ParseTerm());
      left = std::move(e);
    }
    return left;
  }

  ExprPtr ParseTerm() {
    ExprPtr left = ParseFactor();
    while (IsSymbol("*") || IsSymbol("/")) {
      const Token& token = Next();
      ExprPtr e = Make(ExprKind::Arith, token.offset);
      e->op = token.text[0];
      e->args.push_back(std::move(left));
      e->args.push_back(ParseFactor());
      left = std::move(e);
    }
    return left;
  }

  ExprPtr ParseFactor() {
    DepthGuard guard(*this);
    if (IsSymbol("-") || IsSymbol("+") || IsWord("PRIOR")) {
      const Token& token = Next();
      ExprPtr operand = ParseFactor();
      if (token.text == "+") {
        return operand;
      }
      ExprPtr e = Make(token.text == "-" ? ExprKind::Negate : ExprKind::Prior, token.offset);
      e->args.push_back(std::move(operand));
      return e;
    }
    return ParsePrimary();
  }

  ExprPtr ParsePrimary() {
    const Token& token = Peek();
    const std::size_t offset = token.offset;
    switch (token.kind) {
      case TokenKind::Number: {
        const std::optional<double> n = ParseNumber(token.text);
        if (!n) {
          Fail(ora::kInvalidNumber, offset);
        }
        Next();
        ExprPtr e = Make(ExprKind::Literal, offset);
        e->literal = Value::Number(*n);
        return e;
      }
      case TokenKind::String: {
        ExprPtr e = Make(ExprKind::Literal, offset);
        e->literal = Value::Text(Next().text);
        return e;
      }
      case TokenKind::Bind: {
        if (IsReservedWord(token.text)) {
          Fail(1745, offset);
        }
        ExprPtr e = Make(ExprKind::Bind, offset);
        e->name = Next().text;
        return e;
      }
      case TokenKind::Symbol:
        if (token.text == "(" && StartsQuery(1)) {
          Next();
          ExprPtr e = Make(ExprKind::Subquery, offset);
          e->query = ParseQuery(false);
          ExpectSymbol(")", ora::kMissingRightParen);
          return e;
        }
        if (token.text == "(") {
          Next();
          ExprPtr first = ParseExpr();
          if (IsSymbol(",")) {
            ExprPtr tuple = Make(ExprKind::Tuple, offset);
            tuple->args.push_back(std::move(first));
            while (AcceptSymbol(",")) {
              tuple->args.push_back(ParseExpr());
            }
            ExpectSymbol(")", ora::kMissingRightParen);
            return tuple;
          }
          ExpectSymbol(")", ora::kMissingRightParen);
          return first;
        }
        Fail(ora::kMissingExpression, offset);
      case TokenKind::End:
        Fail(ora::kMissingExpression, offset);
      case TokenKind::Word:
      case TokenKind::QuotedWord:
        break;
    }
    if (token.kind == TokenKind::Word) {
      const std::string& word = token.text;
      if (word == "NULL") {
        Next();
        return Make(ExprKind::Literal, offset);
      }
      if (word == "CASE") {
        return ParseCase();
      }
      if (word == "ROWID") {
        Next();
        return Make(ExprKind::Rowid, offset);
      }
      if (word == "LEVEL" || word == "ROWNUM" || word == "SYSDATE" || word == "USER") {
        Next();
        return Make(word == "LEVEL"     ? ExprKind::Level
                    : word == "ROWNUM"  ? ExprKind::Rownum
                    : word == "SYSDATE" ? ExprKind::Sysdate
                                        : ExprKind::User,
                    offset);
      }
      const bool outerJoinMark = IsSymbol("+", 2) && IsSymbol(")", 3);
      if (IsSymbol("(", 1) && !outerJoinMark && !IsReservedWord(word)) {
        return ParseFunction();
      }
    }
    if (!IsIdentifier()) {
      Fail(ora::kMissingExpression, offset);
    }
    if (IsSymbol(".", 1) && IsWord("ROWID", 2)) {
      ExprPtr e = Make(ExprKind::Rowid, offset);
      e->qualifier = Identifier(ora::kMissingExpression);
      Next();
      Next();
      return e;
    }
    ExprPtr e = Make(ExprKind::Column, offset);
    e->name = Identifier(ora::kMissingExpression);
    if (AcceptSymbol(".")) {
      e->qualifier = std::move(e->name);
      e->name = Identifier(ora::kInvalidColumn);
      if (AcceptSymbol(".")) {
        e->owner = std::move(e->qualifier);
        e->qualifier = std::move(e->name);
        e->name = Identifier(ora::kInvalidColumn);
      }
    }
    if (IsSymbol("(") && IsSymbol("+", 1) && IsSymbol(")", 2)) {
      Next();
      Next();
      Next();
      e->outerJoin = true;
    }
    return e;
  }

  // CASE operand WHEN value THEN result ... [ELSE result] END, or CASE WHEN
  // condition THEN result ... [ELSE result] END.
  ExprPtr ParseCase() {
    ExprPtr e = Make(ExprKind::Case, Next().offset);
    if (!IsWord("WHEN")) {
      e->hasOperand = true;
      e->args.push_back(ParseExpr());
    }
    if (!IsWord("WHEN")) {
      Fail(ora::kMissingKeyword, Peek().offset);
    }
    while (AcceptWord("WHEN")) {
      e->args.push_back(e->hasOperand ? ParseExpr() : ParseCondition());
      ExpectWord("THEN", ora::kMissingKeyword);
      e->args.push_back(ParseExpr());
    }
    if (AcceptWord("ELSE")) {
      e->hasElse = true;
      e->args.push_back(ParseExpr());
    }
    ExpectWord("END", ora::kMissingKeyword);
    return e;
  }

  ExprPtr ParseFunction() {
    ExprPtr e = Make(ExprKind::Function, Peek().offset);
    e->name = Identifier(ora::kMissingExpression);
    if (e->name.size() > kMaxIdentifier) {
      Fail(ora::kIdentifierTooLong, e->offset);
    }
    ExpectSymbol("(", ora::kMissingLeftParen);
    if (AcceptSymbol("*")) {
      e->star = true;
    } else if (!IsSymbol(")")) {
      if (AcceptWord("DISTINCT")) {
        e->distinct = true;
      } else {
        AcceptWord("ALL");
      }
      do {
        e->args.push_back(ParseExpr());
      } while (AcceptSymbol(","));
    }
    ExpectSymbol(")", ora::kMissingRightParen);
    return e;
  }

  // A name a WITH clause gives a subquery: where its text starts, and how
  // many names before it its subquery may use.
  struct WithName {
    std::string name;
    std::size_t offset = 0;
    std::size_t start = 0;
    std::size_t visible = 0;
  };

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::vector<WithName> withNames_;
  int withUses_ = 0;
};

}  // namespace

bool IsReservedWord(std::string_view word) {
  return std::binary_search(kReserved.begin(), kReserved.end(), word);
}

Statement ParseStatement(std::string_view sql) {
  std::vector<Token> tokens;
  try {
    tokens = Tokenize(sql);
  } catch (const SqlError&) {
    // A PL/SQL block's semicolons are no SQL characters; the block as a
    // whole is a statement this server does not run.
    const std::size_t first = sql.find_first_not_of(" \t\r\n\f");
    const std::size_t end = sql.find_first_of(" \t\r\n\f;", first);
    std::string word(first == std::string_view::npos ? std::string_view()
                                                     : sql.substr(first, end - first));
    ToUpperAscii(word);
    if (word == "BEGIN" || word == "DECLARE") {
      Fail(ora::kInvalidSql, first);
    }
    throw;
  }
  Parser parser(std::move(tokens));
  return parser.ParseAll();
}

ColumnType ParseColumnType(std::string_view text) {
  Parser parser(Tokenize(text));
  return parser.TypeOnly();
}

}  // namespace kestrin::sim
