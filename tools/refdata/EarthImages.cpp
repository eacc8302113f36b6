/*
 * Produces three Earth pictures: day and night images copied byte for byte, and a one-bit land and
 * sea mask drawn from polygon layers. The mask is painted in memory, with land in white and then
 * lakes in black, and is saved only after both layers have been read. The first failing step ends
 * the run with its reason in error.
 */
#include "tools/refdata/EarthImages.h"

#include "tools/refdata/Files.h"

#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <map>

namespace refdata {

namespace {

// The mask has the size of the day and night images.
constexpr int kMaskWidth = 2048;
constexpr int kMaskHeight = 1024;

void FillFeatures(QPainter& painter, const std::vector<Ring>& rings, const QColor& color, int width, int height)
{
    // One path per feature lets the odd-even rule leave a feature's holes unpainted. In a single
    // path for everything, overlapping features would cancel each other out.
    std::map<std::uint32_t, QPainterPath> features;
    for (const Ring& ring : rings) {
        if (ring.points.size() < 3)
            continue;
        QPolygonF polygon;
        polygon.reserve(static_cast<int>(ring.points.size()));
        // Longitude and latitude map linearly to x and y, with the north pole at the top: at 2048
        // by 1024, longitude 90 and latitude 45 land on (1536, 256).
        for (const LonLat& p : ring.points)
            polygon << QPointF((p.lonDeg + 180.0) / 360.0 * width, (90.0 - p.latDeg) / 180.0 * height);
        QPainterPath& path = features[ring.featureId];
        path.setFillRule(Qt::OddEvenFill);
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    for (const auto& [id, path] : features)
        painter.fillPath(path, color);
}

bool CopyFile(const std::string& from, const std::string& to, std::string& error)
{
    std::vector<unsigned char> bytes;
    // An empty source counts as unreadable, so it never replaces an existing target.
    if (!ReadBinaryFile(from, bytes) || bytes.empty()) {
        error = from + ": cannot be read";
        return false;
    }
    if (!WriteFileAtomically(to, std::string(bytes.begin(), bytes.end()))) {
        error = to + ": cannot be written";
        return false;
    }
    return true;
}

} // namespace

QImage DrawLandSeaMask(const std::vector<Ring>& land, const std::vector<Ring>& lakes, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The block ends the painter before the image is converted. Lakes must follow land, or the
        // land would cover them. Without antialiasing no grey edge pixels arise, so the threshold
        // has only black and white to sort.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        FillFeatures(painter, land, Qt::white, width, height);
        FillFeatures(painter, lakes, Qt::black, width, height);
    }
    return image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

bool WriteEarthImages(const std::string& xplanetImagesFolder, const std::string& naturalEarthFolder,
                      const std::string& imagesFolder, std::string& error)
{
    if (!CopyFile(xplanetImagesFolder + "earth.jpg", imagesFolder + "EarthDay.jpg", error) ||
        !CopyFile(xplanetImagesFolder + "night.jpg", imagesFolder + "EarthNight.jpg", error))
        return false;
    const Pn2Result land = ReadPn2File(naturalEarthFolder + "ne_50m_land.pn2");
    const Pn2Result lakes = ReadPn2File(naturalEarthFolder + "ne_50m_lakes.pn2");
    if (!land.ok || !lakes.ok) {
        // If both layers failed, the land error is the one reported.
        error = naturalEarthFolder + (land.ok ? "ne_50m_lakes.pn2: " + lakes.error : "ne_50m_land.pn2: " + land.error);
        return false;
    }
    const std::string path = imagesFolder + "EarthMonochrome.bmp";
    const std::string temporary = path + ".part";
    // The format is named because Qt would otherwise derive it from the suffix, here ".part".
    if (!DrawLandSeaMask(land.rings, lakes.rings, kMaskWidth, kMaskHeight)
             .save(QString::fromStdString(temporary), "BMP") ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

} // namespace refdata
