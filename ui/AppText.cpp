/*
 * Fetches interface texts from the string table as UTF-8 and gives controls the names a screen
 * reader announces.
 */
#include "ui/AppText.h"

#include "model/core/StringTable.h"

#include <QComboBox>
#include <QLabel>

QString Text(int id)
{
    return QString::fromUtf8(LoadStringText(id));
}

QString AccessibleText(const QString& label)
{
    QString text;
    text.reserve(label.size());
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] == QLatin1Char('&')) {
            // Each marker is skipped and the character after it kept: "&File" gives "File", "A &&
            // B" gives "A & B", and a marker at the end is dropped.
            if (++i == label.size())
                break;
        }
        text += label[i];
    }
    return text;
}

void SetLabelBuddy(QLabel* label, QWidget* field)
{
    label->setBuddy(field);
    field->setAccessibleName(AccessibleText(label->text()));
}

void NameDropDown(QComboBox* dropDown, const QString& name)
{
    auto* label = new QLabel(name, dropDown->parentWidget());
    // Plain text keeps Qt from reading markup into the name.
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(dropDown);
    label->hide();
    dropDown->setAccessibleName(name);
}
