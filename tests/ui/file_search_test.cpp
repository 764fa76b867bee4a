/*
 * Covers two things: the table that picks an icon from a file name, and the search palette that is
 * opened over a window root. The icon tests and the delegate tests call their code directly, with
 * no window. The others go through the fixture, which opens the palette, then type into whichever
 * widget has the focus, pump events and press keys. What the user picks arrives in the fixture's
 * record of chosen paths and kinds, and the root's dialog count tells whether the palette closed.
 */
#include "ui/file_search.h"

#include <QLabel>
#include <QListView>

#include <gtest/gtest.h>

#include "kit/dialog.h"
#include "kit/root.h"
#include "kit/text_input.h"
#include "ui/file_icons.h"
#include "ui_test_support.h"

namespace nubex::ui {
namespace {

using namespace testing;

// The rows pin which rule wins. A whole name must match entirely, so "makefile.txt" gets nothing,
// while "nginx.site" matches on what stands before its dot. The last extension decides between
// "foo.d.ts.hcl" and "x.hcl.d.ts", and "d.ts" is plain TypeScript because no name precedes a
// ".d.ts" ending. "license.d.ts" shows a name rule beating an extension. A folder is not stripped:
// "src/Makefile" finds nothing, yet "src/main.rs" still matches by its ending.
TEST(FileIcons, LookupTable) {
    const std::vector<std::tuple<const char*, bool, std::optional<std::string_view>>> cases = {
        {"Makefile", false, "file-icons/makefile.svg"},
        {"DOCKERFILE", false, "file-icons/docker.svg"},
        {"makefile.txt", false, std::nullopt},
        {"tsconfig.base.json", false, "file-icons/tsconfig.svg"},
        {"tsconfig", false, std::nullopt},
        {"x.TOML", true, "file-icons/toml/dark.svg"},
        {"x.toml", false, "file-icons/toml/light.svg"},
        {"index.D.TS", false, "file-icons/typescript-def.svg"},
        {"d.ts", false, "file-icons/typescript.svg"},
        {"archive.tar.gz", false, "file-icons/zip.svg"},
        {".gitignore.bak", false, std::nullopt},
        {"README", false, std::nullopt},
        {".hcl", false, std::nullopt},
        {"name.", false, std::nullopt},
        {"main.hcl", true, "file-icons/hcl/dark.svg"},
        {".terraform.lock.hcl", false, "file-icons/hcl/light.svg"},
        {"foo.d.ts.hcl", false, "file-icons/hcl/light.svg"},
        {"x.hcl.d.ts", false, "file-icons/typescript-def.svg"},
        {"webpack.prod.config.js", false, "file-icons/webpack.svg"},
        {"webpack.d.ts", false, "file-icons/typescript-def.svg"},
        {"webpack.dev.js", false, "file-icons/javascript.svg"},
        {"nginx", false, std::nullopt},
        {"nginx.conf", false, "file-icons/nginx.svg"},
        {"nginx.site", false, "file-icons/nginx.svg"},
        {"license.d.ts", false, "file-icons/license.svg"},
        {"vite.config.zig.zon", false, "file-icons/vite.svg"},
        {".env.local", false, "file-icons/tune.svg"},
        {".bashrc", false, "file-icons/console.svg"},
        {".gitconfig", false, "file-icons/git.svg"},
        {"src/Makefile", false, std::nullopt},
        {"src/main.rs", false, "file-icons/rust.svg"},
        {"bun.lock", true, "file-icons/bun/dark.svg"},
        {"notes.unknownext", false, std::nullopt},
    };
    for (const auto& [name, dark, expected] : cases)
        EXPECT_EQ(lookup_file_icon(QString::fromUtf8(name), dark), expected) << name;
}

// Label and path get the same text, and the kind counts up from 0, so a kind seen later tells the
// entry's place in the original list whatever sorting or filtering did.
std::vector<SearchFileEntry> entries(std::initializer_list<const char*> labels) {
    std::vector<SearchFileEntry> out;
    std::uint8_t kind = 0;
    for (const char* l : labels) out.push_back({l, l, kind++});
    return out;
}

// The callback given to the palette holds a pointer to this fixture, so the fixture must stay
// alive and in place while a palette can still confirm.
struct Fixture {
    Fixture() {
        install_keys();
        root.resize(700, 500);
        root.set_view(new QWidget);
        show_window(root);
    }
    SearchFilePalette* open(std::vector<SearchFileEntry> e, bool sort) {
        auto* p = open_file_search(root, std::move(e), sort, [this](const QString& path, std::uint8_t kind) {
            chosen.emplace_back(path, kind);
        });
        // Pending events run first, so a test can type straight after opening.
        pump();
        return p;
    }
    kit::Root root;
    std::vector<std::pair<QString, std::uint8_t>> chosen;
};

TEST(FileSearch, NoEntriesOpensNothing) {
    Fixture f;
    EXPECT_EQ(f.open({}, true), nullptr);
    EXPECT_EQ(f.root.dialog_count(), 0);
}

// Byte order puts capitals first: 'A' is 0x41, 'a' is 0x61 and 'b' is 0x62. An order that ignored
// case could not tell "A.txt" from "a.txt".
TEST(FileSearch, SortsByteWiseOrKeepsOrder) {
    Fixture f;
    auto* sorted = f.open(entries({"b.txt", "A.txt", "a.txt"}), true);
    EXPECT_EQ(sorted->delegate().row_name(0), "A.txt");
    EXPECT_EQ(sorted->delegate().row_name(1), "a.txt");
    EXPECT_EQ(sorted->delegate().row_name(2), "b.txt");
    // The first palette is still open in its own root, so the unsorted case gets a root of its
    // own. Sorting would have put "A.txt" first, so checking row 0 is enough.
    Fixture g;
    auto* kept = g.open(entries({"b.txt", "A.txt"}), false);
    EXPECT_EQ(kept->delegate().row_name(0), "b.txt");
}

TEST(FileSearch, MatchingIgnoresCaseAndUsesTheLabelOnly) {
    // The second entry has a label that differs from its path. "intro" occurs only in that path
    // and must therefore find nothing.
    SearchFileListDelegate d({{"src/main.rs", "src/main.rs", 0}, {"shown", "docs/guide/intro.md", 1}});
    const std::vector<std::pair<const char*, int>> cases = {
        {"SRC/MAIN", 1}, {"main.RS", 1}, {"main.rsx", 0}, {"src/main.rs/", 0}, {"SHOWN", 1}, {"intro", 0}, {"", 2}};
    for (const auto& [query, count] : cases) {
        // One delegate takes all the queries in turn, so each search must start from the full
        // list: "intro" leaves 0 rows, and the empty query after it must bring back both.
        d.perform_search(QString::fromUtf8(query));
        EXPECT_EQ(d.items_count(), count) << query;
    }
}

// Name and folder come from the path, split at either kind of slash, and not from the label. A
// leading "./" counts as no folder, so entries 0 and 1 both show an empty one.
TEST(FileSearch, RowsShowFileNameFolderAndIcon) {
    SearchFileListDelegate d({{"a", "README.md", 0},
                              {"b", "./README.md", 0},
                              {"c", "docs/guide/intro.md", 0},
                              {"d", "notes.unknownext", 0},
                              {"e", "src\\lib.rs", 0},
                              {"label", "src/..", 0}});
    EXPECT_EQ(d.row_folder(0), "");
    EXPECT_EQ(d.row_folder(1), "");
    EXPECT_EQ(d.row_folder(2), "docs/guide");
    EXPECT_EQ(d.row_name(2), "intro.md");
    EXPECT_EQ(d.item_icon(2), "file-icons/markdown.svg");
    // A name the icon table does not know falls back to the generic file icon.
    EXPECT_EQ(d.item_icon(3), "icons/file.svg");
    EXPECT_EQ(d.row_name(4), "lib.rs");
    EXPECT_EQ(d.item_icon(4), "file-icons/rust.svg");
    // A path ending in ".." has no file name to show, so the row falls back to its label and the
    // generic icon.
    EXPECT_EQ(d.row_name(5), "label");
    EXPECT_EQ(d.item_icon(5), "icons/file.svg");
}

TEST(FileSearch, AWholeFileNameOrPathTypedSelectsThatFileThoughOthersHoldingItComeFirst) {
    // "main.cpp" is also inside "src/domain.cpp", which comes first in the list, so taking the
    // first match would pick the wrong file. "ain.cpp" is nobody's whole name, so there the first
    // match does win.
    const std::pair<const char*, const char*> cases[] = {{"main.cpp", "src/main.cpp"},
                                                         {"src/main.cpp", "src/main.cpp"},
                                                         {"ain.cpp", "src/domain.cpp"}};
    for (const auto& [typed, expected] : cases) {
        SCOPED_TRACE(typed);
        // Confirming closes the palette, so each case opens a new one with an empty record.
        Fixture f;
        f.open(entries({"src/domain.cpp", "src/main.cpp", "src/main.cpp.orig"}), false);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        pump();
        press(Qt::Key_Return);
        // This has to stop the test on failure, since the next line reads the first element.
        ASSERT_EQ(f.chosen.size(), 1u);
        EXPECT_EQ(f.chosen[0].first, expected);
    }
}

TEST(FileSearch, ASearchThatMatchesNothingSaysNoMatches) {
    Fixture f;
    auto* palette = f.open(entries({"a/x1", "b/y"}), false);
    // The message widget is found by its object name and exists from the start; only its
    // visibility changes with the search.
    auto* empty = palette->findChild<QWidget*>("searchable-list-empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->isVisible());
    QTest::keyClicks(QApplication::focusWidget(), "zzz");
    pump();
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(static_cast<QLabel*>(empty)->text(), "No matches");
    EXPECT_GE(palette->list()->height(), 35 + empty->height());
    // Three backspaces undo the three typed letters. The empty query matches both rows again, so
    // the message must go.
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_FALSE(empty->isVisible());
}

TEST(FileSearch, EscapeClosesTheSearchWithoutChoosing) {
    Fixture f;
    f.open(entries({"a/x1", "b/y"}), false);
    // A letter is typed first to show that one Escape closes the dialog even with text in the
    // field.
    QTest::keyClicks(QApplication::focusWidget(), "x");
    press(Qt::Key_Escape);
    EXPECT_EQ(f.root.dialog_count(), 0);
    EXPECT_TRUE(f.chosen.empty());
}

// "x" leaves a/x1, a/x2 and a/x3. Two steps down from the first reach a/x3, at filtered row 2, but
// its kind is 3, its place among all four entries. A mix-up of filtered and original indexes would
// show here.
TEST(FileSearch, ConfirmingANarrowedRowHandsBackItsPathAndKindAndClosesOwnDialog) {
    Fixture f;
    auto* palette = f.open(entries({"a/x1", "b/y", "a/x2", "a/x3"}), false);
    // The keys below go to the focused widget, so the palette must have put the focus in its input
    // by itself.
    ASSERT_TRUE(palette->list()->search_input()->has_input_focus());
    QTest::keyClicks(QApplication::focusWidget(), "x");
    pump();
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_EQ(f.chosen.size(), 1u);
    EXPECT_EQ(f.chosen[0], (std::pair<QString, std::uint8_t>{"a/x3", 3}));
    EXPECT_EQ(f.root.dialog_count(), 0);
}

// The callback puts a second dialog on top while the first is being confirmed. A palette that
// closed whichever dialog was topmost could take away the new one and leave itself open.
TEST(FileSearch, ClosesItsOwnDialogWhenTheCallbackOpensAnother) {
    Fixture f;
    open_file_search(f.root, entries({"a"}), false, [&](const QString&, std::uint8_t) {
        f.root.open_dialog([](kit::Dialog& d) { d.set_title("Other"); });
    });
    pump();
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(f.root.dialog_count(), 1);
    EXPECT_EQ(f.root.top_dialog()->title(), "Other");
}

} // namespace
} // namespace nubex::ui
