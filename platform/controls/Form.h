#pragma once

#include <QDialog>
#include <functional>

class QEventLoop;

namespace controls {

// A fixed dialog window: no minimize or maximize button, no icon, a dialog window (window managers keep it out
// of the task bar), its client area sized in twips. Shown modal or modeless; hidden, not destroyed, when it is
// closed, so that it keeps its state between uses (FormInstance loads it on first use).
//
// Escape and the title-bar close button call onCloseRequest(); Enter presses the default button.
// onActivate() runs once each time the form is shown and again whenever it becomes active after having lost
// the activation (for example when a modal form over it closes).
class Form : public QDialog
{
    Q_OBJECT
public:
    enum class StartPosition
    {
        Manual,       // where move() put it
        CenterScreen, // centred on the screen each time it is shown
        CenterOwner,  // centred on its owner each time it is shown
    };

    enum class Border
    {
        FixedDialog, // a title bar with the close button
        None,        // no border and no title bar (a progress window the user cannot move or close)
    };

    explicit Form(const QString& name, QWidget* owner = nullptr, Border border = Border::FixedDialog);
    ~Form() override;

    void setCaption(const QString& caption) { setWindowTitle(caption); }
    void setClientSizeTwips(int width, int height);
    void setStartPosition(StartPosition position) { m_startPosition = position; }
    StartPosition startPosition() const { return m_startPosition; }

    // The outer frame's left, top, width and height, in pixels.
    int left() const { return frameGeometry().x(); }
    int top() const { return frameGeometry().y(); }
    int outerWidth() const { return frameGeometry().width(); }
    int outerHeight() const { return frameGeometry().height(); }

    // Shows the form modal and returns once it is hidden again: true then, false when the form was destroyed
    // meanwhile (the caller must not touch it then). A form already shown modal is left as it is (false).
    bool showModal();
    // Shows the form without waiting.
    void showModeless();
    bool isShownModal() const { return m_loop != nullptr; }

    // Tests drive modal forms through this observer: it is called once per modal show, when the form is the
    // topmost modal form and its activation has run, from inside its modal loop. A test's observer must leave
    // the form hidden. Without an observer, on the offscreen platform (where nobody could answer) a modal form
    // takes its close request at once instead of waiting forever. Returns the previous observer.
    using ModalObserver = std::function<void(Form&)>;
    static ModalObserver setModalObserver(ModalObserver observer);

    void setVisible(bool visible) override;
    void reject() override { onCloseRequest(); }

protected:
    virtual void onActivate() {}
    // Escape or the title-bar close button. The default hides the form.
    virtual void onCloseRequest() { hide(); }

    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void placeForShow();
    void activate();
    void afterShown();
    void notifyObserver();
    static void popModal(Form* form);

    StartPosition m_startPosition = StartPosition::CenterScreen;
    QEventLoop* m_loop = nullptr;
    bool m_active = false;
    bool m_inActivate = false;
    bool m_observed = false;
    bool m_observePending = false;
};

} // namespace controls
