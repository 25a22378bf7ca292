// QtUiServices: QMessageBox, QInputDialog and the status window behind the UI services.
#include "platform/ui/QtUiServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace zym {

Result<std::unique_ptr<QtUiServices>> QtUiServices::create(const StatusWindowLook &statusLook)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return makeError(QStringLiteral("Windows cannot be shown: the program has no QApplication."));
    return std::unique_ptr<QtUiServices>(new QtUiServices(statusLook));
}

QtUiServices::QtUiServices(const StatusWindowLook &statusLook) : m_statusLook(statusLook) {}

QtUiServices::~QtUiServices()
{
    delete m_status.data();
}

void QtUiServices::showBox(UiCallKind kind, const QString &text, const QString &title)
{
    const QMessageBox::Icon icon = kind == UiCallKind::Message       ? QMessageBox::NoIcon
                                   : kind == UiCallKind::Information ? QMessageBox::Information
                                                                     : QMessageBox::Warning;
    QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtUiServices::askConfirm(const QString &question, const QString &title)
{
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // No is the default, so an Enter pressed without reading never agrees to anything.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtUiServices::askInput(const QString &prompt, const QString &title,
                                              const QString &defaultText, InputEcho echo)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    // The prompt is shown as plain text, as the boxes' texts are.
    if (auto *label = dialog.findChild<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    dialog.setTextValue(defaultText);
    dialog.setTextEchoMode(echo == InputEcho::Masked ? QLineEdit::Password : QLineEdit::Normal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtUiServices::askFolder(const QString &title, const QString &startFolder)
{
    const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, startFolder);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

void QtUiServices::setStatusLine(const QString &text)
{
    if (!m_status) {
        m_status = new StatusWindow(m_statusLook);
        m_status->placeOnScreen();
    }
    m_status->setLine(text);
    if (!m_status->isVisible())
        m_status->show();
    // Paint the line now: the caller usually goes straight on with a long step and lets no events
    // run until it ends. Events that were waiting may run here too.
    QCoreApplication::processEvents();
}

void QtUiServices::closeStatusLine()
{
    // The window is made afresh by the next line, placed again and with no text left over.
    delete m_status.data();
}

void QtUiServices::soundBeep()
{
    QApplication::beep();
}

} // namespace zym
