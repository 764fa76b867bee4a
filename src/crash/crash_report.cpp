// Crash capture. Everything reachable from a fatal signal is async-signal-safe: it writes into
// static buffers prepared at install, uses only system calls on a directory opened at install,
// reads the crash context through its lock-free published copy and takes no lock.

#include "crash/crash_report.h"

#include "api/json_reader.h"
#include "core/build_target.h"
#include "core/profile.h"
#include "core/storage_error.h"
#include "core/utf8.h"

#include "crash/detail/published_context.h"
#include "crash/detail/report_format.h"
#include "crash/detail/time_text.h"
#include "crash/detail/url_secrets.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

namespace nubex::crash {
namespace {

using detail::FixedOut;
using detail::JsonWriter;

constexpr const char* PENDING_NAME = "pending.json";
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int SIGNAL_COUNT = sizeof(FATAL_SIGNALS) / sizeof(FATAL_SIGNALS[0]);
constexpr int MAX_FRAMES = 128;

// Set once by the first crash of the process; later crashes only reach the previous handler.
std::atomic<bool> g_report_written{false};
// The thread writing the report, and whether it is done. A crash on another thread waits a
// little for the writer before handing on, so it does not end the process mid-write.
std::atomic<pid_t> g_writer_tid{0};
std::atomic<bool> g_report_done{false};
std::atomic<bool> g_installed{false};

// Prepared at install.
int g_dir_fd = -1;
int g_dir_errno = 0;       // why the crash directory could not be opened (0: no directory)
char g_process_comm[17];   // the name an unnamed thread inherits
pid_t g_pid = 0;
std::terminate_handler g_previous_terminate = nullptr;
struct sigaction g_previous_actions[SIGNAL_COUNT];
alignas(16) char g_alt_stack[64 * 1024];

// Crash-time buffers, used by the one thread that won g_report_written.
char g_message[8 * 1024];
char g_clean_message[8 * 1024];
char g_crash_id[64];
char g_happened_at[64];
char g_thread_name[17];
char g_raw_trace[64 * 1024];
char g_trace[96 * 1024];
char g_tmp_name[64];
char g_file_name[96];
char g_json[512 * 1024];
char g_text[256 * 1024];
detail::PublishedContext g_context;
void* g_frames[MAX_FRAMES];

void write_all(int fd, const char* data, std::size_t size, int& error) {
    while (size) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void print_stderr(std::string_view a, std::string_view b = {}) {
    int ignored = 0;
    write_all(STDERR_FILENO, a.data(), a.size(), ignored);
    write_all(STDERR_FILENO, b.data(), b.size(), ignored);
}

void report_persist_error(int error) {
    const char* text = strerrordesc_np(error);
    print_stderr("Failed to persist crash report: ", text ? text : "unknown error");
    print_stderr("\n");
}

// Copies `text` into `buf`, cut on a UTF-8 boundary when too long.
std::string_view copy_text(char* buf, std::size_t cap, std::string_view text) {
    std::size_t n = text.size() < cap ? text.size() : cap;
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80) --n;
    std::memcpy(buf, text.data(), n);
    return {buf, n};
}


// The calling thread's name: "main" for the main thread, none for a thread that was never
// named (it still carries the process's name).
std::optional<std::string_view> current_thread_name() {
    const auto tid = static_cast<pid_t>(::syscall(SYS_gettid));
    if (tid == g_pid) return std::string_view("main");
    std::memset(g_thread_name, 0, sizeof g_thread_name);
    if (::prctl(PR_GET_NAME, g_thread_name, 0, 0, 0) != 0) return std::nullopt;
    const std::string_view name(g_thread_name, std::strlen(g_thread_name));
    if (name.empty() || name == std::string_view(g_process_comm)) return std::nullopt;
    return name;
}

// The calling thread's stack, one numbered frame per line, rendered by the platform's
// unwinder into a memory file and read back (backtrace_symbols_fd does not allocate).
std::optional<std::string_view> capture_backtrace() {
    const int frames = ::backtrace(g_frames, MAX_FRAMES);
    if (frames <= 0) return std::nullopt;
    const int fd = ::memfd_create("nubex-backtrace", MFD_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::backtrace_symbols_fd(g_frames, frames, fd);
    std::size_t raw_len = 0;
    if (::lseek(fd, 0, SEEK_SET) == 0) {
        while (raw_len < sizeof g_raw_trace) {
            const ssize_t n = ::read(fd, g_raw_trace + raw_len, sizeof g_raw_trace - raw_len);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            raw_len += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    FixedOut out(g_trace, sizeof g_trace);
    std::string_view raw(g_raw_trace, raw_len);
    std::uint64_t index = 0;
    while (!raw.empty()) {
        const auto nl = raw.find('\n');
        const std::string_view line = raw.substr(0, nl);
        raw = nl == std::string_view::npos ? std::string_view{} : raw.substr(nl + 1);
        if (line.empty()) continue;
        if (index) out.put('\n');
        if (index < 10) out.append("   ");
        else if (index < 100) out.append("  ");
        else out.put(' ');
        detail::append_uint(out, index++);
        out.append(": ");
        out.append(line);
    }
    if (!out.size()) return std::nullopt;
    return out.view();
}

bool write_file(const char* name, std::string_view content, bool sync, int& error) {
    const int fd = ::openat(g_dir_fd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return false;
    }
    write_all(fd, content.data(), content.size(), error);
    if (!error && sync && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error && errno != EINTR) error = errno;
    return error == 0;
}

// Writes both files for one crash. Async-signal-safe.
void persist_crash(std::string_view message, std::optional<std::string_view> location) {
    if (g_dir_fd < 0) {
        if (g_dir_errno) report_persist_error(g_dir_errno);
        return;  // without a crash directory nothing is written
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::uint64_t millis =
        now.tv_sec < 0 ? 0
                       : static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;

    FixedOut id(g_crash_id, sizeof g_crash_id);
    id.append("crash-");
    detail::append_uint(id, millis);
    id.put('-');
    detail::append_uint(id, static_cast<std::uint64_t>(::getpid()));

    FixedOut time(g_happened_at, sizeof g_happened_at);
    detail::append_rfc3339(time, now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec));

    // The report is uploaded later: credentials in URLs of the message never reach it.
    message = copy_text(g_clean_message, sizeof g_clean_message, message);
    message = std::string_view(
        g_clean_message, detail::strip_url_secrets_in_place(g_clean_message, message.size()));

    detail::ReportHead head;
    head.crash_id = id.view();
    head.message = message;
    head.panic_location = location;
    head.backtrace = capture_backtrace();
    head.thread_name = current_thread_name();
    head.app_version = NUBEX_VERSION;
    head.os = build_target::OS_NAME;
    head.arch = build_target::ARCH_NAME;
    head.app_profile = profile::is_dev_value(::getenv("NUBEX_PROFILE")) ? "dev" : "prod";
    head.happened_at = time.view();

    detail::read_published_context(g_context);

    FixedOut text(g_text, sizeof g_text);
    detail::write_text_head(text, head);
    text.append(std::string_view(g_context.text, g_context.text_len));

    FixedOut json(g_json, sizeof g_json);
    for (int attempt = 0; attempt < 2; ++attempt) {
        json.clear();
        JsonWriter<FixedOut> w(json, true);
        w.begin_object();
        detail::write_head_members(w, head);
        json.append(std::string_view(g_context.json, g_context.json_len));
        w.end_object();
        if (!json.overflowed()) break;
        head.backtrace.reset();  // a report too large to hold keeps everything but its trace
    }

    int error = 0;
    FixedOut log_name(g_file_name, sizeof g_file_name - 1);
    log_name.append(id.view());
    log_name.append(".log");
    g_file_name[log_name.size()] = '\0';
    if (!write_file(g_file_name, text.view(), false, error)) {
        report_persist_error(error);
        return;
    }
    // pending.json is replaced atomically: written whole under a temporary name, synced, then
    // renamed over the old one, so a reader never sees a half-written report.
    FixedOut tmp(g_tmp_name, sizeof g_tmp_name - 1);
    tmp.append(".pending.json.");
    detail::append_uint(tmp, static_cast<std::uint64_t>(::getpid()));
    tmp.append(".tmp");
    g_tmp_name[tmp.size()] = '\0';
    if (!write_file(g_tmp_name, json.view(), true, error)) {
        ::unlinkat(g_dir_fd, g_tmp_name, 0);
        report_persist_error(error);
        return;
    }
    if (::renameat(g_dir_fd, g_tmp_name, g_dir_fd, PENDING_NAME) != 0) {
        error = errno;
        ::unlinkat(g_dir_fd, g_tmp_name, 0);
        report_persist_error(error);
        return;
    }
    ::fsync(g_dir_fd);
}

pid_t current_tid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// True for the one crash that writes the report. Any later crash returns false, after
// waiting (at most five seconds) for a writer on another thread to finish.
bool claim_report() {
    if (!g_report_written.exchange(true)) {
        g_writer_tid.store(current_tid());
        return true;
    }
    if (g_writer_tid.load() == current_tid()) return false;  // crashed while writing
    for (int i = 0; i < 500 && !g_report_done.load(); ++i) {
        timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return false;
}

void write_claimed_report(std::string_view message, std::optional<std::string_view> location) {
    persist_crash(message, location);
    g_report_done.store(true);
}

void record_crash(std::string_view message, std::optional<std::string_view> location) {
    if (!g_installed.load() || !claim_report()) return;
    write_claimed_report(message, location);
}

const char* signal_name(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    }
    return "signal";
}

void on_fatal_signal(int sig, siginfo_t* info, void* ucontext) {
    const int saved_errno = errno;
    if (claim_report()) {
        FixedOut msg(g_message, sizeof g_message);
        msg.append("Fatal signal ");
        msg.append(signal_name(sig));
        if ((sig == SIGSEGV || sig == SIGBUS) && info) {
            msg.append(" at address ");
            detail::append_hex(msg, reinterpret_cast<std::uintptr_t>(info->si_addr));
        }
        write_claimed_report(msg.view(), std::nullopt);
    }
    // Hand the signal on: restore the previous disposition and call or re-raise it.
    int index = 0;
    while (index < SIGNAL_COUNT && FATAL_SIGNALS[index] != sig) ++index;
    if (index == SIGNAL_COUNT) return;
    struct sigaction previous = g_previous_actions[index];
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)
        previous.sa_handler = SIG_DFL;  // an ignored fault would only fault again
    ::sigaction(sig, &previous, nullptr);
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) previous.sa_sigaction(sig, info, ucontext);
    } else if (previous.sa_handler != SIG_DFL) {
        previous.sa_handler(sig);
    } else {
        // Blocked while this handler runs; delivered with the default action on return (a
        // hardware fault would also recur when the faulting instruction runs again).
        ::raise(sig);
    }
    errno = saved_errno;
}

// Reads the message of the exception being handled, if any, into g_message.
std::string_view current_exception_message() {
    if (!abi::__cxa_current_exception_type())
        return "std::terminate called without an active exception";
    try {
        throw;
    } catch (const std::exception& e) {
        return copy_text(g_message, sizeof g_message, e.what());
    } catch (const std::string& s) {
        return copy_text(g_message, sizeof g_message, s);
    } catch (const char* s) {
        return copy_text(g_message, sizeof g_message, s ? s : "");
    } catch (...) {
    }
    return "panic payload was not a string";
}

[[noreturn]] void on_terminate() {
    if (g_installed.load() && claim_report())
        write_claimed_report(current_exception_message(), std::nullopt);
    if (g_previous_terminate) g_previous_terminate();
    std::abort();
}

void prepare_crash_directory() {
    const auto dir = crash_report::crash_dir();
    if (!dir) return;
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
    if (ec) {
        g_dir_errno = ec.value();
        return;
    }
    g_dir_fd = ::open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_dir_fd < 0) g_dir_errno = errno;
}

void read_process_comm() {
    std::memset(g_process_comm, 0, sizeof g_process_comm);
    const int fd = ::open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    const ssize_t n = ::read(fd, g_process_comm, sizeof g_process_comm - 1);
    ::close(fd);
    if (n > 0 && g_process_comm[n - 1] == '\n') g_process_comm[n - 1] = '\0';
}

// Loads the unwinder and its symbol lookup now: their first use may allocate.
void prime_backtrace() {
    void* frames[4];
    const int n = ::backtrace(frames, 4);
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::backtrace_symbols_fd(frames, n, fd);
        ::close(fd);
    }
}

} // namespace

