#include "framework/folder_prompt.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

#include "core/utf8.h"
#include "framework/strings.h"

namespace nubex::fw {

namespace {

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string parent_of(const std::string& folder) {
    const auto slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return folder.substr(0, slash);
}

// The folder `path` names, without "." and ".." steps and without a trailing "/".
std::string normalized(const std::string& path) {
    std::string folder = std::filesystem::path(path).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// A folder that holds ".git" (a folder, or the file a linked work tree or submodule has) is a
// repository's work tree.
bool is_repository(const std::string& folder) {
    struct stat st {};
    return ::stat(joined(folder, ".git").c_str(), &st) == 0;
}

// The folders in `folder`, hidden ones left out unless `hidden`, sorted without regard to case;
// none when it cannot be read (`error` says why).
std::optional<std::vector<std::string>> subfolders(const std::string& folder, std::string& error,
                                                   bool hidden = false) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name == "." || name == ".." || (name.front() == '.' && !hidden))
            continue;
        struct stat st {};
        if (::stat(joined(folder, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            names.push_back(name);
    }
    ::closedir(dir);
    const auto lowered = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        const std::string la = lowered(a), lb = lowered(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

} // namespace

FolderPrompt::FolderPrompt(const std::string& title, std::string start,
                           std::function<void(std::optional<std::string>)> done, QWidget* parent)
    : QDialog(parent), done_(std::move(done)) {
    setObjectName(QStringLiteral("folder-prompt"));
    setWindowTitle(to_qstring(title));
    resize(560, 460);
    // The keyboard's place is seen at once, in the colours of the program's theme: a ring in
    // the text colour round the field, the list or the button that has it.
    setStyleSheet(QStringLiteral(
        "QLineEdit:focus { border: 2px solid palette(text); padding: 1px 5px; }"
        // A list's frame keeps the width it was laid out with: only its colour changes.
        "QListWidget { border: 2px solid palette(mid); }"
        "QListWidget:focus { border-color: palette(text); }"
        "QPushButton { background: palette(button); color: palette(button-text);"
        " border: 1px solid palette(mid); border-radius: 6px; padding: 5px 14px; }"
        "QPushButton:hover { border-color: palette(text); }"
        "QPushButton:focus { border: 2px solid palette(text); padding: 4px 13px; }"));
    auto* column = new QVBoxLayout(this);

    location_ = new QLineEdit(this);
    location_->setObjectName(QStringLiteral("folder-prompt-location"));
    location_->setPlaceholderText(QStringLiteral("Go to folder..."));
    completions_ = new QStringListModel(this);
    completer_ = new QCompleter(completions_, this);
    completer_->setObjectName(QStringLiteral("folder-prompt-completer"));
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseSensitive);
    location_->setCompleter(completer_);
    column->addWidget(location_);

    auto* top = new QHBoxLayout;
    auto* up = new QPushButton(QStringLiteral("Up"), this);
    up->setObjectName(QStringLiteral("folder-prompt-up"));
    up->setAutoDefault(false);
    where_ = new QLabel(this);
    where_->setObjectName(QStringLiteral("folder-prompt-folder"));
    where_->setTextFormat(Qt::PlainText);
    top->addWidget(up);
    top->addWidget(where_, 1);
    column->addLayout(top);

    folders_ = new QListWidget(this);
    folders_->setObjectName(QStringLiteral("folder-prompt-folders"));
    column->addWidget(folders_, 1);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("folder-prompt-problem"));
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    problem_->setVisible(false);
    column->addWidget(problem_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("folder-prompt-cancel"));
    cancel->setAutoDefault(false);
    open_ = new QPushButton(QStringLiteral("Open"), this);
    open_->setObjectName(QStringLiteral("folder-prompt-open"));
    open_->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(open_);
    column->addLayout(buttons);
    // The path field, the folders, then the buttons.
    setTabOrder(location_, folders_);
    setTabOrder(folders_, up);
    setTabOrder(up, cancel);
    setTabOrder(cancel, open_);

    connect(up, &QPushButton::clicked, this, [this] { show_folder(parent_of(folder_)); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(open_, &QPushButton::clicked, this, &FolderPrompt::choose);
    connect(folders_, &QListWidget::itemActivated, this, &FolderPrompt::enter);
    connect(location_, &QLineEdit::returnPressed, this, &FolderPrompt::enter_typed);
    // Connected before the field asks its completer, which then offers the folders of now.
    connect(location_, &QLineEdit::textEdited, this, &FolderPrompt::offer_completions);

    if (start.empty() || start.front() != '/' || !show_folder(start)) show_folder("/");
    location_->setFocus();
    // Until it closes, what the other windows would get goes to the prompt (see eventFilter).
    qApp->installEventFilter(this);
}

FolderPrompt::~FolderPrompt() { qApp->removeEventFilter(this); }

void FolderPrompt::open_prompt() {
    show();
    raise();
    activateWindow();
    location_->setFocus();
}

bool FolderPrompt::show_folder(const std::string& path) {
    std::string folder = normalized(path);
    std::string error;
    const auto names = subfolders(folder, error);
    if (!names) {
        problem_->setText(to_qstring(utf8::visible(folder) + " cannot be read: " + error));
        problem_->setVisible(true);
        return false;
    }
    problem_->setVisible(false);
    folder_ = std::move(folder);
    where_->setText(to_qstring(utf8::visible(folder_)));
    folders_->clear();
    for (const std::string& name : *names) {
        auto* item = new QListWidgetItem(to_qstring(utf8::visible(name)), folders_);
        item->setData(Qt::UserRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    }
    return true;
}

void FolderPrompt::go_to(const std::string& path) {
    const std::string folder = normalized(path);
    if (is_repository(folder)) return choose_folder(folder);
    if (show_folder(folder)) location_->clear();
}

void FolderPrompt::enter_typed() {
    // Return on a completion picked in its list: the completer writes it into the field after
    // the field has had the key, so the path is taken once it is there.
    if (completer_->popup()->isVisible() && completer_->popup()->currentIndex().isValid()) {
        QMetaObject::invokeMethod(this, &FolderPrompt::enter_typed, Qt::QueuedConnection);
        return;
    }
    // A typed path is text: it names a folder whose name is UTF-8. Nothing typed: the folder
    // shown (or the row chosen in it) is the answer, as Open gives.
    std::string typed = to_std(location_->text().trimmed());
    if (typed.empty()) return choose();
    if (typed.front() != '/') typed = joined(folder_, typed);
    go_to(typed);
}

void FolderPrompt::enter(QListWidgetItem* item) {
    if (!item) return;
    const QByteArray name = item->data(Qt::UserRole).toByteArray();
    go_to(joined(folder_, std::string(name.constData(), static_cast<std::size_t>(name.size()))));
}

void FolderPrompt::choose() {
    std::string chosen = folder_;
    if (const auto* item = folders_->currentItem(); item && item->isSelected()) {
        const QByteArray name = item->data(Qt::UserRole).toByteArray();
        chosen =
            joined(folder_, std::string(name.constData(), static_cast<std::size_t>(name.size())));
    }
    choose_folder(std::move(chosen));
}

void FolderPrompt::choose_folder(std::string folder) {
    if (done_) std::exchange(done_, nullptr)(std::move(folder));
    accept();
}

void FolderPrompt::offer_completions(const QString& typed) {
    // The folders of the folder the text names up to its last "/" (the one shown when it has
    // none), each written as the text goes on to it; hidden ones once a "." starts the name.
    const qsizetype slash = typed.lastIndexOf(QLatin1Char('/'));
    const QString head = slash < 0 ? QString() : typed.left(slash + 1);
    std::string folder = to_std(head);
    if (folder.empty())
        folder = folder_;
    else if (folder.front() != '/')
        folder = joined(folder_, folder);
    std::string error;
    const auto names = subfolders(folder, error, typed.mid(slash + 1).startsWith(QLatin1Char('.')));
    QStringList offered;
    if (names) {
        for (const std::string& name : *names)
            if (utf8::is_valid(name)) offered << head + to_qstring(name);
    }
    completions_->setStringList(offered);
}

void FolderPrompt::done(int result) {
    qApp->removeEventFilter(this);
    if (done_) std::exchange(done_, nullptr)(std::nullopt);
    QDialog::done(result);
}

bool FolderPrompt::is_kept_from_input(const QObject* watched) const {
    if (!isVisible() || !watched->isWidgetType()) return false;
    const QWidget* window = static_cast<const QWidget*>(watched)->window();
    // The prompt's own popups (its completion list) and tooltips take their input.
    return window != this && (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog);
}

bool FolderPrompt::eventFilter(QObject* watched, QEvent* event) {
    if (!is_kept_from_input(watched)) return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // No shortcut of the window beneath runs: the key comes as a key press, taken below.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Typed while the desktop still gave the keyboard to the window beneath (the prompt had
        // not finished showing): it belongs to the prompt.
        const auto* key = static_cast<const QKeyEvent*>(event);
        QKeyEvent moved(key->type(), key->key(), key->modifiers(), key->text(),
                        key->isAutoRepeat(), static_cast<quint16>(key->count()));
        QWidget* target = focusWidget() ? focusWidget() : location_;
        QCoreApplication::sendEvent(target, &moved);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        raise();
        activateWindow();
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
        return true;
    case QEvent::Close:
        // The desktop's close of the window beneath waits while the prompt asks (its answer goes
        // to that window); the program's own closing goes on.
        if (!event->spontaneous() || !static_cast<QWidget*>(watched)->isWindow()) return false;
        event->ignore();
        raise();
        activateWindow();
        return true;
    default:
        return false;
    }
}

} // namespace nubex::fw
