/*
 * Drives forms through modal and modeless shows with a FormDriver, which runs the steps queued
 * with on() in order, each when a form of that name is shown, and records the names in shown().
 * SampleForm counts activations, close requests and constructions, so the tests can see which path
 * a key press, a button or the title-bar button took. FormInstance is checked for loading on first
 * use and for unloading safely while its form is inside a modal loop.
 */
#include "controls/Form.h"
#include "FormDriver.h"
#include "controls/FormInstance.h"
#include "controls/PushButton.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace controls;
using testsupport::FormDriver;

namespace {

// A small dialog with an OK button (the default) and a Cancel button, counting what happens to it.
class SampleForm : public Form
{
public:
    explicit SampleForm(const QString& name = "frmSample") : Form(name)
    {
        // 4665 by 1410 twips is 311 by 94 pixels, which the fixed-size test expects as both the
        // minimum and the maximum.
        setClientSizeTwips(4665, 1410);
        btnOK = new PushButton(this, "btnOK");
        btnOK->setDefault(true);
        btnCancel = new PushButton(this, "btnCancel");
        connect(btnOK, &QPushButton::clicked, this, [this] {
            ok = true;
            hide();
        });
        connect(btnCancel, &QPushButton::clicked, this, [this] { hide(); });
        // Counts every construction, including the fresh form a FormInstance makes after unload.
        ++loads;
    }
    std::function<void()> whenActivated;
    PushButton* btnOK;
    PushButton* btnCancel;
    bool ok = false;
    int activations = 0;
    int closeRequests = 0;
    static inline int loads = 0;

protected:
    void onActivate() override
    {
        ++activations;
        if (whenActivated)
            whenActivated();
    }
    // Escape and the title-bar close arrive here, and hiding the form is what ends a modal show.
    void onCloseRequest() override
    {
        ++closeRequests;
        hide();
    }
};

} // namespace

TEST(Form, IsAFixedCentredDialogWithoutMinimizeOrMaximize)
{
    SampleForm form;
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form.minimumSize(), QSize(311, 94));
    EXPECT_EQ(form.maximumSize(), QSize(311, 94));

    FormDriver driver;
    QPoint centre;
    // The centre is taken while the form is up, before Cancel hides it; it must lie within 3
    // pixels (Manhattan) of the screen's available centre.
    driver.on("frmSample", [&](Form& shown) {
        centre = shown.frameGeometry().center();
        static_cast<SampleForm&>(shown).btnCancel->click();
    });
    form.showModal();
    EXPECT_LE((centre - form.screen()->availableGeometry().center()).manhattanLength(), 3);
}

TEST(Form, ModalShowReturnsWhenHiddenAndTheFormStaysLoaded)
{
    FormDriver driver;
    QPointer<SampleForm> form = new SampleForm;
    driver.on("frmSample", [](Form& shown) {
        EXPECT_TRUE(shown.isShownModal());
        EXPECT_EQ(shown.windowModality(), Qt::ApplicationModal);
        QTest::keyClick(&shown, Qt::Key_Return); // the default button
    });
    // Three steps serve three shows: Return clicks the default OK, which hides the form directly,
    // while Escape and close() both go through onCloseRequest, so closeRequests ends at 2 and
    // activations at 3.
    driver.on("frmSample", [](Form& shown) { QTest::keyClick(&shown, Qt::Key_Escape); });
    driver.on("frmSample", [](Form& shown) { shown.close(); }); // the title-bar button

    EXPECT_TRUE(form->showModal());
    EXPECT_TRUE(form->ok);
    EXPECT_FALSE(form->isVisible());
    form->ok = false;
    EXPECT_TRUE(form->showModal());
    EXPECT_TRUE(form->showModal());
    // The QPointer is still set, because hiding does not delete the form.
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->ok);
    EXPECT_EQ(form->closeRequests, 2);
    EXPECT_EQ(form->activations, 3);
    EXPECT_FALSE(form->isShownModal());
    EXPECT_EQ(driver.unusedSteps(), 0);
    delete form;
}

TEST(Form, AModalOpenedOnActivationIsDrivenBeforeTheFormUnderIt)
{
    FormDriver driver;
    SampleForm outer("frmOuter");
    SampleForm inner("frmInner");
    // Only the first activation opens inner, so inner is shown once however often outer is
    // activated.
    outer.whenActivated = [&] {
        if (outer.activations == 1)
            inner.showModal();
    };
    driver.on("frmInner", [&](Form&) {
        EXPECT_TRUE(outer.isVisible());
        inner.btnOK->click();
    });
    driver.on("frmOuter", [&](Form&) {
        EXPECT_FALSE(inner.isVisible());
        outer.btnOK->click();
    });
    outer.showModal();
    // The step for inner runs first, while outer is up underneath it, and the step for outer runs
    // only after inner is hidden.
    EXPECT_EQ(driver.shown(), (QList<QString>{"frmInner", "frmOuter"}));
    EXPECT_TRUE(inner.ok);
    EXPECT_TRUE(outer.ok);
}

TEST(Form, WithNobodyToAnswerAModalFormClosesInsteadOfWaiting)
{
    // The fallback tested below depends on the offscreen platform.
    ASSERT_EQ(QGuiApplication::platformName(), QString("offscreen"));
    SampleForm form;
    // No step is queued for this form, so it is closed through onCloseRequest exactly once and
    // showModal returns.
    EXPECT_TRUE(form.showModal());
    EXPECT_EQ(form.closeRequests, 1);
}

TEST(FormInstance, LoadsOnFirstUseKeepsStateAndUnloads)
{
    SampleForm::loads = 0;
    FormInstance<SampleForm> instance;
    EXPECT_FALSE(instance.isLoaded());
    // operator-> loads the form on first use.
    instance->ok = true;
    EXPECT_TRUE(instance.get().ok);
    EXPECT_EQ(SampleForm::loads, 1);
    instance.unload();
    EXPECT_FALSE(instance.isLoaded());
    // After unload, get() makes a new form, so ok is back to its default and loads reaches 2.
    EXPECT_FALSE(instance.get().ok);
    EXPECT_EQ(SampleForm::loads, 2);
}

TEST(FormInstance, UnloadFromInsideTheModalLoopEndsTheShowSafely)
{
    FormDriver driver;
    FormInstance<SampleForm> instance;
    QPointer<SampleForm> form = &instance.get();
    driver.on("frmSample", [&](Form&) { instance.unload(); });
    form->showModal();
    EXPECT_FALSE(instance.isLoaded());
    // The unloaded form is removed by a deferred delete; sending the posted DeferredDelete events
    // carries it out, after which the QPointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
}
