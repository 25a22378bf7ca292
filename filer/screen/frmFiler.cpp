// frmFiler: the filing screen's controls and layout, its one instance, opening, rights, labels, list rebuilds and clicks.
#include "filer/screen/frmFiler.h"

#include "filer/screen/ClickLabel.h"
#include "filer/screen/EmailDropTarget.h"
#include "filer/screen/ImageList.h"
#include "filer/screen/InertTextDelegate.h"
#include "filer/screen/MDIForm1.h"
#include "filer/screen/QuickFileMenu.h"
#include "filer/screen/SourceSelectors.h"
#include "filer/screen/TreeWidgetTree.h"

#include "filer/filing/Allocation.h"
#include "filer/filing/FileOne.h"
#include "filer/filing/ReportedRow.h"
#include "filer/filing/SelectedEmails.h"
#include "filer/filing/TreeClick.h"

#include "filer/lists/FavTree.h"
#include "filer/lists/FilerGets.h"
#include "filer/lists/FilerEmailList.h"
#include "filer/lists/RecordDialogs.h"
#include "filer/lists/RecordLists.h"
#include "filer/lists/ScreenRules.h"
#include "filer/lists/TreeKeys.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/FilerStartUp.h"
#include "filer/core/Globals.h"
#include "filer/core/MailboxUserGets.h"
#include "filer/core/ScreenWork.h"

#include "common/KeyHelpers.h"
#include "common/Log.h"
#include "common/Messages.h"

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSplitter>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// The form's background: colour value 12318199, red 247, green 245, blue 187.
const QColor kFormColour(247, 245, 187);

// The QPointer turns null by itself when the screen is destroyed, so instance() then builds a new
// one and existing() answers nullptr instead of a dangling pointer.
QPointer<frmFiler> &theFilingScreen()
{
    static QPointer<frmFiler> screen;
    return screen;
}

// Shows the list model's bold mark as a bold font.
class BoldMarkDelegate : public InertTextDelegate {
public:
    using InertTextDelegate::InertTextDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base fills the option first, its font included; the bold mark is put on top of that
        // and would be lost the other way round.
        InertTextDelegate::initStyleOption(option, index);
        if (index.data(zym::FilerListModel::kBoldRole).toBool())
            option->font.setBold(true);
    }
};

// The e-mail list's view, telling after each key press and mouse press on it that the user may
// have moved the selection (arrow keys, clicks), so that what follows the selection follows it.
class ListView1View : public QTreeView {
public:
    ListView1View(QWidget *parent, std::function<void()> userMoved) : QTreeView(parent), m_userMoved(std::move(userMoved)) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The view handles the key first, so that m_userMoved already finds the new selection; the
        // mouse press below keeps the same order.
        QTreeView::keyPressEvent(event);
        m_userMoved();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        QTreeView::mousePressEvent(event);
        m_userMoved();
    }

private:
    std::function<void()> m_userMoved;
};

