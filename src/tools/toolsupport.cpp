/*
 * Implements the helpers shared by the command-line tools, on top of QCommandLineParser. A tool
 * builds a TToolCommandLine, adds TToolOption objects, and calls Process before reading any value,
 * because every accessor asks the parser. Usage errors, failures and the load, truth and write
 * helpers all end the process with one of the Exit codes. Before they print, each of them clears
 * the progress line, whose width ShowProgress and EndProgress share through ProgressShown.
 */
#include "toolsupport.h"

#include "alignment.h"
#include "atomicfile.h"
#include "binfile.h"
#include "measures.h"
#include "parallel.h"
#include "pointsio.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>

#include <sys/stat.h>
#include <unistd.h>

std::string ExitCodesHelp(const std::string& inputMeaning)
{
    // With the constants above and "bad input" this gives "Exit codes: 0 done, 1 bad usage, 2 bad
    // input, 3 cannot write.\n".
    return "Exit codes: " + std::to_string(ExitOk) + " done, " + std::to_string(ExitUsage) + " bad usage, " +
           std::to_string(ExitInput) + " " + inputMeaning + ", " + std::to_string(ExitWrite) + " cannot write.\n";
}

TToolOption::TToolOption(const char* name, const std::string& description, const char* valueName)
    : Option_(QString::fromLatin1(name), QString::fromStdString(description), QString::fromLatin1(valueName))
{
}

namespace {

QStringList Names(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list << QString::fromLatin1(name);
    return list;
}

}  // namespace

TToolOption::TToolOption(std::initializer_list<const char*> names, const std::string& description)
    : Option_(Names(names), QString::fromStdString(description))
{
}

std::string TToolOption::Flag() const
{
    // Uses the last name, so {"h", "help"} gives "--help" and "o" gives "-o".
    const std::string name = Option_.names().constLast().toStdString();
    return (name.size() > 1 ? "--" : "-") + name;
}

TToolCommandLine::TToolCommandLine(const char* name, const char* usage, const char* description,
                                   const std::string& epilogue)
    : Help_({"h", "help"}, "Shows this help and exits."),
      Version_("version", "Shows the version and exits."),
      Name_(name),
      Usage_(usage),
      Epilogue_(epilogue)
{
    Parser_.setApplicationDescription(QString::fromUtf8(description));
    // Added in the constructor, so every tool takes --help and --version without adding them
    // itself.
    Add(Help_);
    Add(Version_);
}

QString TToolCommandLine::HelpText() const
{
    // The generated text starts with a usage line of its own; ours has every form.
    QString generated = Parser_.helpText();
    // When there is no newline, indexOf gives -1 and mid(0) keeps the whole generated text.
    generated = generated.mid(generated.indexOf(u'\n') + 1);
    return QStringLiteral("usage: ") + QString::fromUtf8(Usage_) + QStringLiteral("\n\n") + generated +
           QStringLiteral("\n") + QString::fromUtf8(Epilogue_);
}

void TToolCommandLine::Process(int argc, char* argv[])
{
    QStringList arguments;
    // argv[0] is kept because the parser takes the first argument as the program name.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!Parser_.parse(arguments)) {
        QString error = Parser_.errorText();
        // Qt's error ends in a period; dropping it lets the text fit "name: error" before the
        // "Try" line.
        if (error.endsWith(u'.'))
            error.chop(1);
        UsageError(error.toStdString());
    }
    // --help is checked first, so it wins when both it and --version are given.
    if (IsSet(Help_)) {
        std::fputs(HelpText().toLocal8Bit().constData(), stdout);
        std::exit(ExitOk);
    }
    if (IsSet(Version_)) {
        std::printf("%s %s\n", Name_.c_str(), TREMALUX_VERSION);
        std::exit(ExitOk);
    }
}

std::string TToolCommandLine::Text(const TToolOption& option) const
{
    // Qt gives the last value when the option is repeated, and an empty text when it is not set.
    return Parser_.value(option.Qt()).toLocal8Bit().toStdString();
}

std::vector<std::string> TToolCommandLine::Texts(const TToolOption& option) const
{
    std::vector<std::string> out;
    for (const QString& value : Parser_.values(option.Qt()))
        out.push_back(value.toLocal8Bit().toStdString());
    return out;
}

std::vector<std::string> TToolCommandLine::Positionals() const
{
    std::vector<std::string> out;
    for (const QString& argument : Parser_.positionalArguments())
        out.push_back(argument.toLocal8Bit().toStdString());
    return out;
}

