/*
 * The main window loads a clustering file into State_ through the free LoadBinFile, which calls
 * back into this window for its progress dialog, messages and clearing. It draws the current run
 * onto Canvas_, which the Graph widget shows. Stepping by hand, playing on a timer, saving and
 * copying pictures, animations and web pages all work on State_.Current and on the frame request
 * the session builds from the check boxes. The session is created before the runs window and all
 * the actions, and it carries the switches and the shown run between this window, the runs window
 * and the compare window.
 */
#include "maingraph.h"

#include "OpenProg.h"
#include "art.h"
#include "caption.h"
#include "captionband.h"
#include "comparewindow.h"
#include "exceptiondisplay.h"
#include "frame.h"
#include "graphimage.h"
#include "picture.h"
#include "runswindow.h"
#include "session.h"
#include "ui_maingraph.h"
#include "webpage.h"
#include "windowplacement.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <numeric>

namespace {

constexpr int LabelFontPixelSize = 19;
constexpr int GlyphSize = 40;  // the Open glyph: 40 x 40
const QSize ArrowGlyphSize(40, 30);
const QString BinFilter = QStringLiteral("Bin files(*.bin)");
const QString LastFolderKey = QStringLiteral("LastFolder");
// Wide enough for the dialog's Size and Date Modified columns to show whole.
const QSize OpenDialogSize(820, 480);
const QString PngFilter = QStringLiteral("PNG image (*.png)");
const QString SvgFilter = QStringLiteral("SVG drawing (*.svg)");
const QString GifFilter = QStringLiteral("GIF animation (*.gif)");
const QString HtmlFilter = QStringLiteral("Web page (*.html)");
const QString PlayText = QStringLiteral("Play");
const QString PauseText = QStringLiteral("Pause");
const QString PlaySpeedKey = QStringLiteral("PlaySpeed");
constexpr std::array<int, 3> PlaySpeeds{2, 5, 10};  // steps a second
constexpr int DefaultPlaySpeed = 5;
// The play interval is this divided by the steps a second: 5 steps a second gives 200 ms.
constexpr int MillisecondsPerSecond = 1000;
const QString PaletteKey = QStringLiteral("Palette");
const QString PictureScaleKey = QStringLiteral("PictureScale");
// The caption band over the foot of the field: its lines on white, a little see-through.
const QColor CaptionBandBackground(255, 255, 255, 230);
const QString CaptionMeasuring = QStringLiteral("measuring the runs...");

}  // namespace

TMainGraph::TMainGraph(QWidget* parent) : QWidget(parent), Ui_(std::make_unique<Ui::TMainGraph>())
{
    InitArt();
    Ui_->setupUi(this);
    UseFormFont(this);
    setWindowIcon(ApplicationIcon());

    // The viewport is painted white so that the area Graph leaves unpainted, before its first
    // ShowCanvas, shows white.
    QPalette white = Ui_->GraphBox->viewport()->palette();
    white.setColor(QPalette::Window, Qt::white);
    Ui_->GraphBox->viewport()->setPalette(white);
    Ui_->GraphBox->viewport()->setAutoFillBackground(true);
    // Canvas_ is a member, so the pointer Graph keeps stays valid as long as this window exists.
    Ui_->Graph->SetCanvas(&Canvas_);
    for (QLabel* label : {Ui_->Label1, Ui_->Label2, Ui_->Label3})
        SetFontPixelSize(label, LabelFontPixelSize);
    // The last label grows downwards when the platform's font needs more lines than designed.
    Ui_->Label2->resize(Ui_->Label2->width(),
                        std::max(Ui_->Label2->height(), Ui_->Label2->heightForWidth(Ui_->Label2->width())));
    QPalette red = Ui_->Label2->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Ui_->Label2->setPalette(red);

    Ui_->LeftBut->setIcon(ArtIcon(QStringLiteral("left")));
    Ui_->LeftBut->setIconSize(ArrowGlyphSize);
    Ui_->RightBut->setIcon(ArtIcon(QStringLiteral("right")));
    Ui_->RightBut->setIconSize(ArrowGlyphSize);
    // normal, disabled, pressed; the strip's fourth picture is never shown
    const TOpenGlyphs open = OpenGlyphs();
    Ui_->Open->setIcon(open.Normal);
    Ui_->Open->setIconSize(QSize(GlyphSize, GlyphSize));
    // The pressed and released icons are swapped by hand; the glyphs are captured by value, so
    // they outlive the constructor.
    connect(Ui_->Open, &QPushButton::pressed, this, [this, open] { Ui_->Open->setIcon(open.Pressed); });
    connect(Ui_->Open, &QPushButton::released, this, [this, open] { Ui_->Open->setIcon(open.Normal); });

    // Every handler runs inside RunHandler, so an exception ends up in a message box rather than
    // unwinding through Qt's signal dispatch.
    connect(Ui_->Open, &QPushButton::clicked, this, [this] { RunHandler([this] { OpenClick(); }); });
    connect(Ui_->LeftBut, &QPushButton::clicked, this,
            [this] { RunHandler([this] { StepByHand(&TMainGraph::LeftButClick); }); });
    connect(Ui_->RightBut, &QPushButton::clicked, this,
            [this] { RunHandler([this] { StepByHand(&TMainGraph::RightButClick); }); });
    // Any of the four mark boxes redraws the current run with the new marks.
    for (QCheckBox* box : {Ui_->ShowPoints, Ui_->ShowCenter, Ui_->ShowLines, Ui_->ShowHull})
        connect(box, &QCheckBox::toggled, this, [this] { RunHandler([this] { ShowPointsClick(); }); });

    // Keys beyond the buttons: the arrows step, Ctrl+O opens; each pauses playing first.
    const auto shortcut = [this](QKeySequence keys, void (TMainGraph::*handler)()) {
        auto* key = new QShortcut(keys, this);
        connect(key, &QShortcut::activated, this,
                [this, handler] { RunHandler([this, handler] { StepByHand(handler); }); });
    };
    shortcut(QKeySequence(Qt::Key_Left), &TMainGraph::LeftButClick);
    shortcut(QKeySequence(Qt::Key_Right), &TMainGraph::RightButClick);
    shortcut(QKeySequence::Open, &TMainGraph::OpenClick);
    // This comes after setupUi: AddTalkActions places the caption band inside GraphBox's viewport.
    AddActions();
    setAcceptDrops(true);
}

