#pragma once

// The file search palette: a searchable list of files in the root's dialog layer; the confirmed
// file goes to the owner's callback and the palette closes its own dialog.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "kit/searchable_list.h"

namespace nubex::kit {
class Dialog;
class Root;
} // namespace nubex::kit

namespace nubex::ui {

struct SearchFileEntry {
    QString label;     // searched; the sort key; the name shown when the path has no file name
    QString path;      // "/" or "\" separated; handed back on confirm
    std::uint8_t kind = 0; // the owner's own value, handed back unchanged
};

using SearchFileOnSelect = std::function<void(const QString& path, std::uint8_t kind)>;
// Enter on a search text that matches no file: the owner's reaction to the typed text.
using SearchFileOnText = std::function<void(const QString& text)>;

class SearchFileListDelegate final : public kit::ListDelegate {
public:
    explicit SearchFileListDelegate(std::vector<SearchFileEntry> entries);

    int items_count() const override { return static_cast<int>(matches_.size()); }
    QString item_text(int index) const override;
    QString item_icon(int index) const override;
    void perform_search(const QString& query) override;
    bool item_is_named(int index, const QString& query) const override;

    const SearchFileEntry* match(int index) const;
    // The row's parts: the file name (or the label), the folder (empty for none), the icon.
    QString row_name(int index) const;
    QString row_folder(int index) const;

private:
    QStringView lowered_label(std::size_t index) const;

    std::vector<SearchFileEntry> items_;
    // Every label lower-cased once, each followed by a NUL (which no query holds), so a search
    // over all rows is one scan of one text; `starts_` holds where each label begins.
    QString lowered_;
    std::vector<qsizetype> starts_;
    // Positions in `items_` of the rows that match `query_`.
    std::vector<std::uint32_t> matches_;
    QString query_;
    QString lowered_query_;
};

class SearchFilePalette final : public QWidget {
    Q_OBJECT
public:
    SearchFilePalette(std::vector<SearchFileEntry> entries, SearchFileOnSelect on_select,
                      QWidget* parent = nullptr);
    ~SearchFilePalette() override;

    kit::SearchableList* list() const { return list_; }
    SearchFileListDelegate& delegate() const { return *delegate_; }
    void set_dialog(kit::Root* root, QPointer<kit::Dialog> dialog);
    // Without it, Enter on a search that matches nothing does nothing.
    void set_on_text(SearchFileOnText on_text);

private:
    void confirm(int index);
    void confirm_text();
    void update_height();

    std::unique_ptr<SearchFileListDelegate> delegate_;
    kit::SearchableList* list_;
    std::shared_ptr<SearchFileOnSelect> on_select_;
    std::shared_ptr<SearchFileOnText> on_text_;
    QPointer<kit::Root> root_;
    QPointer<kit::Dialog> dialog_;
};

// Opens the palette over `entries` (sorted by label byte order when `sort`). For no entries it
// opens only with an `empty_text`, which its list shows in place of the rows; otherwise nothing
// is opened. `on_text` (may be empty) takes a typed text that matches no file. Returns the
// palette, owned by its dialog.
SearchFilePalette* open_file_search(kit::Root& root, std::vector<SearchFileEntry> entries,
                                    bool sort, SearchFileOnSelect on_select,
                                    SearchFileOnText on_text = {}, const QString& empty_text = {});

} // namespace nubex::ui
