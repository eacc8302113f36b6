#pragma once
// Base of every plug-in's settings widget (CProperties): a frameless widget
// built in code and created without a parent; the host reparents and places
// it. Each user change of a watched control posts UWM_ROTOR_SETTINGS_CHANGED
// to the widget given to IRotorControl::Edit. Changes made by code (the
// setters that show stored settings) post nothing. User-interface thread only.
//
// Each widget counts as a module object while it lives, so its library stays
// loaded until the widget is gone.

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QComboBox;
class QLineEdit;

class RotorPropertiesWidget : public QWidget {
    Q_OBJECT
public:
    explicit RotorPropertiesWidget(QWidget* notify);
    ~RotorPropertiesWidget() override;

    QWidget* NotifyTarget() const { return notify_.data(); }

protected:
    // One notification per user edit, click or chosen list item.
    void Watch(QLineEdit* edit);
    void Watch(QAbstractButton* button);
    void Watch(QComboBox* list);
    void NotifyChanged();

private:
    QPointer<QWidget> notify_;
};
