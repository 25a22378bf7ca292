// XdgDesktopOpener: starting xdg-open on a file, folder or address, and reporting its failure.
#include "platform/process/XdgDesktopOpener.h"

#include "platform/process/WindowStyle.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <memory>
#include <utility>

namespace zym {

namespace {

// The last line the opener wrote to its error output: xdg-open ends with the line that says why
// (before it, lines of the programs it tried).
QString lastLine(const QString &errorFile)
{
    QFile file(errorFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->trimmed().isEmpty())
            return line->trimmed();
    }
    return QString();
}

} // namespace

XdgDesktopOpener::XdgDesktopOpener(QString openerProgram) : m_openerProgram(std::move(openerProgram)) {}

Status XdgDesktopOpener::open(const QString &target)
{
    if (target.trimmed().isEmpty())
        return makeError(QStringLiteral("Nothing to open: no file, folder or address was given."));

    // A relative name that starts with "-" would be read by the opener as one of its options.
    const QString argument = target.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + target : target;

    // The error output goes to a file, not a pipe: the program the opener starts inherits it and
    // may write to it after this program has ended.
    QTemporaryFile errors(QDir::tempPath() + QStringLiteral("/zym-open-XXXXXX.txt"));
    errors.setAutoRemove(false);
    if (!errors.open())
        return makeError(QStringLiteral("Cannot open \"%1\": no file for the opener's messages in %2: %3")
                             .arg(target, QDir::tempPath(), errors.errorString()));
    const QString errorFile = errors.fileName();
    errors.close();

    // Not owned by anything that ends with this program: a QProcess that is destroyed kills its
    // program, and the opener must run on (it deletes itself when it ends).
    auto *opener = new QProcess;
    opener->setProgram(m_openerProgram);
    opener->setArguments({argument});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kWindowStyleVariable), windowStyleName(WindowStyle::NormalFocus));
    opener->setProcessEnvironment(environment);
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    opener->setStandardErrorFile(errorFile);
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, errorFile, target, program = m_openerProgram](int exitCode, QProcess::ExitStatus status) {
                         const QString why = lastLine(errorFile);
                         QFile::remove(errorFile);
                         opener->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0)
                             return;
                         reportFailure(QStringLiteral("\"%1\" could not be opened: %2")
                                           .arg(target, why.isEmpty() ? QStringLiteral("%1 ended with exit code %2")
                                                                            .arg(program)
                                                                            .arg(exitCode)
                                                                      : why));
                     });
    opener->start();
    if (!opener->waitForStarted(-1)) {
        const QString reason = QStandardPaths::findExecutable(m_openerProgram).isEmpty() &&
                                       !QFile::exists(m_openerProgram)
                                   ? QStringLiteral("no such program")
                                   : opener->errorString();
        opener->disconnect();
        delete opener;
        QFile::remove(errorFile);
        return makeError(QStringLiteral("Cannot start \"%1\": %2").arg(m_openerProgram, reason));
    }
    return {};
}

} // namespace zym
