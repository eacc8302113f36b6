#include "app/workspace/WorkspaceDocument.h"

#include "app/application/ViewFactoryRegistry.h"
#include "app/workspace/ChildFrame.h"
#include "app/workspace/DocumentFile.h"
#include "app/workspace/Workspace.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/ViewBase.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <memory>
#include <utility>

namespace {

class WorkspaceContext final : public DocumentContext {
public:
    explicit WorkspaceContext(Workspace& workspace) : workspace_(workspace), services_(workspace.Services()) {}

    void LoadDefaults(const pugi::xml_node& defaults) override
    {
        if (services_.loadDefaults)
            services_.loadDefaults(defaults);
    }
    void MergeObservers(const pugi::xml_node& observers) override
    {
        if (services_.observers)
            services_.observers->Database().MergeFromDocument(observers);
    }
    void MergeHorizonMasks(const pugi::xml_node& masks) override
    {
        if (services_.observers)
            services_.observers->Masks().MergeFromDocument(masks);
    }
    bool CreateView(const pugi::xml_node& element) override
    {
        return ViewFactoryRegistry::Instance().Create(element.name(), &element);
    }
    void BeginViews(size_t count) override
    {
        workspace_.BeginOpeningViews();
        if (count <= kViewsWithoutProgress)
            return;
        // The progress dialog turns the event loop as it shows.
        const MeanwhileWatch meanwhile(*this);
        // Modal for the whole program: nothing else may open, close or
        // save a document while its views are being made.
        progress_ = std::make_unique<QProgressDialog>(workspace_.Hooks().MainWindow());
        progress_->setWindowModality(Qt::ApplicationModal);
        progress_->setLabelText(
            QString::fromStdString(FormatStringId(IDS_DOCUMENT_OPENING_VIEWS, static_cast<int>(count))));
        progress_->setRange(0, static_cast<int>(count));
        progress_->setMinimumDuration(0);
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        progress_->setValue(0);
        progress_->show();
    }
    bool ViewTaken(size_t taken) override
    {
        {
            const MeanwhileWatch meanwhile(*this);
            if (progress_)
                progress_->setValue(static_cast<int>(taken));
            // One turn of the event loop per view: the window repaints, timers
            // fire, and Cancel is heard. Without the dialog no input is taken.
            QCoreApplication::processEvents(progress_ ? QEventLoop::AllEvents
                                                      : QEventLoop::ExcludeUserInputEvents);
        }
        return !(progress_ && progress_->wasCanceled()) && !workspace_.OpeningStopped();
    }
    void EndViews() override
    {
        progress_.reset();
        workspace_.EndOpeningViews();
    }
    void ClearObserverIdRemap() override
    {
        if (services_.observers)
            services_.observers->IdRemap().RemoveAll();
    }
    void SaveDefaults(pugi::xml_node& root) override
    {
        if (services_.saveDefaults)
            services_.saveDefaults(root);
        else
            root.append_child("Defaults");
    }
    void WriteObservers(pugi::xml_node& root) override
    {
        if (services_.observers)
            services_.observers->Database().WriteDocumentXml(root);
        else
            root.append_child("Observers");
    }
    void WriteHorizonMasks(pugi::xml_node& root) override
    {
        HorizonMasks::MaskMap viewMasks;
        workspace_.GetHorizonMasksInUse(viewMasks);
        if (services_.observers)
            services_.observers->Masks().WriteDocumentXml(root, viewMasks);
        else
            root.append_child("HorizonMasks");
    }
    void WriteViews(pugi::xml_node& views) override
    {
        std::vector<ViewBase*> all = workspace_.MdiViewsInStackingOrder();
        const std::vector<ViewBase*>& floating = workspace_.FloatingViews();
        all.insert(all.end(), floating.begin(), floating.end());
        for (ViewBase* view : all) {
            const FramePlacement placement = workspace_.PlacementOf(view);
            view->SetSavedPlacement({placement.showCommand, placement.normal, placement.minPosition,
                                     placement.maxPosition});
            view->SaveToXml(views);
        }
    }
    bool IsModified() const override { return services_.isModified && services_.isModified(); }
    bool ChangedMeanwhile() const override { return changedMeanwhile_; }
    void ClearModified() override
    {
        if (services_.clearModified)
            services_.clearModified();
    }
    void Warning(const std::string& text) override
    {
        if (services_.warning)
            services_.warning(text);
        else
            ReportWarning(text);
    }

private:
    // Documents with more views than this show their progress with Cancel.
    static constexpr size_t kViewsWithoutProgress = 10;

    // Around a turn of the event loop: whatever marks the document modified
    // there is not the opening's own doing.
    class MeanwhileWatch {
    public:
        explicit MeanwhileWatch(WorkspaceContext& context) : context_(context), before_(context.Modifications()) {}
        ~MeanwhileWatch()
        {
            if (context_.Modifications() != before_)
                context_.changedMeanwhile_ = true;
        }
        MeanwhileWatch(const MeanwhileWatch&) = delete;
        MeanwhileWatch& operator=(const MeanwhileWatch&) = delete;

    private:
        WorkspaceContext& context_;
        const uint64_t before_;
    };
    uint64_t Modifications() const { return services_.modificationCount ? services_.modificationCount() : 0; }

