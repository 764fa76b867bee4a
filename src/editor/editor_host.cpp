#include "editor/editor_host.h"

#include "editor/editor_widget.h"

#include <QVBoxLayout>

namespace nubex::editor {

EditorHost::EditorHost(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

EditorWidget* EditorHost::view() const {
    return view_;
}

bool EditorHost::show_editor(Editor* editor) {
    const bool shown = view_ ? editor && view_->editor() == editor : !editor;
    if (shown) return false;
    if (EditorWidget* old = view_) {
        // The folders around it remember their focus child, to give back when they show again:
        // never the view that goes.
        if (QWidget* focus = old->focusWidget()) focus->clearFocus();
        layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
        view_.clear();
    }
    if (!editor) return true;
    view_ = new EditorWidget(*editor, this);
    layout()->addWidget(view_);
    return true;
}

} // namespace nubex::editor
