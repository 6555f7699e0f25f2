// tremalux-render: the viewer's pictures as files, and figures on how unstable the runs were.

#include "atomicfile.h"
#include "caption.h"
#include "captionband.h"
#include "compare.h"
#include "frame.h"
#include "gifwriter.h"
#include "picture.h"
#include "pictureoptions.h"
#include "pointstabilityformat.h"
#include "renderer.h"
#include "renderhtml.h"
#include "summaryformat.h"
#include "textwrite.h"
#include "toolsupport.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <limits>
#include <numeric>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

// Each thumbnail of the sheet is a ThumbSize square. The sizes here are unscaled pixels,
// multiplied by --scale when drawn.
constexpr int ThumbSize = 200;
// The strip above each thumbnail that holds its "m / count" label.
constexpr int LabelHeight = 20;
constexpr int LabelPixelSize = 13;
// A thumbnail's caption: one figure a line beneath it.
constexpr int ThumbCaptionHeight = 56;
// The caption's font size and side margin, both multiplied by the scale.
constexpr int ThumbCaptionPixelSize = 10;
constexpr int ThumbCaptionMargin = 3;
// The caption of a truth's labels drawn by their stability.
constexpr const char* TruthCaption = "the truth";
constexpr const char* TruthCaptionStability = "points coloured by their stability over the runs";

const char* const Usage =
    "tremalux-render FILE.bin [-i N] [--marks LIST] -o OUT.png|OUT.svg|OUT.jpg|...\n"
    "       tremalux-render FILE.bin --all [-i A-B] [--format FORMAT] [--marks LIST] -o DIR/\n"
    "       tremalux-render FILE.bin --sheet COLSxROWS [-i A-B] [--marks LIST] -o OUT.png\n"
    "       tremalux-render FILE.bin --animate OUT.gif [-i A-B] [--delay MS] [--marks LIST]\n"
    "       tremalux-render FILE.bin --summary [--csv | --json] [--truth LABELS | --reference-run N] [-o OUT]\n"
    "       tremalux-render FILE.bin --point-stability [--csv | --json] [--truth LABELS | --reference-run N] [-o OUT]\n"
    "       tremalux-render FILE.bin --point-stability [--truth LABELS | --reference-run N] [-i N] [--marks LIST] "
    "-o OUT.png|OUT.svg|...\n"
    "       tremalux-render A.bin B.bin ... --compare [--truth LABELS] [--label NAME]... [--csv | --json] [-o OUT]\n"
    "       tremalux-render A.bin B.bin ... --compare [--truth LABELS] [--label NAME]... [--compare-sse] [--scale N] "
    "-o OUT.png|OUT.svg\n"
    "       tremalux-render [FILE.bin ...] --html OUT.html [--truth LABELS] [--marks LIST] [--caption] [--match]\n"
    "                       [--color-by stability] [--palette distinct]\n"
    "       every picture also takes [--caption] [--match] [--color-by stability] [--palette distinct] [--scale N],\n"
    "       --sheet and --animate [--order file|sse|ci], and -i A-B there and with --all as a list too: -i 3,7,12-15";
const char* const Description = "Draws clusterings of a clustering file exactly as the viewer shows them.";

// Index is kept as text because it can be N, A-B or a list, and is parsed only once the run count
// is known. Columns of zero means no sheet, an empty Animation means no animation, and an empty
// Format means text output.
struct TOptions {
    std::string File;
    std::string Output;
    std::optional<std::string> Index;
    TMarks Marks;
    bool Mistakes = false;
    bool All = false;
    QByteArray Format;
    bool Summary = false;
    bool PointStability = false;
    TSummaryFormat SummaryFormat = TSummaryFormat::Text;
    std::string Truth;
    std::optional<TRun> ReferenceRun;
    int Columns = 0;
    int Rows = 0;
    std::string Animation;
    int DelayMs = DefaultFrameDelayMs;
    std::string Html;
    TPictureChoices Choices;
};

std::string FormatList()
{
    std::string list;
    for (const QByteArray& format : PictureFormats())
        list += (list.empty() ? "" : ", ") + format.toStdString();
    return list;
}

std::string Epilogue()
{
    return "Picture formats (from -o's suffix, or --format): " + FormatList() + ".\n" +
           ExitCodesHelp("a file the viewer rejects");
}

TMarks ParseMarks(const TToolCommandLine& tool, const std::string& list, bool& mistakes)
{
    // Every mark starts off and only the named ones are turned on; "none" returns them all off.
    // mistakes is reported through the out parameter rather than TMarks.
    TMarks marks{.Lines = false, .Points = false, .Centers = false, .Hull = false};
    if (list == "none")
        return marks;
    std::size_t start = 0;
    // Looping while start <= size reads the item after the last comma too. "points,hull" reads
    // "points", then "hull" with comma clamped to 11, and ends at start 12. "points," reads an
    // empty item, which is refused as an unknown mark.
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
        else if (mark == "mistakes")
            mistakes = true;
        else
            tool.UsageError("unknown mark '" + mark + "' (points, lines, centers, hull, mistakes or none)");
        start = comma + 1;
    }
    return marks;
}

