#pragma once

// A main window for page tests: the workspace root view inside the kit's root, the key
// dispatcher over the test's keymap, the manual executor, a fake backend behind the
// workspace's client, and a fresh configuration folder.

#include <memory>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTest>

#include "config_test_support.h"
#include "editor/core/document.h"
#include "framework/dispatch.h"
#include "framework/executor.h"
#include "framework/fake_platform.h"
#include "framework/keymap.h"
#include "framework/stores.h"
#include "kit/notification.h"
#include "kit/root.h"
#include "kit/theme.h"
#include "support/fake_backend.h"
#include "ui/github_url.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/root/workspace_view.h"
#include "workspace/root/workspace_view_widget.h"
#include "workspace/services/page_commands.h"

namespace nubex::workspace::testing {

class WorkspaceWindow : public config::testing::ConfigFolder {
  protected:
    void SetUp() override {
        ConfigFolder::SetUp();
        executor_scope_ = std::make_unique<fw::ScopedExecutor>(executor_);
        api::ApiClientOptions options;
        options.base_url = backend_.base_url();
        options.timeout = std::chrono::milliseconds(5000);
        view_ = std::make_unique<WorkspaceView>(stores_, keymap_, api::ApiClient(options),
                                                platform_);
        root_ = new kit::Root;
        root_->setObjectName(QStringLiteral("app-root"));
        widget_ = new WorkspaceViewWidget(*view_);
        root_->set_view(widget_);
        root_->resize(1200, 800);
        auto* dispatcher = new fw::KeyDispatcher(keymap_, root_);
        dispatcher->install();
        root_->show();
        QApplication::setActiveWindow(root_);
        (void)QTest::qWaitForWindowActive(root_);
        auth_state::set_auth_state(stores_, auth_state::Unauthenticated{});
        settle();
    }
    void TearDown() override {
        delete root_;
        view_.reset();
        executor_scope_.reset();
        // The theme and the editor's flag are process-wide.
        kit::theme().set_mode(kit::ThemeMode::Light);
        kit::theme().set_font_size(kit::Theme::DEFAULT_FONT_SIZE);
        editor::set_indent_rainbow(false);
        ConfigFolder::TearDown();
    }

    // Runs queued updates, blocking jobs (the fake backend answers them) and redraws.
    void settle() {
        executor_.run_until_idle();
        QCoreApplication::processEvents();
        executor_.run_until_idle();
    }
    void go_to(std::string_view path) {
        navigation::navigate(stores_, path);
        settle();
    }
    template <typename T = QWidget> T* find(const QString& id) const {
        return root_->findChild<T*>(id);
    }
    QWidget* page_widget(WorkspaceView::PageIndex index) const {
        return widget_->page_widget(index);
    }
    github_pr_page::GithubPrDetailsPage& pr_page() const {
        return static_cast<github_pr_page::GithubPrDetailsPage&>(view_->page(WorkspaceView::GithubPr));
    }
    // Pull request 42 of acme/web on `tab`, opened as a link to it opens it.
    void show_pull_request(github_pr_page::GithubPrTab tab) {
        if (!navigation::current_location(stores_).starts_with("/github/acme/web/pull/42")) {
            GithubPrDetailsPageHandle::open_pull_request(
                stores_, ui::GithubPrTarget{"acme", "web", 42, false, std::nullopt});
            settle();
        }
        if (pr_page().active_tab() != tab) pr_page().set_active_tab(tab);
        settle();
    }
    // Issue 5 of acme/web, opened by `author`, with the comments `comments` (a JSON array).
    void serve_issue_5(const std::string& author = "mona", const std::string& comments = "[]") {
        backend_.on("GET", "/github/repos/acme/web/issues/5",
                    {200, R"({"issue":{"id":9005,"node_id":"I_5","number":5,"title":"Issue 5",)"
                          R"("body":"The body","state":"open","created_at":"2026-01-01T00:00:00Z",)"
                          R"("updated_at":"2026-01-02T00:00:00Z","labels":[],"comments":)" +
                              comments + R"(,"user":{"login":")" + author +
                              R"("},"repository":{"owner":"acme","repo":"web"},"reactions":[]}})"});
    }
    // Signs bob in.
    void sign_in_as_bob() {
        api::User bob;
        bob.github_login = "bob";
        auth_state::set_auth_state(stores_, auth_state::Authenticated{bob});
    }
    // A key press as the user types it, to the focused widget.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : root_, key, modifiers);
        settle();
    }
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
        settle();
    }
    // The messages of the notifications shown, in the list's order, but for the one with the
    // id `except`; as written, without the breaks the card allows in long words.
    QStringList notification_messages(const QString& except = {}) const {
        QStringList out;
        for (const auto& id : root_->notifications().ids()) {
            if (id == except) continue;
            out << root_->notifications()
                       .find(id)
                       ->findChild<QLabel*>("notification-message")
                       ->text()
                       .remove(QChar(0x200B));
        }
        return out;
    }

    test::FakeBackend backend_;
    fw::ManualExecutor executor_;
    std::unique_ptr<fw::ScopedExecutor> executor_scope_;
    fw::GlobalStores stores_;
    fw::Keymap keymap_;
    fw::FakePlatformServices platform_;
    std::unique_ptr<WorkspaceView> view_;
    kit::Root* root_ = nullptr;
    WorkspaceViewWidget* widget_ = nullptr;
};

} // namespace nubex::workspace::testing
