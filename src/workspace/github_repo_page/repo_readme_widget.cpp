/*
 * Shows the README held by the page as one of three stacked states: a spinner, a message, or the
 * scrolled Markdown view. The constructor builds all three and then calls sync, which reads the
 * page's current state and picks one. The widget fetches nothing itself, so sync has to be called
 * again whenever the page's README state changes. `shown_` remembers what the view last received,
 * so repeated calls with the same README leave it alone.
 */
#include "workspace/github_repo_page/repo_readme_widget.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "framework/strings.h"
#include "kit/scroll_area.h"
#include "kit/theme.h"
#include "markdown/markdown_view.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/github_repo_page/repo_page_parts.h"
#include "workspace/github_repo_page/repo_page_rules.h"
#include "workspace/services/back_stop_scroll.h"
#include "workspace/services/markdown_options.h"

namespace nubex::workspace::github_repo_page {

namespace {

constexpr int README_WIDTH = 900;

} // namespace

RepoReadmeWidget::RepoReadmeWidget(GithubRepoPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("github-repo-readme"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    states_ = new QStackedWidget(this);
    layout->addWidget(states_);
    loading_ = new CentredMessage(QStringLiteral("github-repo-readme-loading"), true, states_);
    loading_->set_text(QStringLiteral("Loading README..."));
    states_->addWidget(loading_);
    message_ = new CentredMessage(QStringLiteral("github-repo-readme-message"), false, states_);
    states_->addWidget(message_);

    scroll_ = new kit::ScrollArea(states_);
    scroll_->setObjectName(QStringLiteral("github-repo-readme-scroll"));
    // The body follows the viewport's width, so the README's width adapts to the window.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    const auto& theme = kit::theme();
    row->setContentsMargins(theme.rem_px(1), theme.rem_px(1), theme.rem_px(1), theme.rem_px(8));
    view_ = new markdown::MarkdownView(body);
    view_->setObjectName(QStringLiteral("github-repo-readme-view"));
    view_->setMaximumWidth(README_WIDTH);
    row->addStretch(1);
    // The large stretch factor gives the view nearly all the width until it reaches its maximum;
    // the two side stretches then share the rest and centre it.
    row->addWidget(view_, 100, Qt::AlignTop);
    row->addStretch(1);
    scroll_->setWidget(body);
    states_->addWidget(scroll_);
    // The route is worked out at each call, so it follows the page to another repository; without
    // an owner it is empty.
    back_stop_ = new BackStopScroll(page_.stores(), *scroll_, "repo-readme", [this] {
        if (page_.owner().empty()) return std::string();
        return route_for_tab(page_.owner(), page_.repo(), RepoPageTab::Readme);
    });
    // Must come last: sync uses all the widgets above and may call `back_stop_`.
    sync();
}

void RepoReadmeWidget::sync() {
    // The README waits for the repository's details: while they load it is loading too.
    if (page_.readme_loading() || (!page_.details() && page_.details_loading())) {
        states_->setCurrentWidget(loading_);
        return;
    }
    // Tested before the content, so a failure is shown even if the page still holds a README.
    // Clearing `shown_` makes the next README fill the view anew.
    if (const auto failure = page_.readme_failure()) {
        message_->set_failure(*failure);
        states_->setCurrentWidget(message_);
        shown_.reset();
        return;
    }
    if (!page_.readme_content()) {
        message_->set_text(QStringLiteral("No README found for this branch"));
        states_->setCurrentWidget(message_);
        shown_.reset();
        return;
    }
    states_->setCurrentWidget(scroll_);
    const std::uint64_t id = readme_viewer_id(page_.owner(), page_.repo(), page_.readme_ref());
    // The id ignores ASCII case and stays the same when a ref gets new content, so the text is
    // compared too. Loading leaves `shown_` set, so reloading an unchanged README ends here with
    // the view untouched.
    if (shown_ && shown_->first == id && shown_->second == *page_.readme_content()) return;

    back_stop_->content_replaced();
    view_->set_options(repository_markdown_options(page_, page_.readme_base_url()));
    view_->set_state(page_.readme_viewer_state());
    // Parsed on the pool with the reply; the view only lays it out.
    view_->set_parsed(page_.readme_parsed());
    shown_ = std::make_pair(id, *page_.readme_content());
}

} // namespace nubex::workspace::github_repo_page