int ParsePositive(const TToolCommandLine& tool, const std::string& text, const char* what)
{
    char* end = nullptr;
    // Base 10. The end pointer must reach the terminator, so "12x" is refused. The upper bound
    // keeps the value within int for the cast below.
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > 1000000)
        tool.UsageError(std::string("bad ") + what + " '" + text + "'");
    return static_cast<int>(value);
}

QByteArray FormatFor(const TToolCommandLine& tool, const std::string& path)
{
    // The format comes from the path's suffix; an empty result means no writable format matches
    // it.
    const QByteArray format = PictureFormatOf(path);
    if (format.isEmpty())
        tool.UsageError("no picture format for '" + path + "' (" + FormatList() + ")");
    return format;
}

namespace Option {

const TToolOption Index("i",
                        "Clustering N, counted from 1 as the viewer's title does (default 1); with --sheet, "
                        "--animate and --all, a list of runs and ranges A-B, as in 3,7,12-15 (default all).",
                        "N");
const TToolOption Marks("marks",
                        "points,lines,centers,hull,mistakes in any combination, or none (default all but mistakes). "
                        "mistakes rings the reference's clusters the run missed (dashed) or crowded (solid), against "
                        "the same reference as the summary.",
                        "LIST");
const TToolOption All("all", "Every clustering (or -i A-B) to DIR/NNNNN.png (or another --format).");
const TToolOption Format("format", "The picture format for --all (default png).", "FORMAT");
const TToolOption Sheet("sheet", "A contact sheet of COLS x ROWS labelled thumbnails.", "COLSxROWS");
const TToolOption Animate("animate",
                          "The clusterings (all, or -i A-B) as one looping GIF, each frame the picture -i N writes as "
                          "PNG, the last held 2 s.",
                          "OUT.gif");
const TToolOption Delay("delay",
                        "With --animate: each frame's time in milliseconds, a multiple of 10 (default 200); the last "
                        "frame shows 2 s, or this when longer.",
                        "MS");
const TToolOption Summary("summary",
                          "Per clustering: clusters, SSE, solution group, centroid index (CI) and adjusted Rand index "
                          "(ARI) against the reference; the stability of the reference's clusters; then the totals.");
const TToolOption PointStability(
    "point-stability",
    "Per point: its number, x, y, reference cluster and stability (the mean over the runs of the Jaccard similarity of "
    "its reference cluster and its run's cluster). With -o PICTURE, the reference (or run -i N) with every point in "
    "its stability colour and a colour bar.");
const TToolOption Csv("csv", "The summary or the points as CSV.");
const TToolOption Json("json", "The summary as one JSON object, the points as an array.");
const TReferenceOptions Reference({.Lead = "Compare with",
                                   .TruthTail = " ('#' lines and blank lines skipped). Default: the best run (lowest "
                                                "SSE).",
                                   .RunTail = " instead of the best run."});
const TToolOption Html("html",
                       "The files (or none) as one web page that needs nothing else: the drawing, stepping, playing, "
                       "the switches, the runs table and the totals, made in the browser by this program's own code; "
                       "--caption, --match, --color-by and --palette set the switches it opens with. "
                       "Opens from a file in any current browser, offline.",
                       "OUT.html");
const TToolOption Output("o", "Where to write (the summary and the points go to standard output without it).", "PATH");

}  // namespace Option

void AddOptions(TToolCommandLine& tool)
{
    tool.AddPositional("FILE.bin", "The clustering file.");
    // The picture choices and the compare options are registered as well, so one Process call
    // knows every flag.
    for (const TToolOption* option :
         {&Option::Index, &Option::Marks, &Option::All, &Option::Format, &Option::Sheet, &Option::Animate,
          &Option::Delay, &Option::Summary, &Option::PointStability, &Option::Csv, &Option::Json,
          &Option::Reference.Truth, &Option::Reference.Run, &Option::Html, &Option::Output})
        tool.Add(*option);
    AddPictureChoiceOptions(tool);
    AddCompareOptions(tool);
}

// The sheet's size in pixels, in 64 bits (1000000 columns of 200 pixels and as many rows of 220).
int64_t SheetWidth(const TOptions& options)
{
    // Columns times 200 times scale: a 5x4 sheet at scale 2 is 2000 pixels wide. Its height is 4
    // times 220 times 2, which is 1760, or 2208 with captions.
    return int64_t{options.Columns} * ThumbSize * options.Choices.Scale;
}

int CellHeight(const TOptions& options)
{
    // 220 unscaled pixels, or 276 with captions.
    return ThumbSize + LabelHeight + (options.Choices.Caption ? ThumbCaptionHeight : 0);
}

int64_t SheetHeight(const TOptions& options)
{
    return int64_t{options.Rows} * CellHeight(options) * options.Choices.Scale;
}

[[noreturn]] void SheetBeyondAnImage(const TToolCommandLine& tool, const TOptions& options, const std::string& grid,
                                     const std::string& here)
{
    tool.UsageError("a sheet of " + grid + " is " + std::to_string(SheetWidth(options)) + " x " +
                    std::to_string(SheetHeight(options)) + " pixels, larger than an image can be" + here);
}

