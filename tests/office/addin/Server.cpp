// The test add-in as an in-process server, for hosts in other processes: the add-in with its ribbon, and a pane
// control that shows a small library tree.
#include "RecorderAddIn.h"
#include "com/InprocServer.h"
#include "controls/TreeView.h"

#include <QVBoxLayout>

namespace {

// The markup the add-in serves when it is loaded into a host program.
const char* const kRecorderHostMarkup =
    "<customUI xmlns='http://schemas.microsoft.com/office/2006/01/customui' onLoad='LoadRibbonUI'>"
    "<ribbon startFromScratch='false'><tabs><tab idMso='TabHome'>"
    "<group id='LibGroup' getLabel='GetLabel' insertBeforeMso='GroupFont'>"
    "<button id='LibButton' getLabel='GetLabel' getEnabled='GetButtonEnabled' size='large' tag='Library' "
    "onAction='InvokeButtonClick' /></group></tab></tabs></ribbon></customUI>";

// A pane control with nothing in it but a small tree of documents. It is the class registered
// below as Test.RecorderTree.
class RecorderTree : public QWidget
{
public:
    RecorderTree()
    {
        auto* tree = new controls::TreeView(this);
        // The layout is made with this widget as its parent, so it installs itself and layout()
        // returns it on the next line.
        new QVBoxLayout(this);
        layout()->addWidget(tree);
        // Each node's key is its path, and each child names its parent's key. A parent must
        // therefore be added before its children: the root "\" first, then "\Reports\" under it,
        // Budget.xls under "\Reports\", and Plan.doc under the root.
        tree->Nodes().Add({}, 0, QStringLiteral("\\"), QStringLiteral("Library"), 0);
        tree->Nodes().Add(QStringLiteral("\\"), controls::tvwChild, QStringLiteral("\\Reports\\"),
                          QStringLiteral("Reports"), 0);
        tree->Nodes().Add(QStringLiteral("\\Reports\\"), controls::tvwChild, QStringLiteral("\\Reports\\Budget.xls"),
                          QStringLiteral("Budget.xls"), 0);
        tree->Nodes().Add(QStringLiteral("\\"), controls::tvwChild, QStringLiteral("\\Plan.doc"),
                          QStringLiteral("Plan.doc"), 0);
    }
};

// Builds the server's class table: two creatable classes, each a name paired with a factory that
// returns a fresh object every time it is called.
com::ServerDefinition definition()
{
    com::ServerDefinition d;
    d.classes << com::ServerClass{QStringLiteral("Test.RecorderAddIn"), [] {
                                      // The markup is filled in only while it is empty, so markup
                                      // already set through RecorderAddIn::markup() is kept. The
                                      // value is static and shared by every add-in object made in
                                      // this process.
                                      if (RecorderAddIn::markup().isEmpty())
                                          RecorderAddIn::markup() = QString::fromLatin1(kRecorderHostMarkup);
                                      auto addIn = std::make_shared<RecorderAddIn>();
                                      // The add-in's button opens panes of the other class that
                                      // this server registers.
                                      addIn->paneProgId = QStringLiteral("Test.RecorderTree");
                                      return com::Object(addIn);
                                  }};
    d.classes << com::ServerClass{QStringLiteral("Test.RecorderTree"),
                                  [] { return com::Object(std::make_shared<RecorderTree>()); }};
    return d;
}

} // namespace

DOSSARA_INPROC_SERVER(definition)
