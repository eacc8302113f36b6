#pragma once
// The group list of a list bar: several groups can be selected at once; the
// root group sorts first, every other item by CompareGroupNames of its
// display text (so the groups, indented by three blanks, come before the
// unindented "Solar System bodies"). Selected items show in the highlight
// colours without a focus rectangle. User-interface thread.

#include <QListWidget>
#include <QString>
#include <QStringList>

#include <string>

// The order of group names wherever groups are listed (the list bars and
// the editors' trees): alphabetical without regard to case, and names that
// differ only in case ordinally, so the order never depends on the order
// the groups were added in. <0, 0, >0.
int CompareGroupNames(const QString& a, const QString& b);
// <0, 0, >0: the root (its text exactly) before everything, then the
// texts by CompareGroupNames; of two roots the first is the lesser.
int CompareGroupTexts(const QString& root, const QString& a, const QString& b);

class GroupListBox : public QListWidget {
    Q_OBJECT
public:
    GroupListBox(const QString& rootName, QWidget* parent = nullptr);

    const QString& RootName() const { return root_; }
    // A group's display text: the root as it is, any other name after
    // three blanks.
    QString DisplayText(const QString& name) const;
    // The group name of a display text: its leading blanks removed.
    static std::string GroupName(const QString& text);

    // Inserts the text at its sorted place; returns its row.
    int AddText(const QString& text);
    // The row whose text is exactly this one, or -1.
    int FindExact(const QString& text) const;
    // The display texts of the selected items, in list order.
    QStringList SelectedTexts() const;
    // Selects every item named by a non-empty line; true when one was.
    bool SelectNames(const QString& lines);
    int TopIndex() const;
    void SetTopIndex(int row);

private:
    QString root_;
};

class SatelliteListBox final : public GroupListBox {
    Q_OBJECT
public:
    explicit SatelliteListBox(QWidget* parent = nullptr);
};

class ObserverListBox final : public GroupListBox {
    Q_OBJECT
public:
    explicit ObserverListBox(QWidget* parent = nullptr);
};
