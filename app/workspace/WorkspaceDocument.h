#pragma once
// The open document of the workspace: its path, Open, Save, Save As and the
// question asked before closing. A document opened adds its views to those
// already open. Saving goes through a temporary file renamed over the old
// one; a failed save is a warning naming the file and the reason, leaves the
// old file and the modified flag as they were, and keeps the program open
// when it was asked for on closing.
// User-interface thread.

#include <pugixml.hpp>

#include <QMessageBox>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSkyvaneApp;
class ObserverRegistry;
class QWidget;
class Workspace;

// What the document reads and writes besides the views, and the flags it
// keeps; the program's come from the application object.
struct DocumentServices {
    std::function<void(const pugi::xml_node&)> loadDefaults;
    std::function<void(pugi::xml_node&)> saveDefaults;
    ObserverRegistry* observers = nullptr;
    std::function<bool()> isModified;
    std::function<void()> setModified;
    std::function<void()> clearModified;
    // The number of changes marked so far (each setModified counts), so
    // that an opening tells the changes made while it turned the event loop
    // from its own.
    std::function<uint64_t()> modificationCount;
    // The program's own recent-file list (there is no desktop-wide one).
    std::function<void(const std::string&)> addToRecentFiles;
    // A warning for the message log (UTF-8); ReportWarning when unset.
    std::function<void(const std::string&)> warning;
    // The key phrase of stored passwords (the default when unset): a
    // document whose only password is the empty one is no secret.
    std::function<std::vector<uint8_t>()> passwordKeyPhrase;
    std::string versionText;
};
DocumentServices ApplicationDocumentServices(CSkyvaneApp& app);

class WorkspaceDocument {
public:
    explicit WorkspaceDocument(Workspace& workspace);

    const QString& Path() const { return path_; }

    // Reads the document into the workspace; true when it made a view (the
    // path then becomes the document path). The caller adds it to the
    // recent-file list when the user chose it. Opening never marks the
    // document modified: the views it makes are the file's, not the user's
    // changes.
    bool OpenDocument(const QString& path);
    // The main window's close asked for while a document's views are made
    // (an end signal: the event loop turns between views). The opening stops
    // at the next view; once it has unwound, the views it made are closed
    // and the defaults and the modified flag are put back as they were, so
    // the close then sees the workspace as before the opening (no question
    // about views the user did not make, and the document path still names
    // the file those views came from); a change made meanwhile (a remote
    // client's, through the event loop the opening turns) keeps the flag
    // set, so the close asks about it. `close` then runs from the event
    // loop. False when no document is being opened: close now.
    bool CloseAfterOpening(std::function<void()> close);
    // Writes the workspace; on success the path is added to the recent-file
    // list and the modified flag cleared. A failure is reported as a warning.
    bool SaveDocument(const QString& path);
    // To the document path, or Save As when there is none.
    bool Save(QWidget* parent);
    // Asks for a name (".skv" added to a name without extension); an empty
    // choice does nothing and returns false. On success the path becomes the
    // document path.
    bool SaveAs(QWidget* parent);
    // Before the main window closes: when the document is modified and a
    // view is open, asks (Yes/No/Cancel). False when the close must stop:
    // Cancel, or Yes with a save that failed or was cancelled. While the
    // question is open no document is opened (a warning says so), and Yes
    // saves only to the path the document had when it was asked: should
    // that have changed, nothing is saved and the close stops.
    bool SaveModified(const std::function<QMessageBox::StandardButton()>& ask, QWidget* parent);

    // Replaces the save dialog (tests): returns the chosen path or empty.
    void SetSaveChooser(std::function<QString(QWidget*)> chooser) { chooser_ = std::move(chooser); }

private:
    Workspace& workspace_;
    QString path_;
    std::function<QString(QWidget*)> chooser_;
    std::function<void()> closeAfterOpening_;
    bool asking_ = false;
};
