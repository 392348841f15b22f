#pragma once

#include "PaneTree.h"
#include "TConfigBO.h"
#include "TLibraryBO.h"
#include "TestEnv.h"
#include "controls/ProgressBar.h"
#include "controls/TextBox.h"
#include "controls/TreeView.h"

#include <QDir>
#include <QStringList>
#include <functional>
#include <memory>

// The walk shown as the launcher's progress window shows it: each document on top of edt before its step, pb one
// further after it.
class ProgressWalk : public TLibraryWalkObserver
{
public:
    ProgressWalk(controls::ProgressBar& pb, controls::TextBox& edt) : m_pb(pb), m_edt(edt) {}
    void visiting(const QString& document) override { m_edt.PrependLine(document); }
    void visited(const QString&) override { m_pb.setValue(m_pb.value() + 1); }

private:
    controls::ProgressBar& m_pb;
    controls::TextBox& m_edt;
};

// One library, every document kind enabled, in a configuration whose program folder is work()/bin, and a library
// service over it whose per-file step is `onFile`. The test describes its library in its constructor and then
// calls openLibrary().
class LibraryFixture : public testsupport::IsolatedTest
{
protected:
    using FileStep = std::function<void(const QString& file, const QString& oldPassword, const QString& newPassword)>;

    void openLibrary(const std::function<void(TConfigLibVO&)>& describe)
    {
        QDir().mkpath(work() + "bin");
        config = std::make_unique<TConfigBO>(TConfigHostFolders{[this] { return work() + "bin/"; }, {}});
        vo = std::make_shared<TConfigVO>();
        vo->setProductName("Dossara Test");
        vo->setIsWordLib(true);
        vo->setIsExcelLib(true);
        vo->setIsPowerPointLib(true);
        vo->setLibIndex(1);
        lib = std::make_shared<TConfigLibVO>();
        describe(*lib);
        vo->libList().append(lib);
        config->saveConfigVO(vo);
        bo = std::make_unique<TLibraryBO>(*config, [this](const QString& f, const QString& o, const QString& n) {
            if (onFile)
                onFile(f, o, n);
        });
    }

    // The nodes of the tree in the order they were added, as "key image".
    QStringList nodesOf(const controls::TreeView& view) const
    {
        QStringList out;
        for (int i = 1; i <= view.Nodes().Count(); ++i) {
            const controls::TreeNode n = view.Nodes().Item(i);
            out << QStringLiteral("%1 %2").arg(n.Key()).arg(n.Image());
        }
        return out;
    }

    std::unique_ptr<TConfigBO> config;
    std::shared_ptr<TConfigVO> vo;
    std::shared_ptr<TConfigLibVO> lib;
    std::unique_ptr<TLibraryBO> bo;
    FileStep onFile;
    controls::TreeView tree;
    controls::ProgressBar pb;
    controls::TextBox edt;
    ProgressWalk walk{pb, edt};
};
