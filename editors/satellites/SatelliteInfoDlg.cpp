/*
 * Shows one satellite's data in a list and lets the user copy, save or print it. Satellites arrive
 * by number, drop or paste, and each way goes through ShowSatellite, which checks the catalogue
 * before the list changes. Saving and printing both work from the list's row texts. The
 * constructor builds the controls, reads the stored placement and only then sets initialised_,
 * which Layout, SavePlacement and OnGPDataChanged wait for. The destructor writes the placement
 * back, so the profile must outlive the dialog.
 */
#include "editors/satellites/SatelliteInfoDlg.h"

#include "ui/PrintedRows.h"
#include "editors/satellites/SatelliteInfoListCtrl.h"
#include "editors/satellites/SatelliteInfoRows.h"
#include "model/core/AtomicFile.h"
#include "model/core/ProfileStore.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/instances/ClipboardFormats.h"
#include "model/objects/SatelliteCatalog.h"
#include "ui/AppText.h"
#include "ui/ClipboardMime.h"
#include "ui/FileDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QFile>

#include <cstring>
#include <limits>

namespace {

// The template's size and places, in dialog units (4 per average character
// width, 8 per character height).
constexpr int kTemplateWidth = 326;
constexpr int kTemplateHeight = 188;
constexpr int kListMargin = 7;
// The button sizes are lower bounds; the constructor enlarges a button whose text needs more.
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;

// The largest width or height a window can take.
constexpr long long kLargestSide = 16777215;

// Looks only at the formats on offer, not at the data, which keeps it cheap for the many calls
// during a drag.
bool OffersSatellites(const QMimeData* mime)
{
    return mime && (mime->hasFormat(MimeTypeOf(ClipboardFormat::Satellite)) ||
                    mime->hasFormat(MimeTypeOf(ClipboardFormat::SatelliteInstance)));
}

} // namespace

std::optional<QRect> SatelliteInfoPlacement::Rectangle() const
{
    // An edge of 0 counts as not stored, matching the default the constructor reads for a missing
    // entry. Edges 100, 500, 50 and 350 for x1, x2, y1 and y2 give a rectangle of 400 by 300 at
    // (100, 50).
    if (x1 == 0 || x2 == 0 || y1 == 0 || y2 == 0 || x1 >= x2 || y1 >= y2)
        return std::nullopt;
    // Edges far apart would overflow a window's width or height.
    const long long width = static_cast<long long>(x2) - x1;
    // Subtracted in 64 bits: edges of -2000000000 and 2000000000 are 4000000000 apart, more than
    // an int holds.
    const long long height = static_cast<long long>(y2) - y1;
    if (width > kLargestSide || height > kLargestSide)
        return std::nullopt;
    return QRect(x1, y1, static_cast<int>(width), static_cast<int>(height));
}

