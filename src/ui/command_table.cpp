/*
 * Turns command ids into palette rows and decides which rows and picker entries a query keeps. One
 * constant table holds the standard texts and icon paths; find_row scans it, make copies its texts
 * into a PaletteCommand, and the public builders add the rows whose wording or presence depends on
 * the page. The id is the link between a row and its icon. The match functions keep no state:
 * command rows take the query as typed, while the name and stash rules expect it lower-cased
 * beforehand.
 */
#include "ui/command_table.h"

#include <array>

#include "ui/file_icons.h"

namespace nubex::ui {

namespace {

// Pointers to string literals let the whole table be constexpr; QStrings are made only when a row
// or an icon is asked for.
struct RowText {
    std::uint8_t id;
    const char* title;
    const char* description;
    const char* icon;
};

// Ids are written out because they do not follow the position: 46 has no row, so id 47 sits at
// index 46. The array size must grow with each added row. A size that is too large would append
// zeroed rows with id 0 and null texts, hidden behind the real row 0.
constexpr std::array<RowText, 48> rows = {{
    {0, "Switch repository", "Switch to another recent repository", "icons/folder-open.svg"},
    {1, "Switch branch", "Checkout or create branches", "icons/git-branch.svg"},
    {2, "Git checkout detached", "Detach HEAD at a commit hash or tag", "icons/git-branch.svg"},
    {3, "Commit", "Create a commit (stages all changes if needed)", "icons/check.svg"},
    {4, "Rebase continue", "Continue the current rebase", "icons/check.svg"},
    {5, "Rebase skip", "Skip the current rebase commit", "icons/git-merge.svg"},
    {6, "Push", "Push local commits to the remote branch", "icons/arrow-up.svg"},
    {7, "Force push (with lease)", "Force push local commits to the remote branch", "icons/arrow-up.svg"},
    {8, "Undo last commit", "Undo the most recent local commit", "icons/undo.svg"},
    {9, "Amend", "Amend the most recent commit", "icons/replace.svg"},
    {10, "Stage file", "Stage the selected file", "icons/plus.svg"},
    {11, "Unstage file", "Unstage the selected file", "icons/minus.svg"},
    {12, "Accept all current conflicts", "Resolve all conflict regions by keeping current changes", "icons/replace.svg"},
    {13, "Accept all incoming conflicts", "Resolve all conflict regions by keeping incoming changes", "icons/replace.svg"},
    {14, "Create branch", "Create a new branch", "icons/plus.svg"},
    {15, "Create branch from...", "Create a new branch from an existing branch", "icons/plus.svg"},
    {16, "Delete branch", "Force delete a local branch, or delete a remote branch", "icons/delete.svg"},
    {17, "Merge branch", "Merge a branch into the current branch", "icons/git-merge.svg"},
    {18, "Abort merge", "Abort the current merge operation", "icons/undo.svg"},
    {19, "Rebase branch", "Rebase the current branch onto another branch", "icons/git-merge.svg"},
    {20, "Rebase interactive", "Interactively edit and reorder commits before rebasing", "icons/git-merge.svg"},
    {21, "Onto branch", "Start interactive rebase onto another branch", "icons/git-merge.svg"},
    {22, "Edit branch commits", "Reorder, squash, or edit commits without incorporating upstream changes", "icons/git-merge.svg"},
    {23, "Last N commits (HEAD~n)", "Start interactive rebase for the last N commits", "icons/git-merge.svg"},
    {24, "Abort rebase", "Abort the current rebase operation", "icons/undo.svg"},
    {25, "Create pull request", "Create a pull request for the current branch", "icons/git-pull-request-arrow.svg"},
    {26, "Cherry pick", "Apply one or more commits to the current branch", "icons/git-merge.svg"},
    {27, "Stage all", "Stage all changed files", "icons/plus.svg"},
    {28, "Unstage all", "Unstage all staged files", "icons/arrow-up-from-line.svg"},
    {29, "Pull", "Pull changes from the remote branch", "icons/arrow-down.svg"},
    {30, "Fetch", "Fetch updates from remote repositories", "icons/refresh-ccw.svg"},
    {31, "Stash", "Stash tracked changes", "icons/arrow-down-from-line.svg"},
    {32, "Stash with untracked", "Stash tracked and untracked changes", "icons/arrow-down-from-line.svg"},
    {33, "Apply stash", "Apply a stash entry without dropping it", "icons/arrow-up-from-line.svg"},
    {34, "Drop stash", "Delete a stash entry", "icons/delete.svg"},
    {35, "Pop stash", "Apply and delete a stash entry", "icons/arrow-up-from-line.svg"},
    {36, "Open repository", "Pick and open a local repository", "icons/folder-open.svg"},
    {37, "Go to Git", "Navigate to the Git page", "icons/git-branch.svg"},
    {38, "Go to GitHub", "Navigate to the GitHub page", "icons/github.svg"},
    {39, "Open from GitHub URL", "Open a supported GitHub page from a GitHub URL", "icons/github.svg"},
    {40, "Switch to PR branch", "Switch the local repository to the current pull request branch", "icons/git-branch.svg"},
    {41, "Show unchanged files", "Show all project files alongside changed files", "icons/scan-eye.svg"},
    {42, "Open History in sidebar", "Switch Git sidebar to History", "icons/history.svg"},
    {43, "Open Changes in sidebar", "Switch Git sidebar to Changes", "icons/file-code.svg"},
    {44, "Go to Git Config", "Edit ~/.gitconfig", nullptr},
    {45, "Go to Settings", "Navigate to Settings", "icons/settings-2.svg"},
    {47, "Go to About", "Navigate to About", "icons/info.svg"},
    {48, "Send Feedback", "Report a bug or suggest a feature", "icons/message-circle.svg"},
}};

// The result points into the constant table, so it stays valid; it is null for 46 and for ids
// above 48.
const RowText* find_row(std::uint8_t id) {
    for (const auto& row : rows)
        if (row.id == id) return &row;
    return nullptr;
}

// The id must have a row, since the result of find_row is used unchecked. Callers pass known ids
// or, like command_row, look first.
PaletteCommand make(std::uint8_t id) {
    const RowText* row = find_row(id);
    return {QString::fromUtf8(row->title), QString::fromUtf8(row->description), id};
}

} // namespace

bool PaletteCommand::matches_query(const PaletteCommand& row, const QString& query) {
    // A pasted URL does not occur in the row's own texts, so the row that opens GitHub URLs is
    // kept by parsing the query instead.
    if (row.id == 39 && parse_github_url(query.toStdString())) return true;
    if (query.isEmpty()) return true;
    const QString lower = query.toLower();
    if (row.title.toLower().contains(lower)) return true;
    // The description counts as well: "DELETE" is lowered to "delete" and keeps "Pop stash"
    // through "Apply and delete a stash entry".
    return row.description && row.description->toLower().contains(lower);
}

std::optional<PaletteCommand> command_row(std::uint8_t id) {
    // The texts of 6 and 41 depend on the page's state, so they are refused here and have their
    // own builders. The lookup also keeps make from being called for an id without a row.
    if (id == 6 || id == 41 || !find_row(id)) return std::nullopt;
    return make(id);
}

PaletteCommand push_command(bool publish) {
    PaletteCommand row = make(6);
    // Only the title changes; id and description stay those of row 6, so both forms run the same
    // command.
    if (publish) row.title = QStringLiteral("Push (Publish branch)");
    return row;
}

PaletteCommand unchanged_files_command(bool showing_unchanged_files) {
    if (!showing_unchanged_files) return make(41);
    // Both wordings carry id 41, so the id alone does not tell which way the switch goes.
    return {QStringLiteral("Hide unchanged files"),
            QStringLiteral("Show only files changed in this pull request"), 41};
}

namespace command_palette {

// The order of the pushes is the order of the rows. The Git page with GitHub access gets 38, 39,
// 44, 45, 47, 42, 43, 48; Settings without access gets 37, 44, 47, 48.
std::vector<PaletteCommand> navigation_commands(PalettePageKind page, bool github_access) {
    std::vector<PaletteCommand> out;
    if (page != PalettePageKind::Git) out.push_back(make(37));
    if (github_access) {
        // Only the GitHub home page drops this row; repository and pull request pages keep it as
        // the way back.
        if (page != PalettePageKind::GithubHome) out.push_back(make(38));
        out.push_back(make(39));
    }
    if (page != PalettePageKind::GitConfig) out.push_back(make(44));
    if (page != PalettePageKind::Settings) out.push_back(make(45));
    if (page != PalettePageKind::About) out.push_back(make(47));
    if (page == PalettePageKind::Git) {
        out.push_back(make(42));
        out.push_back(make(43));
    }
    out.push_back(make(48));
    return out;
}

} // namespace command_palette

QString command_icon(std::uint8_t id) {
    // Row 44 has a null icon in the table: it takes the icon the file icons give a .gitconfig
    // file, or the generic file icon if there is none.
    if (id == 44) {
        const auto icon = file_icon_for_path(QStringLiteral(".gitconfig"));
        return icon ? *icon : QStringLiteral("icons/file.svg");
    }
    const RowText* row = find_row(id);
    return row ? QString::fromUtf8(row->icon) : QString();
}

// Only the name is lowered here, so a query with a capital letter would never match.
bool name_matches_query(const QString& name, const QString& lower_query) {
    return lower_query.isEmpty() || name.toLower().contains(lower_query);
}

bool stash_matches_query(const PaletteStash& stash, const QString& lower_query) {
    if (lower_query.isEmpty()) return true;
    const QString index = QString::number(stash.index);
    // The number is matched as text, with and without "#". Stash 12 is found by "#1", "12" and
    // "2", but not by "#2"; a lone "#" keeps every stash.
    return stash.title.toLower().contains(lower_query) ||
           stash.detail.toLower().contains(lower_query) ||
           (QStringLiteral("#") + index).contains(lower_query) || index.contains(lower_query);
}

// The comparison is case-sensitive, and an empty query names nothing, unlike in the match rules
// above, where it keeps everything.
bool path_is_named(const QString& path, const QString& query) {
    if (query.isEmpty()) return false;
    if (path == query) return true;
    QStringView p(path);
    // Trailing separators are cut from the view only, so "/home/u/proj/" still ends in "proj" and
    // the path itself is not changed.
    while (p.endsWith(u'/') || p.endsWith(u'\\'))
        p.chop(1);
    // The path must be longer than the query, which keeps the index of the character before the
    // match at zero or above.
    if (p.size() <= query.size() || !p.endsWith(query)) return false;
    // The match must start at a component boundary. In "/home/u/proj" (12 characters) "proj" looks
    // at index 7, a slash, and matches; "roj" looks at index 8, the "p", and does not.
    const QChar before = p.at(p.size() - query.size() - 1);
    return before == u'/' || before == u'\\';
}

} // namespace nubex::ui