bool is_dev_profile() { return profile::is_dev(); }

std::optional<std::filesystem::path> crash_report::crash_dir() {
    auto config = profile::config_directory();
    if (!config) return std::nullopt;
    return *config / "crash-reports";
}

void crash_report::install_panic_hook() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_pid = ::getpid();
        read_process_comm();
        prepare_crash_directory();
        prime_backtrace();
        // Touch the context buffers once so the crash path's first copy does not fault pages in.
        detail::read_published_context(g_context);

        stack_t stack{};
        stack.ss_sp = g_alt_stack;
        stack.ss_size = sizeof g_alt_stack;
        ::sigaltstack(&stack, nullptr);  // the installing (main) thread's overflow still reports

        struct sigaction action{};
        action.sa_sigaction = on_fatal_signal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < SIGNAL_COUNT; ++i)
            ::sigaction(FATAL_SIGNALS[i], &action, &g_previous_actions[i]);
        g_previous_terminate = std::set_terminate(on_terminate);
        g_installed.store(true);
    });
}

void crash_report::panic(std::string_view message, std::source_location where) {
    std::string location = where.file_name();
    location += ':';
    location += std::to_string(where.line());
    location += ':';
    location += std::to_string(where.column());
    record_crash(message, location);
    const auto thread = g_installed.load() ? current_thread_name() : std::nullopt;
    std::string text = "thread '";
    text += thread ? *thread : std::string_view("<unnamed>");
    text += "' panicked at " + location + ":\n";
    text += message;
    text += '\n';
    print_stderr(text);
    std::abort();
}

