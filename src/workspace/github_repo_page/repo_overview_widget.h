#pragma once

#include <cstdint>
#include <string>

#include <QWidget>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace nubex::kit {
class Icon;
class Label;
} // namespace nubex::kit

namespace nubex::workspace {
class BackStopScroll;
class FailureView;
} // namespace nubex::workspace

namespace nubex::workspace::github_repo_page {

class CentredMessage;
class GithubRepoPage;

// The Overview tab: the repository's header with the star, its facts, languages, contributors
// and recent commits, built from the page's details whenever they change.
class RepoOverviewWidget final : public QWidget {
    Q_OBJECT
public:
    explicit RepoOverviewWidget(GithubRepoPage& page, QWidget* parent = nullptr);

    void sync();
    QScrollArea* scroll_area() const { return scroll_; }

private:
    void rebuild();
    QWidget* build_header(QWidget* parent);
    QWidget* build_side(QWidget* parent);
    QWidget* build_recent(QWidget* parent);
    void sync_star();

    GithubRepoPage& page_;
    QStackedWidget* states_;
    CentredMessage* message_;
    QScrollArea* scroll_;
    QWidget* content_ = nullptr;
    kit::Icon* star_icon_ = nullptr;
    kit::Label* star_count_ = nullptr;
    FailureView* star_error_ = nullptr;
    // What the content was built from: rebuilt when any of it moves.
    std::string built_for_;
    // Back to the overview shows it where it was read.
    BackStopScroll* back_stop_ = nullptr;
};

} // namespace nubex::workspace::github_repo_page
