/*
 * Checks the desktop entry that registers a URL scheme, first as text and then as a file written
 * by register_scheme. Its result is read on two levels: whether the call succeeded at all, and, if
 * so, whether it had to write the entry. The failure cases use a path that cannot become a folder
 * and a small mounted disk that is full or read-only.
 */
#include "app/url_scheme.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/small_disk.h"
#include "core/storage_error.h"

namespace nubex::app::url_scheme {
namespace {

TEST(UrlScheme, TheEntryHandlesTheSchemeWithThisExecutableQuoted) {
    EXPECT_EQ(desktop_entry("nubex", "/opt/my apps/nubex"),
              "[Desktop Entry]\nType=Application\nName=Nubex\n"
              "Exec=\"/opt/my apps/nubex\" %u\nMimeType=x-scheme-handler/nubex;\n"
              "NoDisplay=true\nTerminal=false\n");
    // The path here is /x/a"b$c`d\e%f. The quote, dollar, backtick and backslash each gain a
    // backslash and the percent sign is doubled, while the final %u stays single because it is the
    // field code for the URL.
    const std::string odd = desktop_entry("nubex-dev", "/x/a\"b$c`d\\e%f");
    EXPECT_NE(odd.find("Exec=\"/x/a\\\"b\\$c\\`d\\\\e%%f\" %u\n"), std::string::npos) << odd;
    EXPECT_NE(odd.find("MimeType=x-scheme-handler/nubex-dev;\n"), std::string::npos);
}

TEST(UrlScheme, RegistrationWritesTheEntryIntoTheFolderMadeForIt) {
    QTemporaryDir dir;
    // Neither a nor b exists yet, so registration has to create both levels.
    const std::filesystem::path apps = std::filesystem::path(dir.path().toStdString()) / "a" / "b";
    const auto entry_text = [&] {
        std::ifstream in(apps / desktop_file_name("nubex"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const auto first = register_scheme("nubex", "/usr/bin/nubex", apps);
    ASSERT_TRUE(first);
    // True means the entry was written; false, as in the repeated call below, means the file
    // already matched.
    EXPECT_TRUE(*first);
    EXPECT_EQ(entry_text(), desktop_entry("nubex", "/usr/bin/nubex"));
    EXPECT_EQ(desktop_file_name("nubex-dev"), "nubex-dev-url-handler.desktop");

    // A later start finds the same entry and leaves it; a moved program rewrites it, also over a
    // longer entry that merely begins with the new text.
    const auto again = register_scheme("nubex", "/usr/bin/nubex", apps);
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);
    // The temporary stream closes at the end of the statement, so the extra line is on disk before
    // the next call compares the file.
    std::ofstream(apps / desktop_file_name("nubex"), std::ios::app) << "X-Extra=1\n";
    const auto grown = register_scheme("nubex", "/usr/bin/nubex", apps);
    ASSERT_TRUE(grown);
    EXPECT_TRUE(*grown);
    EXPECT_EQ(entry_text(), desktop_entry("nubex", "/usr/bin/nubex"));
    const auto moved = register_scheme("nubex", "/opt/nubex/nubex", apps);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(*moved);
    EXPECT_EQ(entry_text(), desktop_entry("nubex", "/opt/nubex/nubex"));
}

TEST(UrlScheme, AFolderThatCannotBeMadeIsReportedNotThrown) {
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "plain";
    std::ofstream(file) << "x";
    // A regular file stands where the parent folder should be, so creating apps beneath it fails
    // and the result holds an error.
    EXPECT_FALSE(register_scheme("nubex", "/usr/bin/nubex", file / "apps"));
}

TEST(UrlScheme, AnEntryTheDiskRefusesSaysWhy) {
    NUBEX_IN_OWN_MOUNTS();
    QTemporaryDir dir;
    const auto apps = std::filesystem::path(dir.path().toStdString()) / "apps";
    // Declared after dir so that it is unmounted before the temporary folder is removed.
    const test::SmallDisk disk(apps, 1 << 20);

    const auto entry_text = [&] {
        std::ifstream in(apps / desktop_file_name("nubex"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // Written while there is still room, giving the later failures an old entry to preserve.
    ASSERT_TRUE(register_scheme("nubex", "/usr/bin/nubex", apps));

    // The program moved, and the disk is full: the old entry stays whole.
    disk.fill();
    const auto full = register_scheme("nubex", "/opt/nubex/nubex", apps);
    ASSERT_FALSE(full);
    EXPECT_TRUE(full.error().has_kind(storage_error::DISK_FULL_KIND)) << full.error().chain();
    EXPECT_EQ(entry_text(), desktop_entry("nubex", "/usr/bin/nubex"));
    // Space is freed first so that the next failure can only come from the read-only mount, and
    // because the filler could not be removed after it.
    disk.make_room();
    disk.set_read_only(true);
    const auto read_only = register_scheme("nubex", "/opt/nubex/nubex", apps);
    ASSERT_FALSE(read_only);
    EXPECT_TRUE(read_only.error().has_kind(storage_error::READ_ONLY_KIND))
        << read_only.error().chain();
}

} // namespace
} // namespace nubex::app::url_scheme
