#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "api/client.h"
#include "framework/task.h"
#include "kit/dialog.h"

namespace nubex::fw {
class GlobalStores;
}
namespace nubex::kit {
class Root;
class TextInput;
}
namespace nubex::ui {
class DropdownSelect;
}

namespace nubex::workspace::feedback_dialog {

// "feature" for the select's "Feature Request", else "bug" (nothing selected included).
QString feedback_type(const ui::DropdownSelect& select);

// The "Send Feedback" dialog. Submit sends the report and keeps the dialog open, its Submit
// button busy, until the backend answers: success closes it with a success notification; a
// failure shows the error notification and leaves the typed text in place for another try.
// The object lives beside the dialog in the window's root, so a reply that arrives after the
// user closed the dialog still gets its notification.
class FeedbackDialog final : public QObject {
    Q_OBJECT
  public:
    // Opens a new, empty dialog on `root` with a copy of the workspace's backend client.
    static FeedbackDialog* open(kit::Root& root, fw::GlobalStores& stores);

    kit::Dialog* dialog() const { return dialog_; }
    bool is_sending() const { return sending_; }

    // The dialog's confirm: false keeps it open (a blank title, or the request underway).
    bool submit();

  private:
    FeedbackDialog(kit::Root& root, api::ApiClient client);
    void build(kit::Dialog& dialog);
    void show_result(const Status& result);
    void set_busy(bool busy);
    void finish_if_done();

    QPointer<kit::Root> root_;
    api::ApiClient client_;
    QPointer<kit::Dialog> dialog_;
    ui::DropdownSelect* type_ = nullptr;
    kit::TextInput* title_ = nullptr;
    kit::TextInput* description_ = nullptr;
    bool sending_ = false;
    fw::Task<void> send_task_;
};

// Opens the feedback dialog in `root`, when it still exists (what "Send Feedback" runs).
std::function<void()> opener(kit::Root& root, fw::GlobalStores& stores);

} // namespace nubex::workspace::feedback_dialog
