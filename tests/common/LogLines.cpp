// zym_test_loglines: a program that writes lines into a log through the programs' log writer, as a run does: "<log file> <text> <count>" writes "<text> 1" … "<text> <count>", one at a time.
#include "common/Log.h"
#include "common/LogWriter.h"

#include "platform/ui/SilentUiServices.h"

#include <QCoreApplication>
#include <QFileInfo>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4)
        return 2;
    zym::SilentUiServices ui;
    zym::UiServices::setCurrent(&ui);
    const QString logFile = arguments.at(1);
    zym::LogSettings settings;
    settings.enabled = [] { return true; };
    settings.logFile = [logFile] { return logFile; };
    settings.logFolder = [logFile] { return QFileInfo(logFile).absolutePath() + QLatin1Char('/'); };
    settings.logFileName = [logFile] { return QFileInfo(logFile).fileName(); };
    zym::LogWriter writer(settings);
    zym::LogWriter::setCurrent(&writer);
    for (int i = 1; i <= arguments.at(3).toInt(); ++i)
        LogIt(QStringLiteral("%1 %2").arg(arguments.at(2)).arg(i));
    zym::LogWriter::setCurrent(nullptr);
    zym::UiServices::setCurrent(nullptr);
    return 0;
}
