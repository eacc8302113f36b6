/*
 * Builds and runs the modal About dialog: a tab with the logo, product texts and web link, above a
 * row with the OK button. ShowAboutBox passes the application's splash picture, if there is one,
 * down to AboutLogoFrame, whose painting goes through PaintLogo. Without a picture PaintLogo draws
 * the application title embossed instead, sized to the frame. The dialog keeps its own list of
 * pages beside the tab widget, and ShowPage keeps the two in step.
 */
#include "app/dialogs/AboutBox.h"

#include "app/application/ProductInfo.h"
#include "app/application/SkyvaneApp.h"
#include "ui/WebPage.h"
#include "ui/AppText.h"
#include "ui/ColorButton.h"
#include "app/dialogs/DialogHelpers.h"
#include "app/dialogs/Help.h"
#include "model/astro/Geometry.h"
#include "model/core/StringTable.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QFont TitleFont(double pointSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace

// Fits the picture into the box with its proportions kept. A relatively wide one takes the full
// width at the top: 800x200 in a 400x200 box becomes 400x100. A narrower one takes the full height
// and is centred: 200x200 becomes 200x200, moved 100 to the right. An empty picture or box gives
// an empty rectangle.
QRect LogoPictureRect(const QSize& picture, const QRect& box)
{
    if (picture.isEmpty() || box.isEmpty())
        return {};
    // Compare the aspect ratios without dividing: pw/ph > bw/bh.
    const qint64 pw = picture.width(), ph = picture.height(), bw = box.width(), bh = box.height();
    if (pw * bh > bw * ph)
        return QRect(box.left(), box.top(), box.width(), static_cast<int>(bw * ph / pw));
    const int width = static_cast<int>(bh * pw / ph);
    return QRect(box.left() + (box.width() - width) / 2, box.top(), width, box.height());
}

// Tries sizes from 8 points in half-point steps and returns the first whose title fills nine
// tenths of the width. It returns 8 if the title is that wide from the start, and 200 if no
// smaller size reaches it.
double LogoTitlePointSize(const QString& title, int width)
{
    double size = 8.0;
    for (; size < 200.0; size += 0.5)
        if (QFontMetricsF(TitleFont(size)).horizontalAdvance(title) >= width * 9.0 / 10.0)
            break;
    return size;
}

void PaintLogo(QPainter& painter, const QRect& box, const QImage* picture, const QPalette& palette)
{
    painter.save();
    painter.setClipRect(box);
    if (picture && !picture->isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(LogoPictureRect(picture->size(), box), *picture);
        // This early return needs its own restore to balance the save above.
        painter.restore();
        return;
    }
    const QString title = Text(IDS_APP_TITLE);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(TitleFont(LogoTitlePointSize(title, box.width())));
    const QColor face = palette.color(QPalette::Button);
    const auto draw = [&](int dx, int dy, const QColor& color) {
        painter.setPen(color);
        painter.drawText(box.translated(dx, dy), Qt::AlignCenter, title);
    };
    // The order matters: the light and dark copies lie one pixel to either side of the final
    // position, and the highlight-coloured title goes last to cover their middle, leaving just the
    // edges visible.
    draw(1, -1, ColorFromRef(LightenColor(RefFromColor(face))));
    draw(-1, -3, ColorFromRef(DarkenColor(RefFromColor(face))));
    draw(0, -2, palette.color(QPalette::Active, QPalette::Highlight));
    painter.restore();
}

// The label's text is also the address that the mouse and key handlers open, so changing the text
// changes the target. Strong focus lets the link be reached by Tab as well as by a click.
AboutLink::AboutLink(const QString& address, QWidget* parent) : QLabel(address, parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(address);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, colors.color(QPalette::Link));
    setPalette(colors);
}

void AboutLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OpenWebPage(text());
    QLabel::mousePressEvent(event);
}

void AboutLink::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        OpenWebPage(text());
        // Returning without the base class keeps the key from travelling on to the dialog, where
        // Enter would press the default button.
        return;
    }
    QLabel::keyPressEvent(event);
}

