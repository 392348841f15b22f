/*
 * Builds the library pane's controls and routes each control event, guarded, to a handler. The
 * pane is a side bar whose child holds a task panel, which hosts Frame1 with its four buttons and
 * the tree. The side bar's client-area reports drive clientResized, and that in turn calls
 * ResizePane. The pane commands in pTree are made over the tree. The Operate button and a mouse
 * release over the tree record this pane, its commands and its tree in the shared frmHidden before
 * a menu appears, and Form_Unload withdraws those records.
 */
#include "frmLibraryPane.h"

#include "Logging.h"

#include "CDocumentControl.h"
#include "CLibraryPane.h"
#include "ConnectionState.h"
#include "HostInterfaces.h"
#include "MLibraryPane.h"
#include "PaneNodes.h"
#include "PaneTree.h"
#include "TConfigBO.h"
#include "TLibraryBO.h"
#include "frmHidden.h"
#include "modMessages.h"

#include "controls/MouseState.h"
#include "controls/PopupMenu.h"
#include "controls/PushButton.h"
#include "controls/SideBar.h"
#include "controls/TaskPanel.h"
#include "controls/TreeView.h"
#include "controls/Twips.h"
#include "win/Swallowed.h"
#include "win/Windows.h"

#include <QFrame>
#include <QResizeEvent>
#include <cmath>

namespace {

// The text each guard logs as the extent of a failure.
constexpr const char* kHandlerEnds = "only this handler of the pane form ends";

using panenodes::isDeletableFolder;
using panenodes::isDocument;

// Nearest whole number, halves to even.
qint32 nearest(double v)
{
    // Clamping first keeps the cast in range: 2.5 gives 2, 3.5 gives 4, 1e10 gives 2147483647.
    return static_cast<qint32>(std::nearbyint(qBound(-2147483648.0, v, 2147483647.0)));
}

} // namespace

