#pragma once

#include "editor/review_threads_view.h"

#include <QPointer>

namespace nubex::kit {
class Button;
class Label;
class TextInput;
} // namespace nubex::kit

namespace nubex::editor {

class Editor;

// The find bar over the top right corner of the editor: the query, the match counter
// ("3/12") and the previous, next and close buttons.
class FindBar final : public OverlayFrame {
    Q_OBJECT
  public:
    explicit FindBar(Editor& editor, QWidget* parent = nullptr);

    void sync();
    kit::TextInput* input() const { return input_; }

  private:
    void apply_theme();

    QPointer<Editor> editor_; // checked: the bar may outlive it, as its view may
    kit::TextInput* input_;
    kit::Label* counter_;
    kit::Button* previous_;
    kit::Button* next_;
    kit::Button* close_;
};

} // namespace nubex::editor