// QImage holds a row of 32-bit pixels only while its bits fit an int, and as many rows as an
// int counts; and the image must fit the machine's memory (refused before asking for it, as a
// system that promises memory freely would end the program while it fills the image).
void RefuseSheetBeyondAnImage(const TToolCommandLine& tool, const TOptions& options, const std::string& grid)
{
    // (INT_MAX - 31) / 32 is 67108863 pixels, the widest row whose 32-bit pixels' bits still fit
    // an int.
    constexpr int64_t MaxImageWidth = (std::numeric_limits<int>::max() - 31) / 32;
    constexpr int64_t MaxImageHeight = std::numeric_limits<int>::max();
    if (SheetWidth(options) > MaxImageWidth || SheetHeight(options) > MaxImageHeight)
        SheetBeyondAnImage(tool, options, grid, "");
    // Four bytes a pixel, matching the RGB32 image Sheet asks for. 2000 x 1760 is 14080000 bytes.
    const int64_t bytes = SheetWidth(options) * SheetHeight(options) * 4;
    // The machine's physical memory is the page count times the page size, and the memory test
    // applies only when that product is positive.
    const int64_t memory = int64_t{::sysconf(_SC_PHYS_PAGES)} * ::sysconf(_SC_PAGESIZE);
    if (memory > 0 && bytes > memory)
        SheetBeyondAnImage(tool, options, grid,
                           " here (" + std::to_string(bytes) + " bytes, more than the " + std::to_string(memory) +
                               " of memory)");
}

// --summary and --point-stability: their format, and what they compare the runs with.
void ParseMeasureOptions(const TToolCommandLine& tool, TOptions& options)
{
    // Marks and the picture choices must already be parsed when this runs, because the check on
    // the reference options reads options.Mistakes and options.Choices.
    options.Summary = tool.IsSet(Option::Summary);
    options.PointStability = tool.IsSet(Option::PointStability);
    if (tool.IsSet(Option::Csv) && tool.IsSet(Option::Json))
        tool.UsageError("--csv and --json do not go together");
    options.SummaryFormat = tool.IsSet(Option::Csv)    ? TSummaryFormat::Csv
                            : tool.IsSet(Option::Json) ? TSummaryFormat::Json
                                                       : TSummaryFormat::Text;
    options.Truth = Option::Reference.TruthFile(tool);
    options.ReferenceRun = Option::Reference.ReferenceRun(tool);
    if (!options.Summary && !options.PointStability && (tool.IsSet(Option::Csv) || tool.IsSet(Option::Json)))
        tool.UsageError("--csv and --json go with --summary or --point-stability");
    // --truth and --reference-run are refused unless something compares with the reference: a
    // measure, the mistakes mark, or a choice that needs it.
    if (!options.Summary && !options.PointStability && !options.Mistakes && !options.Choices.NeedReference() &&
        Option::Reference.Given(tool))
        tool.UsageError("--truth and --reference-run go with --summary, --point-stability or --marks ...,mistakes "
                        "(and with --caption, --match, --color-by or --order ci)");
}

// --sheet COLSxROWS.
void ParseSheet(const TToolCommandLine& tool, TOptions& options)
{
    if (!tool.IsSet(Option::Sheet))
        return;
    const std::string grid = tool.Text(Option::Sheet);
    // The grid is split at the first 'x'. "5x4" gives 5 columns and 4 rows; "5x" and "x4" fail in
    // ParsePositive, and "54" has no 'x' at all.
    const std::size_t x = grid.find('x');
    if (x == std::string::npos)
        tool.UsageError("bad sheet '" + grid + "' (COLSxROWS, as in 5x4)");
    options.Columns = ParsePositive(tool, grid.substr(0, x), "sheet columns");
    options.Rows = ParsePositive(tool, grid.substr(x + 1), "sheet rows");
    // The size is refused while parsing, before any run is drawn.
    RefuseSheetBeyondAnImage(tool, options, grid);
}

// --animate OUT.gif and its --delay.
void ParseAnimation(const TToolCommandLine& tool, TOptions& options)
{
    // The file name is read even when --animate is absent, and the other checks treat an empty
    // Animation as no animation.
    options.Animation = tool.FileName(Option::Animate);
    if (!tool.IsSet(Option::Delay))
        return;
    if (!tool.IsSet(Option::Animate))
        tool.UsageError("--delay goes with --animate");
    // Bounded between one step and MaxGifDelay steps before the multiple check: 205 is refused and
    // 210 is accepted.
    options.DelayMs =
        static_cast<int>(tool.Number(Option::Delay, "the delay", FrameDelayStepMs, MaxGifDelay * FrameDelayStepMs));
    if (options.DelayMs % FrameDelayStepMs != 0)
        tool.UsageError("the delay must be a multiple of 10 ms (GIF counts hundredths of a second), not " +
                        tool.Text(Option::Delay));
}

// A table or a summary is text: -o with a picture's suffix (OUT.gif, OUT.tiff) is a mistake.
void RefuseTextAsPicture(const TToolCommandLine& tool, const TOptions& options)
{
    // Nothing is refused when a picture format was already chosen or when the output does not name
    // a picture. For the summary, Format is always empty, so any picture name is refused.
    if (!options.Format.isEmpty() || !NamesAPicture(options.Output))
        return;
    if (options.Summary)
        tool.UsageError("'" + options.Output + "' names a picture, but the summary is text");
    // Reached for the point-stability table: the name is a picture's, but in a format
    // PictureFormatOf does not give.
    tool.UsageError("'" + options.Output + "' names a picture in a format that cannot be written here (" +
                    FormatList() + "), and the table is text");
}

