// Draws the application's pictures with the program's own canvas and writes them as PNG files:
//   tremalux-makeart DIR
// tremalux.png (32 x 32 icon), left.png and right.png (40 x 30 glyphs), open.png (a strip of four
// 40 x 40 glyphs: normal, disabled, pressed, spare) and banner.png (285 x 161).

#include "canvas.h"
#include "renderer.h"
#include "viewerstate.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>

namespace {

constexpr TColor Navy = 0x663300;    // 0x00BBGGRR
constexpr TColor Folder = 0x33CCFF;
constexpr TColor FolderEdge = 0x225588;
constexpr TColor Grey = 0x999999;
constexpr TColor LightGrey = 0xDDDDDD;

void Blank(TCanvas& canvas)
{
    canvas.Pen.Color = clWhite;
    canvas.Brush.Color = clWhite;
    canvas.Rectangle(0, 0, GraphWidth, GraphHeight);
}

// A region of the canvas as an image; white becomes transparent when asked.
QImage Crop(const TCanvas& canvas, int x, int y, int w, int h, bool whiteIsClear)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const TColor c = canvas.Pixel(x + col, y + row);
            const QRgb rgb = qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c >> 16));
            image.setPixel(col, row, whiteIsClear && c == clWhite ? qRgba(0, 0, 0, 0) : rgb);
        }
    return image;
}

// A filled arrow head pointing left (or right) inside a 40 x 30 box at (x0, y0).
void Arrow(TCanvas& canvas, int x0, int y0, bool right)
{
    canvas.Pen.Color = Navy;
    for (int y = 3; y <= 26; ++y) {
        const int tip = 6 + std::abs(y - 15) * 2;
        const int from = right ? 39 - tip : tip;
        const int to = right ? 39 - 34 : 34;
        canvas.MoveTo(x0 + from, y0 + y);
        canvas.LineTo(x0 + to, y0 + y);
    }
}

void FolderGlyph(TCanvas& canvas, int x0, int y0, TColor edge, TColor fill, int shift)
{
    canvas.Pen.Color = edge;
    canvas.Brush.Color = fill;
    canvas.Rectangle(x0 + 5 + shift, y0 + 8 + shift, x0 + 18 + shift, y0 + 14 + shift);
    canvas.Rectangle(x0 + 5 + shift, y0 + 12 + shift, x0 + 35 + shift, y0 + 33 + shift);
}

// A small deterministic data set: points around k seeds, each given to its nearest seed.
TViewerState SampleClustering(int width, int height, int xOffset)
{
    TViewerState state;
    const int seeds[][2] = {{70, 45}, {150, 40}, {115, 112}, {200, 105}, {222, 40}};
    uint32_t random = 12345;
    const auto next = [&random] {
        random = random * 1103515245u + 12345u;
        return static_cast<int>((random >> 16) & 0x7FFF);
    };
    std::vector<uint8_t> row;
    for (int j = 0; j < 150; ++j) {
        const int* seed = seeds[j % 5];
        const int x = std::clamp(seed[0] + next() % 50 - 25, 6, width - 6) + xOffset;
        const int y = std::clamp(seed[1] + next() % 40 - 20, 6, height - 6);
        state.Points[static_cast<std::size_t>(j)] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
        // deliberately one of the poor solutions: the two right-hand groups share a cluster
        row.push_back(static_cast<uint8_t>(j % 5 == 4 ? 3 : j % 5));
    }
    state.NPoints = static_cast<int16_t>(row.size());
    state.NClusterings = 1;
    state.Clusterings = std::make_unique<TClusteringTable>(1, row.size());
    std::copy(row.begin(), row.end(), state.Clusterings->Rows(0, 1).begin());
    return state;
}

bool Save(const QImage& image, const QDir& dir, const char* name)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "tremalux-makeart: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tremalux-makeart DIR\n");
        return 1;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    TCanvas canvas;
    bool ok = true;

    // Icon: two clusters, a circle cluster outlined, a square cluster, a center cross.
    Blank(canvas);
    {
        TViewerState state;
        const TGraphPoint points[] = {{7, 8}, {13, 5}, {11, 14}, {5, 14}, {22, 20}, {27, 25}, {20, 27}, {25, 17}};
        const uint8_t row[] = {0, 0, 0, 0, 1, 1, 1, 1};
        std::copy(std::begin(points), std::end(points), state.Points.begin());
        state.NPoints = 8;
        state.NClusterings = 1;
        state.Clusterings = std::make_unique<TClusteringTable>(1, 8);
        std::copy(std::begin(row), std::end(row), state.Clusterings->Rows(0, 1).begin());
        std::string caption;
        ShowClustering(state, canvas, 0, {true, true, false, true}, caption);
        canvas.Pen.Color = Navy;
        canvas.Brush.Color = clWhite;
    }
    ok &= Save(Crop(canvas, 0, 0, 32, 32, false), dir, "tremalux.png");

    Blank(canvas);
    Arrow(canvas, 0, 0, false);
    Arrow(canvas, 0, 40, true);
    ok &= Save(Crop(canvas, 0, 0, 40, 30, true), dir, "left.png");
    ok &= Save(Crop(canvas, 0, 40, 40, 30, true), dir, "right.png");

    Blank(canvas);
    FolderGlyph(canvas, 0, 0, FolderEdge, Folder, 0);
    FolderGlyph(canvas, 40, 0, Grey, LightGrey, 0);
    FolderGlyph(canvas, 80, 0, FolderEdge, Folder, 1);
    FolderGlyph(canvas, 120, 0, FolderEdge, Folder, 0);
    ok &= Save(Crop(canvas, 0, 0, 160, 40, true), dir, "open.png");

    // Banner: a clustering where k-means went wrong, and the name. The about box shows
    // columns 24 to 256.
    {
        TViewerState state = SampleClustering(232, 161, 24);
        std::string caption;
        ShowClustering(state, canvas, 0, {true, true, true, true}, caption);
        QImage banner = Crop(canvas, 0, 0, 285, 161, false);
        QPainter painter(&banner);
        QFont font(QStringLiteral("Sans"));
        font.setPixelSize(22);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(0x00, 0x33, 0x66));
        painter.drawText(QRect(24, 126, 232, 30), Qt::AlignCenter, QStringLiteral("Tremalux"));
        painter.end();
        ok &= Save(banner, dir, "banner.png");
    }
    return ok ? 0 : 1;
}
