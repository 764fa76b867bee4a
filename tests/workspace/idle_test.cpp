// A window with nothing to do does nothing: once a page has loaded and drawn, a second with no
// input brings no layout request, no paint and no timer event, on every page, in both themes and
// at the window sizes people use. The program's own timed work of a minute (the Git page's watch
// cycles, an open file's watcher, the caret's blink, the unread count's poll) runs meanwhile on
// the test's clock and must not redraw or relayout anything either, since nothing changed.

#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QTest>

#include "editor/editor_element.h"
#include "kit/theme.h"
#include "every_page_window.h"

namespace nubex::workspace::testing {
namespace {

// The object's own class, also where it is not a QObject of its own (no Q_OBJECT).
QString type_name(const QObject* object) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
    const QString name =
        QString::fromLatin1(status == 0 && demangled ? demangled : typeid(*object).name());
    std::free(demangled);
    return name;
}

bool is_qt_cache(const QObject* object) {
    const QString name = type_name(object);
    return name == QLatin1String("QPMCache") || name == QLatin1String("QFontCache");
}

// Counts, application-wide, the events that mean the program is awake: layout requests, paints
// and timer events, by receiver, so a failure names who keeps the loop busy. (A paint is always
// asked for by an update request to the window, which is not counted apart.)
class WakeCounter final : public QObject {
  public:
    WakeCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~WakeCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const char* kind = nullptr;
        switch (event->type()) {
        case QEvent::LayoutRequest:
            kind = "LayoutRequest";
            break;
        case QEvent::Paint:
            // The caret's blink redraws the caret's place in the editor that has the keyboard.
            if (const auto* element = qobject_cast<editor::EditorElement*>(watched);
                element && element->caret_area().contains(static_cast<QPaintEvent*>(event)->rect()))
                break;
            kind = "Paint";
            break;
        case QEvent::Timer:
            // Qt's pixmap and font caches age their entries on timers of their own, which stop
            // once the caches hold nothing old.
            if (is_qt_cache(watched)) break;
            kind = "Timer";
            break;
        default:
            break;
        }
        if (kind) {
            const auto name = [](const QObject* o) {
                QString text = type_name(o);
                if (!o->objectName().isEmpty()) text += QLatin1Char('#') + o->objectName();
                return text;
            };
            QString who = name(watched);
            if (const QObject* parent = watched->parent())
                who += QStringLiteral(" in ") + name(parent);
            ++counts_[QStringLiteral("%1 on %2").arg(QLatin1String(kind), who).toStdString()];
        }
        return false;
    }

    // "none", or each kind of event and receiver with its count.
    std::string report() const {
        if (counts_.empty()) return "none";
        std::string out;
        for (const auto& [what, n] : counts_)
            out += "\n  " + what + ": " + std::to_string(n);
        return out;
    }
    bool quiet() const { return counts_.empty(); }

  private:
    std::map<std::string, int> counts_;
};

class IdleTest : public EveryPageWindow {
  protected:
    void SetUp() override {
        EveryPageWindow::SetUp();
        // The text inputs' own caret blink is Qt's; it is the one thing allowed to tick, and is
        // stopped here so that what is left is what the program does.
        flash_time_ = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0);
    }
    void TearDown() override {
        QApplication::setCursorFlashTime(flash_time_);
        EveryPageWindow::TearDown();
    }

    // One second with no input: the Qt loop runs for real, and the test's clock first moves a
    // minute and then along with it, so the page's timed work of a minute (watch cycles, the
    // file's watcher, the caret's blink, the unread count's poll) runs meanwhile.
    std::string wakes_over_a_quiet_second() {
        WakeCounter counter;
        executor_.advance(std::chrono::seconds(61));
        for (int i = 0; i < 10; ++i) {
            QTest::qWait(100);
            executor_.advance(std::chrono::milliseconds(100));
        }
        QTest::qWait(20);
        return counter.quiet() ? std::string() : counter.report();
    }

    int flash_time_ = 0;
};

TEST_F(IdleTest, NoPageKeepsTheEventLoopBusyOnceItHasDrawn) {
    const QSize sizes[] = {{1200, 800}, {1000, 700}};
    const kit::ThemeMode modes[] = {kit::ThemeMode::Light, kit::ThemeMode::Dark};
    for (const Page& page : every_page()) {
        for (const QSize size : sizes) {
            for (const kit::ThemeMode mode : modes) {
                SCOPED_TRACE(::testing::Message()
                             << page.name << ", " << size.width() << "x" << size.height() << ", "
                             << (mode == kit::ThemeMode::Dark ? "dark" : "light"));
                kit::theme().set_mode(mode);
                root_->resize(size);
                page.show();
                let_it_settle();
                const std::string wakes = wakes_over_a_quiet_second();
                EXPECT_EQ(wakes, "") << "events during a quiet second:" << wakes;
            }
        }
    }
}

} // namespace
} // namespace nubex::workspace::testing
