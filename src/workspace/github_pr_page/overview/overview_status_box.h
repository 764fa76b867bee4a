#pragma once

// The Overview's status under the description: the banner that asks the signed-in user for a
// review, then one bordered box with the review verdict, the checks panel (ring, verdict,
// counts and the list of checks) and whether the branch merges cleanly; a skeleton while its
// data loads, nothing when there is nothing to say.

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "api/records/checks.h"
#include "workspace/github_pr_page/overview/overview_checks.h"
#include "kit/theme.h"

class QHBoxLayout;
class QVBoxLayout;

namespace nubex::kit {
class Avatar;
class Button;
class Label;
} // namespace nubex::kit

namespace nubex::workspace::github_pr_page {

class PrOverview;

// The checks' ring: failing, pending and passing arcs by their counts, with a mark in the
// middle when all checks share one state.
class ChecksRing final : public QWidget {
  public:
    explicit ChecksRing(QWidget* parent = nullptr);
    void set_summary(const api::GithubPullRequestChecksSummary& summary);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    api::GithubPullRequestChecksSummary summary_;
};

// One row of the box: a 36-pixel mark (an icon, the pending ring, or a widget such as the
// checks ring), the title over the subtitle, and an optional control at the end; a line above
// it when it follows another row.
class StatusRow final : public QWidget {
  public:
    explicit StatusRow(const QString& id, QWidget* parent = nullptr);
    void set_texts(const QString& title, const QString& subtitle);
    void set_icon(const QString& path, kit::Hsla color);
    void set_pending_ring();
    // A widget in the mark's place (the row owns it).
    void set_mark_widget(QWidget* mark);
    void set_divider(bool divider);
    void add_trailing(QWidget* widget);
    // A click anywhere on the row (outside its buttons) runs `on_click`.
    void set_on_click(std::function<void()> on_click);
    kit::Label* title() const { return title_; }
    kit::Label* subtitle() const { return subtitle_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QHBoxLayout* layout_;
    kit::Label* title_;
    kit::Label* subtitle_;
    QString icon_;
    std::optional<kit::Hsla> color_;
    bool ring_ = false;
    bool divider_ = false;
    std::function<void()> on_click_;
    bool pressed_ = false;
};

// One check in the panel's list: state mark, the app's badge, name, duration and detail; a
// separator under every row but the last. A click opens its page through the platform.
class CheckRowWidget final : public QWidget {
  public:
    CheckRowWidget(PrOverview& overview, const CheckRow& row, bool separator,
                   QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void open();

    PrOverview& overview_;
    api::GithubCheckState state_;
    std::optional<std::string> url_;
    QString letter_;
    bool github_logo_ = false;
    kit::Avatar* avatar_ = nullptr;
    bool separator_;
};

class OverviewStatusBox final : public QWidget {
  public:
    explicit OverviewStatusBox(PrOverview& overview, QWidget* parent = nullptr);
    void sync();

  private:
    void sync_checks(bool divider);

    PrOverview& overview_;
    QWidget* banner_;
    QWidget* skeleton_;
    QWidget* box_;
    // Placeholders of the review and conflicts rows while their replies are not in.
    StatusRow* review_loading_;
    StatusRow* review_row_;
    StatusRow* checks_loading_;
    StatusRow* checks_error_;
    QWidget* checks_;
    ChecksRing* checks_ring_;
    kit::Label* checks_verdict_;
    kit::Label* checks_counts_;
    kit::Button* checks_toggle_;
    QWidget* checks_rows_;
    // What `checks_rows_` was built from.
    std::optional<std::vector<CheckRow>> shown_check_rows_;
    StatusRow* conflicts_row_;
    StatusRow* conflicts_loading_;
    kit::Button* conflicts_action_;
};

} // namespace nubex::workspace::github_pr_page
