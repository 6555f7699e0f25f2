/*
 * Builds the self-contained page by filling placeholders in a built-in HTML template. Those parts
 * are the styles, the scripts joined in order, the WebAssembly module gzipped and base64-encoded,
 * and a compact JSON block of the files, switches and first run. WriteWebPage hands the finished
 * text to the atomic file writer and returns its result.
 */
#include "webpage.h"

#include "atomicfile.h"
#include "gzip.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The page's parts, built into the program (see web/).
constexpr const char* TemplatePath = ":/web/page.html";
constexpr const char* StylePath = ":/web/page.css";
constexpr std::array ScriptPaths{":/web/wasi.js", ":/web/module.js", ":/web/worker.js", ":/web/page.js"};
constexpr const char* ModulePath = ":/web/tremalux-page.wasm";

// A resource that is missing or cannot be opened reads as empty, so its placeholder is replaced by
// nothing instead of stopping the page.
QByteArray Resource(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Gzip, then base64 as Latin-1 text; base64 is plain ASCII, so it can sit inside both the HTML and
// the JSON unchanged.
QString Packed(const QByteArray& bytes)
{
    return QString::fromLatin1(Gzip(bytes).toBase64());
}

QByteArray DataJson(const TWebPage& page)
{
    QJsonArray files;
    for (const TWebPageFile& file : page.Files) {
        const QByteArray bytes(reinterpret_cast<const char*>(file.Bytes.data()),
                               static_cast<qsizetype>(file.Bytes.size()));
        // The truth is packed only when present; an empty truth becomes an empty string, not
        // packed zero bytes.
        files.append(
            QJsonObject{{"name", QString::fromStdString(file.Name)},
                        {"bin", Packed(bytes)},
                        {"truth", file.Truth.empty() ? QString() : Packed(QByteArray::fromStdString(file.Truth))},
                        {"truthName", QString::fromStdString(file.TruthName)}});
    }
    const QJsonObject marks{{"points", page.Marks.Points},
                            {"lines", page.Marks.Lines},
                            {"centers", page.Marks.Centers},
                            {"hull", page.Marks.Hull},
                            {"mistakes", page.Mistakes},
                            {"matched", page.MatchColors},
                            {"stability", page.ColorByStability},
                            {"caption", page.Caption},
                            {"palette", QString::fromLatin1(PaletteName(page.Palette))}};
    QByteArray json = QJsonDocument(QJsonObject{{"files", files}, {"marks", marks}, {"run", page.Current}})
                          .toJson(QJsonDocument::Compact);
    // Inside a script element: no "</script>" may appear, so no '<' at all.
    return json.replace('<', "\\u003c");
}

QByteArray Escaped(const std::string& text)
{
    return QByteArray::fromStdString(text).replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
}

}  // namespace

std::string TruthText(const std::vector<uint8_t>& labels, const std::vector<int64_t>& names)
{
    std::string text;
    // With no names each label is written as its own number, so labels {0, 2} give "0\n2\n"; with
    // names, label 2 writes names[2].
    for (const uint8_t label : labels)
        text += std::to_string(names.empty() ? int64_t{label} : names[label]) + '\n';
    return text;
}

std::string WebPageHtml(const TWebPage& page)
{
    // Registers the resources compiled in from web, so the template, scripts and module can be
    // read by their ":" paths.
    Q_INIT_RESOURCE(web);
    QByteArray script;
    for (const char* path : ScriptPaths)
        script += Resource(path) + '\n';
    const std::string title = page.Files.empty() ? "Tremalux" : "Tremalux \u2013 " + page.Files.front().Name;
    QByteArray html = Resource(TemplatePath);
    // Each placeholder is replaced by its part; the title is HTML-escaped here, while the data
    // JSON has already had every '<' escaped.
    html.replace("@@TITLE@@", Escaped(title))
        .replace("@@STYLE@@", Resource(StylePath))
        .replace("@@MODULE@@", Packed(Resource(ModulePath)).toLatin1())
        .replace("@@SCRIPT@@", script)
        .replace("@@DATA@@", DataJson(page));
    return html.toStdString();
}

std::string WriteWebPage(const TWebPage& page, const std::string& path)
{
    const std::string html = WebPageHtml(page);
    return WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(html.data()), html.size()});
}
