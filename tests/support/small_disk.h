#pragma once
// Tests on a file system of their own: a small tmpfs filled to its last byte, or remounted
// read-only. Mounting one needs a user and mount namespace of the test's own, which a process
// with threads cannot enter, so the test runs again alone in a child process that entered them.

#include <cstddef>
#include <filesystem>
#include <string>

namespace nubex::test {

namespace fs = std::filesystem;

enum class OwnMounts {
    Here,      // this process has a mount namespace of its own: the test goes on
    Elsewhere, // the test ran in a child and its result was reported here: return
    Refused,   // the system refuses user namespaces: skip
};

// In the test program: runs the current test again in a child process that has a user and mount
// namespace of its own, makes the child's failures this test's, and says `Elsewhere`. In that
// child: says `Here`.
OwnMounts own_mounts();

// A tmpfs of `bytes`, mounted for as long as it lives (only in a process where `own_mounts()`
// said `Here`): on a new folder, or over `folder` (made when missing), whose files it hides
// while it is mounted and which stays when it goes.
class SmallDisk {
  public:
    explicit SmallDisk(std::size_t bytes = 4u << 20);
    SmallDisk(fs::path folder, std::size_t bytes);
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk();

    const fs::path& path() const { return path_; }
    // Writes a file on the disk until not one more byte fits.
    void fill() const;
    // Removes what fill() wrote.
    void make_room() const;
    // Mounts the disk read-only, or writable again.
    void set_read_only(bool read_only) const;
    void make_read_only() const { set_read_only(true); }

  private:
    fs::path path_;
    bool own_folder_ = true;
};

} // namespace nubex::test

// The start of a test that runs on a SmallDisk: it goes on only in the child that may mount one.
#define NUBEX_IN_OWN_MOUNTS()                                                                      \
    switch (::nubex::test::own_mounts()) {                                                 \
    case ::nubex::test::OwnMounts::Here:                                                   \
        break;                                                                                     \
    case ::nubex::test::OwnMounts::Elsewhere:                                              \
        return;                                                                                    \
    case ::nubex::test::OwnMounts::Refused:                                                \
        GTEST_SKIP() << "this system refuses user and mount namespaces, which the test needs to "  \
                        "mount a small file system";                                               \
    }
