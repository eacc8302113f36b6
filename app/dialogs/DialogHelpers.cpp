/*
 * Paints the embossed application title, reads numbers out of dialog controls and leads from an
 * object id to its information or its NSSDC page. Both object launchers first ask which kind of id
 * they hold: satellites go through the installed hooks or the satellite's own page method, SPICE
 * bodies through addresses kept in their record. The hooks are one shared set, empty until
 * SetSatelliteInformationHooks is called, and a launcher that finds them empty does nothing.
 */
#include "app/dialogs/DialogHelpers.h"

#include "app/application/SkyvaneApp.h"
#include "ui/WebPage.h"
#include "ui/ColorButton.h"
#include "model/astro/Geometry.h"
#include "model/core/Numbers.h"
#include "model/core/ProfileStore.h"
#include "model/core/StringTable.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

// The casts try unrelated Qt widget families, so at most one fits; any other kind of widget, or
// null, gives an empty text.
QString ControlText(const QWidget* control)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    // A spin box gives its text as displayed, prefix and suffix included.
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(control))
        return spin->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(control))
        return rich->toPlainText();
    return {};
}

SatelliteInformationHooks& InformationHooks()
{
    // Made on first use, so hooks can be installed at any moment without depending on the order in
    // which statics are set up.
    static SatelliteInformationHooks hooks;
    return hooks;
}

} // namespace

void PaintDialogHeader(const QWidget* window, QPainter& painter)
{
    const std::string title = LoadStringText(IDS_APP_TITLE);
    if (!window || title.empty())
        return;
    // The leading blank keeps the title off the window's left edge.
    const QString text = QLatin1Char(' ') + QString::fromStdString(title);
    const QPalette& palette = window->palette();
    const QRect area = window->rect();
    painter.save();
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(22);
    painter.setFont(font);
    // Shifts the whole text rectangle, so the three passes share one alignment and differ just by
    // their offset and colour.
    const auto draw = [&](int dx, int dy, const QColor& color) {
        painter.setPen(color);
        painter.drawText(area.translated(dx, dy), Qt::AlignLeft | Qt::AlignBottom, text);
    };
    draw(1, 1, ColorFromRef(LightenColor(RefFromColor(palette.color(QPalette::Light)))));
    draw(-1, -1, ColorFromRef(DarkenColor(RefFromColor(palette.color(QPalette::Dark)))));
    // The face goes on last: it covers the middle of the two earlier passes and leaves their
    // one-pixel rims showing.
    draw(0, 0, palette.color(QPalette::Button));
    painter.restore();
}

double GetDlgItemDouble(const QWidget* control)
{
    if (!control)
        return 0;
    // The bytes stay in a local because CStrToD reads them through a bare pointer.
    const QByteArray text = ControlText(control).toUtf8();
    return text.isEmpty() ? 0 : CStrToD(text.constData());
}

double GetDlgItemDouble(const QWidget* dialog, const QString& controlName)
{
    if (!dialog)
        return 0;
    // findChild searches nested children too and gives null for an unknown name, which the other
    // overload turns into 0.
    return GetDlgItemDouble(dialog->findChild<const QWidget*>(controlName));
}

void SetSatelliteInformationHooks(SatelliteInformationHooks hooks) { InformationHooks() = std::move(hooks); }

void ShowObjectInformation(ObjectId id)
{
    if (IsSatelliteId(id)) {
        const SatelliteInformationHooks& hooks = InformationHooks();
        // The order matters: the satellite is selected first, and the dialog appears only if that
        // succeeded. Either hook may be unset.
        if (hooks.showSatellite && hooks.showSatellite(GetIdIndex(id)) && hooks.showDialog)
            hooks.showDialog();
        return;
    }
    if (!IsSPICEBodyId(id))
        return;
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (const SPICEBody* body = app ? app->Bodies().Lookup(GetIdIndex(id)) : nullptr)
        OpenWebPage(QString::fromStdString(body->GetEncyclopediaUrl()));
}

std::string NssdcHost(const ProfileStore& profile)
{
    // Blanks go before the slashes, so " host// " becomes "host"; a setting of nothing but slashes
    // ends up empty and gives way to the default.
    std::string host(TrimBlanks(profile.GetString(kNssdcHostSection, kNssdcHostKey, kDefaultNssdcHost)));
    // The page's path brings its own '/'.
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host.empty() ? std::string(kDefaultNssdcHost) : host;
}

void ShowObjectNssdcPage(ObjectId id)
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return;
    if (IsSatelliteId(id)) {
        // The shared pointer keeps the satellite alive for the whole call below.
        const CSharedPtr<Satellite> satellite = app->Satellites().LookupShared(GetIdIndex(id));
        if (!satellite || satellite->IsUserDefined())
            return;
        // OpenWebPage names the address itself when nothing opened it; a
        // second warning for the same click would only repeat it.
        satellite->ShowNssdcPage(NssdcHost(app->Profile()), [](const std::string& url) {
            OpenWebPage(QString::fromStdString(url));
            return 0;
        });
        return;
    }
    if (IsSPICEBodyId(id))
        if (const SPICEBody* body = app->Bodies().Lookup(GetIdIndex(id)))
            OpenWebPage(QString::fromStdString(body->GetNssdcUrl()));
}
