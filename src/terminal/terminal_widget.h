#pragma once

// The terminal sidebar as the Git page shows it: the grid, and below it a line that says why
// there is no shell (a start failure) or that the shell has ended, with a button that starts a
// new one.
#include <QWidget>

class QLabel;

namespace nubex::kit {
class Button;
}

namespace nubex::terminal {

class TerminalElement;
class TerminalView;

class TerminalWidget final : public QWidget {
    Q_OBJECT
public:
    // The view outlives its widget.
    explicit TerminalWidget(TerminalView& view, QWidget* parent = nullptr);

    TerminalElement* element() const { return element_; }

private:
    void sync();

    TerminalView& view_;
    TerminalElement* element_;
    QWidget* status_bar_;
    QLabel* status_;
    kit::Button* restart_;
};

} // namespace nubex::terminal