std::string TToolCommandLine::OnlyFile(const std::string& what) const
{
    const std::vector<std::string> files = Positionals();
    if (files.empty())
        UsageError("no " + what + " given");
    if (files.size() > 1)
        UsageError("more than one " + what + " given");
    return files[0];
}

namespace {

// A bound as the user would write it: 300, 0.5.
std::string BoundText(double bound)
{
    char text[32];
    // %g gives six significant digits, so 300 prints "300" and 0.5 prints "0.5", the form a user
    // would type.
    std::snprintf(text, sizeof text, "%g", bound);
    return text;
}

}  // namespace

long TToolCommandLine::Number(const TToolOption& option, const std::string& what, long low, long high) const
{
    const std::string text = Text(option);
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The empty text is tested on its own because strtoll returns 0 for it and leaves end on the
    // terminator. "12x" fails on *end, and a value past long long fails on ERANGE.
    if (text.empty() || *end != '\0' || errno != 0)
        UsageError(what + " must be a whole number, not '" + text + "'");
    if (value < low || value > high)
        UsageError(what + " must be from " + std::to_string(low) + " to " + std::to_string(high) + ", not " + text);
    // The range check has already bounded value by low and high, which are longs, so the cast
    // cannot change it.
    return static_cast<long>(value);
}

double TToolCommandLine::Decimal(const TToolOption& option, const std::string& what, double low, double high) const
{
    const std::string text = Text(option);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", and an overflow becomes infinity; isfinite turns all
    // three into the "must be a number" error.
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        UsageError(what + " must be a number, not '" + text + "'");
    if (value < low || value > high)
        UsageError(what + " must be from " + BoundText(low) + " to " + BoundText(high) + ", not " + text);
    return value;
}

std::string TToolCommandLine::FileName(const TToolOption& option) const
{
    const std::string name = Text(option);
    // An option given as "--truth=" is set with an empty value; an option not given is unset and
    // returns empty.
    if (IsSet(option) && name.empty())
        UsageError(option.Flag() + " needs a file name");
    return name;
}

void TToolCommandLine::RefuseNoOutput(const std::string& output) const
{
    if (output.empty())
        UsageError("no output given (-o)");
}

void TToolCommandLine::RefuseSameFile(const std::string& output, const std::string& outputName,
                                      const std::string& other, const std::string& otherName) const
{
    // One input and one output, so the message reads "<otherName> and <outputName> name the same
    // file".
    RefuseSharedFiles({{other, otherName}}, {{output, outputName}});
}

void TToolCommandLine::RefuseSharedFiles(const std::vector<TNamedFile>& inputs,
                                         const std::vector<TNamedFile>& outputs) const
{
    if (const std::optional<TSharedFile> shared = FindSharedFile(inputs, outputs))
        UsageError(shared->First->Role + " and " + shared->Output->Role + " name the same file '" +
                   shared->Output->Path + "'");
}

void TToolCommandLine::UsageError(const std::string& message) const
{
    EndProgress();
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", Name_.c_str(), message.c_str(), Name_.c_str());
    std::exit(ExitUsage);
}

void TToolCommandLine::Fail(int code, const std::string& message) const
{
    EndProgress();
    std::fprintf(stderr, "%s: %s\n", Name_.c_str(), message.c_str());
    std::exit(code);
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first {
    }, second{};
    // When one path does not yet exist, for example an output about to be created, inodes cannot
    // be compared, so the paths themselves are compared below.
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    const auto place = [](const std::string& path) {
        // An empty WriteTarget result falls back to the path as given. The error_code overloads
        // keep filesystem errors from being thrown.
        const std::string target = WriteTarget(path);
        std::error_code error;
        return std::filesystem::weakly_canonical(std::filesystem::absolute(target.empty() ? path : target, error),
                                                 error);
    };
    return place(a) == place(b);
}

