#pragma once

// The Git page's view shown offscreen in a window of its own, over the plain page fixture.
#include "git_page_test_support.h"
#include "page_window_test_support.h"

namespace nubex::workspace::git_page::testing {

using PageWidgetTest = PageWindowTest<PageTest>;

} // namespace nubex::workspace::git_page::testing
