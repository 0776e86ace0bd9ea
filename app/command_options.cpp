// Option checks and the opening of the database that several commands share.
#include <optional>

#include "app/commands.h"
#include "core/daynum.h"

namespace srfs4::app {

// Checks date and year options and opens an existing host database for the commands. The checks
// hand their verdict back to the caller, and day is written only when the date is valid, whereas
// openHostDatabase reports its own errors through fail and returns null.
bool readDateOption(const std::string& option, const std::string& text, int32_t& day,
                    std::string& error) {
  std::optional<int32_t> d = parseIsoDate(text);
  if (!d || (text.size() != 10 && !text.empty())) {
    error = option + " '" + text + "' is not a date YYYY-MM-DD";
    return false;
  }
  day = *d;
  return true;
}

bool usableYearOption(const std::string& year) { return year.empty() || isFourDigitYear(year); }

std::unique_ptr<Connection> openHostDatabase(const std::string& db) {
  Status st;
  std::unique_ptr<Connection> conn = openDatabase(db, false, st);
  if (!conn) {
    fail("cannot open the database " + db + ": " + st.text);
    return nullptr;
  }
  st = checkSchema(*conn);
  if (!st.ok()) {
    fail(st.text);
    return nullptr;
  }
  return conn;
}

}  // namespace srfs4::app
