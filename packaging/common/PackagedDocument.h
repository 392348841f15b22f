#pragma once

#include "win/DataResources.h"

#include <QByteArray>
#include <QString>

struct evp_mac_ctx_st;

// What a packaged viewer carries beside the stub's placeholders, as language-neutral data resources: MYPROPERTY,
// the enciphered property text and one 0 byte; MYFILE, the enciphered document; MYTAG, 32 bytes of
// HMAC-SHA256 under the open password's tag key over the length of MYPROPERTY (8 bytes, little-endian), the
// bytes of MYPROPERTY and those of MYFILE, as stored. The property text's cipher key is built in, so only the
// tag tells a changed document or property text from the packaged one.
namespace PackagedDocument {

inline const QString kProperty = QStringLiteral("MYPROPERTY");
inline const QString kDocument = QStringLiteral("MYFILE");
inline const QString kTag = QStringLiteral("MYTAG");
constexpr qint64 kTagSize = 32;
// Far above any property text Deploy writes; a longer one is damage and is not read into memory.
constexpr qint64 kMaxPropertySize = 64 * 1024;

// The tag, fed as the resources are written or read.
class Tag
{
public:
    // Starts with the length and the bytes of the property resource. Throws win::Error when the cryptographic
    // library fails.
    Tag(const QByteArray& tagKey, const QByteArray& propertyResource);
    ~Tag();
    Tag(const Tag&) = delete;
    Tag& operator=(const Tag&) = delete;
    void add(const char* data, qint64 size); // the document resource, in order
    QByteArray result();                     // once, after the whole document

private:
    evp_mac_ctx_st* m_context = nullptr;
};

struct Contents
{
    bool packed = false; // false: a stub as shipped, with nothing of its own to show
    QString ext;
    QString storedPassword; // the o value, well formed (OpenPassword::wellFormed)
    QByteArray propertyResource;
    win::DataResource document;
    win::DataResource tag;
};

// What a program's resources hold, read without the password. Throws win::Error, saying what is damaged, when
// they are neither a stub's nor a whole package with a readable property text and a reasonable cost.
Contents read(const win::DataResources& resources, const QString& packagingKeyText);
// Whether the stored tag is the one the keys give for the document and property text as they are now. Throws
// win::Error when the resources cannot be read.
bool tagMatches(const win::DataResources& resources, const Contents& contents, const QByteArray& tagKey);
// The message a viewer shows about a damaged program; why says what is damaged.
QString damagedMessage(const QString& why);

} // namespace PackagedDocument
