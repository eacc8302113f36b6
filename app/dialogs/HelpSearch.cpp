/*
 * Searches the help pages for typed words and shows the hits in a modeless window. The pages are
 * read once per window by a background job; TakePages stores them and runs the first search, and
 * from then on each change of the words searches again in memory. Hits refer to pages by index,
 * and list rows run parallel to the hits, so pages, hits and rows must be replaced together. A
 * chosen row leads through its hit to a file name, which ShowHelpTopic opens.
 */
#include "app/dialogs/HelpSearch.h"

#include "app/application/MainFrame.h"
#include "app/application/SkyvaneApp.h"
#include "app/dialogs/Help.h"
#include "model/core/StringTable.h"
#include "ui/AppText.h"
#include "ui/PrivateMessages.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One find in the title counts as much as twenty in the text.
constexpr int kTitleWeight = 20;
// The most text kept on either side of the match, before the ellipsis.
constexpr int kExcerptChars = 70;

// Blanks folded to one space, the marks of images and other objects out.
QString Folded(QString text)
{
    // Removed before the folding, so that the blanks on both sides of an image also shrink to one.
    text.remove(QChar::ObjectReplacementCharacter);
    return text.simplified();
}

// The title of a read page: its first top heading, else the document title.
QString TitleOf(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() == 1) {
            // A top heading that holds just an image folds to nothing, so the search goes on to
            // the next one.
            const QString heading = Folded(block.text());
            if (!heading.isEmpty())
                return heading;
        }
    return Folded(document.metaInformation(QTextDocument::DocumentTitle));
}

// The text around position, cut at blanks, with an ellipsis where cut.
QString ExcerptAt(const QString& text, qsizetype position, qsizetype length)
{
    // For a match of 5 characters at 200 in a long text, the range is 130 to 275; near either end
    // of the text it is clipped to what exists.
    qsizetype begin = std::max<qsizetype>(0, position - kExcerptChars);
    qsizetype end = std::min<qsizetype>(text.size(), position + length + kExcerptChars);
    if (begin > 0) {
        // Moves the start past the first blank, dropping a word cut in half. If there is no blank
        // before the match, the cut stays inside a word, so the match itself is never lost.
        const qsizetype blank = text.indexOf(QLatin1Char(' '), begin);
        if (blank >= 0 && blank < position)
            begin = blank + 1;
    }
    if (end < text.size()) {
        // The same at the end, searching backwards: a blank inside the match or directly behind it
        // does not count, so the match stays whole.
        const qsizetype blank = text.lastIndexOf(QLatin1Char(' '), end);
        if (blank > position + length)
            end = blank;
    }
    QString excerpt = text.mid(begin, end - begin);
    // After the adjustments above, begin and end still tell whether text was left out on that
    // side.
    if (begin > 0)
        excerpt.prepend(QChar(0x2026));
    if (end < text.size())
        excerpt.append(QChar(0x2026));
    return excerpt;
}

// The contents and the index hold the pages' titles and little else: they
// lead to the pages that explain, so they follow those among the hits.
bool LeadsToOtherPages(const QString& file)
{
    return file == QLatin1String(help_page::kContents) || file == QLatin1String(help_page::kIndex);
}

// Counts matches that do not overlap, whatever the case and also inside longer words: "aa" is
// found twice in "aaaa". The word must not be empty, as the search would then never move on; the
// caller's splitting drops empty parts.
int Occurrences(const QString& text, const QString& word)
{
    int count = 0;
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + word.size(), Qt::CaseInsensitive))
        ++count;
    return count;
}

} // namespace

HelpPageText HelpPageTextOf(const QString& file, const QString& html)
{
    // Qt's reader knows no <nav>: the links every page repeats are cut
    // before it reads the rest (the head, scripts, styles and comments it
    // leaves out itself; every entity and attribute is its own business).
    static const QRegularExpression navigation(QStringLiteral("<nav\\b.*?</nav\\s*>"),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::DotMatchesEverythingOption);
    QTextDocument document;
    // Works on a copy, as remove changes the string in place. The pattern stops at the nearest
    // closing tag, so the text between two navigation blocks survives.
    document.setHtml(QString(html).remove(navigation));
    HelpPageText page;
    page.file = file;
    page.title = TitleOf(document);
    // The file name stands in, so that a page without heading or title still has something to show
    // in the list.
    if (page.title.isEmpty())
        page.title = file;
    // Line breaks become single spaces here; ExcerptAt relies on that when it looks for blanks to
    // cut at.
    page.text = Folded(document.toPlainText());
    return page;
}

// Runs on the background job, so it uses nothing but its argument. Pages come in file name order;
// a file that cannot be opened is left out, and a missing folder gives an empty result.
std::vector<HelpPageText> ReadHelpPages(const QString& folder)
{
    std::vector<HelpPageText> pages;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            pages.push_back(HelpPageTextOf(name, QString::fromUtf8(file.readAll())));
    }
    return pages;
}