namespace {

// The top-level "crashId" string of a JSON report, or none.
std::optional<std::string> read_crash_id(std::string_view json) {
    std::size_t i = 0;
    auto ws = [&] {
        while (i < json.size() && (json[i] == ' ' || json[i] == '\t' || json[i] == '\n' ||
                                   json[i] == '\r'))
            ++i;
    };
    auto string = [&](std::string* out) -> bool {
        if (i >= json.size() || json[i] != '"') return false;
        ++i;
        while (i < json.size() && json[i] != '"') {
            char c = json[i++];
            if (c == '\\') {
                if (i >= json.size()) return false;
                c = json[i++];
                if (c == 'u') {
                    if (i + 4 > json.size()) return false;
                    c = '?';  // crash ids are ASCII; any escaped character makes them differ
                    i += 4;
                } else if (c == 'n') c = '\n';
                else if (c == 't') c = '\t';
                else if (c == 'r') c = '\r';
                else if (c == 'b') c = '\b';
                else if (c == 'f') c = '\f';
            }
            if (out) out->push_back(c);
        }
        if (i >= json.size()) return false;
        ++i;
        return true;
    };
    // Skips one value of any kind; strings are skipped with their escapes.
    auto skip_value = [&]() -> bool {
        if (i >= json.size()) return false;
        if (json[i] == '"') return string(nullptr);
        if (json[i] != '{' && json[i] != '[') {
            while (i < json.size() && json[i] != ',' && json[i] != '}' && json[i] != ']' &&
                   json[i] != ' ' && json[i] != '\n' && json[i] != '\r' && json[i] != '\t')
                ++i;
            return true;
        }
        int depth = 0;
        while (i < json.size()) {
            const char c = json[i];
            if (c == '"') {
                if (!string(nullptr)) return false;
                continue;
            }
            ++i;
            if (c == '{' || c == '[') ++depth;
            else if ((c == '}' || c == ']') && --depth == 0) return true;
        }
        return false;
    };
    ws();
    if (i >= json.size() || json[i] != '{') return std::nullopt;
    ++i;
    for (;;) {
        ws();
        std::string key;
        if (!string(&key)) return std::nullopt;
        ws();
        if (i >= json.size() || json[i] != ':') return std::nullopt;
        ++i;
        ws();
        if (key == "crashId") {
            std::string value;
            if (!string(&value)) return std::nullopt;
            return value;
        }
        if (!skip_value()) return std::nullopt;
        ws();
        if (i >= json.size() || json[i] != ',') return std::nullopt;
        ++i;
    }
}

} // namespace

