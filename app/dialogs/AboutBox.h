#pragma once
// The About box: a tab control whose one page shows the program's picture
// (or its title embossed), name, version, rights notice, maker and a link to
// the maker's web site. F1 opens the help index. User-interface thread.

#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>

#include <vector>

class QPainter;
class QTabWidget;

// Where a picture goes in a box, kept in proportion: relatively wider than
// the box, it fills the width at the top of the box; taller, it fills the
// height, centred across.
QRect LogoPictureRect(const QSize& picture, const QRect& box);
// The point size (8 to 200 in steps of 0.5) at which the title in "Arial"
// first reaches 9/10 of the width.
double LogoTitlePointSize(const QString& title, int width);
// The logo in the box: the picture when there is one, else the application
// title embossed and centred.
void PaintLogo(QPainter& painter, const QRect& box, const QImage* picture, const QPalette& palette);

// The link to the maker's web site: a hand over it, a left click (or Enter
// and Space when it has the focus) opens its text as a web page.
class AboutLink : public QLabel {
    Q_OBJECT
public:
    explicit AboutLink(const QString& address, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The picture frame of the page.
class AboutLogoFrame : public QFrame {
    Q_OBJECT
public:
    AboutLogoFrame(const QImage* picture, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

// The "About" page.
class AboutAbout : public QWidget {
    Q_OBJECT
public:
    AboutAbout(const QImage* picture, QWidget* parent);
};

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // picture: the splash picture, or null for the embossed title.
    explicit CAboutDlg(const QImage* picture, QWidget* parent = nullptr);

    // Shows the page of the index (hides the others).
    void ShowPage(int index);
    QTabWidget* Tabs() const { return tabs_; }
    const std::vector<QWidget*>& Pages() const { return pages_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTabWidget* tabs_ = nullptr;
    std::vector<QWidget*> pages_;
};

// The modal About box over the owner, with the application's picture.
void ShowAboutBox(QWidget* owner);
