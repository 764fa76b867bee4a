#pragma once

// The folder prompt of the desktop platform: one folder, chosen by walking the folders from a
// start folder or by typing its path. Folders are read and named as bytes, so a folder whose
// name is not UTF-8 is listed (its name shown with escapes) and chosen exactly; Qt's own file
// dialog knows a file only by a QString and leaves such a folder out.

#include <functional>
#include <optional>
#include <string>

#include <QDialog>

class QCompleter;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStringListModel;

namespace nubex::fw {

// The keyboard starts in the path field. Return there enters the folder typed, opens it when it
// is a repository (it holds ".git"), and opens the folder shown when nothing is typed; Return on
// a row does the same for its folder. As a modal dialog, the prompt keeps the other windows of
// the program from input while it is open; what is typed into them meanwhile (before the
// desktop has given it the keyboard, say) goes to the prompt instead of being lost, which Qt's
// own modality would drop.
class FolderPrompt final : public QDialog {
    Q_OBJECT
  public:
    // `done` gets the chosen folder, or none when the prompt is cancelled or closed; once.
    FolderPrompt(const std::string& title, std::string start,
                 std::function<void(std::optional<std::string>)> done, QWidget* parent = nullptr);
    ~FolderPrompt() override;

    // Shows the prompt in front of the program's windows, with the keyboard in its path field.
    void open_prompt();
    // The folder shown, as bytes.
    const std::string& folder() const { return folder_; }
    // Shows `folder` (an absolute path) when it is a folder that can be read; false otherwise.
    bool show_folder(const std::string& path);

  protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Return on a folder: a repository is opened, another folder entered.
    void go_to(const std::string& path);
    void enter_typed();
    void enter(QListWidgetItem* item);
    void choose();
    void choose_folder(std::string folder);
    // The folders the typed text may go on to, for its completion.
    void offer_completions(const QString& typed);
    // Whether an event for `watched` is for another window of the program, which the prompt
    // keeps from input (and from closing) while it is open.
    bool is_kept_from_input(const QObject* watched) const;

    std::function<void(std::optional<std::string>)> done_;
    std::string folder_;
    QLabel* where_;
    QLineEdit* location_;
    QStringListModel* completions_;
    QCompleter* completer_;
    QListWidget* folders_;
    QPushButton* open_;
    QLabel* problem_;
};

} // namespace nubex::fw
