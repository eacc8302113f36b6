#pragma once
// The "Websites" editor: the list of web links (name, URL, browser), the
// fields of the selected link, and the commands New, Apply, Cancel, Delete
// and Open. While edits are pending the selection stays where it is. The
// collection is written when the dialog goes (at exit), and only after a
// link was created, changed or deleted here.
//
// User-interface thread. The main frame constructs it with its window and
// shows it for "&Configure..."; the dialog's menu commands (32877, 32879,
// 32880, 32881) are its own and also reach it through ExecuteCommand.

#include "app/tools/WebBrowser.h"
#include "app/tools/Websites.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// What the editor may be given instead of the program's own (tests).
struct WebsiteEditHooks {
    // Shows a message of the string table, with the warning icon or none
    // (empty: a message box).
    std::function<void(int textId, bool warning)> message;
    // A millisecond tick count (empty: a steady clock).
    std::function<uint64_t()> tickMs;
    // The browsers and the opener (empty: WebBrowsers()).
    std::function<const WebBrowserAccess&()> browsers;
};

class WebsiteEdit final : public QDialog {
    Q_OBJECT
public:
    // The shortest time between two "accept or cancel" messages.
    static constexpr uint64_t kMessageQuietMs = 5000;

    // The application's links (WebLinks()) and browsers.
    explicit WebsiteEdit(QWidget* parent = nullptr);
    WebsiteEdit(Websites& links, WebsiteEditHooks hooks, QWidget* parent = nullptr);
    // Writes the collection when the dialog changed it.
    ~WebsiteEdit() override;

    void OnNewWebsite();
    void OnApply();
    void OnCancelEdit();
    void OnDeleteWebsite();
    void OnOpen();
    // Runs one of the dialog's menu commands; false for another id.
    bool ExecuteCommand(int command);

    bool LoadWebsite(const std::string& name);
    void ClearFields();
    void SetEditing(bool on);
    void RefreshSelectedRow(const WebsitePtr& link);

    bool IsEditing() const { return editing_; }
    bool MustSave() const { return save_; }
    QTreeWidget* List() const { return list_; }

    // Whether the selection may change from what it is to what a command
    // would make it (the list's selection model asks).
    bool AllowSelectionChange(bool losesSelection);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The Delete key in the list deletes the selected link.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void BuildControls();
    void FillList();
    void SetRow(QTreeWidgetItem* row, const WebsitePtr& link);
    void OnSelectionChanged();
    QTreeWidgetItem* SelectedRow() const;
    void SelectRow(int index);
    int BrowserKindOfCombo() const;
    const WebBrowserAccess& Browsers() const;
    void ShowMessage(int textId, bool warning);
    uint64_t TickMs() const;

    Websites& links_;
    WebsiteEditHooks hooks_;
    std::string editedName_;
    uint64_t lastMessageMs_ = 0;
    bool editing_ = false;
    bool save_ = false;

    QMenuBar* menuBar_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* url_ = nullptr;
    QComboBox* browser_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* done_ = nullptr;
};
