#pragma once

#include "com/ComExport.h"

#include "com/Dispatch.h"

namespace com::detail {

// A proxy to an object that another process exports: calls go over the session bus to that process. It holds
// as many references at the exporter as it was handed and gives them back when the last copy goes.
class COM_EXPORT RemoteDispatch : public Dispatch
{
public:
    RemoteDispatch(QString service, QString path) : m_service(std::move(service)), m_path(std::move(path)) {}
    ~RemoteDispatch() override;
    RemoteDispatch(const RemoteDispatch&) = delete;
    RemoteDispatch& operator=(const RemoteDispatch&) = delete;

    QVariant invoke(CallKind kind, const QString& name, QVariantList& args) override;
    bool isRemote() const override { return true; }
    const void* identity() const override { return this; }

    const QString& service() const { return m_service; }
    const QString& path() const { return m_path; }
    void addReference() { ++m_references; }

private:
    QString m_service;
    QString m_path;
    quint32 m_references = 0;
};

} // namespace com::detail
