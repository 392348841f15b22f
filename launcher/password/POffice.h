#pragma once

#include <QString>

// The kind of a document by the text after the last "." of its path, its first two characters lower-cased:
// ".x" workbook, ".d" word-processing document, ".p" presentation.
bool IsExcelFile(const QString& path);
bool IsWordFile(const QString& path);
bool IsPowerPointFile(const QString& path);
