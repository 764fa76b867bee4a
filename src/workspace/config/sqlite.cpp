/*
 * Wraps the SQLite C API in owning types that return errors as values. Database opens the
 * connection and prepares statements; a Statement is then bound, stepped, and read column by
 * column while it stands on a row. Failed SQLite calls go through last_error, which adds a storage
 * kind when the code points to a disk or permission problem. Column readers check the stored type
 * before they fetch the value.
 */
#include "workspace/config/sqlite.h"

#include <sqlite3.h>

#include "core/storage_error.h"

namespace nubex::workspace::config {

namespace detail {
// The v2 close waits for outstanding statements to be finalized, so a Statement may be destroyed
// after its Database.
void CloseDatabase::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
void FinalizeStatement::operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
} // namespace detail

namespace {

// Why a write failed, for the codes that say it: a full disk, a read-only file, a refusal, or
// an I/O error whose cause the system error tells.
std::string write_failure_kind(int code, int system_errno) {
    // Extended codes keep the primary code in the low byte: 778, a failed write, is 3 * 256 + 10,
    // and masking leaves 10, SQLITE_IOERR. Codes not listed, such as a constraint failure, get an
    // empty kind.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return std::string(storage_error::DISK_FULL_KIND);
    case SQLITE_READONLY:
        return std::string(storage_error::READ_ONLY_KIND);
    case SQLITE_PERM:
        return std::string(storage_error::NOT_PERMITTED_KIND);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return std::string(system_errno ? storage_error::kind_of_errno(system_errno)
                                        : storage_error::WRITE_FAILED_KIND);
    default:
        return {};
    }
}

// SQLite keeps the last error on the connection; read it before any other call.
Error last_error(sqlite3* db, int rc) {
    // The extended code is asked for because rc may hold only the primary one. Without a
    // connection, as when SQLite could not allocate it, the text comes from rc alone and there is
    // no system error to consult.
    if (db) {
        return Error(sqlite3_errmsg(db),
                     write_failure_kind(sqlite3_extended_errcode(db), sqlite3_system_errno(db)));
    }
    return Error(sqlite3_errstr(rc), write_failure_kind(rc, 0));
}

// How long a call may wait for another connection's lock before it fails as busy.
constexpr int BUSY_TIMEOUT_MS = 5000;

} // namespace

Result<Database> Database::open(const std::string& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                       SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    // Takes ownership before rc is checked, because SQLite usually hands back a handle even when
    // opening fails, and it must still be closed. The error is read from it before db is
    // destroyed.
    Database db(raw);
    if (rc != SQLITE_OK) return std::unexpected(last_error(raw, rc));
    sqlite3_busy_timeout(raw, BUSY_TIMEOUT_MS);
    return db;
}

// Only the first statement in the text is compiled, so several need separate calls.
Status Database::execute(std::string_view sql) {
    auto stmt = prepare(sql);
    if (!stmt) return std::unexpected(std::move(stmt).error());
    return stmt->run();
}

// SQLite turns autocommit off for as long as an explicit transaction is open.
bool Database::in_transaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }

// The length is passed along, so the text needs no terminating zero. The statement keeps the raw
// connection for error messages, which stays valid when the Database object is moved.
Result<Statement> Database::prepare(std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw,
                                      nullptr);
    Statement stmt(db_.get(), raw);
    if (rc != SQLITE_OK) return std::unexpected(last_error(db_.get(), rc));
    return stmt;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view need not outlive it.
Status Statement::bind(int index, std::string_view text) {
    const int rc = sqlite3_bind_text(stmt_.get(), index, text.data(),
                                     static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) return std::unexpected(last_error(db_, rc));
    return {};
}

Status Statement::bind(int index, Blob blob) {
    const int rc = sqlite3_bind_blob(stmt_.get(), index, blob.bytes.data(),
                                     static_cast<int>(blob.bytes.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) return std::unexpected(last_error(db_, rc));
    return {};
}

Status Statement::bind(int index, long long value) {
    const int rc = sqlite3_bind_int64(stmt_.get(), index, value);
    if (rc != SQLITE_OK) return std::unexpected(last_error(db_, rc));
    return {};
}

Status Statement::bind(int index, double value) {
    const int rc = sqlite3_bind_double(stmt_.get(), index, value);
    if (rc != SQLITE_OK) return std::unexpected(last_error(db_, rc));
    return {};
}

// After Row the columns can be read until the next step; after Done there is no row to read.
Result<Step> Statement::step() {
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) return Step::Row;
    if (rc == SQLITE_DONE) return Step::Done;
    return std::unexpected(last_error(db_, rc));
}

Status Statement::run() {
    for (;;) {
        auto s = step();
        if (!s) return std::unexpected(std::move(s).error());
        if (*s == Step::Done) return {};
    }
}

namespace {
std::string type_error(int index, const char* wanted) {
    return "invalid column type at index " + std::to_string(index) + ": expected " + wanted;
}
} // namespace

// Checked first because SQLite would otherwise convert: the text "abc" would read as 0. NULL is
// refused as well.
Result<long long> Statement::column_integer(int index) const {
    if (sqlite3_column_type(stmt_.get(), index) != SQLITE_INTEGER)
        return fail(type_error(index, "integer"));
    return static_cast<long long>(sqlite3_column_int64(stmt_.get(), index));
}

// Integers are accepted too, so a stored 16 reads as 16.0.
Result<double> Statement::column_number(int index) const {
    const int type = sqlite3_column_type(stmt_.get(), index);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return fail(type_error(index, "real"));
    return sqlite3_column_double(stmt_.get(), index);
}

Result<std::string> Statement::column_text(int index) const {
    if (sqlite3_column_type(stmt_.get(), index) != SQLITE_TEXT)
        return fail(type_error(index, "text"));
    // The text is fetched before its size, so the size belongs to that same UTF-8 form. Using it
    // keeps zero bytes inside the value.
    const auto* bytes = sqlite3_column_text(stmt_.get(), index);
    const int size = sqlite3_column_bytes(stmt_.get(), index);
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

Result<std::string> Statement::column_bytes(int index) const {
    if (sqlite3_column_type(stmt_.get(), index) == SQLITE_TEXT) return column_text(index);
    if (sqlite3_column_type(stmt_.get(), index) != SQLITE_BLOB)
        return fail(type_error(index, "text"));
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_.get(), index));
    const int size = sqlite3_column_bytes(stmt_.get(), index);
    // SQLite returns a null pointer for an empty BLOB, and a std::string must not be built from
    // null.
    return std::string(bytes ? bytes : "", static_cast<std::size_t>(size));
}

} // namespace nubex::workspace::config
