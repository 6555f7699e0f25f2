#pragma once

// What the command-line tools do alike: options and usage errors in the GNU convention, exit
// codes, progress on a terminal, and the viewer's messages with the reason behind them.

#include "batch.h"
#include "binfile.h"
#include "kmeans.h"
#include "points.h"
#include "sharedfiles.h"
#include "summary.h"

#include <QCommandLineParser>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

inline constexpr int ExitOk = 0;
inline constexpr int ExitUsage = 1;
inline constexpr int ExitInput = 2;  // a file the viewer rejects, or bad input
inline constexpr int ExitWrite = 3;

// The last line of a tool's --help: what each exit code means, ExitInput's meaning given
// ("bad input", "a file the viewer rejects").
std::string ExitCodesHelp(const std::string& inputMeaning);

// One option of a tool, named once: the same object adds it to the command line and reads it, so
// that a misspelt option does not build.
class TToolOption {
public:
    // valueName empty for a switch; names of one letter are written -x, longer ones --name.
    TToolOption(const char* name, const std::string& description, const char* valueName = "");
    // A switch of several names: {"h", "help"}.
    TToolOption(std::initializer_list<const char*> names, const std::string& description);

    const QCommandLineOption& Qt() const { return Option_; }
    // The option as a message names it: "-o", "--truth".
    std::string Flag() const;

private:
    QCommandLineOption Option_;
};

class TToolCommandLine {
public:
    // usage: the lines after "usage: " (several forms, one per line, each starting with the name);
    // description and epilogue frame the generated option list.
    TToolCommandLine(const char* name, const char* usage, const char* description, const std::string& epilogue);

    void Add(const TToolOption& option) { Parser_.addOption(option.Qt()); }
    void AddPositional(const char* name, const char* description) { Parser_.addPositionalArgument(name, description); }
    // Parses argv; answers --help and --version and exits; a usage error exits with 1.
    void Process(int argc, char* argv[]);

    bool IsSet(const TToolOption& option) const { return Parser_.isSet(option.Qt()); }
    std::string Text(const TToolOption& option) const;
    // Every value of an option given more than once, in the order given.
    std::vector<std::string> Texts(const TToolOption& option) const;
    std::vector<std::string> Positionals() const;
    // The one file named on the command line; a usage error when there is none or more than one.
    std::string OnlyFile(const std::string& what) const;
    // The option's value as a whole number from low to high; a usage error otherwise. what names
    // the value in the messages ("the number of runs must be from 1 to 40000, not 40001").
    long Number(const TToolOption& option, const std::string& what, long low, long high) const;
    // The option's value as a number from low to high, fractions allowed ("0.5", "2e1"); a usage
    // error otherwise.
    double Decimal(const TToolOption& option, const std::string& what, double low, double high) const;
    // The option's value, a file name: a usage error when the option is given with an empty one
    // ("--truth="); empty when the option is not given.
    std::string FileName(const TToolOption& option) const;
    // A usage error when no output is named: "no output given (-o)".
    void RefuseNoOutput(const std::string& output) const;

    // A usage error when output and other name one file (see SameFile): "the clustering file and
    // -o name the same file 'in.bin'".
    void RefuseSameFile(const std::string& output, const std::string& outputName, const std::string& other,
                        const std::string& otherName) const;

    // A usage error when an output is one of the inputs or another output (FindSharedFile): "the
    // clustering file and -o name the same file 'in.bin'". Every mode of every tool calls it with
    // all of its files before it writes anything.
    void RefuseSharedFiles(const std::vector<TNamedFile>& inputs, const std::vector<TNamedFile>& outputs) const;

    [[noreturn]] void UsageError(const std::string& message) const;
    [[noreturn]] void Fail(int code, const std::string& message) const;
    const std::string& Name() const { return Name_; }

private:
    QString HelpText() const;

    TToolOption Help_;
    TToolOption Version_;
    std::string Name_;
    std::string Usage_;
    std::string Epilogue_;
    QCommandLineParser Parser_;
};

// True when the two paths name one file: the same device and inode when both exist, else the
// same place once the links at their ends are followed (as a write would, see WriteTarget) and
// the paths made absolute and plain.
bool SameFile(const std::string& a, const std::string& b);

// Writes text to standard output, every byte and the final flush checked: a failure (a full
// disk, /dev/full, a closed descriptor) exits with 3 and the reason, as a failure to write -o does.
void WriteStandardOutputOrExit(const TToolCommandLine& tool, const std::string& text);