AboutLogoFrame::AboutLogoFrame(const QImage* picture, QWidget* parent) : QFrame(parent)
{
    if (picture)
        picture_ = *picture;
    setObjectName(QStringLiteral("picture"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setMinimumSize(420, 220);
}

void AboutLogoFrame::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    PaintLogo(painter, contentsRect(), picture_.isNull() ? nullptr : &picture_, palette());
}

// Lays the logo across both columns, with the icon and the column of texts below. The logo row has
// the stretch, so extra height goes to the picture.
AboutAbout::AboutAbout(const QImage* picture, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("aboutPage"));
    auto* logo = new AboutLogoFrame(picture, this);

    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* title = new QLabel(QString::fromStdString(product::Name()), this);
    title->setObjectName(QStringLiteral("title"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    auto* version = new QLabel(QString::fromStdString(FormatStringId(IDS_ABOUT_VERSION, product::Version(),
                                                                     LoadStringText(IDS_ABOUT_64_BIT))),
                               this);
    version->setObjectName(QStringLiteral("version"));
    auto* rights = new QLabel(QString::fromUtf8(product::RightsNotice()), this);
    rights->setObjectName(QStringLiteral("rights"));
    auto* maker = new QLabel(QString::fromUtf8(product::Maker()), this);
    maker->setObjectName(QStringLiteral("company"));
    auto* link = new AboutLink(QString::fromStdString(product::WebAddress()), this);
    link->setObjectName(QStringLiteral("webAddress"));
    // Without a configured address there is nothing to follow.
    link->setVisible(!product::WebAddress().empty());
    // The link is left out here, since a click on it opens the page.
    for (QLabel* label : {title, version, rights, maker})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    for (QWidget* w : std::initializer_list<QWidget*>{title, version, rights, maker, link})
        texts->addWidget(w, 0, Qt::AlignLeft);
    texts->addStretch();

    auto* layout = new QGridLayout(this);
    layout->addWidget(logo, 0, 0, 1, 2);
    layout->addWidget(icon, 1, 0);
    layout->addLayout(texts, 1, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(0, 1);
}

CAboutDlg::CAboutDlg(const QImage* picture, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(IDS_ABOUT_CAPTION));
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    auto* page = new AboutAbout(picture, tabs_);
    // pages_ must follow the order of the tabs, because ShowPage uses the tab index to pick from
    // it.
    pages_.push_back(page);
    tabs_->addTab(page, Text(IDS_ABOUT_TAB));
    // Connected after the first tab is added, so that tab's own change signal does not arrive; the
    // explicit ShowPage at the end of the constructor stands in for it.
    connect(tabs_, &QTabWidget::currentChanged, this, &CAboutDlg::ShowPage);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    // The button row leaves the bottom left to the embossed title.
    auto* foot = new QHBoxLayout;
    // Reserves the width of the title at 22 points plus a margin, so the button stays clear of it.
    foot->addSpacing(QFontMetrics(TitleFont(22)).horizontalAdvance(QStringLiteral(" ") + Text(IDS_APP_TITLE)) + 16);
    foot->addStretch();
    foot->addWidget(buttons);
    layout->addLayout(foot);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [] { ShowHelpIndex(); });

    tabs_->setCurrentIndex(0);
    ShowPage(0);
}

// Hides every page and then shows the chosen one. An index out of range, such as the -1 of an
// empty tab widget, leaves them hidden.
void CAboutDlg::ShowPage(int index)
{
    for (QWidget* page : pages_)
        page->hide();
    if (index >= 0 && index < static_cast<int>(pages_.size())) {
        // Changing the tab calls ShowPage again through currentChanged; the index then matches, so
        // the nested call goes no deeper.
        if (tabs_->currentIndex() != index)
            tabs_->setCurrentIndex(index);
        pages_[static_cast<size_t>(index)]->show();
    }
}

void CAboutDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    PaintDialogHeader(this, painter);
}

// Blocks until the dialog is closed. Without an application object the picture is null and the
// logo frame shows the title.
void ShowAboutBox(QWidget* owner)
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    CAboutDlg dialog(app ? app->SplashPicture() : nullptr, owner);
    dialog.exec();
}
