// The web page as the program writes it: its gzip members, what it holds, and the viewer's
// Save as Web Page... (the page's behaviour in a browser is web/test/pagetest.mjs).

#include "binfixture.h"
#include "gzip.h"
#include "maingraph.h"
#include "runswindow.h"
#include "webpage.h"
#include "widgetdriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <zlib.h>

namespace {

// Inflates one gzip member with zlib, which checks its CRC-32 and length; empty on any fault.
std::optional<QByteArray> Gunzip(const QByteArray& member)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    QByteArray out;
    char buffer[1 << 16];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.constData()));
    stream.avail_in = static_cast<uInt>(member.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
    }
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole ? std::optional(out) : std::nullopt;
}

// The page's data element, parsed.
QJsonObject PageData(const QByteArray& html)
{
    const QRegularExpression element(
        QStringLiteral("<script type=\"application/json\" id=\"tremalux-data\">([^<]*)</script>"));
    const QRegularExpressionMatch match = element.match(QString::fromUtf8(html));
    return match.hasMatch() ? QJsonDocument::fromJson(match.captured(1).toUtf8()).object() : QJsonObject();
}

QByteArray Unpacked(const QJsonValue& value)
{
    return Gunzip(QByteArray::fromBase64(value.toString().toLatin1())).value_or(QByteArray("not gzip"));
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TWebPageTest : public QObject {
    Q_OBJECT

private slots:
    void gzipReadsBack_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << QByteArray("x");
        QTest::newRow("repeats") << QByteArray(300000, 'a');
        QByteArray noise(1 << 20, 0);
        QRandomGenerator random(7);
        for (char& byte : noise)
            byte = static_cast<char>(random.bounded(256));
        QTest::newRow("1 MB of noise") << noise;
    }
    void gzipReadsBack()
    {
        QFETCH(QByteArray, bytes);
        const QByteArray member = Gzip(bytes);
        QCOMPARE(static_cast<uint8_t>(member[0]), uint8_t{0x1f});
        QCOMPARE(static_cast<uint8_t>(member[1]), uint8_t{0x8b});
        const std::optional<QByteArray> back = Gunzip(member);
        QVERIFY(back);
        QCOMPARE(*back, bytes);
    }

    // Everything inline: the module, the script and the data; nothing the page would fetch.
    void pageHoldsItsFilesAndNothingOutside()
    {
        const TBinFixture fixture = GridFixture(6, 3, 2);
        TWebPage page;
        page.Files.push_back({"first.bin", fixture.Bytes(), "0\n1\n0\n1\n0\n1\n"});
        page.Files.push_back({"a <b> & c.bin", fixture.Bytes(), ""});
        page.Marks.Lines = false;
        page.Mistakes = true;
        page.Caption = true;
        page.Palette = TPaletteKind::Distinct;
        const QByteArray html = QByteArray::fromStdString(WebPageHtml(page));
        QVERIFY(!html.contains("@@"));
        QVERIFY(!html.contains("http:") && !html.contains("https:") && !html.contains(" src="));
        QVERIFY(html.contains("<title>Tremalux \u2013 first.bin</title>"));
        const QJsonObject data = PageData(html);
        const QJsonArray files = data["files"].toArray();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0]["name"].toString(), QStringLiteral("first.bin"));
        QCOMPARE(files[1]["name"].toString(), QStringLiteral("a <b> & c.bin"));
        const QByteArray bytes(reinterpret_cast<const char*>(fixture.Bytes().data()),
                               static_cast<qsizetype>(fixture.Bytes().size()));
        QCOMPARE(Unpacked(files[0]["bin"]), bytes);
        QCOMPARE(Unpacked(files[0]["truth"]), QByteArray("0\n1\n0\n1\n0\n1\n"));
        QCOMPARE(files[1]["truth"].toString(), QString());
        const QJsonObject marks = data["marks"].toObject();
        QCOMPARE(marks["lines"].toBool(), false);
        QCOMPARE(marks["points"].toBool(), true);
        QCOMPARE(marks["mistakes"].toBool(), true);
        QCOMPARE(marks["caption"].toBool(), true);
        QCOMPARE(marks["palette"].toString(), QStringLiteral("distinct"));
        // The module is a WebAssembly binary.
        const QRegularExpression module(QStringLiteral("id=\"tremalux-module\">([^<]*)</script>"));
        const QByteArray wasm = Unpacked(module.match(QString::fromLatin1(html)).captured(1));
        QCOMPARE(wasm.left(4), QByteArray("\0asm", 4));
    }

    void emptyPage()
    {
        const QJsonObject data = PageData(QByteArray::fromStdString(WebPageHtml({})));
        QVERIFY(data.contains("files"));
        QCOMPARE(data["files"].toArray().size(), 0);
    }

    void truthTextReadsAsTheLabels()
    {
        QCOMPARE(TruthText({0, 2, 1}, {}), std::string("0\n2\n1\n"));
        QCOMPARE(TruthText({0, 1, 0}, {-5, 300}), std::string("-5\n300\n-5\n"));
    }

    // The viewer's page: the open file, the current run and the switches as shown.
    void viewerSavesTheOpenFileAsShown()
    {
        TTempDir dir;
        const TBinFixture fixture = GridFixture(8, 4, 2);
        const std::string file = dir.Write("grid.bin", fixture.Bytes());
        TMainGraph window;
        QVERIFY(!window.SaveWebPageAction()->isEnabled());
        QVERIFY(!window.LoadBinFile(QString::fromStdString(file)));
        QVERIFY(window.SaveWebPageAction()->isEnabled());
        window.ShowRun(2);
        window.RunsWindow()->show();
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        Part<QCheckBox>(*window.RunsWindow(), "MatchColors")->setChecked(true);
        Part<QCheckBox>(window, "ShowLines")->setChecked(false);
        window.CaptionAction()->setChecked(true);
        window.SetPalette(TPaletteKind::Distinct);
        const QString out = QString::fromStdString((dir.Path() / "grid.html").string());
        WhenModal([out](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setText(out);
            QTest::keyClick(name, Qt::Key_Return);
        });
        window.SaveWebPageAction()->trigger();
        const QJsonObject data = PageData(ReadAll(out));
        const QJsonArray files = data["files"].toArray();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0]["name"].toString(), QStringLiteral("grid.bin"));
        QCOMPARE(Unpacked(files[0]["bin"]).size(), static_cast<qsizetype>(fixture.Bytes().size()));
        QCOMPARE(data["run"].toInt(), 2);
        const QJsonObject marks = data["marks"].toObject();
        QCOMPARE(marks["matched"].toBool(), true);
        QCOMPARE(marks["lines"].toBool(), false);
        QCOMPARE(marks["stability"].toBool(), false);
        QCOMPARE(marks["caption"].toBool(), true);
        QCOMPARE(marks["palette"].toString(), QStringLiteral("distinct"));
        window.SetPalette(TPaletteKind::Standard);
    }

    // A truth the viewer measures against goes on the page with its name, as the tool puts it there.
    void viewerSavesTheTruthWithItsName()
    {
        TTempDir dir;
        const std::string file = dir.Write("grid.bin", GridFixture(6, 3, 2).Bytes());
        const std::string truth = dir.Write(
            "labels.txt", std::vector<uint8_t>{'1', '\n', '2', '\n', '1', '\n', '2', '\n', '1', '\n', '2', '\n'});
        TMainGraph window;
        QVERIFY(!window.LoadBinFile(QString::fromStdString(file)));
        QCOMPARE(window.Session()->LoadTruth(truth, QStringLiteral("labels.txt")), std::string());
        const QString out = QString::fromStdString((dir.Path() / "grid.html").string());
        WhenModal([out](QWidget* modal) {
            auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(out);
            QTest::keyClick(name, Qt::Key_Return);
        });
        window.SaveWebPageAction()->trigger();
        const QJsonArray files = PageData(ReadAll(out))["files"].toArray();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0]["truthName"].toString(), QStringLiteral("labels.txt"));
        QCOMPARE(Unpacked(files[0]["truth"]), QByteArray("1\n2\n1\n2\n1\n2\n"));
    }

    // A page without the switches opens with the caption off and the standard colours.
    void switchesDefaultOff()
    {
        const TBinFixture fixture = GridFixture(6, 3, 2);
        TWebPage page;
        page.Files.push_back({"grid.bin", fixture.Bytes(), ""});
        const QJsonObject marks = PageData(QByteArray::fromStdString(WebPageHtml(page)))["marks"].toObject();
        QCOMPARE(marks["caption"].toBool(), false);
        QCOMPARE(marks["palette"].toString(), QStringLiteral("standard"));
    }
};

QTEST_MAIN(TWebPageTest)
#include "webpage_test.moc"