// The object name is more than a label for debugging: SetFormRights finds the controls by it, so a
// changed name silently takes the control out of the rights.
template <typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Every label of the screen shows plain text: some show the texts of a message (the preview's
// date and contact), and a label would read a text that looks like markup as markup.
QLabel *label(QWidget *parent, const char *name, const QString &caption)
{
    auto *made = named(new QLabel(parent), name);
    made->setTextFormat(Qt::PlainText);
    made->setText(caption);
    return made;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QString &toolTip = QString())
{
    auto *made = named(new QPushButton(caption, parent), name);
    made->setToolTip(toolTip);
    return made;
}

// A button that may grow narrower than the style's wide default, down to what its caption and
// icon need, so that a row of them fits a small window.
void shrinkableToCaption(QPushButton *button)
{
    // The ampersand marks the shortcut letter and takes no room of its own: "Refres&h" is measured
    // as "Refresh".
    const QString caption = QString(button->text()).remove(QLatin1Char('&'));
    int needed = button->fontMetrics().horizontalAdvance(caption) + 2 * button->fontMetrics().averageCharWidth() + 8;
    if (!button->icon().isNull())
        needed += button->iconSize().width() + 4;
    // The size hint is the upper bound, so the computed width can make a button's minimum smaller
    // than the style's choice but not larger.
    button->setMinimumWidth(std::min(needed, button->sizeHint().width()));
}

// The scale multiplies the widget's own point size, so 1.4 on a 10 point font gives 14 points; a
// scale of 1 leaves the size untouched.
QFont boldFont(const QWidget *widget, qreal scale = 1.0)
{
    QFont font = widget->font();
    font.setBold(true);
    if (scale != 1.0)
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

// The width a header section needs to show the caption whole, as the style draws it.
int headerCaptionWidth(const QHeaderView *header, const QString &caption)
{
    // The style is asked for the section's size with the header's own font, so the margins it adds
    // around a caption are counted as well as the text.
    QStyleOptionHeader option;
    option.initFrom(header);
    option.text = caption;
    option.fontMetrics = header->fontMetrics();
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

QTreeWidget *selector(QWidget *parent, const char *name, bool header)
{
    auto *tree = named(new QTreeWidget(parent), name);
    tree->setRootIsDecorated(false);
    tree->setIndentation(0);
    tree->setHeaderHidden(!header);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A selector's entry is chosen by a click, which moves the selection, the bold mark and the
    // list together; arrow keys would move the selection alone.
    tree->setFocusPolicy(Qt::NoFocus);
    return tree;
}

} // namespace

frmFiler::frmFiler(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFiler"));
    buildControls();
    // The first screen takes the place and the refused handler. Another frmFiler built while it
    // lives gets neither, so the handler keeps acting on the registered screen's trees.
    if (!theFilingScreen()) {
        theFilingScreen() = this;
        // An allocation the save refused is not this screen's any longer: its nodes go.
        emAllocations_SetRefusedHandler([this](const QList<qint32> &emailIds) {
            for (const qint32 emailId : emailIds) {
                zTree_RemoveEmailNode(m_destinationTree.get(), emailId);
                zTree_RemoveEmailNode(m_favouritesTree.get(), emailId);
            }
        });
    }
}

frmFiler::~frmFiler()
{
    // The handler holds this screen's pointer and must go before the screen does; a call after
    // that would reach destroyed trees. A screen that did not take the place leaves the other
    // one's handler alone.
    if (theFilingScreen() == this)
        emAllocations_SetRefusedHandler({});
}

void frmFiler::buildControls()
{
    m_images = named(new ImageList(this), "ImageList1");
    m_timer = named(new QTimer(this), "Timer1");
    // The timer beats once a minute and runs zTimer_Execute; the retry timer below fires a single
    // time, half a second after it is started, and runs zTimer_RunDue.
    m_timer->setInterval(60 * 1000);
    m_refreshRetry = named(new QTimer(this), "Timer1_Retry");
    m_refreshRetry->setSingleShot(true);
    m_refreshRetry->setInterval(500);

    // Top strip: the mailbox and the screen's switches.
    auto *image1 = label(this, "Image1", QString());
    image1->setPixmap(m_images->image(QStringLiteral("Mail")).pixmap(24, 24));
    auto *mailboxLabel = label(this, "lblMailboxName", QStringLiteral("Mailbox"));
    m_mailboxName = named(new QLineEdit(this), "txxtMailboxName");
    m_mailboxName->setReadOnly(true);
    m_mailboxName->setFrame(false);
    m_mailboxName->setFont(boldFont(this));
    m_filtersOn = named(new ClickLabel(QStringLiteral("Filters On"), this), "lblFiltersOnYN");
    m_folderEditModeLabel = named(new ClickLabel(QStringLiteral("Folder-Edit-Mode"), this), "lblFolderEditMode");
    auto *showFilter = named(new ClickLabel(QStringLiteral("Other Filters"), this), "lblShowFilter");
    auto *quickAllocate = named(new ClickLabel(QStringLiteral("Auto-Allocate"), this), "lblQuickAllocate");
    auto *optionsMy = named(new ClickLabel(QStringLiteral("My-Options"), this), "lblOptionsMy");
    auto *help = named(new ClickLabel(QStringLiteral("Help"), this), "lblHelp");
    auto *quitLabel = named(new ClickLabel(QStringLiteral("&Quit"), this), "Label1");

    auto *strip = new QHBoxLayout;
    strip->addWidget(image1);
    strip->addWidget(mailboxLabel);
    strip->addWidget(m_mailboxName, 2);
    for (QWidget *widget : {static_cast<QWidget *>(m_filtersOn), static_cast<QWidget *>(m_folderEditModeLabel),
                            static_cast<QWidget *>(showFilter), static_cast<QWidget *>(quickAllocate),
                            static_cast<QWidget *>(optionsMy), static_cast<QWidget *>(help)})
        strip->addWidget(widget);
    strip->addStretch(1);
    strip->addWidget(quitLabel);

    // Source area: selectors, titles, actions, list search, the list and the preview.
    auto *frame1 = named(new QFrame(this), "Frame1");
    m_treeView0 = selector(frame1, "TreeView0", false);
    m_listView2 = selector(frame1, "ListView2", true);
    // The selector takes no focus, so its selected entry would be drawn in the inactive colours
    // whenever those apply. Copying the active highlight into the inactive group keeps the chosen
    // direction equally visible then.
    QPalette keepSelection = m_treeView0->palette();
    keepSelection.setColor(QPalette::Inactive, QPalette::Highlight, keepSelection.color(QPalette::Active, QPalette::Highlight));
    keepSelection.setColor(QPalette::Inactive, QPalette::HighlightedText,
                           keepSelection.color(QPalette::Active, QPalette::HighlightedText));
    m_treeView0->setPalette(keepSelection);
    // The heights hold three and four rows: with a font 16 pixels high a row is 24, which makes
    // TreeView0 78 pixels high and ListView2 102.
    const int rowHeight = fontMetrics().height() + 8;
    m_treeView0->setFixedHeight(3 * rowHeight + 6);
    m_listView2->setFixedHeight(4 * rowHeight + 6);
    m_treeView0->setFixedWidth(130);
    // The wider of the design's width and the longest caption in bold, since the chosen entry is
    // marked bold. At 96 dots per inch 1750 twips are 116 pixels.
    m_listView2->setFixedWidth(std::max(twipsToPixels(1750), boldTextWidth(QStringLiteral("Allocated Not Filed"))) + 6);

    m_inboxAndSentItems = label(frame1, "lblInboxAndSentItems", QStringLiteral("Inbox and Sent Items"));
    m_inboxAndSentItems->setFont(boldFont(this, 1.4));
    m_forAction = label(frame1, "lblForAction", QStringLiteral("For Allocation/Filing"));
    m_forAction->setFont(boldFont(this, 1.2));
    m_help1 = label(frame1, "lblHelp1", QString());
    m_help1->setWordWrap(true);
    QFont helpFont = m_help1->font();
    helpFont.setPointSizeF(helpFont.pointSizeF() * 0.9);
    m_help1->setFont(helpFont);

    auto *titles = new QVBoxLayout;
    titles->addWidget(m_inboxAndSentItems);
    titles->addWidget(m_forAction);
    titles->addWidget(m_help1);
    titles->addStretch(1);
    auto *selectors = new QHBoxLayout;
    selectors->addWidget(m_treeView0, 0, Qt::AlignTop);
    selectors->addWidget(m_listView2, 0, Qt::AlignTop);
    selectors->addLayout(titles, 1);

    auto *import = button(frame1, "cmdRefreshSource", QStringLiteral("Import"),
                          QStringLiteral("Import new emails from your mailbox, into the list below"));
    auto *fileAll = button(frame1, "cmdFileAll", QStringLiteral("File"),
                           QStringLiteral("File Allocated Emails below, moving emails to allocated folders"));
    auto *refresh = button(frame1, "cmdRefresh", QStringLiteral("Refres&h"));
    auto *load = button(frame1, "cmdLoadMessage", QStringLiteral("Load"), QStringLiteral("Load Email Message"));
    auto *unAllocate = button(frame1, "cmdUnAllocate", QStringLiteral("Unallocate"));
    auto *unFile = button(frame1, "cmdUnFile", QStringLiteral("Unfile"));
    auto *deleteButton = button(frame1, "cmdDelete", QStringLiteral("Delete"));
    // The icon has to be set before the loop over the buttons below, because shrinkableToCaption
    // adds the icon's width only when there is one.
    deleteButton->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_folderEditMode = button(frame1, "cmdFolderEditMode", QStringLiteral("Folder Edit Mode"));
    auto *quit = button(frame1, "cmdQuit", QStringLiteral("&QUIT"));
    for (QPushButton *actionButton : {import, fileAll, refresh, load, unAllocate, unFile, deleteButton, m_folderEditMode, quit})
        shrinkableToCaption(actionButton);
    auto *actions = new QHBoxLayout;
    for (QWidget *widget : {import, fileAll, refresh, load, unAllocate, unFile, deleteButton})
        actions->addWidget(widget);
    actions->addStretch(1);
    actions->addWidget(m_folderEditMode);
    actions->addWidget(quit);

    auto *label2 = label(frame1, "Label2", QStringLiteral("Search"));
    label2->hide();
    auto *searchLabel = label(frame1, "lblSearch", QStringLiteral("Search"));
    m_searchText = named(new QLineEdit(frame1), "txtSearchText");
    auto *searchApply = button(frame1, "cmdSearch_Apply", QStringLiteral("Apply"));
    auto *searchCancel = button(frame1, "cmdSearch_Cancel", QStringLiteral("X"));
    searchCancel->setFixedWidth(searchCancel->sizeHint().height() + 8);
    auto *ageLabel = label(frame1, "lblAgeDays_Filed", QStringLiteral("Age (Days)"));
    m_ageDays = named(new QLineEdit(frame1), "txtAgeDays_Filed");
    // Typing is held to at most five digits, and an empty text is accepted too, so a reader of the
    // field must be ready for no number at all; zSetCriteria is.
    m_ageDays->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), m_ageDays));
    m_ageDays->setMaximumWidth(60);
    m_recordCount = label(frame1, "lblRecordCount", QStringLiteral("<>"));
    m_recordCount->setToolTip(QStringLiteral("Rows in the list"));
    auto *search = new QHBoxLayout;
    search->addWidget(label2);
    search->addWidget(searchLabel);
    search->addWidget(m_searchText, 1);
    search->addWidget(searchApply);
    search->addWidget(searchCancel);
    search->addSpacing(12);
    search->addWidget(ageLabel);
    search->addWidget(m_ageDays);
    search->addSpacing(12);
    search->addWidget(m_recordCount);

    m_listView1 = named(new ListView1View(frame1, [this] { zPreview_Follow(); }), "ListView1");
    m_listView1->setModel(&m_list.model());
    // setModel has given the view a selection model of its own. The list's selection takes its
    // place, so that the code working on m_list and the view share one selection; the view does
    // not delete the replaced one, hence the delete. The model must be set first, because a
    // selection model has to belong to the view's model.
    QItemSelectionModel *own = m_listView1->selectionModel();
    m_listView1->setSelectionModel(&m_list.selection());
    delete own;
    m_listView1->setRootIsDecorated(false);
    m_listView1->setUniformRowHeights(true);
    m_listView1->setAllColumnsShowFocus(true);
    m_listView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not own its delegate, so the delegate gets the view as its parent and is deleted
    // with it.
    m_listView1->setItemDelegate(new BoldMarkDelegate(m_listView1));
    m_listView1->header()->setSectionsClickable(true);
    // The spare width goes to the column that stretchColumn picks, not to the last one. The
    // minimum of 0 lets applyColumnWidths make a column the design hides as narrow as it asks.
    m_listView1->header()->setStretchLastSection(false);
    m_listView1->header()->setMinimumSectionSize(0);
    // The viewport's width is what the columns share, and it also changes when only the splitter
    // is moved, so its resize events are watched instead of the screen's own.
    m_listView1->viewport()->installEventFilter(this);

    auto *previewBox = new QWidget(frame1);
    auto *previewLabel = label(previewBox, "lblPreview", QStringLiteral("Message Preview"));
    previewLabel->setFont(boldFont(this));
    m_emailDate = label(previewBox, "lblEmailDate", QStringLiteral("."));
    m_contactEmail = label(previewBox, "lblContactEmail", QString());
    // Why the agent's last filing left the e-mail of the Allocated Not Filed list unfiled.
    m_filingNote = label(previewBox, "lblFilingNote", QString());
    m_filingNote->setWordWrap(true);
    m_filingNote->hide();
    m_previewPane = named(new QPlainTextEdit(previewBox), "txtPreviewPane");
    m_previewPane->setReadOnly(true);
    auto *previewHeading = new QHBoxLayout;
    previewHeading->addWidget(previewLabel);
    previewHeading->addWidget(m_emailDate);
    previewHeading->addWidget(m_contactEmail, 1);
    auto *previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addLayout(previewHeading);
    previewLayout->addWidget(m_filingNote);
    previewLayout->addWidget(m_previewPane);

    auto *listAndPreview = new QSplitter(Qt::Vertical, frame1);
    listAndPreview->addWidget(m_listView1);
    listAndPreview->addWidget(previewBox);
    // The list takes three parts of extra height for each one the preview gets.
    listAndPreview->setStretchFactor(0, 3);
    listAndPreview->setStretchFactor(1, 1);

    auto *source = new QVBoxLayout(frame1);
    source->setContentsMargins(0, 0, 0, 0);
    source->addLayout(selectors);
    source->addLayout(actions);
    source->addLayout(search);
    source->addWidget(listAndPreview, 1);

    // Destination area: the favourites and all-folders trees with the folder search.
    auto *frame2 = named(new QFrame(this), "Frame2");
    auto *folderAllocation = label(frame2, "lblFolderAllocation", QStringLiteral("Folder Allocation"));
    folderAllocation->setFont(boldFont(this, 1.2));
    auto *favourites = label(frame2, "lblFoldersFavourite", QStringLiteral("Folders - Favourites"));
    m_treeView3 = named(new QTreeWidget(frame2), "TreeView3");
    auto *all = label(frame2, "lblFoldersAll", QStringLiteral("Folders - All"));
    m_treeView2 = named(new QTreeWidget(frame2), "TreeView2");
    for (QTreeWidget *tree : {m_treeView3, m_treeView2}) {
        tree->setItemDelegate(new InertTextDelegate(tree));
        tree->setHeaderHidden(true);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // A folder's whole name is read by scrolling sideways, as in a tree of folders, instead of
        // being cut to the width of the screen's right-hand side.
        tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        tree->header()->setStretchLastSection(false);
    }
    // These wrappers keep the keys and the node order beside the widgets, so nodes are to be added
    // and removed through them and not on m_treeView2 or m_treeView3 directly.
    m_destinationTree = std::make_unique<zym::TreeWidgetTree>(m_treeView2);
    m_favouritesTree = std::make_unique<zym::TreeWidgetTree>(m_treeView3);
    // The images are set while the trees are still empty; a node added later takes its icon from
    // them by its image key.
    m_destinationTree->setImages(m_images->images());
    m_favouritesTree->setImages(m_images->images());
    auto *searchFoldersLabel = label(frame2, "lblSearchFolders", QStringLiteral("Search"));
    m_searchFoldersText = named(new QLineEdit(frame2), "txtSearchFoldersText");
    auto *foldersApply = button(frame2, "cmdSearchFolders_Apply", QStringLiteral("Apply"));
    auto *foldersCancel = button(frame2, "cmdSearchFolders_Cancel", QStringLiteral("X"));
    foldersCancel->setFixedWidth(foldersCancel->sizeHint().height() + 8);
    // The maximum comes from the caption's width plus 24 pixels; the call below then sets the
    // minimum, so the button stays between the two.
    foldersApply->setMaximumWidth(foldersApply->fontMetrics().horizontalAdvance(foldersApply->text()) + 24);
    shrinkableToCaption(foldersApply);
    shrinkableToCaption(searchApply);
    auto *folderSearch = new QHBoxLayout;
    folderSearch->addWidget(searchFoldersLabel);
    folderSearch->addWidget(m_searchFoldersText, 1);
    folderSearch->addWidget(foldersApply);
    folderSearch->addWidget(foldersCancel);
    auto *destination = new QVBoxLayout(frame2);
    destination->setContentsMargins(0, 0, 0, 0);
    destination->addWidget(folderAllocation);
    destination->addWidget(favourites);
    destination->addWidget(m_treeView3, 1);
    destination->addWidget(all);
    destination->addWidget(m_treeView2, 2);
    destination->addLayout(folderSearch);

    auto *areas = new QSplitter(Qt::Horizontal, this);
    areas->addWidget(frame1);
    areas->addWidget(frame2);
    areas->setStretchFactor(0, 3);
    areas->setStretchFactor(1, 1);
    // Weights, not pixels: the list side takes three quarters of whatever width the screen gets.
    areas->setSizes({3000, 1000});

    // Below the size its controls need the screen scrolls, so every control stays in reach however
    // small the window; above it the areas share the room.
    auto *content = named(new QWidget, "FilerContent");
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->addLayout(strip);
    contentLayout->addWidget(areas, 1);
    auto *scroll = named(new QScrollArea(this), "FilerScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // setWidget turns the content's background filling on, so this has to follow it. With content
    // and viewport unfilled, the colour Form_Load gives the screen shows through.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // The signals are connected at the end, when the preview, the trees and the labels their
    // handlers touch have been made.
    connect(&m_list.model(), &zym::FilerListModel::columnsReplaced, this, &frmFiler::applyColumnWidths);
    connect(m_listView2, &QTreeWidget::itemClicked, this, [this] { ListView2_ItemClick(); });
    connect(m_treeView0, &QTreeWidget::itemClicked, this, [this] { TreeView0_NodeClick(); });
    // The header counts its sections from 0 while ListView1_ColumnClick counts columns from 1, so
    // section 0 arrives as column 1.
    connect(m_listView1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { ListView1_ColumnClick(section + 1); });
    // The preview follows what the user selects (ListView1View), and goes with its e-mail's line.
    connect(&m_list.model(), &QAbstractItemModel::modelReset, this, [this] { zPreview_ClearWhenGone(); });
    connect(&m_list.model(), &QAbstractItemModel::rowsRemoved, this, [this] { zPreview_ClearWhenGone(); });
    // A line the list selects itself (the first line after a fill, the lines kept after a reload)
    // is previewed like one the user selected.
    connect(&m_list.selection(), &QItemSelectionModel::selectionChanged, this, [this] { zPreview_Follow(); });
    connect(m_listView1, &QTreeView::clicked, this, [this] { ListView1_ItemClick(); });
    connect(m_listView1, &QTreeView::doubleClicked, this, [this] { ListView1_DblClick(); });
    // Only expanding is connected; collapsing a folder does not reach zTreeView2_ExpandCollapse.
    connect(m_treeView2, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *node) { zTreeView2_ExpandCollapse(true, node); });
    connect(import, &QPushButton::clicked, this, [this] { zImport(true); });
    connect(fileAll, &QPushButton::clicked, this, &frmFiler::cmdFileAll_Click);
    connect(refresh, &QPushButton::clicked, this, &frmFiler::cmdRefresh_Click);
    connect(load, &QPushButton::clicked, this, &frmFiler::zLoadMessage);
    connect(m_folderEditMode, &QPushButton::clicked, this, &frmFiler::zSwitchFolderEditMode);
    connect(m_folderEditModeLabel, &QPushButton::clicked, this, &frmFiler::zSwitchFolderEditMode);
    connect(searchApply, &QPushButton::clicked, this, [this] { zSearchText_Apply(true); });
    connect(searchCancel, &QPushButton::clicked, this, &frmFiler::cmdSearch_Cancel_Click);
    connect(m_searchText, &QLineEdit::returnPressed, this, [this] { zSearchText_Apply(true); });
    connect(foldersApply, &QPushButton::clicked, this, [this] { zSearchFoldersText_Apply(true); });
    connect(foldersCancel, &QPushButton::clicked, this, &frmFiler::cmdSearchFolders_Cancel_Click);
    connect(m_searchFoldersText, &QLineEdit::returnPressed, this, [this] { zSearchFoldersText_Apply(true); });
    connect(m_filtersOn, &QPushButton::clicked, this, &frmFiler::lblFiltersOnYN_Click);
    connect(showFilter, &QPushButton::clicked, this, &frmFiler::lblShowFilter_Click);
    connect(quickAllocate, &QPushButton::clicked, this, &frmFiler::zQuickAllocate);
    connect(help, &QPushButton::clicked, this, &frmFiler::zShow_Help);
    connect(optionsMy, &QPushButton::clicked, this, &frmFiler::zShow_OptionsMy);
    connect(m_timer, &QTimer::timeout, this, &frmFiler::zTimer_Execute);
    connect(m_refreshRetry, &QTimer::timeout, this, &frmFiler::zTimer_RunDue);
    // The quit handlers capture nothing, since zQUIT is not told which screen asked. Closing the
    // window comes to the same call through closeEvent.
    connect(quit, &QPushButton::clicked, this, [] { zQUIT(false); });
    connect(quitLabel, &QPushButton::clicked, this, [] { zQUIT(false); });

    // Allocating and filing: clicks and drops on the folder trees, the actions on the selected
    // e-mails, and the Quick-File pop-up over the list. A double click on a tree acts through its
    // first click alone.
    connect(m_treeView2, &QTreeWidget::itemClicked, this, &frmFiler::TreeView2_NodeClick);
    connect(m_treeView3, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *node) { zTreeview3_Click(*this, m_favouritesTree->indexOfItem(node)); });
    m_listView1->setDragEnabled(true);
    // Lines can be dragged out of the list onto the folder trees, but nothing can be dropped into
    // it.
    m_listView1->setDragDropMode(QAbstractItemView::DragOnly);
    // The flag tells emailsDropped which tree the node belongs to: false for the all-folders tree,
    // true for the favourites. The node must be looked up in its own tree to get a valid number.
    new EmailDropTarget(m_treeView2, [this](QTreeWidgetItem *node, const QList<qint32> &ids) {
        emailsDropped(false, node, ids);
    });
    new EmailDropTarget(m_treeView3, [this](QTreeWidgetItem *node, const QList<qint32> &ids) {
        emailsDropped(true, node, ids);
    });
    m_listView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_listView1, &QWidget::customContextMenuRequested, this, [this] { zPopUp_QuickFile(); });
    const std::pair<QPushButton *, zym::SelectedEmailsAction> actionButtons[] = {
        {unFile, zym::SelectedEmailsAction::UnFile},
        {deleteButton, zym::SelectedEmailsAction::Delete}};
    // The action is captured by value, because the array is gone by the time a button is clicked.
    for (const auto &[actionButton, action] : actionButtons)
        connect(actionButton, &QPushButton::clicked, this, [this, action] { Filer_SelectedEmails_Ask(*this, action); });
    connect(unAllocate, &QPushButton::clicked, this, [this] { cmdUnAllocate_Click(*this); });
}

