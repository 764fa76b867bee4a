#pragma once

// The view of the issue details sheet: loading, error or the issue with its description,
// comments and composer. It mirrors `GithubIssueDetailsSheetView` and forwards input to it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "workspace/github_repo_page/issue_sheet.h"

class QKeyEvent;
class QStackedWidget;

namespace nubex::kit {
class Root;
class TextInput;
class WidgetList;
} // namespace nubex::kit

namespace nubex::workspace::github_repo_page {

class GithubRepoPage;
class CentredMessage;

class IssueThreadRows;

// The issue sheet's content: a message while the issue loads or failed to, else the thread (the
// issue, its comments and the composer) as a list that builds only the rows in view, each as
// wide as the sheet.
class IssueSheetWidget final : public QWidget {
    Q_OBJECT
public:
    // Owns the model (it lives as long as the sheet shows it).
    explicit IssueSheetWidget(GithubIssueDetailsSheetView* sheet, QWidget* parent = nullptr);
    ~IssueSheetWidget() override;

    GithubIssueDetailsSheetView& sheet() const { return *sheet_; }
    kit::WidgetList* thread() const { return list_; }
    // The composer's input while its row is built.
    kit::TextInput* composer() const;
    // Asks before the viewer's own comment is deleted.
    void confirm_delete(std::uint64_t id);
    // Watches `frame` (the sheet around this content, where the focus rests after the sheet
    // opens) for the scrolling keys.
    void take_scroll_keys_of(QWidget* frame);

protected:
    // Page Up and Down, Home and End, with or without Ctrl, scroll the thread when no input
    // took them.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool scroll_by_key(const QKeyEvent& event);
    void sync();
    // The thread's row of a comment, or -1.
    int comment_row(std::uint64_t id) const;

    GithubIssueDetailsSheetView* sheet_;
    std::unique_ptr<IssueThreadRows> rows_;
    QStackedWidget* faces_;
    CentredMessage* message_;
    kit::WidgetList* list_;
    // The issue and comment ids the thread's rows were last read for.
    std::vector<std::uint64_t> shown_rows_;
    std::optional<std::uint64_t> scrolled_to_;
};

// Opens `sheet` in the window's side sheet around `anchor`, titled with the issue, and makes it
// the page's issue sheet; dismissing it with unsent text asks first. The sheet closes itself when
// a link leads away. Callers replacing an open sheet ask it first (`leave_issue_sheet`).
void open_issue_sheet(QWidget* anchor, GithubIssueDetailsSheetView* sheet, GithubRepoPage& page);

// The question before typed text of an issue is dropped, naming what drops it: `discard` runs
// when the user agrees, `keep` when they keep editing.
void ask_to_discard_unsent_text(kit::Root& root, const GithubIssueDetailsSheetView::DiscardCause& cause,
                                const std::function<void()>& discard, const std::function<void()>& keep);

} // namespace nubex::workspace::github_repo_page
