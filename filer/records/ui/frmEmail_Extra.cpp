// frmEmail_Extra: the topic box, its banner and the topic handed back.
#include "filer/records/ui/frmEmail_Extra.h"

#include "filer/core/Globals.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Asks for one piece of text and hands it back through a global, not through a table row. The
// constructor builds the controls and then calls zFormLoad; zLoad puts gsEmailSubjectForFilename
// in the box, and zSave copies the box back to it. One flag shows or hides the banner, and another
// shows or hides the topic box and also decides whether zSave writes.
const RecordForm::Definition kExtra{.formName = QStringLiteral("frmEmail_Extra"),
                                .caption = QStringLiteral("Email Filing - Extra Info Required"),
                                .table = QString(), // no record: the topic is the dialog's only value
                                .keyField = QString()};

} // namespace

frmEmail_Extra::frmEmail_Extra(QWidget *parent) : RecordForm(kExtra, 0, parent)
{
    auto *banner = addHeading(QStringLiteral("lblAdditionalEmailInfoReqd"), QStringLiteral("ADDITIONAL EMAIL INFO REQUIRED"));
    banner->setAlignment(Qt::AlignCenter);
    addLineEdit(QStringLiteral("txtEmailTopic"), QStringLiteral("Email Topic"));
    auto *save = addButton(QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    auto *cancel = addButton(QStringLiteral("cmdCancel"), QStringLiteral("Cance&l"));
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &RecordForm::cmdSave_Click);
    connect(cancel, &QPushButton::clicked, this, &RecordForm::cmdCancel_Click);
    resize(520, sizeHint().height());

    // The hooks look the controls up by object name and use the result without a null test, so the
    // controls must exist before loading starts.
    zFormLoad();
}

void frmEmail_Extra::zLoad() { findChild<QLineEdit *>(QStringLiteral("txtEmailTopic"))->setText(gsEmailSubjectForFilename); }

void frmEmail_Extra::SetFormRights()
{
    findChild<QLabel *>(QStringLiteral("lblAdditionalEmailInfoReqd"))->setVisible(gfActivateStaffGroupYN);
    findChild<QLineEdit *>(QStringLiteral("txtEmailTopic"))->setVisible(gfUseDescriptorInFileNameYN);
}

bool frmEmail_Extra::zSave()
{
    // With topics off the box is hidden, and the global keeps the value it had; the save counts as
    // done either way.
    if (gfUseDescriptorInFileNameYN)
        gsEmailSubjectForFilename = findChild<QLineEdit *>(QStringLiteral("txtEmailTopic"))->text();
    return true;
}
