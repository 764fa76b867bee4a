#pragma once

// A disk that refuses writes, for tests of what the program does when it cannot save: a small
// tmpfs filled to the last byte, or remounted read-only. Root ignores file modes, so a test
// makes its folder refuse writes this way instead. Mounting needs a mount namespace of the
// test's own: `run_in_private_mounts` runs the current test again in a child process with a
// user and mount namespace of its own, where nothing it mounts is seen outside.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace nubex::test {

enum class PrivateMounts {
    Inside,     // this is the child: the test goes on here
    Passed,     // the child ran the test, and it passed (or was skipped there)
    Failed,     // the child ran the test, and it failed; its output is above this one's
    NotAllowed, // this system refuses the namespaces
};

// Call first in the test's SetUp. Only `Inside` goes on with the test.
inline PrivateMounts run_in_private_mounts() {
    constexpr const char* MARK = "NUBEX_PRIVATE_MOUNTS";
    if (const char* inside = std::getenv(MARK); inside && std::string(inside) == "1")
        return PrivateMounts::Inside;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    char exe[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return PrivateMounts::NotAllowed;
    // Everything the child needs is made before the fork: after it, in a process with threads,
    // the child may only make system calls until it runs the program again.
    std::vector<std::string> args = {exe, std::string("--gtest_filter=") + test->test_suite_name() +
                                              "." + test->name()};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(MARK) + "=1");
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string uid_map = "0 " + std::to_string(::getuid()) + " 1";
    const std::string gid_map = "0 " + std::to_string(::getgid()) + " 1";

    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) return PrivateMounts::NotAllowed;
    if (child == 0) {
        const auto write_file = [](const char* path, const std::string& text) {
            const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            if (fd < 0) return false;
            const bool ok =
                ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::close(fd);
            return ok;
        };
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
        if (!write_file("/proc/self/setgroups", "deny") ||
            !write_file("/proc/self/uid_map", uid_map) ||
            !write_file("/proc/self/gid_map", gid_map))
            ::_exit(77);
        // What the test mounts stays in its namespace.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
        ::execve(exe, argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return PrivateMounts::Passed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return PrivateMounts::NotAllowed;
    return PrivateMounts::Failed;
}

// A tmpfs of `bytes` mounted over `folder` (made when missing) for its lifetime, inside private
// mounts. What the folder held is hidden while it is mounted.
class SmallDisk {
  public:
    explicit SmallDisk(std::filesystem::path folder, std::size_t bytes = 1 << 20)
        : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        mounted_ =
            ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }

    // Writes one file until not a byte is left.
    void fill() {
        const int fd = ::open((folder_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        std::vector<char> block(64 * 1024, 'x');
        for (std::size_t size = block.size(); size > 0; size /= 2) {
            while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
            }
        }
        ::close(fd);
    }
    void make_room() { std::filesystem::remove(folder_ / ".filler"); }

    void set_read_only(bool read_only) {
        const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (read_only ? MS_RDONLY : 0);
        ASSERT_EQ(::mount(nullptr, folder_.c_str(), nullptr, flags, nullptr), 0)
            << std::strerror(errno);
    }

  private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

} // namespace nubex::test