void TMainGraph::AddActions()
{
    Session_ = std::make_unique<TSession>();
    Runs_ = std::make_unique<TRunsWindow>(*Session_, this);
    // Playing is paused first, so the timer's next step does not move away from the run the user
    // chose.
    connect(Session_.get(), &TSession::RunChosen, this, [this](int32_t run) {
        RunHandler([this, run] {
            Pause();
            ShowRun(run);
        });
    });
    connect(Session_.get(), &TSession::DrawingChanged, this, [this] { RunHandler([this] { ShowPointsClick(); }); });
    // WindowShortcut plus addAction make each key work anywhere in this window, even when no menu
    // is open.
    const auto action = [this](const QString& text, QKeySequence keys, void (TMainGraph::*handler)()) {
        auto* item = new QAction(text, this);
        item->setShortcut(keys);
        item->setShortcutContext(Qt::WindowShortcut);
        connect(item, &QAction::triggered, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
        addAction(item);
        return item;
    };
    RunsAction_ = action(QStringLiteral("Runs..."), QKeySequence(Qt::CTRL | Qt::Key_R), &TMainGraph::RunsClick);
    SaveAction_ =
        action(QStringLiteral("Save Picture As..."), QKeySequence(Qt::CTRL | Qt::Key_S), &TMainGraph::SavePictureClick);
    CopyAction_ =
        action(QStringLiteral("Copy Picture"), QKeySequence(Qt::CTRL | Qt::Key_C), &TMainGraph::CopyPictureClick);
    SaveAnimationAction_ = action(QStringLiteral("Save Animation As..."), {}, &TMainGraph::SaveAnimationClick);
    SaveWebPageAction_ = action(QStringLiteral("Save as Web Page..."), {}, &TMainGraph::SaveWebPageClick);
    PlayAction_ = action(PlayText, QKeySequence(Qt::Key_Space), &TMainGraph::PlayClick);
    CompareAction_ = action(QStringLiteral("Compare Files..."), {}, &TMainGraph::CompareClick);
    // These stay disabled until LoadBinFile succeeds and enables them.
    for (QAction* item :
         {SaveAction_, CopyAction_, SaveAnimationAction_, SaveWebPageAction_, PlayAction_, CompareAction_})
        item->setEnabled(false);
    AddPlayActions();
    AddSwitches();
    AddTalkActions();
}

void TMainGraph::AddTalkActions()
{
    CaptionAction_ = new QAction(QStringLiteral("Caption"), this);
    CaptionAction_->setCheckable(true);
    CaptionAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    CaptionAction_->setShortcutContext(Qt::WindowShortcut);
    addAction(CaptionAction_);
    // The wish is stored on the session, and the band is shown or hidden at once.
    connect(CaptionAction_, &QAction::toggled, this, [this](bool on) {
        RunHandler([this, on] {
            Session_->SetCaptionWanted(on);
            ShowCaption();
        });
    });
    // Caption figures come from the session's summary, so the band is redrawn when new figures
    // arrive, replacing the measuring line.
    connect(Session_.get(), &TSession::FiguresChanged, this, [this] { RunHandler([this] { ShowCaption(); }); });

    // As a child of the viewport, not of Graph, the band is placed in viewport coordinates and
    // stays at the visible foot of the field however the drawing scrolls.
    CaptionBand_ = new QLabel(Ui_->GraphBox->viewport());
    CaptionBand_->setObjectName(QStringLiteral("CaptionBand"));
    CaptionBand_->setAutoFillBackground(true);
    QPalette band = CaptionBand_->palette();
    band.setColor(QPalette::Window, CaptionBandBackground);
    band.setColor(QPalette::WindowText, Qt::black);
    CaptionBand_->setPalette(band);
    SetFontPixelSize(CaptionBand_, CaptionFontPixelSize);
    CaptionBand_->setContentsMargins(CaptionMargin, CaptionMargin, CaptionMargin, CaptionMargin);
    CaptionBand_->hide();

    PaletteMenu_ = new QMenu(QStringLiteral("Palette"), this);
    Palettes_ = new QActionGroup(this);
    // An unknown or missing stored name gives no value, and the palette falls back to Standard.
    const std::optional<TPaletteKind> kept = PaletteNamed(QSettings().value(PaletteKey).toString().toStdString());
    // The group's actions are indexed by the enum's value, both below and in SetPalette and
    // SaveWebPageClick, so this list must keep the kinds in their enum order.
    for (const auto& [kind, text] : {std::pair{TPaletteKind::Standard, QStringLiteral("Standard Colors")},
                                     std::pair{TPaletteKind::Distinct, QStringLiteral("Distinct Colors")}}) {
        QAction* item = PaletteMenu_->addAction(text);
        item->setCheckable(true);
        Palettes_->addAction(item);
        connect(item, &QAction::triggered, this,
                [this, kind = kind] { RunHandler([this, kind] { SetPalette(kind); }); });
    }
    const TPaletteKind palette = kept.value_or(TPaletteKind::Standard);
    Palettes_->actions()[static_cast<int>(palette)]->setChecked(true);
    State_.Colors = PaletteOf(palette);

    ScaleMenu_ = new QMenu(QStringLiteral("Picture Scale"), this);
    Scales_ = new QActionGroup(this);
    // A stored scale outside MinPictureScale to MaxPictureScale falls back to checking the 1 x
    // item.
    const int keptScale = QSettings().value(PictureScaleKey, MinPictureScale).toInt();
    for (int scale = MinPictureScale; scale <= MaxPictureScale; ++scale) {
        QAction* item = ScaleMenu_->addAction(QStringLiteral("%1 x").arg(scale));
        item->setCheckable(true);
        item->setData(scale);
        item->setChecked(scale == (keptScale >= MinPictureScale && keptScale <= MaxPictureScale ? keptScale : 1));
        Scales_->addAction(item);
        // This only stores the choice; PictureScale reads the checked item whenever a picture is
        // made.
        connect(item, &QAction::triggered, this, [scale] { QSettings().setValue(PictureScaleKey, scale); });
    }
}

// The item is checked here as well, so calls that do not come from the menu keep the menu in step
// with the palette. The picture is redrawn only when a file is loaded.
void TMainGraph::SetPalette(TPaletteKind kind)
{
    Palettes_->actions()[static_cast<int>(kind)]->setChecked(true);
    QSettings().setValue(PaletteKey, QString::fromLatin1(PaletteName(kind)));
    State_.Colors = PaletteOf(kind);
    if (State_.Loaded())
        static_cast<void>(ShowClustering(State_.Current));
}

// The exclusive group keeps exactly one scale item checked from the constructor on, so
// checkedAction is not null.
int TMainGraph::PictureScale() const
{
    return Scales_->checkedAction()->data().toInt();
}

// Empty means no caption: the switch is off, nothing is loaded, or the index lies outside 0 to
// NClusterings - 1. ShowCaption then hides the band, and saved pictures get none.
std::vector<std::string> TMainGraph::CaptionFor(int32_t index) const
{
    if (!CaptionAction_ || !CaptionAction_->isChecked() || !State_.Loaded() || index < 0 ||
        index >= State_.NClusterings)
        return {};
    if (const TSummary* summary = Session_->Summary())
        return CaptionLines(*summary, TRun::AtIndex(index));
    // Until the session has its summary, index 2 of 10 runs reads "run 3 / 10" followed by the
    // measuring line.
    return {QStringLiteral("run %1 / %2").arg(index + 1).arg(State_.NClusterings).toStdString(),
            CaptionMeasuring.toStdString()};
}

// The band lies over the foot of the field as the scroll box shows it, only while the switch is on.
void TMainGraph::ShowCaption()
{
    if (!CaptionBand_)
        return;
    const std::vector<std::string> lines = CaptionFor(State_.Current);
    if (lines.empty()) {
        CaptionBand_->hide();
        return;
    }
    QString text;
    for (const std::string& line : lines)
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromStdString(line);
    CaptionBand_->setText(text);
    const QWidget* viewport = Ui_->GraphBox->viewport();
    // The band's height is capped at the viewport's height, and the band is pinned to the
    // viewport's bottom edge at full width.
    const int height = std::min(CaptionBandHeight(lines.size()), viewport->height());
    CaptionBand_->setGeometry(0, viewport->height() - height, viewport->width(), height);
    CaptionBand_->show();
    // raise keeps the band above Graph, which shares its parent viewport.
    CaptionBand_->raise();
}

// The session's switches, shared with the runs window. Turned on here, marking the mistakes and
// colouring by stability show the runs window, where the measures are taken, the colour bar is
// and what is marked is said.
void TMainGraph::AddSwitches()
{
    // These actions belong to the session; adding them here makes their shortcuts work in this
    // window too.
    MatchColorsAction_ = Session_->MatchColorsAction();
    StabilityAction_ = Session_->StabilityAction();
    MistakesAction_ = Session_->MistakesAction();
    for (QAction* item : {MatchColorsAction_, StabilityAction_, MistakesAction_}) {
        addAction(item);
        connect(item, &QAction::triggered, this, [this](bool on) {
            RunHandler([this, on] {
                // Only turning a switch on opens the runs window. The visibility check is needed
                // because RunsClick toggles, and would hide a runs window that is already open.
                if (on && !Runs_->isVisible())
                    RunsClick();
            });
        });
    }
}

void TMainGraph::AddPlayActions()
{
    PlayTimer_ = new QTimer(this);
    PlayTimer_->setObjectName(QStringLiteral("PlayTimer"));
    connect(PlayTimer_, &QTimer::timeout, this, [this] { RunHandler([this] { PlayStep(); }); });
    SpeedMenu_ = new QMenu(QStringLiteral("Speed"), this);
    Speeds_ = new QActionGroup(this);
    const int kept = QSettings().value(PlaySpeedKey, DefaultPlaySpeed).toInt();
    // A stored speed that is not one of 2, 5 or 10 checks the default of 5.
    const bool known = std::ranges::find(PlaySpeeds, kept) != PlaySpeeds.end();
    for (const int speed : PlaySpeeds) {
        QAction* item = SpeedMenu_->addAction(QStringLiteral("%1 steps a second").arg(speed));
        item->setCheckable(true);
        item->setData(speed);
        item->setChecked(speed == (known ? kept : DefaultPlaySpeed));
        Speeds_->addAction(item);
        connect(item, &QAction::triggered, this, [this, speed] { RunHandler([this, speed] { SetPlaySpeed(speed); }); });
    }
}

// Right click on the drawing, or the menu key anywhere in the window.
void TMainGraph::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click outside GraphBox gets no menu; the menu key works anywhere and opens the menu
    // at GraphBox's centre.
    const bool onDrawing = Ui_->GraphBox->geometry().contains(event->pos());
    if (event->reason() == QContextMenuEvent::Mouse && !onDrawing)
        return;
    QMenu menu(this);
    // Disabled actions still appear in the menu, greyed out, before a file is loaded.
    menu.addActions({RunsAction_, CompareAction_, SaveAction_, SaveAnimationAction_, SaveWebPageAction_, CopyAction_,
                     StabilityAction_, MistakesAction_});
    menu.addSeparator();
    menu.addAction(PlayAction_);
    menu.addMenu(SpeedMenu_);
    menu.addSeparator();
    menu.addAction(CaptionAction_);
    menu.addMenu(PaletteMenu_);
    menu.addMenu(ScaleMenu_);
    menu.exec(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                          : Ui_->GraphBox->mapToGlobal(Ui_->GraphBox->rect().center()));
}

