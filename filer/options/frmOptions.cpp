// frmOptions: the frame of the dialog for the installation's options.
#include "filer/options/frmOptions.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmOptions::frmOptions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Velto-Zym - Options"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("ADMIN OPTIONS"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    layout->addWidget(heading);
    auto *cancel = new QPushButton(QStringLiteral("Cance&l"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

