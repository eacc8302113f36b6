#pragma once
// The "Satellite Information" window: a modeless, resizable dialog that the
// main frame makes hidden and shows on request; Done and the close box only
// hide it. It shows one satellite in the information list, takes satellites
// dropped or pasted on it, copies, saves the list as text and prints it, and
// keeps its rectangle in the SAT_INFO section from one run to the next.
// User-interface thread.

#include <QDialog>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class ClipboardData;
class ProfileStore;
class QPainter;
class QPrinter;
class QPushButton;
class SatelliteCatalog;
class SatelliteInfoListCtrl;

// The placement as SAT_INFO keeps it: the window's normal rectangle by edges.
struct SatelliteInfoPlacement {
    int x1 = 0; // left
    int x2 = 0; // right
    int y1 = 0; // top
    int y2 = 0; // bottom
    // The rectangle when all four edges are non-zero, ordered, and the size
    // fits a window; none otherwise.
    std::optional<QRect> Rectangle() const;
};

class SatelliteInfoDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kSection = "SAT_INFO";
    static constexpr int kDialogId = 173;

    // What the host lends the dialog from above this layer.
    struct Services {
        // Draws the application's title into the dialog (null: nothing).
        std::function<void(const QWidget* window, QPainter& painter)> paintHeader;
        // The path to save to ("" cancels); null: the program's file dialog.
        std::function<QString()> chooseSavePath;
    };

    SatelliteInfoDlg(const SatelliteCatalog& catalog, ProfileStore& profile, Services services,
                     QWidget* parent = nullptr);
    ~SatelliteInfoDlg() override;

    // Shows the catalogue's satellite of that number; false (the list as it
    // was) when the catalogue has none.
    bool ShowSatellite(uint32_t catalogNumber);
    // The first satellite of SATELLITE or SATELLITE_INSTANCE data; false
    // without one.
    bool ShowDroppedSatellite(const ClipboardData& data);
    // New element sets: the shown satellite's values again.
    void OnGPDataChanged();

    // One line per row, the cells joined by ": ", CR LF, UTF-8. False with
    // the system's reason when the file cannot be written (nothing is left
    // of a file that was not there).
    bool SaveToFile(const QString& path, QString& reason) const;
    // Save... : asks for the path, writes, reports a failure naming the file.
    void OnSave();
    // Print... : the print dialog, then PrintTo.
    void OnPrint();
    // Prints the list on the printer as a document named "Messages"; false
    // when the printer cannot be opened.
    bool PrintTo(QPrinter& printer) const;

    SatelliteInfoListCtrl* List() const { return list_; }

    void accept() override { hide(); }
    void reject() override { hide(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Layout();
    void RestorePlacement();
    void SavePlacement();
    bool PasteFromClipboard();
    // Copy for satellite data while drops are on; the event is refused otherwise.
    bool OfferCopy(QDropEvent* event) const;

    const SatelliteCatalog& catalog_;
    ProfileStore& profile_;
    Services services_;
    SatelliteInfoListCtrl* list_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* done_ = nullptr;
    int show_ = 5;
    SatelliteInfoPlacement placement_;
    bool dropEnabled_ = false;
    bool initialised_ = false;
};
