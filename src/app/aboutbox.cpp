/*
 * Builds the about box from its form, then restyles the fonts and colours of its labels and panel
 * and loads the banner at the screen's scale. The OK button hides and closes the window.
 */
#include "aboutbox.h"

#include "art.h"
#include "exceptiondisplay.h"
#include "ui_aboutbox.h"
#include "windowplacement.h"

namespace {

const QColor RuleColor(0x00, 0x33, 0x66);  // 0x663300 as 0x00BBGGRR
const QColor MakerBackground(0xC0, 0xC0, 0xC0);

void SetColor(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

}  // namespace

TCopyr::TCopyr(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Ui_(std::make_unique<Ui::TCopyr>())
{
    // The compiled pictures must be registered before ArtPixmap asks for the banner below.
    InitArt();
    Ui_->setupUi(this);
    UseFormFont(this);
    // The fixed size is taken after setupUi, so it is the form's laid-out size and the box cannot
    // be resized.
    setFixedSize(size());

    SetFontPixelSize(Ui_->CopyRghtLabel3, 13);
    SetColor(Ui_->CopyRghtLabel3, QPalette::WindowText, Qt::black);
    // The label font is copied and only its size and weight are changed, so it keeps the family
    // that UseFormFont set.
    QFont maker = Ui_->CopyLabel->font();
    maker.setPixelSize(21);
    maker.setBold(true);
    Ui_->CopyLabel->setFont(maker);
    SetColor(Ui_->CopyLabel, QPalette::WindowText, RuleColor);
    SetColor(Ui_->CopyLabel, QPalette::Window, MakerBackground);
    SetFontPixelSize(Ui_->CopyRghtLabel4, 12);
    SetColor(Ui_->CopyRghtLabel4, QPalette::WindowText, Qt::black);
    SetColor(Ui_->Panel1, QPalette::Window, RuleColor);
    Ui_->Image1->setPixmap(ArtPixmap(QStringLiteral("banner"), devicePixelRatioF()));

    connect(Ui_->BitBtn1, &QPushButton::clicked, this, [this] { RunHandler([this] { BitBtn1Click(); }); });

    // Enter or Space dismisses the box, as OK does.
    Ui_->BitBtn1->setFocus();
    CenterOnScreen(this);
    show();
}

TCopyr::~TCopyr() = default;

void TCopyr::BitBtn1Click()
{
    setVisible(false);
    close();
}
