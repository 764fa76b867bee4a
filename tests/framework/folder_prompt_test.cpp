// The desktop's folder prompt offscreen, driven with real key and mouse events: it lists and
// hands back folders by their bytes, a name that is not UTF-8 included.

#include "framework/folder_prompt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace nubex::fw {
namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path;
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "nubex folder prompt XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

QStringList listed(const FolderPrompt& prompt) {
    QStringList names;
    const auto* list = prompt.findChild<QListWidget*>(QStringLiteral("folder-prompt-folders"));
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

TEST(FolderPrompt, ListsAndHandsBackAFolderWhoseNameIsNotUtf8ByItsBytes) {
    Folder root;
    const std::string odd = "caf\xe9 repo"; // Latin-1: not UTF-8
    fs::create_directories(root.path / odd / "inner");
    fs::create_directories(root.path / "Plain");
    fs::create_directories(root.path / ".hidden");
    std::ofstream((root.path / "a file").string()).put('x');

    std::optional<std::optional<std::string>> answer;
    FolderPrompt prompt("Select a repository", root.path.string(),
                        [&](std::optional<std::string> folder) { answer = std::move(folder); });
    prompt.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Select a repository"));
    // Its folders only, hidden ones left out; the odd name shows its byte as an escape.
    EXPECT_EQ(listed(prompt),
              (QStringList{QStringLiteral("caf\\xE9 repo"), QStringLiteral("Plain")}));

    // Enter goes into the selected folder, Up back out of it.
    auto* list = prompt.findChild<QListWidget*>(QStringLiteral("folder-prompt-folders"));
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(prompt.folder(), (root.path / odd).string());
    EXPECT_EQ(listed(prompt), QStringList{QStringLiteral("inner")});
    QTest::mouseClick(prompt.findChild<QPushButton*>(QStringLiteral("folder-prompt-up")),
                      Qt::LeftButton);
    EXPECT_EQ(prompt.folder(), root.path.string());

    // Open takes the selected folder, exactly.
    list->setCurrentRow(0);
    QTest::mouseClick(prompt.findChild<QPushButton*>(QStringLiteral("folder-prompt-open")),
                      Qt::LeftButton);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, (root.path / odd).string());
    EXPECT_FALSE(prompt.isVisible());
}

TEST(FolderPrompt, ATypedPathGoesThereAndCancelAnswersNothing) {
    Folder root;
    fs::create_directories(root.path / "deep" / "er");
    std::optional<std::optional<std::string>> answer;
    FolderPrompt prompt("Select a repository", "/",
                        [&](std::optional<std::string> folder) { answer = std::move(folder); });
    prompt.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
    auto* location = prompt.findChild<QLineEdit*>(QStringLiteral("folder-prompt-location"));
    QTest::keyClicks(location, QString::fromStdString((root.path / "deep").string()));
    QTest::keyClick(location, Qt::Key_Return);
    EXPECT_EQ(prompt.folder(), (root.path / "deep").string());
    // A folder that is not there says so and stays where it was.
    QTest::keyClicks(location, QStringLiteral("/no/such/folder"));
    QTest::keyClick(location, Qt::Key_Return);
    EXPECT_EQ(prompt.folder(), (root.path / "deep").string());
    EXPECT_TRUE(prompt.findChild<QLabel*>(QStringLiteral("folder-prompt-problem"))->isVisible());
    // Cancel answers nothing.
    QTest::mouseClick(prompt.findChild<QPushButton*>(QStringLiteral("folder-prompt-cancel")),
                      Qt::LeftButton);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
}

} // namespace
} // namespace nubex::fw
