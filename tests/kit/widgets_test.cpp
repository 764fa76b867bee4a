/*
 * Drives the kit widgets through their public methods, mostly with real Qt events, and reads back
 * what they show: sizes, initials, pixels, signals. The avatar tests replace the network with a
 * loader that holds requests until the test answers, or with an executor that runs jobs only on
 * demand, so late and failed replies come in a chosen order. The layout tests show a widget and
 * pump the event loop before measuring, because Qt delivers layout requests as posted events. The
 * theme and the installed image loader are program-wide state shared with the other tests.
 */
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/resizable_panels.h"
#include "kit/tab_bar.h"
#include "kit/tag.h"
#include "kit/theme.h"

#include "framework/executor.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace nubex;
using namespace nubex::kit;

namespace {

// Holds every request until the test answers it, as a network fetch would.
class FakeLoader final : public ImageLoader {
  public:
    struct Request {
        QString url;
        // QPointer turns null by itself when the object is destroyed, which is how answer() learns
        // that the asker is gone.
        QPointer<QObject> context;
        Done done;
    };
    void load(const QString& url, QObject* context, Done done) override {
        // Requests are kept in call order, so a test names one by its index: 0 is the first URL
        // asked for.
        requests.push_back({url, context, std::move(done)});
    }
    // Answers like a real loader: nothing once the context is gone.
    void answer(size_t i, Result<QImage> result) {
        // `i` must be the index of a request already made; nothing here checks it. The callback
        // stays in the list after it has run.
        if (requests[i].context) requests[i].done(std::move(result));
    }
    std::vector<Request> requests;
};

QImage solid(QColor color) {
    // A new QImage has uninitialised pixels, so the fill is what makes its content defined.
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Drags the splitter's first handle by `dx` pixels with real mouse events.
void drag_handle(ResizablePanels& panels, int dx) {
    // QSplitter's handle(0) lies before the first widget and stays hidden; handle(1) is the one
    // between the first and second panel.
    QSplitterHandle* handle = panels.handle(1);
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    // A move event names no button as changed but must list the left one as held, since
    // QSplitterHandle ignores moves without it.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)),
                     handle->mapToGlobal(QPointF(start + QPoint(dx, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack and is
    // handled before the release below.
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(dx, 0));
}

} // namespace

// The requests get the indexes 0 (old), 1 (new) and 2 (broken). Answering 1 before 0 plays the
// case where a slow earlier download finishes after the one that replaced it.
TEST(Avatar, ShowsTheLatestImageAndKeepsInitialsOnFailure) {
    FakeLoader loader;
    Avatar avatar;
    avatar.set_name(QStringLiteral("ada lovelace"));
    EXPECT_EQ(avatar.initials(), QStringLiteral("AL"));

    avatar.set_url(QStringLiteral("https://img/old.png"), &loader);
    avatar.set_url(QStringLiteral("https://img/new.png"), &loader);
    // An assertion rather than an expectation: the answers below index into this list and must not
    // run past its end.
    ASSERT_EQ(loader.requests.size(), 2u);
    loader.answer(1, solid(Qt::green));
    EXPECT_TRUE(avatar.has_image());
    // The older request answers late: it must not replace the newer picture.
    QSignalSpy changed(&avatar, &Avatar::image_changed);
    loader.answer(0, solid(Qt::red));
    EXPECT_EQ(changed.count(), 0);

    avatar.set_url(QStringLiteral("https://img/broken.png"), &loader);
    // A new URL drops the former picture at once, before any answer, so the avatar never shows the
    // old image under the new address.
    EXPECT_FALSE(avatar.has_image());
    loader.answer(2, std::unexpected(Error("decode image")));
    EXPECT_FALSE(avatar.has_image());
}

TEST(Avatar, AnAvatarGoneBeforeItsImageArrivesIsNotTouched) {
    FakeLoader loader;
    auto avatar = std::make_unique<Avatar>();
    avatar->set_url(QStringLiteral("https://img/a.png"), &loader);
    // Destroys the avatar while its request is still open, which clears the QPointer held by the
    // loader.
    avatar.reset();
    loader.answer(0, solid(Qt::blue));
    // Getting here without a crash is the result. It relies on the avatar passing as context
    // itself or an object that dies with it; otherwise the callback would still run.
    SUCCEED();
}

TEST(Avatar, UsesTheInstalledLoaderAndInitialsOfOddNames) {
    FakeLoader loader;
    // The one-argument set_url() takes its loader from this program-wide setting.
    set_image_loader(&loader);
    Avatar avatar;
    avatar.set_url(QStringLiteral("https://img/x.png"));
    // The loader is a local variable, so the global pointer must be cleared before it goes out of
    // scope. The request was already made inside set_url(), hence the count of one below.
    set_image_loader(nullptr);
    EXPECT_EQ(loader.requests.size(), 1u);

    // Initials come from the first two words, upper-cased: "  grace   hopper  x" gives "GH", so
    // extra blanks make no empty words and a third word is ignored. The unit is the visible
    // character, not the UTF-16 unit: the emoji takes two units and must not be split.
    // Upper-casing can lengthen the result, as one sharp s becomes "SS".
    struct Case {
        QString name;
        QString initials;
    };
    for (const auto& c :
         {Case{QStringLiteral("octocat"), QStringLiteral("O")},
          Case{QStringLiteral("  grace   hopper  x"), QStringLiteral("GH")},
          Case{QStringLiteral(""), QString()},
          Case{QStringLiteral("\U0001F600 smile"), QStringLiteral("\U0001F600S")},
          // A letter written with a combining accent keeps it; every script is upper-cased.
          Case{QStringLiteral("e\u0301mile zola"), QStringLiteral("E\u0301Z")},
          Case{QStringLiteral("\u00e9cole \u0436\u0443\u043a"), QStringLiteral("\u00c9\u0416")},
          Case{QStringLiteral("\u00dfeta"), QStringLiteral("SS")}}) {
        avatar.set_name(c.name);
        EXPECT_EQ(avatar.initials(), c.initials) << c.name.toStdString();
    }
}

TEST(FetchImageLoader, FetchesAndDecodesOffTheUiThread) {
    // Jobs given to this executor wait until run_until_idle(), so the test decides when the
    // fetches happen.
    fw::ManualExecutor executor;
    fw::ScopedExecutor scoped(executor);
    QByteArray png;
    {
        // The buffer writes into `png` through a pointer; the inner scope ends the writer before
        // the bytes are used.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        solid(Qt::red).save(&buffer, "PNG");
    }
    std::vector<std::string> fetched;
    // The function stands in for the network and has three outcomes: an error, bytes that are no
    // image, and a valid PNG. It captures `fetched` and `png` by reference, so both must outlive
    // the jobs.
    FetchImageLoader loader([&](const std::string& url) -> Result<QByteArray> {
        fetched.push_back(url);
        if (url.ends_with("missing.png")) return std::unexpected(Error("HTTP 404"));
        if (url.ends_with("garbage.png")) return QByteArray("not an image");
        return png;
    });
    Avatar good;
    Avatar missing;
    Avatar garbage;
    auto gone = std::make_unique<Avatar>();
    good.set_url(QStringLiteral("https://img/ok.png"), &loader);
    missing.set_url(QStringLiteral("https://img/missing.png"), &loader);
    garbage.set_url(QStringLiteral("https://img/garbage.png"), &loader);
    gone->set_url(QStringLiteral("https://img/ok.png"), &loader);
    // Nothing is fetched on the UI thread while the avatars are set up.
    EXPECT_TRUE(fetched.empty());
    // This avatar goes away with its job still queued, so the run below must finish without
    // delivering to it.
    gone.reset();
    // Runs the queued fetches and also the deliveries that follow from them, which is why the
    // pictures can be checked straight after.
    executor.run_until_idle();
    EXPECT_TRUE(good.has_image());
    EXPECT_FALSE(missing.has_image());
    EXPECT_FALSE(garbage.has_image());
}

TEST(TabBar, TagsThatChangeWhileTheBarIsHiddenAreMeasuredWhenItShowsAgain) {
    // The bar is one page of a stack, as the repository page's state tabs are: its counts
    // change while another page is shown, more than once (a load, then its reply).
    QStackedWidget stack;
    auto* bar = new TabBar;
    auto* other = new QWidget;
    stack.addWidget(bar);
    stack.addWidget(other);
    for (const char* label : {"Open", "Merged", "Closed"})
        bar->add_tab(QString::fromLatin1(label));
    // Gives the tabs a short tag while the bar is visible, so that a narrow width has been
    // measured before the bar is hidden.
    for (int i = 0; i < 3; ++i)
        bar->tab(i)->set_trailing_tag(QStringLiteral("!"));
    stack.resize(900, 60);
    stack.show();
    QApplication::processEvents();
    stack.setCurrentWidget(other);
    QApplication::processEvents();
    // The last tag is much wider than the first. If the bar kept a width measured earlier, the
    // tabs would come out narrower than their hints at the end. Pumping events after each round
    // lets any layout request be used up while the bar is hidden.
    for (const char* tag : {"0", "12345"}) {
        for (int i = 0; i < 3; ++i)
            bar->tab(i)->set_trailing_tag(QString::fromLatin1(tag));
        QApplication::processEvents();
    }
    stack.setCurrentWidget(bar);
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(bar->tab(i)->width(), bar->tab(i)->sizeHint().width());
    }
}

TEST(TabBar, ABarAsWideAsItsTabsCutsNoneAndABarTooNarrowCutsLabelsNotCounts) {
    // As the title bar holds its tabs: no wider than they need.
    QWidget holder;
    auto* row = new QHBoxLayout(&holder);
    auto* fitted = new TabBar(&holder);
    fitted->add_tab(QStringLiteral("Git"));
    fitted->add_tab(QStringLiteral("GitHub"));
    // Maximum keeps the bar from growing past its size hint, and the stretch takes the rest of the
    // 900 pixels, so the tabs get exactly what the bar asked for.
    fitted->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    row->addWidget(fitted);
    row->addStretch(1);
    holder.resize(900, 60);
    holder.show();
    QApplication::processEvents();
    for (int i = 0; i < fitted->count(); ++i) {
        SCOPED_TRACE(i);
        // The qualified call skips any override in the tab's own class and gives the width a plain
        // button needs for the same content.
        EXPECT_GE(fitted->tab(i)->width(), fitted->tab(i)->Button::sizeHint().width());
        EXPECT_TRUE(fitted->tab(i)->tooltip_text().isEmpty()) << "the label was cut";
    }

    // Squeezed: each tab fits between the scroll arrows, its count whole.
    TabBar narrow;
    narrow.add_tab(QStringLiteral("Security reviews across every platform repository"));
    narrow.add_tab(QStringLiteral("Another list"));
    narrow.tab(0)->set_trailing_tag(QStringLiteral("200"));
    narrow.resize(220, 36);
    narrow.show();
    QApplication::processEvents();
    // Takes off two scroll arrows, each as wide as the bar is high: at 220 by 36 that leaves 220 -
    // 72 = 148 pixels.
    const int viewport = narrow.width() - 2 * narrow.height();
    EXPECT_LE(narrow.tab(0)->width(), viewport);
    // A tab gets a tooltip when its label is cut, so a filled tooltip stands for a cut label here
    // and an empty one for a whole label above.
    EXPECT_FALSE(narrow.tab(0)->tooltip_text().isEmpty()) << "its label is cut instead";
}

TEST(TabBar, OnceLaidOutABarAsksForNoFurtherLayout) {
    // Counts the layout requests the whole application receives.
    struct Requests final : QObject {
        int count = 0;
        // Installed on the application object, the filter sees events bound for other objects too.
        // Returning false passes them on, so counting does not disturb the layout.
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::LayoutRequest ? 1 : 0;
            return false;
        }
    };
    struct Case {
        const char* name;
        int width;
        bool pinned;
    };
    const Case cases[] = {
        {"fits", 900, false}, {"scrolls", 220, false}, {"scrolls, pinned", 260, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabBar bar;
        bar.add_tab(QStringLiteral("Security reviews across every platform repository"));
        bar.add_tab(QStringLiteral("Another list"));
        bar.tab(0)->set_trailing_tag(QStringLiteral("200"));
        if (c.pinned) bar.add_pinned_tab(QStringLiteral("New"));
        bar.resize(c.width, 36);
        bar.show();
        // Lets the first layout settle, since its requests are expected and must not be counted.
        QTest::qWait(20);
        Requests requests;
        QCoreApplication::instance()->installEventFilter(&requests);
        // A bar whose layout triggers another layout would keep posting requests during this wait,
        // even though nothing changes from outside.
        QTest::qWait(100);
        QCoreApplication::instance()->removeEventFilter(&requests);
        EXPECT_EQ(requests.count, 0);
        // Only the 900 pixel case has room for all its tabs; at 220 and 260 the bar must scroll,
        // which confirms that each case tests the state it is named after.
        EXPECT_EQ(bar.is_scrollable(), c.width < 900);
    }
}

TEST(TabBar, ClickReportsTheTabAndSelectionMarksIt) {
    TabBar bar;
    bar.add_tab(QStringLiteral("Changes"), QStringLiteral("git-tab-changes"));
    bar.add_tab(QStringLiteral("History"), QStringLiteral("git-tab-history"),
                QStringLiteral("icons/history.svg"));
    bar.show();
    QSignalSpy clicked(&bar, &TabBar::tab_clicked);
    // The second argument of add_tab() becomes the button's object name, by which findChild()
    // finds it.
    QTest::mouseClick(bar.findChild<Button*>(QStringLiteral("git-tab-history")), Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    // The owner selects; a click alone does not.
    EXPECT_EQ(bar.selected_index(), -1);
    bar.set_selected_index(1);
    EXPECT_FALSE(bar.tab(0)->is_selected());
    EXPECT_TRUE(bar.tab(1)->is_selected());
    // With two tabs, 7 is out of range: the selection is cleared to -1 instead of being clamped to
    // the last tab, and the tab selected before is unmarked.
    bar.set_selected_index(7);
    EXPECT_EQ(bar.selected_index(), -1);
    EXPECT_FALSE(bar.tab(1)->is_selected());
}

TEST(ResizablePanels, DraggingKeepsEachPanelWithinItsMinimumAndMaximum) {
    ResizablePanels panels;
    auto* sidebar = new QWidget();
    auto* main = new QWidget();
    panels.add_panel(sidebar, {.initial = 250, .min = 180, .max = 400});
    // No maximum means the panel may grow without limit. The initial 0 does not leave it empty: it
    // takes what the sidebar leaves of the window.
    panels.add_panel(main, {.initial = 0, .min = 200, .max = std::nullopt});
    panels.resize(1000, 400);
    panels.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panels));
    EXPECT_EQ(panels.panel_sizes().at(0), 250);

    drag_handle(panels, 100);
    // A drag within the limits may be a few pixels off, while the two drags past a limit must land
    // on it exactly.
    EXPECT_NEAR(panels.panel_sizes().at(0), 350, 3);
    // 350 + 300 would be 650, so the maximum of 400 stops it.
    drag_handle(panels, 300);
    EXPECT_EQ(panels.panel_sizes().at(0), 400);
    // 400 - 500 would be below zero. Ending at 180 also shows that the panel cannot be collapsed,
    // which QSplitter allows by default.
    drag_handle(panels, -500);
    EXPECT_EQ(panels.panel_sizes().at(0), 180);

    // Growing the window gives the space to the panel without a maximum.
    panels.resize(1400, 400);
    QApplication::processEvents();
    EXPECT_EQ(panels.panel_sizes().at(0), 180);
    // About 1400 - 180 = 1220 pixels less the handle; the looser bound keeps the check independent
    // of the handle's width.
    EXPECT_GE(panels.panel_sizes().at(1), 1000);
}

TEST(Tag, SizesToItsTextShownAsItIs) {
    Tag tag(QStringLiteral("<b>bug</b> & more"));
    EXPECT_EQ(tag.text(), QStringLiteral("<b>bug</b> & more"));
    Tag shorter(QStringLiteral("bug"));
    EXPECT_GT(tag.sizeHint().width(), shorter.sizeHint().width());
    // Holds the same text as `tag`, so the difference in height comes from set_small() alone.
    Tag small(QStringLiteral("<b>bug</b> & more"));
    small.set_small(true);
    EXPECT_LT(small.sizeHint().height(), tag.sizeHint().height());
}

TEST(ElidedLabel, ATextGivenTheWidthItAsksForIsShownWhole) {
    // Letter widths are fractional: a width rounded down would cut the last letter.
    const QString texts[] = {QStringLiteral("Speed up the tree builder for large folders"),
                             QStringLiteral("illicit filler lilt"), QStringLiteral("WMW mmm ...")};
    for (const double rem : {0.75, 0.8125, 0.875, 1.0}) {
        for (const auto& text : texts) {
            ElidedLabel label(text);
            label.set_text_size_rem(rem);
            // The size hint is in whole pixels, so it must be rounded up from the text's real
            // width for nothing to be cut here.
            label.resize(label.sizeHint());
            EXPECT_EQ(label.shown_text(), text) << rem;
            label.resize(label.sizeHint().width() / 2, label.sizeHint().height());
            EXPECT_NE(label.shown_text(), text) << rem; // a narrower label cuts it
        }
    }
}

TEST(Label, ItsColourShowsInAScrollAreasViewport) {
    // A scroll area's viewport paints on the base colour, so labels in it draw with the palette's
    // text role rather than the window-text one: the colour must show either way, and follow a
    // role as well as a fixed colour.
    const Hsla red = hsl_deg(0, 84, 60);
    // A copy of the value in the theme current now; the checks after each theme switch read the
    // colours afresh.
    const Hsla muted = Theme::global().colors().muted_foreground;
    // Counts pixels whose red exceeds their green by more than 80. The red above is about 239
    // against 67, so its glyphs count even where smoothing blends them a little, while grey text
    // and backgrounds do not.
    auto reddish = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > c.green() + 80;
            }
        return n;
    };
    QAbstractScrollArea area;
    auto* inside = new QWidget(area.viewport());
    auto* coloured = new Label(QStringLiteral("Refused by the server"), inside);
    coloured->set_color(red);
    auto* role = new Label(QStringLiteral("Created"), inside);
    role->move(0, 30);
    // A pointer to a member names the role rather than a colour, so the label can look it up again
    // in whichever theme is current.
    role->set_color_role(&ThemeColors::muted_foreground);
    inside->resize(300, 60);
    area.resize(300, 120);
    area.show();
    QApplication::processEvents();
    EXPECT_GT(reddish(coloured->grab().toImage()), 0);
    // Asks for the role the label really draws with, which is not the window-text one inside a
    // viewport.
    EXPECT_EQ(coloured->palette().color(coloured->foregroundRole()).rgb(), red.to_qcolor().rgb());
    EXPECT_EQ(role->palette().color(role->foregroundRole()).rgb(), muted.to_qcolor().rgb());

    // Switching the theme puts the program's style sheet on again, which gives every widget
    // back the palette it had when first shown: a colour set since must stay, and a role must
    // follow the new theme.
    Theme& theme = Theme::global();
    // Switching to both modes ensures at least one real change whatever mode was set before. The
    // loop leaves the global theme in Light mode.
    for (const ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        theme.set_mode(mode);
        theme.apply(*qApp);
        QApplication::processEvents();
        EXPECT_GT(reddish(coloured->grab().toImage()), 0);
        EXPECT_EQ(role->palette().color(role->foregroundRole()).rgb(),
                  theme.colors().muted_foreground.to_qcolor().rgb());
    }
}

TEST(BreakableAnywhere, LongWordsMayBreakBetweenAnyTwoCharactersButNeverInsideOne) {
    // The zero-width space is invisible but allows a line break where it stands.
    const QChar zw(0x200B);
    struct Case {
        QString text;
        QString expected;
    };
    const QString accented = QStringLiteral("e\u0301");                  // e and a combining accent
    // Five UTF-16 units that show as one picture; a break beside the joiner would split it in two.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469"); // two people joined
    // The long cases are 17 characters each and get 16 break points, one between each pair of
    // neighbours. The words of the first case are short and come back unchanged.
    const Case cases[] = {
        {QStringLiteral("short words stay"), QStringLiteral("short words stay")},
        {QStringLiteral("abcdefghijklmnopq"),
         QStringLiteral("a%1b%1c%1d%1e%1f%1g%1h%1i%1j%1k%1l%1m%1n%1o%1p%1q").arg(zw)},
        {accented.repeated(17), QStringList(17, accented).join(zw)},
        {family.repeated(17), QStringList(17, family).join(zw)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kit::breakable_anywhere(c.text), c.expected) << c.text.toStdString();
}
