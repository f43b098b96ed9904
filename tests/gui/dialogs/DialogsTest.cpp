/*
 * Checks the dialog layer on both of its sides: the real Qt boxes and balloon, and the scripted
 * double that plays back queued answers. A modal box blocks its caller, so the Qt tests arrange
 * the answer through `whenShown` before they make the call. The scripted tests queue answers on
 * the object first, make the calls and then read the recorded calls and the collected failures.
 * The last test swaps the process-wide instance for a scope.
 */
#include "widgets/Dialogs.h"
#include "widgets/BalloonHint.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velmar::widgets;

namespace {

// Runs `answer` on the modal dialog that the next call opens.
template <typename Dialog, typename F> void whenShown(F answer)
{
    // A zero timer fires only once an event loop runs, and the next one to run is the dialog's
    // own. Anything the answer captures by reference must therefore live until that call returns.
    QTimer::singleShot(0, [answer] {
        auto *dlg = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dlg) {
            ADD_FAILURE() << "the expected dialog is not shown";
            // Some other modal widget is up. Closing it lets the blocked call return, so the test
            // fails instead of hanging.
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
            return;
        }
        answer(dlg);
    });
}

QStringList buttonTexts(QMessageBox *box)
{
    QStringList texts;
    for (QAbstractButton *b : box->buttons())
        texts << b->text();
    // Sorted so that the comparison does not depend on the order in which the box lists its
    // buttons.
    texts.sort();
    return texts;
}

TEST(QtDialogs, MessageBoxWithRussianButtonsReturnsThePressedOne)
{
    QtDialogs d;
    QStringList texts;
    QString shown;
    whenShown<QMessageBox>([&](QMessageBox *box) {
        texts = buttonTexts(box);
        shown = box->text();
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Завершение работы"));
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QStringLiteral("Нет"))
                b->click();
    });
    // "Нет" comes back as false, and the \r in the caller's text must reach the box as \n.
    EXPECT_FALSE(d.question(QStringLiteral("Завершение работы"), QStringLiteral("Первая\rвторая")));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
    EXPECT_EQ(shown, QStringLiteral("Первая\nвторая"));

    // Return presses the default button, which the last argument sets to Retry.
    whenShown<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_EQ(d.messageBox(QStringLiteral("c"), QStringLiteral("t"), Icon::Warning,
                           {Button::Retry, Button::Cancel}, Button::Retry),
              Button::Retry);

    // No default is given here: Escape has to find Cancel by itself.
    whenShown<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(
        d.messageBox(QStringLiteral("c"), QStringLiteral("t"), Icon::Error, {Button::Ok, Button::Cancel}),
        Button::Cancel);
}

TEST(QtDialogs, InputBoxGivesTheTextOrNothing)
{
    QtDialogs d;
    whenShown<QInputDialog>([](QInputDialog *dlg) {
        EXPECT_EQ(dlg->labelText(), QStringLiteral("Введите сумму чисел 3 и 4"));
        dlg->setTextValue(QStringLiteral("7"));
        dlg->accept();
    });
    EXPECT_EQ(d.inputBox(QStringLiteral("Проверка безопасности"), QStringLiteral("Введите сумму чисел 3 и 4"),
                         QString()),
              std::optional<QString>(QStringLiteral("7")));
    // A rejected box gives no value at all, not the initial "x", so callers can tell cancelling
    // from accepting unchanged text.
    whenShown<QInputDialog>([](QInputDialog *dlg) { dlg->reject(); });
    EXPECT_EQ(d.inputBox(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("x")), std::nullopt);
}

TEST(QtDialogs, BalloonPointsIntoTheWidgetAndHidesItself)
{
    // A point of 0, 0 counts as not given: a widget of 200 by 30 gets 50, 15, a quarter across and
    // halfway down. Other coordinates are used as they are.
    EXPECT_EQ(balloonPoint(QSize(200, 30), 0, 0), QPoint(50, 15));
    EXPECT_EQ(balloonPoint(QSize(200, 30), 7, 9), QPoint(7, 9));

    QWidget window;
    auto *edit = new QLineEdit(&window);
    edit->setGeometry(10, 20, 200, 30);
    window.resize(300, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QtDialogs().balloon(QStringLiteral("Обязательное поле"), QStringLiteral("Укажите\rцену"), edit, 0, 0);
    BalloonHint &hint = BalloonHint::instance();
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.title(), QStringLiteral("Обязательное поле"));
    EXPECT_EQ(hint.text(), QStringLiteral("Укажите\nцену"));
    // The edit is also 200 by 30, so 0, 0 again becomes 50, 15, now in screen coordinates.
    EXPECT_EQ(hint.pos(), edit->mapToGlobal(QPoint(50, 15)));
    hint.showAt(QStringLiteral("t"), QStringLiteral("x"), hint.pos(), 50);
    EXPECT_TRUE(QTest::qWaitFor([&hint] { return !hint.isVisible(); }, 2000));
}