// The allocation code works with node numbers, not items, so the clicked item is turned into its
// number in the all-folders tree.
void frmFiler::TreeView2_NodeClick(QTreeWidgetItem *node)
{
    zym::runTrapped(QStringLiteral("TreeView2_NodeClick(): "),
                    [this, node] { zTreeview2_Click(*this, m_destinationTree->indexOfItem(node)); });
}

void frmFiler::zJobListGrouping_AfterUpdate() {}

void frmFiler::emailsDropped(bool favourites, QTreeWidgetItem *node, const QList<qint32> &emailIds)
{
    // The dropped ids become list keys, for example 42 becomes "Ema42", and their lines are
    // selected first: the calls below are given the screen and a node number but no ids.
    QStringList keys;
    for (qint32 id : emailIds)
        keys << QStringLiteral("Ema%1").arg(id);
    m_list.selectKeys(keys);
    // A drop on a favourite goes straight to Filer_Allocate_ToNode, whereas a click there runs
    // zTreeview3_Click. A drop on the all-folders tree takes the same way as a click on it.
    if (favourites)
        Filer_Allocate_ToNode(*this, true, m_favouritesTree->indexOfItem(node));
    else
        zTreeview2_Click(*this, m_destinationTree->indexOfItem(node));
}

// The leading colons reach the free function of the same name; without them the method would call
// itself without end.
bool frmFiler::zFileOne(qint32 nEmailID) { return ::zFileOne(nEmailID); }

