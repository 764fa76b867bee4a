#pragma once

// The Overview tab's panel: the loading placeholder shaped like the loaded overview, the error
// of a failed details load, and the overview itself once the details are there.

#include <QWidget>

#include "markdown/core/model.h"

class QScrollArea;
class QStackedWidget;

namespace nubex::kit {
class Label;
}
namespace nubex::markdown {
class MarkdownView;
}

namespace nubex::workspace::github_pr_page {

class GithubPrDetailsPage;

class OverviewTabWidget final : public QWidget {
    Q_OBJECT
public:
    explicit OverviewTabWidget(GithubPrDetailsPage& page, QWidget* parent = nullptr);

    // "loading", "error" or "overview".
    QString face() const;

private:
    void sync();
    QWidget* build_loading();
    QWidget* build_error();
    QWidget* build_overview();

    GithubPrDetailsPage& page_;
    QStackedWidget* faces_;
    QWidget* loading_ = nullptr;
    QWidget* error_view_ = nullptr;
    kit::Label* error_ = nullptr;
    QScrollArea* overview_ = nullptr;
    markdown::MarkdownView* description_ = nullptr;
    kit::Label* no_description_ = nullptr;
    markdown::ParsedMarkdown shown_description_;
};

} // namespace nubex::workspace::github_pr_page