frmLibraryPane::frmLibraryPane(ConnectionState& global)
    : controls::Form(QStringLiteral("frmLibraryPane"), nullptr, Border::None), m_global(global)
{
    // The hosting pane bar positions the form.
    setStartPosition(StartPosition::Manual);
    CommandBars1 = new controls::SideBar(this, QStringLiteral("CommandBars1"));
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    controls::place(Picture1, 360, 240, 12375, 12375);
    TaskPanel1 = new controls::TaskPanel(Picture1, QStringLiteral("TaskPanel1"));
    controls::place(TaskPanel1, 5880, 1080, 5895, 8775);
    Frame1 = new QFrame(Picture1);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setAutoFillBackground(true);
    controls::place(Frame1, 1920, 720, 3135, 9495);
    btnSwitch = new controls::PushButton(Frame1, QStringLiteral("btnSwitch"));
    controls::place(btnSwitch, 0, 0, 705, 375);
    btnModify = new controls::PushButton(Frame1, QStringLiteral("btnModify"));
    controls::place(btnModify, 685, 0, 705, 375);
    btnOpen = new controls::PushButton(Frame1, QStringLiteral("btnOpen"));
    controls::place(btnOpen, 1370, 0, 700, 375);
    btnOperate = new controls::PushButton(Frame1, QStringLiteral("btnOperate"));
    btnOperate->setDropDownStyle(true);
    controls::place(btnOperate, 2040, 0, 1095, 375);
    tree = new controls::TreeView(Frame1);
    tree->setObjectName(QStringLiteral("tree"));
    controls::place(tree, 0, 367, 3135, 9135);

    connect(btnSwitch, &QPushButton::clicked, this,
            [this] { win::guard(lcBar(), "btnSwitch_Click", kHandlerEnds, [this] { btnSwitch_Click(); }); });
    connect(btnModify, &QPushButton::clicked, this,
            [this] { win::guard(lcBar(), "btnModify_Click", kHandlerEnds, [this] { btnModify_Click(); }); });
    connect(btnOpen, &QPushButton::clicked, this,
            [this] { win::guard(lcBar(), "btnOpen_Click", kHandlerEnds, [this] { btnOpen_Click(); }); });
    connect(btnOperate, &controls::PushButton::DropDown, this,
            [this] { win::guard(lcBar(), "btnOperate_DropDown", kHandlerEnds, [this] { btnOperate_DropDown(); }); });
    connect(tree, &controls::TreeView::NodeClick, this, [this](const controls::TreeNode& node) {
        win::guard(lcBar(), "tree_NodeClick", kHandlerEnds, [&] { tree_NodeClick(node); });
    });
    // Only records the press point, rounded; tree_DblClick tests it because a double click carries
    // no coordinates.
    connect(tree, &controls::TreeView::MouseDown, this, [this](int, int, double x, double y) {
        mX = nearest(x);
        mY = nearest(y);
    });
    connect(tree, &controls::TreeView::MouseUp, this, [this](int button, int, double x, double y) {
        win::guard(lcBar(), "tree_MouseUp", kHandlerEnds, [&] { tree_MouseUp(button, x, y); });
    });
    connect(tree, &controls::TreeView::DblClick, this,
            [this] { win::guard(lcBar(), "tree_DblClick", kHandlerEnds, [this] { tree_DblClick(); }); });
    connect(CommandBars1, &controls::SideBar::ClientResized, this, [this](int l, int t, int r, int b) {
        win::guard(lcBar(), "the pane's client area", kHandlerEnds, [&] { clientResized(l, t, r, b); });
    });
    connect(CommandBars1, &controls::SideBar::CloseRequested, this,
            [this] { win::guard(lcBar(), "closing the pane", kHandlerEnds, [this] { DoClose(); }); });

    // SetupPaneControls needs Picture1 and Frame1 to exist already, since it makes Picture1 the
    // side bar's child and hosts Frame1 in a task-panel item.
    LoadPaneCaptions();
    SetupPaneControls();
    QPalette palette = Frame1->palette();
    // The background follows the visual theme; the frame paints it because it fills its background
    // automatically.
    palette.setColor(QPalette::Window,
                     win::IsThemeActive() && win::IsAppThemed() ? QColor(222, 239, 255) : QColor(234, 232, 228));
    Frame1->setPalette(palette);
    // Without a library business object the tree stays unfilled and no node state is shown.
    pTree = CLibraryPane::make(m_global, {}, *tree);
    if (m_global.gLibraryBO) {
        pTree->Fill(m_global);
        showNodeState(tree->SelectedItem());
    }
}

frmLibraryPane::~frmLibraryPane() = default;

void frmLibraryPane::LoadPaneCaptions()
{
    btnSwitch->setCaption(LoadResString(2105));
    btnModify->setCaption(LoadResString(2127));
    btnOpen->setCaption(LoadResString(2102));
    btnOperate->setCaption(LoadResString(2104));
}

void frmLibraryPane::SetupPaneControls()
{
    // Each step on its own: one that fails leaves the others.
    win::guard(lcBar(), "the pane's side bar", kHandlerEnds, [this] {
        // The caption is empty when there is no configuration object.
        CommandBars1->setCaption(m_global.gConfigBO ? m_global.gConfigBO->getConfigVO()->ribbonName() : QString());
        CommandBars1->setChildWindow(Picture1);
    });
    win::guard(lcBar(), "the pane's task panel", kHandlerEnds, [this] {
        TaskPanel1->setMargins(3, 2, 3, 2, 1);
        controls::TaskPanelGroup* group = TaskPanel1->addGroup(100, QStringLiteral("Template"));
        // Frame1 is hosted in the task panel's single control item; ResizePane later sets that
        // item's height.
        taskItem = group->addControlItem(101, QString(), Frame1);
        taskItem->setMargins(-8, -5, -8, -5);
    });
}

