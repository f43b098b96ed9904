/*
 * Checks the notification dialog on its own and through the modal ShowNotify call, then the
 * routing of balloon hints and the ActionBlocked helper. A dialog test first calls prepare with a
 * kind, a detail text and a button mode, which fills the labels and sets the size, so texts can be
 * read before show. Visibility, keys and clicks are tested after show and the wait for exposure.
 * The ShowNotify and ShowBalloon tests instead put a Dialogs object in place through
 * ScopedDialogs, so the free functions reach either the real dialogs or a recording double.
 */
#include "client/core/Notify.h"
#include "client/core/FunctionSet.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace velmar::client;
using velmar::widgets::Button;

namespace {

TEST(TfrmNotify, ShowsKindReasonAndWholeDetail)
{
    TfrmNotify dlg;
    // Only the words between the double brackets become the second line of the message; the
    // description keeps the entire string, brackets included.
    const QString detail = QStringLiteral("prefix [[Недостаточно товара]] suffix");
    dlg.prepare(7, detail, 0);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Ошибка оформления документа"));
    EXPECT_EQ(dlg.lblMessage->text(), QStringLiteral("Не удалось оформить документ\nНедостаточно товара"));
    EXPECT_EQ(dlg.lblDescript->text(), detail);
    EXPECT_EQ(dlg.lblSolutions->text(),
              QStringLiteral(
                  "Возможно, на складе нет требуемого количества товара.\nПопробуйте выбрать другую цену "
                  "для позиции, \nуказанной в \"технической информации\""));
    EXPECT_FALSE(dlg.imgState->pixmap().isNull());
    EXPECT_EQ(dlg.size(), QSize(586, 191));

    dlg.show();
    // A child of a window that is not shown reports itself invisible, so the hidden left button
    // proves something only once the dialog is up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_FALSE(dlg.btnLeft->isVisible());
    EXPECT_EQ(dlg.btnRight->text(), QStringLiteral("OK"));
    EXPECT_FALSE(dlg.pnlSolutions->expanded());
    EXPECT_FALSE(dlg.pnlDescript->expanded());
    QTest::keyClick(&dlg, Qt::Key_Escape); // only the buttons close it
    EXPECT_TRUE(dlg.isVisible());
    // A programmatic close is refused just like Escape, so a caller cannot get the dialog back
    // without a button's result.
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), Button::Ok);
}

// One row per button mode: the captions, held as UTF-8 and decoded for comparison, and the result
// each button must give.
struct ModeCase {
    int mode;
    const char *left;
    const char *right;
    Button leftResult;
    Button rightResult;
};

TEST(TfrmNotify, ButtonModesAndTheirResults)
{
    const ModeCase cases[] = {
        {1, "Да", "Нет", Button::Yes, Button::No},
        {2, "Повторить", "Отмена", Button::Retry, Button::Cancel},
    };
    for (const ModeCase &c : cases) {
        // Pressing a button finishes the dialog, so each press gets a fresh one: two modes by two
        // buttons make four runs.
        for (bool pressLeft : {true, false}) {
            TfrmNotify dlg;
            dlg.prepare(4, QStringLiteral("Writing transaction is run"), c.mode);
            dlg.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            EXPECT_EQ(dlg.btnLeft->text(), QString::fromUtf8(c.left));
            EXPECT_EQ(dlg.btnRight->text(), QString::fromUtf8(c.right));
            EXPECT_TRUE(dlg.btnLeft->isDefault());
            QTest::mouseClick(pressLeft ? dlg.btnLeft : dlg.btnRight, Qt::LeftButton);
            EXPECT_EQ(dlg.result(), pressLeft ? c.leftResult : c.rightResult) << c.mode;
        }
    }
    // Enter presses the default (left) button; kind 4 shows no picture.
    TfrmNotify dlg;
    dlg.prepare(4, QString(), 2);
    EXPECT_TRUE(dlg.imgState->pixmap().isNull());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), Button::Retry);
}

TEST(TfrmNotify, UnknownKindShowsAnEmptyDialogWithThePicture)
{
    // Both numbers must be treated as unknown kinds. The message is then an empty heading, the
    // line break and an empty reason, which leaves just "\n"; the detail has no brackets, yet
    // still reaches the description whole.
    for (int kind : {0, 8}) {
        TfrmNotify dlg;
        dlg.prepare(kind, QStringLiteral("no marks here"), 0);
        EXPECT_TRUE(dlg.windowTitle().isEmpty());
        EXPECT_EQ(dlg.lblMessage->text(), QStringLiteral("\n"));
        EXPECT_TRUE(dlg.lblSolutions->text().isEmpty());
        EXPECT_EQ(dlg.lblDescript->text(), QStringLiteral("no marks here"));
        EXPECT_FALSE(dlg.imgState->pixmap().isNull());
    }
}

