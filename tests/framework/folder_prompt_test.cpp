// The desktop's folder prompt offscreen, driven with real key and mouse events: it lists and
// hands back folders by their bytes, a name that is not UTF-8 included; the keyboard starts in
// its path field, where nothing typed is lost and Return goes to or opens what is typed.

#include "framework/folder_prompt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include "../common/contrast.h"

#include <vector>

namespace nubex::fw {
namespace {

namespace fs = std::filesystem;
using nubex::testing::contrast;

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

// A window of the program with a text field that has the keyboard, and the prompt opened over
// it as the program opens it, answering into `answer`.
struct OverAWindow {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    std::optional<std::optional<std::string>> answer;
    FolderPrompt* prompt = nullptr;

    explicit OverAWindow(const std::string& start) {
        window.resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        prompt = new FolderPrompt(
            "Select a repository", start,
            [this](std::optional<std::string> folder) { answer = std::move(folder); }, &window);
        prompt->open_prompt();
    }
    template <typename T> T* find(const char* name) const {
        return prompt->findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* location() const { return find<QLineEdit>("folder-prompt-location"); }
    // Lets the prompt take the keyboard, as the desktop gives it.
    void activate() {
        QApplication::setActiveWindow(prompt);
        EXPECT_TRUE(QTest::qWaitForWindowActive(prompt));
    }
    // Types `text` as the desktop delivers keys to the window that has its keyboard.
    static void type(QWindow* to, const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(to, c.toLatin1());
    }
};

TEST(FolderPrompt, TheKeyboardStartsInThePathFieldAndTabGoesOnToTheFoldersAndTheButtons) {
    Folder root;
    fs::create_directories(root.path / "a");
    OverAWindow over(root.path.string());
    over.activate();
    EXPECT_EQ(QApplication::focusWidget(), over.location());
    const char* order[] = {"folder-prompt-folders", "folder-prompt-up", "folder-prompt-cancel",
                           "folder-prompt-open", "folder-prompt-location"};
    for (const char* name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), name);
    }
}

// Keys typed right after the prompt was asked for reach the window beneath while the desktop
// has not yet given the prompt the keyboard: they go into the prompt's path field, not into the
// window beneath, and none is lost; Return among them acts in the prompt.
TEST(FolderPrompt, WhatIsTypedBeforeThePromptHasTheKeyboardGoesIntoItsPathField) {
    Folder root;
    fs::create_directories(root.path / "repo" / ".git");
    OverAWindow over("/");
    ASSERT_TRUE(over.window.windowHandle());
    const QString path = QString::fromStdString((root.path / "repo").string());
    OverAWindow::type(over.window.windowHandle(), path);
    EXPECT_EQ(over.location()->text(), path);
    EXPECT_EQ(over.field->text(), QString());
    QTest::keyClick(over.window.windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(over.answer.has_value());
    EXPECT_EQ(*over.answer, (root.path / "repo").string());
    EXPECT_EQ(over.field->text(), QString());
}

// While the prompt asks, the window beneath takes no click and the desktop does not close it, as
// under a modal dialog.
TEST(FolderPrompt, TheWindowBeneathTakesNoClickAndStaysWhileThePromptAsks) {
    OverAWindow over("/");
    over.activate();
    auto* other = new QLineEdit(&over.window);
    other->show();
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_FALSE(other->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), over.location());
    // The desktop's close, as the window system delivers it.
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    qApp->notify(&over.window, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_FALSE(over.answer.has_value());
}

// Return in the path field goes to the folder typed, opens it when it is a repository's work
// tree (a ".git" folder or file in it), and with nothing typed opens the folder shown, as Open
// does; Return on a row does the same for the row's folder.
TEST(FolderPrompt, ReturnOpensARepositoryEntersAnotherFolderAndWithNothingTypedOpensTheOneShown) {
    Folder root;
    fs::create_directories(root.path / "repo" / ".git");
    fs::create_directories(root.path / "linked");
    std::ofstream((root.path / "linked" / ".git").string()) << "gitdir: /elsewhere\n";
    fs::create_directories(root.path / "plain" / "inner");
    struct Case {
        const char* name;
        std::vector<std::string> typed; // each followed by Return; "" is Return alone
        std::optional<std::string> answer;
        std::string shown;
    };
    const std::string at = root.path.string();
    const Case cases[] = {
        {"a repository", {"repo"}, at + "/repo", at},
        {"a linked work tree, by its whole path", {at + "/linked"}, at + "/linked", at},
        {"a folder, then Return again", {"plain", ""}, at + "/plain", at + "/plain"},
        {"a folder inside another", {"plain/inner"}, std::nullopt, at + "/plain/inner"},
        {"a folder that is not there", {"missing"}, std::nullopt, at},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OverAWindow over(at);
        over.activate();
        for (const std::string& typed : c.typed) {
            QTest::keyClicks(over.location(), QString::fromStdString(typed));
            QTest::keyClick(over.location(), Qt::Key_Return);
        }
        if (c.answer) {
            ASSERT_TRUE(over.answer.has_value());
            EXPECT_EQ(*over.answer, c.answer);
            continue;
        }
        EXPECT_FALSE(over.answer.has_value());
        EXPECT_EQ(over.prompt->folder(), c.shown);
        EXPECT_EQ(over.find<QLabel>("folder-prompt-problem")->isVisible(), c.shown == at);
    }

    // A row: a repository opens, another folder is entered.
    for (const auto& [row, answer] : {std::pair{1, std::optional<std::string>{}},
                                      std::pair{2, std::optional<std::string>{at + "/repo"}}}) {
        SCOPED_TRACE(row);
        OverAWindow over(at);
        over.activate();
        auto* list = over.find<QListWidget>("folder-prompt-folders");
        ASSERT_EQ(listed(*over.prompt),
                  (QStringList{QStringLiteral("linked"), QStringLiteral("plain"), QStringLiteral("repo")}));
        list->setFocus();
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Return);
        if (answer) {
            ASSERT_TRUE(over.answer.has_value());
            EXPECT_EQ(*over.answer, answer);
        } else {
            EXPECT_FALSE(over.answer.has_value());
            EXPECT_EQ(over.prompt->folder(), at + "/plain");
        }
    }
}

// A path being typed is completed with the folders of the folder it names so far; the one
// picked with the arrow keys and Return is taken.
TEST(FolderPrompt, APathBeingTypedIsCompletedFromTheFoldersItNames) {
    Folder root;
    fs::create_directories(root.path / "projects" / "nubex" / ".git");
    fs::create_directories(root.path / "projects" / "notes");
    fs::create_directories(root.path / "projects" / "other");
    fs::create_directories(root.path / "projects" / ".hidden");
    OverAWindow over("/");
    over.activate();
    const QString projects = QString::fromStdString((root.path / "projects").string());
    QTest::keyClicks(over.location(), projects + QStringLiteral("/n"));
    auto* completer = over.location()->completer();
    ASSERT_NE(completer, nullptr);
    QStringList offered;
    for (int i = 0; completer->setCurrentRow(i); ++i)
        offered << completer->currentCompletion();
    EXPECT_EQ(offered, (QStringList{projects + QStringLiteral("/notes"), projects + QStringLiteral("/nubex")}));
    ASSERT_TRUE(completer->popup()->isVisible());
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(over.answer.has_value());
    EXPECT_EQ(over.location()->text(), QString());
    EXPECT_EQ(over.prompt->folder(), (root.path / "projects" / "notes").string());

    // Relative to the folder shown, hidden folders once the name starts with ".".
    QTest::keyClicks(over.location(), QStringLiteral("../."));
    offered.clear();
    for (int i = 0; completer->setCurrentRow(i); ++i)
        offered << completer->currentCompletion();
    EXPECT_EQ(offered, QStringList{QStringLiteral("../.hidden")});
}


// The field, the list or the button that has the keyboard shows it at a glance, on a light and
// on a dark palette: the pixels that differ from the unfocused control by a contrast of 3:1 at
// least make a line of 2 px all round it.
TEST(FolderPrompt, TheKeyboardsPlaceIsSeenOnALightAndADarkPalette) {
    const QPalette before = QApplication::palette();
    struct Colours {
        const char* name;
        QColor window, text, button, mid;
    };
    const Colours themes[] = {{"light", Qt::white, QColor(9, 9, 11), QColor(244, 244, 245), QColor(228, 228, 231)},
                              {"dark", QColor(9, 9, 11), QColor(250, 250, 250), QColor(39, 39, 42), QColor(39, 39, 42)}};
    Folder root;
    fs::create_directories(root.path / "a");
    for (const auto& theme : themes) {
        QPalette palette;
        for (const auto role : {QPalette::Window, QPalette::Base})
            palette.setColor(role, theme.window);
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, theme.text);
        palette.setColor(QPalette::Button, theme.button);
        palette.setColor(QPalette::Mid, theme.mid);
        QApplication::setPalette(palette);
        OverAWindow over(root.path.string());
        over.activate();
        for (const char* name : {"folder-prompt-location", "folder-prompt-folders", "folder-prompt-open"}) {
            SCOPED_TRACE(std::string(theme.name) + " " + name);
            auto* control = over.find<QWidget>(name);
            ASSERT_NE(control, nullptr);
            over.find<QWidget>("folder-prompt-cancel")->setFocus(Qt::TabFocusReason);
            const QImage plain = control->grab().toImage();
            control->setFocus(Qt::TabFocusReason);
            const QImage focused = control->grab().toImage();
            ASSERT_EQ(plain.size(), focused.size());
            int marked = 0;
            for (int y = 0; y < plain.height(); ++y)
                for (int x = 0; x < plain.width(); ++x)
                    if (contrast(focused.pixelColor(x, y), plain.pixelColor(x, y)) >= 3.0) ++marked;
            EXPECT_GE(marked, 2 * 2 * (plain.width() + plain.height() - 16));
        }
    }
    QApplication::setPalette(before);
}

} // namespace
} // namespace nubex::fw
