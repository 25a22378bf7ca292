// OptionsDialog: the shared frame and closing of the options dialogs.
#include "filer/options/OptionsDialog.h"

#include "filer/mailstore/MailStoreChecks.h"

#include <QAction>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

// Gives the options dialogs a common frame of menu bar, headings and button row, and fits a
// finished dialog to the screen. The constructor installs the layout it is given, and the add
// methods then fill menus and layouts with named controls. scrollWithinScreen comes last, since it
// moves the complete layout into a scroll area and measures it.
OptionsDialog::OptionsDialog(const QString &formName, QBoxLayout *layout, QWidget *parent) : SettingsDialog(parent)
{
    setObjectName(formName);
    setWindowTitle(QStringLiteral("Velto-Zym - My Options"));
    setLayout(layout);
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);
}

QAction *OptionsDialog::addMenuItem(QMenu *menu, const QString &name, const QString &caption,
                                    std::function<void()> action)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(name);
    connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
    return item;
}

QLabel *OptionsDialog::addHeading(QBoxLayout *layout, const QString &text)
{
    auto *heading = new QLabel(text, this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    return heading;
}

// Only the test button is connected here; the close button is returned so that the caller can
// decide what a click on it does.
QPushButton *OptionsDialog::addButtonRow(QBoxLayout *layout)
{
    auto *buttons = new QHBoxLayout();
    auto *test = new QPushButton(QStringLiteral("Test Outlook Link"), this);
    test->setObjectName(QStringLiteral("cmdTestOutlookLink"));
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    buttons->addWidget(test);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(test, &QPushButton::clicked, this, [] { emTest_OutlookLink(); });
    return close;
}

// While m_loaded is false there is nothing to save, and true lets the dialog close without
// zSave_Unbound_All running.
bool OptionsDialog::saveSettings() { return !m_loaded || zSave_Unbound_All(); }

void scrollWithinScreen(QDialog *dialog)
{
    QLayout *controls = dialog->layout();
    QWidget *menuBar = controls->menuBar();
    // Detached from the old layout so that the menu bar does not move into the scrolled content;
    // the new outer layout takes it and keeps it above the scroll area.
    controls->setMenuBar(nullptr);
    auto *content = new QWidget;
    // The layout moves with every control it holds.
    content->setLayout(controls);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("OptionsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow with the window; without it the controls would keep their own size
    // when the dialog is enlarged.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto *frame = new QVBoxLayout(dialog);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setMenuBar(menuBar);
    frame->addWidget(scroll);

    // The sizes the controls ask for once the style has set their fonts and margins.
    dialog->ensurePolished();
    const QSize screen = dialog->screen()->availableGeometry().size();
    QSize wanted = content->sizeHint().expandedTo(content->minimumSizeHint());
    // The content's size hint does not include the menu bar, which sits outside the scroll area
    // and may be absent.
    if (menuBar)
        wanted.rheight() += menuBar->sizeHint().height();
    // A side that does not fit gets a scroll bar, which takes room from the other side.
    if (wanted.height() > screen.height())
        wanted.rwidth() += scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    if (wanted.width() > screen.width())
        wanted.rheight() += scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    // On a 1280 by 720 screen with a 16 pixel scroll bar, content of 600 by 900 becomes 616 by 900
    // and opens at 616 by 720. Content of 1270 by 900 widens to 1286, which no longer fits either,
    // so both bars are needed and the dialog opens at 1280 by 720.
    dialog->resize(wanted.boundedTo(screen));
}
