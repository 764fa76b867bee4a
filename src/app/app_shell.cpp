#include "app/app_shell.h"

#include <variant>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QMenuBar>
#include <QRect>
#include <QScreen>

#include "app/app_menus.h"
#include "app/deeplink_handler.h"
#include "app/pending_sign_in.h"
#include "app/quit_guard.h"
#include "crash/sentry_context.h"
#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/executor.h"
#include "framework/keymap.h"
#include "framework/platform.h"
#include "framework/stores.h"
#include "kit/root.h"
#include "workspace/crash_report/crash_prompt.h"
#include "workspace/git_page/git_page.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/shortcuts/shortcuts.h"
#include "workspace/updates/update_flow.h"
#include "workspace/root/workspace_view.h"
#include "workspace/root/workspace_view_widget.h"

namespace nubex::app {

namespace auth_state = workspace::auth_state;

AppShell::AppShell(fw::GlobalStores& stores, fw::Keymap& keymap, api::ApiClient client,
                   fw::PlatformServices& platform, std::shared_ptr<main::DeepLinkQueue> queue,
                   bool is_dev, QObject* parent)
    : QObject(parent), stores_(stores), pending_sign_in_(std::make_unique<PendingSignIn>()) {
    // The first generation of bindings; the workspace registers them again with the user's
    // overrides once its stores exist.
    workspace::shortcuts::register_key_bindings(stores, keymap);

    // Every reply's status reaches the crash-report context: a 401 as an expected error, any
    // other failure status as an unexpected one. The sink is shared by every copy of the client.
    client.set_http_status_sink([](const api::HttpStatusReport& report) {
        crash::JsonMap data{{"method", report.method}, {"route", report.route},
                            {"status", static_cast<std::uint64_t>(report.status)}};
        if (report.expected) {
            crash::crash_context::report_expected_error(report.operation, report.error_text, std::move(data));
        } else {
            crash::crash_context::report_unexpected_error(report.operation, Error(report.error_text), std::move(data));
        }
    });

    window_ = std::make_unique<QMainWindow>();
    window_->setObjectName(QStringLiteral("main-window"));
    window_->setWindowTitle(QStringLiteral("Nubex"));

    workspace_ =
        std::make_unique<workspace::WorkspaceView>(stores, keymap, std::move(client), platform);
    root_ = new kit::Root(window_.get());
    root_->setObjectName(QStringLiteral("app-root"));
    auto* view = new workspace::WorkspaceViewWidget(*workspace_);
    root_->set_view(view);
    window_->setCentralWidget(root_);
    view->setFocus();
    // The menus show the keystrokes of the workspace's bindings; a recorded or reset shortcut
    // registers the bindings again, and the menus follow.
    const auto install_menus = [this, keys = &keymap] {
        window_->setMenuBar(build_menu_bar(window_.get(), *keys, window_.get()));
    };
    install_menus();
    connect(workspace_.get(), &workspace::WorkspaceView::bindings_changed, this, install_menus);

    key_dispatcher_ = std::make_unique<fw::KeyDispatcher>(keymap);
    key_dispatcher_->install();

    // Quitting closes the window first: the guard refuses that while a page holds unsaved
    // edits, asks about them and quits itself once they are saved or dropped.
    // Every page is asked: one without typed or unsaved text lets the program go at once.
    std::vector<QPointer<workspace::Page>> pages;
    for (std::size_t i = 0; i < workspace::WorkspaceView::PAGE_COUNT; ++i)
        pages.emplace_back(&workspace_->page(static_cast<workspace::WorkspaceView::PageIndex>(i)));
    quit_guard_ = new QuitGuard(*window_, std::move(pages), [] { QCoreApplication::quit(); }, this);
    const auto quit = [window = QPointer<QMainWindow>(window_.get())] {
        if (!window || window->close()) QCoreApplication::quit();
    };
    // The window is the top of every focus path in it, so any dispatch of Quit ends here.
    fw::on_action<editor::Quit>(window_.get(), quit);

    // A sign-in the Git page starts is pending, so the browser's callback is accepted.
    auto& git_page = static_cast<workspace::git_page::GitPage&>(
        workspace_->page(workspace::WorkspaceView::Git));
    connect(&git_page, &workspace::git_page::GitPage::sign_in_started, pending_sign_in_.get(),
            &PendingSignIn::start);

    deeplinks_ = std::make_unique<main::DeeplinkHandler>(
        std::move(queue), std::string(main::deeplink_scheme(is_dev)), stores, *pending_sign_in_);
    deeplinks_->set_window(window_.get());

    // A package handed to the installer ends the program, so the installer can replace it.
    connect(&workspace_->updates(), &workspace::app_update::UpdateFlow::quit_requested, this,
            quit);

    // A callback link the pending sign-in accepted goes to the Git page, which holds the session.
    connect(pending_sign_in_.get(), &PendingSignIn::code_received, this,
            [this](const std::string& code) { workspace::GitPageHandle::handle_auth_callback(stores_, code); });
}

AppShell::~AppShell() = default;

QRect centred_window_frame(QSize preferred, const QRect& available) {
    QRect frame(QPoint(0, 0), preferred.boundedTo(available.size()));
    frame.moveCenter(available.center());
    return frame;
}

void AppShell::show(std::optional<api::StartupCrashReport> pending_report) {
    window_->resize(1200, 800);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect frame = centred_window_frame(window_->size(), screen->availableGeometry());
        window_->resize(frame.size());
        window_->move(frame.topLeft());
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    deeplinks_->start();
    workspace_->updates().start();
    // The prompt comes once the window is set up, never in the middle of showing it.
    if (pending_report) {
        fw::executor().post(root_, [this, report = std::move(*pending_report)] {
            workspace::crash_report::show_pending_report(*root_, stores_, report);
        });
    }
}

} // namespace nubex::app
