/*
 * Shows a view's property pages as tabs of one modeless dialog that is hidden, not destroyed, when
 * the user closes it. The pages are borrowed: AttachView takes them from the view and ReleasePages
 * gives them back, so the sheet must let go of them before it dies. OK and Apply send the pages
 * through ApplyPage, while Cancel reloads them. The window placement and the list of living sheets
 * are shared by all sheets. SwitchViewProperties uses that list to hide other views' sheets, and
 * shows the given view's sheet only if the visible mode was switched on beforehand.
 */
#include "views/framework/properties/ViewProperties.h"

#include "ui/AppText.h"
#include "model/core/StringIds.h"
#include "views/framework/ViewBase.h"
#include "views/framework/objects/ViewDrops.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/framework/ViewServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

// One placement for every sheet of every view.
struct SharedPlacementState {
    // False until some sheet has been hidden once; until then ShowSheet leaves the position to Qt.
    bool remembered = false;
    QByteArray geometry;
};

SharedPlacementState& Placement()
{
    static SharedPlacementState state;
    return state;
}

std::vector<CViewProperties*>& Sheets()
{
    // Holds plain pointers without ownership; the constructor adds a sheet and the destructor
    // takes it out.
    static std::vector<CViewProperties*> sheets;
    return sheets;
}

// The application title, embossed, at the bottom left of the sheet.
void PaintTitle(QWidget& window, QPainter& painter)
{
    const QString title = QLatin1Char(' ') + Text(IDS_APP_TITLE);
    // The title starts with an added space, so the test must trim first; otherwise a missing title
    // would not count as empty.
    if (title.trimmed().isEmpty())
        return;
    QFont font = window.font();
    font.setPointSizeF(22);
    painter.setFont(font);
    const QPalette& palette = window.palette();
    // Raised by 2 pixels so that the light copy, drawn 1 pixel lower, still fits inside the
    // window.
    const QRect area = window.rect().adjusted(0, 0, 0, -2);
    auto draw = [&](int dx, int dy, const QColor& color) {
        painter.setPen(color);
        painter.drawText(area.translated(dx, dy), Qt::AlignLeft | Qt::AlignBottom, title);
    };
    // Order matters: the light and dark copies go down first, shifted by one pixel each way, and
    // the face colour covers their middle, leaving just the edges visible.
    draw(1, 1, palette.color(QPalette::Light).lighter(115));
    draw(-1, -1, palette.color(QPalette::Dark).darker(115));
    draw(0, 0, palette.color(QPalette::Button));
}

} // namespace

CViewProperties::CViewProperties(QWidget* parent) : QDialog(parent, Qt::Dialog)
{
    setWindowTitle(Text(IDS_SHEET_CAPTION));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowIcon(QApplication::windowIcon());
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("12320"));
    buttons_ = new QDialogButtonBox(this);
    ok_ = buttons_->addButton(Text(IDS_SHEET_OK), QDialogButtonBox::AcceptRole);
    cancel_ = buttons_->addButton(Text(IDS_SHEET_CANCEL), QDialogButtonBox::RejectRole);
    apply_ = buttons_->addButton(Text(IDS_SHEET_APPLY), QDialogButtonBox::ApplyRole);
    ok_->setObjectName(QStringLiteral("1"));
    cancel_->setObjectName(QStringLiteral("2"));
    apply_->setObjectName(QStringLiteral("12321"));
    ok_->setDefault(true);
    // Stays disabled until a page reports a modification through UpdateApplyButton.
    apply_->setEnabled(false);
    connect(ok_, &QPushButton::clicked, this, &CViewProperties::OnOK);
    connect(cancel_, &QPushButton::clicked, this, &CViewProperties::OnCancel);
    connect(apply_, &QPushButton::clicked, this, &CViewProperties::OnApplyNow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    auto* bottom = new QHBoxLayout;
    // The title is painted in the space left of the buttons.
    bottom->addStretch(1);
    bottom->addWidget(buttons_);
    layout->addLayout(bottom);
    Sheets().push_back(this);
}

CViewProperties::~CViewProperties()
{
    auto& sheets = Sheets();
    sheets.erase(std::remove(sheets.begin(), sheets.end(), this), sheets.end());
    // Must happen here, as the tab widget is the pages' parent by now and Qt would delete them
    // along with this window's children.
    ReleasePages();
}