void frmLibraryPane::resizeEvent(QResizeEvent* event)
{
    controls::Form::resizeEvent(event);
    // The side bar is 8 pixels narrower than the form, never below 0.
    CommandBars1->setGeometry(0, 0, qMax(0, event->size().width() - 8), event->size().height());
}

void frmLibraryPane::clientResized(int left, int, int right, int bottom)
{
    // The arguments are in twips. The task panel and picture heights are the bottom less 30 and 50
    // twips, clamped at 0, and the frame copies the panel's new height. For example, at 15 twips
    // per pixel a bottom of 6000 passes 400 to ResizePane.
    const int width = controls::twipsToPixels(right - left);
    win::guard(lcBar(), "sizing the task panel", kHandlerEnds,
               [&] { TaskPanel1->setGeometry(0, 0, width, qMax(0, controls::twipsToPixels(bottom - 30))); });
    win::guard(lcBar(), "sizing the picture", kHandlerEnds,
               [&] { Picture1->resize(width, qMax(0, controls::twipsToPixels(bottom - 50))); });
    win::guard(lcBar(), "sizing the frame", kHandlerEnds,
               [&] { Frame1->resize(Frame1->width(), TaskPanel1->height()); });
    win::guard(lcBar(), "sizing the pane", kHandlerEnds,
               [&] { ResizePane(nearest(double(bottom) / controls::TwipsPerPixel)); });
}

void frmLibraryPane::ResizePane(int h)
{
    // A pane too low for a part keeps that part's last size, and the parts after it.
    if (h < 42)
        return;
    Frame1->resize(Frame1->width(), h - 42);
    if (h < 69)
        return;
    tree->resize(Frame1->width(), h - 69);
    if (taskItem)
        taskItem->setSize(0, h - 42);
}

void frmLibraryPane::showTaskPanel()
{
    TaskPanel1->show();
}

void frmLibraryPane::DoClose()
{
    // An Excel bar wins when both are set; with neither set nothing closes.
    if (m_excelBar.close) {
        m_excelBar.close();
    } else if (m_wordBar.close) {
        m_wordBar.close();
        m_global.setPaneShown(false);
    }
}

void frmLibraryPane::Form_Unload()
{
    // The Excel bar is chosen when it has a close callback, else the Word bar.
    const HostBar& bar = m_excelBar.close ? m_excelBar : m_wordBar;
    if (bar.formUnloading)
        bar.formUnloading();
    // Clearing both bars makes a later DoClose do nothing.
    m_excelBar = {};
    m_wordBar = {};
    // This does not load the menus form; it only checks it. It clears the shared targets only
    // where they still point at this pane, so another pane's targets survive. pTree is released
    // last because the comparison needs it.
    if (m_global.paneMenus().isLoaded()) {
        frmHidden& hidden = m_global.paneMenus().get();
        if (hidden.TaskForm == this)
            hidden.TaskForm.clear();
        if (pTree && hidden.pTree.lock() == pTree)
            hidden.pTree.reset();
    }
    pTree.reset();
}

bool frmLibraryPane::readOnly() const
{
    // False with no pane commands or no library.
    return pTree && pTree->library() && pTree->library()->isReadOnly();
}

void frmLibraryPane::showNodeState(const controls::TreeNode& node)
{
    if (!node)
        return;
    // Deleting is enabled only for a folder that panenodes judges deletable; the Open and Modify
    // captions are resource ids chosen from the node.
    m_global.paneMenus()->mnuFolder->setItemEnabled(QStringLiteral("miDeleteFolder"), isDeletableFolder(node));
    btnOpen->setCaption(LoadResString(panenodes::openCaption(node, readOnly())));
    btnModify->setCaption(LoadResString(panenodes::modifyCaption(node)));
    btnModify->setEnabled(!readOnly());
}

void frmLibraryPane::btnSwitch_Click()
{
    // The bar closes even when there are no pane commands.
    if (pTree)
        pTree->DoSwitch();
    // Only this bar closes.
    DoClose();
}