void frmFiler::zPopUp_QuickFile()
{
    // List mode 1 is the e-mail list. The other modes show records, which the Quick-File menu has
    // nothing to do with.
    if (gnListMode != 1)
        return;
    // The menu belongs to the main window and is shared, so its items are set for the selected
    // status each time before it opens.
    QMenu *menu = MDIForm1::instance()->mnuQuickFile();
    setQuickFileItems(menu, zGet_nFiledStatusID());
    menu->popup(QCursor::pos());
}

frmFiler *frmFiler::instance()
{
    if (!theFilingScreen()) {
        // The constructor registers the new screen at once, so a call to instance() made while
        // Form_Load is still running gets this screen and does not start a second one.
        auto *screen = new frmFiler;
        // Closing deletes the screen; that empties the QPointer, and the next call of instance()
        // builds and loads a fresh one.
        screen->setAttribute(Qt::WA_DeleteOnClose);
        MDIForm1::instance()->mdiArea()->addSubWindow(screen);
        screen->Form_Load();
    }
    return theFilingScreen();
}

frmFiler *frmFiler::existing() { return theFilingScreen(); }

QString frmFiler::ageDaysText() const { return m_ageDays->text(); }

void frmFiler::setAgeDaysText(const QString &text) { m_ageDays->setText(text); }