void CViewProperties::ReleasePages()
{
    // The pages are the view's: they outlive this window.
    for (const QPointer<ViewPropertyPage>& page : pages_) {
        if (!page)
            continue;
        // Disconnected first, so that nothing the page emits while it is taken out reaches this
        // sheet.
        disconnect(page, nullptr, this, nullptr);
        const int index = tabs_->indexOf(page);
        // removeTab takes the page out of the tabs without deleting it; clearing the parent below
        // then frees it from this window.
        if (index >= 0)
            tabs_->removeTab(index);
        page->hide();
        page->setParent(nullptr);
        // Makes the next showing count as an initial one, which lets an instance page refill its
        // list and reload its editor.
        page->Deinitialize();
    }
    pages_.clear();
}

void CViewProperties::AttachView(ViewBase* view)
{
    // Also run for a null view, which leaves an empty sheet.
    ReleasePages();
    if (view_)
        view_->removeEventFilter(this);
    view_ = view;
    if (!view)
        return;
    view->installEventFilter(this);
    for (ViewPropertyPage* page :
         {view->GetOwnPage(), view->GetSatellitesPage(), view->GetObserversPage(), view->GetExtraPage()}) {
        // A page the view lacks gets no tab and the later ones move up: without an own page, the
        // satellites page is tab 0.
        if (!page)
            continue;
        pages_.emplace_back(page);
        tabs_->addTab(page, page->Caption());
        connect(page, &ViewPropertyPage::modifiedChanged, this, &CViewProperties::UpdateApplyButton);
        // A QPointer is already null when destroyed is emitted, so the dead page is found by
        // looking for null entries.
        connect(page, &QObject::destroyed, this, [this] {
            pages_.erase(std::remove(pages_.begin(), pages_.end(), nullptr), pages_.end());
        });
    }    // Satellites over the satellites tab and observers over the observers tab
    // may be dropped on the tab bar.
    auto* drop = findChild<SheetDropTarget*>();
    // One drop target serves the sheet through all later attachments.
    if (!drop)
        drop = new SheetDropTarget(this);
    // The tab positions are looked up because missing pages shift them; indexOf gives -1 for a
    // page that has no tab.
    drop->Register(tabs_->tabBar(), tabs_->indexOf(view->GetSatellitesPage()), tabs_->indexOf(view->GetObserversPage()));
    drop->AttachView(view);
    drop->SetActivate([this](int tab) { tabs_->setCurrentIndex(tab); });
}

ViewPropertyPage* CViewProperties::Page(int index) const
{
    if (index < 0 || index >= PageCount())
        return nullptr;
    return pages_[static_cast<size_t>(index)].data();
}

int CViewProperties::ActiveIndex() const
{
    // Compares widgets, since the result indexes pages_ and not the tabs. The -1 for no match is
    // accepted by Page, which answers it with null.
    QWidget* current = tabs_->currentWidget();
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i) == current)
            return i;
    return -1;
}

void CViewProperties::SetActivePage(int index)
{
    if (ViewPropertyPage* page = Page(index))
        tabs_->setCurrentWidget(page);
}

bool CViewProperties::ApplyAllPages()
{
    if (!view_)
        return true;
    bool all = true;
    // Goes on after a refusal: if the second of four pages refuses, the third and fourth are still
    // applied, and the false result makes OnOK keep the sheet open.
    for (int i = 0; i < PageCount(); ++i)
        if (!ApplyPage(i))
            all = false;
    return all;
}

bool CViewProperties::ApplyPage(int index)
{
    ViewPropertyPage* page = Page(index);
    if (!page)
        throw std::out_of_range("property page index");
    // Cleared before applying, so a mark that the page sets during ApplyToView survives.
    page->SetModified(false);
    if (!page->ApplyToView())
        return false;
    CurrentViewServices().SetModified();
    return true;
}

void CViewProperties::ReloadPages()
{
    for (int i = 0; i < PageCount(); ++i) {
        if (ViewPropertyPage* page = Page(i)) {
            page->LoadFromView();
            // Comes after loading, so marks caused by filling the controls are wiped too.
            page->SetModified(false);
        }
    }
}

void CViewProperties::RefreshObjectPage(int which)
{
    if ((which != 1 && which != 2) || !view_)
        return;
    // Asks the view rather than pages_, so 1 and 2 keep their meaning whichever tabs exist.
    ViewPropertyPage* page = which == 1 ? view_->GetSatellitesPage() : view_->GetObserversPage();
    if (page)
        page->RefreshList();
}

