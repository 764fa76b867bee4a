#pragma once

#include <QWidget>

namespace nubex::kit {
class Button;
class Label;
} // namespace nubex::kit

namespace nubex::workspace::about_page {

class AboutPage;

// The About page's view: the header with its close button, the product title, the version
// box, "Check for updates" and the status line ("about-update-status").
class AboutPageWidget final : public QWidget {
    Q_OBJECT
  public:
    explicit AboutPageWidget(AboutPage& page, QWidget* parent = nullptr);

  private:
    void sync();

    AboutPage& page_;
    kit::Button* check_;
    kit::Label* status_;
};

} // namespace nubex::workspace::about_page