QString frmFiler::searchText() const { return m_searchText->text(); }

void frmFiler::setRecordCount(qint64 count) { m_recordCount->setText(QString::number(count)); }

QString frmFiler::folderSearchText() const { return m_searchFoldersText->text(); }

void frmFiler::showFolderSearchText(const QString &text)
{
    m_searchFoldersText->setFocus();
    m_searchFoldersText->setText(text);
}

// A twip is 1/1440 inch. At 96 dots per inch 1440 twips are 96 pixels and 1750 are 116, as the
// integer division drops the fraction.
int frmFiler::twipsToPixels(int twips) const { return twips * logicalDpiX() / 1440; }

int frmFiler::boldTextWidth(const QString &text) const
{
    // Measured in bold, since a marked line is drawn bold and its text would be cut at a width
    // measured in the plain font.
    QFont bold = font();
    bold.setBold(true);
    // The item's own margins on both sides.
    return QFontMetrics(bold).horizontalAdvance(text) + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
}

void frmFiler::applyColumnWidths()
{
    const QList<zym::ListColumn> &columns = m_list.model().columns();
    QHeaderView *header = m_listView1->header();
    // The design's widths were drawn for a smaller font than the desktop's: a column of one form of
    // text (the sent date) is widened where its text would otherwise be cut, and every column shows
    // its caption whole. A column the design hides (narrower than a letter) stays hidden.
    m_columnWidths.clear();
    m_stretchColumn = -1;
    for (int i = 0; i < columns.size(); ++i) {
        const zym::ListColumn &column = columns.at(i);
        // At 96 dots per inch a column of 1440 twips starts with 96 pixels; if its caption needs
        // 110 it gets 110. A column of 0 twips stays at 0, because the test below passes it by.
        int width = twipsToPixels(column.widthTwips);
        if (width >= fontMetrics().averageCharWidth()) {
            if (!column.widestText.isEmpty())
                width = std::max(width, boldTextWidth(column.widestText));
            width = std::max(width, headerCaptionWidth(header, column.caption));
        }
        // The widths are kept because stretchColumn needs the width from before stretching as its
        // lower bound; the header itself only knows the stretched one.
        m_columnWidths << width;
        if (column.stretches)
            m_stretchColumn = i;
        header->resizeSection(i, width);
    }
    // Comes after the loop, because the room left over is known only when the other columns have
    // their widths.
    stretchColumn();
}

