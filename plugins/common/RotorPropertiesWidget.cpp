/*
 * Connects the user signals of watched controls to one posted notification, and counts the widget
 * as a module object from constructor to destructor.
 */
#include "plugins/common/RotorPropertiesWidget.h"

#include "plugins/common/Module.h"
#include "plugins/common/RotorSettingsEvent.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

RotorPropertiesWidget::RotorPropertiesWidget(QWidget* notify) : QWidget(nullptr, Qt::FramelessWindowHint), notify_(notify)
{
    ModuleObjectCreated();
}

RotorPropertiesWidget::~RotorPropertiesWidget() { ModuleObjectDestroyed(); }

void RotorPropertiesWidget::Watch(QLineEdit* edit)
{
    // textEdited, unlike textChanged, is not emitted by setText, so showing stored settings posts
    // nothing.
    connect(edit, &QLineEdit::textEdited, this, &RotorPropertiesWidget::NotifyChanged);
}

void RotorPropertiesWidget::Watch(QAbstractButton* button)
{
    connect(button, &QAbstractButton::clicked, this, &RotorPropertiesWidget::NotifyChanged);
}

void RotorPropertiesWidget::Watch(QComboBox* list)
{
    connect(list, &QComboBox::activated, this, &RotorPropertiesWidget::NotifyChanged);
}

// notify_ turns null when its widget is destroyed, and then nothing is posted.
void RotorPropertiesWidget::NotifyChanged() { PostRotorSettingsChanged(notify_.data()); }
