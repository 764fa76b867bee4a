#pragma once

// The commit row the GitHub pages share (a repository's recent commits, a pull request's
// timeline): the author's avatar, the commit's summary line, and under it the short SHA with a
// control that copies the whole SHA, the author and the time since the commit.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <QWidget>

namespace nubex::kit {
class Avatar;
class Button;
class ElidedLabel;
class Label;
class Tag;
} // namespace nubex::kit

namespace nubex::ui::github_rows {

// What a commit row shows: plain texts, so that a repository's commits and a pull request's
// commits fill it alike. `time` is an RFC 3339 text (anything else is shown as it is).
struct CommitRowData {
    std::string sha;
    std::string message;
    std::string time;
    std::optional<std::string> author_name; // none or blank: "unknown"
    std::optional<std::string> avatar_url;
    bool operator==(const CommitRowData&) const = default;
};

// Copies a text to the clipboard for the row's copy control.
using CopyText = std::function<void(const std::string& text)>;

// The row's widgets are kept and refilled by `set_commit`, so a list that reuses its rows
// moves no widget. The copy control's id is "copy-commit-sha-" and the full SHA, inside an
// element whose id is "copy-commit-sha-tooltip-" and the SHA; its tooltip is "Copy sha".
class CommitRow final : public QWidget {
    Q_OBJECT
public:
    explicit CommitRow(CopyText copy, QWidget* parent = nullptr);

    // Times are labelled against `now`.
    void set_commit(const CommitRowData& commit,
                    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
    const CommitRowData& commit() const { return commit_; }

    kit::Avatar* avatar() const { return avatar_; }
    kit::ElidedLabel* summary() const { return summary_; }
    kit::Tag* short_sha() const { return sha_; }
    kit::Button* copy_button() const { return copy_; }
    kit::Label* author() const { return author_; }
    kit::Label* time() const { return time_; }

private:
    CopyText copy_text_;
    CommitRowData commit_;
    kit::Avatar* avatar_;
    kit::ElidedLabel* summary_;
    kit::Tag* sha_;
    QWidget* copy_area_;
    kit::Button* copy_;
    kit::Label* author_;
    kit::Label* time_;
};

// A new row showing `commit`; `copy` takes the full SHA when its control is clicked.
CommitRow* render_commit_row(const CommitRowData& commit, CopyText copy, QWidget* parent = nullptr);

} // namespace nubex::ui::github_rows
