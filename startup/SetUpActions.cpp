// SetUpActions: the set-up programs of the set-up window, and running one as the administrator.
#include "startup/SetUpActions.h"

#include "common/FileHelpers.h"
#include "startup/LauncherContext.h"

namespace zym {

// Builds the list of installable components from fixed entries plus the start-up settings, and
// launches one of them once the user has confirmed. The folder and program name that programs()
// works out for an entry are the two parts zRunAs() joins again into a path.
SetUpActions::SetUpActions(LauncherContext &context) : m_context(context) {}

QList<SetUpProgram> SetUpActions::programs() const
{
    // The initializers are positional, so their order must match the fields of SetUpProgram; the
    // three empty ones at the end are filled in by the loop below.
    QList<SetUpProgram> list{
        {QStringLiteral("cmdInstallPDFPrinter"), QStringLiteral("PDF Printer"), QStringLiteral("PDF 995 Printer"),
         QStringLiteral("PDFPrinterProgram"), QStringLiteral("Install/PDFSetUp"), {}, {}, {}},
        {QStringLiteral("cmdInstallRedemption"), QStringLiteral("Outlook Redemption"),
         QStringLiteral("Outlook Redemption"), QStringLiteral("RedemptionProgram"),
         QStringLiteral("Install/RedemptionInstall"), {}, {}, {}},
        {QStringLiteral("cmdInstallCalendarControl"), QStringLiteral("Calendar Control"),
         QStringLiteral("Calendar Control"), QStringLiteral("CalendarControlProgram"),
         QStringLiteral("AddIns/RegEdit_Cal"), {}, {}, {}},
    };
    const StartUpSettings &settings = m_context.settings();
    const QString server = settings.Get_ServerPathSlash(settings.Get_ServerSystemPath());
    for (SetUpProgram &entry : list) {
        const QString relative = settings.Get_SetUpProgram(entry.settingKey, entry.defaultProgram);
        // With the default "Install/PDFSetUp", folder becomes the server path plus "Install/" and
        // program becomes "PDFSetUp".
        entry.folder = server + fleGet_Path(relative);
        entry.program = fleGet_FileName(relative);
        entry.toolTip = QStringLiteral("Run %1 in %2").arg(entry.program, entry.folder);
    }
    return list;
}

bool SetUpActions::zRunAs(const QString &folder, const QString &program, const QString &title)
{
    // No separator is added here, so folder must already end with "/".
    const QString path = folder + program;
    if (!m_context.messages().ShowConfirm(QStringLiteral("Install ") + title + QStringLiteral("  (") + path +
                                          QStringLiteral(")")))
        return false;
    // A failed start returns false, just as a declined question does, so the caller cannot tell
    // them apart.
    return m_context.files().zShellExecute_RunAs(path, {}, WindowStyle::MaximizedFocus).ok();
}

} // namespace zym
