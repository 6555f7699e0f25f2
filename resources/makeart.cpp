// Draws the application's pictures with Qt's painter, anti-aliased, and writes them as PNG files:
//   tremalux-makeart DIR        (DIR is resources/art)
// Every window picture is written at 1x, 2x and 3x (NAME.png, NAME@2x.png, NAME@3x.png), so it
// stays sharp on screens that scale:
//   left.png, right.png   40 x 30 arrow glyphs
//   open.png              a strip of four 40 x 40 folder glyphs: normal, disabled, pressed, spare
//   banner.png            285 x 161: a clustering drawn by the program's own renderer, and the name
// The application icon is written in the desktop's icon sizes, and as SVG from the same shapes:
//   icons/hicolor/NxN/apps/tremalux.png, icons/hicolor/scalable/apps/tremalux.svg

#include "canvas.h"
#include "renderer.h"
#include "viewerstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int Scales[] = {1, 2, 3};
constexpr int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr double IconGrid = 32;  // the icon is laid out on a 32 x 32 grid and scaled

const QColor Navy(0x00, 0x33, 0x66);  // the about box's rule and word mark
const QColor ArrowTop(0x3A, 0x78, 0xC2);
const QColor ArrowEdge(0x00, 0x22, 0x4A);
const QColor FolderBackTop(0xE8, 0xAE, 0x2E);
const QColor FolderBackBottom(0xC7, 0x88, 0x10);
const QColor FolderFrontTop(0xFF, 0xE4, 0x8C);
const QColor FolderFrontBottom(0xF6, 0xB5, 0x2A);
const QColor FolderEdge(0x8A, 0x5A, 0x0A);
const QColor Paper(0xFF, 0xFF, 0xFF);
const QColor PaperEdge(0xB8, 0xB8, 0xB8);