void frmFiler::stretchColumn()
{
    QHeaderView *header = m_listView1->header();
    // A resize can arrive before columns have been set, or when none stretches; -1 or a section
    // the header does not have means there is nothing to do.
    if (m_stretchColumn < 0 || m_stretchColumn >= header->count())
        return;
    int others = 0;
    for (int i = 0; i < header->count(); ++i) {
        if (i != m_stretchColumn && !header->isSectionHidden(i))
            others += header->sectionSize(i);
    }
    // In a viewport of 800 pixels with 500 taken by the others the column gets 300. At 600 only
    // 100 would be left, so it keeps its own width, say 200, and the list scrolls sideways.
    header->resizeSection(m_stretchColumn,
                          std::max(m_columnWidths.value(m_stretchColumn), m_listView1->viewport()->width() - others));
}

bool frmFiler::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only looked at: the base's answer is returned, so the viewport still handles
    // its own resize.
    if (watched == m_listView1->viewport() && event->type() == QEvent::Resize)
        stretchColumn();
    return QWidget::eventFilter(watched, event);
}

QString frmFiler::selectedStatusKey() const
{
    const QList<QTreeWidgetItem *> selected = m_listView2->selectedItems();
    // The key is empty when no status is selected. Callers differ in what they make of that:
    // zGet_nFiledStatusID takes 1, SetFormRights takes 0.
    return selected.isEmpty() ? QString() : selectorKey(selected.first());
}

// Runs once, from instance(), after the screen has its place in the MDI area. The order matters:
// defaults and sort field come first, then the selectors, whose selection the list is filled by,
// then the folder tree, and the labels and rights last, as they describe the state reached.
void frmFiler::Form_Load()
{
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kFormColour);
    setPalette(colours);

    gnFilter_AgeDays = prmGetf_FilterAgeDays();
    if (gfDebugModeYN)
        LogIt(QStringLiteral("Loading Filer screen - Setting Defaults..."));
    zSetDefaults();
    gfSortAscYN = false;
    // Starts with the field of column 1 in list mode 1, the e-mail list; ListView1_ColumnClick
    // asks for the field in the same way.
    gsSortField = Filer_ListView1_SortField(1, 1);
    Filer_BuildTreeSOURCE_Selectors(*this, gsImgNode);
    // Read back from the selectors just built, so it cannot be moved above them. zBuildTreeSOURCE
    // reads the selection again and stores status and direction together.
    gnSelFiledStatusID = Getx_KeyID(selectedStatusKey(), QLatin1String(zym::kSelectorKeyPrefix));
    if (gfDebugModeYN)
        LogIt(QStringLiteral("Loading Filer screen - Building Tree Source..."));
    zBuildTreeSOURCE();
    m_destinationTree->clear();
    if (gfDebugModeYN)
        LogIt(QStringLiteral("Loading Filer screen - Building Dest2..."));
    // The favourites tree is not built here; ListView1_ItemClick builds it when an e-mail is
    // clicked, because it depends on that e-mail's contact.
    Filer_BuildTreeDEST2_NEW(*this, *m_destinationTree, true, zym::kTreeModeNone);
    zSetDefaults2();
    zSetCriteria();
    zSetLabels();
    if (gfDebugModeYN)
        LogIt(QStringLiteral("Loading Filer screen - Setting Form Rights..."));
    SetFormRights();
    zTimer_SetInterval();
    zTimer_SetStartMins();
    if (gfDebugModeYN)
        LogIt(QStringLiteral("Loading Filer screen - End Of Load..."));
}

void frmFiler::zSetDefaults()
{
    fFiltersOnYN = true;
    gnEditMode = 2;
    gnTreeMode = 1;
    gnGroupID_Supplier = Getf_GroupID_Supplier();
    gnGroupID_Prospect = Getf_GroupID_Prospect();
    m_previewPane->clear();
    m_searchText->clear();
    // The field is filled from the setting so that zSetCriteria, which reads the field, finds a
    // number in it after loading.
    m_ageDays->setText(QString::number(prmGetf_FilterAgeDays()));
}

void frmFiler::zSetDefaults2()
{
    if (m_listView2->topLevelItemCount() > 0)
        m_listView2->setCurrentItem(m_listView2->topLevelItem(0));
}

void frmFiler::zSetCriteria()
{
    // When the field holds no usable number, the filter keeps the days it had and is not reset to
    // 0.
    if (const std::optional<qint32> days = zym::ageDaysOf(m_ageDays->text()))
        gnFilter_AgeDays = *days;
}

qint32 frmFiler::zGet_nInOutID()
{
    const QList<QTreeWidgetItem *> selected = m_treeView0->selectedItems();
    // Without a selected direction the user is told and 0 is returned, so callers still go on and
    // must cope with 0.
    if (selected.isEmpty()) {
        ShowErr(QStringLiteral("No direction is selected (Both, Inbox or Sent Items)"));
        return 0;
    }
    return Getx_KeyID(selectorKey(selected.first()), QLatin1String(zym::kSelectorKeyPrefix));
}

qint32 frmFiler::zGet_nFiledStatusID()
{
    const QString key = selectedStatusKey();
    // Unlike the direction, a missing status selection is not reported: status 1 stands in for it.
    return key.isEmpty() ? 1 : Getx_KeyID(key, QLatin1String(zym::kSelectorKeyPrefix));
}

