#include "views/graphics/LabelLayouts.h"

#include "views/framework/ShownText.h"
#include "views/framework/worker/ParallelChunks.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace {

// Whether drawText lays the text out as one plain line: it turns line
// breaks, tabs and a few other controls into something else first, and
// aligns right-to-left text by rules of its own.
bool OneLine(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            return false;
    }
    return !text.isRightToLeft();
}

// The line as drawText lays out a text it draws without clipping or
// wrapping (the painter's direction, trailing spaces kept).
std::unique_ptr<QTextLayout> LayOut(const QString& text, const QFont& font, Qt::LayoutDirection direction)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    while (layout->createLine().isValid()) {
    }
    layout->endLayout();
    if (layout->lineCount() != 1)
        return nullptr;
    return layout;
}

// The glyphs of the one line drawText lays a text out as in the font, each
// run's face numbered by faceIndex (negative: a face not kept, which fails
// the label).
template <class FaceIndex>
bool LayOutGlyphs(const QString& text, const QFont& font, Qt::LayoutDirection direction, FaceIndex&& faceIndex,
                  LabelLayouts::Label& label)
{
    const std::unique_ptr<QTextLayout> layout = LayOut(text, font, direction);
    if (!layout)
        return false;
    const QTextLine line = layout->lineAt(0);
    // The box drawText measures for its one line (its height not rounded up).
    label.size = QSizeF(line.naturalTextWidth(), line.ascent() + line.descent());
    label.advance = line.horizontalAdvance();
    const auto fail = [&label] {
        label.runs.clear();
        label.glyphs.clear();
        label.positions.clear();
        return false;
    };
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        if (glyphs.size() != positions.size() || glyphs.size() > 0xFFFF)
            return fail();
        const long face = faceIndex(run.rawFont());
        if (face < 0 || face > 0xFFFF)
            return fail();
        label.runs.push_back({uint16_t(face), uint16_t(glyphs.size())});
        label.glyphs.insert(label.glyphs.end(), glyphs.begin(), glyphs.end());
        label.positions.insert(label.positions.end(), positions.begin(), positions.end());
    }
    label.glyphs.shrink_to_fit();
    label.positions.shrink_to_fit();
    label.runs.shrink_to_fit();
    return !label.glyphs.empty() || fail();
}

// A line a thread's copy of the font lays out as the drawing thread's font
// before it draws: letters and digits of several widths, kerned pairs, a
// ligature.
const QString kSampleLine = QStringLiteral("AVATAR To Wa fi 0123456789 (ZARYA) iss-47 Mm.");

// New names worth laying out over several threads.
constexpr size_t kNewLabelsPerThread = 64;

bool SameGlyphs(const LabelLayouts::Label& a, const LabelLayouts::Label& b)
{
    if (a.size != b.size || a.advance != b.advance || a.glyphs != b.glyphs || a.positions != b.positions ||
        a.runs.size() != b.runs.size())
        return false;
    for (size_t k = 0; k < a.runs.size(); ++k)
        if (a.runs[k].font != b.runs[k].font || a.runs[k].count != b.runs[k].count)
            return false;
    return true;
}

} // namespace

bool LabelLayouts::Label::InFontOwnFace() const
{
    return std::all_of(runs.begin(), runs.end(), [](const Run& run) { return run.font == 0; });
}

bool LabelLayouts::Matches(QPainter& painter, const FontSettings& settings, float points) const
{
    const QPaintDevice* device = painter.device();
    return points == points_ && settings == settings_ && device == device_ && device &&
           device->logicalDpiX() == dpiX_ && device->logicalDpiY() == dpiY_;
}

void LabelLayouts::Reset(QPainter& painter, const FontSettings& settings, float points, const QFont& font)
{
    labels_.clear();
    rawFonts_.clear();
    found_ = 0;
    settings_ = settings;
    points_ = points;
    device_ = painter.device();
    dpiX_ = device_ ? device_->logicalDpiX() : 0;
    dpiY_ = device_ ? device_->logicalDpiY() : 0;
    font_ = font;
    metrics_.emplace(font_, device_);
    // The font as the painter draws text in it.
    painter.save();
    painter.setFont(font_);
    drawnFont_ = painter.font();
    direction_ = painter.layoutDirection();
    painter.restore();
    {
        std::lock_guard lock(threadFontsMutex_);
        threadFonts_.clear();
    }
    // The font's own face first: the glyphs other threads lay out and paint
    // in their copies of the font.
    rawFonts_.push_back(QRawFont::fromFont(drawnFont_));
    sample_ = {};
    KeepGlyphs(kSampleLine, sample_);
}

