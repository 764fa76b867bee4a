#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;

namespace nubex::workspace {
class Page;
}

namespace nubex::app {

// Keeps the program from ending over unsaved edits. Every way out (Quit, the window's close
// button, the session ending, an installer taking over) closes the main window first, so the
// guard refuses that close while a page holds unsaved edits, asks about each page in turn and
// quits once all were saved or dropped. Cancel, or a save that fails, keeps the program open.
class QuitGuard final : public QObject {
    Q_OBJECT
  public:
    // `quit` ends the program once every page's edits were saved or dropped.
    QuitGuard(QWidget& window, std::vector<QPointer<workspace::Page>> pages,
              std::function<void()> quit, QObject* parent = nullptr);

    bool asking() const { return asking_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool has_unsaved_edits() const;
    void ask_from(std::size_t index);

    QPointer<QWidget> window_;
    std::vector<QPointer<workspace::Page>> pages_;
    std::function<void()> quit_;
    bool asking_ = false;
    bool settled_ = false;
};

} // namespace nubex::app
