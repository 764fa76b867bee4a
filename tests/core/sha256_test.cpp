#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/sha256.h"

extern char** environ;

namespace nubex {
namespace {

// The digest the coreutils `sha256sum` prints for the file at `path`.
std::string sha256sum_of(const std::filesystem::path& path) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = "sha256sum";
    std::string file = path.string();
    char* argv[] = {program.data(), file.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "sha256sum", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    if (rc != 0) return {};
    int status = 0;
    waitpid(pid, &status, 0);
    return text.substr(0, text.find(' '));
}

TEST(Sha256, MatchesTheSha256sumCommandAcrossBlockBoundariesAndPieceSizes) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("nubex-sha256-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (std::size_t len : {0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4096,
                            100003, 1 << 20}) {
        SCOPED_TRACE(len);
        std::string data(len, '\0');
        std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(len);
        for (auto& c : data) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        std::ofstream(dir / "in", std::ios::binary) << data;
        const std::string expected = sha256sum_of(dir / "in");
        ASSERT_EQ(expected.size(), 64u);
        EXPECT_EQ(sha256_hex(data), expected);
        // The portable code and the processor's instructions, fed in uneven pieces.
        for (bool extensions : {true, false}) {
            for (std::size_t piece : {1, 7, 64, 77, 4096}) {
                Sha256 hasher(extensions);
                for (std::size_t at = 0; at < len; at += piece)
                    hasher.update(std::string_view(data).substr(at, piece));
                EXPECT_EQ(to_hex(hasher.finalize()), expected) << extensions << " " << piece;
            }
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(Sha256, FinalizingLeavesTheHasherReadyForMore) {
    Sha256 hasher;
    hasher.update("ab");
    EXPECT_EQ(to_hex(hasher.finalize()), sha256_hex("ab"));
    hasher.update("c");
    EXPECT_EQ(to_hex(hasher.finalize()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
} // namespace nubex