void frmFiler::zListView1_Refresh1(qint32 nInOutID, qint32 nFiledStatusID)
{
    zym::emailListRefresh(*this, nInOutID, nFiledStatusID);
    m_listView1->viewport()->update();
    // The title and the rights are set after the refresh, since both read the global status and
    // list mode as they stand at that moment.
    zSetLabels_ForAction();
    SetFormRights();
}

void frmFiler::zBuildTreeSOURCE()
{
    // The status line lets the windows run; a refresh falling due meanwhile waits for the end.
    const zym::ScreenWork working;
    // Selectors are read before the list is touched and stored in the globals, so that the labels,
    // rights and preview that run during and after the fill see the same status and direction.
    const qint32 status = zGet_nFiledStatusID();
    const qint32 direction = zGet_nInOutID();
    gnSelInOutID = direction;
    gnSelFiledStatusID = status;
    // Mode 1 fills the list with e-mails by status and direction; another mode loads its list by
    // the mode alone.
    if (gnListMode == 1)
        zBuildTreeSOURCE_1(direction, status);
    else
        Filer_ListView1_Load_List(gnListMode, *this);
    zSetLabels();
    m_listView1->viewport()->update();
    // Comes last because it marks the selected line, which exists only once the list is filled.
    zSetBold();
}

void frmFiler::zBuildTreeSOURCE_1(qint32 nInOutID, qint32 nFiledStatusID)
{
    // The status message is put up before the refresh and taken down after it, so the two calls
    // have to stay a pair.
    ShowMessage(true, QStringLiteral("Re-building Email List...    "));
    zListView1_Refresh1(nInOutID, nFiledStatusID);
    m_listView1->viewport()->update();
    ShowMessage(false);
}

void frmFiler::zSetLabels()
{
    setWindowTitle(zym::filerScreenCaption(Get_FilerVersionText(), Get_FilingVersionText()));
    m_help1->setText(zym::helpLinesCaption());
    m_inboxAndSentItems->setText(zym::inboxAndSentItemsCaption(zGet_nInOutID()));
    m_mailboxName->setText(prmGetf_MailboxName(gnMailboxID));
    QPalette colours = m_mailboxName->palette();
    // The name sits in a frameless, read-only line edit; giving it the form's colour makes it look
    // like text on the form instead of a white box.
    colours.setColor(QPalette::Base, kFormColour);
    m_mailboxName->setPalette(colours);
    zSetLabels_FiltersOnOff();
    zSetLabels_ForAction();
    zSetLabels_EditMode();
}

void frmFiler::zSetLabels_FiltersOnOff()
{
    m_filtersOn->setText(zym::filtersOnOffCaption(fFiltersOnYN));
    // The rights depend on fFiltersOnYN, so they are worked out again whenever this caption is.
    // zSetLabels therefore sets the rights too.
    SetFormRights();
}

// Names the status of the stored selection, gnSelFiledStatusID, not the entry currently selected
// in ListView2, so the global must be up to date before the call.
void frmFiler::zSetLabels_ForAction() { m_forAction->setText(zym::forActionCaption(gnSelFiledStatusID)); }

void frmFiler::zSetLabels_EditMode()
{
    // The button and the label in the top strip do the same thing and share one caption, so both
    // are set together.
    const QString caption = zym::editModeCaption(gfFolderEditModeYN);
    m_folderEditMode->setText(caption);
    m_folderEditModeLabel->setText(caption);
}

// screenRights decides from the screen's state and returns a list of controls with a property and
// a value; this method only applies it. A change of status, list mode, filters or folder edit mode
// has to be followed by a call, or the controls keep the old state.
void frmFiler::SetFormRights()
{
    const QString key = selectedStatusKey();
    // 0 stands for no selected status; the stored status is handed over beside it, as the two can
    // differ while a change is under way.
    const qint32 selected = key.isEmpty() ? 0 : Getx_KeyID(key, QLatin1String(zym::kSelectorKeyPrefix));
    for (const zym::ControlRight &right :
         zym::screenRights({selected, gnSelFiledStatusID, gfFolderEditModeYN, fFiltersOnYN, gnListMode})) {
        if (right.control == QLatin1String("ListView1"))
            continue; // SetFormRights_Source's
        // The search goes through the whole tree of children, so it also finds controls that the
        // layouts moved into the scroll area. A name the screen does not have is passed over.
        QWidget *control = findChild<QWidget *>(right.control);
        if (!control)
            continue;
        if (right.property == zym::ControlRight::Visible)
            control->setVisible(right.value);
        else
            control->setEnabled(right.value);
    }
    SetFormRights_Source();
}

// The e-mail list is hidden for as long as the folder edit mode is on.
void frmFiler::SetFormRights_Source() { m_listView1->setVisible(!gfFolderEditModeYN); }

void frmFiler::zSetBold()
{
    if (gnListMode != 1)
        return;
    // With several lines selected there is still one row to mark, the one selectedRow() answers;
    // below 0 there is none and the old mark stays.
    const int selected = m_list.selectedRow();
    if (selected < 0)
        return;
    if (nBoldItemIndex != 0 && nBoldItemIndex != selected + 1)
        m_list.model().setSubItemsBold(nBoldItemIndex - 1, false);
    m_list.model().setSubItemsBold(selected, true);
    nBoldItemIndex = selected + 1;
}

void frmFiler::zLoadEmailRecord()
{
    // Pending changes are saved before the record opens, and this happens even when it turns out
    // that no line is selected.
    emChanges_Save();
    const QString key = m_list.selectedKey();
    if (key.isEmpty()) {
        ShowErr(QStringLiteral("No e-mail is selected in the list"));
        return;
    }
    const qint32 emailId = Getx_KeyID(key, QStringLiteral("Ema"));
    // One another user deleted since the list was loaded has no record left to show: said.
    if (zym::emailGoneSaySo(emailId, QStringLiteral("its record was not opened")))
        return;
    // The dialog is told only which kind of record to show, so the e-mail's id has to be in
    // gnCurEmailID before it opens.
    gnCurEmailID = emailId;
    zym::RecordDialogs::current().show(zym::RecordDialog::Email, false);
}

