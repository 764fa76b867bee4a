// Quitting over unsaved edits: the main window's close is refused while a page holds them, the
// user is asked, and the program ends only once they are saved or dropped.

#include "app/quit_guard.h"

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "editor/editor.h"
#include "framework/executor.h"
#include "framework/stores.h"
#include "kit/dialog.h"
#include "kit/root.h"
#include "workspace/git_config_page/git_config_page.h"
#include "workspace/git_config_page/git_config_page_widget.h"

namespace nubex::app {
namespace {

namespace git_config_page = workspace::git_config_page;

// A file that cannot be opened reads as an empty string, so callers cannot tell a missing file
// from an empty one.
std::string read(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class QuitGuardTest : public ::testing::Test {
  protected:
    // Also called by hand from a test's loop, so it resets quits_ and rebuilds everything except
    // the members made with the fixture, home_ among them.
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        quits_ = 0;
        page_ = std::make_unique<git_config_page::GitConfigPage>(
            home_.path().toStdString(), [] { return std::optional<std::string>(); });
        // The editor is looked at only after the queued work has run; the tests dereference it
        // without a further check.
        executor_.run_until_idle();
        ASSERT_TRUE(page_->editor());
        window_ = std::make_unique<QMainWindow>();
        root_ = new kit::Root(window_.get());
        root_->set_view(new git_config_page::GitConfigPageWidget(*page_, stores_));
        window_->setCentralWidget(root_);
        window_->resize(900, 600);
        window_->show();
        guard_ = std::make_unique<QuitGuard>(
            *window_, std::vector<QPointer<workspace::Page>>{page_.get()}, [this] { ++quits_; });
    }
    // The order matters: the guard refers to the window and the page, and the window owns the view
    // that refers to the page, so the page goes last of the three.
    void TearDown() override {
        guard_.reset();
        window_.reset();
        page_.reset();
        executor_.run_until_idle();
    }

    // The open question; one closed a moment ago may still wait for its deletion.
    QWidget* dialog() const {
        for (auto* d : root_->findChildren<QWidget*>(QStringLiteral("git-config-unsaved-changes-dialog")))
            if (d->isVisible()) return d;
        return nullptr;
    }
    void click(const char* name) {
        QWidget* d = dialog();
        ASSERT_TRUE(d);
        auto* button = d->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        // Events handled between the two passes may queue more work, so the second pass drains it
        // before a test reads quits_ or the file.
        executor_.run_until_idle();
        QApplication::processEvents();
        executor_.run_until_idle();
    }
    std::string file() const { return read(home_.path() + QStringLiteral("/.gitconfig")); }

    fw::ManualExecutor executor_;
    // Built from executor_ and ahead of the stores and the page, so it must stay declared between
    // them.
    fw::ScopedExecutor scope_{executor_};
    fw::GlobalStores stores_;
    QTemporaryDir home_;
    std::unique_ptr<git_config_page::GitConfigPage> page_;
    std::unique_ptr<QMainWindow> window_;
    // Owned by window_ through Qt's parent link, so it dangles once the window is reset, until
    // SetUp assigns it again.
    kit::Root* root_ = nullptr;
    std::unique_ptr<QuitGuard> guard_;
    int quits_ = 0;
};

TEST_F(QuitGuardTest, WithoutUnsavedEditsTheWindowClosesAtOnce) {
    EXPECT_TRUE(window_->close());
    EXPECT_FALSE(dialog());
}

TEST_F(QuitGuardTest, ClosingOverUnsavedEditsAsksAndQuitsOnlyOnceTheyAreSavedOrDropped) {
    struct Case {
        const char* button;
        int quits;
        std::string on_disk;
    };
    // The saving case must stay last: home_ is shared by all cases, so its "[user]\n" would remain
    // on disk and break a later case that expects an empty file.
    const Case cases[] = {{"dialog-cancel", 0, ""},
                          {"dialog-close", 0, ""},
                          {"git-config-unsaved-discard", 1, ""},
                          {"dialog-confirm", 1, "[user]\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The framework has already called SetUp once, so each case first tears that state down
        // and then starts with a fresh page, window and guard.
        TearDown();
        SetUp();
        page_->editor()->replace_text_in_range(std::nullopt, "[user]\n");

        EXPECT_FALSE(window_->close()) << "the close is refused while asking";
        ASSERT_TRUE(dialog());
        // A second close while the question is open is refused too, and must not stack another
        // dialog on the first.
        EXPECT_FALSE(window_->close());
        EXPECT_EQ(root_->dialog_count(), 1) << "asked once";
        click(c.button);
        EXPECT_EQ(quits_, c.quits);
        EXPECT_EQ(file(), c.on_disk);
        if (c.quits == 0) {
            // Still open with the edits; quitting again asks again.
            EXPECT_TRUE(page_->has_unsaved_edits());
            EXPECT_FALSE(window_->close());
            EXPECT_TRUE(dialog());
        }
    }
}

} // namespace
} // namespace nubex::app
