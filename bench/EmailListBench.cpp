// E-mail list benchmark: loading 10,000 e-mails of one mailbox into the filing screen's list, stage by stage.
//
//     bench_emaillist [count]
//
// Builds an office in a temporary folder whose mailbox holds count Not Allocated e-mails (10,000
// unless given), then times, five times each: the load of the work list from the e-mail database
// (the slow stage, run only when the list must be reloaded), the fill of the list from the work
// list (the stage every status, direction and sort change runs), and the first paint of a list
// view showing it. The fill's goal is under 100 ms. Runs offscreen unless a display is set.
#include "filer/lists/FilerEmailList.h"
#include "filer/lists/FilerList.h"
#include "filer/lists/ListForm.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FilerDatabaseSource.h"
#include "filer/core/FilerServices.h"
#include "filer/core/Globals.h"

#include "common/FileHelpers.h"
#include "demo/OfficeBuilder.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/process/LoginName.h"
#include "platform/ui/ScriptedUiServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

class BenchForm : public zym::ListForm {
public:
    zym::FilerList &listView1() override { return list; }
    QString ageDaysText() const override { return QStringLiteral("5"); }
    void setAgeDaysText(const QString &) override {}
    QString searchText() const override { return {}; }
    void setRecordCount(qint64 count) override { rows = count; }

    zym::FilerList list;
    qint64 rows = 0;
};

bool fail(const QString &what)
{
    std::fprintf(stderr, "bench_emaillist: %s\n", qPrintable(what));
    return false;
}

// count Not Allocated e-mails in the mailbox, a fortnight's dates, half of them sent.
bool fillMailbox(const QString &emailFile, qint64 mailbox, int count)
{
    zym::Result<zym::Database> db = zym::Database::open(emailFile);
    if (!db)
        return fail(db.errorText());
    zym::Transaction txn(db.value());
    for (int i = 0; i < count; ++i) {
        const QDateTime sent = QDateTime::currentDateTime().addSecs(-static_cast<qint64>(i) * 121);
        zym::Result<qint64> added = db.value().execute(
            QStringLiteral("INSERT INTO Email (MailboxID, InOutID, InboundYN, FiledStatusID, EmailSentDateTime, CreatedTS, "
                           "ContactName, EmailSubject, BodyText, ContactEmailAddress, OutlookMsgUniqueID) "
                           "VALUES (?, ?, ?, 3, ?, ?, ?, ?, ?, ?, ?)"),
            {mailbox, i % 2 + 1, i % 2 == 0, sent, sent, QStringLiteral("Contact %1").arg(i % 300),
             QStringLiteral("Subject line of e-mail number %1 about the works").arg(i),
             QStringLiteral("Body of e-mail %1. ").repeated(20).arg(i),
             QStringLiteral("contact%1@example.test").arg(i % 300), QStringLiteral("msg-%1").arg(i)});
        if (!added)
            return fail(added.errorText());
    }
    if (zym::Status committed = txn.commit(); !committed)
        return fail(committed.errorText());
    return true;
}

// Runs the step five times and prints the fastest and the median run in milliseconds.
void time(const char *what, const std::function<void()> &step)
{
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        step();
        runs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("%-52s fastest %8.1f ms   median %8.1f ms\n", what, runs.front(), runs[runs.size() / 2]);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZymFiler"));
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;

    QTemporaryDir folder;
    zym::demo::OfficeBuilder office(folder.path() + QStringLiteral("/office"));
    const zym::Result<QString> login = zym::processLoginName();
    if (!login || !office.createDataFiles() || !office.writeSettings())
        return fail(QStringLiteral("the office could not be made")) ? 0 : 1;
    const zym::Result<qint64> user =
        office.addUser(login.value(), QStringLiteral("Pat"), QStringLiteral("Jones"), QStringLiteral("pat@example.test"), true);
    const zym::Result<qint64> mailbox =
        user ? office.addMailbox(user.value(), QStringLiteral("Pat"), QStringLiteral("pat@example.test"), QStringLiteral("pat"))
             : zym::Result<qint64>(user.error());
    if (!mailbox || !fillMailbox(office.layout().emailFile(), mailbox.value(), count))
        return 1;

    zym::ScriptedUiServices ui;
    zym::UiServices::setCurrent(&ui);
    zym::setAppPathOverride(office.layout().filerFolder);
    zym::installFilerServices();
    zym::installFilerDataSource();
    zym::setWorkTemplateCopyPause(0);
    gnMailboxID = static_cast<qint32>(mailbox.value());
    gnListMode = 1;
    gsSortField = QStringLiteral("EmailSentDateTime");

    BenchForm form;
    std::printf("E-mail list of %d e-mails\n", count);
    time("work list loaded from the e-mail database", [&] { Filer_EmailList_Load(form, 3, 0); });
    time("list filled from the work list (status, date order)", [&] {
        ui.queueConfirm(true); // more than 3,000 lines are asked for
        form.list.model().clearRows();
        Filer_ListView1_Load_Emails(form, 0, 3);
    });
    std::printf("lines in the list: %lld\n", static_cast<long long>(form.rows));

    QTreeView view;
    view.setUniformRowHeights(true);
    view.setRootIsDecorated(false);
    view.setModel(&form.list.model());
    view.resize(1000, 600);
    view.show();
    QApplication::processEvents();
    time("list filled and painted in a list view", [&] {
        ui.queueConfirm(true);
        form.list.model().clearRows();
        Filer_ListView1_Load_Emails(form, 0, 3);
        view.viewport()->repaint();
    });

    zym::closeFilerDataFiles();
    zym::UiServices::setCurrent(nullptr);
    return ui.callsOf(zym::UiCallKind::Error).empty() ? 0 : 1;
}
