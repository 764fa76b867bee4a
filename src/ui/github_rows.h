#pragma once

// The rows the GitHub lists paint into their variable lists: pull requests, repositories,
// repository group headers and label chips. Rows are painted, not built from widgets, so a
// list of thousands of rows draws only what is in view.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QFont>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include "kit/label_chip.h"

class QColor;
class QPainter;

namespace nubex::api {
struct GithubPullRequest;
struct GithubPullRequestLabel;
struct GithubUserRepository;
} // namespace nubex::api

namespace nubex::ui::github_rows {

inline constexpr int GROUP_HEADER_HEIGHT = 26;
inline constexpr int PULL_REQUEST_ROW_HEIGHT = 56;
inline constexpr int LABELLED_PULL_REQUEST_ROW_HEIGHT = 80;
inline constexpr int REPOSITORY_ROW_HEIGHT = 56;

// Avatar pictures by URL for painted rows: each URL is fetched once through the kit's image
// loader (none installed: initials only), and `image_ready` asks the lists to paint again.
class AvatarImages final : public QObject {
    Q_OBJECT
public:
    explicit AvatarImages(QObject* parent = nullptr);
    // The picture when it has arrived; the first call for a URL starts loading it.
    const QImage* image(const std::string& url);

Q_SIGNALS:
    void image_ready();

private:
    std::unordered_map<std::string, QImage> images_;
    std::unordered_set<std::string> requested_;
};

// A text a row drew cut short with "…": where it stands and what it says whole. Painters
// that are handed a list add each text they cut, so a list can show the whole text as the
// tooltip of that spot.
struct CutText {
    QRect rect;
    QString text;
};
using CutTexts = std::vector<CutText>;

// Paints a row off screen with `paint`, which adds the texts it cut to the list it is given,
// and returns the whole text of the one at `pos`, or empty when no cut text lies there.
QString cut_text_at(const QPoint& pos, const std::function<void(QPainter&, CutTexts&)>& paint);

// The font of painted rows: the theme's font at `rem` and `weight`.
QFont row_font(double rem, QFont::Weight weight = QFont::Normal);

// 80 px with labels (a third line of chips), 56 px without.
int pull_request_row_height(const api::GithubPullRequest& pull_request);

struct PullRequestRowOptions {
    bool show_repository = false; // "owner/name" before the title
    bool show_author = true;      // "by" and the author badge
};

// One piece of a pull-request row's second line, in drawing order.
struct PullRequestMetaPiece {
    enum class Kind {
        Text,   // muted text
        Avatar, // the author's avatar (initials of `text` until the picture arrives)
        Author, // the author's display name, in the foreground colour
        BotTag, // the small "bot" tag after a bot's name
    };
    Kind kind = Kind::Text;
    QString text;
    bool operator==(const PullRequestMetaPiece&) const = default;
};

// What a pull-request row shows, before it is drawn: the first line's title, comment count
// (none when there are no comments) and state chip, and the second line's pieces:
// "#n", the time phrase of its state with "by" and the author, "•" and "updated <label>".
// Times are labelled against `now`.
struct PullRequestRowText {
    QString title;
    std::optional<QString> comments;
    QString state_chip;
    std::vector<PullRequestMetaPiece> meta;
};
PullRequestRowText pull_request_row_text(const api::GithubPullRequest& pull_request,
                                         const PullRequestRowOptions& options,
                                         std::chrono::system_clock::time_point now);

// The shared pull-request row: state icon and title, the comment count and the state chip on
// the first line; the pieces of `pull_request_row_text` on the second; label chips on a third
// when it has labels.
void paint_pull_request_row(QPainter& painter, const QRect& rect,
                            const api::GithubPullRequest& pull_request,
                            const PullRequestRowOptions& options,
                            std::chrono::system_clock::time_point now,
                            AvatarImages* avatars = nullptr, CutTexts* cut = nullptr);

// A repository group header: chevron (right when collapsed, down when expanded) and folder
// icon at 0.75 rem, then the key in the muted colour on one line, cut with "…", on a bar of
// the sidebar's accent colour at half its opacity with rounded corners.
void paint_group_header(QPainter& painter, const QRect& rect, const QString& key, bool collapsed,
                        CutTexts* cut = nullptr);

// An icon `size` px square at `x`, vertically centred on `center_y`, in `color`.
void draw_icon(QPainter& p, const QString& path, const QColor& color, int x, int center_y, int size);
// `text` on `line` from `x`, cut with "…" past `max_width` (and then added to `cut`); returns
// the x after it.
int draw_text(QPainter& p, const QFont& font, const QColor& color, const QString& text, int x,
              const QRect& line, int max_width, CutTexts* cut = nullptr);

// Label chips on one line from `left`, vertically centred in `line`; chips that do not fit
// before `line.right()` are left out. Returns the x after the last chip drawn.
int paint_label_chips(QPainter& painter, const QRect& line, int left,
                      const std::vector<api::GithubPullRequestLabel>& labels);

// The colours of a GitHub label's chip in the current theme (its colour mixed with the theme's),
// or none for the neutral chip: no colour, a blank one or one that does not parse.
std::optional<kit::ChipColors> label_chip_colors(const std::optional<std::string>& color);

// Where the parts of a repository row go inside its rectangle.
struct RepositoryRowLayout {
    QRect avatar;
    QRect name;
    QRect pin;
    QRect lock; // empty for a public repository
    QRect updated;
};
RepositoryRowLayout repository_row_layout(const QRect& rect, bool is_private);

// A repository row: avatar, full name, pin button (shown when pinned or `hovered`), lock for a
// private repository, and "Updated <label>".
void paint_repository_row(QPainter& painter, const QRect& rect,
                          const api::GithubUserRepository& repository, bool pinned, bool hovered,
                          std::chrono::system_clock::time_point now,
                          AvatarImages* avatars = nullptr, CutTexts* cut = nullptr);

} // namespace nubex::ui::github_rows
