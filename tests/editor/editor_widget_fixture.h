#pragma once

// The editor's view shown offscreen with the editor's key bindings installed, and the helpers
// its tests share.

#include "editor_fixture.h"

#include "editor/editor_element.h"
#include "editor/editor_widget.h"
#include "editor/shaped_line.h"
#include "framework/action.h"
#include "framework/dispatch.h"
#include "framework/keymap.h"

#include <QApplication>

#include <memory>

namespace nubex::editor::testing {

class EditorWidgetTest : public EditorTest {
  protected:
    void SetUp() override {
        for (const auto& row : editor_actions()) {
            auto action = fw::ActionRegistry::global().build(row.name);
            ASSERT_TRUE(action.has_value()) << row.name;
            std::optional<std::string_view> context;
            if (!row.context.empty()) context = row.context;
            if (auto binding = fw::KeyBinding::make(row.keystroke, **action, context))
                keymap_.add_binding(std::move(*binding));
        }
        dispatcher_ = std::make_unique<fw::KeyDispatcher>(keymap_);
        dispatcher_->install();
    }

    EditorWidget& show(Editor& e, QSize size = {800, 300}) {
        e.set_clipboard(&clipboard_);
        widget_ = std::make_unique<EditorWidget>(e);
        widget_->resize(size);
        widget_->show();
        QApplication::setActiveWindow(widget_.get());
        frame();
        return *widget_;
    }

    // Lets notifications reach the widget and paints a frame.
    void frame() {
        executor_.run_until_idle();
        // Layout requests of widgets the sync created are posted events.
        QApplication::processEvents();
        if (widget_) {
            (void)widget_->grab();
            executor_.run_until_idle();
            (void)widget_->grab();
        }
    }

    // The centre of a column of a visible row of the text element.
    QPoint at(EditorElement& element, std::uint64_t row, std::uint64_t column) {
        const PaneFrame& f = element.last_frame();
        const FrameRow* fr = f.find(row);
        float x = 2;
        if (fr && fr->shaped) x = fr->shaped->x_at_byte(Rope(fr->text).char_to_byte(column)) + 1;
        return QPoint(static_cast<int>(x + f.x_offset),
                      static_cast<int>(f.row_top(row) + f.line_height / 2));
    }

    fw::Keymap keymap_;
    std::unique_ptr<fw::KeyDispatcher> dispatcher_;
    std::unique_ptr<EditorWidget> widget_;
    TestClipboard clipboard_;
};

} // namespace nubex::editor::testing
