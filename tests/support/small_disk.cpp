/*
 * Runs a test again in a forked child that is root in its own user and mount namespaces, and gives
 * it a tmpfs there to fill or remount. The parent reads the child's output to its end, takes the
 * exit status and turns a failure into one of its own. In the child an environment variable makes
 * own_mounts() return at once, so the test body goes on and may build a SmallDisk, which mounts
 * when constructed and detaches when destroyed.
 */
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nubex::test {

namespace {

// Set to 1 for the child; without it the child would fork again when it reaches own_mounts().
constexpr const char* CHILD_ENV = "NUBEX_TEST_IN_OWN_MOUNTS";
// The child's exit status when the system refuses it the namespaces.
constexpr int REFUSED_STATUS = 77;

// The text goes out in one write, because the kernel accepts an id map in a single write; a short
// write counts as failure.
bool write_proc_file(const char* path, std::string_view text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// In the forked child: enters a user namespace where it is root (so it may mount) and a mount
// namespace whose mounts nobody else sees.
bool enter_namespaces(const std::string& uid_map, const std::string& gid_map) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // Without privilege in the outer namespace the kernel takes a gid map only after setgroups is
    // denied, so this comes first.
    write_proc_file("/proc/self/setgroups", "deny");
    if (!write_proc_file("/proc/self/uid_map", uid_map)) return false;
    if (!write_proc_file("/proc/self/gid_map", gid_map)) return false;
    // Recursive and private: mounts copied from the outer namespace may be shared, and mount
    // events would pass between the two.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

} // namespace

OwnMounts own_mounts() {
    if (const char* in_child = std::getenv(CHILD_ENV); in_child && std::string(in_child) == "1")
        return OwnMounts::Here;
    // This is null outside a running test, so the call belongs in a test's body.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // Everything the child needs is made before the fork (the parent may have threads, so the
    // child allocates nothing): it only enters the namespaces and runs the test program again.
    const std::string uid_map = "0 " + std::to_string(::getuid()) + " 1";
    // For gid 1000 this gives "0 1000 1": id 0 inside is 1000 outside, for a range of one id.
    const std::string gid_map = "0 " + std::to_string(::getgid()) + " 1";
    // The child writes no report of its own and runs its one test whole.
    std::vector<std::string> env_text = {std::string(CHILD_ENV) + "=1"};
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("GTEST_OUTPUT=") || entry.starts_with("GTEST_SHARD_INDEX=") ||
            entry.starts_with("GTEST_TOTAL_SHARDS=") || entry.starts_with(CHILD_ENV))
            continue;
        env_text.emplace_back(entry);
    }
    // These pointers reach into env_text, which must not change or go away before execve.
    std::vector<char*> env;
    for (auto& entry : env_text)
        env.push_back(entry.data());
    env.push_back(nullptr);
    std::array<int, 2> out{};
    if (::pipe2(out.data(), O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return OwnMounts::Elsewhere;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return OwnMounts::Elsewhere;
    }
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        if (!enter_namespaces(uid_map, gid_map)) ::_exit(REFUSED_STATUS);
        char* const argv[] = {const_cast<char*>("/proc/self/exe"),
                              const_cast<char*>(filter.c_str()), nullptr};
        ::execve("/proc/self/exe", argv, env.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string said;
    std::array<char, 4096> buf{};
    // Reads before waiting: a child that filled the pipe would block, and waitpid would not
    // return.
    for (;;) {
        const ssize_t n = ::read(out[0], buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        said.append(buf.data(), static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == REFUSED_STATUS) return OwnMounts::Refused;
    // Exit status 0 is not enough, since a filter that matches no test can also end with 0; the
    // output must show that one test ran.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the test failed in its own mount namespace:\n" << said;
    else if (said.find("[==========] 1 test from") == std::string::npos)
        ADD_FAILURE() << "the test did not run in its own mount namespace:\n" << said;
    return OwnMounts::Elsewhere;
}

namespace {

void mount_tmpfs(const fs::path& folder, std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        throw std::runtime_error(std::string("mount tmpfs: ") + std::strerror(errno));
}

} // namespace

SmallDisk::SmallDisk(std::size_t bytes) {
    std::string tmpl = (fs::temp_directory_path() / "nubex small disk XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    mount_tmpfs(path_, bytes);
}

SmallDisk::SmallDisk(fs::path folder, std::size_t bytes) : path_(std::move(folder)), own_folder_(false) {
    fs::create_directories(path_);
    mount_tmpfs(path_, bytes);
}

// Detaching works even while files on the disk are open, and has to come before rmdir, which
// cannot remove a mount point.
SmallDisk::~SmallDisk() {
    ::umount2(path_.c_str(), MNT_DETACH);
    if (own_folder_) ::rmdir(path_.c_str());
}

void SmallDisk::fill() const {
    const std::string filler = (path_ / "filler").string();
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error(std::string("open filler: ") + std::strerror(errno));
    // Large blocks while they fit, then single bytes until the last page is used up.
    const std::vector<char> block(64 * 1024, 'x');
    // Sizes go 65536, 4096, 256, 16, 1; a short or failed write moves on to the next.
    for (std::size_t size = block.size(); size > 0; size /= 16) {
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    while (::write(fd, block.data(), 1) == 1) {
    }
    ::close(fd);
}

void SmallDisk::make_room() const { fs::remove(path_ / "filler"); }

void SmallDisk::set_read_only(bool read_only) const {
    // A remount sets the flags anew, so nosuid and nodev are given again. The kernel refuses
    // read-only while a file on the disk is open for writing.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (read_only ? MS_RDONLY : 0);
    if (::mount(nullptr, path_.c_str(), nullptr, flags, nullptr) != 0)
        throw std::runtime_error(std::string("remount: ") + std::strerror(errno));
}

} // namespace nubex::test
