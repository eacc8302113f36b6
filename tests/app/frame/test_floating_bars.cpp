// The floating list bars and the main window's native window: a bar restored
// floating is mapped once, after the main window is on screen; and it stays
// the main window's transient, for the window system too, when the main
// window's native window is made anew (as the first OpenGL view makes it).

#include "frame_test_support.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QTest>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using apptest::DrainEvents;
using apptest::WaitUntil;
using frametest::FrameFixture;

// What happens to native windows, in order: shown, hidden, exposed.
class NativeWindowLog : public QObject {
public:
    enum class What { Shown, Hidden, Exposed };
    struct Entry {
        const QWindow* window;
        What what;
    };
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            if (event->type() == QEvent::Show)
                entries.push_back({window, What::Shown});
            else if (event->type() == QEvent::Hide)
                entries.push_back({window, What::Hidden});
            else if (event->type() == QEvent::Expose && window->isExposed())
                entries.push_back({window, What::Exposed});
        }
        return false;
    }
    // The entries of one window.
    std::vector<What> Of(const QWindow* window) const
    {
        std::vector<What> of;
        for (const Entry& entry : entries)
            if (entry.window == window)
                of.push_back(entry.what);
        return of;
    }
    // The index of the first entry of the window, -1 when there is none.
    int First(const QWindow* window, What what) const
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].window == window && entries[i].what == what)
                return static_cast<int>(i);
        return -1;
    }
    std::vector<Entry> entries;
};

class FloatingBarsTest : public FrameFixture {};

// A bar shown and hidden again before the window manager has answered may
// stay unmapped: a bar restored floating is shown once, after the main
// window's first expose, and never hidden on the way.
TEST_F(FloatingBarsTest, ABarRestoredFloatingIsMappedOnceAfterTheMainWindowIsOnScreen)
{
    const QRect where(380, 240, 250, 320);
    frame_->show();
    QDockWidget* bar = frame_->SatelliteListBar();
    bar->setFloating(true);
    bar->show();
    bar->setGeometry(where);
    DrainEvents();
    ASSERT_TRUE(frame_->close());

    NativeWindowLog log;
    QCoreApplication::instance()->installEventFilter(&log);
    frame_ = std::make_unique<CMainFrame>(*app_);
    ASSERT_TRUE(frame_->LoadFrame());
    frame_->show();
    QDockWidget* restored = frame_->SatelliteListBar();
    ASSERT_TRUE(WaitUntil([&] { return restored->windowHandle() && restored->windowHandle()->isExposed(); }));
    DrainEvents();
    QCoreApplication::instance()->removeEventFilter(&log);

    const QWindow* barWindow = restored->windowHandle();
    using What = NativeWindowLog::What;
    const std::vector<What> barEvents = log.Of(barWindow);
    EXPECT_EQ(std::count(barEvents.begin(), barEvents.end(), What::Shown), 1);
    EXPECT_EQ(std::count(barEvents.begin(), barEvents.end(), What::Hidden), 0);
    const int frameExposed = log.First(frame_->windowHandle(), What::Exposed);
    ASSERT_GE(frameExposed, 0);
    EXPECT_GT(log.First(barWindow, What::Shown), frameExposed) << "mapped after the main window is on screen";
    EXPECT_TRUE(restored->isFloating());
    EXPECT_EQ(restored->geometry(), where);
    EXPECT_EQ(barWindow->transientParent(), frame_->windowHandle());
    EXPECT_FALSE(restored->testAttribute(Qt::WA_DontShowOnScreen));
    EXPECT_TRUE(frame_->ObserverListBar()->isVisible() && !frame_->ObserverListBar()->isFloating())
        << "the docked bar shows with the main window";
}

// Saved floating but not shown (View > Satellite Groups unticked), a bar is
// never mapped at the start; ticked again, it maps once.
TEST_F(FloatingBarsTest, ABarSavedFloatingButHiddenIsNotMappedUntilShown)
{
    frame_->show();
    frame_->SatelliteListBar()->setFloating(true);
    frame_->SatelliteListBar()->show();
    DrainEvents();
    ASSERT_TRUE(frame_->close());
    app_->Profile().WriteInt("FRAME", "BAR_SATELLITES", 0);

    NativeWindowLog log;
    QCoreApplication::instance()->installEventFilter(&log);
    frame_ = std::make_unique<CMainFrame>(*app_);
    ASSERT_TRUE(frame_->LoadFrame());
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    DrainEvents();
    QDockWidget* bar = frame_->SatelliteListBar();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(log.Of(bar->windowHandle()).empty()) << "nothing of it reached the screen";
    frame_->ShowSatelliteBar(true);
    EXPECT_TRUE(WaitUntil([&] { return bar->windowHandle() && bar->windowHandle()->isExposed(); }));
    QCoreApplication::instance()->removeEventFilter(&log);
    using What = NativeWindowLog::What;
    const std::vector<What> barEvents = log.Of(bar->windowHandle());
    EXPECT_EQ(std::count(barEvents.begin(), barEvents.end(), What::Shown), 1);
    EXPECT_EQ(std::count(barEvents.begin(), barEvents.end(), What::Hidden), 0);
    EXPECT_TRUE(bar->isFloating());
    EXPECT_EQ(bar->windowHandle()->transientParent(), frame_->windowHandle());
}

#if QT_CONFIG(xcb)
// What the X server holds as the window's WM_TRANSIENT_FOR, 0 when none.
unsigned long TransientForOnTheServer(const QWindow* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window)
        return 0;
    xcb_connection_t* connection = x11->connection();
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, 0, static_cast<xcb_window_t>(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    unsigned long owner = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        owner = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return owner;
}
#endif

// The first OpenGL view makes the main window's native window anew: the
// floating bar is its transient again, for Qt and for the window system (the
// X server keeps what it was told when the bar was mapped).
TEST_F(FloatingBarsTest, ABarStaysTheTransientOfTheMainWindowsNewNativeWindow)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X display with OpenGL (runs under xvfb-run as its own test)";
#if QT_CONFIG(xcb)
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    QDockWidget* bar = frame_->SatelliteListBar();
    bar->setFloating(true);
    bar->show();
    ASSERT_TRUE(WaitUntil([&] { return bar->windowHandle() && bar->windowHandle()->isExposed(); }));
    const WId before = frame_->winId();
    ASSERT_EQ(TransientForOnTheServer(bar->windowHandle()), before);

    auto* gl = new QOpenGLWidget(frame_.get());
    gl->setGeometry(10, 60, 200, 150);
    gl->show();
    ASSERT_TRUE(WaitUntil([&] { return frame_->internalWinId() != 0 && frame_->internalWinId() != before; }))
        << "the main window's native window was made anew";
    ASSERT_TRUE(WaitUntil([&] { return frame_->windowHandle()->isExposed(); }));
    DrainEvents();
    EXPECT_EQ(bar->windowHandle()->transientParent(), frame_->windowHandle());
    EXPECT_EQ(TransientForOnTheServer(bar->windowHandle()), frame_->winId());
    EXPECT_TRUE(bar->isVisible() && bar->isFloating());
#endif
}

} // namespace
