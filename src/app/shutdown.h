#pragma once

#include <memory>

namespace nubex::app {

class AppShell;
namespace main {
class DeeplinkListener;
}

// The end of a run, once the event loop has returned (Quit, or the window closed): the
// instance stops taking links, so a start from then on becomes the next instance; every
// read still waiting for a reply is ended, and a write under way (a comment being posted)
// is given a moment to arrive first; the shell goes, and the pages' work with it (a running
// git is stopped); then the blocking jobs left are waited for. Returns within about two
// seconds however slow the replies that were pending, instead of at their time-outs.
void shut_down(main::DeeplinkListener& listener, std::unique_ptr<AppShell> shell);

} // namespace nubex::app
