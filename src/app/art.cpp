/*
 * Hands out the compiled-in pictures as icons or pixmaps at 1x, 2x and 3x, each tagged with its
 * device pixel ratio. Every public function calls InitArt first, so the resource is registered
 * before any ":/art" path is read.
 */
#include "art.h"

#include <algorithm>
#include <array>
#include <cmath>

// Outside any namespace, as the resource macro needs.
static void InitArtResource()
{
    Q_INIT_RESOURCE(tremalux);
}

namespace {

// Kept in ascending order: ArtPixmap clamps to front() and back().
constexpr std::array Scales = {1, 2, 3};
constexpr std::array IconSizes = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int StripGlyph = 40;  // the Open strip: four 40 x 40 pictures
enum TStripPicture { StripNormal, StripDisabled, StripPressed };

QString ArtPath(const QString& name, int scale)
{
    return scale == 1 ? QStringLiteral(":/art/%1.png").arg(name)
                      : QStringLiteral(":/art/%1@%2x.png").arg(name).arg(scale);
}

QPixmap AtScale(const QString& name, int scale)
{
    QPixmap pixmap(ArtPath(name, scale));
    // With the ratio set, a 2x picture takes the same logical size as the 1x one.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

QPixmap StripPicture(const QPixmap& strip, int scale, TStripPicture picture)
{
    const int side = StripGlyph * scale;
    // The strip is cut side by side: at scale 2 a glyph is 80 pixels wide, so the pressed picture
    // (index 2) starts at x = 160.
    QPixmap glyph = strip.copy(picture * side, 0, side, side);
    glyph.setDevicePixelRatio(scale);
    return glyph;
}

}  // namespace

void InitArt()
{
    // A function-local static is initialised only once, even across threads; the comma expression
    // registers the resource and then yields true.
    static const bool done = (InitArtResource(), true);
    (void)done;
}

QIcon ApplicationIcon()
{
    InitArt();
    QIcon icon;
    for (const int size : IconSizes)
        icon.addFile(QStringLiteral(":/art/icon/%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon ArtIcon(const QString& name)
{
    InitArt();
    QIcon icon;
    for (const int scale : Scales)
        icon.addPixmap(AtScale(name, scale));
    return icon;
}

TOpenGlyphs OpenGlyphs()
{
    InitArt();
    TOpenGlyphs glyphs;
    for (const int scale : Scales) {
        const QPixmap strip(ArtPath(QStringLiteral("open"), scale));
        glyphs.Normal.addPixmap(StripPicture(strip, scale, StripNormal));
        glyphs.Normal.addPixmap(StripPicture(strip, scale, StripDisabled), QIcon::Disabled);
        glyphs.Pressed.addPixmap(StripPicture(strip, scale, StripPressed));
    }
    return glyphs;
}

QPixmap ArtPixmap(const QString& name, qreal devicePixelRatio)
{
    InitArt();
    // Subtracting 0.01 before ceil keeps ratios just above a whole number at that scale: 1.005
    // gives 1, 1.25 gives 2, 0.5 gives 1, and 4 is clamped to 3.
    const int scale = std::clamp(static_cast<int>(std::ceil(devicePixelRatio - 0.01)), Scales.front(), Scales.back());
    return AtScale(name, scale);
}
