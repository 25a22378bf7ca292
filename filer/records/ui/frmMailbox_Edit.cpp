// frmMailbox_Edit: the frame of the record dialog for a mailbox's zmtMailbox row (gnEditMailboxID).
#include "filer/records/ui/frmMailbox_Edit.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmMailbox_Edit::frmMailbox_Edit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMailbox_Edit"));
    setWindowTitle(QStringLiteral("Mailbox Record"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Mailbox Record"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    layout->addWidget(heading);
    auto *cancel = new QPushButton(QStringLiteral("Cance&l"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}
