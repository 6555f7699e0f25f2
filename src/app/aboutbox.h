#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TCopyr;
}

// The about box: shown over the main window from start-up until OK; only ever hidden.
class TCopyr : public QWidget {
    Q_OBJECT

public:
    // Shows itself at once, centered on the screen and above the main window.
    explicit TCopyr(QWidget* mainWindow);
    ~TCopyr() override;

    void BitBtn1Click();

private:
    std::unique_ptr<Ui::TCopyr> Ui_;
};
