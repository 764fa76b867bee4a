#pragma once

#include <string>

#include "ui/github_url.h"

namespace nubex::app {

// The route that shows a GitHub target: "/github/<owner>/<repo>" for a repository target,
// "/github/<owner>/<repo>/pull/<n>" for a pull request. The repository and pull-request pages
// read their target from the route for now.
std::string route_for_target(const ui::GithubUrlTarget& target);

} // namespace nubex::app
