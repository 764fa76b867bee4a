#pragma once

// The rows of the Overview's timeline: a commit, a conversation card (an issue comment, a
// review, or a review-comment thread with its replies) and the composer of a new comment.
// Each row mirrors the Overview model in `sync` and forwards input to it.

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "kit/theme.h"
#include "markdown/view_options.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/github_pr_page/overview/overview_comment.h"

namespace nubex::ui::github_rows {
class CommitRow;
}

class QLabel;

namespace nubex::markdown {
class MarkdownView;
}
class QVBoxLayout;

namespace nubex::kit {
class Button;
class Label;
class TextInput;
} // namespace nubex::kit

namespace nubex::workspace::github_pr_page {

// What every timeline row does when the model changed: show the entry again.
class OverviewRow : public QWidget {
  public:
    using QWidget::QWidget;
    virtual void sync(const TimelineEntry* entry, bool first, bool last) = 0;
    // The options of the row's Markdown views changed (another pull request is shown).
    virtual void set_markdown_options(const markdown::MarkdownViewOptions& options) {
        (void)options;
    }
};

// A rounded card in the theme's card colour with a border, painted (a style sheet per card
// would cost more to build and to paint than the card's content).
class CardFrame final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The code a review thread is about: the file's path over the last lines of the comment's
// diff hunk, added and removed lines tinted.
class DiffHunkView final : public QWidget {
  public:
    explicit DiffHunkView(QWidget* parent = nullptr);
    void set_hunk(const QString& path, std::vector<QString> lines);
    const QString& path() const { return path_; }
    const std::vector<QString>& lines() const { return lines_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int line_height() const;
    QString path_;
    std::vector<QString> lines_;
};

// The rail with the marker badge and the connecting lines, left of every timeline row.
class TimelineRail final : public QWidget {
  public:
    explicit TimelineRail(QWidget* parent = nullptr);
    void set_marker(const QString& icon, std::optional<kit::Hsla> color, bool first, bool last);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString icon_;
    std::optional<kit::Hsla> color_;
    bool first_ = false;
    bool last_ = false;
};

class CommitRow final : public OverviewRow {
  public:
    CommitRow(PrOverview& overview, QWidget* parent = nullptr);
    void sync(const TimelineEntry* entry, bool first, bool last) override;

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    PrOverview& overview_;
    TimelineRail* rail_;
    QWidget* content_;
    ui::github_rows::CommitRow* row_;
    std::string sha_text_;
    bool selected_ = false;
};

// An issue comment, a review, or a review thread: the code a thread is about, the head
// comment, and one row per reply of the thread.
class ConversationCard final : public OverviewRow {
  public:
    ConversationCard(PrOverview& overview, markdown::MarkdownViewOptions options,
                     QWidget* parent = nullptr);
    void sync(const TimelineEntry* entry, bool first, bool last) override;
    void set_markdown_options(const markdown::MarkdownViewOptions& options) override;
    // Moves the keyboard into the card's open edit box or reply composer; false without one.
    bool focus_open_editor();

  private:
    CommentBlock* reply_block(std::size_t index);

    PrOverview& overview_;
    markdown::MarkdownViewOptions options_;
    TimelineRail* rail_;
    QWidget* card_;
    QVBoxLayout* column_ = nullptr;
    DiffHunkView* code_ = nullptr;
    // The thread's code read from the file's text, as a permalink preview; built when known.
    markdown::MarkdownView* code_preview_ = nullptr;
    std::string shown_code_link_;
    CommentBlock* head_;
    std::vector<CommentBlock*> replies_;
    // An edit box or reply composer was opened: the next sync moves focus into it.
    bool focus_pending_ = false;
};

class ComposerRow final : public OverviewRow {
  public:
    explicit ComposerRow(PrOverview& overview, QWidget* parent = nullptr);
    void sync(const TimelineEntry* entry, bool first, bool last) override;
    kit::TextInput* input() const { return input_; }

  private:
    PrOverview& overview_;
    kit::TextInput* input_;
    kit::Label* error_;
    kit::Button* send_;
};

} // namespace nubex::workspace::github_pr_page