// Keeps Qt's own warnings (platform plugins, standard paths) off standard error.
void SilenceQtMessages();

// True when standard error is a terminal: progress is shown only then.
bool Interactive();
// One line on a terminal, "<what> [#####     ] <done> / <total>", done counting the steps
// finished: redrawn at most every 100 ms, but always at 0 and at the total; at the total it is
// drawn, then cleared, so that what follows starts on a clean line.
void ShowProgress(const char* what, int64_t done, int64_t total);
// Clears the progress line if one is shown; called before anything else is written.
void EndProgress();

// A load host for tools: no windows; progress on a terminal for large files; the message kept.
class TToolLoadHost : public TLoadHost {
public:
    std::string Message;

    void CreateProgress() override {}
    void SetProgressCaption(const std::string&) override {}
    void SetProgressMaximum(int32_t maximum) override { Maximum_ = maximum; }
    void SetProgressPosition(int32_t position) override;
    // The file is loaded: a large file's progress shows its total and is cleared.
    void Finish();
    void CloseProgress() override {}
    void ShowMessage(const std::string& text) override { Message = text; }
    void ClearGraph() override {}

private:
    static constexpr int32_t LargeLoad = 1000;  // clusterings from which a load shows progress
    int32_t Maximum_ = 0;
};

// Reads a ground-truth labels file for count points; a file that cannot be read or has a bad line
// exits with 2, naming the line.
TReference ReadTruthOrExit(const TToolCommandLine& tool, const std::string& path, int count);

// --truth LABELS and --reference-run N, what a tool compares the runs with or aligns them to. Each
// help text is lead, the option's own words, then the tail: "Align to" + " run N" + ", counted from 1.".
struct TReferenceHelp {
    const char* Lead = "";
    const char* TruthTail = "";
    const char* RunTail = "";
};
class TReferenceOptions {
public:
    explicit TReferenceOptions(const TReferenceHelp& help);

    // The tools list them in their own order.
    const TToolOption Truth;
    const TToolOption Run;

    // Either is given.
    bool Given(const TToolCommandLine& tool) const { return tool.IsSet(Truth) || tool.IsSet(Run); }
    // The truth file, empty when not given; a usage error when both are given or the name is empty.
    std::string TruthFile(const TToolCommandLine& tool) const;
    // The run, counted from 1, when given; a usage error for a number outside what a file holds.
    std::optional<TRun> ReferenceRun(const TToolCommandLine& tool) const;
};

// A run the file does not hold is a usage error.
void RefuseMissingRun(const TToolCommandLine& tool, TRun run, const TViewerState& state);

// Loads a clustering file as the viewer does; a file the viewer rejects gets the viewer's own
// message, then a line with the reason, and the tool exits with 2.
void LoadOrExit(const TToolCommandLine& tool, TViewerState& state, const std::string& path);

// How the tools that make clustering files from runs (tremalux-kmeans, tremalux-pack) place the
// points and order and number the runs: --fit | --no-fit, --align best|none, --sort sse.
struct TRunsOutput {
    bool Fit = true;
    bool Align = true;
    bool SortBySse = false;
};
class TRunsOutputOptions {
public:
    // alignNone says what --align none keeps.
    explicit TRunsOutputOptions(const char* alignNone);

    void AddTo(TToolCommandLine& tool) const;
    // The options as given; a usage error for a bad value or --fit with --no-fit.
    TRunsOutput Parse(const TToolCommandLine& tool) const;

private:
    TToolOption Sort_;
    TToolOption Fit_;
    TToolOption NoFit_;
    TToolOption Align_;
};

// The points as the written file's reader will draw them: each 32-bit float truncated toward zero,
// its low 16 bits kept; exits with 2 naming a point the viewer could not draw.
std::vector<TGraphPoint> DrawnPointsOrExit(const TToolCommandLine& tool, const std::vector<TPointF>& points);

// With the SSE of the drawn points (ClusteringSse, as the summary has it): aligns the rows to the
// best run (BestRun) when asked, orders them by SSE, best first and ties in their order, when
// asked, and writes the clustering file; exits with 3 when it cannot.
void WriteRunsOrExit(const TToolCommandLine& tool, const std::string& path, const std::vector<TPointF>& points,
                     std::vector<std::vector<uint8_t>>& rows, const TRunsOutput& output);
