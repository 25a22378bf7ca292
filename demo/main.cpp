// zym-demo-office: makes the demo office in a folder, unless one is there already.
#include "demo/OfficeBuilder.h"
#include "platform/process/LoginName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

// Takes one folder argument and either builds a demo office there or, where the marker file shows
// one was finished, adds only missing program settings. Exit code 2 means wrong usage, 1 a
// reported failure, 0 success.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: zym-demo-office FOLDER\n";
        return 2;
    }
    const QString root = QDir(args.at(1)).absolutePath();
    const QString marker = root + QStringLiteral("/.zym-demo-office");
    // Must come before the emptiness check: a finished office is not empty and would be refused
    // there.
    if (QFile::exists(marker)) {
        // An office made by an older build may lack the launcher's and the installer's settings.
        if (const zym::Status completed = zym::demo::OfficeBuilder(root).writeProgramSettings(); !completed) {
            err << completed.errorText() << "\n";
            return 1;
        }
        out << "Demo office already in place: " << root << " (left as it is)\n";
        return 0;
    }
    if (QDir(root).exists() && !QDir(root).isEmpty()) {
        err << root << " exists and is not a demo office; choose an empty or new folder\n";
        return 1;
    }

    // Read before anything is built, so a failed lookup leaves the folder untouched.
    const zym::Result<QString> login = zym::processLoginName();
    if (!login) {
        err << login.errorText() << "\n";
        return 1;
    }
    if (const zym::Status built = zym::demo::buildDemoOffice(root, login.value(), QDateTime::currentDateTime()); !built) {
        err << "The demo office could not be made: " << built.errorText() << "\n";
        return 1;
    }
    // The marker comes last, so a build that fails part way leaves none, and the next run refuses
    // that folder unless it is emptied.
    QFile mark(marker);
    if (!mark.open(QIODevice::WriteOnly)) {
        err << "Cannot write " << marker << "\n";
        return 1;
    }
    mark.write("Demo office made by zym-demo-office; its data is demonstration data.\n");
    out << "Demo office made in " << root << " for the user " << login.value() << "\n";
    return 0;
}
