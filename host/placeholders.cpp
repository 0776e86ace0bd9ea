// Empty bodies that keep the project linking while this folder is written;
// each is removed from here when its real body exists.
#include "host/connection.h"
#include "host/session.h"

namespace srfs4 {
// Gives the host functions bodies that touch neither database nor Run, so callers link and run but
// get no data. The opening and schema calls report the error "not built"; the bool functions
// return false, the numeric ones 0, and the void ones do nothing. These are ordinary non-inline
// definitions, so a second body with the same signature elsewhere in the program breaks the link.
int Cursor::find(std::string_view) const { return -1; }
// The result is always null and the reason is left in st, so a caller has to test one of them
// before using the connection.
std::unique_ptr<Connection> openDatabase(const std::string&, bool, Status& st) { st = Status::error("not built"); return nullptr; }
// The static local outlives the call, which keeps the returned reference valid; a loop over it
// makes no passes.
const std::vector<TableDef>& hostTables() { static const std::vector<TableDef> t; return t; }
Status createSchema(Connection&) { return Status::error("not built"); }
Status checkSchema(Connection&) { return Status::error("not built"); }
void attachHost(Run&) {}
void setSql(Run&, Table, const std::string&) {}
bool fetchNext(Run&, Table) { return false; }
bool getEMP(Run&) { return false; }
bool putEMPResult(Run&) { return false; }
bool getTNM(Run&) { return false; }
bool getEMV(Run&) { return false; }
bool addEMV(Run&) { return false; }
bool putEMV(Run&) { return false; }
bool addRRU(Run&, std::string_view) { return false; }
bool addRRUI(Run&, std::string_view) { return false; }
void openEMR(Run&) {}
void closeEMR(Run&) {}
bool readVSY(Run&) { return false; }
void employeeDone(Run&) {}
void finishWrites(Run&) {}
std::string VARCPTGEN(Run&, std::string_view, std::string_view, std::string_view, std::string_view, int, int) { return {}; }
double LEERESSO_P(Run&, std::string_view, std::string_view, int, int, int, int) { return 0; }
void O_CARGARACU(Run&, int32_t, int32_t, std::string_view, std::string_view) {}
double O_SALPRO(Run&, std::string_view, int32_t, int32_t) { return 0; }
void O_CARGARCPR(Run&) {}
void O_CARGARCAD(Run&) {}
void O_CARGARCVR(Run&, std::string_view, int) {}
double O_REVAPE(Run&, std::string_view, int32_t, int32_t, std::string_view, int) { return 0; }
double LEERVRBTRB(Run&, int) { return 0; }
int O_TABIMP(Run&, std::string_view, double) { return 0; }
// Unlike the other stubs, this hands its input back, copied into an owning string that does not
// depend on the caller's buffer.
std::string FNSQLFMT(Run&, std::string_view t) { return std::string(t); }
void O_GETDEV(Run&) {}
}  // namespace srfs4
