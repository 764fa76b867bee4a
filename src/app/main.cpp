#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileOpenEvent>
#include <QObject>
#include <QUrl>

#include <fontconfig/fontconfig.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "app/app_shell.h"
#include "app/deeplink.h"
#include "app/deeplink_socket.h"
#include "app/shutdown.h"
#include "app/url_scheme.h"
#include "core/process_memory.h"
#include "core/profile.h"
#include "crash/client_setup.h"
#include "crash/crash_report.h"
#include "framework/executor.h"
#include "framework/keymap.h"
#include "framework/platform.h"
#include "framework/stores.h"
#include "framework/task.h"
#include "git/discover.h"
#include "git/repository.h"
#include "kit/icons.h"
#include "kit/style.h"
#include "kit/theme.h"
#include "terminal/key_input.h"
#include "ui/assets.h"
#include "ui/variable_list.h"
#include "workspace/git_page/git_page_types.h"
#include "workspace/services/own_state.h"

namespace {

using namespace nubex;
using namespace nubex::app;

// The desktop's open-URL requests (a FileOpen event carrying a URL) go into the queue as one
// batch, like links from other starts.
class OpenUrlForwarder final : public QObject {
  public:
    OpenUrlForwarder(std::shared_ptr<main::DeepLinkQueue> queue, QObject* parent)
        : QObject(parent), queue_(std::move(queue)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FileOpen) {
            const QUrl url = static_cast<QFileOpenEvent*>(event)->url();
            if (url.isValid() && !url.isLocalFile()) {
                queue_->send({url.toString(QUrl::FullyEncoded).toStdString()});
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::shared_ptr<main::DeepLinkQueue> queue_;
};

// Hands the start-up link to a running instance. A Qt application object exists only for the
// duration, so the socket has an event dispatcher.
bool hand_over(int& argc, char** argv, const std::string& link, std::string_view scheme) {
    const QCoreApplication probe(argc, argv);
    return main::send_deeplink_to_running_instance(link, main::deeplink_socket_path(scheme));
}

} // namespace

int main(int argc, char** argv) {
    process_memory::keep_freed_memory_for_reuse();
    const bool is_dev = profile::is_dev();
    const std::string_view scheme = main::deeplink_scheme(is_dev);

    const std::vector<std::string> args(argv, argv + argc);
    const std::optional<std::string> link = main::deeplink_from_args(args, scheme);
    if (link && hand_over(argc, argv, *link, scheme)) return 0;
    // libgit2's own start (it parses the system's certificate bundle) runs beside the window's
    // instead of before it; the first Git call waits for whatever is left of it.
    const std::future<void> libgit2_started = std::async(std::launch::async, [] { git::ensure_libgit2(); });
    // The same for the system's font configuration: fontconfig reads some sixty rule files and
    // the font caches the first time a text is laid out, which would otherwise be on the UI
    // thread while the window is built. Qt finds it set up and uses it.
    const std::future<void> fonts_configured = std::async(std::launch::async, [] { FcInit(); });

    // Error reporting and crash capture come before anything that could fail.
    const crash::sentry::ClientGuard crash_client = crash::start_client();
    crash::crash_report::install_panic_hook();
    auto pending_report = crash::crash_report::load_pending_report();

    // Started inside a work tree (`scripts/run <repo>`), the program opens that repository: it is
    // found and recorded first in the recent list beside the window system's set-up, since the
    // settings database syncs its write to disk, which on a busy disk takes tens of milliseconds.
    // The Git page reads the list once the set-up is done.
    // As bytes: a folder whose name is not UTF-8 has no QString that names it.
    // A failed write is said in the window once it is there.
    std::error_code cwd_error;
    const std::string start_folder = std::filesystem::current_path(cwd_error).string();
    const auto own_state = workspace::OwnStateStore::of(fw::GlobalStores::instance());
    std::future<Result<std::string>> start_repository =
        std::async(std::launch::async, [start_folder, own_state] {
            auto root = git::discover_work_tree(start_folder);
            if (root) (void)workspace::record_recent_repository(*own_state, *root);
            return root;
        });

    auto queue = std::make_shared<main::DeepLinkQueue>();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nubex"));
    // The program's embedded drawings (file-type icons) in front of the kit's own set.
    static const ui::EmbeddedAssets assets;
    kit::set_asset_source(&assets);

    // The listener serves on this thread's event loop. When another instance holds the socket
    // this one receives no links; later link starts then go to that instance.
    main::DeeplinkListener listener(queue);
    (void)listener.listen(main::deeplink_socket_path(scheme));
    if (link) queue->send({*link});
    app.installEventFilter(new OpenUrlForwarder(queue, &app));

    QApplication::setStyle(new kit::Style);
    fonts_configured.wait();
    auto& theme = kit::theme();
    theme.apply(app);
    // A changed mode or font size restyles the whole application.
    QObject::connect(&theme, &kit::Theme::changed, &app, [&app, &theme] { theme.apply(app); });
    // The widgets' key bindings, before the workspace adds its own.
    ui::init();
    terminal::init();

    // Started in another folder that someone chose (not the home folder a desktop starts
    // programs in), the Git page says why that folder does not open.
    const Result<std::string> root = start_repository.get();
    const char* home = std::getenv("HOME");
    if (!root && !start_folder.empty() &&
        start_folder != (home ? std::string(home) : std::string()) && start_folder != "/") {
        fw::GlobalStores::instance().set(
            workspace::git_page::StartFolderProblem{root.error().message()});
    }

    fw::SystemPlatformServices platform;
    auto shell = std::make_unique<AppShell>(fw::GlobalStores::instance(), fw::Keymap::global(),
                                            api::ApiClient(), platform, queue, is_dev);
    shell->show(std::move(pending_report));

    // Registration is a convenience; a start without it still works. It writes (and syncs) a
    // desktop entry on the first start and runs xdg-mime, a shell script that starts a dozen
    // programs: a few seconds after the start and on the pool, so the first draw neither waits
    // for it nor shares the processors with it.
    fw::executor().post_delayed(
        std::chrono::seconds(3), nullptr,
        [scheme = std::string(scheme),
         executable = QCoreApplication::applicationFilePath().toStdString(), own_state] {
            fw::spawn_blocking([scheme, executable, own_state] {
                if (auto failed = url_scheme::register_scheme(scheme, executable); !failed) {
                    own_state->report(workspace::OwnState::LinkHandler,
                                      url_scheme::applications_folder().string(), failed);
                }
            }).detach();
        });

    const int status = QApplication::exec();
    shut_down(listener, std::move(shell));
    // What a full or read-only disk kept from being saved gets one more try.
    own_state->save_unsaved();
    return status;
}