LabelLayouts::Label& LabelLayouts::Find(const std::string& name)
{
    Label& label = Keep(name);
    if (label.frame != frame_) {
        label.frame = frame_;
        ++found_;
    }
    return label;
}

LabelLayouts::Label& LabelLayouts::Keep(const std::string& name)
{
    auto [found, added] = labels_.try_emplace(name);
    Label& label = found->second;
    if (added) {
        const QString text = ShownName(QString::fromStdString(name));
        if (!OneLine(text) || !KeepGlyphs(text, label)) {
            label.text = text;
            // As PlaceLabel measures it (the box does not depend on the point).
            label.size = metrics_->boundingRect(QRectF(0, 0, 0, 0), Qt::TextDontClip, text).size();
        }
    }
    return label;
}

bool LabelLayouts::KeepGlyphs(const QString& text, Label& label)
{
    return LayOutGlyphs(text, drawnFont_, direction_,
                        [this](const QRawFont& face) -> long {
                            auto found = std::find(rawFonts_.begin(), rawFonts_.end(), face);
                            if (found == rawFonts_.end()) {
                                if (rawFonts_.size() > 0xFFFF)
                                    return -1;
                                found = rawFonts_.insert(rawFonts_.end(), face);
                            }
                            return long(found - rawFonts_.begin());
                        },
                        label);
}

std::unique_ptr<LabelLayouts::ThreadFont> LabelLayouts::MakeThreadFont() const
{
    if (!sample_.InFontOwnFace() || sample_.glyphs.empty())
        return nullptr;
    auto made = std::make_unique<ThreadFont>();
    made->thread = std::this_thread::get_id();
    // Set on a painter as Reset set it, on a device of the drawing's
    // resolution: the font the painter draws in, with data of its own.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(int(std::lround(dpiX_ / 0.0254)));
    device.setDotsPerMeterY(int(std::lround(dpiY_ / 0.0254)));
    if (device.logicalDpiX() != dpiX_ || device.logicalDpiY() != dpiY_)
        return nullptr;
    {
        QPainter painter(&device);
        painter.setFont(font_);
        made->font = painter.font();
    }
    if (made->font.isCopyOf(font_) || made->font.isCopyOf(drawnFont_) ||
        made->font.isCopyOf(QGuiApplication::font()))
        return nullptr;
    made->raw = QRawFont::fromFont(made->font);
    if (!made->raw.isValid())
        return nullptr;
    Label sample;
    const bool laidOut = LayOutGlyphs(
        kSampleLine, made->font, direction_,
        [&made](const QRawFont& face) -> long { return face == made->raw ? 0 : -1; }, sample);
    if (!laidOut || !SameGlyphs(sample, sample_))
        return nullptr;
    return made;
}

const LabelLayouts::ThreadFont* LabelLayouts::FontOfThisThread()
{
    const std::thread::id thread = std::this_thread::get_id();
    {
        std::lock_guard lock(threadFontsMutex_);
        for (const std::unique_ptr<ThreadFont>& font : threadFonts_)
            if (font->thread == thread)
                return font->raw.isValid() ? font.get() : nullptr;
    }
    std::unique_ptr<ThreadFont> made = MakeThreadFont();
    if (!made) {
        // Remembered as unusable (no face).
        made = std::make_unique<ThreadFont>();
        made->thread = thread;
    }
    std::lock_guard lock(threadFontsMutex_);
    threadFonts_.push_back(std::move(made));
    return threadFonts_.back()->raw.isValid() ? threadFonts_.back().get() : nullptr;
}

const LabelLayouts::Label* LabelLayouts::Peek(const std::string& name) const
{
    const auto found = labels_.find(name);
    return found == labels_.end() ? nullptr : &found->second;
}

void LabelLayouts::CountFound(const Label& label)
{
    if (label.frame == frame_)
        return;
    // One of this object's own labels.
    const_cast<Label&>(label).frame = frame_;
    ++found_;
}

