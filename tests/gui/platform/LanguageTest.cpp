// Qt's own texts in Russian whatever the system's locale (the tests run under C).
#include "platform/Language.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The language is switched before any widget is built, because Qt's widgets fetch their standard
// texts as they are created.
TEST(Language, QtsOwnButtonsDialogsAndDetailsAreRussian)
{
    // On a Russian system the texts could come out right without the call, and the test would
    // prove nothing.
    ASSERT_NE(QLocale::system().language(), QLocale::Russian) << "run it under a locale that is not Russian";
    ASSERT_TRUE(velmar::platform::useRussianLanguage());
    // A default-constructed QLocale follows the application's default, which the call has to
    // change; QLocale::system() keeps describing the machine.
    EXPECT_EQ(QLocale().language(), QLocale::Russian);

    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("Сохранить"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(box.button(QDialogButtonBox::Close)->text(), QStringLiteral("Закрыть"));

    QFileDialog files;
    // A native dialog has no Qt labels to search, so Qt's own must be forced before findChildren
    // runs.
    files.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel *l : files.findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("&Имя файла:"))) << labels.join(u'|').toStdString();

    // The server's own words of a failed sign-in hide behind "Подробнее".
    QMessageBox message;
    // QMessageBox adds the details button only when there is detailed text, so this must come
    // before the buttons are listed.
    message.setDetailedText(QStringLiteral("Your user name and password are not defined."));
    QStringList buttons;
    for (const QAbstractButton *b : message.buttons())
        buttons << b->text();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Подробнее"))) << buttons.join(u'|').toStdString();
}

} // namespace
