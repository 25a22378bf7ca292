// frmOptionsMy: the frame of the dialog for the logged-on mailbox's own options.
#include "filer/options/frmOptionsMy.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmOptionsMy::frmOptionsMy(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOptionsMy"));
    setWindowTitle(QStringLiteral("Velto-Zym - My Options"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("MY OPTIONS"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    layout->addWidget(heading);
    auto *cancel = new QPushButton(QStringLiteral("Cance&l"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