QColor ToQColor(TColor c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The view's drawing operations on a painter, anti-aliased, in the same pixel coordinates as
// the canvas (one-pixel strokes through pixel centers). The field's blanking is left out: each
// picture paints its own background.
class TPainterSurface : public TDrawingSurface {
public:
    explicit TPainterSurface(QPainter& painter) : Painter_(painter) {}

    void MoveTo(int x, int y) override { At_ = Center(x, y); }
    void LineTo(int x, int y) override
    {
        Painter_.setPen(QPen(ToQColor(Pen.Color), 1.0, Qt::SolidLine, Qt::RoundCap));
        Painter_.drawLine(At_, Center(x, y));
        At_ = Center(x, y);
    }
    void Rectangle(int x1, int y1, int x2, int y2) override
    {
        if (x1 == 0 && y1 == 0 && x2 == GraphWidth && y2 == GraphHeight)
            return;
        UsePenAndBrush();
        Painter_.drawRect(Box(x1, y1, x2, y2));
    }
    void Ellipse(int x1, int y1, int x2, int y2) override
    {
        UsePenAndBrush();
        Painter_.drawEllipse(Box(x1, y1, x2, y2));
    }
    void Ring(const TRing& ring) override
    {
        QPen pen(ToQColor(Pen.Color), ring.Width, Qt::SolidLine, Qt::FlatCap);
        if (ring.Dashes > 0) {
            const double period = 2 * std::numbers::pi * ring.Radius / ring.Dashes / ring.Width;  // in pen widths
            pen.setDashPattern({period * ring.DashShare, period * (1 - ring.DashShare)});
        }
        Painter_.setPen(pen);
        Painter_.setBrush(Qt::NoBrush);
        Painter_.drawEllipse(Center(0, 0) + QPointF(ring.X, ring.Y), ring.Radius, ring.Radius);
    }

private:
    static QPointF Center(int x, int y) { return {x + 0.5, y + 0.5}; }
    static QRectF Box(int x1, int y1, int x2, int y2) { return {x1 + 0.5, y1 + 0.5, x2 - x1 - 1.0, y2 - y1 - 1.0}; }
    void UsePenAndBrush()
    {
        Painter_.setPen(QPen(ToQColor(Pen.Color), 1.0));
        Painter_.setBrush(ToQColor(Brush.Color));
    }

    QPainter& Painter_;
    QPointF At_;
};

using TDraw = std::function<void(QPainter&, int scale)>;

// A transparent picture of base size times scale, drawn in base units.
QImage Paint(QSize base, int scale, const TDraw& draw)
{
    QImage image(base * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    draw(painter, scale);
    painter.end();
    return image;
}

bool Save(const QImage& image, const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "tremalux-makeart: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// NAME.png, NAME@2x.png and NAME@3x.png.
bool SaveScaled(const QDir& dir, const QString& name, QSize base, const TDraw& draw)
{
    bool ok = true;
    for (const int scale : Scales) {
        const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
        ok &= Save(Paint(base, scale, draw), dir.filePath(name + suffix + QStringLiteral(".png")));
    }
    return ok;
}

// ---- Arrows: a broad arrow pointing left in a 40 x 30 box; the right one is its mirror.

void Arrow(QPainter& painter, bool right)
{
    if (right) {
        painter.translate(40, 0);
        painter.scale(-1, 1);
    }
    const QPolygonF shape({{4.5, 15}, {19, 3.5}, {19, 10}, {35.5, 10}, {35.5, 20}, {19, 20}, {19, 26.5}});
    QLinearGradient fill(0, 3, 0, 27);
    fill.setColorAt(0, ArrowTop);
    fill.setColorAt(1, Navy);
    painter.setPen(QPen(ArrowEdge, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(fill);
    painter.drawPolygon(shape);
}

// ---- The folder: a back with a tab, a sheet of paper, and the open front, in a 40 x 40 box.

void Folder(QPainter& painter, QPointF shift)
{
    painter.save();
    painter.translate(shift);
    const QPen edge(FolderEdge, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    QPainterPath back;
    back.addRoundedRect(QRectF(3.5, 8.5, 14, 6), 2, 2);
    QPainterPath body;
    body.addRoundedRect(QRectF(3.5, 11.5, 33, 23), 2, 2);
    QLinearGradient backFill(0, 8, 0, 35);
    backFill.setColorAt(0, FolderBackTop);
    backFill.setColorAt(1, FolderBackBottom);
    painter.setPen(edge);
    painter.setBrush(backFill);
    painter.drawPath(back.united(body));

    painter.setPen(QPen(PaperEdge, 0.8));
    painter.setBrush(Paper);
    painter.drawRect(QRectF(7, 14, 26, 12));

    const QPolygonF front({{7.5, 18.5}, {38.5, 18.5}, {35.5, 34.5}, {3.5, 34.5}});
    QLinearGradient frontFill(0, 18, 0, 35);
    frontFill.setColorAt(0, FolderFrontTop);
    frontFill.setColorAt(1, FolderFrontBottom);
    painter.setPen(edge);
    painter.setBrush(frontFill);
    painter.drawPolygon(front);
    painter.restore();
}

// The same picture, greyed and faded, as a disabled button shows it.
QImage Disabled(QImage image)
{
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = 140 + qGray(line[x]) * 2 / 5;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 4 / 5);
        }
    }
    return image;
}

void OpenStrip(QPainter& painter, int scale)
{
    constexpr int Glyph = 40;
    Folder(painter, {0, 0});
    const QImage normal = Paint(QSize(Glyph, Glyph), scale, [](QPainter& p, int) { Folder(p, {0, 0}); });
    painter.drawImage(QRectF(Glyph, 0, Glyph, Glyph), Disabled(normal));
    Folder(painter, {2 * Glyph + 1, 1});  // pressed: one pixel down and to the right
    Folder(painter, {3 * Glyph, 0});
}

// ---- The banner: a clustering where k-means went wrong, and the word mark under it. The
// about box shows columns 24 to 256; the points keep clear of the word mark.

constexpr int BannerWidth = 285;
constexpr int BannerHeight = 161;
constexpr int BannerShown = 24;  // first column the about box shows
constexpr int BannerShownWidth = 232;
constexpr int PointsBottom = 112;  // no point reaches below this row
const QRectF WordMark(BannerShown, 120, BannerShownWidth, 36);

TViewerState SampleClustering()
{
    TViewerState state;
    const int seeds[][2] = {{40, 36}, {120, 32}, {86, 84}, {172, 78}, {192, 30}};
    uint32_t random = 12345;
    const auto next = [&random] {
        random = random * 1103515245u + 12345u;
        return static_cast<int>((random >> 16) & 0x7FFF);
    };
    std::vector<uint8_t> row;
    for (int j = 0; j < 150; ++j) {
        const int* seed = seeds[j % 5];
        const int x = std::clamp(seed[0] + next() % 50 - 25, 8, BannerShownWidth - 8) + BannerShown;
        const int y = std::clamp(seed[1] + next() % 40 - 20, 8, PointsBottom - 8);
        state.Points[static_cast<std::size_t>(j)] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
        // deliberately one of the poor solutions: the two right-hand groups share a cluster
        row.push_back(static_cast<uint8_t>(j % 5 == 4 ? 3 : j % 5));
    }
    state.NPoints = static_cast<int16_t>(row.size());
    state.NClusterings = 1;
    auto table = std::make_shared<TClusteringTable>(1, row.size());
    std::copy(row.begin(), row.end(), table->Rows(0, 1).begin());
    state.Clusterings = std::move(table);
    return state;
}

void Banner(QPainter& painter, int)
{
    painter.fillRect(QRectF(0, 0, BannerWidth, BannerHeight), Qt::white);
    TViewerState state = SampleClustering();
    TPainterSurface surface(painter);
    std::string caption;
    // the sample is loaded: something is drawn
    static_cast<void>(ShowClustering(state, surface, 0, {}, caption));

    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Navy);
    painter.drawText(WordMark, Qt::AlignCenter, QStringLiteral("Tremalux"));
}

// ---- The icon: two clusters on a tile, each with its outline, the lines to its center and
// its center cross. The shapes are stated once and drawn both by the painter and as SVG.

struct TIconCluster {
    QColor Color;
    std::vector<QPointF> Points;  // in outline order: every point is on the outline
    bool Squares;
};

const QRectF IconTile(1.5, 1.5, 29, 29);
constexpr double IconTileRadius = 6;
constexpr double IconTileStroke = 1.5;
constexpr double IconOutlineStroke = 1.4;
constexpr double IconLineStroke = 0.8;
constexpr double IconDotRadius = 2.3;
constexpr double IconCrossArm = 3.2;
constexpr double IconCrossStroke = 1.4;
constexpr int IconWashAlpha = 48;  // the clusters' fill inside their outlines, of 255
const QColor IconTileFill(0xF4, 0xF7, 0xFB);

const std::vector<TIconCluster>& IconClusters()
{
    static const std::vector<TIconCluster> clusters = {
        {QColor(0xC8, 0x1E, 0x3C), {{6.5, 8.5}, {14.5, 5.5}, {15.5, 14}, {7, 16}}, false},
        {QColor(0x5B, 0x3C, 0xC4), {{17, 18.5}, {25.5, 16.5}, {26, 25.5}, {17.5, 26}}, true},
    };
    return clusters;
}

QPointF CenterOf(const TIconCluster& cluster)
{
    QPointF sum;
    for (const QPointF& p : cluster.Points)
        sum += p;
    return sum / static_cast<double>(cluster.Points.size());
}

// The tile's edge in whole device pixels, so that it stays crisp at every size.
void IconTileOnPixels(QPainter& painter, int size)
{
    const double unit = size / IconGrid;
    const double stroke = std::max(1.0, std::round(IconTileStroke * unit));
    const double margin = std::floor(IconTile.x() * unit - IconTileStroke * unit / 2);
    const double inset = margin + stroke / 2;
    painter.setPen(QPen(Navy, stroke));
    painter.setBrush(IconTileFill);
    painter.drawRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), IconTileRadius * unit,
                            IconTileRadius * unit);
}

