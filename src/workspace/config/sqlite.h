#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace nubex::workspace::config {

namespace detail {
struct CloseDatabase {
    void operator()(sqlite3* db) const noexcept;
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* stmt) const noexcept;
};
} // namespace detail

class Statement;

// One open SQLite connection. It never leaves the operation that opened it, so it carries no
// mutex of its own.
class Database {
public:
    [[nodiscard]] static Result<Database> open(const std::string& path);

    // Runs one statement without parameters or rows.
    [[nodiscard]] Status execute(std::string_view sql);
    [[nodiscard]] Result<Statement> prepare(std::string_view sql);
    // True between BEGIN and its COMMIT or ROLLBACK; false again once SQLite rolled the
    // transaction back itself after an error that ends it.
    bool in_transaction() const;
    sqlite3* handle() const { return db_.get(); }

private:
    explicit Database(sqlite3* db) : db_(db) {}
    std::unique_ptr<sqlite3, detail::CloseDatabase> db_;
};

enum class Step { Row, Done };

// Bytes bound as a BLOB: a text that may not be UTF-8 (a folder path), kept as it is.
struct Blob {
    std::string_view bytes;
};

// A prepared statement with positional parameters (1-based, as SQLite counts them).
class Statement {
public:
    [[nodiscard]] Status bind(int index, std::string_view text);
    [[nodiscard]] Status bind(int index, long long value);
    [[nodiscard]] Status bind(int index, double value);
    [[nodiscard]] Status bind(int index, Blob blob);
    // Binds `params` to ?1, ?2, ... in order, stopping at the first failure.
    template <typename... Params> [[nodiscard]] Status bind_all(const Params&... params) {
        int index = 0;
        Status bound;
        ((bound = bound ? bind(++index, params) : bound), ...);
        return bound;
    }
    [[nodiscard]] Result<Step> step();
    // Runs the statement to its end, ignoring rows.
    [[nodiscard]] Status run();

    // Column readers refuse values of another storage class, so a malformed row is an error
    // instead of a silent zero.
    [[nodiscard]] Result<long long> column_integer(int index) const;
    [[nodiscard]] Result<double> column_number(int index) const;
    [[nodiscard]] Result<std::string> column_text(int index) const;
    // A TEXT or a BLOB, as its bytes.
    [[nodiscard]] Result<std::string> column_bytes(int index) const;

  private:
    friend class Database;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, detail::FinalizeStatement> stmt_;
};

} // namespace nubex::workspace::config
