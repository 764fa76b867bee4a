#include "app/url_scheme.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nubex::app::url_scheme {
namespace {

TEST(UrlScheme, TheEntryHandlesTheSchemeWithThisExecutableQuoted) {
    EXPECT_EQ(desktop_entry("nubex", "/opt/my apps/nubex"),
              "[Desktop Entry]\nType=Application\nName=Nubex\n"
              "Exec=\"/opt/my apps/nubex\" %u\nMimeType=x-scheme-handler/nubex;\n"
              "NoDisplay=true\nTerminal=false\n");
    const std::string odd = desktop_entry("nubex-dev", "/x/a\"b$c`d\\e%f");
    EXPECT_NE(odd.find("Exec=\"/x/a\\\"b\\$c\\`d\\\\e%%f\" %u\n"), std::string::npos) << odd;
    EXPECT_NE(odd.find("MimeType=x-scheme-handler/nubex-dev;\n"), std::string::npos);
}

TEST(UrlScheme, RegistrationWritesTheEntryIntoTheFolderMadeForIt) {
    QTemporaryDir dir;
    const std::filesystem::path apps = std::filesystem::path(dir.path().toStdString()) / "a" / "b";
    ASSERT_TRUE(register_scheme("nubex", "/usr/bin/nubex", apps));
    std::ifstream in(apps / desktop_file_name("nubex"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), desktop_entry("nubex", "/usr/bin/nubex"));
    EXPECT_EQ(desktop_file_name("nubex-dev"), "nubex-dev-url-handler.desktop");
}

TEST(UrlScheme, AFolderThatCannotBeMadeIsReportedNotThrown) {
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "plain";
    std::ofstream(file) << "x";
    EXPECT_FALSE(register_scheme("nubex", "/usr/bin/nubex", file / "apps"));
}

} // namespace
} // namespace nubex::app::url_scheme