bool LabelLayouts::LayOutNew(const std::vector<const std::string*>& names,
                             std::optional<std::chrono::steady_clock::time_point> deadline)
{
    std::vector<const std::string*> missing;
    std::unordered_set<std::string_view> seen;
    for (const std::string* name : names)
        if (labels_.find(*name) == labels_.end() && seen.insert(*name).second)
            missing.push_back(name);
    if (missing.empty())
        return true;
    // Each name: not reached before the deadline, laid out, or left to this
    // thread.
    enum class Made : uint8_t { NotReached, Made, Here };
    std::vector<Made> state(missing.size(), Made::NotReached);
    std::vector<Label> made(missing.size());
    ChunkRun run;
    run.count = missing.size();
    run.threads = ChunkThreads(run.count, kNewLabelsPerThread);
    run.chunk = 16;
    if (deadline)
        run.stop = [&deadline] { return std::chrono::steady_clock::now() > *deadline; };
    run.body = [&](size_t i) {
        state[i] = Made::Here;
        const ThreadFont* font = FontOfThisThread();
        if (!font)
            return;
        const QString text = ShownName(QString::fromStdString(*missing[i]));
        if (OneLine(text) &&
            LayOutGlyphs(text, font->font, direction_,
                         [font](const QRawFont& face) -> long { return face == font->raw ? 0 : -1; }, made[i]))
            state[i] = Made::Made;
    };
    const bool whole = RunInChunks(run);
    for (size_t i = 0; i < missing.size(); ++i) {
        if (state[i] == Made::Made)
            labels_.emplace(*missing[i], std::move(made[i]));
        else if (state[i] == Made::Here)
            Keep(*missing[i]);
    }
    return whole;
}

namespace {

// PaintLabel's picture of a kept label in a font and its faces.
template <class FaceOf>
void PaintKept(QPainter& painter, const LabelLayouts::Label& label, const ViewGdiplusProjection::PlacedLabel& placed,
               const QColor& textColor, const QColor& backgroundColor, bool drawBackground, const QFont& font,
               FaceOf&& faceOf)
{
    if (label.glyphs.empty()) {
        ViewGdiplusProjection::PaintLabel(painter, font, placed, label.text, textColor, backgroundColor,
                                          drawBackground);
        return;
    }
    const QRectF& box = placed.box;
    // The pen and font put back by hand: a whole catalogue's saved painter
    // states cost more than its labels' glyphs.
    const QPen pen = painter.pen();
    const QFont before = painter.font();
    if (drawBackground)
        ViewGdiplusProjection::PaintLabelBackground(painter, box, backgroundColor);
    painter.setFont(font);
    painter.setPen(textColor);
    // drawText's offsets of the line in the box.
    double xoff = 0;
    if (placed.alignment & Qt::AlignRight)
        xoff = box.width() - label.advance;
    else if (placed.alignment & Qt::AlignHCenter)
        xoff = (box.width() - label.advance) / 2;
    const double yoff = (box.height() - label.size.height()) / 2;
    const QPointF origin(box.x() + xoff, box.y() + yoff);
    size_t first = 0;
    for (const LabelLayouts::Label::Run& run : label.runs) {
        QGlyphRun glyphs;
        glyphs.setRawFont(faceOf(run.font));
        glyphs.setRawData(label.glyphs.data() + first, label.positions.data() + first, run.count);
        painter.drawGlyphRun(origin, glyphs);
        first += run.count;
    }
    painter.setPen(pen);
    painter.setFont(before);
}

} // namespace

void LabelLayouts::Paint(QPainter& painter, const Label& label, const ViewGdiplusProjection::PlacedLabel& placed,
                         const QColor& textColor, const QColor& backgroundColor, bool drawBackground) const
{
    PaintKept(painter, label, placed, textColor, backgroundColor, drawBackground, font_,
              [this](uint16_t face) -> const QRawFont& { return rawFonts_[face]; });
}

void LabelLayouts::Paint(QPainter& painter, const Label& label, const ViewGdiplusProjection::PlacedLabel& placed,
                         const QColor& textColor, const QColor& backgroundColor, bool drawBackground,
                         const ThreadFont& font) const
{
    if (!label.InFontOwnFace())
        return;
    PaintKept(painter, label, placed, textColor, backgroundColor, drawBackground, font.font,
              [&font](uint16_t) -> const QRawFont& { return font.raw; });
}

void LabelLayouts::DropUnused()
{
    // Most frames find every label they keep: nothing to walk through.
    if (found_ < labels_.size())
        std::erase_if(labels_, [this](const auto& entry) { return entry.second.frame != frame_; });
    ++frame_;
    found_ = 0;
}
