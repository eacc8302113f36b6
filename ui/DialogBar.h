#pragma once
// The base of the list bars: a dock window that docks on a side of the main
// window or floats, keeps the size the user gave it, restores its size and
// docking side from the profile, and cannot be closed while floating (the
// View menu shows and hides the bars). User-interface thread.

#include <QDockWidget>
#include <QRect>
#include <QSize>

#include <string>

class ProfileStore;
class QMainWindow;

// The style bits kept in the profile's STYLE value.
namespace bar_style {
inline constexpr int kAlignLeft = 0x1000;
inline constexpr int kAlignTop = 0x2000;
inline constexpr int kAlignRight = 0x4000;
inline constexpr int kAlignBottom = 0x8000;
inline constexpr int kAlignAny = 0xF000;
inline constexpr int kFloating = 0x0001;
inline constexpr int kSavedMask = kAlignAny | kFloating;
} // namespace bar_style

class CSkyvaneDialogBar : public QDockWidget {
    Q_OBJECT
public:
    explicit CSkyvaneDialogBar(QWidget* parent = nullptr);

    // Creates the bar's contents (CreateBar); then it may dock on the sides
    // of the style's alignment bits and is docked or floated as the saved
    // style and size say. False when the contents could not be made.
    bool CreateDocked(QMainWindow* frame, int barId, int style);

    // WIDTH and HEIGHT (the bar size and the floating rectangle; a size of 0
    // keeps the default) and STYLE (the wanted sides) of the section.
    void ReadSizeAndStyle(const ProfileStore& profile, const std::string& section);
    // WIDTH and HEIGHT of the bar size, STYLE of the current side or floating.
    void WriteSizeAndStyle(ProfileStore& profile, const std::string& section) const;

    int BarId() const { return barId_; }
    // The creation style with the alignment and floating bits of where the
    // bar is now: the side it is docked on, or kFloating.
    int BarStyle() const;
    QSize BarSize() const { return barSize_; }
    QRect FloatRect() const { return floatRect_; }
    int SavedStyle() const { return savedStyle_; }

    QSize sizeHint() const override;

protected:
    // The size until the profile gives one (ReadSizeAndStyle after this).
    void SetDefaultBarSize(QSize size) { barSize_ = size; }
    // Each list bar makes its contents here (setWidget) for its id.
    virtual bool CreateBar(QMainWindow* frame, int barId, int style) = 0;

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void DockOrFloat(QMainWindow* frame);
    void UpdateFeatures(bool floating);

    QMainWindow* frame_ = nullptr;
    Qt::DockWidgetArea area_ = Qt::NoDockWidgetArea;
    QRect floatRect_;
    QSize barSize_{100, 100};
    int savedStyle_ = 0;
    int barStyle_ = 0;
    int barId_ = 0;
};