// A page is a hit when it holds all the words, each in its title or its text, in any order. With
// "rotor speed", a page with "rotor" once in the title and twice in the text, and "speed" three
// times in the text, scores 20 + 2 + 3 = 25. A word typed twice is counted twice.
std::vector<HelpSearchHit> SearchHelpPages(const std::vector<HelpPageText>& pages, const QString& words)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList list = words.split(blanks, Qt::SkipEmptyParts);
    std::vector<HelpSearchHit> hits;
    // Without this, a search for nothing would match every page.
    if (list.isEmpty())
        return hits;
    for (size_t i = 0; i < pages.size(); ++i) {
        const HelpPageText& page = pages[i];
        // The index is valid only for the same vector of pages, in the same order.
        HelpSearchHit hit{static_cast<int>(i), 0, {}};
        bool all = true;
        for (const QString& word : list) {
            const int inTitle = Occurrences(page.title, word);
            const int inText = Occurrences(page.text, word);
            if (inTitle + inText == 0) {
                all = false;
                break;
            }
            hit.score += inTitle * kTitleWeight + inText;
        }
        if (!all)
            continue;
        // The excerpt shows the first place of the first word typed. If that word is in the title
        // alone, the start of the text is shown instead.
        const qsizetype at = page.text.indexOf(list.front(), 0, Qt::CaseInsensitive);
        hit.excerpt = at >= 0 ? ExcerptAt(page.text, at, list.front().size()) : ExcerptAt(page.text, 0, 0);
        hits.push_back(std::move(hit));
    }
    // Explaining pages first, then the higher score, then the title. The stable sort leaves full
    // ties in the order of the pages.
    std::stable_sort(hits.begin(), hits.end(), [&pages](const HelpSearchHit& a, const HelpSearchHit& b) {
        const bool leadsA = LeadsToOtherPages(pages[a.page].file), leadsB = LeadsToOtherPages(pages[b.page].file);
        // Exactly one of the two is a contents or index page here; the first argument goes ahead
        // when it is the other one.
        if (leadsA != leadsB)
            return leadsB;
        if (a.score != b.score)
            return a.score > b.score;
        return pages[a.page].title.compare(pages[b.page].title, Qt::CaseInsensitive) < 0;
    });
    return hits;
}

