#pragma once

#include <QStringView>

class TConfigVO;

// What a node of the library tree is, shared by both storages, the library facade and every pane form:
//   tree key: root "\", a folder's key is its parent's key, its name and "\", a document's key is its folder's
//   key and its file name;
//   node images: 1 root, 2 folder, 3 workbook, 4 word-processing document, 5 presentation (bitmaps 101-105).
namespace librarynodes {

constexpr int kImageRoot = 1;
constexpr int kImageFolder = 2;
constexpr int kImageWorkbook = 3;
constexpr int kImageWord = 4;
constexpr int kImagePresentation = 5;
constexpr int kFirstBitmap = 101; // image n is bitmap 100 + n

// The kind of a library file as its node image (3, 4 or 5), 0 when it has none. An owner file ("~$...") has
// none; else the two characters from the deciding "." at `dot`, lower-cased, decide: ".x" workbook, ".p"
// presentation, ".d" word-processing document; dot -1 (no ".") is no kind. FTP listings decide by the first
// ".", local files by the last (the extension their short names would carry).
inline int DocumentImage(QStringView name, qsizetype dot)
{
    if (name.startsWith(u"~$") || dot < 0 || dot + 1 >= name.size())
        return 0;
    switch (name[dot + 1].toLower().unicode()) {
    case 'x':
        return kImageWorkbook;
    case 'p':
        return kImagePresentation;
    case 'd':
        return kImageWord;
    default:
        return 0;
    }
}

// Whether the configuration shows documents of that image in the tree (defined in the core library).
bool IsShown(int image, const TConfigVO& config);

} // namespace librarynodes
