// tremalux-render: the viewer's pictures as files, and figures on how unstable the runs were.

#include "binfile.h"
#include "recording.h"
#include "renderer.h"
#include "summary.h"
#include "svg.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitUsage = 1;
constexpr int ExitRejected = 2;
constexpr int ExitWrite = 3;
constexpr int ThumbSize = 200;
constexpr int LabelHeight = 20;

const char* const Usage =
    "usage: tremalux-render FILE.bin [-i N] [--marks LIST] -o OUT.png|OUT.svg\n"
    "       tremalux-render FILE.bin --all [--format png|svg] [--marks LIST] -o DIR/\n"
    "       tremalux-render FILE.bin --sheet COLSxROWS [-i A-B] [--marks LIST] -o OUT.png\n"
    "       tremalux-render FILE.bin --summary [--csv] [-o OUT]\n"
    "\n"
    "Draws clusterings of a clustering file exactly as the viewer shows them.\n"
    "  -i N           clustering N, counted from 1 as the viewer's title does (default 1);\n"
    "                 with --sheet, a range A-B\n"
    "  --marks LIST   points,lines,centers,hull in any combination, or none (default all)\n"
    "  --all          every clustering to DIR/NNNNN.png (or .svg with --format svg)\n"
    "  --sheet CxR    a contact sheet of C x R labelled thumbnails\n"
    "  --summary      per clustering: clusters, SSE and solution group; then the totals\n"
    "  --csv          the summary as CSV\n"
    "  -o PATH        where to write (the summary goes to standard output without it)\n"
    "Exit codes: 0 done, 1 bad usage, 2 a file the viewer would reject, 3 cannot write.\n";

struct TOptions {
    std::string File;
    std::string Output;
    std::optional<std::string> Index;
    TMarks Marks;
    bool All = false;
    bool Svg = false;
    bool Summary = false;
    bool Csv = false;
    int Columns = 0;
    int Rows = 0;
};

[[noreturn]] void UsageError(const std::string& message)
{
    std::fprintf(stderr, "tremalux-render: %s\n%s", message.c_str(), Usage);
    std::exit(ExitUsage);
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const std::size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

TMarks ParseMarks(const std::string& list)
{
    TMarks marks{false, false, false, false};
    if (list == "none")
        return marks;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string mark = list.substr(start, comma - start);
        if (mark == "points")
            marks.Points = true;
        else if (mark == "lines")
            marks.Lines = true;
        else if (mark == "centers" || mark == "centres")
            marks.Centers = true;
        else if (mark == "hull")
            marks.Hull = true;
        else
            UsageError("unknown mark '" + mark + "' (points, lines, centers, hull or none)");
        start = comma + 1;
    }
    return marks;
}

int ParsePositive(const std::string& text, const char* what)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > 1000000)
        UsageError(std::string("bad ") + what + " '" + text + "'");
    return static_cast<int>(value);
}

TOptions ParseOptions(int argc, char* argv[])
{
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                UsageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            std::exit(ExitOk);
        } else if (arg == "--version") {
            std::printf("tremalux-render %s\n", TREMALUX_VERSION);
            std::exit(ExitOk);
        } else if (arg == "-o") {
            options.Output = value();
        } else if (arg == "-i") {
            options.Index = value();
        } else if (arg == "--marks") {
            options.Marks = ParseMarks(value());
        } else if (arg == "--all") {
            options.All = true;
        } else if (arg == "--format") {
            const std::string format = value();
            if (format != "png" && format != "svg")
                UsageError("bad format '" + format + "' (png or svg)");
            options.Svg = format == "svg";
        } else if (arg == "--sheet") {
            const std::string grid = value();
            const std::size_t x = grid.find('x');
            if (x == std::string::npos)
                UsageError("bad sheet '" + grid + "' (COLSxROWS, as in 5x4)");
            options.Columns = ParsePositive(grid.substr(0, x), "sheet columns");
            options.Rows = ParsePositive(grid.substr(x + 1), "sheet rows");
        } else if (arg == "--summary") {
            options.Summary = true;
        } else if (arg == "--csv") {
            options.Csv = true;
        } else if (!arg.empty() && arg[0] == '-') {
            UsageError("unknown option " + arg);
        } else if (options.File.empty()) {
            options.File = arg;
        } else {
            UsageError("more than one input file");
        }
    }
    if (options.File.empty())
        UsageError("no clustering file given");
    if ((options.All ? 1 : 0) + (options.Columns ? 1 : 0) + (options.Summary ? 1 : 0) > 1)
        UsageError("--all, --sheet and --summary do not go together");
    if (!options.Summary && options.Output.empty())
        UsageError("no output given (-o)");
    return options;
}

bool Interactive()
{
    return ::isatty(STDERR_FILENO) == 1;
}

void Progress(const char* what, int32_t done, int32_t total)
{
    if (Interactive() && (done % 256 == 0 || done + 1 == total))
        std::fprintf(stderr, "\r%s %d / %d%s", what, done + 1, total, done + 1 == total ? "\n" : "");
}

class TToolHost : public TLoadHost {
public:
    std::string Message;
    int32_t Maximum = 0;
    void CreateProgress() override {}
    void SetProgressCaption(const std::string&) override {}
    void SetProgressMaximum(int32_t maximum) override { Maximum = maximum; }
    void SetProgressPosition(int32_t position) override
    {
        if (Maximum >= 1000)
            Progress("loading", position, Maximum);
    }
    void CloseProgress() override {}
    void ShowMessage(const std::string& text) override { Message = text; }
    void ClearGraph() override {}
};

