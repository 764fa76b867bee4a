/*
 * Paints the rows of the GitHub lists straight onto a QPainter: each painter splits its rectangle
 * into lines with theme-relative sizes, then places icons, texts and chips from left to right,
 * passing the x that each step returns on to the next. A pull request is first turned into plain
 * text pieces and then drawn from them, so its wording does not depend on pixels. Texts that had
 * to be elided are recorded with their rectangles, and a tooltip lookup replays the same painting
 * into a throwaway picture to find the one under the pointer. Avatars load asynchronously: a row
 * paints without its picture at first, and a signal tells the list when to paint again. The font
 * cache is an unsynchronised static, so the painting belongs on the UI thread.
 */
#include "ui/github_rows.h"

#include <algorithm>
#include <map>
#include <utility>

#include <QFontMetrics>
#include <QPainter>
#include <QPicture>
#include <QPixmap>

#include "api/github_shared.h"
#include "api/records/pull_requests.h"
#include "api/records/repositories.h"
#include "core/relative_time.h"
#include "framework/strings.h"
#include "kit/avatar.h"
#include "kit/icons.h"
#include "kit/theme.h"
#include "ui/status.h"

namespace nubex::ui::github_rows {

namespace gs = api::github_shared;

namespace {

// Past this many pictures the cache starts over; avatars of a session are far fewer.
constexpr std::size_t MAX_AVATARS = 512;

QFont font_px(double rem, QFont::Weight weight = QFont::Normal) { return row_font(rem, weight); }

// The shared GitHub code and the kit each have their own Hsla type with the same four components;
// this and the next function copy them across unchanged, in opposite directions.
QColor color_of(gs::Hsla c) { return kit::Hsla{c.h, c.s, c.l, c.a}.to_qcolor(); }

gs::Hsla shared_hsla(kit::Hsla c) { return {c.h, c.s, c.l, c.a}; }

// A rounded chip with centred text; returns its width.
int draw_chip(QPainter& p, const QFont& font, const QString& text, int x, const QRect& line,
              const QColor& background, const QColor& foreground, const QColor& border) {
    const QFontMetrics fm(font);
    // The width is the text, the padding on both sides and one pixel of border at each end: a 30
    // px text with 6 px padding gives 44. paint_pull_request_row and paint_label_chips work out
    // this same sum before drawing, so a change here has to be made there too.
    const int pad = kit::theme().rem_px(0.375);
    const int w = fm.horizontalAdvance(text) + 2 * pad + 2;
    const int h = std::min(line.height(), kit::theme().rem_px(1.125));
    // The half-pixel shift puts the centre of the 1 px pen in the middle of a pixel, which keeps
    // the border sharp under antialiasing. With w = 44 the outline runs from x + 0.5 to x + 43.5,
    // so the stroke fills exactly the 44 px that are returned.
    const QRectF r(x + 0.5, line.center().y() - h / 2.0 + 0.5, w - 1, h - 1);
    // The hint, pen, brush and font stay set on the painter afterwards; the row painters wrap
    // their work in save and restore for this reason.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(background);
    p.drawRoundedRect(r, h / 2.0, h / 2.0);
    p.setFont(font);
    p.setPen(foreground);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
    return w;
}

} // namespace

void draw_icon(QPainter& p, const QString& path, const QColor& color, int x, int center_y, int size) {
    // Rendered at the device's pixel ratio so the icon stays crisp on scaled screens; a painter
    // without a device counts as ratio 1.
    const QPixmap pm = kit::render_icon(path, color, size, p.device() ? p.device()->devicePixelRatioF() : 1);
    if (!pm.isNull()) p.drawPixmap(x, center_y - size / 2, pm);
}

// Elides the text to `max_width` and returns where the drawn part ends, not where the box ends, so
// the next piece follows closely even after a short text. With no width left it draws nothing,
// records nothing and returns `x` unchanged.
int draw_text(QPainter& p, const QFont& font, const QColor& color, const QString& text, int x,
              const QRect& line, int max_width, CutTexts* cut) {
    if (max_width <= 0) return x;
    const QFontMetrics fm(font);
    const QString shown = fm.elidedText(text, Qt::ElideRight, max_width);
    const QRect box(x, line.top(), max_width, line.height());
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    // Comparing the strings tells whether eliding changed anything. The recorded rectangle is the
    // full box offered to the text, and the text is the whole one, ready for a tooltip.
    if (cut && shown != text) cut->push_back({box, text});
    return x + fm.horizontalAdvance(shown);
}

// `pos` has to be in the same coordinates as the rectangles `paint` lays out, and `paint` has to
// use the same row rectangle and data as the visible row; otherwise the recorded boxes do not
// match what is on screen.
QString cut_text_at(const QPoint& pos, const std::function<void(QPainter&, CutTexts&)>& paint) {
    // A picture records the drawing without pixels: the row's layout is all that is wanted.
    QPicture picture;
    CutTexts cut;
    {
        QPainter p(&picture);
        paint(p, cut);
    }
    // Pieces are tested in the order they were drawn, so the first one wins if two boxes overlap.
    for (const auto& piece : cut)
        if (piece.rect.contains(pos)) return piece.text;
    return {};
}

QFont row_font(double rem, QFont::Weight weight) {
    // Rows are painted many times a second; the fonts are made once per size and weight (and
    // again when the base size changes). UI thread only.
    static float cached_for = 0;
    static std::map<std::pair<int, int>, QFont> fonts;
    const auto& theme = kit::theme();
    // The cached pixel sizes derive from the base size, so a new base size empties the whole map.
    // The initial 0 makes the first call take this branch with an empty map and store the real
    // size.
    if (theme.font_size() != cached_for) {
        fonts.clear();
        cached_for = theme.font_size();
    }
    // The size is keyed in thousandths of a rem as an integer, which avoids comparing doubles:
    // 0.875 becomes 875. Sizes that differ by less than a thousandth can share one entry.
    const std::pair<int, int> key{static_cast<int>(rem * 1000), static_cast<int>(weight)};
    auto it = fonts.find(key);
    if (it == fonts.end()) {
        QFont f = theme.ui_font();
        // QFont accepts only pixel sizes above zero, hence the floor of 1.
        f.setPixelSize(std::max(1, theme.rem_px(rem)));
        f.setWeight(weight);
        it = fonts.emplace(key, f).first;
    }
    return it->second;
}

AvatarImages::AvatarImages(QObject* parent) : QObject(parent) {}

// Returns null for an empty URL, while a picture is loading, after a failed load and when there is
// no loader; callers then paint without a picture. The pointer refers into the map, so use it at
// once: a later call may clear the cache and leave it dangling.
const QImage* AvatarImages::image(const std::string& url) {
    if (url.empty()) return nullptr;
    if (auto it = images_.find(url); it != images_.end()) return &it->second;
    kit::ImageLoader* loader = kit::image_loader();
    // The loader is checked before the URL is marked as requested, so a URL asked for while no
    // loader exists can still be loaded later.
    if (!loader || requested_.contains(url)) return nullptr;
    // The limit counts requested URLs, whether or not their pictures arrived. Both containers are
    // emptied together: if the URLs stayed in `requested_` without their images, the check above
    // would return null for them and they would not be loaded again.
    if (requested_.size() >= MAX_AVATARS) {
        requested_.clear();
        images_.clear();
    }
    requested_.insert(url);
    // The URL is captured by value because the caller's string may be gone by the time the result
    // arrives.
    loader->load(fw::to_qstring(url), this, [this, url](Result<QImage> result) {
        // A failed or null result leaves the URL in `requested_`, so repaints do not ask for it
        // again until the cache starts over. No signal is sent, as nothing new can be drawn.
        if (!result || result->isNull()) return;
        images_[url] = std::move(*result);
        Q_EMIT image_ready();
    });
    return nullptr;
}

// The heights are fixed pixels while the row's lines are sized in rem, so the two must be kept in
// step. At 16 px per rem the second line ends at 8 + 20 + 2 + 16 = 46, and 8 of padding fits into
// 56; the label line adds 6 + 20, which gives 72 + 8 = 80.
int pull_request_row_height(const api::GithubPullRequest& pull_request) {
    return pull_request.labels.empty() ? PULL_REQUEST_ROW_HEIGHT : LABELLED_PULL_REQUEST_ROW_HEIGHT;
}

PullRequestRowText pull_request_row_text(const api::GithubPullRequest& pr,
                                         const PullRequestRowOptions& options,
                                         std::chrono::system_clock::time_point now) {
    using Kind = PullRequestMetaPiece::Kind;
    const auto state = gs::pull_request_row_state(pr.merged_at, pr.state, pr.draft);
    PullRequestRowText out;
    out.title = fw::to_qstring(pr.title);
    if (options.show_repository) {
        out.title = fw::to_qstring(gs::format_owner_repo(pr.repository.owner, pr.repository.repo)) +
                    QStringLiteral(" ") + out.title;
    }
    if (pr.comments_count > 0) out.comments = QString::number(pr.comments_count);
    out.state_chip = fw::to_qstring(gs::state_chip_text(state));

    // Binds `now`, so the state phrase and the "updated" label are both measured against the same
    // moment.
    const auto relative = [now](std::string_view t) {
        return relative_time::format_relative_time(t, now);
    };
    const QString phrase = fw::to_qstring(gs::time_phrase(state, pr.merged_at, pr.closed_at,
                                                          pr.created_at, pr.updated_at, relative));
    auto& meta = out.meta;
    meta.push_back({Kind::Text, QStringLiteral("#") + QString::number(pr.number)});
    // Appends the author's pieces at the point where it is called, which lets the branches below
    // place them before or after the phrase. A bot gets no avatar but a tag after its name.
    const auto author = [&] {
        meta.push_back({Kind::Text, QStringLiteral("by")});
        const QString name = fw::to_qstring(gs::author_display_name(pr.author.login));
        const bool bot = gs::is_bot_author(pr.author.login, pr.author.is_bot);
        if (!bot) meta.push_back({Kind::Avatar, name});
        meta.push_back({Kind::Author, name});
        if (bot) meta.push_back({Kind::BotTag, QStringLiteral("bot")});
    };
    // For open and draft pull requests the phrase comes before the author ("#12", phrase, "by",
    // name); for the other states the author comes first ("#12", "by", name, phrase). Without the
    // author only the phrase is added.
    const bool open = state == gs::PullRequestRowState::Open || state == gs::PullRequestRowState::Draft;
    if (options.show_author && open) {
        meta.push_back({Kind::Text, phrase});
        author();
    } else if (options.show_author) {
        author();
        meta.push_back({Kind::Text, phrase});
    } else {
        meta.push_back({Kind::Text, phrase});
    }
    meta.push_back({Kind::Text, QStringLiteral("\u2022")});
    meta.push_back({Kind::Text, QStringLiteral("updated ") + fw::to_qstring(relative(pr.updated_at))});
    return out;
}

void paint_pull_request_row(QPainter& p, const QRect& rect, const api::GithubPullRequest& pr,
                            const PullRequestRowOptions& options,
                            std::chrono::system_clock::time_point now, AvatarImages* avatars,
                            CutTexts* cut) {
    using Kind = PullRequestMetaPiece::Kind;
    const auto& theme = kit::theme();
    const auto& c = theme.colors();
    p.save();
    const int pad_x = theme.rem_px(0.75);
    const int pad_y = theme.rem_px(0.5);
    const QRect inner = rect.adjusted(pad_x, pad_y, -pad_x, -pad_y);
    const int line_h = theme.rem_px(1.25);
    const QRect first(inner.left(), inner.top(), inner.width(), line_h);
    // QRect::bottom() is the last row inside the rectangle (top + height - 1), so the + 1 is
    // needed to reach the first row below it before the spacing is added.
    const QRect second(inner.left(), first.bottom() + 1 + theme.rem_px(0.125), inner.width(),
                       theme.rem_px(1));
    const QRect third(inner.left(), second.bottom() + 1 + theme.rem_px(0.375), inner.width(),
                      line_h);
    const PullRequestRowText text = pull_request_row_text(pr, options, now);
    const QColor muted = c.muted_foreground.to_qcolor();
    const QFont meta = font_px(0.75);
    const int icon = theme.rem_px(0.75);

    // Line 1, laid out from the right: the state chip, then the comment count, then the state
    // icon and the title in what is left.
    const auto state = gs::pull_request_row_state(pr.merged_at, pr.state, pr.draft);
    const gs::Hsla state_hsla = gs::state_color(state, theme.is_dark(), shared_hsla(c.danger));
    const QColor state_color = color_of(state_hsla);
    // The chip is the outlined status tag of the state's colour.
    const StatusTagColors chip = status_tag_colors(kit::Hsla{state_hsla.h, state_hsla.s, state_hsla.l, state_hsla.a}, true);
    const QFont chip_font = font_px(0.75, QFont::Medium);
    // The chip is placed from its right edge, so its width has to be known before it is drawn.
    // This must be the same sum that draw_chip uses, or the chip would miss the row's edge.
    const int chip_w = QFontMetrics(chip_font).horizontalAdvance(text.state_chip) +
                       2 * theme.rem_px(0.375) + 2;
    // From here on `right` is the left edge of what has already been placed. With right() = 311
    // and a 44 px chip it becomes 268, and the chip covers 268 to 311.
    int right = first.right() + 1 - chip_w;
    draw_chip(p, chip_font, text.state_chip, right, first, chip.background.to_qcolor(), chip.foreground.to_qcolor(),
              chip.border.to_qcolor());
    right -= theme.rem_px(0.5);
    if (text.comments) {
        const int count_w = QFontMetrics(meta).horizontalAdvance(*text.comments);
        const int group_w = icon + theme.rem_px(0.25) + count_w;
        const int left = right - group_w;
        draw_icon(p, fw::to_qstring(gs::COMMENT_ICON), muted, left, first.center().y(), icon);
        // One pixel more than the measured width, so that the count is not elided by a tight fit.
        draw_text(p, meta, muted, *text.comments, left + icon + theme.rem_px(0.25), first, count_w + 1);
        right = left - theme.rem_px(0.5);
    }
    int x = first.left();
    draw_icon(p, fw::to_qstring(gs::state_icon(state)), state_color, x, first.center().y(), icon);
    x += icon + theme.rem_px(0.5);
    // The title takes whatever lies between the icon and the right-hand group. In a very narrow
    // row this is zero or negative, and draw_text then skips it.
    draw_text(p, font_px(0.875, QFont::Medium), c.foreground.to_qcolor(), text.title, x, first,
              right - x, cut);

    // Line 2: the pieces, 0.25 rem apart, cut where the row ends.
    const int gap = theme.rem_px(0.25);
    x = second.left();
    for (const auto& piece : text.meta) {
        // Stops before a piece that would start at or beyond the edge, so no later avatar or tag
        // is drawn outside the row.
        if (x >= second.right()) break;
        switch (piece.kind) {
        case Kind::Text:
            x = draw_text(p, meta, muted, piece.text, x, second, second.right() - x, cut);
            break;
        case Kind::Author:
            x = draw_text(p, font_px(0.75, QFont::Medium), c.foreground.to_qcolor(), piece.text, x,
                          second, second.right() - x, cut);
            break;
        case Kind::Avatar: {
            const int size = theme.rem_px(0.875);
            // Null until the picture has loaded; the call itself starts the load, so painting a
            // row is what fetches its avatar. The pointer is used right away, before another call
            // could clear the cache.
            const QImage* picture =
                avatars && pr.author.avatar_url ? avatars->image(*pr.author.avatar_url) : nullptr;
            p.setFont(meta);
            kit::paint_avatar(p, QRectF(x, second.center().y() - size / 2.0, size, size), piece.text,
                              picture);
            x += size;
            break;
        }
        case Kind::BotTag:
            x += draw_chip(p, font_px(0.625, QFont::Medium), piece.text, x, second,
                           c.secondary.to_qcolor(), c.secondary_foreground.to_qcolor(),
                           c.border.to_qcolor());
            break;
        }
        x += gap;
    }

    // Line 3: the labels.
    if (!pr.labels.empty()) paint_label_chips(p, third, third.left(), pr.labels);
    p.restore();
}

int paint_label_chips(QPainter& p, const QRect& line, int left,
                      const std::vector<api::GithubPullRequestLabel>& labels) {
    const auto& theme = kit::theme();
    const auto& c = theme.colors();
    const QFont font = font_px(0.75, QFont::Medium);
    const QFontMetrics fm(font);
    const int gap = theme.rem_px(0.25);
    const int pad = theme.rem_px(0.375);
    int x = left;
    for (const auto& label : labels) {
        const QString text = fw::to_qstring(label.name);
        const int w = fm.horizontalAdvance(text) + 2 * pad + 2;
        // The first chip that does not fit ends the line, even if a later, shorter one would fit,
        // so the labels shown are always the first ones in order. For a line from 0 to 199 with 80
        // px chips and a gap of 4, chips start at 0 and 84; a third would end at 248, so it is
        // left out.
        if (x + w > line.right()) break;
        const kit::ChipColors colors =
            label_chip_colors(label.color)
                .value_or(kit::ChipColors{c.secondary, c.secondary_foreground, c.border});
        // The gap is added after each chip, including the last, so the returned x already includes
        // it: 168 in the example above. When no chip is drawn, `left` comes back unchanged.
        x += draw_chip(p, font, text, x, line, colors.background.to_qcolor(),
                       colors.text.to_qcolor(), colors.border.to_qcolor()) +
             gap;
    }
    return x;
}

std::optional<kit::ChipColors> label_chip_colors(const std::optional<std::string>& color) {
    const auto& theme = kit::theme();
    const auto& c = theme.colors();
    // The shared code knows nothing of the kit's theme, so the theme's mode and the three colours
    // it mixes with are handed over in its own type. The result is converted back component by
    // component.
    const gs::ChipTheme chip_theme{theme.is_dark(), shared_hsla(c.background), shared_hsla(c.border),
                                   shared_hsla(c.foreground)};
    const auto custom = gs::label_chip_colors(color, chip_theme);
    if (!custom) return std::nullopt;
    auto kit_hsla = [](gs::Hsla h) { return kit::Hsla{h.h, h.s, h.l, h.a}; };
    return kit::ChipColors{kit_hsla(custom->background), kit_hsla(custom->text),
                           kit_hsla(custom->border)};
}

void paint_group_header(QPainter& p, const QRect& rect, const QString& key, bool collapsed,
                        CutTexts* cut) {
    const auto& theme = kit::theme();
    const auto& c = theme.colors();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A bar 1.5 rem high in the middle of its row, rounded on all four corners.
    const int height = std::min(rect.height(), theme.rem_px(1.5));
    const QRect bar(rect.left(), rect.top() + (rect.height() - height) / 2, rect.width(), height);
    QColor background = c.sidebar_accent.to_qcolor();
    // Scales the colour's existing alpha instead of replacing it, so a theme colour that is
    // already translucent becomes fainter still.
    background.setAlphaF(background.alphaF() * 0.5f);
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawRoundedRect(QRectF(bar), theme.radius(), theme.radius());
    const int pad = theme.rem_px(0.5);
    const int icon = theme.rem_px(0.75);
    const int cy = bar.center().y();
    int x = bar.left() + pad;
    const QColor muted = c.muted_foreground.to_qcolor();
    draw_icon(p,
              fw::to_qstring(collapsed ? gs::CHEVRON_RIGHT_ICON : gs::CHEVRON_DOWN_ICON), muted,
              x, cy, icon);
    x += icon + theme.rem_px(0.375);
    draw_icon(p, fw::to_qstring(gs::FOLDER_ICON), muted, x, cy, icon);
    x += icon + theme.rem_px(0.375);
    // The key may use the space up to the bar's right padding; a longer one is elided and added to
    // `cut`.
    draw_text(p, font_px(0.875), muted, key, x, bar, bar.right() - pad - x, cut);
    p.restore();
}

// Lays out the first line from both ends: the avatar on the left, then lock and pin from the
// right, with the name taking the rest. For a 300 px wide private row at 0 and 16 px per rem, the
// avatar covers 8 to 27, the lock 280 to 291, the pin 253 to 272 and the name 36 to 245. The pin's
// place is reserved whether or not it is drawn, so the name does not shift on hover.
RepositoryRowLayout repository_row_layout(const QRect& rect, bool is_private) {
    const auto& theme = kit::theme();
    const int pad = theme.rem_px(0.5);
    const QRect inner = rect.adjusted(pad, pad, -pad, -pad);
    const int line_h = theme.rem_px(1.5);
    const int gap = theme.rem_px(0.5);
    const int small = theme.rem_px(0.75);
    const QRect first(inner.left(), inner.top(), inner.width(), line_h);
    RepositoryRowLayout out;
    const int avatar = theme.rem_px(1.25);
    out.avatar = QRect(first.left(), first.center().y() - avatar / 2, avatar, avatar);
    // `right` is the last usable pixel, as in QRect::right(), which is why each left edge below is
    // `right - size + 1`.
    int right = first.right();
    if (is_private) {
        out.lock = QRect(right - small + 1, first.center().y() - small / 2, small, small);
        right = out.lock.left() - gap;
    }
    // The pin is a button: its hit area is larger than its drawing.
    const int hit = theme.rem_px(1.25);
    out.pin = QRect(right - hit + 1, first.center().y() - hit / 2, hit, hit);
    right = out.pin.left() - gap;
    // In a row too narrow for all parts the width is held at 0, and draw_text then draws no name.
    out.name = QRect(out.avatar.right() + 1 + gap, first.top(),
                     std::max(0, right - out.avatar.right() - gap), line_h);
    out.updated = QRect(inner.left(), first.bottom() + 1 + theme.rem_px(0.25), inner.width(),
                        theme.rem_px(1));
    return out;
}

void paint_repository_row(QPainter& p, const QRect& rect, const api::GithubUserRepository& repo,
                          bool pinned, bool hovered, std::chrono::system_clock::time_point now,
                          AvatarImages* avatars, CutTexts* cut) {
    const auto& theme = kit::theme();
    const auto& c = theme.colors();
    p.save();
    // The positions come from repository_row_layout alone, so the pin is drawn in the middle of
    // the same rectangle that any caller of that function gets as its hit area.
    const RepositoryRowLayout layout = repository_row_layout(rect, repo.private_);
    const QString full_name = fw::to_qstring(repo.full_name);
    const QImage* picture =
        avatars && repo.owner_avatar_url ? avatars->image(*repo.owner_avatar_url) : nullptr;
    p.setFont(font_px(0.75));
    kit::paint_avatar(p, QRectF(layout.avatar), full_name, picture);
    draw_text(p, font_px(0.875, QFont::Medium), c.foreground.to_qcolor(), full_name,
              layout.name.left(), layout.name, layout.name.width(), cut);
    const int small = theme.rem_px(0.75);
    // A pinned repository shows its pin in the foreground colour at all times; an unpinned one
    // shows it muted, and only while hovered.
    if (pinned || hovered) {
        const QColor pin = (pinned ? c.foreground : c.muted_foreground).to_qcolor();
        draw_icon(p, QStringLiteral("icons/pin.svg"), pin, layout.pin.center().x() - small / 2,
                  layout.pin.center().y(), small);
    }
    // The lock's rectangle is filled in only for private repositories, so it must not be used
    // outside this condition.
    if (repo.private_) {
        draw_icon(p, QStringLiteral("icons/lock.svg"), c.muted_foreground.to_qcolor(),
                  layout.lock.left(), layout.lock.center().y(), small);
    }
    draw_text(p, font_px(0.75), c.muted_foreground.to_qcolor(),
              QStringLiteral("Updated ") +
                  fw::to_qstring(relative_time::format_relative_time(repo.updated_at, now)),
              layout.updated.left(), layout.updated, layout.updated.width(), cut);
    p.restore();
}

} // namespace nubex::ui::github_rows
