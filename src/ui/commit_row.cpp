/*
 * Builds the widgets of a commit row once and refills them for each commit. The constructor lays
 * out the avatar beside a column of summary and meta line but leaves the texts empty, so
 * set_commit has to follow before the row shows anything; render_commit_row does both. The stored
 * commit is shared between set_commit, which replaces it, and the copy control, which reads it
 * when clicked.
 */
#include "ui/commit_row.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "api/github_shared.h"
#include "core/relative_time.h"
#include "core/utf8.h"
#include "framework/strings.h"
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/code_shaping.h"
#include "kit/label.h"
#include "kit/tag.h"
#include "kit/theme.h"

namespace nubex::ui::github_rows {

namespace {

kit::Label* meta_label(QWidget* parent) {
    auto* label = new kit::Label({}, parent);
    label->set_text_size_rem(0.75);
    label->set_color_role(&kit::ThemeColors::muted_foreground);
    // The meta line's pieces keep their width; the summary above gives way instead.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

} // namespace

// Spacings are computed from the theme here and not again in set_commit. Every widget gets a
// parent, so Qt deletes them with the row and the members are plain pointers.
CommitRow::CommitRow(CopyText copy, QWidget* parent)
    : QWidget(parent), copy_text_(std::move(copy)) {
    const auto& theme = kit::theme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme.rem_px(0.75));
    avatar_ = new kit::Avatar(this);
    row->addWidget(avatar_, 0, Qt::AlignVCenter);

    auto* lines = new QWidget(this);
    auto* column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.rem_px(0.25));
    summary_ = new kit::ElidedLabel({}, lines);
    summary_->setObjectName(QStringLiteral("commit-row-summary"));
    summary_->set_text_size_rem(0.875);
    summary_->set_weight(500);
    column->addWidget(summary_);

    auto* meta = new QWidget(lines);
    auto* meta_row = new QHBoxLayout(meta);
    meta_row->setContentsMargins(0, 0, 0, 0);
    meta_row->setSpacing(theme.rem_px(0.25));
    // The SHA and its copy control form a group of their own, so that they sit closer together
    // (0.125 rem) than the other pieces of the line (0.25 rem).
    auto* sha_group = new QWidget(meta);
    auto* sha_row = new QHBoxLayout(sha_group);
    sha_row->setContentsMargins(0, 0, 0, 0);
    sha_row->setSpacing(theme.rem_px(0.125));
    sha_ = new kit::Tag({}, sha_group);
    sha_->setObjectName(QStringLiteral("commit-row-sha"));
    sha_->set_small(true);
    sha_row->addWidget(sha_);
    copy_area_ = new QWidget(sha_group);
    auto* copy_row = new QHBoxLayout(copy_area_);
    copy_row->setContentsMargins(0, 0, 0, 0);
    copy_ = new kit::Button(QString(), copy_area_);
    copy_->set_icon_path(QStringLiteral("icons/copy.svg"));
    copy_->set_variant(kit::ButtonVariant::Ghost);
    copy_->set_button_size(kit::ButtonSize::XSmall);
    copy_->set_tooltip(QStringLiteral("Copy sha"));
    copy_row->addWidget(copy_);
    sha_row->addWidget(copy_area_);
    meta_row->addWidget(sha_group);
    author_ = meta_label(meta);
    kit::show_as_typed(*author_);
    author_->setObjectName(QStringLiteral("commit-row-author"));
    meta_row->addWidget(author_);
    // The separator never changes, so no member keeps it.
    auto* dot = meta_label(meta);
    dot->setText(QStringLiteral("\u00b7"));
    meta_row->addWidget(dot);
    time_ = meta_label(meta);
    time_->setObjectName(QStringLiteral("commit-row-time"));
    meta_row->addWidget(time_);
    // The stretch takes the spare width and keeps the fixed-width pieces together at the left.
    meta_row->addStretch(1);
    column->addWidget(meta);
    // The column has the only stretch factor, so it gets the width the avatar leaves.
    row->addWidget(lines, 1);

    // The copy control copies and nothing else: a click on it never reaches the row below.
    connect(copy_, &kit::Button::clicked, this, [this] {
        // The SHA is read at the click, not when connecting, so a refilled row copies its current
        // commit. The check matters because calling an empty std::function throws.
        if (copy_text_) copy_text_(commit_.sha);
    });
}

void CommitRow::set_commit(const CommitRowData& commit, std::chrono::system_clock::time_point now) {
    commit_ = commit;
    // A missing name and a name of blanks both end as an empty view. The views do not own their
    // text, so they are converted within this call.
    const std::string_view named =
        commit.author_name ? utf8::trim_whitespace(*commit.author_name) : std::string_view();
    const QString author = named.empty() ? QStringLiteral("unknown") : fw::to_qstring(named);
    const std::string_view picture =
        commit.avatar_url ? utf8::trim_whitespace(*commit.avatar_url) : std::string_view();
    // The avatar gets the same fallback name as the label, and an empty picture text when there is
    // no URL.
    avatar_->set_person(author, fw::to_qstring(picture));
    summary_->set_text(fw::to_qstring(api::github_shared::commit_summary_line(commit.message)));
    sha_->set_text(fw::to_qstring(api::github_shared::short_sha(commit.sha)));
    const QString sha = fw::to_qstring(commit.sha);
    // The ids contain the full SHA, so they have to be renewed on each refill; otherwise a reused
    // row would still be found under its previous commit.
    copy_area_->setObjectName(QStringLiteral("copy-commit-sha-tooltip-") + sha);
    copy_->setObjectName(QStringLiteral("copy-commit-sha-") + sha);
    author_->setText(author);
    time_->setText(fw::to_qstring(relative_time::format_relative_time(commit.time, now)));
}

// The time label is worked out against the moment of this call and stays as it is until set_commit
// runs again. Without a parent the caller owns the row.
CommitRow* render_commit_row(const CommitRowData& commit, CopyText copy, QWidget* parent) {
    auto* row = new CommitRow(std::move(copy), parent);
    row->set_commit(commit);
    return row;
}

} // namespace nubex::ui::github_rows
