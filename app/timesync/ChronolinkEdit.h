#pragma once
// The time-server editor (dialog 180): one editable list (1174) of server
// addresses. Insert adds "<time-server>" at the top and edits it, Delete
// removes the selected entry, F2 or a double click edits the entry; an edited
// text is kept only when it is a server address (IsValidServerAddress), else
// the entry keeps what it had. "&Done" hands the list to the owner, "&Cancel"
// only hides the dialog (the list keeps its edits for the next time).
//
// User-interface thread.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QListWidget;

class CChronolinkEdit final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 180;
    static constexpr int kListId = 1174;

    explicit CChronolinkEdit(QWidget* parent = nullptr);

    void SetServers(const std::vector<std::string>& servers);
    // Every entry once, in list order (see UniqueServerAddresses).
    std::vector<std::string> GetServers() const;
    // Every entry's text as shown.
    std::vector<std::string> Texts() const;

    QListWidget* List() const { return list_; }
    // Called on "&Done", before the dialog hides.
    void SetDoneHandler(std::function<void()> handler) { onDone_ = std::move(handler); }

    // The keyboard's actions on the list (when no entry is being edited).
    void InsertServer();
    void DeleteSelectedServer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* list_ = nullptr;
    std::function<void()> onDone_;
};
