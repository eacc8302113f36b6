#pragma once
// The splash window shown while the program loads: a frameless, topmost
// window in the shape of its picture and texts (title, maker and web address,
// version and rights notice) with a progress bar and the text of the current
// loading step. Progress repaints it at once. It closes itself three seconds
// after the close timer starts (when start-up has finished and the event loop
// runs), or when the user clicks it or presses a key.
//
// At most one exists, reachable through Current(). User-interface thread.

#include "ui/PrivateMessages.h"

#include <QBasicTimer>
#include <QColor>
#include <QImage>
#include <QRegion>
#include <QString>
#include <QWidget>

class SplashWindow final : public QWidget {
    Q_OBJECT
public:
    // Size without a picture.
    static constexpr int kDefaultWidth = 478;
    static constexpr int kDefaultHeight = 318;

    // Allows the splash to be shown at all (off until enabled).
    static void EnableSplashScreen(bool enable);
    // Creates, centres and shows the splash unless it is disabled or one
    // exists; the picture (may be null) is scaled to half its size. Null when
    // nothing was shown.
    static SplashWindow* ShowSplashScreen(const QImage* picture, QWidget* parent = nullptr);
    // The splash shown, or null.
    static SplashWindow* Current();
    // Closes the splash (it deletes itself) and posts UWM_REPAINT_FRAME to
    // the frame target when one is set.
    static void HideSplashScreen();
    // Where UWM_REPAINT_FRAME goes after the splash closed (null: nowhere).
    static void SetRepaintTarget(MessageTargetPtr target);

    void SetProgressText(const QString& text);
    // Values above 100 are stored as 100 (below 0 as 0).
    void SetProgress(int percent);
    int Progress() const { return percent_; }
    const QString& ProgressText() const { return text_; }
    // Starts IDT_SPLASH_CLOSE with 3000 ms.
    void StartCloseTimer();

    // The window's picture as the last paint left it.
    const QImage& Bitmap() const { return bitmap_; }
    QRegion WindowRegion() const { return region_; }
    // The progress bar's height and bottom edge in the bitmap.
    int BarHeight() const { return barHeight_; }
    int BarBottom() const { return barBottom_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    SplashWindow(const QImage* picture, QWidget* parent);
    ~SplashWindow() override;

    void ComposeFirstPaint(const QImage* picture);
    void DrawProgressBar();

    QImage bitmap_;
    QRegion region_;
    QColor face_;    // the background the shape is cut from
    QColor caption_; // texts and the done part of the bar
    QColor halo_;
    QColor window_;  // the bar's empty part
    QColor text_color_;
    QString text_;
    int percent_ = 0;
    int barHeight_ = 0;
    int barBottom_ = 0;
    QBasicTimer closeTimer_;
};

// The window's shape: for every row, each run of pixels different from the
// background, ended by a background pixel or by the last column, adds the
// rectangle (start, row) to (end, row + 1); the last column never belongs to
// the shape.
QRegion BuildWindowRegion(const QImage& image, QColor background);
