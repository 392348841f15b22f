#pragma once

#include <functional>
#include <memory>

namespace controls {

// A form loaded on first use and kept, hidden, between uses until it is unloaded. The factory builds the form
// (its constructor loads its captions); the owner of the instance decides how long forms live.
template <class F> class FormInstance
{
public:
    using Factory = std::function<std::unique_ptr<F>()>;

    FormInstance() : m_factory([] { return std::make_unique<F>(); }) {}
    explicit FormInstance(Factory factory) : m_factory(std::move(factory)) {}
    FormInstance(const FormInstance&) = delete;
    FormInstance& operator=(const FormInstance&) = delete;

    F& get()
    {
        if (!m_form)
            m_form = m_factory();
        return *m_form;
    }
    F* operator->() { return &get(); }
    bool isLoaded() const { return m_form != nullptr; }
    // A form still on screen (unloaded from inside its own modal loop, say) is hidden and deleted once control
    // is back in the event loop, so that no handler of it runs on a deleted form.
    void unload()
    {
        if (m_form && m_form->isVisible()) {
            F* form = m_form.release();
            form->hide();
            form->deleteLater();
        }
        m_form.reset();
    }

private:
    Factory m_factory;
    std::unique_ptr<F> m_form;
};

} // namespace controls