void CViewProperties::UpdateApplyButton()
{
    bool any = false;
    for (int i = 0; i < PageCount(); ++i)
        any = any || (Page(i) && Page(i)->IsModified());
    apply_->setEnabled(any);
}

void CViewProperties::TurnModeOffAndHide()
{
    CurrentViewServices().SetViewPropertiesVisible(false);
    HideSheet();
}

void CViewProperties::OnOK()
{
    if (!ApplyAllPages())
        return;
    TurnModeOffAndHide();
}

void CViewProperties::OnCancel()
{
    CurrentViewServices().SetViewPropertiesVisible(false);
    // Drops the edits while hiding the sheet, so the next showing starts from the view's values.
    ReloadPages();
    HideSheet();
}

void CViewProperties::OnApplyNow()
{
    ApplyAllPages();
}

void CViewProperties::ShowSheet(bool restore)
{
    if (!isVisible()) {
        SharedPlacementState& placement = Placement();
        // Applied just when a hidden sheet appears, so a sheet opens where the last one was hidden
        // and a visible one is not moved.
        if (placement.remembered)
            restoreGeometry(placement.geometry);
        show();
        raise();
        return;
    }
    if (restore && isMinimized())
        showNormal();
    raise();
}

void CViewProperties::HideSheet()
{
    // A sheet that is already hidden must not overwrite the shared placement with its own old
    // geometry.
    if (!isVisible())
        return;
    SharedPlacementState& placement = Placement();
    placement.geometry = saveGeometry();
    placement.remembered = true;
    hide();
}

bool CViewProperties::HasSharedPlacement()
{
    return Placement().remembered;
}

QByteArray CViewProperties::SharedPlacement()
{
    return Placement().geometry;
}

void CViewProperties::ForgetSharedPlacement()
{
    Placement() = {};
}

std::vector<CViewProperties*> CViewProperties::AllSheets()
{
    // Returns a copy, so a caller can loop over it while sheets are added to or removed from the
    // list.
    return Sheets();
}

void CViewProperties::closeEvent(QCloseEvent* event)
{
    // Never destroyed by the user: closing hides it.
    event->ignore();
    // Unlike OnCancel, this does not reload the pages, and unlike OnOK it does not apply them.
    TurnModeOffAndHide();
}

void CViewProperties::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    PaintTitle(*this, painter);
}

void CViewProperties::keyPressEvent(QKeyEvent* event)
{
    // A fresh sheet has the focus on its tabs or buttons, not in a page: F1
    // there still opens the active page's help, as it does inside the page.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier && !forwardingHelp_) {
        if (ViewPropertyPage* page = Page(ActiveIndex())) {
            // Qt passes a key the page ignores up to its parents and so back to this method; the
            // flag sends that second visit to QDialog instead of looping.
            forwardingHelp_ = true;
            QKeyEvent help(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
            QCoreApplication::sendEvent(page, &help);
            forwardingHelp_ = false;
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

bool CViewProperties::eventFilter(QObject* watched, QEvent* event)
{
    // The view went to another frame: the sheet is made again for it.
    if (watched == view_.data() && event->type() == QEvent::ParentChange) {
        QPointer<ViewBase> view = view_;
        // Queued so that the reparenting finishes first. The lambda holds the view and not this,
        // because this sheet may have been replaced by the time it runs.
        QMetaObject::invokeMethod(
            view, [view] {
                if (view)
                    view->Sheet().MoveSheetToFrame();
            },
            Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Default mode switching (a shell without a main frame, and tests) ---------

bool ViewServices::IsViewPropertiesVisible() const
{
    return viewPropertiesVisible_;
}

void ViewServices::SetViewPropertiesVisible(bool visible)
{
    // Stores the mode alone; showing and hiding sheets is left to the callers.
    viewPropertiesVisible_ = visible;
}

void ViewServices::SwitchViewProperties(ViewBase* view, bool restore)
{
    // Runs whatever the mode is, and a null view hides the sheet of each view in the list.
    for (CViewProperties* sheet : CViewProperties::AllSheets())
        if (ViewBase* other = sheet->View(); other && other != view)
            other->Sheet().HidePropertySheet();
    if (view && IsViewPropertiesVisible())
        view->Sheet().ShowPropertySheet(restore);
}
