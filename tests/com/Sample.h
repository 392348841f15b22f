#pragma once

#include "com/Object.h"

#include <QObject>
#include <QVariant>

// An automation object with one member of each kind the layer must reach by name.
class Sample : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ name WRITE setName)
    Q_PROPERTY(int Count READ count)
public:
    static inline int alive = 0;
    Sample() { ++alive; }
    ~Sample() override { --alive; }

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    int count() const { return 3; }

    Q_INVOKABLE int Add(int a, int b) { return a + b; }
    Q_INVOKABLE QString Join(const QString& a, const QString& separator = QStringLiteral("-")) { return a + separator; }
    Q_INVOKABLE void BeforeSave(bool saveAsUI, bool& Cancel) { Cancel = saveAsUI; }
    Q_INVOKABLE void Swap(QVariant& a, QVariant& b) { std::swap(a, b); }
    Q_INVOKABLE QVariant Echo(const QVariant& value) { return value; }
    Q_INVOKABLE int Item(int index) { return index * 10; }
    Q_INVOKABLE com::Object Child() { return com::Object::create<Sample>(); }
    Q_INVOKABLE QObject* Part() { return &m_part; }
    Q_INVOKABLE bool IsSame(const com::Object& a, const com::Object& b) { return a == b; }
    Q_INVOKABLE void Fail(int number) { throw win::Error(number, QStringLiteral("failed on purpose")); }
    Q_INVOKABLE void Throw() { throw std::runtime_error("plain exception"); }
    // Calls a member of another object by name: the way back for a callee that calls its caller.
    Q_INVOKABLE QVariant CallBack(const com::Object& target, const QString& member, const QVariantList& args)
    {
        return target.call(member, args);
    }
    Q_INVOKABLE QString Notes() const { return m_name; }

private:
    QString m_name;
    QObject m_part;
};
