// The connection of an explanation run (see explain_capture.h).
#include "app/explain_capture.h"

#include <cctype>
#include <memory>

#include "core/text.h"

namespace srfs4::app {

namespace {

// The statement in upper case with runs of white space made one blank.
std::string normalized(const std::string& sql) {
  std::string out;
  bool space = false;
  for (unsigned char c : sql) {
    if (std::isspace(c)) {
      // A blank is only noted here and written before the next visible character, so none remains
      // at either end: "  select *\n from par " becomes "SELECT * FROM PAR". Literals are
      // upper-cased too, so the result serves to recognize a statement, not to execute it.
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back(static_cast<char>(std::toupper(c)));
  }
  return out;
}

// The cast is needed because isalnum is undefined for negative char values.
bool isWord(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The rows of PAR with one row of the run's own in front: the first row of a
// (concept, name) pair is the one the library keeps.
class ParCursor : public Cursor {
 public:
  ParCursor(std::unique_ptr<Cursor> inner, std::string conceptCode, std::string employee)
      : inner_(std::move(inner)), concept_(std::move(conceptCode)), employee_(std::move(employee)) {
    cpt_ = inner_->find("CONCEPTO");
    name_ = inner_->find("NOMBRE");
    value_ = inner_->find("VALOR");
    // The extra row needs all three columns; when the query lacks one, the cursor just passes the
    // inner rows through.
    injecting_ = cpt_ >= 0 && name_ >= 0 && value_ >= 0;
    before_ = injecting_;
  }
  bool next(Status& st) override {
    // The first call delivers the extra row without moving the inner cursor, so its own first row
    // comes on the second call and none is lost.
    if (before_) {
      before_ = false;
      onInjected_ = true;
      return true;
    }
    onInjected_ = false;
    return inner_->next(st);
  }
  int columns() const override { return inner_->columns(); }
  std::string name(int column) const override { return inner_->name(column); }
  bool isNull(int column) const override {
    // While the extra row is current, a column other than the three has no text and therefore
    // counts as null.
    return onInjected_ ? injectedText(column).empty() : inner_->isNull(column);
  }
  std::string text(int column) const override {
    return onInjected_ ? injectedText(column) : inner_->text(column);
  }
  double real(int column) const override {
    return onInjected_ ? textToReal(injectedText(column)) : inner_->real(column);
  }

 private:
  std::string injectedText(int column) const {
    if (column == cpt_) return concept_;
    if (column == name_) return "RetDebugEmp";
    if (column == value_) return employee_;
    return {};
  }
  std::unique_ptr<Cursor> inner_;
  std::string concept_, employee_;
  int cpt_ = -1, name_ = -1, value_ = -1;
  bool injecting_ = false, before_ = false, onInjected_ = false;
};

}  // namespace

// Looks for PAR as a whole word after FROM: "FROM PAR WHERE" matches, "FROM PARX" does not, and
// the search goes on behind a false match. The 8 is the length of "FROM PAR".
bool readsParameters(const std::string& sql) {
  std::string s = normalized(sql);
  for (std::size_t at = s.find("FROM PAR"); at != std::string::npos;
       at = s.find("FROM PAR", at + 1)) {
    std::size_t end = at + 8;
    if ((at == 0 || !isWord(s[at - 1])) && (end == s.size() || !isWord(s[end]))) return true;
  }
  return false;
}

// Returns the log table an INSERT writes to, or an empty text for any other statement. The
// character after the name must not continue a word, so "INSERT INTO RRU(" is RRU while an insert
// into RRUI is not mistaken for it.
std::string logTableOf(const std::string& sql) {
  std::string s = normalized(sql);
  for (const char* table : {"RRUI", "RRU"}) {
    std::string head = std::string("INSERT INTO ") + table;
    if (s.rfind(head, 0) == 0 && (s.size() == head.size() || !isWord(s[head.size()]))) return table;
  }
  return {};
}

ExplainConnection::ExplainConnection(Connection& inner, std::string conceptCode,
                                     std::string employee)
    : ForwardingConnection(inner), concept_(clip(conceptCode)), employee_(clip(employee)) {}

std::unique_ptr<Cursor> ExplainConnection::select(const std::string& sql,
                                                  const std::vector<Param>& params, Status& st) {
  std::unique_ptr<Cursor> cur = inner().select(sql, params, st);
  // The query itself runs unchanged; a null cursor is returned as it is, with st telling why.
  if (cur && readsParameters(sql))
    return std::make_unique<ParCursor>(std::move(cur), concept_, employee_);
  return cur;
}

Status ExplainConnection::execute(const std::string& sql, const std::vector<Param>& params) {
  std::string table = logTableOf(sql);
  if (table.empty()) {
    // Anything but a log line is refused, and answered as done, so that the
    // run goes on exactly as a normal run would.
    blocked.push_back(sql);
    lastBlocked_ = true;
    return Status::success();
  }
  lastBlocked_ = false;
  Status st = inner().execute(sql, params);
  // Only lines the database accepted are kept, and only those of RRU; the text is taken from the
  // last parameter, so it depends on the order of the insert's columns.
  if (st.ok() && table == "RRU" && !params.empty()) rru.push_back(clip(params.back().text));
  return st;
}

Status ExplainConnection::executeScript(const std::string& sql) {
  // A script is refused whole, without looking for log lines in it.
  blocked.push_back(sql);
  lastBlocked_ = true;
  return Status::success();
}

// A refused statement reports one changed row, so that code testing whether its update found a row
// takes the same path as after a real write.
long long ExplainConnection::changes() const { return lastBlocked_ ? 1 : inner().changes(); }

}  // namespace srfs4::app