std::optional<std::filesystem::path> crash_report::pending_report_path() {
    const auto dir = crash_dir();
    if (!dir) return std::nullopt;
    return *dir / PENDING_NAME;
}

std::optional<api::StartupCrashReport> crash_report::load_pending_report() {
    const auto file = pending_report_path();
    if (!file) return std::nullopt;
    const auto drop = [&](std::string_view why) {
        std::cerr << "Failed to parse pending crash report " << file->string() << ": " << why
                  << '\n';
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
    };
    // Only a regular file is read: opening a FIFO left under the name would block the start.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*file, ec)) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    // Read at most one byte past the cap, so a huge file costs no more than a report.
    std::string content(MAX_PENDING_REPORT_BYTES + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (in.bad()) return std::nullopt;
    content.resize(static_cast<std::size_t>(in.gcount()));
    in.close();
    if (content.size() > MAX_PENDING_REPORT_BYTES) {
        drop("the file is larger than " + std::to_string(MAX_PENDING_REPORT_BYTES) + " bytes");
        return std::nullopt;
    }
    if (!utf8::is_valid(content)) return std::nullopt;
    auto report = api::json_read_document<api::StartupCrashReport>(content);
    if (!report) {
        drop(report.error().display());
        return std::nullopt;
    }
    return std::move(*report);
}

Status crash_report::clear_pending_report(std::string_view crash_id) {
    const auto pending = pending_report_path();
    if (!pending) return {};
    const std::filesystem::path& file = *pending;
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};  // nothing pending
    std::ostringstream content;
    content << in.rdbuf();
    in.close();
    const auto id = read_crash_id(content.str());
    if (!id || *id != crash_id) return {};  // a newer crash's report: keep it
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ec) return std::unexpected(storage_error::from_errno(ec.value()));
    return {};
}

} // namespace nubex::crash
