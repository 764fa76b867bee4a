#pragma once

// The file view's toolbar: the open file's status letter, icon, name and folder, the unsaved
// dot, conflict navigation and the accept-all buttons, Save, the preview, whitespace and diff
// layout toggles. It reads the page and the editor on every sync; its clicks go to them.

#include <QWidget>

namespace nubex::kit {
class Button;
class ElidedLabel;
class Icon;
class Label;
} // namespace nubex::kit

namespace nubex::workspace::git_page {

class GitPage;

class FileViewToolbar final : public QWidget {
    Q_OBJECT
public:
    explicit FileViewToolbar(GitPage& page, QWidget* parent = nullptr);

    void sync();

Q_SIGNALS:
    // A button did its work on the open file.
    void acted();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shortens the buttons' labels as far as the width asks, never into look-alikes: first the
    // toggles keep only their icons, then the accept buttons keep the side they take, then the
    // conflict counter goes; the name gives way last.
    void fit_labels();
    void apply_labels();

    GitPage& page_;
    int compact_ = 0;  // how far the labels are shortened, 0: not at all
    bool split_label_ = false; // the diff toggle offers the inline layout
    int name_room_ = 0;        // the width the name keeps while the buttons can shorten
    kit::Label* status_letter_;
    kit::Icon* file_icon_;
    kit::Label* old_name_;
    kit::Icon* rename_arrow_;
    kit::ElidedLabel* name_;
    QWidget* dirty_dot_;
    kit::ElidedLabel* parent_;
    QWidget* conflict_nav_;
    kit::Button* conflict_prev_;
    kit::Label* conflict_counter_;
    kit::Button* conflict_next_;
    kit::Button* accept_all_current_;
    kit::Button* accept_all_incoming_;
    kit::Button* save_;
    kit::Button* preview_;
    kit::Button* whitespace_;
    kit::Button* diff_toggle_;
};

} // namespace nubex::workspace::git_page