// Options that the mode given would not use.
void RefuseIdleOptions(const TToolCommandLine& tool, const TOptions& options)
{
    if (tool.IsSet(Option::Format) && !options.All)
        tool.UsageError("--format goes with --all (-o's suffix gives the format otherwise)");
    if (options.Summary && (options.Index || tool.IsSet(Option::Marks)))
        tool.UsageError("-i and --marks go with a picture, not with --summary");
    // Only --all, --sheet and --animate take ranges. A comma list with no dash passes this check
    // and is refused later by ParseRange as a bad number.
    const bool ranges = options.All || options.Columns || !options.Animation.empty();
    if (!ranges && options.Index && options.Index->find('-') != std::string::npos)
        tool.UsageError("-i takes one clustering N here; a range A-B goes with --all, --sheet and --animate");
}

// The format of what -o (or --all) writes: a picture format, or none for the point stability's
// table.
void ParseFormat(const TToolCommandLine& tool, TOptions& options)
{
    if (options.All) {
        // Lowercased, so "PNG" matches "png". The error message shows the text as it was typed.
        options.Format =
            tool.IsSet(Option::Format) ? QByteArray::fromStdString(tool.Text(Option::Format)).toLower() : "png";
        if (!PictureFormats().contains(options.Format))
            tool.UsageError("unknown format '" + tool.Text(Option::Format) + "' (" + FormatList() + ")");
    } else if (options.Columns) {
        options.Format = FormatFor(tool, options.Output);
        // The sheet is drawn into a raster image, so SVG cannot hold it.
        if (options.Format == SvgFormat)
            tool.UsageError("a contact sheet is an image, not SVG");
    } else if (options.PointStability) {
        // A picture when -o names one, else the table; never the table under a picture's name.
        options.Format = PictureFormatOf(options.Output);
        RefuseTextAsPicture(tool, options);
        if (!options.Format.isEmpty() && (tool.IsSet(Option::Csv) || tool.IsSet(Option::Json)))
            tool.UsageError("--csv and --json write the table, not a picture");
        if (options.Format.isEmpty() && (options.Index || tool.IsSet(Option::Marks)))
            tool.UsageError("-i and --marks go with a picture (-o OUT.png, OUT.svg, ...)");
    } else if (!options.Summary) {
        options.Format = FormatFor(tool, options.Output);
    } else {
        // The summary is always text. Format stays empty, and only the output's name is checked.
        RefuseTextAsPicture(tool, options);
    }
}

// The picture choices where they change nothing: with the text modes, --order but with the
// sheet and the animation, --color-by over a picture coloured by stability already.
void RefuseChoicesThatDoNothing(const TToolCommandLine& tool, const TOptions& options)
{
    // A text mode is the summary, or the point stability with no picture suffix on -o. Any picture
    // choice there is refused, and the message names the flags given.
    const bool table = options.Summary || (options.PointStability && PictureFormatOf(options.Output).isEmpty() &&
                                           !tool.IsSet(Option::Animate));
    if (table && options.Choices.Any())
        tool.UsageError(GivenPictureChoices(tool) + (options.Summary ? " go with a picture, not --summary"
                                                                     : " go with a picture, not the points' table"));
    // --all is not included, because it draws runs in ListedRuns order and never calls Order.
    if (options.Choices.Order && !options.Columns && !tool.IsSet(Option::Animate))
        tool.UsageError("--order goes with --sheet and --animate");
    if (options.Choices.ColorByStability && options.PointStability)
        tool.UsageError("--point-stability colours the points by stability already; --color-by does not go with it");
}

// --scale makes an image larger; an SVG scales itself.
void RefuseScaledSvg(const TToolCommandLine& tool, const TOptions& options)
{
    if (options.Choices.Scale != 1 && options.Format == SvgFormat)
        tool.UsageError("--scale goes with images; an SVG drawing scales by itself");
}

// --html: the files, their truth, the marks and the switches; the other modes' options do not go with it.
TOptions ParseHtmlOptions(const TToolCommandLine& tool, TOptions& options)
{
    // The first other mode's option that is found is named in the usage error. --truth is not in
    // the list, and the page takes it.
    for (const TToolOption* other : {&Option::Output, &Option::Index, &Option::All, &Option::Format, &Option::Sheet,
                                     &Option::Animate, &Option::Delay, &Option::Summary, &Option::PointStability,
                                     &Option::Csv, &Option::Json, &Option::Reference.Run})
        if (tool.IsSet(*other))
            tool.UsageError(other->Flag() + " does not go with --html");
    // The other choices are the page's switches as it opens.
    options.Choices = ParsePictureChoices(tool);
    // The page sets its switches from these choices, and it has no scale and no run order to take.
    if (options.Choices.Scale != 1 || options.Choices.Order)
        tool.UsageError("--scale and --order do not go with --html");
    options.Html = tool.FileName(Option::Html);
    options.Truth = Option::Reference.TruthFile(tool);
    if (tool.IsSet(Option::Marks))
        options.Marks = ParseMarks(tool, tool.Text(Option::Marks), options.Mistakes);
    return options;
}

