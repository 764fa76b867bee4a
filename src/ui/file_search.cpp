#include "ui/file_search.h"

#include <algorithm>

#include <QTimer>
#include <QVBoxLayout>

#include "kit/dialog.h"
#include "kit/root.h"
#include "kit/text_input.h"
#include "ui/command_table.h"
#include "ui/file_icons.h"

namespace nubex::ui {

namespace {

QString normalized(const QString& path) {
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

// The last component when it is a normal one (not empty, "." or "..").
QString file_name_of(const QString& path) {
    const QString p = normalized(path);
    const QString last = p.section(u'/', -1);
    if (last.isEmpty() || last == u"." || last == u"..") return {};
    return last;
}

QString folder_of(const QString& path) {
    const QString p = normalized(path);
    const auto slash = p.lastIndexOf(u'/');
    if (slash < 0) return {};
    QString parent = p.left(slash);
    while (parent.endsWith(u'/') && parent.size() > 1) parent.chop(1);
    if (parent == u".") return {};
    return parent;
}

} // namespace

SearchFileListDelegate::SearchFileListDelegate(std::vector<SearchFileEntry> entries)
    : items_(std::move(entries)) {
    starts_.reserve(items_.size() + 1);
    matches_.reserve(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        starts_.push_back(lowered_.size());
        lowered_ += items_[i].label.toLower();
        lowered_ += QChar(u'\0');
        matches_.push_back(static_cast<std::uint32_t>(i));
    }
    starts_.push_back(lowered_.size());
}

QStringView SearchFileListDelegate::lowered_label(std::size_t index) const {
    return QStringView(lowered_).mid(starts_[index], starts_[index + 1] - starts_[index] - 1);
}

const SearchFileEntry* SearchFileListDelegate::match(int index) const {
    if (index < 0 || index >= items_count()) return nullptr;
    return &items_[matches_[static_cast<std::size_t>(index)]];
}

QString SearchFileListDelegate::row_name(int index) const {
    const auto* e = match(index);
    if (!e) return {};
    const QString name = file_name_of(e->path);
    return name.isEmpty() ? e->label : name;
}

QString SearchFileListDelegate::row_folder(int index) const {
    const auto* e = match(index);
    return e ? folder_of(e->path) : QString();
}

QString SearchFileListDelegate::item_text(int index) const {
    const QString folder = row_folder(index);
    return folder.isEmpty() ? row_name(index) : row_name(index) + QStringLiteral("  ") + folder;
}

QString SearchFileListDelegate::item_icon(int index) const {
    const auto* e = match(index);
    if (!e) return {};
    const QString name = file_name_of(e->path);
    if (!name.isEmpty())
        if (const auto icon = file_icon_for_path(name)) return *icon;
    return QStringLiteral("icons/file.svg");
}

bool SearchFileListDelegate::item_is_named(int index, const QString& query) const {
    const auto* e = match(index);
    return e && (path_is_named(e->label, query) || path_is_named(e->path, query));
}

void SearchFileListDelegate::perform_search(const QString& query) {
    const QString lower = query.toLower();
    // A query that holds the previous one can only match fewer rows: typing on narrows the
    // rows already found instead of searching every path again.
    const bool narrows = !lowered_query_.isEmpty() && lower.contains(lowered_query_);
    query_ = query;
    lowered_query_ = lower;
    if (narrows) {
        std::erase_if(matches_, [&](std::uint32_t i) { return !lowered_label(i).contains(lower); });
        return;
    }
    matches_.clear();
    if (lower.isEmpty() || lower.contains(QChar(u'\0'))) {
        if (lower.isEmpty())
            for (std::size_t i = 0; i < items_.size(); ++i) matches_.push_back(static_cast<std::uint32_t>(i));
        return;
    }
    // One scan of all labels; after a hit the search goes on at the next label. Hits only move
    // forward, so the label of a hit is found by walking on from the last one.
    std::size_t label = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = lowered_.indexOf(lower, from);
        if (at < 0) break;
        while (starts_[label + 1] <= at) ++label;
        matches_.push_back(static_cast<std::uint32_t>(label));
        from = starts_[++label];
    }
}

SearchFilePalette::SearchFilePalette(std::vector<SearchFileEntry> entries,
                                     SearchFileOnSelect on_select, QWidget* parent)
    : QWidget(parent),
      delegate_(std::make_unique<SearchFileListDelegate>(std::move(entries))),
      on_select_(std::make_shared<SearchFileOnSelect>(std::move(on_select))) {
    setObjectName(QStringLiteral("search-file-palette"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new kit::SearchableList(*delegate_, this);
    list_->set_row_height(32);
    list_->set_placeholder(QStringLiteral("Search files..."));
    layout->addWidget(list_);
    connect(list_, &kit::SearchableList::confirmed, this, [this](int index, bool) { confirm(index); });
    // With rows the list confirms the selected one; a text that matches nothing goes as typed.
    connect(list_->search_input(), &kit::TextInput::entered, this, [this](bool) {
        if (delegate_->items_count() == 0) confirm_text();
    });
    // The list takes Escape from its search input; the search's dialog closes on it.
    connect(list_, &kit::SearchableList::cancelled, this, [this] {
        if (dialog_ && dialog_->closes_on_escape()) dialog_->cancel();
    });
    connect(list_->search_input(), &kit::TextInput::changed, this, [this] { update_height(); });
    update_height();
    QTimer::singleShot(0, this, [this] { list_->focus_search(); });
}

SearchFilePalette::~SearchFilePalette() = default;

void SearchFilePalette::set_dialog(kit::Root* root, QPointer<kit::Dialog> dialog) {
    root_ = root;
    dialog_ = std::move(dialog);
    update_height();
}

void SearchFilePalette::update_height() {
    int height = 35 + 32 * list_->shown_rows();
    // Capped at the window's height (less the dialog's frame); the rest scrolls.
    if (root_) height = std::min(height, std::max(35, root_->height() - 160));
    list_->setFixedHeight(height);
}

void SearchFilePalette::confirm(int index) {
    const SearchFileEntry* entry = delegate_->match(index);
    if (!entry) return;
    const QString path = entry->path;
    const std::uint8_t kind = entry->kind;
    auto on_select = on_select_;
    QPointer<kit::Root> root = root_;
    QPointer<kit::Dialog> dialog = dialog_;
    // Closed first, so the keyboard is back where it was before the palette and the choice
    // can move it on (to the page that shows the file) or open a dialog of its own.
    if (root && dialog) root->close_dialog(dialog);
    if (on_select && *on_select) (*on_select)(path, kind);
}

void SearchFilePalette::set_on_text(SearchFileOnText on_text) {
    on_text_ = std::make_shared<SearchFileOnText>(std::move(on_text));
}

void SearchFilePalette::confirm_text() {
    const QString text = list_->search_input()->text().trimmed();
    if (text.isEmpty() || !on_text_ || !*on_text_) return;
    auto on_text = on_text_;
    QPointer<kit::Root> root = root_;
    QPointer<kit::Dialog> dialog = dialog_;
    (*on_text)(text);
    if (root && dialog) root->close_dialog(dialog);
}

SearchFilePalette* open_file_search(kit::Root& root, std::vector<SearchFileEntry> entries,
                                    bool sort, SearchFileOnSelect on_select, SearchFileOnText on_text,
                                    const QString& empty_text) {
    if (entries.empty() && empty_text.isEmpty()) return nullptr;
    if (sort) {
        // By the labels' bytes, each label turned into UTF-8 once, not at every comparison.
        std::vector<std::pair<QByteArray, std::size_t>> keys;
        keys.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) keys.emplace_back(entries[i].label.toUtf8(), i);
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<SearchFileEntry> sorted;
        sorted.reserve(entries.size());
        for (const auto& key : keys) sorted.push_back(std::move(entries[key.second]));
        entries = std::move(sorted);
    }
    SearchFilePalette* palette = nullptr;
    const auto handle = root.open_dialog([&](kit::Dialog& dialog) {
        palette = new SearchFilePalette(std::move(entries), std::move(on_select));
        dialog.set_width(560);
        dialog.set_close_button_visible(false);
        dialog.set_body(palette);
    });
    if (palette) {
        if (!palette->delegate().items_count()) palette->list()->set_empty_text(empty_text);
        palette->set_dialog(&root, handle);
        if (on_text) palette->set_on_text(std::move(on_text));
    }
    return palette;
}

} // namespace nubex::ui
