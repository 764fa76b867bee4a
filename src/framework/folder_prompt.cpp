#include "framework/folder_prompt.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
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

// The folders in `folder`, hidden ones left out, sorted without regard to case; none when it
// cannot be read (`error` says why).
std::optional<std::vector<std::string>> subfolders(const std::string& folder, std::string& error) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.front() == '.') continue;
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
    auto* column = new QVBoxLayout(this);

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

    location_ = new QLineEdit(this);
    location_->setObjectName(QStringLiteral("folder-prompt-location"));
    location_->setPlaceholderText(QStringLiteral("Go to folder..."));
    column->addWidget(location_);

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

    connect(up, &QPushButton::clicked, this, [this] { show_folder(parent_of(folder_)); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(open_, &QPushButton::clicked, this, &FolderPrompt::choose);
    connect(folders_, &QListWidget::itemActivated, this, &FolderPrompt::enter);
    connect(location_, &QLineEdit::returnPressed, this, [this] {
        // A typed path is text: it names a folder whose name is UTF-8.
        std::string typed = to_std(location_->text().trimmed());
        if (typed.empty()) return;
        if (typed.front() != '/') typed = joined(folder_, typed);
        if (show_folder(typed)) location_->clear();
    });

    if (start.empty() || start.front() != '/' || !show_folder(start)) show_folder("/");
    folders_->setFocus();
}

bool FolderPrompt::show_folder(const std::string& path) {
    std::string folder = std::filesystem::path(path).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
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

void FolderPrompt::enter(QListWidgetItem* item) {
    if (!item) return;
    const QByteArray name = item->data(Qt::UserRole).toByteArray();
    show_folder(
        joined(folder_, std::string(name.constData(), static_cast<std::size_t>(name.size()))));
}

void FolderPrompt::choose() {
    std::string chosen = folder_;
    if (const auto* item = folders_->currentItem(); item && item->isSelected()) {
        const QByteArray name = item->data(Qt::UserRole).toByteArray();
        chosen =
            joined(folder_, std::string(name.constData(), static_cast<std::size_t>(name.size())));
    }
    if (done_) std::exchange(done_, nullptr)(std::move(chosen));
    accept();
}

void FolderPrompt::done(int result) {
    if (done_) std::exchange(done_, nullptr)(std::nullopt);
    QDialog::done(result);
}

} // namespace nubex::fw