// Below this size the lines to the centers are left out: they would only blur the clusters.
constexpr int IconLinesFrom = 24;

void Icon(QPainter& painter, int size)
{
    IconTileOnPixels(painter, size);
    painter.scale(size / IconGrid, size / IconGrid);
    for (const TIconCluster& cluster : IconClusters()) {
        const QPointF center = CenterOf(cluster);
        QColor wash = cluster.Color;
        wash.setAlpha(IconWashAlpha);
        painter.setPen(QPen(cluster.Color, IconOutlineStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(wash);
        painter.drawPolygon(QPolygonF(QList<QPointF>(cluster.Points.begin(), cluster.Points.end())));
        painter.setPen(QPen(cluster.Color, IconLineStroke));
        for (const QPointF& p : cluster.Points)
            if (size >= IconLinesFrom)
                painter.drawLine(center, p);
        painter.setPen(Qt::NoPen);
        painter.setBrush(cluster.Color);
        for (const QPointF& p : cluster.Points) {
            const QRectF box(p.x() - IconDotRadius, p.y() - IconDotRadius, 2 * IconDotRadius, 2 * IconDotRadius);
            if (cluster.Squares)
                painter.drawRect(box);
            else
                painter.drawEllipse(box);
        }
        painter.setPen(QPen(Navy, IconCrossStroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(center - QPointF(IconCrossArm, 0), center + QPointF(IconCrossArm, 0));
        painter.drawLine(center - QPointF(0, IconCrossArm), center + QPointF(0, IconCrossArm));
    }
}

QString SvgColor(const QColor& c)
{
    return c.name(QColor::HexRgb).toUpper();
}

QString SvgNumber(double v)
{
    return QString::number(v, 'g', 6);
}

QString IconSvg()
{
    QString out = QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 %1 %1\">\n")
                      .arg(IconGrid);
    out += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\" stroke=\"%7\" "
                          "stroke-width=\"%8\"/>\n")
               .arg(SvgNumber(IconTile.x()), SvgNumber(IconTile.y()), SvgNumber(IconTile.width()),
                    SvgNumber(IconTile.height()), SvgNumber(IconTileRadius), SvgColor(IconTileFill), SvgColor(Navy),
                    SvgNumber(IconTileStroke));
    for (const TIconCluster& cluster : IconClusters()) {
        const QPointF center = CenterOf(cluster);
        const QString color = SvgColor(cluster.Color);
        QString points;
        for (const QPointF& p : cluster.Points)
            points += SvgNumber(p.x()) + QLatin1Char(',') + SvgNumber(p.y()) + QLatin1Char(' ');
        out +=
            QStringLiteral("<polygon points=\"%1\" fill=\"%2\" fill-opacity=\"%3\" stroke=\"%2\" stroke-width=\"%4\" "
                           "stroke-linejoin=\"round\"/>\n")
                .arg(points.trimmed(), color, SvgNumber(IconWashAlpha / 255.0), SvgNumber(IconOutlineStroke));
        for (const QPointF& p : cluster.Points)
            out += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\"/>\n")
                       .arg(SvgNumber(center.x()), SvgNumber(center.y()), SvgNumber(p.x()), SvgNumber(p.y()), color,
                            SvgNumber(IconLineStroke));
        for (const QPointF& p : cluster.Points) {
            if (cluster.Squares)
                out += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%3\" fill=\"%4\"/>\n")
                           .arg(SvgNumber(p.x() - IconDotRadius), SvgNumber(p.y() - IconDotRadius),
                                SvgNumber(2 * IconDotRadius), color);
            else
                out += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n")
                           .arg(SvgNumber(p.x()), SvgNumber(p.y()), SvgNumber(IconDotRadius), color);
        }
        out +=
            QStringLiteral("<path d=\"M%1 %2H%3M%4 %5V%6\" stroke=\"%7\" stroke-width=\"%8\" "
                           "stroke-linecap=\"round\"/>\n")
                .arg(SvgNumber(center.x() - IconCrossArm), SvgNumber(center.y()), SvgNumber(center.x() + IconCrossArm),
                     SvgNumber(center.x()), SvgNumber(center.y() - IconCrossArm), SvgNumber(center.y() + IconCrossArm),
                     SvgColor(Navy), SvgNumber(IconCrossStroke));
    }
    out += QStringLiteral("</svg>\n");
    return out;
}

