/*
 * Maps message numbers to the pane control's built-in English captions, all held in one fixed
 * table.
 */
#include "PaneCaptions.h"

namespace panecontrol {
namespace {

struct Entry
{
    int id;
    const char* text;
};

constexpr Entry kCaptions[] = {
    {2028, "About"},          {2101, "Lock"},       {2102, "Open"},     {2103, "SaveIn"},
    {2104, "Operate"},        {2105, "Switch"},     {2111, "Deploy"},   {2115, "Close"},
    {2120, "Refresh"},        {2121, "Add Folder"}, {2122, "Add Word"}, {2123, "Add Excel"},
    {2124, "Add PowerPoint"}, {2127, "Add"},        {2128, "Modify"},   {2129, "Delete"},
};

} // namespace

// Searches the table in order; a number it lacks gives an empty string.
QString paneCaption(int id)
{
    for (const Entry& e : kCaptions) {
        if (e.id == id)
            return QString::fromLatin1(e.text);
    }
    return {};
}

// Every number in the table, in table order.
QList<int> paneCaptionIds()
{
    QList<int> ids;
    for (const Entry& e : kCaptions)
        ids << e.id;
    return ids;
}

} // namespace panecontrol
