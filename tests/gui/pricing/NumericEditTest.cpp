/*
 * Sends real key events to a numeric field and checks its text, its cursor and its beeps. The
 * steps form one chain: each starts from the text the step before it left, so a step added in the
 * middle changes what the later ones must expect.
 */
#include "widgets/NumericEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

using velmar::widgets::TNumericEdit;

// The rules as the widget applies them to real key events.
TEST(NumericEdit, KeysFromTheKeyboard)
{
    QWidget window;
    auto *before = new QLineEdit(&window);
    auto *field = new TNumericEdit({2, 9, false}, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int beeps = 0;
    QObject::connect(field, &TNumericEdit::beeped, [&] { ++beeps; });

    field->setText(QStringLiteral("12,34"));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(field->hasFocus());
    // Tab selected the whole text, so 53 replaces 12,34. The keypad comma steps over the separator
    // already there, 7 and 5 fill the two decimals, and the 9 finds no place left: it is dropped
    // with the one beep.
    QTest::keyClicks(field, QStringLiteral("53"));
    QTest::keyClick(field, Qt::Key_Comma, Qt::KeypadModifier);
    QTest::keyClicks(field, QStringLiteral("759"));
    EXPECT_EQ(field->text(), QStringLiteral("53,75"));
    EXPECT_EQ(field->cursorPosition(), 5);
    EXPECT_EQ(beeps, 1);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("53,70"));
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), QStringLiteral("3,70"));
    QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Minus);
    EXPECT_EQ(field->text(), QStringLiteral("3,70")) << "no key edits around the rules";

    QApplication::clipboard()->setText(QStringLiteral("1234,5"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("1234,50"));

    field->setText(QStringLiteral(",5x"));
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->text(), QStringLiteral("0,5x")) << "leaving puts a zero before the separator";
}