QImage Draw(TViewerState& state, int32_t index, const TMarks& marks, TCanvas& canvas)
{
    std::string caption;
    ShowClustering(state, canvas, index, marks, caption);
    return QImage(reinterpret_cast<const uchar*>(canvas.Bits()), GraphWidth, GraphHeight,
                  GraphWidth * static_cast<int>(sizeof(uint32_t)), QImage::Format_RGB32);
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

bool WriteOne(TViewerState& state, int32_t index, const TOptions& options, const std::string& path, bool svg)
{
    if (svg) {
        TRecordingSurface surface;
        std::string caption;
        ShowClustering(state, surface, index, options.Marks, caption);
        return WriteText(path, ToSvg(surface.Ops));
    }
    TCanvas canvas;
    return Draw(state, index, options.Marks, canvas).save(QString::fromStdString(path), "PNG");
}

// "A-B" or "N", 1-based and inclusive, within 1 .. count.
std::pair<int32_t, int32_t> ParseRange(const std::string& text, int32_t count)
{
    const std::size_t dash = text.find('-');
    const int first = ParsePositive(text.substr(0, dash), "clustering number");
    const int last = dash == std::string::npos ? first : ParsePositive(text.substr(dash + 1), "clustering number");
    if (first > last || last > count)
        UsageError("clustering " + text + " is outside 1 to " + std::to_string(count));
    return {first - 1, last - 1};
}

int Sheet(TViewerState& state, const TOptions& options)
{
    int32_t first = 0;
    int32_t last = std::min<int32_t>(state.NClusterings, options.Columns * options.Rows) - 1;
    if (options.Index) {
        std::tie(first, last) = ParseRange(*options.Index, state.NClusterings);
        last = std::min<int32_t>(last, first + options.Columns * options.Rows - 1);
    }
    QImage sheet(options.Columns * ThumbSize, options.Rows * (ThumbSize + LabelHeight), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(Qt::black);
    TCanvas canvas;
    for (int32_t m = first; m <= last; ++m) {
        Progress("drawing", m - first, last - first + 1);
        const int cell = m - first;
        const int x = (cell % options.Columns) * ThumbSize;
        const int y = (cell / options.Columns) * (ThumbSize + LabelHeight);
        const QImage thumb = Draw(state, m, options.Marks, canvas)
                                 .scaled(ThumbSize, ThumbSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawText(QRect(x, y, ThumbSize, LabelHeight), Qt::AlignCenter,
                         QStringLiteral("%1 / %2").arg(m + 1).arg(state.NClusterings));
        painter.drawImage(x, y + LabelHeight, thumb);
    }
    painter.end();
    if (!sheet.save(QString::fromStdString(options.Output), "PNG")) {
        std::fprintf(stderr, "tremalux-render: cannot write %s\n", options.Output.c_str());
        return ExitWrite;
    }
    return ExitOk;
}

} // namespace

int main(int argc, char* argv[])
{
    const TOptions options = ParseOptions(argc, argv);

    TViewerState state;
    TToolHost host;
    if (LoadBinFile(state, host, options.File)) {
        std::fprintf(stderr, "tremalux-render: %s: %s\n", options.File.c_str(), host.Message.c_str());
        return ExitRejected;
    }

    if (options.Summary) {
        const TSummary summary =
            Summarise(state, [&](int32_t m) { Progress("summarising", m, state.NClusterings); });
        const std::string text = FormatSummary(summary, options.Csv);
        if (options.Output.empty()) {
            std::fputs(text.c_str(), stdout);
        } else if (!WriteText(options.Output, text)) {
            std::fprintf(stderr, "tremalux-render: cannot write %s\n", options.Output.c_str());
            return ExitWrite;
        }
        return ExitOk;
    }
    if (options.Columns) {
        // The labels need fonts, not a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication application(argc, argv);
        return Sheet(state, options);
    }
    if (options.All) {
        QDir().mkpath(QString::fromStdString(options.Output));
        for (int32_t m = 0; m < state.NClusterings; ++m) {
            Progress("drawing", m, state.NClusterings);
            char name[32];
            std::snprintf(name, sizeof name, "%05d.%s", m + 1, options.Svg ? "svg" : "png");
            const std::string path = (QDir(QString::fromStdString(options.Output)).filePath(QString::fromLatin1(name))).toStdString();
            if (!WriteOne(state, m, options, path, options.Svg)) {
                std::fprintf(stderr, "tremalux-render: cannot write %s\n", path.c_str());
                return ExitWrite;
            }
        }
        return ExitOk;
    }
    if (state.NClusterings == 0) {
        std::fprintf(stderr, "tremalux-render: %s holds no clusterings\n", options.File.c_str());
        return ExitUsage;
    }
    const int32_t index = ParseRange(options.Index.value_or("1"), state.NClusterings).first;
    const bool svg = EndsWith(options.Output, ".svg");
    if (!WriteOne(state, index, options, options.Output, svg)) {
        std::fprintf(stderr, "tremalux-render: cannot write %s\n", options.Output.c_str());
        return ExitWrite;
    }
    return ExitOk;
}
