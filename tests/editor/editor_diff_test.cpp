// Diffs against the repository, their recomputation, the projection and single-hunk actions.

#include "editor_fixture.h"

namespace nubex::editor::testing {
namespace {

// Gives the key of the first hunk that adds or removes a line of exactly this text, without its
// line break. Context lines do not count. With unstaged set to true or false only that side is
// searched, otherwise both. An empty key means that no such change exists or that there is no
// projection, and the tests use it to prove a change absent.
std::string hunk_changing(const Editor& e, std::string_view text,
                          std::optional<bool> unstaged = {}) {
    if (const auto& p = e.projection()) {
        for (const auto& [key, hunk] : p->hunks) {
            // The same text can stand in a staged and in an unstaged hunk, so the side has to be
            // checked before the lines.
            if (unstaged && hunk.unstaged != *unstaged) continue;
            for (const auto& line : hunk.lines)
                if (line.kind != git::DiffLineKind::Context && line.text == text) return key;
        }
    }
    return {};
}

// Three versions are set up: HEAD has a b c, the index a B c and the working file a B c d. So B is
// a staged change and d an unstaged one.
TEST_F(EditorTest, AFileEditorLoadsItsDiffAgainstHeadAndIndexAndRecomputesAfterEdits) {
    TestRepo repo;
    repo.write("f.txt", "a\nb\nc\n");
    repo.commit_all("init");
    repo.write("f.txt", "a\nB\nc\n");
    repo.git({"add", "f.txt"});
    repo.write("f.txt", "a\nB\nc\nd\n");
    auto e = open(repo, "f.txt");
    ASSERT_TRUE(e->diff_base_loaded());
    EXPECT_EQ(**e->head_text(), "a\nb\nc\n");
    EXPECT_EQ(**e->index_text(), "a\nB\nc\n");
    ASSERT_TRUE(e->diffs());
    EXPECT_EQ(e->diffs()->staged.hunks.size(), 1u);
    EXPECT_FALSE(hunk_changing(*e, "B", false).empty()); // staged
    EXPECT_FALSE(hunk_changing(*e, "d", true).empty());  // unstaged

    // An edit recomputes once its debounce has passed; earlier requests give up.
    e->move_to_end();
    e->replace_text_in_range(std::nullopt, "e\n");
    e->replace_text_in_range(std::nullopt, "f\n");
    settle();
    // Only the second edit brings in "f", so a diff made from the text after the first edit would
    // not pass.
    EXPECT_FALSE(hunk_changing(*e, "f", true).empty());
}

TEST_F(EditorTest, FindReachesLinesFoldedAwayAndUnfoldsThemWhenSteppedTo) {
    TestRepo repo;
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "line " + std::to_string(i) + "\n";
    repo.write("f.txt", text);
    repo.commit_all("init");
    std::string changed = text;
    changed.replace(0, 7, "first changed\n");
    changed += "last added\n";
    repo.write("f.txt", changed);
    auto e = open(repo, "f.txt");
    ASSERT_TRUE(e->projection());
    const std::uint64_t folded_line = 30;
    ASSERT_FALSE(e->projection()->doc_line_rows[folded_line]) << "folded away";

    e->open_find();
    // "line 3" shows beside the first change; "line 30" to "line 39" are folded away.
    e->set_find_query_text("line 3");
    settle();
    ASSERT_EQ(e->find_matches().size(), 11u);
    EXPECT_FALSE(e->find_matches()[0].fold);
    EXPECT_TRUE(e->find_matches()[1].fold);
    EXPECT_EQ(e->current_match(), 0u);
    EXPECT_FALSE(e->projection()->doc_line_rows[folded_line]) << "typing unfolds nothing";
    // A character offset does not depend on folding, so it can be taken before the fold opens.
    const std::uint64_t start = e->text().line_to_char(folded_line);

    e->find_next();
    settle();
    ASSERT_TRUE(e->projection()->doc_line_rows[folded_line]) << "unfolded";
    EXPECT_EQ(e->selection(), (Selection{start, start + 6}));
    ASSERT_EQ(e->find_matches().size(), 11u);
    EXPECT_FALSE(e->find_matches()[1].fold);
    EXPECT_EQ(e->current_match(), 1u);
    // Unfolding moves rows, so the matches must be worked out again; a row kept from before would
    // point to the wrong place.
    EXPECT_EQ(e->find_matches()[1].row, *e->projection()->doc_line_rows[folded_line]);
}

TEST_F(EditorTest, TypingOnARemovedLineSaysWhyNothingWasTyped) {
    TestRepo repo;
    repo.write("f.txt", "keep\nold\nend\n");
    repo.commit_all("init");
    repo.write("f.txt", "keep\nnew\nend\n");
    auto e = open(repo, "f.txt");
    ASSERT_TRUE(e->projection());
    ASSERT_TRUE(e->display_row(1) && row_kind(*e->display_row(1)) == RowKind::Removed);
    // Row 1 is the removed "old", between "keep" and the added "new". It belongs to no line of the
    // document, so typed text has nowhere to go.
    e->set_row_selection({1, 1}, {1, 1});
    e->replace_text_in_range(std::nullopt, "x");
    EXPECT_EQ(e->text().to_string(), "keep\nnew\nend\n");
    ASSERT_TRUE(e->notice());
    EXPECT_EQ(e->notice()->kind, EditorNotice::Kind::Info);
    EXPECT_TRUE(e->notice()->text.starts_with("Removed lines are not part of the file")) << e->notice()->text;
}

// git diff refuses such a file ("clean filter 'crypt' failed"): the file is not shown as
// unchanged with no word, and the word goes once the diff can be read again.
TEST_F(EditorTest, ADiffThatCannotBeReadIsSaidAndNotShownAsNoChange) {
    TestRepo repo;
    repo.write(".gitattributes", "*.sec filter=crypt\n");
    repo.write("f.sec", "secret\n");
    repo.commit_all("init");
    // The command false always exits with 1, and required makes git treat that as an error instead
    // of taking the content unfiltered. Both are set after the commit, which would otherwise fail
    // as well.
    repo.git({"config", "filter.crypt.clean", "false"});
    repo.git({"config", "filter.crypt.required", "true"});
    repo.write("f.sec", "secret\nedited\n");
    // Makes sure that git itself refuses here, so that the notice below has a real cause.
    EXPECT_NE(repo.git_raw({"diff"}).exit_code, 0);
    auto e = open(repo, "f.sec");
    ASSERT_TRUE(e->notice());
    EXPECT_EQ(e->notice()->kind, EditorNotice::Kind::Error);
    EXPECT_EQ(e->notice()->text,
              "The required clean filter 'crypt' of f.sec failed: external filter 'false' failed 1");

    // cat hands the content through unchanged, so the filter succeeds. The file has not changed,
    // so the diff is reloaded by hand.
    repo.git({"config", "filter.crypt.clean", "cat"});
    e->reload_diff();
    settle();
    EXPECT_FALSE(e->notice());
    EXPECT_FALSE(hunk_changing(*e, "edited").empty());
}

TEST_F(EditorTest, IgnoringWhitespaceHidesWhitespaceOnlyChangesAndSplitPairsLines) {
    TestRepo repo;
    repo.write("f.txt", "x = 1\ny = 2\n");
    repo.commit_all("init");
    // The first line changes only in its indentation, the second in its content.
    repo.write("f.txt", "    x = 1\ny = 3\n");
    auto e = open(repo, "f.txt");
    EXPECT_FALSE(hunk_changing(*e, "    x = 1").empty());
    e->set_ignore_whitespace(true);
    settle();
    // The line may still be in a hunk as context, which the helper skips.
    EXPECT_TRUE(hunk_changing(*e, "    x = 1").empty());
    EXPECT_FALSE(hunk_changing(*e, "y = 3").empty());

    e->set_diff_layout(Layout::Split);
    ASSERT_TRUE(e->projection());
    const auto pairs =
        std::count_if(e->projection()->rows.begin(), e->projection()->rows.end(),
                      [](const DisplayRow& r) { return row_kind(r) == RowKind::Pair; });
    // The one pair is "y = 2" opposite "y = 3"; the indented line counts as unchanged and makes
    // none.
    EXPECT_EQ(pairs, 1);
}

TEST_F(EditorTest, LargeTextsBuildTheirProjectionOnThePoolAndAStaleBuildIsDropped) {
    std::string old_text, new_text;
    // Every thousandth line differs, six in all, in a text large enough to leave the calling
    // thread.
    for (int i = 0; i < 6000; ++i) {
        old_text += "line " + std::to_string(i) + "\n";
        new_text += (i % 1000 == 0 ? "changed " : "line ") + std::to_string(i) + "\n";
    }
    auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f", false);
    ASSERT_TRUE(d.has_value());
    auto e = plain("");
    e->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
    EXPECT_FALSE(e->projection()); // not yet: it builds on the pool
    EXPECT_TRUE(e->projection_pending());
    // A text replaced meanwhile voids the build.
    e->load_text("short\n");
    // Lets the outdated build run to its end. Its result must not be put in place, since its rows
    // would describe a text the editor no longer holds.
    executor_.run_until_idle();
    EXPECT_FALSE(e->projection_pending());
    EXPECT_FALSE(e->projection());

    e->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
    executor_.run_until_idle();
    ASSERT_TRUE(e->projection());
    // Unfolded there would be 6000 lines and 6 removed ones, 6006 rows.
    EXPECT_LT(e->projection()->rows.size(), 200u); // unchanged stretches fold
}

TEST_F(EditorTest, ADiffShownForReadingHasARowPerLineOfTheFileAndNoneAfterItsLastBreak) {
    // A missing old text stands for a file that did not exist before. A text that ends in a break
    // has an empty last line in the document, and the expected count leaves it out: "a\nb\nc\n"
    // gives 3 rows, not 4.
    struct Case {
        const char* name;
        std::optional<std::string> old_text;
        std::string new_text;
        std::size_t rows;
    };
    const Case cases[] = {
        {"an added file", std::nullopt, "a\nb\nc\n", 3},
        {"a changed last line", "a\nb\nc\n", "a\nb\nC\n", 4}, // c removed, C added
        {"no break at the end", "a\n", "a\nb", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = git::diff::diff_texts(git::DiffKind::Full, c.old_text, c.new_text, "f", false);
        ASSERT_TRUE(d.has_value());
        auto e = plain("");
        e->set_text_and_diff(c.new_text, DiffSet{*d, {}, {}});
        executor_.run_until_idle();
        ASSERT_TRUE(e->projection());
        EXPECT_EQ(e->projection()->rows.size(), c.rows);
    }
}

TEST_F(EditorTest, HunksStageUnstageAndRestoreOneAtATime) {
    TestRepo repo;
    std::string base;
    for (int i = 0; i < 20; ++i)
        base += "line " + std::to_string(i) + "\n";
    repo.write("f.txt", base);
    repo.commit_all("init");
    // Twelve unchanged lines, 3 to 14, lie between the two changes, so each gets a hunk of its
    // own.
    std::string work = base;
    work.replace(work.find("line 2\n"), 7, "two\n");
    work.replace(work.find("line 15\n"), 8, "fifteen\n");
    repo.write("f.txt", work);
    auto e = open(repo, "f.txt");
    int writes = 0;
    QObject::connect(e.get(), &Editor::repository_changed, [&] { ++writes; });

    // Two requests in a row: the second waits for the reload after the first.
    e->request_hunk_action(hunk_changing(*e, "two"), HunkAction::Stage);
    // This key comes from the projection as it was before the first write, so it must still find
    // its hunk after the reload.
    e->request_hunk_action(hunk_changing(*e, "fifteen"), HunkAction::Stage);
    EXPECT_TRUE(e->hunk_action_in_flight());
    EXPECT_EQ(e->queued_hunk_actions(), 1u);
    // Settles twice, because the queued action begins only after the first one has written and
    // reloaded.
    settle();
    settle();
    // The helper returns git's output without its final line break, so it is added back before
    // comparing.
    EXPECT_EQ(repo.git({"show", ":f.txt"}) + "\n", work);
    EXPECT_FALSE(e->hunk_action_in_flight());
    EXPECT_EQ(writes, 2); // the page hears of each write

    // Staging a staged hunk does nothing; unstaging it takes it out of the index again.
    e->request_hunk_action(hunk_changing(*e, "two", false), HunkAction::Stage);
    settle();
    e->request_hunk_action(hunk_changing(*e, "two", false), HunkAction::Unstage);
    settle();
    std::string only_fifteen = base;
    only_fifteen.replace(only_fifteen.find("line 15\n"), 8, "fifteen\n");
    EXPECT_EQ(repo.git({"show", ":f.txt"}) + "\n", only_fifteen);

    // Restoring the unstaged hunk rewrites the working file and the editor shows it.
    e->request_hunk_action(hunk_changing(*e, "two", true), HunkAction::Restore);
    settle();
    EXPECT_EQ(repo.read("f.txt"), only_fifteen);
    EXPECT_EQ(e->text().to_string(), only_fifteen);
    EXPECT_TRUE(hunk_changing(*e, "two").empty());
}

TEST_F(EditorTest, StagingAFileNotInTheIndexAddsJustTheHunksLines) {
    TestRepo repo;
    repo.write("other.txt", "x\n");
    repo.commit_all("init");
    repo.write("new.txt", "fresh\nlines\n");
    auto e = open(repo, "new.txt");
    // Both lines belong to one hunk, so this single request must create the index entry with the
    // two of them.
    e->request_hunk_action(hunk_changing(*e, "fresh"), HunkAction::Stage);
    settle();
    EXPECT_EQ(repo.git({"show", ":new.txt"}), "fresh\nlines");
}

TEST_F(EditorTest, HunksOfALatin1FileStageAndUnstageItsBytesUnchanged) {
    TestRepo repo;
    // The byte e9 is an e with an acute accent in Latin-1, but before a line break it is not valid
    // UTF-8. Decoding and encoding it carelessly on the way to the index would change the bytes.
    const std::string base = "caf\xe9\none\nna\xefve\n";
    repo.write("latin1.txt", base);
    repo.commit_all("init");
    const std::string work = "caf\xe9\nun \xe9t\xe9\nna\xefve\n";
    repo.write("latin1.txt", work);
    auto e = open(repo, "latin1.txt");
    // The search text is given in the file's own bytes, so the hunk lines must hold them
    // undecoded.
    e->request_hunk_action(hunk_changing(*e, "un \xe9t\xe9"), HunkAction::Stage);
    settle();
    EXPECT_EQ(repo.git({"show", ":latin1.txt"}) + "\n", work);
    e->request_hunk_action(hunk_changing(*e, "un \xe9t\xe9", false), HunkAction::Unstage);
    settle();
    EXPECT_EQ(repo.git({"show", ":latin1.txt"}) + "\n", base);
    // Staging and unstaging write to the index alone; the working file keeps its change.
    EXPECT_EQ(repo.read("latin1.txt"), work);
}

TEST_F(EditorTest, EditingALineOfAStagedHunkWithdrawsItFromTheIndexCopyOnce) {
    TestRepo repo;
    repo.write("f.txt", "a\nb\nc\n");
    repo.commit_all("init");
    repo.write("f.txt", "a\nB\nc\n");
    repo.git({"add", "f.txt"});
    auto e = open(repo, "f.txt");
    ASSERT_FALSE(hunk_changing(*e, "B", false).empty());
    e->place_caret(e->text().line_to_char(1) + 1);
    e->replace_text_in_range(std::nullopt, "!");
    EXPECT_TRUE(e->index_text_modified());
    EXPECT_EQ(**e->index_text(), "a\nb\nc\n");
    settle();
    // With "b" back in the index copy, the whole step from "b" to "B!" counts as unstaged.
    EXPECT_FALSE(hunk_changing(*e, "B!", true).empty()); // now an unstaged change
    // Saving writes the copy into the index.
    e->save();
    settle();
    EXPECT_FALSE(e->index_text_modified());
    EXPECT_EQ(repo.git({"show", ":f.txt"}), "a\nb\nc");
    EXPECT_EQ(repo.read("f.txt"), "a\nB!\nc\n");
}

TEST_F(EditorTest, ResolvingAConflictKeepsAStagedChangeOnTheLineAfterItsRegion) {
    TestRepo repo;
    // The markers are committed as well, so HEAD and index differ only in the line after the
    // region.
    const std::string region = "<<<<<<< ours\nmine\n=======\ntheirs\n>>>>>>> theirs\n";
    repo.write("f.txt", region + "old\ntail\n");
    repo.commit_all("init");
    // The line right after the region is changed and staged.
    repo.write("f.txt", region + "staged\ntail\n");
    repo.git({"add", "f.txt"});
    auto e = open(repo, "f.txt");
    ASSERT_FALSE(hunk_changing(*e, "staged", false).empty());
    e->resolve_conflict(0, ConflictChoice::Incoming);
    EXPECT_EQ(e->text().to_string(), "theirs\nstaged\ntail\n");
    // The edit ends exactly where the line "staged" begins. Touching that border must not count as
    // editing the line, or its staged change would be withdrawn.
    EXPECT_FALSE(e->index_text_modified());
    EXPECT_EQ(**e->index_text(), region + "staged\ntail\n");
    // Saving leaves the index as git has it.
    e->save();
    settle();
    // The index keeps the conflict markers, because the resolution is so far only in the working
    // file.
    EXPECT_EQ(repo.git({"show", ":f.txt"}), region + "staged\ntail");
}

TEST_F(EditorTest, FoldButtonsSitBesideCollapsedGapsAndRevealFiveLinesAClick) {
    std::string old_text, new_text;
    for (int i = 0; i < 40; ++i)
        old_text += std::to_string(i) + "\n";
    new_text = old_text;
    new_text.replace(new_text.find("\n20\n"), 4, "\nXX\n");
    auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f", false);
    auto e = plain("");
    e->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
    const auto buttons = e->fold_buttons();
    ASSERT_FALSE(buttons.empty());
    const std::uint64_t rows_before = e->row_count();
    const FoldButton up = *std::find_if(buttons.begin(), buttons.end(), [](const FoldButton& b) {
        return b.direction == ExpandDirection::Up;
    });
    e->expand_gap_up(up.gap, 5);
    // Five more rows for five lines also means that the gap keeps its own row, as lines are still
    // hidden in it.
    EXPECT_EQ(e->row_count(), rows_before + 5);
    // Five lines are already revealed, so plain addition would wrap round to 4 and nearly close
    // the gap; the count stops at the largest value instead.
    e->expand_gap_up(up.gap, ~std::uint64_t{0}); // saturates instead of wrapping
    EXPECT_EQ(e->expansions().at(up.gap).second, ~std::uint64_t{0});
}

} // namespace
} // namespace nubex::editor::testing
