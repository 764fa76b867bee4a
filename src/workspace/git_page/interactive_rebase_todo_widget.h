#pragma once

// The interactive rebase todo editor's view: the target, the hints, one line per commit with its
// action select, up and down buttons and its text, the message, Cancel and Start. The up and
// down keys move the selection (wrapping); p, s, f and d set the selected row's action; space
// toggles move mode and Escape leaves it.

#include <QPointer>
#include <QWidget>

#include <vector>

class QComboBox;
class QScrollArea;
class QVBoxLayout;

namespace nubex::kit {
class Button;
class Label;
} // namespace nubex::kit

namespace nubex::workspace::interactive_rebase_todo_view {

class InteractiveRebaseTodoView;

class InteractiveRebaseTodoWidget final : public QWidget {
    Q_OBJECT
public:
    explicit InteractiveRebaseTodoWidget(InteractiveRebaseTodoView& view, QWidget* parent = nullptr);

    // The rows list, which takes the keyboard.
    QWidget* rows() const { return rows_; }
    void focus_rows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void rebuild_rows();
    bool handle_key(QKeyEvent* event);

    QPointer<InteractiveRebaseTodoView> view_;
    kit::Label* target_;
    QScrollArea* scroll_;
    QWidget* rows_;
    QVBoxLayout* rows_layout_;
    kit::Label* message_;
    kit::Button* cancel_;
    kit::Button* submit_;
    std::vector<QWidget*> row_widgets_;
};

} // namespace nubex::workspace::interactive_rebase_todo_view