SatelliteInfoDlg::SatelliteInfoDlg(const SatelliteCatalog& catalog, ProfileStore& profile, Services services,
                                   QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      catalog_(catalog), profile_(profile), services_(std::move(services))
{
    setObjectName(QStringLiteral("SatelliteInfoDlg"));
    setWindowTitle(Text(IDS_SATINFO_TITLE));
    setWindowIcon(QApplication::windowIcon());
    setModal(false);

    list_ = new SatelliteInfoListCtrl(&catalog_, this);
    list_->setAccessibleName(AccessibleText(IDS_SATINFO_TITLE));
    save_ = new QPushButton(Text(IDS_SATINFO_SAVE), this);
    save_->setObjectName(QStringLiteral("1137"));
    print_ = new QPushButton(Text(IDS_SATINFO_PRINT), this);
    print_->setObjectName(QStringLiteral("1146"));
    done_ = new QPushButton(Text(IDS_SATINFO_DONE), this);
    done_->setObjectName(QStringLiteral("1"));
    done_->setDefault(true);
    setTabOrder(list_, save_);
    setTabOrder(save_, print_);
    setTabOrder(print_, done_);
    connect(save_, &QPushButton::clicked, this, &SatelliteInfoDlg::OnSave);
    connect(print_, &QPushButton::clicked, this, &SatelliteInfoDlg::OnPrint);
    connect(done_, &QPushButton::clicked, this, &SatelliteInfoDlg::accept);

    // The template's places in this font's dialog units.
    const QFontMetrics metrics(font());
    // Dialog units are scaled by the font and rounded to the nearest pixel. With an average
    // character width of 6, unitX is 1.5 and the list margin of 7 units becomes 10.5, rounded to
    // 11; with a height of 16, a button's 14 units become 28.
    const double unitX = metrics.averageCharWidth() / 4.0;
    const double unitY = metrics.height() / 8.0;
    const auto dx = [unitX](int units) { return static_cast<int>(units * unitX + 0.5); };
    const auto dy = [unitY](int units) { return static_cast<int>(units * unitY + 0.5); };
    for (QPushButton* button : {save_, print_, done_})
        button->resize(std::max(dx(kButtonWidth), button->sizeHint().width()),
                       std::max(dy(kButtonHeight), button->sizeHint().height()));
    // This position is more than a first placing: Layout reads the list's x back as the margin for
    // the whole window.
    list_->move(dx(kListMargin), dy(kListMargin));
    resize(dx(kTemplateWidth), dy(kTemplateHeight));

    show_ = profile_.GetInt(kSection, "SHOW", 5);
    placement_.x1 = profile_.GetInt(kSection, "X1", 0);
    placement_.x2 = profile_.GetInt(kSection, "X2", 0);
    placement_.y1 = profile_.GetInt(kSection, "Y1", 0);
    placement_.y2 = profile_.GetInt(kSection, "Y2", 0);

    list_->SetupColumns();
    list_->SetupRows();

    setAcceptDrops(true);
    dropEnabled_ = true;
    // From here on Layout takes effect; a resize before this point, such as the one to the
    // template's size, arranges nothing.
    initialised_ = true;
    // No narrower than five Done buttons, no lower than eight.
    setMinimumSize(5 * done_->width(), 8 * done_->height());
    // Arranges the template size first, for the case that no usable placement is stored. The
    // minimum size is set before the restore, so a smaller stored rectangle is enlarged to it.
    Layout();
    RestorePlacement();
}

// Done and the close box only hide the window, so its placement is stored when it is destroyed.
SatelliteInfoDlg::~SatelliteInfoDlg() { SavePlacement(); }

void SatelliteInfoDlg::RestorePlacement()
{
    if (const std::optional<QRect> rectangle = placement_.Rectangle()) {
        // setGeometry and geometry both leave out the window frame, so the window does not creep
        // from one run to the next. Layout is called directly because a hidden widget gets its
        // resize event only when it is shown.
        setGeometry(*rectangle);
        Layout();
    }
}

void SatelliteInfoDlg::SavePlacement()
{
    if (!initialised_)
        return;
    // For a maximised or minimised window the rectangle it would return to is stored, not its
    // present one.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    profile_.WriteInt(kSection, "X1", normal.left());
    // The edge is left plus width, because QRect::right() is one less. Left 100 and width 400
    // store 500, and Rectangle gets 500 - 100 = 400 back.
    profile_.WriteInt(kSection, "X2", normal.left() + normal.width());
    profile_.WriteInt(kSection, "Y1", normal.top());
    profile_.WriteInt(kSection, "Y2", normal.top() + normal.height());
    // The system's show states: 1 normal, 2 minimised, 3 maximised.
    profile_.WriteInt(kSection, "SHOW", isMinimized() ? 2 : isMaximized() ? 3 : 1);
}

void SatelliteInfoDlg::Layout()
{
    if (!initialised_)
        return;
    const int m = list_->x();
    const int width = this->width();
    const int height = this->height();
    // The three margins lie above the list, between list and buttons, and below the buttons. The
    // lower bound of 0 keeps a very small window from giving a negative size.
    list_->setGeometry(m, m, std::max(0, width - 2 * m), std::max(0, height - done_->height() - 3 * m));
    const int buttonsY = height - m - done_->height();
    // The buttons are placed from the right, each from the one before. At width 489 with margin 11
    // and buttons 75 wide, Done is at 403, Print at 317 and Save at 231.
    done_->move(width - m - done_->width(), buttonsY);
    print_->move(done_->x() - m - print_->width(), buttonsY);
    save_->move(print_->x() - m - save_->width(), buttonsY);
    update();
}

void SatelliteInfoDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Layout();
}

void SatelliteInfoDlg::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so that the header is drawn on top of the background.
    QDialog::paintEvent(event);
    if (services_.paintHeader) {
        QPainter painter(this);
        services_.paintHeader(this, painter);
    }
}

bool SatelliteInfoDlg::ShowSatellite(uint32_t catalogNumber)
{
    Satellite* satellite = nullptr;
    // Number 0 stands for no satellite, as in OnGPDataChanged, and one marked deleted counts as
    // missing. The list is touched only after all the tests, so a refusal leaves it as it was.
    if (catalogNumber == 0 || !catalog_.Lookup(catalogNumber, satellite) || !satellite || satellite->IsDeleted())
        return false;
    list_->ShowSatellite(satellite);
    return true;
}

