/*
 * Paints and runs the start-up splash. The constructor fixes the window's size, composes picture,
 * title and notices into a bitmap, and cuts the window's mask from the pixels that differ from the
 * background colour. Each later paint event redraws the progress bar into that same bitmap and
 * copies it to the screen, so the texts are laid out just once. A click, a key press or the close
 * timer all end in HideSplashScreen, which works on the one current splash and then notifies the
 * repaint target.
 */
#include "app/application/SplashWindow.h"

#include "app/application/ProductInfo.h"
#include "ui/AppMessages.h"
#include "ui/ColorButton.h"
#include "model/astro/Geometry.h"
#include "model/core/StringTable.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimerEvent>

#include <mutex>

namespace {

bool g_enabled = false;
SplashWindow* g_current = nullptr;

std::mutex& RepaintTargetMutex()
{
    static std::mutex mutex;
    return mutex;
}
// Read or replace this only while holding RepaintTargetMutex.
MessageTargetPtr& RepaintTarget()
{
    static MessageTargetPtr target;
    return target;
}

QFont Face(const char* family, double points, bool italic = false)
{
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    font.setItalic(italic);
    return font;
}

// Works on a copy, so the caller's font keeps its antialiasing for the final pass.
QFont Aliased(QFont font)
{
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Draws the text with its top-left corner at (x, top) when top-aligned, or
// with its bottom at y otherwise: first a halo in every direction up to three
// pixels (not the four far corners), without antialiasing, then the text.
void DrawHaloText(QPainter& p, const QFont& font, double x, double y, bool topAligned, const QString& text,
                  const QColor& halo, const QColor& color)
{
    const QFontMetricsF metrics(font, p.device());
    // With ascent 20, descent 5 and y = 100, the baseline is 120 when top-aligned and 95
    // otherwise.
    const double baseline = topAligned ? y + metrics.ascent() : y - metrics.descent();
    p.setFont(Aliased(font));
    p.setPen(halo);
    // 49 offsets less the 4 corners give 45 draws. Without antialiasing the halo's pixels keep the
    // plain halo colour; blended edge pixels would differ from the background too and so count as
    // part of the window's shape.
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy)
            if (!((dx == -3 || dx == 3) && (dy == -3 || dy == 3)))
                p.drawText(QPointF(x + dx, baseline + dy), text);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QPointF(x, baseline), text);
}

double TextWidth(const QFont& font, const QPaintDevice* device, const QString& text)
{
    return QFontMetricsF(font, const_cast<QPaintDevice*>(device)).horizontalAdvance(text);
}

} // namespace