bool SaveIcons(const QDir& dir)
{
    bool ok = true;
    for (const int size : IconSizes) {
        const QString path = dir.filePath(QStringLiteral("icons/hicolor/%1x%1/apps/tremalux.png").arg(size));
        ok &= Save(Paint(QSize(size, size), 1, [size](QPainter& p, int) { Icon(p, size); }), path);
    }
    const QString svgPath = dir.filePath(QStringLiteral("icons/hicolor/scalable/apps/tremalux.svg"));
    QDir().mkpath(QFileInfo(svgPath).path());
    QFile svg(svgPath);
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(IconSvg().toUtf8()) < 0) {
        std::fprintf(stderr, "tremalux-makeart: cannot write %s\n", qPrintable(svgPath));
        ok = false;
    }
    return ok;
}

}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tremalux-makeart DIR\n");
        return 1;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    bool ok = SaveIcons(dir);
    ok &= SaveScaled(dir, QStringLiteral("left"), QSize(40, 30), [](QPainter& p, int) { Arrow(p, false); });
    ok &= SaveScaled(dir, QStringLiteral("right"), QSize(40, 30), [](QPainter& p, int) { Arrow(p, true); });
    ok &= SaveScaled(dir, QStringLiteral("open"), QSize(160, 40), OpenStrip);
    ok &= SaveScaled(dir, QStringLiteral("banner"), QSize(BannerWidth, BannerHeight), Banner);
    return ok ? 0 : 1;
}