TOptions ParseOptions(TToolCommandLine& tool, int argc, char* argv[])
{
    AddOptions(tool);
    tool.Process(argc, argv);
    TOptions options;
    // Compare reads its own options from argv, so empty options are returned, and main checks
    // CompareAsked again.
    if (CompareAsked(tool))
        return options;  // its own options, read by RunCompare
    if (tool.IsSet(Option::Html))
        return ParseHtmlOptions(tool, options);
    options.File = tool.OnlyFile("clustering file");
    options.Output = tool.Text(Option::Output);
    if (tool.IsSet(Option::Index))
        options.Index = tool.Text(Option::Index);
    if (tool.IsSet(Option::Marks))
        options.Marks = ParseMarks(tool, tool.Text(Option::Marks), options.Mistakes);
    options.All = tool.IsSet(Option::All);
    options.Choices = ParsePictureChoices(tool);
    ParseMeasureOptions(tool, options);
    ParseSheet(tool, options);
    ParseAnimation(tool, options);
    // Each mode given adds one; "--all --summary" counts 2 and is refused.
    if ((options.All ? 1 : 0) + (options.Columns ? 1 : 0) + (options.Summary ? 1 : 0) +
            (options.PointStability ? 1 : 0) + (tool.IsSet(Option::Animate) ? 1 : 0) >
        1)
        tool.UsageError("--all, --sheet, --animate, --summary and --point-stability do not go together");
    RefuseChoicesThatDoNothing(tool, options);
    // An animation writes only its GIF, so no -o and no picture format are parsed for it.
    if (tool.IsSet(Option::Animate)) {
        if (tool.IsSet(Option::Output))
            tool.UsageError("--animate names its own output; -o does not go with it");
        RefuseIdleOptions(tool, options);
        return options;
    }
    // The summary and the point-stability table may go to standard output, so -o is optional only
    // for them.
    if (!options.Summary && !options.PointStability)
        tool.RefuseNoOutput(options.Output);
    ParseFormat(tool, options);
    RefuseScaledSvg(tool, options);
    RefuseIdleOptions(tool, options);
    return options;
}

void WriteOrExit(const TToolCommandLine& tool, const std::string& path, const std::string& error)
{
    // An empty error means the write succeeded; any other text ends the tool with ExitWrite.
    if (!error.empty())
        tool.Fail(ExitWrite, "cannot write " + path + ": " + error);
}

// "A-B" or "N", 1-based and inclusive, within 1 .. count.
std::pair<int32_t, int32_t> ParseRange(const TToolCommandLine& tool, const std::string& text, int32_t count)
{
    // With no dash, substr(0, npos) takes the whole text. "12-15" gives {11, 14} and "3" gives {2,
    // 2}. "7-3" and a last number above count are refused.
    const std::size_t dash = text.find('-');
    const int first = ParsePositive(tool, text.substr(0, dash), "clustering number");
    const int last =
        dash == std::string::npos ? first : ParsePositive(tool, text.substr(dash + 1), "clustering number");
    if (first > last || last > count)
        tool.UsageError("clustering " + text + " is outside 1 to " + std::to_string(count));
    return {first - 1, last - 1};
}

// The runs -i lists (or every run), in the order written.
std::vector<int32_t> ListedRuns(const TToolCommandLine& tool, const TOptions& options, int32_t clusterings)
{
    std::vector<int32_t> indices;
    if (options.Index) {
        // ParseRunList reports a bad list through Error rather than exiting, so the error is
        // raised here as a usage error.
        TRunList list = ParseRunList(*options.Index, clusterings);
        if (!list.Error.empty())
            tool.UsageError(list.Error);
        indices = std::move(list.Indices);
    } else {
        // Without -i every run is listed, 0 to count - 1; max with 0 keeps a negative count from
        // resizing.
        indices.resize(static_cast<std::size_t>(std::max(clusterings, 0)));
        std::iota(indices.begin(), indices.end(), 0);
    }
    return indices;
}

// The runs a sheet, an animation or --all draws, in --order's order.
std::vector<int32_t> RunsToDraw(const TToolCommandLine& tool, const TViewerState& state, const TOptions& options,
                                const TPictureFigures& figures)
{
    std::vector<int32_t> indices = ListedRuns(tool, options, state.NClusterings);
    // With --order, the order in which -i wrote the runs is replaced by the ordering.
    figures.Order(state, indices);
    return indices;
}

// What every frame of the tool shows besides its run: the marks, the mistakes, and what the
// choices ask for.
TFrameRequest FrameRequestOf(const TOptions& options, const TMistakeReference* mistakesAgainst,
                             const TPictureFigures& figures)
{
    // The colour bar is drawn exactly when there are stability colours for the points.
    return {.Marks = options.Marks,
            .MatchTo = figures.MatchTo(),
            .PointColors = figures.PointColors(),
            .MistakesAgainst = mistakesAgainst,
            .ColorBar = !figures.PointColors().empty()};
}

