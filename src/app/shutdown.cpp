#include "app/shutdown.h"

#include "api/http_client.h"
#include "app/app_shell.h"
#include "app/deeplink_socket.h"
#include "framework/executor.h"

namespace nubex::app {

void shut_down(main::DeeplinkListener& listener, std::unique_ptr<AppShell> shell) {
    // A link sent now would reach an instance that no longer opens anything.
    listener.close();
    api::stop_all_transfers();
    shell.reset();
    // The pool's jobs hold copies of what they work on; waiting here, while the application
    // object still exists, keeps their end out of the static destructors.
    if (auto* pool = dynamic_cast<fw::QtExecutor*>(&fw::executor())) pool->wait_for_blocking_jobs();
}

} // namespace nubex::app