TEST(TfrmNotify, SectionsGrowTheDialogAndGiveTheHeightBack)
{
    TfrmNotify dlg;
    dlg.prepare(1, QStringLiteral("connection\rlost\rat line 3"), 0);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The height with both sections collapsed is the baseline for the growth and for the final
    // return.
    const int start = dlg.height();

    QTest::mouseClick(dlg.pnlSolutions->header(), Qt::LeftButton);
    EXPECT_TRUE(dlg.pnlSolutions->expanded());
    EXPECT_TRUE(dlg.lblSolutions->isVisible());
    // The header already took its place while collapsed, so the dialog grows by the label's part
    // alone: a growth of 80 goes with a section 104 high.
    const int labelHeight = dlg.height() - start;
    EXPECT_GT(labelHeight, dlg.lblSolutions->fontMetrics().height() * 3); // four lines of recommendation
    EXPECT_EQ(dlg.pnlSolutions->height(), labelHeight + 24);

    QTest::mouseClick(dlg.pnlDescript->header(), Qt::LeftButton);
    EXPECT_GT(dlg.height(), start + labelHeight);
    // Lets pending layout events run before positions are compared; mapTo would otherwise read
    // geometry from before the second section opened.
    QTest::qWait(0);
    // Both labels lie inside the dialog.
    for (QLabel *label : {dlg.lblSolutions, dlg.lblDescript})
        EXPECT_LE(label->mapTo(&dlg, QPoint(0, label->height())).y(), dlg.pnBottom->y())
            << label->text().toStdString();

    // Sections are closed in the order they were opened, not in reverse, and the height must still
    // come back exactly to the start, with nothing left over from either.
    QTest::mouseClick(dlg.pnlSolutions->header(), Qt::LeftButton);
    QTest::mouseClick(dlg.pnlDescript->header(), Qt::LeftButton);
    EXPECT_FALSE(dlg.lblSolutions->isVisible());
    EXPECT_EQ(dlg.height(), start);
    EXPECT_EQ(dlg.pnlSolutions->height(), NotifySection::kHeaderHeight);
}

TEST(TfrmNotify, LongReasonGetsRoom)
{
    TfrmNotify dlg;
    // 29 characters repeated 12 times give 348, far too many for one line of the label.
    const QString reason = QStringLiteral("Очень длинная причина отказа ").repeated(12);
    dlg.prepare(3, QStringLiteral("[[") + reason + QStringLiteral("]]"), 0);
    EXPECT_GT(dlg.height(), TfrmNotify::kClientHeight);
    // heightForWidth tells how much the wrapped text needs at the label's present width; a smaller
    // label would cut off the reason.
    EXPECT_GE(dlg.lblMessage->height(), dlg.lblMessage->heightForWidth(dlg.lblMessage->width()));
    // All the extra height goes to the top panel, whose base is 89: a dialog 40 taller than
    // kClientHeight needs a panel of 129.
    EXPECT_EQ(dlg.pnTop->height() - 89, dlg.height() - TfrmNotify::kClientHeight);
}

// The client's dialog layer shows TfrmNotify modally and returns its button.
TEST(ClientDialogs, ShowNotifyRunsTheModalDialog)
{
    velmar::widgets::ScopedDialogs scope(std::make_unique<ClientDialogs>());
    QString caption;
    // Queued before ShowNotify because that call blocks until a button is pressed; the timer fires
    // inside the modal loop. Capturing by reference works since caption outlives the call.
    QTimer::singleShot(0, [&caption] {
        auto *dlg = qobject_cast<TfrmNotify *>(QApplication::activeModalWidget());
        if (!dlg) {
            ADD_FAILURE() << "no notification dialog";
            return;
        }
        caption = dlg->windowTitle();
        QTest::mouseClick(dlg->btnRight, Qt::LeftButton);
    });
    EXPECT_EQ(ShowNotify(nkRead, QStringLiteral("boom"), nbYesNo), Button::No);
    EXPECT_EQ(caption, QStringLiteral("Ошибка получения даннх"));
}

TEST(ShowBalloon, GoesThroughTheDialogLayerAndFocusesAPlainEdit)
{
    // The scope takes ownership, and the raw pointer stays only to read the recorded calls while
    // the scope lives. The callback turns a complaint from the double into a test failure.
    auto *scripted =
        new velmar::widgets::ScriptedDialogs([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
    velmar::widgets::ScopedDialogs scope{std::unique_ptr<velmar::widgets::Dialogs>(scripted)};
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *edit = new QLineEdit(&window);
    auto *label = new QLabel(QStringLiteral("label"), &window);
    edit->move(0, 40);
    label->move(0, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // Focus starts on another edit, so finding it on the target later shows that ShowBalloon moved
    // it.
    other->setFocus();

    ShowBalloon(QStringLiteral("Обязательное поле"), QStringLiteral("Укажите наименование"), edit);
    // Stops here if nothing was recorded, as front() needs at least one call.
    ASSERT_EQ(scripted->calls().size(), 1u);
    const auto &call = scripted->calls().front();
    EXPECT_EQ(call.kind, velmar::widgets::ScriptedDialogs::Kind::Balloon);
    EXPECT_EQ(call.title, QStringLiteral("Обязательное поле"));
    EXPECT_EQ(call.widget, edit);
    // Offsets left out by the caller arrive as zero.
    EXPECT_EQ(call.x, 0);
    EXPECT_EQ(call.y, 0);
    EXPECT_TRUE(edit->hasFocus());

    ShowBalloon(QStringLiteral("t"), QStringLiteral("x"), label, 5, 6); // not an edit: focus stays
    EXPECT_TRUE(edit->hasFocus());
    // A disabled edit cannot take focus, so the balloon must leave it where it was.
    edit->setEnabled(false);
    other->setFocus();
    ShowBalloon(QStringLiteral("t"), QStringLiteral("x"), edit);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_TRUE(scripted->failures().isEmpty());
}

TEST(ActionBlocked, HiddenOrDisabled)
{
    QAction action;
    EXPECT_FALSE(ActionBlocked(&action));
    action.setVisible(false);
    EXPECT_TRUE(ActionBlocked(&action));
    // Visible again, so that being disabled is the only reason left to block.
    action.setVisible(true);
    action.setEnabled(false);
    EXPECT_TRUE(ActionBlocked(&action));
    // A null action counts as not blocked.
    EXPECT_FALSE(ActionBlocked(nullptr));
}

} // namespace
