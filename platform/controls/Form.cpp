/*
 * A dialog window that is hidden rather than destroyed when closed, and that can be shown modal or
 * modeless. showModal runs its own nested event loop, records it in m_loop, and pushes the form
 * onto a stack of modal forms shared by every Form; hiding the form quits that loop. After the
 * form is shown, a zero-delay timer runs activation and then offers the form to the test observer,
 * but only while it is the topmost modal form; otherwise the offer is deferred, and popModal
 * replays it for the new top. Every call into overridable code is followed by a QPointer check,
 * because a handler may delete the form.
 */
#include "Form.h"

#include "Fit.h"
#include "Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace controls {
namespace {

// The last element is the topmost modal form, the only one notifyObserver will offer to the
// observer.
std::vector<Form*>& modalStack()
{
    static std::vector<Form*> stack;
    return stack;
}

// Shared by all forms; an empty function means no observer is installed.
Form::ModalObserver& observer()
{
    static Form::ModalObserver current;
    return current;
}

bool nobodyCanAnswer()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

} // namespace

// With Border::None no frame is drawn; otherwise only the title, the close button and the dialog
// hint are requested, which leaves out minimize and maximize.
Form::Form(const QString& name, QWidget* owner, Border border)
    : QDialog(owner, border == Border::None
                         ? Qt::Dialog | Qt::FramelessWindowHint
                         : Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(name);
    setWindowIcon(QIcon());
    setSizeGripEnabled(false);
    // The twips of the forms were laid out for an 8-point dialog font.
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);
}

// A form destroyed inside its modal loop quits the loop here and takes itself off the stack;
// showModal then sees the dead QPointer and returns without touching members.
Form::~Form()
{
    if (m_loop) {
        m_loop->quit();
        popModal(this);
    }
}

void Form::setClientSizeTwips(int width, int height)
{
    setFixedSize(twipsSize(width, height));
}

bool Form::showModal()
{
    if (m_loop)
        return false;
    // Qt applies a change of modality only when the window is shown again, so a visible form is
    // hidden first.
    if (isVisible())
        hide();
    placeForShow();
    setWindowModality(Qt::ApplicationModal);
    QPointer<Form> self(this);
    // The loop lives in this stack frame, so m_loop is valid only until showModal returns.
    QEventLoop loop;
    m_loop = &loop;
    m_observed = false;
    m_observePending = false;
    // The form is pushed before it is shown, so the timer's notifyObserver finds it on top.
    modalStack().push_back(this);
    QDialog::setVisible(true);
    // The lambda runs inside loop.exec below, after the window is on screen.
    QTimer::singleShot(0, this, [this] { afterShown(); });
    // A form that is already hidden skips exec, which would otherwise wait for a hide that has
    // already happened.
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!self)
        return false;
    m_loop = nullptr;
    // Taking the form off the stack may hand a deferred observer offer to the form now on top.
    popModal(this);
    setWindowModality(Qt::NonModal);
    return true;
}

void Form::showModeless()
{
    if (isVisible())
        return;
    placeForShow();
    QDialog::setVisible(true);
    // changeEvent can also activate the form; m_active turns whichever call comes second into a
    // no-op.
    QTimer::singleShot(0, this, [this] { activate(); });
}

Form::ModalObserver Form::setModalObserver(ModalObserver newObserver)
{
    ModalObserver previous = std::move(observer());
    observer() = std::move(newObserver);
    return previous;
}

void Form::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // Clearing m_active lets the next show run onActivate again; quitting the loop is what makes
    // showModal return.
    if (!visible) {
        m_active = false;
        if (m_loop)
            m_loop->quit();
    }
}

void Form::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        activate();
    else
        m_active = false;
}

void Form::closeEvent(QCloseEvent* event)
{
    // The form stays loaded; what closing means is the form's own business.
    event->ignore();
    // Because the event is ignored, Qt does not close the window; onCloseRequest decides, and its
    // default hides the form.
    onCloseRequest();
}

void Form::placeForShow()
{
    // A form placed inside another window takes the room its host gives it.
    if (isWindow())
        fitTexts(this);
    if (m_startPosition == StartPosition::Manual)
        return;
    QRect area;
    // CenterOwner uses the owner's top-level frame. Otherwise the form's screen, or else the
    // primary screen, supplies its available area.
    if (m_startPosition == StartPosition::CenterOwner && parentWidget())
        area = parentWidget()->window()->frameGeometry();
    else if (QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen())
        area = shown->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(outerWidth() / 2, outerHeight() / 2));
}

void Form::activate()
{
    // m_inActivate blocks re-entry when onActivate itself changes activation, for example by
    // showing another form.
    if (!isVisible() || m_active || m_inActivate)
        return;
    m_active = true;
    m_inActivate = true;
    QPointer<Form> self(this);
    onActivate();
    if (self)
        m_inActivate = false;
}

void Form::afterShown()
{
    QPointer<Form> self(this);
    activate();
    if (self)
        notifyObserver();
}

void Form::notifyObserver()
{
    if (!m_loop || m_observed || !isVisible())
        return;
    if (modalStack().empty() || modalStack().back() != this) {
        m_observePending = true; // a modal form over this one comes first
        return;
    }
    m_observed = true;
    if (observer()) {
        observer()(*this);
    } else if (nobodyCanAnswer()) {
        qWarning("Modal form %s shown with nobody to answer it; closing it", qPrintable(objectName()));
        QPointer<Form> self(this);
        onCloseRequest();
        // If onCloseRequest left the form visible, it is hidden here so the modal loop can end.
        if (self && isVisible())
            hide();
    }
}

void Form::popModal(Form* form)
{
    auto& stack = modalStack();
    // Removal is by value, so a form absent from the stack changes nothing.
    stack.erase(std::remove(stack.begin(), stack.end(), form), stack.end());
    if (stack.empty() || !stack.back()->m_observePending)
        return;
    Form* top = stack.back();
    top->m_observePending = false;
    // The timer uses top as its context, so the call is dropped if top is deleted first.
    QTimer::singleShot(0, top, [top] { top->notifyObserver(); });
}

} // namespace controls
