// Renders the command palette and a variable list offscreen to PNG files under the build
// folder, as artifacts to look at (they are not compared).

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "kit/root.h"
#include "ui/command_palette.h"
#include "ui/variable_list.h"
#include "ui_test_support.h"

namespace nubex::ui {
namespace {

using namespace testing;

// mkpath(".") creates the folder itself together with missing parents, and succeeds if it is
// already there. QStringLiteral takes only a literal, so the macro has to expand to a quoted
// string.
QString artifact(const QString& name) {
    QDir dir(QStringLiteral(NUBEX_UI_ARTIFACTS_DIR));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

class Rows final : public VariableListDelegate {
public:
    int items_count() const override { return 12; }
    void set_selected_index(std::optional<int>) override {}
    // Answers with a finished task, since these rows never change with the query.
    fw::Task<void> perform_search(const QString&) override { return fw::ready_task(); }
    void confirm(bool) override {}
    // Rows 0, 4 and 8 are group headings of 26 px. Of the others, 3, 6 and 9 are 80 px and the
    // rest 56 px, so the picture shows all three heights.
    int item_height(int index) const override { return index % 4 == 0 ? 26 : (index % 3 ? 56 : 80); }
    void paint_item(QPainter& painter, const QRect& rect, int index, bool selected) const override {
        painter.drawText(rect.adjusted(12, 0, 0, 0), Qt::AlignVCenter,
                         index % 4 == 0 ? QStringLiteral("Group %1").arg(index / 4)
                                        : QStringLiteral("Pull request #%1 & friends%2")
                                              .arg(100 + index)
                                              .arg(selected ? " (selected)" : ""));
    }
};

TEST(Screenshot, PaletteAndVariableList) {
    install_keys();
    kit::Root root;
    root.resize(800, 600);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // The state takes ownership of the delegate through the unique_ptr, and the page is the
    // state's parent.
    auto* state = new VariableListState(std::make_unique<Rows>(), page);
    state->set_searchable(true);
    auto* list = new VariableList(state, page);
    layout->addWidget(list);
    root.set_view(page);
    show_window(root);
    // press() sends keys to the focused widget, so the list needs the focus before the Down keys
    // that move its selection for the picture.
    state->focus();
    pump();
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    const QString list_png = artifact("variable_list.png");
    ASSERT_TRUE(root.grab().save(list_png));

    CommandPaletteOptions options;
    options.branches = {{"main", false}, {"feature/login", false}};
    options.commands = command_palette::navigation_commands(PalettePageKind::Git, true);
    options.on_command = std::make_shared<PaletteOnCommand>([](GitPageCommand) -> PaletteAnswer {
        return QStringLiteral("Command not available.");
    });
    // Opens in the same root, whose view is still the list page, so the second grab is taken of
    // the window with both.
    auto* palette = open_command_palette(root, std::move(options));
    pump();
    palette->run_command(37); // unknown to this page: answered with a message
    pump();
    const QString palette_png = artifact("command_palette.png");
    ASSERT_TRUE(root.grab().save(palette_png));
    // A saved file of zero bytes would pass the check above, so its size is looked at too.
    EXPECT_GT(QFileInfo(palette_png).size(), 0);
}

} // namespace
} // namespace nubex::ui