// One cell of the sheet: the label, the thumbnail, and its caption when asked for.
void DrawCell(QPainter& painter, const QImage& picture, int m, int count, const std::vector<std::string>& caption,
              int x, int y, int scale)
{
    // The frame is squeezed to 200 x 200 whatever its aspect, then Blocks enlarges each pixel to
    // the scale.
    const QImage thumb = picture.scaled(ThumbSize, ThumbSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QFont font = painter.font();
    font.setPixelSize(LabelPixelSize * scale);
    painter.setFont(font);
    // The label counts from 1: run index 4 of 10 reads "5 / 10".
    painter.drawText(QRect(x, y, ThumbSize * scale, LabelHeight * scale), Qt::AlignCenter,
                     QStringLiteral("%1 / %2").arg(m + 1).arg(count));
    painter.drawImage(x, y + LabelHeight * scale, Blocks(thumb, scale));
    if (!caption.empty())
        DrawWrappedCaption(painter,
                           QRect(x + ThumbCaptionMargin * scale, y + (LabelHeight + ThumbSize) * scale,
                                 (ThumbSize - 2 * ThumbCaptionMargin) * scale, ThumbCaptionHeight * scale),
                           caption, ThumbCaptionPixelSize * scale);
}

void Sheet(const TToolCommandLine& tool, TViewerState& state, const TOptions& options,
           const TMistakeReference* mistakesAgainst, const TPictureFigures& figures)
{
    // 64-bit, because columns and rows can each be up to a million.
    const int64_t cells = int64_t{options.Columns} * options.Rows;
    std::vector<int32_t> indices = RunsToDraw(tool, state, options, figures);
    // Runs beyond the cells are dropped: a 5x4 sheet given 30 runs draws the first 20 in their
    // order.
    if (static_cast<int64_t>(indices.size()) > cells)
        indices.resize(static_cast<std::size_t>(cells));
    QImage sheet(static_cast<int>(SheetWidth(options)), static_cast<int>(SheetHeight(options)), QImage::Format_RGB32);
    // A null image means the allocation failed even after the size checks, and this is reported as
    // a usage error.
    if (sheet.isNull())
        SheetBeyondAnImage(tool, options, tool.Text(Option::Sheet), " here (no memory for it)");
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setPen(Qt::black);
    TFrameRequest request = FrameRequestOf(options, mistakesAgainst, figures);
    request.ColorBar = false;  // a thumbnail is the field
    const int scale = options.Choices.Scale;
    const auto columns = static_cast<std::size_t>(options.Columns);
    for (std::size_t cell = 0; cell < indices.size(); ++cell) {
        const int32_t m = indices[cell];
        // Cells fill row by row: in 5 columns, cell 7 lands at column 2, row 1.
        const int x = static_cast<int>(cell % columns) * ThumbSize * scale;
        const int y = static_cast<int>(cell / columns) * CellHeight(options) * scale;
        const TFrameBitmap frame = DrawFrameBitmap(state, m, request);
        DrawCell(painter, FrameImage(frame), m, state.NClusterings, figures.ThumbCaptionFor(m), x, y, scale);
        // Progress counts cells drawn out of the runs kept.
        ShowProgress("drawing", static_cast<int64_t>(cell) + 1, static_cast<int64_t>(indices.size()));
    }
    painter.end();
    WriteOrExit(tool, options.Output, WriteImage(sheet, options.Output, options.Format));
}

TSummaryOptions SummaryOptions(const TToolCommandLine& tool, const TViewerState& state, const TOptions& options)
{
    TSummaryOptions summaryOptions;
    summaryOptions.Progress = ShowProgress;
    // The truth is read and checked against the point count on each call. The file is read again
    // for the mistakes, the figures and the point stability.
    if (!options.Truth.empty())
        summaryOptions.Reference = ReadTruthOrExit(tool, options.Truth, state.NPoints);
    // A reference run, checked to exist, makes the reference a named run.
    if (options.ReferenceRun) {
        RefuseMissingRun(tool, *options.ReferenceRun, state);
        summaryOptions.Reference.Kind = TReference::NamedRun;
        summaryOptions.Reference.Run = *options.ReferenceRun;
    }
    return summaryOptions;
}

// The clusters the mistakes are marked against: the truth's, or those of the run the summary
// compares with.
std::optional<TMistakeReference> MistakeReferenceOf(const TToolCommandLine& tool, const TViewerState& state,
                                                    const TOptions& options)
{
    // No reference is made when mistakes are not marked or when there are no runs.
    if (!options.Mistakes || state.NClusterings == 0)
        return std::nullopt;
    const TReference reference = SummaryOptions(tool, state, options).Reference;
    // Only the first NPoints entries of the points are used.
    const std::span<const TGraphPoint> points(state.Points.data(), static_cast<std::size_t>(state.NPoints));
    if (reference.Kind == TReference::Truth)
        return TMistakeReference(points, reference.Labels, reference.Names);
    // Without a truth or a named run, the mistakes are marked against the run BestRun picks from
    // the runs' SSEs.
    const TRun run = reference.Kind == TReference::NamedRun ? reference.Run : *BestRun(RunSses(state));
    return TMistakeReference(points, state.Row(run));
}

// The text to standard output, or to -o's file.
void WriteText(const TToolCommandLine& tool, const TOptions& options, const std::string& text)
{
    // The progress line is ended before any text, so the two do not mix. Without -o the text goes
    // to standard output, and otherwise to the file through WriteFileAtomically.
    EndProgress();
    if (options.Output.empty())
        return WriteStandardOutputOrExit(tool, text);
    WriteOrExit(tool, options.Output,
                WriteFileAtomically(options.Output, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
}

void Summary(const TToolCommandLine& tool, const TViewerState& state, const TOptions& options)
{
    const TSummary summary = Summarise(state, SummaryOptions(tool, state, options));
    WriteTextOrExit(tool, options.Output, [&](TTextOut& out) { FormatSummary(summary, options.SummaryFormat, out); });
}

// The table of every point's stability, or the picture of it: the reference (or run -i N) with
// every point in its stability colour.
void PointStability(const TToolCommandLine& tool, TViewerState& state, const TOptions& options,
                    const TMistakeReference* mistakesAgainst, const TPictureFigures& figures)
{
    // Stability is measured over runs, so a file without runs is refused with ExitUsage.
    if (state.NClusterings == 0)
        tool.Fail(ExitUsage, options.File + " holds no clusterings");
    const TSummaryOptions summaryOptions = SummaryOptions(tool, state, options);
    const TSummary summary = Summarise(state, summaryOptions);
    EndProgress();
    const TReference& given = summaryOptions.Reference;
    const bool truth = given.Kind == TReference::Truth;
    // The truth's labels, or the row of the run the summary chose as its reference.
    const std::span<const uint8_t> reference =
        truth ? std::span<const uint8_t>(given.Labels) : state.Row(*summary.ReferenceRun);
    if (options.Format.isEmpty()) {
        // A truth's own labels where its numbers were renumbered.
        std::vector<int64_t> clusters(reference.begin(), reference.end());
        // Names maps a renumbered cluster back to the truth's own label, indexed by the cluster
        // number; without names the numbers are written as they are.
        if (truth && !given.Names.empty())
            for (int64_t& cluster : clusters)
                cluster = given.Names[static_cast<std::size_t>(cluster)];
        WriteText(tool, options,
                  FormatPointStability({state.Points.data(), static_cast<std::size_t>(state.NPoints)}, clusters,
                                       summary.PointStability, options.SummaryFormat));
        return;
    }
    // A truth is drawn as the labels over the points; -i N draws run N instead.
    const int32_t index = options.Index ? ParseRange(tool, *options.Index, state.NClusterings).first
                          : truth       ? 0
                                        : summary.ReferenceRun->Index();
    // labels stays empty whenever a run, not the truth, is drawn.
    const std::span<const uint8_t> labels = truth && !options.Index ? reference : std::span<const uint8_t>();
    const std::vector<TColor> colors = StabilityColors(summary.PointStability);
    std::vector<std::string> caption;
    if (options.Choices.Caption)
        caption = labels.empty() ? CaptionLines(summary, TRun::AtIndex(index))
                                 : std::vector<std::string>{TruthCaption, TruthCaptionStability};
    // The mistakes are a run's: none are marked over a truth's labels.
    WriteOrExit(tool, options.Output,
                WritePicture(state, index,
                             {.Marks = options.Marks,
                              .Labels = labels,
                              .MatchTo = figures.MatchTo(),
                              .PointColors = colors,
                              .MistakesAgainst = labels.empty() ? mistakesAgainst : nullptr,
                              .ColorBar = !colors.empty()},
                             options.Output, options.Format, {.Caption = caption, .Scale = options.Choices.Scale}));
}

// Where --all puts picture m: DIR/NNNNN.FORMAT, counted from 1.
std::string AllPicturePath(const QDir& folder, int32_t m, const QByteArray& format)
{
    char name[32];
    // %05d of m + 1: index 41 writes 00042.png. Numbers beyond 99999 take more digits.
    std::snprintf(name, sizeof name, "%05d.%s", m + 1, format.constData());
    return folder.filePath(QString::fromLatin1(name)).toStdString();
}

// Clustering index as a picture at path, with what the choices ask for.
void WriteRunPicture(const TToolCommandLine& tool, TViewerState& state, int32_t index, const TOptions& options,
                     const TMistakeReference* mistakesAgainst, const TPictureFigures& figures, const std::string& path)
{
    const std::vector<std::string> caption = figures.CaptionFor(index);
    WriteOrExit(tool, path,
                WritePicture(state, index, FrameRequestOf(options, mistakesAgainst, figures), path, options.Format,
                             {.Caption = caption, .Scale = options.Choices.Scale}));
}

void All(const TToolCommandLine& tool, TViewerState& state, const TOptions& options,
         const TMistakeReference* mistakesAgainst, const TPictureFigures& figures)
{
    // mkpath also makes any missing parent folders, and a failure exits with ExitWrite.
    const QDir folder(QString::fromStdString(options.Output));
    if (!QDir().mkpath(folder.path()))
        tool.Fail(ExitWrite, "cannot make the folder " + options.Output);
    // ListedRuns, not RunsToDraw, so the pictures follow -i's order.
    const std::vector<int32_t> indices = ListedRuns(tool, options, state.NClusterings);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        WriteRunPicture(tool, state, indices[i], options, mistakesAgainst, figures,
                        AllPicturePath(folder, indices[i], options.Format));
        ShowProgress("drawing", static_cast<int64_t>(i) + 1, static_cast<int64_t>(indices.size()));
    }
}

// What every mode reads and writes, for the one check that no output is an input or another
// output; a new mode adds its files here.
std::vector<TNamedFile> InputsOf(const TOptions& options)
{
    // Truth is empty when --truth was not given.
    return {{options.File, "the clustering file"}, {options.Truth, Option::Reference.Truth.Flag()}};
}

std::vector<TNamedFile> OutputsOf(const TToolCommandLine& tool, const TOptions& options, int32_t clusterings)
{
    if (!options.Animation.empty())
        return {{options.Animation, Option::Animate.Flag()}};
    // A single output path serves both a picture and text.
    if (!options.All)
        return {{options.Output, Option::Output.Flag()}};
    std::vector<TNamedFile> pictures;
    const QDir folder(QString::fromStdString(options.Output));
    // The same names that All writes, so every picture is checked against the inputs. A bad -i is
    // therefore refused before any picture is drawn.
    for (const int32_t m : ListedRuns(tool, options, clusterings))
        pictures.push_back({AllPicturePath(folder, m, options.Format), Option::Output.Flag()});
    return pictures;
}

void Animate(const TToolCommandLine& tool, TViewerState& state, const TOptions& options,
             const TMistakeReference* mistakesAgainst, const TPictureFigures& figures)
{
    if (state.NClusterings == 0)
        tool.Fail(ExitUsage, options.File + " holds no clusterings");
    const std::vector<int32_t> indices = RunsToDraw(tool, state, options, figures);
    TAnimation animation;
    animation.Frame = FrameRequestOf(options, mistakesAgainst, figures);
    animation.DelayMs = options.DelayMs;
    if (options.Choices.Caption)
        animation.CaptionFor = [&figures](int32_t index) { return figures.CaptionFor(index); };
    animation.Scale = options.Choices.Scale;
    const std::string error =
        WriteAnimation(state, indices, animation, options.Animation, [](int32_t done, int32_t total) {
            ShowProgress("drawing", done, total);
            return true;
        });
    WriteOrExit(tool, options.Animation, error);
}

}  // namespace

int main(int argc, char* argv[])
{
    SilenceQtMessages();
    TToolCommandLine tool("tremalux-render", Usage, Description, Epilogue());
    const TOptions options = ParseOptions(tool, argc, argv);
    // Compare takes over entirely with the shared options. The flags of the other modes are passed
    // so it can refuse them.
    if (CompareAsked(tool))
        return RunCompare(tool,
                          {.Truth = Option::Reference.Truth,
                           .Csv = Option::Csv,
                           .Json = Option::Json,
                           .Output = Option::Output,
                           .OtherModes = {&Option::Index, &Option::Marks, &Option::All, &Option::Format, &Option::Sheet,
                                          &Option::Animate, &Option::Delay, &Option::Summary, &Option::PointStability,
                                          &Option::Reference.Run, &Option::Html}},
                          argc, argv);
    // The page is written without loading any clustering file here.
    if (!options.Html.empty()) {
        WriteHtmlOrExit(tool, {.Output = options.Html,
                               .Files = tool.Positionals(),
                               .Truth = options.Truth,
                               .Marks = options.Marks,
                               .Mistakes = options.Mistakes,
                               .Choices = options.Choices});
        return ExitOk;
    }

    TViewerState state;
    LoadOrExit(tool, state, options.File);
    // Files are checked only after loading, because --all's output names depend on the run count.
    tool.RefuseSharedFiles(InputsOf(options), OutputsOf(tool, options, state.NClusterings));

    // The summary needs no palette, fonts or figures, so it returns before they are made.
    if (options.Summary) {
        Summary(tool, state, options);
        return ExitOk;
    }
    state.Colors = PaletteOf(options.Choices.Palette);
    const std::optional<TMistakeReference> reference = MistakeReferenceOf(tool, state, options);
    const TMistakeReference* const mistakesAgainst = reference ? &*reference : nullptr;
    // Labels and captions need fonts, not a display.
    std::optional<QGuiApplication> application;
    // A sheet or a caption draws text and needs the application. A platform the user already set
    // is kept.
    if (options.Columns || options.Choices.Caption) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application.emplace(argc, argv);
    }
    // The point stability's picture takes its own measures; it needs these only to match colours.
    TPictureChoices measured = options.Choices;
    // Only Match is kept, so the summary is not run twice for the point stability.
    if (options.PointStability) {
        measured = TPictureChoices();
        measured.Match = options.Choices.Match;
    }
    const TPictureFigures figures(state, measured,
                                  measured.NeedReference() ? SummaryOptions(tool, state, options) : TSummaryOptions{});
    if (options.PointStability) {
        PointStability(tool, state, options, mistakesAgainst, figures);
    } else if (options.Columns) {
        Sheet(tool, state, options, mistakesAgainst, figures);
    } else if (options.All) {
        All(tool, state, options, mistakesAgainst, figures);
    } else if (!options.Animation.empty()) {
        Animate(tool, state, options, mistakesAgainst, figures);
    } else {
        if (state.NClusterings == 0)
            tool.Fail(ExitUsage, options.File + " holds no clusterings");
        // Without -i, "1" selects index 0, the first run.
        const int32_t index = ParseRange(tool, options.Index.value_or("1"), state.NClusterings).first;
        WriteRunPicture(tool, state, index, options, mistakesAgainst, figures, options.Output);
    }
    return ExitOk;
}
