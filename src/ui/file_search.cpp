#include "ui/file_search.h"

#include <algorithm>

#include <QTimer>
#include <QVBoxLayout>

#include "kit/dialog.h"
#include "kit/root.h"
#include "kit/text_input.h"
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

SearchFileListDelegate::SearchFileListDelegate(std::vector<SearchFileEntry> entries) {
    for (auto& e : entries) items_.push_back(std::make_shared<const SearchFileEntry>(std::move(e)));
    matches_ = items_;
}

const SearchFileEntry* SearchFileListDelegate::match(int index) const {
    if (index < 0 || index >= items_count()) return nullptr;
    return matches_[index].get();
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

void SearchFileListDelegate::perform_search(const QString& query) {
    query_ = query;
    const QString lower = query.toLower();
    matches_.clear();
    for (const auto& e : items_)
        if (lower.isEmpty() || e->label.toLower().contains(lower)) matches_.push_back(e);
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
    int height = 35 + 32 * delegate_->items_count();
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
    if (on_select && *on_select) (*on_select)(path, kind);
    // Our own dialog, even when the callback opened another one.
    if (root && dialog) root->close_dialog(dialog);
}

SearchFilePalette* open_file_search(kit::Root& root, std::vector<SearchFileEntry> entries,
                                    bool sort, SearchFileOnSelect on_select) {
    if (entries.empty()) return nullptr;
    if (sort) {
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.label.toUtf8() < b.label.toUtf8();
        });
    }
    SearchFilePalette* palette = nullptr;
    const auto handle = root.open_dialog([&](kit::Dialog& dialog) {
        palette = new SearchFilePalette(std::move(entries), std::move(on_select));
        dialog.set_width(560);
        dialog.set_close_button_visible(false);
        dialog.set_body(palette);
    });
    if (palette) palette->set_dialog(&root, handle);
    return palette;
}

} // namespace nubex::ui