TEST(ScriptedDialogs, AnswersInOrderAndRecordsEveryCall)
{
    QStringList failures;
    ScriptedDialogs d([&failures](const QString &m) { failures << m; });
    bool ran = false;
    // The `then` step runs when the answers queued before it are used up: not after the balloon,
    // but as soon as `notify` takes the last one.
    d.answerMessage(Button::Yes).answerInput(QStringLiteral("12")).answerNotify(Button::Retry).then([&ran] {
        ran = true;
    });

    EXPECT_TRUE(d.question(QStringLiteral("cap"), QStringLiteral("q?")));
    EXPECT_EQ(d.inputBox(QStringLiteral("c2"), QStringLiteral("p"), QString()),
              std::optional<QString>(QStringLiteral("12")));
    d.balloon(QStringLiteral("title"), QStringLiteral("text"), nullptr, 0, 0); // needs no answer
    EXPECT_FALSE(ran);
    EXPECT_EQ(d.notify(4, QStringLiteral("detail"), 2), Button::Retry);
    EXPECT_TRUE(ran);
    EXPECT_EQ(d.pending(), 0);
    EXPECT_TRUE(failures.isEmpty());

    ASSERT_EQ(d.calls().size(), 4u);
    const auto &q = d.calls()[0];
    EXPECT_EQ(q.kind, ScriptedDialogs::Kind::Message);
    EXPECT_EQ(q.caption, QStringLiteral("cap"));
    EXPECT_EQ(q.icon, Icon::Question);
    EXPECT_EQ(q.buttons, (QList<Button>{Button::Yes, Button::No}));
    EXPECT_EQ(d.calls()[3].notifyKind, 4);
    EXPECT_EQ(d.calls()[3].notifyMode, 2);
    EXPECT_EQ(d.callsOf(ScriptedDialogs::Kind::Balloon).size(), 1u);
}

TEST(ScriptedDialogs, UnexpectedCallsAreReportedAndAnsweredNegatively)
{
    QStringList failures;
    ScriptedDialogs d([&failures](const QString &m) { failures << m; });
    EXPECT_FALSE(d.question(QStringLiteral("Завершение работы"), QStringLiteral("x")));
    d.answerInput(QStringLiteral("1"));
    // An answer of another kind is not consumed: the call fails, falls back to Ok and leaves the
    // input answer queued, hence one pending at the end.
    EXPECT_EQ(d.notify(1, QStringLiteral("Database state is not connect"), 0),
              Button::Ok); // input queued, not notify
    EXPECT_EQ(d.messageBox(QString(), QString(), Icon::Warning, {Button::Retry, Button::Cancel}),
              Button::Cancel);
    ASSERT_EQ(failures.size(), 3);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("Завершение работы")));
    EXPECT_TRUE(failures[1].contains(QStringLiteral("kind 1")));
    EXPECT_TRUE(failures[1].contains(QStringLiteral("input box")));
    EXPECT_EQ(d.pending(), 1);
}

TEST(DialogLayer, ProcessWideInstanceIsReplacedForAScope)
{
    Dialogs *before = &dialogs();
    {
        // The scope takes ownership; this raw pointer is for inspection and must not be used after
        // the block.
        auto *scripted = new ScriptedDialogs;
        ScopedDialogs scope{std::unique_ptr<Dialogs>(scripted)};
        EXPECT_EQ(&dialogs(), scripted);
        scripted->answerMessage(Button::Ok);
        dialogs().error(QStringLiteral("Ошибка запуска"), QStringLiteral("Программа уже запущена"));
        EXPECT_EQ(scripted->calls().front().icon, Icon::Error);
    }
    EXPECT_EQ(&dialogs(), before);
}

} // namespace
