#include "aboutbox.h"

#include "exceptiondisplay.h"
#include "ui_aboutbox.h"
#include "windowplacement.h"

namespace {

const QColor RuleColour(0x00, 0x33, 0x66);  // 0x663300 as 0x00BBGGRR
const QColor MakerBackground(0xC0, 0xC0, 0xC0);

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

TCopyr::TCopyr(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Ui_(std::make_unique<Ui::TCopyr>())
{
    InitArt();
    Ui_->setupUi(this);
    UseFormFont(this);
    setFixedSize(size());

    SetFontPixelSize(Ui_->CopyRghtLabel3, 13);
    SetColour(Ui_->CopyRghtLabel3, QPalette::WindowText, Qt::black);
    QFont maker = Ui_->CopyLabel->font();
    maker.setPixelSize(21);
    maker.setBold(true);
    Ui_->CopyLabel->setFont(maker);
    SetColour(Ui_->CopyLabel, QPalette::WindowText, RuleColour);
    SetColour(Ui_->CopyLabel, QPalette::Window, MakerBackground);
    SetFontPixelSize(Ui_->CopyRghtLabel4, 12);
    SetColour(Ui_->CopyRghtLabel4, QPalette::WindowText, Qt::black);
    SetColour(Ui_->Panel1, QPalette::Window, RuleColour);

    connect(Ui_->BitBtn1, &QPushButton::clicked, this, [this] { RunHandler([this] { BitBtn1Click(); }); });

    // Enter or Space dismisses the box, as OK does.
    Ui_->BitBtn1->setFocus();
    CentreOnScreen(this);
    show();
}

TCopyr::~TCopyr() = default;

void TCopyr::BitBtn1Click()
{
    setVisible(false);
    close();
}
