// PreviewPane: the filing screen's preview of the clicked e-mail and the opening of its saved message file.
#include "filer/screen/frmFiler.h"

#include "filer/lists/EmailPreview.h"

#include "filer/core/FilerDocuments.h"
#include "filer/core/Globals.h"

#include "common/FileHelpers.h"
#include "common/KeyHelpers.h"
#include "common/Messages.h"
#include "common/SafePath.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace {

// The e-mail list's "Contact" and "Date" columns.
constexpr int kContactColumn = 2;
constexpr int kDateColumn = 4;

} // namespace

// The body and the filing note are looked up by vKey, while date and contact come from the
// selected line, so the key passed in must be that line's for the pane to be consistent. Without a
// selected line the error is shown and the pane keeps its former texts.
void frmFiler::zSetPreviewPane(qint32 vKey)
{
    const QString body = zym::previewBodyText(vKey);
    const int row = m_list.selectedRow();
    if (row < 0) {
        ShowErr(QStringLiteral("No Item selected in Source List!"));
        return;
    }
    // The line's texts as the list draws them (InertTextDelegate).
    m_emailDate->setText(zym::withoutControlCharacters(m_list.model().index(row, kDateColumn).data().toString()));
    m_contactEmail->setText(zym::withoutControlCharacters(m_list.model().index(row, kContactColumn).data().toString()));
    // The note is fetched only under status 1, "Allocated Not Filed" in the status selector; any
    // other status gives an empty note, which clears and hides the label below.
    const QString note = gnSelFiledStatusID == 1 ? zym::previewFilingNote(vKey) : QString();
    m_filingNote->setText(note.isEmpty() ? QString() : QStringLiteral("Not filed: ") + note);
    m_filingNote->setVisible(!note.isEmpty());
    // Set as plain text, so markup in a mail body shows as characters and is not rendered.
    m_previewPane->setPlainText(body);
}

// The early return inside the trapped routine leaves only the lambda, so the "Please Wait" message
// is still taken down at the end.
void frmFiler::zLoadMessage()
{
    ShowMessage(true, QStringLiteral("Loading Message - Please Wait..."));
    zym::runTrapped(QStringLiteral("Fn: zLoadMessage() "), [this] {
        const QString key = m_list.selectedKey();
        if (key.isEmpty()) {
            ShowErr(QStringLiteral("No Item selected in Source List!"));
            return;
        }
        const QString path = zym::emailMessageFile(Getx_KeyID(key, QStringLiteral("Ema")));
        // The tests run in this order so that a missing file gets its own message; only a path
        // that passes both is opened.
        if (!File_Exists(path))
            ShowErr(path + QStringLiteral(" does not Exist or is already open!"));
        else if (!zym::messageFileInsideItsFolders(path))
            ShowErr(path + QStringLiteral(" lies outside the holding area and the document folders; it is not opened."));
        else
            File_OpenDocument(path);
    });
    ShowMessage(false);
}