void WriteStandardOutputOrExit(const TToolCommandLine& tool, const std::string& text)
{
    // Through the descriptor as given, as -o /dev/stdout writes: nothing is left in a buffer for
    // the exit to flush unchecked.
    std::fflush(stdout);
    const std::string error =
        WriteFileAtomically("/dev/stdout", {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    if (!error.empty())
        tool.Fail(ExitWrite, "cannot write standard output: " + error);
}

void SilenceQtMessages()
{
    // The empty handler drops Qt messages of every type, not only warnings.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

bool Interactive()
{
    // Computed on the first call and cached, so descriptor 2 is tested only once per run.
    static const bool interactive = ::isatty(STDERR_FILENO) == 1;
    return interactive;
}

namespace {

constexpr int ProgressBarWidth = 30;
constexpr auto ProgressInterval = std::chrono::milliseconds(100);
// The progress line now on the terminal, in characters; 0 when there is none.
int ProgressShown = 0;

}  // namespace

void ShowProgress(const char* what, int64_t done, int64_t total)
{
    // The first call finds last at the epoch; done == 0 draws anyway, so this starting value is
    // never compared.
    static std::chrono::steady_clock::time_point last;
    if (!Interactive())
        return;
    const auto now = std::chrono::steady_clock::now();
    const bool end = done >= total;
    // Throttled: a middle step is skipped unless 100 ms have passed, but 0 and the total always
    // draw.
    if (done != 0 && !end && now - last < ProgressInterval)
        return;
    last = now;
    const int filled =
        total > 0 ? static_cast<int>(std::min(done, total) * ProgressBarWidth / total) : ProgressBarWidth;
    const std::string bar(static_cast<std::size_t>(filled), '#');
    char line[160];
    const int width =
        std::snprintf(line, sizeof line, "%s [%s%*s] %lld / %lld", what, bar.c_str(), ProgressBarWidth - filled, "",
                      static_cast<long long>(done), static_cast<long long>(total));
    // spaces over what is left of a longer line before
    std::fprintf(stderr, "\r%s%*s", line, std::max(0, ProgressShown - width), "");
    // The widest line so far is kept so that EndProgress blanks every character ever drawn.
    ProgressShown = std::max(ProgressShown, width);
    if (end)
        EndProgress();
    else
        std::fflush(stderr);
}

void EndProgress()
{
    if (ProgressShown == 0)
        return;
    // Spaces over the whole line, then a return to its start, so the next output begins on a blank
    // line.
    std::fprintf(stderr, "\r%*s\r", ProgressShown, "");
    std::fflush(stderr);
    ProgressShown = 0;
}

void TToolLoadHost::SetProgressPosition(int32_t position)
{
    // Only files with at least LargeLoad (1000) clusterings show progress, so small loads stay
    // silent.
    if (Maximum_ >= LargeLoad)
        ShowProgress("loading", position, Maximum_);
}

void TToolLoadHost::Finish()
{
    if (Maximum_ >= LargeLoad)
        ShowProgress("loading", Maximum_, Maximum_);
}

void LoadOrExit(const TToolCommandLine& tool, TViewerState& state, const std::string& path)
{
    TToolLoadHost host;
    const TLoadResult result = LoadBinFileFor(state, host, path);
    // The successful path returns the void result of Finish, which draws the full bar and clears
    // it.
    if (result.Outcome == TLoadOutcome::Loaded)
        return host.Finish();
    EndProgress();
    // Two lines, each prefixed "tool: path:": the viewer's message kept by the host, then the
    // loader's reason.
    std::fprintf(stderr, "%s: %s: %s\n%s: %s: %s\n", tool.Name().c_str(), path.c_str(), host.Message.c_str(),
                 tool.Name().c_str(), path.c_str(), result.Reason.c_str());
    std::exit(ExitInput);
}

TReference ReadTruthOrExit(const TToolCommandLine& tool, const std::string& path, int count)
{
    std::ifstream in(path);
    if (!in)
        tool.Fail(ExitInput, "cannot read " + path + ": " + std::strerror(errno));
    TReference truth;
    truth.Kind = TReference::Truth;
    std::string error;
    // count is the number of points; the parser must find a label for each one, and fills in the
    // names as well.
    if (!ParseLabels(in, static_cast<std::size_t>(count), truth.Labels, error, &truth.Names))
        tool.Fail(ExitInput, path + ": " + error);
    return truth;
}

TReferenceOptions::TReferenceOptions(const TReferenceHelp& help)
    : Truth("truth",
            std::string(help.Lead) + " a ground truth: one integer label per line for the points in file order" +
                help.TruthTail,
            "LABELS"),
      Run("reference-run", std::string(help.Lead) + " run N" + help.RunTail, "N")
{
}

std::string TReferenceOptions::TruthFile(const TToolCommandLine& tool) const
{
    // Checked before FileName, so the conflict is reported even when --truth has an empty name.
    if (tool.IsSet(Truth) && tool.IsSet(Run))
        tool.UsageError(Truth.Flag() + " and " + Run.Flag() + " do not go together");
    return tool.FileName(Truth);
}

std::optional<TRun> TReferenceOptions::ReferenceRun(const TToolCommandLine& tool) const
{
    if (!tool.IsSet(Run))
        return std::nullopt;
    // The value is limited to 1 to MaxClusterings here; whether the file holds that run is checked
    // later by RefuseMissingRun, once the file is loaded.
    return TRun::Numbered(static_cast<int32_t>(tool.Number(Run, "the reference run", 1, MaxClusterings)));
}

void RefuseMissingRun(const TToolCommandLine& tool, TRun run, const TViewerState& state)
{
    // The check compares run.Index() with the number of clusterings, and the message shows the run
    // through run.Number() and the allowed range from 1.
    if (run.Index() >= state.NClusterings)
        tool.UsageError("reference run " + std::to_string(run.Number()) + " is outside 1 to " +
                        std::to_string(state.NClusterings));
}

TRunsOutputOptions::TRunsOutputOptions(const char* alignNone)
    : Sort_("sort",
            "sse: runs in order of their SSE (of the drawn points, as the summary shows it), best first (default: "
            "run order).",
            "sse"),
      Fit_("fit", "Map the points into the 600 x 600 field, one scale for both axes, y upwards (default)."),
      NoFit_("no-fit", "Take the coordinates as pixels of the field (y downwards)."),
      Align_("align",
             std::string("best: renumber every run's clusters to match the best run's (lowest SSE of the drawn "
                         "points, ties to the lowest run number), so that clusters found alike keep their colors "
                         "(default); none: ") +
                 alignNone,
             "best|none")
{
}

void TRunsOutputOptions::AddTo(TToolCommandLine& tool) const
{
    tool.Add(Sort_);
    tool.Add(Fit_);
    tool.Add(NoFit_);
    tool.Add(Align_);
}

TRunsOutput TRunsOutputOptions::Parse(const TToolCommandLine& tool) const
{
    // Starts from TRunsOutput's defaults: fit, align, and run order.
    TRunsOutput output;
    if (tool.IsSet(Sort_)) {
        if (tool.Text(Sort_) != "sse")
            tool.UsageError("--sort takes 'sse'");
        output.SortBySse = true;
    }
    if (tool.IsSet(Fit_) && tool.IsSet(NoFit_))
        tool.UsageError("--fit and --no-fit do not go together");
    // --fit alone changes nothing, because fitting is already the default.
    output.Fit = !tool.IsSet(NoFit_);
    if (tool.IsSet(Align_)) {
        const std::string align = tool.Text(Align_);
        if (align != "best" && align != "none")
            tool.UsageError("--align takes 'best' or 'none', not '" + align + "'");
        // When --align is not given, Align keeps its default of true.
        output.Align = align == "best";
    }
    return output;
}

std::vector<TGraphPoint> DrawnPointsOrExit(const TToolCommandLine& tool, const std::vector<TPointF>& points)
{
    std::vector<TGraphPoint> drawn(points.size());
    // Each coordinate is narrowed to float before CoordinateToPixel, as in the file the reader
    // will draw; the first failing point is named counted from 1.
    for (std::size_t j = 0; j < points.size(); ++j)
        if (!CoordinateToPixel(static_cast<float>(points[j].x), drawn[j].x) ||
            !CoordinateToPixel(static_cast<float>(points[j].y), drawn[j].y))
            tool.Fail(ExitInput,
                      "point " + std::to_string(j + 1) + " has a coordinate beyond what the viewer can draw");
    return drawn;
}

void WriteRunsOrExit(const TToolCommandLine& tool, const std::string& path, const std::vector<TPointF>& points,
                     std::vector<std::vector<uint8_t>>& rows, const TRunsOutput& output)
{
    // The best run and the order by SSE as the viewer and the other tools will see the written file.
    const std::vector<TGraphPoint> drawn = DrawnPointsOrExit(tool, points);
    // rows is the caller's own vector, so the rows written below are those OrderBatch leaves; its
    // progress is shown as "measuring".
    OrderBatch(drawn, rows, output.Align, output.SortBySse,
               [](int64_t done, int64_t total) { ShowProgress("measuring", done, total); });
    // WriteBinFile returns empty on success; otherwise its reason goes into the ExitWrite message.
    const std::string error = WriteBinFile(path, points, rows);
    if (!error.empty())
        tool.Fail(ExitWrite, "cannot write " + path + ": " + error);
}