void frmLibraryPane::btnModify_Click()
{
    const controls::TreeNode node = tree->SelectedItem();
    // Read-only libraries and an empty selection do nothing.
    if (!pTree || !node || readOnly())
        return;
    panenodes::pressModify(*pTree, node, m_global.getKind());
}

void frmLibraryPane::btnOpen_Click()
{
    const controls::TreeNode node = tree->SelectedItem();
    if (!pTree || !node)
        return;
    panenodes::pressOpen(*pTree, node, readOnly());
}

void frmLibraryPane::btnOperate_DropDown()
{
    frmHidden& hidden = m_global.paneMenus().get();
    // All three targets point at this pane before the menu shows, so the item chosen next acts
    // here.
    hidden.TaskForm = this;
    hidden.pTree = pTree;
    hidden.menuTree = tree;
    const auto lib = pTree ? pTree->library() : nullptr;
    // The lock item shows only for an encrypted library.
    hidden.mnuOperate->setItemVisible(QStringLiteral("miOperateLock"), lib && lib->isEncrypted());
    hidden.mnuOperate->setItemVisible(QStringLiteral("miOperateDeploy"), true);
    hidden.mnuOperate->setItemVisible(QStringLiteral("miOperateS1"), true);
    QWidget* container = Frame1->parentWidget();
    // The menu opens 50 twips right of the button's left edge and 400 twips below its bottom, in
    // the coordinates of Frame1's current parent.
    const int x = controls::pixelsToTwips(Frame1->x() + btnOperate->x()) + 50;
    const int y = controls::pixelsToTwips(Frame1->y() + btnOperate->y() + btnOperate->height()) + 400;
    hidden.mnuOperate->popUp(container, QPoint(controls::twipsToPixels(x), controls::twipsToPixels(y)));
}

void frmLibraryPane::tree_NodeClick(const controls::TreeNode& node)
{
    showNodeState(node);
    // The selected key is stored only when a library business object exists.
    if (m_global.gLibraryBO)
        m_global.gLibraryBO->SelectedKey = node.Key();
}

void frmLibraryPane::tree_MouseUp(int button, double x, double y)
{
    // A read-only pane neither becomes the menu target nor shows a menu.
    if (readOnly())
        return;
    frmHidden& hidden = m_global.paneMenus().get();
    // Any button makes this pane the target, but only the right button goes on to show a menu.
    hidden.pTree = pTree;
    hidden.menuTree = tree;
    if (button != controls::kRightButton)
        return;
    const controls::TreeNode selected = tree->SelectedItem();
    // Releasing over blank space or over an unselected node shows nothing.
    if (!selected || tree->HitTest(x, y) != selected)
        return;
    // Viewport coordinates become form coordinates for the popup.
    const QPoint at = tree->viewport()->mapTo(this, QPoint(nearest(x), nearest(y)));
    if (isDocument(selected)) {
        hidden.mnuFile->popUp(this, at);
        return;
    }
    // Without a configuration object all three Add items are hidden.
    const auto config = m_global.gConfigBO ? m_global.gConfigBO->getConfigVO() : nullptr;
    hidden.mnuFolder->setItemVisible(QStringLiteral("miAddWord"), config && config->isWordLib());
    hidden.mnuFolder->setItemVisible(QStringLiteral("miAddExcel"), config && config->isExcelLib());
    hidden.mnuFolder->setItemVisible(QStringLiteral("miAddPowerPoint"), config && config->isPowerPointLib());
    hidden.mnuFolder->popUp(this, at);
}

void frmLibraryPane::tree_DblClick()
{
    const controls::TreeNode selected = tree->SelectedItem();
    // Only a document opens, and only when the press point recorded at mouse-down lies on the
    // selected node.
    if (selected && pTree && isDocument(selected) && tree->HitTest(mX, mY) == selected)
        pTree->DoOpen();
}
