// The pictures of commands: the desktop theme's by name, else our copies of Breeze's.
#include "platform/Icons.h"
#include "tests/support/PictureCheck.h"

#include <QFile>
#include <QSvgRenderer>
#include <gtest/gtest.h>

using namespace velmar;

namespace {

// Walks the whole name list: each name needs a bundled copy that parses as SVG and a theme name to
// look up.
TEST(Icons, EveryNameHasItsOwnCopyAndTheLicenceGoesWithThem)
{
    // Created before the first picture is loaded, so that warnings raised while parsing or drawing
    // are caught for the check below.
    test::WarningLog log;
    std::vector<std::pair<QString, QIcon>> all;
    for (const QString &name : platform::themedIconNames()) {
        const QString copy = platform::themedIconCopy(name);
        EXPECT_TRUE(QSvgRenderer(copy).isValid()) << name.toStdString() << " " << copy.toStdString();
        EXPECT_FALSE(platform::themeNameOf(name).isEmpty()) << name.toStdString();
        all.emplace_back(name, QIcon(copy));
    }
    // An empty or shortened list would pass the loop without testing much; this floor prevents
    // that.
    EXPECT_GE(all.size(), 40u);
    // The pictures are judged together, since one icon alone cannot show that two names share a
    // picture.
    const QStringList faults = test::pictureFaults(all);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join(u'\n').toStdString();

    for (const char *licence : {":/platform/breeze/COPYING.LIB", ":/platform/breeze/COPYING"}) {
        QFile f(QString::fromLatin1(licence));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << licence;
        EXPECT_TRUE(f.readAll().contains("GNU")) << licence;
    }
}

TEST(Icons, AThemedIconIsTheDesktopsPictureOrOurCopy)
{
    const QIcon sale = platform::themedIcon(QStringLiteral("sale"));
    ASSERT_FALSE(sale.isNull());
    // The outcome depends on the machine's theme. If it has the picture, the icon's name proves
    // the source; otherwise the drawn result must equal that of the bundled copy. A name outside
    // the list gives a null icon, not a substitute.
    if (QIcon::hasThemeIcon(QStringLiteral("amarok_cart_view")))
        EXPECT_EQ(sale.name(), QStringLiteral("amarok_cart_view"));
    else
        EXPECT_EQ(test::drawnPicture(sale), test::drawnPicture(QIcon(platform::themedIconCopy(QStringLiteral("sale")))));
    EXPECT_TRUE(platform::themedIcon(QStringLiteral("no such picture")).isNull());
    EXPECT_FALSE(platform::hasThemedIcon(QStringLiteral("no such picture")));
}

} // namespace