bool SatelliteInfoDlg::ShowDroppedSatellite(const ClipboardData& data)
{
    const std::vector<uint32_t> numbers = GetSatellitesFromData(data);
    // Only the first number is tried; if the catalogue lacks it, the others are not looked at.
    return !numbers.empty() && ShowSatellite(numbers.front());
}

void SatelliteInfoDlg::OnGPDataChanged()
{
    if (initialised_ && list_->ShownNumber() != 0)
        list_->Refresh();
}

bool SatelliteInfoDlg::SaveToFile(const QString& path, QString& reason) const
{
    std::vector<std::string> names;
    std::vector<std::string> values;
    for (const std::vector<QString>& row : list_->RowTexts()) {
        // Missing cells become empty strings, so that both vectors keep one entry per row and
        // names stay paired with their values.
        names.push_back(row.empty() ? std::string() : row[0].toStdString());
        values.push_back(row.size() < 2 ? std::string() : row[1].toStdString());
    }
    const std::string text = SatelliteInfoText(names, values);
    // Written whole or not at all: a failed write leaves no half file.
    if (const int error = WriteFileAtomically(QFile::encodeName(path).toStdString(), text); error != 0) {
        // The system's message is in the locale's encoding, not necessarily UTF-8.
        reason = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    return true;
}

void SatelliteInfoDlg::OnSave()
{
    QString path;
    if (services_.chooseSavePath) {
        path = services_.chooseSavePath();
    } else {
        SkyvaneFileDialog dialog(FileDialogClass::Save);
        dialog.AddFilter(Text(IDS_SATINFO_FILTER), QStringLiteral("*.txt"), true);
        dialog.AddOptions(file_dialog_option::kOverwritePrompt | file_dialog_option::kNoReadOnlyReturn);
        if (dialog.Show(nullptr))
            path = dialog.GetPathName();
    }
    // Both ways of asking leave the path empty on cancel, which ends the command without a
    // message.
    if (path.isEmpty())
        return;
    QString reason;
    if (!SaveToFile(path, reason))
        ReportWarning(FormatStringId(IDS_SATINFO_SAVE_FAILED, path.toStdString().c_str(), reason.toStdString().c_str()));
}

void SatelliteInfoDlg::OnPrint()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // The whole list is printed, so the dialog offers no choice of a selection.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintTo(printer);
}

bool SatelliteInfoDlg::PrintTo(QPrinter& printer) const
{
    printer.setDocName(Text(IDS_SATINFO_PRINT_DOCUMENT));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Measured for the printer, not the screen, so that the widths and line height are in the same
    // units as the page rectangle and the text drawn below.
    const QFontMetrics metrics(painter.font(), &printer);
    const QRect page = painter.viewport();
    const std::vector<PrintedCells> pages =
        LayoutPrintedRows(list_->RowTexts(), page.width(), page.height(), metrics.height(),
                          [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
    for (size_t i = 0; i < pages.size(); ++i) {
        // begin has already opened the first page; asking for a new one before it would leave a
        // blank sheet.
        if (i > 0)
            printer.newPage();
        for (const PrintedCell& cell : pages[i])
            painter.drawText(cell.x, cell.y, cell.text);
    }
    return painter.end();
}

bool SatelliteInfoDlg::PasteFromClipboard()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && ShowDroppedSatellite(FromMimeData(clipboard->mimeData()));
}

void SatelliteInfoDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        if (event->key() == Qt::Key_C) {
            ClipboardData data;
            // The clipboard is replaced only if the list had something to give; otherwise it keeps
            // its content.
            if (list_->PutOnDataSource(data))
                SatelliteInfoListCtrl::CopyDataToClipboard(data);
        } else if (event->key() == Qt::Key_V) {
            PasteFromClipboard();
        }
    }
    // The standard keys still apply: Enter for Done, Escape hides.
    QDialog::keyPressEvent(event);
}

// Enter, move and drop all use this one test, so a drop is judged by the same rule as the drag
// before it.
bool SatelliteInfoDlg::OfferCopy(QDropEvent* event) const
{
    if (!dropEnabled_ || !OffersSatellites(event->mimeData())) {
        event->ignore();
        return false;
    }
    // Forces a copy whatever the source proposed, since a source may remove its own data after a
    // move.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void SatelliteInfoDlg::dragEnterEvent(QDragEnterEvent* event) { OfferCopy(event); }

void SatelliteInfoDlg::dragMoveEvent(QDragMoveEvent* event) { OfferCopy(event); }

void SatelliteInfoDlg::dropEvent(QDropEvent* event)
{
    // The data is read only after the drop is accepted. A satellite missing from the catalogue
    // leaves the list unchanged.
    if (OfferCopy(event))
        ShowDroppedSatellite(FromMimeData(event->mimeData()));
}
