#include "kit/button.h"
#include "kit/label.h"
#include "kit/notification.h"
#include "kit/root.h"

#include "framework/executor.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace nubex::kit;
using namespace std::chrono_literals;

namespace {

// A shown root; time runs on the manual executor's fake clock.
class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::make_unique<Root>();
        root->resize(800, 600);
        root->show();
    }

    static void settle() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QString title_of(const QString& id) const {
        QFrame* view = root->notifications().find(id);
        if (!view) return {};
        return view->findChild<QLabel*>(QStringLiteral("notification-title"))->text();
    }

    nubex::fw::ManualExecutor executor;
    nubex::fw::ScopedExecutor scoped{executor};
    std::unique_ptr<Root> root;
};

Notification make(QString id, QString title,
                  std::optional<std::chrono::milliseconds> hide = std::nullopt) {
    Notification n;
    n.id = std::move(id);
    n.kind = NotificationKind::Error;
    n.title = std::move(title);
    n.message = QStringLiteral("message");
    n.auto_hide = hide;
    return n;
}

} // namespace

TEST_F(NotificationTest, ANewerNotificationReplacesTheOneWithItsIdentity) {
    root->push_notification(make(QStringLiteral("git-op-failed"), QStringLiteral("Push failed")));
    root->push_notification(make(QStringLiteral("update"), QStringLiteral("New version")));
    root->push_notification(make(QStringLiteral("git-op-failed"), QStringLiteral("Pull failed")));
    settle();
    auto& list = root->notifications();
    EXPECT_EQ(list.ids(), (QStringList{QStringLiteral("update"), QStringLiteral("git-op-failed")}));
    EXPECT_EQ(title_of(QStringLiteral("git-op-failed")), QStringLiteral("Pull failed"));
    EXPECT_EQ(root->findChildren<QFrame*>(QStringLiteral("notification")).size(), 2);
    EXPECT_TRUE(list.isVisible());

    EXPECT_TRUE(root->remove_notification(QStringLiteral("update")));
    EXPECT_FALSE(root->remove_notification(QStringLiteral("update")));
    EXPECT_EQ(list.ids(), QStringList{QStringLiteral("git-op-failed")});
}

TEST_F(NotificationTest, NotificationsWithoutIdentityNeverReplaceEachOther) {
    const QString a = root->push_notification(make({}, QStringLiteral("a")));
    const QString b = root->push_notification(make({}, QStringLiteral("b")));
    EXPECT_NE(a, b);
    EXPECT_EQ(root->notifications().count(), 2);
}

TEST_F(NotificationTest, AutoHideRemovesOnlyWhatIsDue) {
    auto& list = root->notifications();
    list.push(make(QStringLiteral("short"), QStringLiteral("s"), 1000ms));
    list.push(make(QStringLiteral("long"), QStringLiteral("l"), 5000ms));
    list.push(make(QStringLiteral("sticky"), QStringLiteral("k")));
    executor.advance(999ms);
    EXPECT_EQ(list.count(), 3);
    executor.advance(1ms);
    EXPECT_EQ(list.ids(), (QStringList{QStringLiteral("long"), QStringLiteral("sticky")}));

    // A replacement starts its own time; the hide of the one it replaced does not touch it.
    executor.advance(3000ms);
    list.push(make(QStringLiteral("long"), QStringLiteral("l2"), 5000ms));
    executor.advance(2000ms);
    EXPECT_EQ(list.count(), 2);
    settle();
    executor.advance(3000ms);
    EXPECT_EQ(list.ids(), QStringList{QStringLiteral("sticky")});
    executor.advance(std::chrono::hours(100));
    EXPECT_EQ(list.count(), 1);
}

TEST(NotificationTimers, HideOnTheProductionExecutor) {
    Root root;
    root.resize(400, 300);
    root.show();
    Notification n;
    n.id = QStringLiteral("quick");
    n.title = QStringLiteral("q");
    n.auto_hide = 10ms;
    root.push_notification(std::move(n));
    EXPECT_TRUE(QTest::qWaitFor([&] { return root.notifications().count() == 0; }, 2000));
    EXPECT_FALSE(root.notifications().isVisible());
}

TEST_F(NotificationTest, CloseButtonRemovesItAndTextIsPlain) {
    Notification n = make(QStringLiteral("x"), QStringLiteral("<i>Fix & ship</i>"));
    n.content = [](QWidget* parent) {
        auto* button = new Button(QStringLiteral("Download"), parent);
        button->setObjectName(QStringLiteral("workspace-update-download"));
        return button;
    };
    root->push_notification(std::move(n));
    QFrame* view = root->notifications().find(QStringLiteral("x"));
    ASSERT_NE(view, nullptr);
    auto* title = view->findChild<QLabel*>(QStringLiteral("notification-title"));
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), QStringLiteral("<i>Fix & ship</i>"));
    EXPECT_NE(view->findChild<Button*>(QStringLiteral("workspace-update-download")), nullptr);

    QTest::mouseClick(view->findChild<Button*>(QStringLiteral("notification-close")),
                      Qt::LeftButton);
    settle();
    EXPECT_EQ(root->notifications().count(), 0);
    EXPECT_TRUE(root->findChildren<QFrame*>(QStringLiteral("notification")).isEmpty());
}
