/*
 * Builds the --html page: copies the marks, mistakes flag and picture choices into a TWebPage,
 * then for each clustering file refuses it if it names the output, loads it as the viewer would,
 * checks the truth against it, and stores its name, raw bytes and the truth text. WriteWebPage
 * then writes the page, and any failure goes through the tool's Fail.
 */
#include "renderhtml.h"

#include "webpage.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Reads the whole file as raw bytes, sending an unreadable path to Fail with ExitInput and the Qt
// error text.
std::vector<uint8_t> BytesOrExit(const TToolCommandLine& tool, const std::string& path)
{
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        tool.Fail(ExitInput, "cannot read " + path + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

}  // namespace

void WriteHtmlOrExit(const TToolCommandLine& tool, const THtmlOptions& options)
{
    TWebPage page;
    page.Marks = options.Marks;
    page.Mistakes = options.Mistakes;
    page.Caption = options.Choices.Caption;
    page.Palette = options.Choices.Palette;
    page.MatchColors = options.Choices.Match;
    page.ColorByStability = options.Choices.ColorByStability;
    // The truth file is read once, and its text is shared by every file's entry; it stays empty
    // without a read when no truth is given.
    const std::string truth = options.Truth.empty() ? std::string() : [&] {
        const std::vector<uint8_t> bytes = BytesOrExit(tool, options.Truth);
        return std::string(bytes.begin(), bytes.end());
    }();
    for (const std::string& path : options.Files) {
        tool.RefuseSameFile(options.Output, "--html", path, "the clustering file");
        TViewerState state;
        LoadOrExit(tool, state, path);
        // The result is discarded, so this call only checks the truth against this file's point
        // count.
        if (!options.Truth.empty())
            (void)ReadTruthOrExit(tool, options.Truth, state.NPoints);
        // Each entry stores bare file names rather than full paths.
        page.Files.push_back({QFileInfo(QFile::decodeName(path.c_str())).fileName().toStdString(),
                              BytesOrExit(tool, path), truth,
                              QFileInfo(QFile::decodeName(options.Truth.c_str())).fileName().toStdString()});
    }
    // An empty string means the page was written.
    const std::string error = WriteWebPage(page, options.Output);
    if (!error.empty())
        tool.Fail(ExitWrite, "cannot write " + options.Output + ": " + error);
}