void TMainGraph::RunsClick()
{
    // The same action both opens and closes the runs window.
    if (Runs_->isVisible()) {
        Runs_->hide();
        return;
    }
    Runs_->show();
    Runs_->raise();
    Runs_->activateWindow();
}

void TMainGraph::CompareClick()
{
    if (!State_.Loaded())
        return;
    // The compare window is created on first use and kept. SetOpenFile is called on every use, so
    // the list follows the file this window has open.
    if (!Compare_) {
        Compare_ = std::make_unique<TCompareWindow>(this, *Session_);
        connect(Compare_.get(), &TCompareWindow::FileChosen, this,
                [this](const QString& path) { RunHandler([this, path] { OpenFile(path); }); });
    }
    Compare_->SetOpenFile(FileName_, State_);
    Compare_->show();
    Compare_->raise();
    Compare_->activateWindow();
}

void TMainGraph::ShowCurrent()
{
    // Nothing loaded: nothing to draw, and the field stays as it is.
    static_cast<void>(ShowClustering(State_.Current));
}

void TMainGraph::ShowRun(int32_t run)
{
    // No range check is made here; DrawFrame decides whether the index can be drawn.
    State_.Current = run;
    ShowCurrent();
}

TFrameRequest TMainGraph::FrameRequest() const
{
    return Session_->FrameRequest(Marks());
}

