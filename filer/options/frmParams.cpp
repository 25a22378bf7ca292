// frmParams: the frame of the dialog for the filer's settings file.
#include "filer/options/frmParams.h"

#include "filer/core/FilerStartUp.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmParams::frmParams(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmParams"));
    setWindowTitle(QStringLiteral("System Paremeters"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("SYSTEM PARAMETERS"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    layout->addWidget(heading);
    auto *cancel = new QPushButton(QStringLiteral("Cance&l"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmParams::done(int result)
{
    QDialog::done(result);
    zSetGlobals_Data();
}

