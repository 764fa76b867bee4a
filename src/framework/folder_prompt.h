#pragma once

// The folder prompt of the desktop platform: one folder, chosen by walking the folders from a
// start folder. Folders are read and named as bytes, so a folder whose name is not UTF-8 is
// listed (its name shown with escapes) and chosen exactly; Qt's own file dialog knows a file
// only by a QString and leaves such a folder out.

#include <functional>
#include <optional>
#include <string>

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace nubex::fw {

class FolderPrompt final : public QDialog {
    Q_OBJECT
  public:
    // `done` gets the chosen folder, or none when the prompt is cancelled or closed; once.
    FolderPrompt(const std::string& title, std::string start,
                 std::function<void(std::optional<std::string>)> done, QWidget* parent = nullptr);

    // The folder shown, as bytes.
    const std::string& folder() const { return folder_; }
    // Shows `folder` (an absolute path) when it is a folder that can be read; false otherwise.
    bool show_folder(const std::string& path);

  protected:
    void done(int result) override;

  private:
    void enter(QListWidgetItem* item);
    void choose();

    std::function<void(std::optional<std::string>)> done_;
    std::string folder_;
    QLabel* where_;
    QLineEdit* location_;
    QListWidget* folders_;
    QPushButton* open_;
    QLabel* problem_;
};

} // namespace nubex::fw