void TMainGraph::SavePictureClick()
{
    if (!State_.Loaded())
        return;
    QFileDialog dialog(this, QStringLiteral("Save Picture As"));
    dialog.setNameFilters({PngFilter, SvgFilter});
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // The default suffix follows the chosen filter, so a bare name gets .svg when SVG is chosen.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter == SvgFilter ? QStringLiteral("svg") : QStringLiteral("png"));
    });
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString path = dialog.selectedFiles().value(0);
    // The name's extension decides the format first; the filter decides only when the name gives
    // none.
    QByteArray format = PictureFormatOf(QFile::encodeName(path).toStdString());
    if (format.isEmpty())
        format = dialog.selectedNameFilter() == SvgFilter ? SvgFormat : QByteArrayLiteral("png");
    const std::vector<std::string> caption = CaptionFor(State_.Current);
    const std::string error =
        WritePicture(State_, State_.Current, FrameRequest(), QFile::encodeName(path).toStdString(), format,
                     {.Caption = caption, .Scale = format == SvgFormat ? 1 : PictureScale()});
    if (!error.empty())
        ShowMessage("Cannot write " + QFile::encodeName(path).toStdString() + ": " + error);
}

void TMainGraph::SaveWebPageClick()
{
    // The page embeds the file's own bytes, so a loaded file with a known name is needed.
    if (!State_.Loaded() || FileName_.isEmpty())
        return;
    Pause();
    QFile source(FileName_);
    // The file is read before the save dialog opens, so an unreadable source is reported without
    // asking for a path.
    if (!source.open(QIODevice::ReadOnly)) {
        ShowMessage("Cannot read " + QFile::encodeName(FileName_).toStdString() + ": " +
                    source.errorString().toStdString());
        return;
    }
    const QByteArray bytes = source.readAll();
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save as Web Page"),
                                                      QFileInfo(FileName_).completeBaseName() + QStringLiteral(".html"),
                                                      HtmlFilter, nullptr, QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return;
    TWebPage page;
    const TReference* truth = Session_->Truth();
    // Truth text and name are embedded only when the session has a truth; otherwise both fields
    // are empty.
    page.Files.push_back({QFileInfo(FileName_).fileName().toStdString(),
                          {bytes.begin(), bytes.end()},
                          truth ? TruthText(truth->Labels, truth->Names) : std::string(),
                          truth ? Session_->TruthName().toStdString() : std::string()});
    page.Marks = Marks();
    page.Mistakes = MistakesAction_->isChecked();
    // Matching colours follows whether the session has a reference to match against, not only the
    // switch.
    page.MatchColors = Session_->MatchingReference() != nullptr;
    page.ColorByStability = StabilityAction_->isChecked();
    page.Caption = CaptionAction_->isChecked();
    // The checked item's index is compared with Distinct's enum value, which relies on the menu's
    // enum order.
    page.Palette = Palettes_->actions().indexOf(Palettes_->checkedAction()) == static_cast<int>(TPaletteKind::Distinct)
                       ? TPaletteKind::Distinct
                       : TPaletteKind::Standard;
    page.Current = State_.Current;
    const std::string error = WriteWebPage(page, QFile::encodeName(path).toStdString());
    if (!error.empty())
        ShowMessage("Cannot write " + QFile::encodeName(path).toStdString() + ": " + error);
}

