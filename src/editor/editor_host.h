#pragma once

#include <QPointer>
#include <QWidget>

namespace nubex::editor {

class Editor;
class EditorWidget;

// Where a page shows its editor of the moment. Pages replace their editors (another file, a
// status reload, another language); the host replaces the view with it, the old view first: it
// leaves the screen and the focus chain at once and is deleted after the current event, which
// may be one of its own. A view whose editor went before the page said so stays blank and inert
// until then.
class EditorHost final : public QWidget {
    Q_OBJECT
  public:
    explicit EditorHost(QWidget* parent = nullptr);

    // Shows `editor`, or nothing when null. True when the view was replaced: the editor shown
    // keeps its view.
    bool show_editor(Editor* editor);
    EditorWidget* view() const;

  private:
    QPointer<EditorWidget> view_;
};

} // namespace nubex::editor
