/*
 * Turns exceptions that escape into a modal critical box, and runs start-up through the same
 * handler wrapper.
 */
#include "exceptiondisplay.h"

#include <QMessageBox>

const QString ApplicationTitle = QStringLiteral("Illustration of Tremalux");

QString ExceptionText(const QString& message)
{
    // "failed" ends in 'd', which comes after '.', so it becomes "failed."; "failed!" and
    // "failed." stay as they are.
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

void ShowException(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, ExceptionText(message), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

int RunApplication(const std::function<void()>& startUpAndRun)
{
    RunHandler(startUpAndRun);
    return 0;
}
