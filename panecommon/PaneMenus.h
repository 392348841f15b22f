#pragma once

#include "MLibraryPane.h"
#include "controls/PopupMenu.h"

#include <QString>
#include <initializer_list>
#include <utility>

// The three popup menus of a library pane, one table for every pane form of the product: their items, the
// message numbers of their captions, and what each item does.
namespace panemenus {

// Items named ...S<digit> are the separators.
inline constexpr std::initializer_list<const char*> kOperateItems = {
    "miOperateDeploy", "miOperateS1",    "miOperateSwitch", "miOperateLock",
    "miOperateS3",     "miOperateAbout", "miOperateS4",     "miOperateClose"};
inline constexpr std::initializer_list<const char*> kFolderItems = {"miAddFolder",     "miAddWord",  "miAddExcel",
                                                                    "miAddPowerPoint", "miFolderS1", "miModifyFolder",
                                                                    "miDeleteFolder",  "miFolderS2", "miFolderRefresh"};
inline constexpr std::initializer_list<const char*> kFileItems = {"miModifyFile", "miDeleteFile"};

inline constexpr std::pair<const char*, int> kCaptions[] = {
    {"miOperateSwitch", 2105}, {"miOperateLock", 2101},   {"miOperateDeploy", 2111}, {"miOperateAbout", 2028},
    {"miOperateClose", 2115},  {"miFolderRefresh", 2120}, {"miAddFolder", 2121},     {"miAddWord", 2122},
    {"miAddExcel", 2123},      {"miAddPowerPoint", 2124}, {"miModifyFolder", 2128},  {"miModifyFile", 2128},
    {"miDeleteFolder", 2129},  {"miDeleteFile", 2129},
};

// A menu of the pane with those items; until the captions are loaded each item shows its name.
inline controls::PopupMenu* makeMenu(QWidget* parent, const QString& name, std::initializer_list<const char*> items)
{
    auto* menu = new controls::PopupMenu(parent, name);
    for (const char* item : items) {
        const QString itemName = QLatin1String(item);
        const bool separator =
            itemName.size() > 2 && itemName.back().isDigit() && itemName.at(itemName.size() - 2) == QLatin1Char('S');
        menu->addItem(itemName, separator ? QStringLiteral("-") : itemName);
    }
    return menu;
}

// Gives every item of the menus its caption: caption(number) is the text of that message number.
template <class Caption> void loadCaptions(std::initializer_list<controls::PopupMenu*> menus, Caption&& caption)
{
    for (const auto& [name, id] : kCaptions) {
        for (controls::PopupMenu* menu : menus)
            menu->setItemCaption(QLatin1String(name), caption(id));
    }
}

// Runs the item chosen in one of the menus on the pane's commands. The Operate menu acts on the library; the
// folder and file menus act on the selected node, so they do nothing when no node is selected.
inline void choose(MLibraryPane& pane, const QString& item, bool nodeSelected)
{
    if (item == QLatin1String("miOperateDeploy"))
        pane.DoDeploy();
    else if (item == QLatin1String("miOperateSwitch")) {
        pane.DoSwitch();
        pane.DoClose();
    } else if (item == QLatin1String("miOperateLock")) {
        pane.DoLock();
        pane.DoClose();
    } else if (item == QLatin1String("miOperateAbout"))
        pane.DoAbout();
    else if (item == QLatin1String("miOperateClose"))
        pane.DoClose();
    else if (!nodeSelected)
        return;
    else if (item == QLatin1String("miAddFolder"))
        pane.DoAddFolder();
    else if (item == QLatin1String("miAddWord"))
        pane.DoAdd(QStringLiteral("word"));
    else if (item == QLatin1String("miAddExcel"))
        pane.DoAdd(QStringLiteral("excel"));
    else if (item == QLatin1String("miAddPowerPoint"))
        pane.DoAdd(QStringLiteral("ppt"));
    else if (item == QLatin1String("miModifyFolder"))
        pane.DoModifyFolder();
    else if (item == QLatin1String("miDeleteFolder"))
        pane.DoDeleteFolder();
    else if (item == QLatin1String("miFolderRefresh"))
        pane.DoFolderRefresh();
    else if (item == QLatin1String("miModifyFile"))
        pane.DoModify();
    else if (item == QLatin1String("miDeleteFile"))
        pane.DoDelete();
}

} // namespace panemenus