// Builds the window, connects it and then starts the reading, so the user can already type while
// the pages are on their way.
HelpSearchDialog::HelpSearchDialog(QWidget* parent) : QDialog(parent), folder_(HelpFolderPath())
{
    setObjectName(QStringLiteral("HelpSearch"));
    setWindowTitle(Text(IDS_HELP_SEARCH_CAPTION));
    setModal(false);
    setSizeGripEnabled(true);

    auto* label = new QLabel(Text(IDS_HELP_SEARCH_WORDS), this);
    words_ = new QLineEdit(this);
    words_->setObjectName(QStringLiteral("words"));
    label->setBuddy(words_);
    results_ = new QListWidget(this);
    results_->setObjectName(QStringLiteral("results"));
    results_->setAccessibleName(AccessibleText(IDS_HELP_SEARCH_RESULTS));
    excerpt_ = new QLabel(this);
    excerpt_->setObjectName(QStringLiteral("excerpt"));
    excerpt_->setWordWrap(true);
    // Page text may contain characters such as '<'; a label left to detect the format could take
    // them for markup.
    excerpt_->setTextFormat(Qt::PlainText);
    // Room for three lines, so that the list above does not change height with shorter excerpts.
    excerpt_->setMinimumHeight(excerpt_->fontMetrics().lineSpacing() * 3);
    excerpt_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    auto* buttons = new QDialogButtonBox(this);
    open_ = buttons->addButton(Text(IDS_HELP_SEARCH_OPEN), QDialogButtonBox::AcceptRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setText(Text(IDS_HELP_SEARCH_CLOSE));
    // Enter in the field opens the chosen page (below), never closes.
    open_->setAutoDefault(false);
    close->setAutoDefault(false);

    auto* wordsRow = new QHBoxLayout;
    wordsRow->addWidget(label);
    wordsRow->addWidget(words_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(wordsRow);
    layout->addWidget(results_, 1);
    layout->addWidget(excerpt_);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    resize(460, 420);

    connect(words_, &QLineEdit::textChanged, this, [this] { Search(); });
    connect(results_, &QListWidget::currentRowChanged, this, [this] { ShowExcerpt(); });
    connect(results_, &QListWidget::itemActivated, this, [this] { OpenCurrent(); });
    connect(open_, &QPushButton::clicked, this, [this] { OpenCurrent(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Sends the field's key presses through eventFilter first.
    words_->installEventFilter(this);
    InstallHelpKey(this, QLatin1String(help_page::kContents));

    status_->setText(Text(IDS_HELP_SEARCH_READING));
    // Stays off until a search has found something to open.
    open_->setEnabled(false);
    reader_ = new OffThreadRunner(this);
    // The folder is copied into the job, so the reading does not touch the dialog's members.
    reader_->Run<std::vector<HelpPageText>>([folder = folder_] { return ReadHelpPages(folder); },
                                            [this](std::vector<HelpPageText> pages) { TakePages(std::move(pages)); });
}

HelpSearchDialog::~HelpSearchDialog() = default;

void HelpSearchDialog::TakePages(std::vector<HelpPageText> pages)
{
    pages_ = std::move(pages);
    // Must be set before the search, which does nothing until then. Words typed during the reading
    // are picked up by this first run.
    pagesRead_ = true;
    Search();
}

void HelpSearchDialog::Search()
{
    if (!pagesRead_)
        return;
    hits_ = SearchHelpPages(pages_, words_->text());
    // The rows are rebuilt in the order of hits_, so that row n shows hits_[n]; ShowExcerpt,
    // ListedFiles and OpenCurrent depend on it.
    results_->clear();
    for (const HelpSearchHit& hit : hits_) {
        // Creating the item with the list as parent appends it and hands over its ownership.
        auto* item = new QListWidgetItem(pages_[static_cast<size_t>(hit.page)].title, results_);
        item->setToolTip(hit.excerpt);
    }
    if (!hits_.empty())
        results_->setCurrentRow(0);
    // Needed when there are no hits: no row becomes current then, and the old excerpt has to be
    // cleared.
    ShowExcerpt();
    open_->setEnabled(!hits_.empty());
    // The order of the cases matters: missing pages are reported even when no words are typed, and
    // an empty field is told apart from words that found nothing.
    if (pages_.empty())
        status_->setText(QString::fromStdString(FormatStringId(IDS_HELP_SEARCH_NO_PAGES, folder_.toStdString().c_str())));
    else if (words_->text().trimmed().isEmpty())
        status_->setText(Text(IDS_HELP_SEARCH_TYPE));
    else if (hits_.empty())
        status_->setText(Text(IDS_HELP_SEARCH_NONE));
    else if (hits_.size() == 1)
        status_->setText(Text(IDS_HELP_SEARCH_FOUND_ONE));
    else
        status_->setText(QString::fromStdString(FormatStringId(IDS_HELP_SEARCH_FOUND, static_cast<int>(hits_.size()))));
}

void HelpSearchDialog::ShowExcerpt()
{
    const int row = results_->currentRow();
    // The row is -1 when nothing is chosen; the upper check covers moments when rows and hits
    // differ in number.
    excerpt_->setText(row >= 0 && static_cast<size_t>(row) < hits_.size() ? hits_[static_cast<size_t>(row)].excerpt
                                                                         : QString());
}

void HelpSearchDialog::FocusWords()
{
    words_->setFocus(Qt::OtherFocusReason);
    // With the old words selected, typing replaces them at once.
    words_->selectAll();
}

QStringList HelpSearchDialog::ListedFiles() const
{
    QStringList files;
    for (int row = 0; row < results_->count() && static_cast<size_t>(row) < hits_.size(); ++row)
        files << pages_[static_cast<size_t>(hits_[static_cast<size_t>(row)].page)].file;
    return files;
}

bool HelpSearchDialog::OpenCurrent()
{
    const int row = results_->currentRow();
    // No chosen row is an ordinary case, as when Enter is pressed with an empty list; nothing
    // opens and no warning is given.
    if (row < 0 || static_cast<size_t>(row) >= hits_.size())
        return false;
    return ShowHelpTopic(pages_[static_cast<size_t>(hits_[static_cast<size_t>(row)].page)].file);
}

bool HelpSearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Up and Down in the field choose among the pages found, Enter opens
    // the chosen one: the words stay where they are typed.
    if (watched == words_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int count = results_->count();
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            if (count > 0) {
                const int step = key->key() == Qt::Key_Down ? 1 : -1;
                // The clamp stops at both ends instead of wrapping round. With no current row
                // (-1), either key chooses row 0.
                results_->setCurrentRow(std::clamp(results_->currentRow() + step, 0, count - 1));
            }
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OpenCurrent();
            // Reporting the key as handled keeps it from the field and from the dialog's own
            // treatment of Enter.
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

HelpSearchDialog* ShowHelpSearch()
{
    // Becomes null by itself when the window is destroyed, so the next call makes a new one. Until
    // then the same window comes back, with its words and the pages it has read.
    static QPointer<HelpSearchDialog> window;
    if (!window) {
        CSkyvaneApp* app = CSkyvaneApp::Instance();
        MainFrame* frame = app ? app->Frame() : nullptr;
        window = new HelpSearchDialog(frame ? frame->Window() : nullptr);
        // Without a main window to own it, it goes when it is closed.
        if (!window->parent())
            window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    // Comes last, so the focus goes to the field of a window already shown, also when it was open
    // before.
    window->FocusWords();
    return window;
}