    Workspace& workspace_;
    DocumentServices& services_;
    std::unique_ptr<QProgressDialog> progress_;
    bool changedMeanwhile_ = false;
};

} // namespace

WorkspaceDocument::WorkspaceDocument(Workspace& workspace) : workspace_(workspace) {}

bool WorkspaceDocument::OpenDocument(const QString& path)
{
    WorkspaceContext context(workspace_);
    // The event loop turns while a document's views are made: another open
    // from there (a remote client, a second start of the program) waits
    // for none and is refused.
    if (workspace_.OpeningViews()) {
        context.Warning(FormatStringId(IDS_DOCUMENT_OPEN_BUSY, path.toStdString().c_str()));
        return false;
    }
    // Nor from the save question's: its Yes saves the document it asked
    // about, to that document's file.
    if (asking_) {
        context.Warning(FormatStringId(IDS_DOCUMENT_OPEN_WHILE_ASKING, path.toStdString().c_str()));
        return false;
    }
    // Told on every way out from here.
    struct OpeningEnd {
        WorkspaceHooks& hooks;
        ~OpeningEnd() { hooks.DocumentOpeningEnded(); }
    } openingEnd{workspace_.Hooks()};
    // What an opening cut short by the program's end gives back.
    const DocumentServices& services = workspace_.Services();
    const bool wasModified = context.IsModified();
    const std::vector<ViewBase*> before = workspace_.AllViews();
    pugi::xml_document defaults;
    pugi::xml_node defaultsHolder = defaults.append_child("Before");
    if (services.saveDefaults)
        services.saveDefaults(defaultsHolder);

    const bool opened = ReadDocumentFile(path.toStdString(), context);
    if (std::function<void()> close = std::exchange(closeAfterOpening_, {})) {
        workspace_.DestroyViewsExcept(before);
        if (const pugi::xml_node saved = defaultsHolder.first_child(); saved && services.loadDefaults)
            services.loadDefaults(saved);
        // Closing the views marked it; a change made meanwhile stays.
        if (!wasModified && !context.ChangedMeanwhile())
            context.ClearModified();
        // From the event loop: the caller of this opening returns first. Not
        // at all once the main window is gone.
        if (QWidget* window = workspace_.Hooks().MainWindow())
            QTimer::singleShot(0, window, std::move(close));
        else
            QTimer::singleShot(0, std::move(close));
        return false;
    }
    if (!opened)
        return false;
    path_ = path;
    return true;
}

bool WorkspaceDocument::CloseAfterOpening(std::function<void()> close)
{
    if (!workspace_.OpeningViews())
        return false;
    closeAfterOpening_ = std::move(close);
    workspace_.StopOpening();
    return true;
}

bool WorkspaceDocument::SaveDocument(const QString& path)
{
    WorkspaceContext context(workspace_);
    pugi::xml_document document;
    BuildDocument(document, workspace_.Services().versionText, context);
    std::string reason;
    const std::vector<uint8_t> keyPhrase = workspace_.Services().passwordKeyPhrase
                                               ? workspace_.Services().passwordKeyPhrase()
                                               : DefaultPasswordKeyPhrase();
    if (!WriteDocumentFile(document, path.toStdString(), reason, DocumentHoldsSecret(document, keyPhrase))) {
        context.Warning(FormatStringId(IDS_DOCUMENT_SAVE_FAILED, path.toStdString().c_str(), reason.c_str()));
        return false;
    }
    if (workspace_.Services().addToRecentFiles)
        workspace_.Services().addToRecentFiles(path.toStdString());
    context.ClearModified();
    return true;
}

bool WorkspaceDocument::Save(QWidget* parent)
{
    if (path_.isEmpty())
        return SaveAs(parent);
    return SaveDocument(path_);
}

bool WorkspaceDocument::SaveAs(QWidget* parent)
{
    QString chosen;
    if (chooser_) {
        chosen = chooser_(parent);
    } else {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QString::fromUtf8(LoadStringText(IDS_DOCUMENT_FILTER)));
        dialog.setDefaultSuffix(QStringLiteral("skv"));
        if (!path_.isEmpty())
            dialog.selectFile(path_);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (chosen.isEmpty())
        return false;
    // The single filter's extension for a name typed without one.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".skv");
    if (!SaveDocument(chosen))
        return false;
    path_ = chosen;
    return true;
}

bool WorkspaceDocument::SaveModified(const std::function<QMessageBox::StandardButton()>& ask, QWidget* parent)
{
    const DocumentServices& services = workspace_.Services();
    if (!(services.isModified && services.isModified()) || !workspace_.HasViews())
        return true;
    // The question and a Save As it may lead to.
    struct Asking {
        bool& flag;
        explicit Asking(bool& f) : flag(f) { flag = true; }
        ~Asking() { flag = false; }
        Asking(const Asking&) = delete;
        Asking& operator=(const Asking&) = delete;
    } asking(asking_);
    const QString asked = path_;
    switch (ask()) {
    case QMessageBox::Yes:
        // Never another file than the one the question was about.
        if (path_ != asked) {
            WorkspaceContext(workspace_).Warning(FormatStringId(IDS_DOCUMENT_CHANGED_WHILE_ASKING,
                                                                asked.toStdString().c_str()));
            return false;
        }
        return Save(parent);
    case QMessageBox::No: return true;
    default: return false;
    }
}
