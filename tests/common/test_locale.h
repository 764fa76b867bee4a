#pragma once

// The C library's locale for tests of what the program writes and reads. A desktop session
// hands the program its locale in LANG or LC_ALL and Qt puts it in force when the application
// object is made (setlocale(LC_ALL, "")); from then on printf, strtod and their kin write and
// read numbers the locale's way ("1,5" in Germany).
//
// de_DE.UTF-8 comes from the system when it has it; otherwise it is compiled once with
// localedef into NUBEX_TEST_LOCALE_DIR, from the locale sources of Debian's `locales` package
// (which scripts/setup installs), and found there through LOCPATH.

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nubex::test_locale {

inline constexpr const char* COMMA_DECIMAL = "de_DE.UTF-8";

namespace detail {

inline bool locale_exists(const char* name) {
    locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (!l) return false;
    freelocale(l);
    return true;
}

inline bool run_localedef(const std::string& out) {
    const std::string in = "de_DE";
    const std::string charmap = "UTF-8";
    char* argv[] = {const_cast<char*>("localedef"), const_cast<char*>("-i"), const_cast<char*>(in.c_str()),
                    const_cast<char*>("-f"), const_cast<char*>(charmap.c_str()),
                    const_cast<char*>(out.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace detail

// Makes de_DE.UTF-8 available to setlocale; false when it cannot be had.
inline bool provide_comma_decimal_locale() {
    static const bool provided = [] {
        if (detail::locale_exists(COMMA_DECIMAL)) return true;
        namespace fs = std::filesystem;
        const fs::path folder = NUBEX_TEST_LOCALE_DIR;
        const fs::path target = folder / COMMA_DECIMAL;
        std::error_code ec;
        if (!fs::exists(target / "LC_NUMERIC", ec)) {
            // Test programs run side by side: each compiles into a folder of its own and the
            // first to finish puts its copy in place.
            fs::create_directories(folder, ec);
            const fs::path scratch = folder / ("building-" + std::to_string(::getpid()));
            fs::remove_all(scratch, ec);
            if (detail::run_localedef(scratch.string())) fs::rename(scratch, target, ec);
            fs::remove_all(scratch, ec);
        }
        ::setenv("LOCPATH", folder.c_str(), 1);
        return detail::locale_exists(COMMA_DECIMAL);
    }();
    return provided;
}

// Puts `name` in force as a desktop session and Qt's start-up do (LC_ALL, then
// setlocale(LC_ALL, "")) for the scope, and the previous locale back at its end.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) {
        if (const char* all = std::getenv("LC_ALL")) old_env_ = all;
        old_locale_ = std::setlocale(LC_ALL, nullptr);
        ::setenv("LC_ALL", name, 1);
        active_ = std::setlocale(LC_ALL, "") != nullptr;
    }
    ~ScopedLocale() {
        if (old_env_) {
            ::setenv("LC_ALL", old_env_->c_str(), 1);
        } else {
            ::unsetenv("LC_ALL");
        }
        std::setlocale(LC_ALL, old_locale_.c_str());
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool active() const { return active_; }
    // The decimal separator printf uses now.
    static std::string decimal_point() { return std::localeconv()->decimal_point; }

private:
    std::optional<std::string> old_env_;
    std::string old_locale_;
    bool active_ = false;
};

// The locales every number test runs under: C, and one that writes "1,5".
inline const char* const LOCALES[] = {"C", COMMA_DECIMAL};

} // namespace nubex::test_locale
