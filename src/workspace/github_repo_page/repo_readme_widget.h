#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QWidget>

class QScrollArea;
class QStackedWidget;

namespace nubex::markdown {
class MarkdownView;
}

namespace nubex::workspace {
class BackStopScroll;
}

namespace nubex::workspace::github_repo_page {

class CentredMessage;
class GithubRepoPage;

// The Readme tab: the README of the current ref in the program's Markdown viewer, with its
// pictures and relative links resolved against the README's folder; or what stands in for it
// (loading, an error, no README).
class RepoReadmeWidget final : public QWidget {
    Q_OBJECT
public:
    explicit RepoReadmeWidget(GithubRepoPage& page, QWidget* parent = nullptr);

    void sync();
    markdown::MarkdownView* view() const { return view_; }
    QScrollArea* scroll_area() const { return scroll_; }

private:
    GithubRepoPage& page_;
    QStackedWidget* states_;
    CentredMessage* loading_;
    CentredMessage* message_;
    QScrollArea* scroll_;
    markdown::MarkdownView* view_;
    // The README shown: its viewer id and text, so a redraw does not lay it out again.
    std::optional<std::pair<std::uint64_t, std::string>> shown_;
    // Back to the README shows it where it was read.
    BackStopScroll* back_stop_;
};

} // namespace nubex::workspace::github_repo_page