QRegion BuildWindowRegion(const QImage& image, QColor background)
{
    QRegion region;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Alpha is forced to opaque here and in the comparison below, so only red, green and blue
    // decide whether a pixel is background.
    const QRgb face = background.rgb() | 0xFF000000u;
    const int width = rgb.width();
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Start of the open run, or -1 when there is none.
        int start = -1;
        for (int x = 0; x < width; ++x) {
            const bool isFace = (row[x] | 0xFF000000u) == face;
            if (!isFace && start < 0)
                start = x;
            // In a row 5 wide with shape pixels at 1, 2 and 4, the background at x = 3 closes the
            // first run as columns 1 to 2. The run opened at x = 4 is closed in the same step with
            // no width, which the test below drops.
            if (start >= 0 && (isFace || x == width - 1)) {
                if (x > start)
                    region += QRect(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return region;
}

void SplashWindow::EnableSplashScreen(bool enable) { g_enabled = enable; }

SplashWindow* SplashWindow::Current() { return g_current; }

void SplashWindow::SetRepaintTarget(MessageTargetPtr target)
{
    std::lock_guard lock(RepaintTargetMutex());
    RepaintTarget() = std::move(target);
}

SplashWindow* SplashWindow::ShowSplashScreen(const QImage* picture, QWidget* parent)
{
    // An existing splash also gives null, not a pointer to it; Current() returns that one.
    if (!g_enabled || g_current)
        return nullptr;
    auto* splash = new SplashWindow(picture, parent);
    g_current = splash;
    splash->show();
    // Paints at once instead of waiting for the event loop, which may not be running yet while the
    // program loads.
    splash->repaint();
    return splash;
}

void SplashWindow::HideSplashScreen()
{
    SplashWindow* splash = g_current;
    if (!splash)
        return;
    // Cleared first, so a nested or repeated call returns early and a new splash can be shown
    // while this one still waits for its deletion.
    g_current = nullptr;
    splash->closeTimer_.stop();
    splash->hide();
    splash->deleteLater();
    // The target is copied under the lock and posted to after its release, so Post never runs with
    // the mutex held.
    MessageTargetPtr target;
    {
        std::lock_guard lock(RepaintTargetMutex());
        target = RepaintTarget();
    }
    if (target)
        target->Post(UWM_REPAINT_FRAME);
}

SplashWindow::SplashWindow(const QImage* picture, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Deletion is left to deleteLater in HideSplashScreen.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::StrongFocus);
    const QPalette palette = QApplication::palette();
    face_ = palette.color(QPalette::Button);
    caption_ = palette.color(QPalette::Highlight);
    window_ = palette.color(QPalette::Base);
    text_color_ = palette.color(QPalette::WindowText);
    // A caption colour of luminance 128 or less gets a white halo, a lighter one a black halo.
    halo_ = ColorLuminance(RefFromColor(caption_)) < 129 ? QColor(Qt::white) : QColor(Qt::black);

    QSize size(kDefaultWidth, kDefaultHeight);
    if (picture && !picture->isNull()) {
        // Half the picture's natural size at the screen's resolution.
        const double dpi = screen() ? screen()->logicalDotsPerInch() : 96.0;
        // A picture 956 wide gives 478 at 96 dpi and 597 at 120 dpi (597.5 cut down). The lower
        // limit of 1 keeps tiny pictures from giving an empty window.
        size = QSize(std::max(1, static_cast<int>(picture->width() * dpi / 96.0 / 2.0)),
                     std::max(1, static_cast<int>(picture->height() * dpi / 96.0 / 2.0)));
    }
    // Must come before ComposeFirstPaint, which takes the bitmap's size and the layout width from
    // the window.
    setFixedSize(size);
    ComposeFirstPaint(picture && !picture->isNull() ? picture : nullptr);
    setMask(region_);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

SplashWindow::~SplashWindow()
{
    // Covers deletion by another way, such as by the parent. After HideSplashScreen the pointer is
    // already null or names a newer splash, which must stay.
    if (g_current == this)
        g_current = nullptr;
}

void SplashWindow::ComposeFirstPaint(const QImage* picture)
{
    const int w = width();
    bitmap_ = QImage(size(), QImage::Format_RGB32);
    // The same colour is passed to BuildWindowRegion below: what neither picture nor text covers
    // is cut away, and so are picture pixels of exactly this colour.
    bitmap_.fill(face_);
    QPainter p(&bitmap_);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (picture)
        p.drawImage(QRect(QPoint(0, 0), size()), *picture);

    // Title: the first size in tenths of a point whose width reaches 9/10 of
    // the window (widths grow with the size, so a bisection finds it).
    const QString title = QString::fromStdString(product::Name());
    // Bounds in tenths of a point, 0.8 to 499.9. A mid that is wide enough stays a candidate (high
    // = mid), a narrower one is excluded (low = mid + 1), so both meet at the smallest sufficient
    // size.
    int low = 8, high = 4999;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (TextWidth(Face("Arial", mid / 10.0), &bitmap_, title) >= w * 9.0 / 10.0)
            high = mid;
        else
            low = mid + 1;
    }
    const QFont titleFont = Face("Arial", low / 10.0);
    const QFontMetricsF titleMetrics(titleFont, &bitmap_);
    const double titleWidth = titleMetrics.horizontalAdvance(title);
    const double h1 = titleMetrics.height();
    if (!title.isEmpty()) {
        // Centred by the title's full width. The rest starts at 9/10 of the first letter's width,
        // so after a letter 40 wide it begins 36 to the right and its halo overlaps that letter.
        const double firstX = (w - titleWidth) / 2.0;
        const QString first = title.left(1);
        DrawHaloText(p, titleFont, firstX, 0, true, first, halo_, caption_);
        const double firstWidth = titleMetrics.horizontalAdvance(first);
        DrawHaloText(p, titleFont, firstX + firstWidth * 9.0 / 10.0, 0, true, title.mid(1), halo_, caption_);
    }

    // Maker and web address side by side, largest size that fits.
    const double y1 = h1 * 11.0 / 10.0;
    const QString makerText = QStringLiteral("   ") + QString::fromUtf8(product::Maker()) + QStringLiteral(" ");
    const QString webText = QStringLiteral(" ") + QString::fromStdString(product::WebAddress()) + QStringLiteral("   ");
    // Stays 0 when no size from 20 down to 1 fits; neither text is drawn then, and the next row's
    // bottom lies at y1.
    double a2 = 0.0;
    for (int points = 20; points > 0; --points) {
        const QFont font = Face("Arial Narrow", points);
        const QFontMetricsF metrics(font, &bitmap_);
        const double left = metrics.horizontalAdvance(makerText);
        const double right = w - metrics.horizontalAdvance(webText);
        if (left < right) {
            DrawHaloText(p, font, 0, y1, false, makerText, halo_, caption_);
            DrawHaloText(p, font, right, y1, false, webText, halo_, caption_);
            a2 = metrics.ascent();
            break;
        }
    }

    // Version and rights notice.
    const double y2 = y1 + a2 * 6.0 / 4.0;
    const QFont versionFont = Face("Arial", 18, true);
    const QFontMetricsF versionMetrics(versionFont, &bitmap_);
    const QString versionText = QString::fromUtf8(product::Version()) + QStringLiteral("   ");
    const QString rightsText = QStringLiteral("  ") + QString::fromUtf8(product::RightsNotice());
    DrawHaloText(p, versionFont, w - versionMetrics.horizontalAdvance(versionText), y2, false, versionText, halo_,
                 caption_);
    DrawHaloText(p, versionFont, 0, y2, false, rightsText, halo_, caption_);
    const double a3 = versionMetrics.ascent();
    // The bar is one ascent high and starts a quarter ascent below the version row: with a3 = 24
    // its bottom is y2 + 30 and its top y2 + 6.
    barHeight_ = static_cast<int>(a3);
    barBottom_ = static_cast<int>(y2 + a3 * 5.0 / 4.0);
    p.end();

    // Taken before any bar is drawn, so progress never changes the window's shape.
    region_ = BuildWindowRegion(bitmap_, face_);
}

void SplashWindow::DrawProgressBar()
{
    QPainter p(&bitmap_);
    const int left = 0;
    const int right = width();
    const int h = barHeight_;
    const int y = barBottom_;
    // At 50 percent of a width of 478 this is 239.
    const int x = left + (right - left) * percent_ / 100;
    // Refilling the whole bar wipes the previous text and progress from the bitmap. QRect includes
    // both corner points, hence the - 1.
    p.fillRect(QRect(QPoint(left, y - h), QPoint(right - 1, y - 1)), window_);
    p.fillRect(QRect(QPoint(left, y - h), QPoint(x - 1, y - 1)), caption_);
    p.setPen(QPen(caption_, 1));
    p.drawRect(QRect(QPoint(left, y - h), QPoint(right - 1, y - 1)));

    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = Face("Arial", 10, true);
    p.setFont(font);
    const QFontMetricsF metrics(font, &bitmap_);
    const QPointF textAt((left + right) / 2.0 - metrics.horizontalAdvance(text_) / 2.0,
                         y - 2 - metrics.descent());
    p.setPen(text_color_);
    p.drawText(textAt, text_);

    // The done part ends in a blunt point; the text reads inverted over it.
    QPainterPath arrow;
    // With h = 24 the point reaches 12 pixels past x, and its blunt end spans the middle fifth of
    // the height. Inside this outline the text is painted again at the same place in the empty
    // part's colour.
    arrow.moveTo(left, y);
    arrow.lineTo(x, y);
    arrow.lineTo(x + h / 2.0, y - 2.0 * h / 5.0);
    arrow.lineTo(x + h / 2.0, y - 3.0 * h / 5.0);
    arrow.lineTo(x, y - h);
    arrow.lineTo(left, y - h);
    arrow.closeSubpath();
    p.setClipPath(arrow);
    p.fillPath(arrow, caption_);
    p.setPen(window_);
    p.drawText(textAt, text_);
    p.setClipping(false);
}

void SplashWindow::SetProgressText(const QString& text) { text_ = text; }

// Only stores the value; the next paint event draws it.
void SplashWindow::SetProgress(int percent) { percent_ = std::clamp(percent, 0, 100); }

void SplashWindow::StartCloseTimer() { closeTimer_.start(IDT_SPLASH_CLOSE_MS, this); }

void SplashWindow::paintEvent(QPaintEvent*)
{
    // Must finish before the copy below, since it draws into bitmap_.
    DrawProgressBar();
    QPainter p(this);
    p.drawImage(0, 0, bitmap_);
}

void SplashWindow::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // This object outlives the call, because its deletion is deferred to the event loop.
    HideSplashScreen();
}

void SplashWindow::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    HideSplashScreen();
}

void SplashWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == closeTimer_.timerId())
        HideSplashScreen();
    else
        QWidget::timerEvent(event);
}
