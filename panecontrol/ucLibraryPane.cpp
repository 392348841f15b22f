/*
 * Builds the library pane widget: a frame holding the tree, four buttons and three popup menus,
 * whose signals become calls on the MLibraryPane commands. Each signal runs its handler inside
 * win::guard under lcPane. The add-in hands over the commands with setPane, which loads the
 * captions, then the host kind and the library flags with setCurLib. Until the commands are set,
 * the handlers that would run one return without acting. Button captions and enabled states follow
 * the selected node through showNodeState, and the menus are trimmed when they pop up.
 */
#include "ucLibraryPane.h"

#include "Logging.h"

#include "MLibraryPane.h"
#include "PaneCaptions.h"
#include "PaneMenus.h"
#include "PaneNodes.h"
#include "controls/PopupMenu.h"
#include "controls/PushButton.h"
#include "controls/TreeView.h"
#include "controls/Twips.h"
#include "win/Swallowed.h"

#include <QFrame>
#include <QLoggingCategory>
#include <QResizeEvent>
#include <cmath>
#include <limits>

namespace {

// The text each win::guard call below is given along with the handler's name.
constexpr const char* kHandlerEnds = "only this handler ends; nothing goes back into the host";

using panenodes::isDeletableFolder;
using panenodes::isDocument;

// Rounds a double coordinate to qint32 and clamps it to the qint32 range: 2.5 gives 2, 3.5 gives
// 4, 3e9 gives 2147483647. A NaN fails the first test and gives the minimum.
qint32 nearest(double v)
{
    // Halves to even: the default rounding mode.
    const double r = std::nearbyint(v);
    if (!(r >= std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    if (r > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    return static_cast<qint32>(r);
}

} // namespace

ucLibraryPane::ucLibraryPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ucLibraryPane"));
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // Frame1 holds every child; these are design sizes, which resizeEvent later stretches for the
    // frame and the tree.
    controls::place(Frame1, 0, 0, 3135, 9495);

    tree = new controls::TreeView(Frame1);
    tree->setObjectName(QStringLiteral("tree"));
    // The tree starts just under the row of buttons, which all share the top edge.
    controls::place(tree, 0, 360, 3135, 8775);
    btnSwitch = new controls::PushButton(Frame1, QStringLiteral("btnSwitch"));
    controls::place(btnSwitch, 0, 0, 705, 375);
    btnModify = new controls::PushButton(Frame1, QStringLiteral("btnModify"));
    controls::place(btnModify, 685, 0, 705, 375);
    btnOpen = new controls::PushButton(Frame1, QStringLiteral("btnOpen"));
    controls::place(btnOpen, 1370, 0, 705, 375);
    btnOperate = new controls::PushButton(Frame1, QStringLiteral("btnOperate"));
    // The Operate button raises DropDown, which pops the Operate menu up under it.
    btnOperate->setDropDownStyle(true);
    controls::place(btnOperate, 2040, 0, 1100, 375);
    // Tab goes from the tree through the buttons, left to right.
    setTabOrder(tree, btnSwitch);
    setTabOrder(btnSwitch, btnModify);
    setTabOrder(btnModify, btnOpen);
    setTabOrder(btnOpen, btnOperate);
    // Design-time texts, until setPane loads the captions.
    btnSwitch->setCaption(QStringLiteral("Switch"));
    btnModify->setCaption(QStringLiteral("Add"));
    btnOpen->setCaption(QStringLiteral("Open"));
    btnOperate->setCaption(QStringLiteral("Operate"));

    mnuOperate = panemenus::makeMenu(this, QStringLiteral("mnuOperate"), panemenus::kOperateItems);
    mnuFolder = panemenus::makeMenu(this, QStringLiteral("mnuFolder"), panemenus::kFolderItems);
    mnuFile = panemenus::makeMenu(this, QStringLiteral("mnuFile"), panemenus::kFileItems);
    // The control starts at the frame's design size.
    resize(Frame1->size());

    // Every handler below runs inside win::guard under lcPane with its own name, which identifies
    // it in what lcPane reports.
    connect(btnSwitch, &QPushButton::clicked, this,
            [this] { win::guard(lcPane(), "btnSwitch_Click", kHandlerEnds, [this] { btnSwitch_Click(); }); });
    connect(btnModify, &QPushButton::clicked, this,
            [this] { win::guard(lcPane(), "btnModify_Click", kHandlerEnds, [this] { btnModify_Click(); }); });
    connect(btnOpen, &QPushButton::clicked, this,
            [this] { win::guard(lcPane(), "btnOpen_Click", kHandlerEnds, [this] { btnOpen_Click(); }); });
    connect(btnOperate, &controls::PushButton::DropDown, this,
            [this] { win::guard(lcPane(), "btnOperate_DropDown", kHandlerEnds, [this] { btnOperate_DropDown(); }); });
    for (controls::PopupMenu* menu : {mnuOperate, mnuFolder, mnuFile}) {
        // All three menus share one slot; menuItem tells their items apart by name.
        connect(menu, &controls::PopupMenu::itemChosen, this, [this](const QString& name) {
            win::guard(lcPane(), "menu item", kHandlerEnds, [&] { menuItem(name); });
        });
    }
    connect(tree, &controls::TreeView::NodeClick, this, [this](const controls::TreeNode& node) {
        win::guard(lcPane(), "tree_NodeClick", kHandlerEnds, [&] { tree_NodeClick(node); });
    });
    connect(tree, &controls::TreeView::MouseDown, this, [this](int button, int shift, double x, double y) {
        win::guard(lcPane(), "tree_MouseDown", kHandlerEnds, [&] { tree_MouseDown(button, shift, x, y); });
    });
    connect(tree, &controls::TreeView::MouseUp, this, [this](int button, int shift, double x, double y) {
        win::guard(lcPane(), "tree_MouseUp", kHandlerEnds, [&] { tree_MouseUp(button, shift, x, y); });
    });
    connect(tree, &controls::TreeView::DblClick, this,
            [this] { win::guard(lcPane(), "tree_DblClick", kHandlerEnds, [this] { tree_DblClick(); }); });
    // A selection made without a click (the tree's filling selects a node) shows its state as well: a read-only
    // library's Add button is off from the start.
    connect(tree, &controls::TreeView::itemSelectionChanged, this, [this] {
        // With no selected node, showNodeState returns at once.
        win::guard(lcPane(), "tree selection", kHandlerEnds, [this] { showNodeState(tree->SelectedItem()); });
    });
}

ucLibraryPane::~ucLibraryPane()
{
    // ~QWidget deletes the tree after this object stopped being a pane, and the tree's clearing changes its
    // selection: none of its signals may reach the handlers from then on.
    tree->disconnect(this);
}

void ucLibraryPane::setPane(std::shared_ptr<MLibraryPane> pane)
{
    // Replaces any earlier commands; the loaded captions then replace the design-time texts.
    mPane = std::move(pane);
    LoadPaneCaptions();
}

void ucLibraryPane::setKind(const QString& kind)
{
    mKind = kind;
}

void ucLibraryPane::setCurLib(std::shared_ptr<const IPaneConfig> configVO, std::shared_ptr<const IPaneLibrary> libVO,
                              bool iscrypt)
{
    // The flag objects are kept, not copied, so later changes in them count. The selected node's
    // state is redrawn at once, so a read-only library turns Add off without a click.
    mConfigVO = std::move(configVO);
    mLibVO = std::move(libVO);
    mIsCrypt = iscrypt;
    showNodeState(tree->SelectedItem());
}

void ucLibraryPane::LoadPaneCaptions()
{
    // The buttons take Add, Open, Operate and Switch from the control's own table; every menu item
    // number has a text there too.
    btnModify->setCaption(panecontrol::paneCaption(2127));
    btnOpen->setCaption(panecontrol::paneCaption(2102));
    btnOperate->setCaption(panecontrol::paneCaption(2104));
    btnSwitch->setCaption(panecontrol::paneCaption(2105));
    panemenus::loadCaptions({mnuOperate, mnuFolder, mnuFile}, [](int id) { return panecontrol::paneCaption(id); });
}

bool ucLibraryPane::readOnly() const
{
    // No library yet counts as writable.
    return mLibVO && mLibVO->isReadOnly();
}

// Example: a folder in a read-only library shows Refresh (2120) on Open and a disabled Add (2127);
// a document shows Open (2102) and Modify (2128).
void ucLibraryPane::showNodeState(const controls::TreeNode& node)
{
    if (!node)
        return;
    btnSwitch->setCaption(panecontrol::paneCaption(2105));
    mnuFolder->setItemEnabled(QStringLiteral("miDeleteFolder"), isDeletableFolder(node));
    btnOpen->setCaption(panecontrol::paneCaption(panenodes::openCaption(node, readOnly())));
    btnModify->setCaption(panecontrol::paneCaption(panenodes::modifyCaption(node)));
    btnModify->setEnabled(!readOnly());
}

void ucLibraryPane::btnSwitch_Click()
{
    if (!mPane)
        return;
    // Switch then Close: the same pair as the Operate menu's Switch item.
    mPane->DoSwitch();
    mPane->DoClose();
}

void ucLibraryPane::btnModify_Click()
{
    // A read-only library takes nothing, whatever state the button was left in.
    const controls::TreeNode node = tree->SelectedItem();
    if (!mPane || !node || readOnly())
        return;
    // The root adds a folder, a folder adds a document of the host kind, and a document is
    // modified.
    panenodes::pressModify(*mPane, node, mKind);
}

void ucLibraryPane::btnOpen_Click()
{
    const controls::TreeNode node = tree->SelectedItem();
    if (!mPane || !node)
        return;
    // A document opens; a folder takes the active document, or is refreshed in a read-only
    // library.
    panenodes::pressOpen(*mPane, node, readOnly());
}

void ucLibraryPane::btnOperate_DropDown()
{
    // Lock shows only for an encrypted library; Deploy and its separator follow the iscrypt flag
    // given to setCurLib.
    mnuOperate->setItemVisible(QStringLiteral("miOperateLock"), mLibVO && mLibVO->isEncrypted());
    mnuOperate->setItemVisible(QStringLiteral("miOperateDeploy"), mIsCrypt);
    mnuOperate->setItemVisible(QStringLiteral("miOperateS1"), mIsCrypt);
    const QPoint container = Frame1->pos();
    // The menu goes just below the button's bottom-left corner within the frame, shifted 50 twips
    // right and 5 down. The point is computed in twips, then turned back into pixels.
    const int x = controls::pixelsToTwips(container.x() + btnOperate->x()) + 50;
    const int y = controls::pixelsToTwips(container.y() + btnOperate->y() + btnOperate->height()) + 5;
    mnuOperate->popUp(this, QPoint(controls::twipsToPixels(x), controls::twipsToPixels(y)));
}

void ucLibraryPane::menuItem(const QString& name)
{
    // Passing whether a node is selected lets choose skip folder and file items when none is;
    // Operate items run anyway.
    if (mPane)
        panemenus::choose(*mPane, name, static_cast<bool>(tree->SelectedItem()));
}

void ucLibraryPane::tree_NodeClick(const controls::TreeNode& node)
{
    showNodeState(node);
    // The pane learns the clicked node's key, which a reload will select.
    if (mPane)
        mPane->SetCurNode(node.Key());
}

void ucLibraryPane::tree_MouseDown(int, int, double x, double y)
{
    // Kept for tree_DblClick, whose signal carries no position.
    mX = nearest(x);
    mY = nearest(y);
}

void ucLibraryPane::tree_MouseUp(int button, int, double x, double y)
{
    // Only a right-button release in a writable library opens a menu, and only over the selected
    // node.
    if (readOnly() || button != controls::kRightButton)
        return;
    const controls::TreeNode selected = tree->SelectedItem();
    if (!selected || tree->HitTest(x, y) != selected)
        return;
    // Event coordinates are the tree viewport's, while the menus pop up relative to this widget.
    const QPoint at = tree->viewport()->mapTo(this, QPoint(nearest(x), nearest(y)));
    if (isDocument(selected)) {
        mnuFile->popUp(this, at);
        return;
    }
    // Without configuration flags, all three Add items are hidden.
    mnuFolder->setItemVisible(QStringLiteral("miAddWord"), mConfigVO && mConfigVO->isWordLib());
    mnuFolder->setItemVisible(QStringLiteral("miAddExcel"), mConfigVO && mConfigVO->isExcelLib());
    mnuFolder->setItemVisible(QStringLiteral("miAddPowerPoint"), mConfigVO && mConfigVO->isPowerPointLib());
    // From the folder as it is now: a child added since the last click keeps Delete off.
    mnuFolder->setItemEnabled(QStringLiteral("miDeleteFolder"), isDeletableFolder(selected));
    mnuFolder->popUp(this, at);
}

void ucLibraryPane::tree_DblClick()
{
    const controls::TreeNode selected = tree->SelectedItem();
    if (!selected || !mPane)
        return;
    // A double-click opens only a document, and only when the last press landed on it; folders do
    // nothing.
    if (isDocument(selected) && tree->HitTest(mX, mY) == selected)
        mPane->DoOpen();
}

void ucLibraryPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The steps in twips, each on its own: one that cannot be done leaves the others.
    const int height = controls::pixelsToTwips(event->size().height());
    const int width = controls::pixelsToTwips(event->size().width());
    Frame1->resize(Frame1->width(), controls::twipsToPixels(height));
    // Example in twips: a height of 9495 with 375-high buttons leaves the tree 9495 - 375 - 10 =
    // 9110. A control shorter than the buttons keeps the tree's old height.
    const int treeHeight = controls::pixelsToTwips(Frame1->height()) - controls::pixelsToTwips(btnOpen->height()) - 10;
    if (treeHeight >= 0)
        tree->resize(tree->width(), controls::twipsToPixels(treeHeight));
    // The frame and the tree then take the control's full width.
    Frame1->resize(controls::twipsToPixels(width), Frame1->height());
    tree->resize(controls::twipsToPixels(width), tree->height());
}
