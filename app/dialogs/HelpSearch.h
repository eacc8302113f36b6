#pragma once
// Help > Search: a small window of the program that lists the help pages
// holding every word typed and opens the chosen one in the browser (a page
// in the browser has no search of its own, and the small browser installed
// for help runs no scripts). The pages are read once, on a worker thread,
// when the window is first made; each key then searches their text in
// memory. The window and its search: user-interface thread; the readers:
// any thread once the application object exists.

#include <QDialog>
#include <QString>

#include <vector>

class OffThreadRunner;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// What the search sees of a page, as Qt's HTML reader reads it: its file
// name in the help folder, its title (the first top heading, else the
// document title) and its running text (the head, the navigation links every
// page repeats, scripts, styles and comments left out; every character
// reference decoded; blanks folded).
struct HelpPageText {
    QString file;
    QString title;
    QString text;
};

HelpPageText HelpPageTextOf(const QString& file, const QString& html);
// Every help page of the folder, in file-name order (Qt's reader needs the
// application object for its fonts).
std::vector<HelpPageText> ReadHelpPages(const QString& folder);

struct HelpSearchHit {
    int page;        // index into the pages searched
    int score;       // the words' occurrences, those in the title counting 20 each
    QString excerpt; // the text around the first word's first occurrence
};

// The pages that hold every word of words (split at blanks, any letter
// case, a word may be part of a longer one: "eclipse" finds "eclipses"):
// the pages that explain, the highest score first, then by title; after
// them, in the same order, the contents and the index, which only lead to
// those pages. No words: no hits.
std::vector<HelpSearchHit> SearchHelpPages(const std::vector<HelpPageText>& pages, const QString& words);

class HelpSearchDialog final : public QDialog {
    Q_OBJECT
public:
    explicit HelpSearchDialog(QWidget* parent = nullptr);
    ~HelpSearchDialog() override;

    // The pages have been read (the search answers from now on).
    bool PagesRead() const { return pagesRead_; }
    // The files of the listed pages, in list order.
    QStringList ListedFiles() const;
    // Opens the current page of the list in the browser; false with none.
    bool OpenCurrent();
    // The words' field takes the focus with its text selected, to be typed over.
    void FocusWords();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Search();
    void ShowExcerpt();
    void TakePages(std::vector<HelpPageText> pages);

    QLineEdit* words_ = nullptr;
    QListWidget* results_ = nullptr;
    QLabel* excerpt_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* open_ = nullptr;
    OffThreadRunner* reader_ = nullptr;
    QString folder_;
    std::vector<HelpPageText> pages_;
    std::vector<HelpSearchHit> hits_;
    bool pagesRead_ = false;
};

// Shows the one search window (made on first use, over the main window when
// there is one) with its words selected; the window.
HelpSearchDialog* ShowHelpSearch();
