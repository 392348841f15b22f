#pragma once

#include <QString>

// The eight values of a packaging request, as read from its tag text.
struct DeployRequest
{
    QString s; // source document
    QString e; // viewer program to write
    QString o; // open password
    QString a; // program folder holding the viewer stubs, with a trailing separator
    QString k; // kind, lower-cased
    bool v = false;
    QString t; // extension without the dot
    QString p;

    // Throws win::Error for a tag text that cannot be taken as it stands (a double quote in it).
    static DeployRequest fromTagText(const QString& text);
};

// The viewer stub for a kind: "excel" Sheetcase, "word" Docucase, anything else Slidecase.
QString ViewerProgramFor(const QString& kind);
// The o value is the password's stored check text (OpenPassword::seal), never the password itself.
QString PropertyText(const DeployRequest& request, const QString& storedPassword);
// Writes the packaged viewer at e, whole or not at all; the source is only read. Throws win::Error.
void DeployDocument(const DeployRequest& request);