void TMainGraph::SaveAnimationClick()
{
    // At least one clustering is needed for a frame.
    if (!State_.Loaded() || State_.NClusterings == 0)
        return;
    Pause();
    QFileDialog dialog(this, QStringLiteral("Save Animation As"));
    dialog.setNameFilter(GifFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QStringLiteral("gif"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::string path = QFile::encodeName(dialog.selectedFiles().value(0)).toStdString();
    // The progress maximum is the number of frames, so the dialog fills as each run is drawn.
    const std::vector<int32_t> runs = RunSequence(AnimateSelectedRuns());
    QProgressDialog progress(QStringLiteral("Drawing the clusterings..."), QStringLiteral("Cancel"), 0,
                             static_cast<int>(runs.size()), this);
    progress.setWindowTitle(QStringLiteral("Save Animation As"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    // Copies: measures that come in while the frames are drawn replace the session's.
    const TFrameRequest request = FrameRequest();
    const std::vector<uint8_t> matchTo(request.MatchTo.begin(), request.MatchTo.end());
    const std::vector<TColor> pointColors(request.PointColors.begin(), request.PointColors.end());
    std::optional<TMistakeReference> mistakesAgainst;
    if (request.MistakesAgainst)
        mistakesAgainst = *request.MistakesAgainst;
    TAnimation animation;
    animation.Frame = {.Marks = request.Marks,
                       .MatchTo = matchTo,
                       .PointColors = pointColors,
                       .MistakesAgainst = mistakesAgainst ? &*mistakesAgainst : nullptr};
    // With 5 steps a second each frame lasts 200 ms, the same pace as playing.
    animation.DelayMs = MillisecondsPerSecond / PlaySpeed();
    animation.Scale = PictureScale();
    if (CaptionAction_->isChecked()) {
        // A copy, as the rest: the figures of the runs as they are now.
        std::vector<std::vector<std::string>> captions(static_cast<std::size_t>(State_.NClusterings));
        for (const int32_t run : runs)
            captions[static_cast<std::size_t>(run)] = CaptionFor(run);
        animation.CaptionFor = [captions](int32_t index) { return captions[static_cast<std::size_t>(index)]; };
    }
    const std::string error = WriteAnimation(State_, runs, animation, path, [&progress](int32_t done, int32_t) {
        progress.setValue(done);
        // Returning false when Cancel is pressed tells WriteAnimation to stop.
        return !progress.wasCanceled();
    });
    // reset closes the progress dialog before any error box appears.
    progress.reset();
    if (!error.empty())
        ShowMessage("Cannot write " + path + ": " + error);
}

bool TMainGraph::Playing() const
{
    return PlayTimer_->isActive();
}

int TMainGraph::PlaySpeed() const
{
    return Speeds_->checkedAction()->data().toInt();
}

void TMainGraph::SetPlaySpeed(int stepsPerSecond)
{
    // When no item matches, the previous speed stays checked, and that speed is stored and used.
    for (QAction* item : Speeds_->actions())
        if (item->data().toInt() == stepsPerSecond)
            item->setChecked(true);
    QSettings().setValue(PlaySpeedKey, PlaySpeed());
    // setInterval also changes a running timer: 10 steps a second gives 100 ms.
    PlayTimer_->setInterval(MillisecondsPerSecond / PlaySpeed());
}

void TMainGraph::PlayClick()
{
    // The same action plays and pauses.
    if (Playing()) {
        Pause();
        return;
    }
    if (!State_.Loaded() || State_.NClusterings < 2)
        return;
    PlayRuns_ = RunSequence(true);
    // Playing needs at least two runs in the sequence; RunSequence falls back to all runs when
    // fewer than two rows are selected.
    if (PlayRuns_.size() < 2)
        return;
    const auto at = std::ranges::find(PlayRuns_, State_.Current);
    // When the current run is not in the sequence, or is its last, play starts again from the
    // first; otherwise it goes on from the current run. The first step comes one interval later.
    if (at == PlayRuns_.end() || at + 1 == PlayRuns_.end())
        ShowRun(PlayRuns_.front());  // from the first again
    PlayTimer_->start(MillisecondsPerSecond / PlaySpeed());
    PlayAction_->setText(PauseText);
}

void TMainGraph::Pause()
{
    PlayTimer_->stop();
    PlayAction_->setText(PlayText);
}

// One step of playing, to the next of the runs it plays; it stops on the last.
void TMainGraph::PlayStep()
{
    const auto at = std::ranges::find(PlayRuns_, State_.Current);
    // With the sequence {4, 1, 7} and run 1 shown, this shows 7; the check below then finds 7 last
    // and pauses.
    if (State_.Loaded() && at != PlayRuns_.end() && at + 1 != PlayRuns_.end())
        ShowRun(*(at + 1));
    const auto now = std::ranges::find(PlayRuns_, State_.Current);
    // Play also stops when nothing is loaded or the current run has left the sequence, so the
    // timer never fires with nowhere to go.
    if (!State_.Loaded() || now == PlayRuns_.end() || now + 1 == PlayRuns_.end())
        Pause();
}

std::vector<int32_t> TMainGraph::RunSequence(bool selectedOnly) const
{
    std::vector<int32_t> runs;
    // Selected rows are used only when at least two are selected; otherwise all the table's rows
    // are used, in the table's order.
    if (selectedOnly)
        runs = Runs_->TableRuns(true);
    if (runs.size() < 2)
        runs = Runs_->TableRuns(false);
    // An empty table, or one with more rows than runs, falls back to 0 to NClusterings - 1: three
    // runs give {0, 1, 2}; a negative count gives none.
    if (runs.empty() || runs.size() > static_cast<std::size_t>(State_.NClusterings)) {
        runs.resize(static_cast<std::size_t>(std::max(State_.NClusterings, 0)));
        std::iota(runs.begin(), runs.end(), 0);
    }
    return runs;
}

// With several of the runs window's rows selected: all runs, or only those?
bool TMainGraph::AnimateSelectedRuns()
{
    const std::size_t selected = Runs_->TableRuns(true).size();
    // With fewer than two rows selected, all runs are animated without asking.
    if (selected < 2)
        return false;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Save Animation As"),
                    QStringLiteral("Animate all the runs, or the %1 selected, in the table's order?").arg(selected),
                    QMessageBox::NoButton, this);
    QPushButton* all = box.addButton(QStringLiteral("All Runs"), QMessageBox::AcceptRole);
    QPushButton* chosen = box.addButton(QStringLiteral("Selected Runs"), QMessageBox::AcceptRole);
    box.setDefaultButton(chosen);
    box.exec();
    // Any answer but All Runs animates the selected rows, matching the default button.
    return box.clickedButton() != all;
}

void TMainGraph::StepByHand(void (TMainGraph::*handler)())
{
    // Pausing first keeps the timer from stepping on from the run just chosen by hand.
    Pause();
    (this->*handler)();
}

// What Save Picture As writes as PNG, the colour bar included.
void TMainGraph::CopyPictureClick()
{
    if (!State_.Loaded())
        return;
    const int scale = PictureScale();
    // The frame keeps the colour bar that ShowClustering turns off for the screen. It is enlarged
    // in blocks of the picture scale, with the caption drawn at the same scale.
    QGuiApplication::clipboard()->setImage(
        WithCaption(Blocks(FrameImage(DrawFrameBitmap(State_, State_.Current, FrameRequest())), scale),
                    CaptionFor(State_.Current), scale));
}

TMainGraph::~TMainGraph() = default;

TGraphImage* TMainGraph::Graph() const
{
    return Ui_->Graph;
}

TMarks TMainGraph::Marks() const
{
    return {.Lines = Ui_->ShowLines->isChecked(),
            .Points = Ui_->ShowPoints->isChecked(),
            .Centers = Ui_->ShowCenter->isChecked(),
            .Hull = Ui_->ShowHull->isChecked()};
}

std::optional<QString> TMainGraph::ChooseFile()
{
    QFileDialog dialog(this);
    dialog.setNameFilter(BinFilter);
    // AnyFile also lets a typed name through that does not exist; loading it is what reports the
    // failure.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    const QString lastFolder = QSettings().value(LastFolderKey).toString();
    // The last folder is used only while it still exists as a folder.
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
        dialog.setDirectory(lastFolder);
    dialog.resize(OpenDialogSize);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // value(0) gives an empty name if nothing was selected; cancelling gives no value at all.
    return dialog.selectedFiles().value(0);
    // The dialog and its completion list go here, before anything is loaded.
}

void TMainGraph::OpenClick()
{
    Pause();
    const std::optional<QString> chosen = ChooseFile();
    if (chosen)
        OpenFile(*chosen);
}

void TMainGraph::OpenFile(const QString& fileName)
{
    Pause();
    // Each newly opened file starts at its first run.
    State_.Current = 0;
    for (QLabel* label : {Ui_->Label1, Ui_->Label2, Ui_->Label3})
        label->hide();
    // The folder is remembered even when the file then fails to load.
    QSettings().setValue(LastFolderKey, QFileInfo(fileName).absolutePath());
    // LoadBinFile returns true on failure, so the first run is drawn only when the load succeeded.
    if (!LoadBinFile(fileName))
        ShowCurrent();
}

namespace {

// The first local file among what is dragged, or an empty text.
QString DroppedFile(const QMimeData* data)
{
    // Only the first local file counts; links that are not local files are passed over.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

}  // namespace

void TMainGraph::dragEnterEvent(QDragEnterEvent* event)
{
    // The drag is refused unless it carries a local file, so the cursor shows a drop is not
    // possible.
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainGraph::dropEvent(QDropEvent* event)
{
    const QString file = DroppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    // A drop comes from Qt's event dispatch, so the open runs inside RunHandler.
    RunHandler([this, file] { OpenFile(file); });
}

void TMainGraph::LeftButClick()
{
    State_.StepBack();
    ShowCurrent();
}

void TMainGraph::RightButClick()
{
    State_.StepForward();
    ShowCurrent();
}

void TMainGraph::ShowPointsClick()
{
    ShowCurrent();
}

bool TMainGraph::LoadBinFile(const QString& fileName)
{
    // The session is told a load is starting before State_ is replaced; afterwards it is either
    // given the new file or cleared.
    Session_->LoadStarting();
    // The window itself is passed in as the host: the load calls back into CreateProgress,
    // SetProgress*, ShowMessage and ClearGraph.
    const bool failed = ::LoadBinFile(State_, *this, QFile::encodeName(fileName).toStdString());
    // The name is cleared on failure, so Save as Web Page cannot embed a file that did not load.
    FileName_ = failed ? QString() : fileName;
    if (failed)
        Session_->ClearFile();
    else
        Session_->SetFile(State_, fileName);
    SaveWebPageAction_->setEnabled(!failed);
    SaveAction_->setEnabled(!failed);
    CopyAction_->setEnabled(!failed);
    // An animation needs at least one clustering, and playing needs at least two.
    SaveAnimationAction_->setEnabled(!failed && State_.NClusterings > 0);
    PlayAction_->setEnabled(!failed && State_.NClusterings > 1);
    CompareAction_->setEnabled(!failed);
    return failed;
}

// Like LoadBinFile, this returns true when nothing was drawn, which is the case when nothing is
// loaded.
bool TMainGraph::ShowClustering(int32_t index)
{
    TFrameRequest request = FrameRequest();
    // Only the screen drawing drops the bar; saved and copied pictures keep it through
    // FrameRequest.
    request.ColorBar = false;  // the runs window shows the bar beside the drawing
    const TFrame frame = DrawFrame(State_, index, request, Canvas_);
    if (!frame.Drawn)
        return true;
    setWindowTitle(QString::fromStdString(frame.Caption));
    Ui_->Graph->ShowCanvas();
    // The session learns the shown run and its mistakes, if any, so the runs window can follow
    // this drawing.
    Session_->SetShownRun(TRun::AtIndex(index), frame.Mistakes ? &*frame.Mistakes : nullptr);
    ShowCaption();
    return false;
}

void TMainGraph::CreateProgress()
{
    // A new dialog replaces any earlier one, and the signal lets listeners attach to it.
    OpenProgress_ = std::make_unique<TOpenProgress>(this);
    emit ProgressCreated(OpenProgress_.get());
}

void TMainGraph::SetProgressCaption(const std::string& caption)
{
    // The three setters dereference OpenProgress_ without a check, so they are only used between
    // CreateProgress and CloseProgress.
    OpenProgress_->setWindowTitle(QFile::decodeName(QByteArray::fromStdString(caption)));
}

void TMainGraph::SetProgressMaximum(int32_t maximum)
{
    OpenProgress_->SetMaximum(maximum);
}

void TMainGraph::SetProgressPosition(int32_t position)
{
    OpenProgress_->SetPosition(position);
}

void TMainGraph::CloseProgress()
{
    // Closing when no dialog exists does nothing, so the call can be repeated.
    if (!OpenProgress_)
        return;
    OpenProgress_->close();
    OpenProgress_.reset();
}

void TMainGraph::ShowMessage(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, QString::fromStdString(text), QMessageBox::Ok, this);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void TMainGraph::ClearGraph()
{
    ::ClearGraph(Canvas_);
    // From now on Graph paints the cleared canvas instead of letting the white through.
    Ui_->Graph->ShowCanvas();
}

void TMainGraph::FormClose()
{
    State_.ReleaseClusterings();
}

void TMainGraph::closeEvent(QCloseEvent* event)
{
    // The window always closes, even when releasing the clusterings throws; RunHandler shows the
    // error.
    RunHandler([this] { FormClose(); });
    event->accept();
}

// GraphBox is anchored on all four sides.
void TMainGraph::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect box = Ui_->GraphBox->geometry();
    // GraphBox keeps its top-left corner and stretches to the window's right and bottom edges; the
    // caption band is then placed again at the new foot.
    Ui_->GraphBox->setGeometry(box.left(), box.top(), width() - box.left(), height() - box.top());
    ShowCaption();
}

void TMainGraph::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window is centred only on its first show, so later shows keep the position the user gave
    // it.
    if (!Placed_) {
        Placed_ = true;
        CenterOnScreen(this);
    }
}
