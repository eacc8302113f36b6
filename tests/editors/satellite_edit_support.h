#pragma once
// The satellite editor's tests: satellites with international designators in
// a catalogue file (or an engine catalogue), groups in SatGroups.xml, the
// editor's questions answered by the test, and the tree's items found by
// label.

#include "app_test_support.h"
#include "editors/EditorPrompts.h"
#include "editors/GroupTreeEditor.h"
#include "model/core/Notifications.h"
#include "model/core/ObjectId.h"
#include "ui/ObjectListCtrl.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"

#include <pugixml.hpp>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace satedit {

struct TestSatellite {
    uint32_t number;
    const char* name;
    const char* designator;
};

// One catalogue entry as SatGPValues.xml keeps it.
inline std::string CatalogEntry(const TestSatellite& satellite)
{
    return "<ID" + std::to_string(satellite.number) + " VRSN=\"0\" NAME=\"" + satellite.name + "\" OMM=\"" +
           satellite.designator +
           ",2024-01-01T12:00:00.000000,15.4981535,0.0006703,51.6416,247.4627,130.536,325.0288,999,43000,"
           "0.0001027,0.00016717,0\"/>";
}

// The satellite in the catalogue, read from its catalogue entry.
inline bool AddSatellite(SatelliteCatalog& catalog, const TestSatellite& satellite)
{
    pugi::xml_document document;
    const std::string entry = CatalogEntry(satellite);
    if (!document.load_string(entry.c_str()))
        return false;
    Satellite* made = Satellite::CreateFromXml(catalog.GetRegistry(), document.first_child());
    return made && catalog.SetAt(satellite.number, made);
}

// A group of SatGroups.xml with its members.
inline std::string GroupEntry(const std::string& name, const std::vector<uint32_t>& members)
{
    std::string text = "<Group Name=\"" + name + "\">";
    for (uint32_t number : members)
        text += "<ID" + std::to_string(number) + "/>";
    return text + "</Group>";
}

// Records what the editors ask and answers with the set reply.
class AnsweredPrompts {
public:
    AnsweredPrompts()
    {
        EditorPrompts prompts;
        prompts.askYesNo = [this](QWidget*, const QString& text) {
            questions.push_back(text);
            return answer;
        };
        prompts.showWarning = [this](QWidget*, const QString& text) { warnings.push_back(text); };
        SetEditorPrompts(std::move(prompts));
    }
    ~AnsweredPrompts() { SetEditorPrompts({}); }

    bool answer = true;
    std::vector<QString> questions;
    std::vector<QString> warnings;
};

// Lets the editors show their real message boxes while it lives: each box
// is read and closed with its default button by a timer once it is shown,
// from inside the box's own event loop.
class RealMessageBoxes : public QObject {
public:
    RealMessageBoxes()
    {
        SetEditorPrompts({});
        qApp->installEventFilter(this);
    }
    ~RealMessageBoxes() override { qApp->removeEventFilter(this); }

    std::vector<QString> texts;
    // Each box's parent, and whether that parent showed when the box did.
    std::vector<QWidget*> parents;
    std::vector<bool> parentsVisible;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(watched) : nullptr;
        if (box) {
            parents.push_back(box->parentWidget());
            parentsVisible.push_back(box->parentWidget() && box->parentWidget()->isVisible());
        }
        if (box)
            QTimer::singleShot(0, box, [this, box] {
                texts.push_back(box->text());
                if (QAbstractButton* button = box->defaultButton())
                    button->click();
                else
                    box->reject();
            });
        return false;
    }
};

// Takes the engine's reports while it lives, then gives the sink back.
class ReportRecorder {
public:
    ReportRecorder() : previous_(AttachedNotificationSink()), sink_(std::make_shared<Sink>())
    {
        AttachNotificationSink(sink_);
    }
    ~ReportRecorder() { AttachNotificationSink(previous_); }
    std::vector<std::string> Texts() const
    {
        std::lock_guard guard(sink_->mutex);
        std::vector<std::string> texts;
        for (const Notification& notification : sink_->posted)
            texts.push_back(notification.text);
        return texts;
    }
    bool Holds(const std::string& part) const
    {
        for (const std::string& text : Texts())
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    }

private:
    struct Sink : NotificationSink {
        void Post(Notification notification) override
        {
            std::lock_guard guard(mutex);
            posted.push_back(std::move(notification));
        }
        mutable std::mutex mutex;
        std::vector<Notification> posted;
    };
    std::shared_ptr<NotificationSink> previous_;
    std::shared_ptr<Sink> sink_;
};

// The catalogue numbers of a list's rows, in order, and of its selected rows.
inline std::vector<uint32_t> RowNumbers(const ObjectListCtrl& list)
{
    std::vector<uint32_t> numbers;
    for (int row = 0; row < list.RowCount(); ++row)
        numbers.push_back(GetIdIndex(list.IdOfRow(row)));
    return numbers;
}
inline std::set<uint32_t> SelectedNumbers(const ObjectListCtrl& list)
{
    std::set<uint32_t> numbers;
    for (const ObjectId id : list.SelectedIds())
        numbers.insert(GetIdIndex(id));
    return numbers;
}

// The first item under the parent (or among the top-level items) with that label.
// The item selected in an editor's tree with the focus on the tree, as a
// click leaves it.
inline void SelectInTree(GroupTreeEditor& editor, QTreeWidgetItem* item)
{
    ASSERT_NE(item, nullptr);
    editor.Tree()->setFocus();
    editor.Tree()->setCurrentItem(item);
    apptest::DrainEvents();
}
// A key typed into the widget, and what it posted delivered.
inline void KeyClick(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
    apptest::DrainEvents();
}

inline QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& label)
{
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == label)
            return parent->child(i);
    return nullptr;
}

inline QStringList Labels(const QTreeWidgetItem* parent)
{
    QStringList labels;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        labels << parent->child(i)->text(0);
    return labels;
}

} // namespace satedit