void frmFiler::ListView2_ItemClick()
{
    // The click has already moved the selection, so this is the status the user goes to, not the
    // one being left.
    const qint32 status = zGet_nFiledStatusID();
    const qint32 direction = zGet_nInOutID();
    // The reload saves too: once is enough to say what could not be saved.
    const zym::SaveOnce once;
    if (status == 2)
        emChanges_Save();
    Filer_ListView2_SetBold(*this);
    // Back to the e-mail list, whichever record list was showing; the sort field chosen for the
    // former list is dropped with it.
    gnListMode = 1;
    gsSortField.clear();
    zListView1_Refresh1(direction, status);
}

void frmFiler::TreeView0_NodeClick()
{
    // Only the bold mark is moved by this call; the selection it follows was moved by the click
    // itself.
    Filer_TreeView0_SetBold(*this);
    const qint32 status = zGet_nFiledStatusID();
    const qint32 direction = zGet_nInOutID();
    gnListMode = 1;
    gsSortField.clear();
    // The title names the direction shown, so it follows the selector.
    m_inboxAndSentItems->setText(zym::inboxAndSentItemsCaption(direction));
    zListView1_Refresh1(direction, status);
}

void frmFiler::ListView1_ColumnClick(int columnNumber)
{
    // The direction flips with every click on a heading, also when another column is clicked.
    // Form_Load starts it at false, so the first click after loading sorts with true.
    gfSortAscYN = !gfSortAscYN;
    gsSortField = Filer_ListView1_SortField(columnNumber, gnListMode);
    // The whole list is loaded again, and the load takes up the new field and direction; the rows
    // on screen are not rearranged here.
    zBuildTreeSOURCE();
}

void frmFiler::ListView1_ItemClick()
{
    // A click can leave no line selected, for instance when Ctrl takes the only one out of the
    // selection; then nothing follows.
    const QString key = m_list.selectedKey();
    if (key.isEmpty())
        return;
    zSetBold();
    // In a record list one click opens the record, and its key is no e-mail's, so the steps below
    // must not run for it.
    if (zym::isRecordListType(gnListMode)) {
        Filer_ListView1_OpenRecord(gnListMode, key);
        return;
    }
    const qint32 emailId = Getx_KeyID(key, QStringLiteral("Ema"));
    // The preview has followed the selection already (zPreview_Follow). The favourites follow one
    // clicked e-mail that awaits its folder or has been filed; the Allocated Not Filed list leaves
    // them as they are, and several lines have no one contact.
    if (gnSelFiledStatusID == 1 || Getx_MultiSelectedYN(m_list))
        return;
    // The contact is stored first, because the favourites build is handed the tree alone and
    // learns nothing about the e-mail from its arguments.
    zSetCoCoID(emailId);
    Filer_BuildTreeDEST3_NEW(*m_favouritesTree);
    m_treeView3->viewport()->update();
}

// Called after key and mouse presses in the list and again when the selection changes, so one
// click may bring it here twice. The last e-mail shown is remembered to keep the second call from
// loading the preview again.
void frmFiler::zPreview_Follow()
{
    // A record list, an empty list or no selected line: nothing to show. Several selected lines of
    // the Not Allocated or Filed list are no one e-mail: the preview stays as it is.
    const int row = gnListMode == 1 ? m_list.selectedRow() : -1;
    if (row < 0) {
        zPreview_Clear();
        return;
    }
    // Status 1, Allocated Not Filed, is left out of this test: there the preview follows the
    // selected row even when several lines are selected.
    if (gnSelFiledStatusID != 1 && Getx_MultiSelectedYN(m_list))
        return;
    const qint32 emailId = Getx_KeyID(m_list.model().key(row), QStringLiteral("Ema"));
    // The status is compared as well as the id, so an e-mail that turns up again under another
    // status is previewed anew.
    if (emailId != m_previewedEmailId || m_previewedStatus != gnSelFiledStatusID) {
        zSetPreviewPane(emailId);
        m_previewedEmailId = emailId;
        m_previewedStatus = gnSelFiledStatusID;
    }
}

void frmFiler::zPreview_ClearWhenGone()
{
    // A list filled anew (another status, a record list, a refresh) starts with the preview empty.
    if (m_previewedEmailId != 0 && m_list.model().rowOfKey(Getx_NodeKey(m_previewedEmailId, QStringLiteral("Ema"))) < 0)
        zPreview_Clear();
}

void frmFiler::zPreview_Clear()
{
    // The widgets and the two remembered values are emptied together. If the id stayed, selecting
    // the same e-mail again would count as already shown and the pane would remain empty.
    m_previewPane->clear();
    m_emailDate->clear();
    m_contactEmail->clear();
    m_filingNote->clear();
    m_filingNote->hide();
    m_previewedEmailId = 0;
    m_previewedStatus = 0;
}

void frmFiler::rebuildDestinationTree()
{
    // The old nodes go first; left in place, they would make addNode refuse the same keys as
    // duplicates.
    m_destinationTree->clear();
    Filer_BuildTreeDEST2_NEW(*this, *m_destinationTree, true, zym::kTreeModeNone);
    m_treeView2->update();
}

void frmFiler::zTreeView2_ExpandCollapse(bool fExpandYN, QTreeWidgetItem *node)
{
    ::zTreeView2_ExpandCollapse(*this, *m_destinationTree, fExpandYN, m_destinationTree->indexOfItem(node));
}

// The contact goes into a global, so it stays that of the last e-mail clicked until another is
// set.
void frmFiler::zSetCoCoID(qint32 nEmailID) { gnCurCompanyContactID = zym::listedEmailContactId(nEmailID); }

void frmFiler::ListView1_DblClick()
{
    // In a record list the first click has already opened the record, so a double click does
    // nothing more there.
    if (gnListMode == 1)
        zLoadEmailRecord();
}

void frmFiler::closeEvent(QCloseEvent *event)
{
    // While the program is at work the close is refused before zQUIT is tried, and the screen
    // stays as it is.
    if (zQUIT_RefusedWhileAtWork()) {
        event->ignore();
        return;
    }
    zQUIT(false);
    // A quit that stays (the allocations could not be saved and the user chose to stay, or a window
    // whose changes could not be saved is waited for) leaves the screen open.
    if (!zym::filerProgramEnded()) {
        event->ignore();
        return;
    }
    // Reached only when the program has ended. The event stays accepted, and the screen is then
    // deleted through WA_DeleteOnClose.
    QWidget::closeEvent(event);
}
