/*
 * Checks the table of main window commands against what its rows refer to: pictures, shortcuts,
 * rights keys and the requests that open child windows. The first test walks the rows one by one.
 * The second compares the table with the rights keys in both directions and then runs
 * evaluateRights for one key at a time. The third calls the request functions of single rows; it
 * works through the global AppParam and resets it before and after, so that its settings do not
 * reach another test.
 */
#include "client/core/Commands.h"
#include "client/core/Pictures.h"
#include "client/core/Rules.h"
#include "store/shared/RightsKeys.h"

#include <QKeySequence>
#include <QSet>
#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::client;

namespace {

TEST(Commands, EveryCommandHasAPictureAHintAndItsOwnShortcut)
{
    initClientResources();
    QSet<QString> names, shortcuts;
    for (const MainCommand &c : mainCommands()) {
        const QString name = QString::fromLatin1(c.action);
        EXPECT_FALSE(names.contains(name)) << c.action << " twice";
        names.insert(name);
        EXPECT_TRUE(hasPicture(QLatin1String(c.picture))) << c.action << ": no picture " << c.picture;
        EXPECT_FALSE(QString::fromUtf8(c.hint).trimmed().isEmpty()) << c.action;
        if (*c.shortcut) {
            // Going through QKeySequence gives one spelling per key combination, so "ctrl+s" and
            // "Ctrl+S" would count as the same shortcut.
            const QString keys = QKeySequence(QString::fromLatin1(c.shortcut)).toString();
            EXPECT_FALSE(keys.isEmpty()) << c.action << ": unreadable shortcut " << c.shortcut;
            EXPECT_FALSE(shortcuts.contains(keys)) << c.action << ": " << c.shortcut << " is taken";
            shortcuts.insert(keys);
        }
        if (c.page) {
            EXPECT_TRUE(c.toolBar && *c.toolBarCaption) << c.action << " on the pager without a tool bar";
        }
        if (c.does == CommandAction::OpenChild) {
            EXPECT_NE(c.request, nullptr) << c.action << " opens a window without its parameters";
        }
        // Compares addresses: the lookup has to return the row of the table itself, not a copy of
        // it.
        EXPECT_EQ(findCommand(name), &c);
    }
    EXPECT_EQ(findCommand(QStringLiteral("acNoSuchThing")), nullptr);
}

// Each rights key of the main tool bar shows exactly its command, and no
// command follows a key the administration tool does not write.
TEST(Commands, EveryMainRightsKeyGovernsOneCommand)
{
    const QStringList &keys = store::mainToolBarRightKeys();
    for (const QString &key : keys) {
        // Counts on after a match, so a key shared by two commands gives 2 and fails just as an
        // unused key with 0 does. Rows with a null right follow no key.
        int governed = 0;
        for (const MainCommand &c : mainCommands())
            governed += c.right && key == QLatin1String(c.right) ? 1 : 0;
        EXPECT_EQ(governed, 1) << key.toStdString();
    }
    for (const MainCommand &c : mainCommands()) {
        if (c.right) {
            EXPECT_TRUE(keys.contains(QString::fromLatin1(c.right))) << c.right;
        }
    }
    // The session shows what the rights say, key by key.
    for (const QString &key : keys) {
        // The cash desk number is 1 because desk 0 keeps acReportCashdesk hidden even when its key
        // is on.
        const UserRights rights = evaluateRights({{key, QStringLiteral("1")}}, 1);
        int visible = 0;
        for (const auto &[action, shown] : rights.actions) {
            if (shown) {
                ++visible;
                EXPECT_EQ(QLatin1String(findCommand(action)->right), key);
            }
        }
        EXPECT_EQ(visible, 1) << key.toStdString();
    }
}

// What a command opens is made at each trigger, from the settings of that moment.
TEST(Commands, NewDocumentsTakeTheDefaultCounterpartyOfTheMoment)
{
    AppParam = TAppParam{};
    AppParam.DefBuyer = 7;
    AppParam.DefSupplier = 8;
    const ChildRequest sale = findCommand(QStringLiteral("acSale"))->request();
    EXPECT_EQ(sale.documParam.DocumType, dtSale);
    EXPECT_EQ(sale.documParam.DocumState, dsNew);
    EXPECT_EQ(sale.documParam.PersonID, 7);
    EXPECT_EQ(sale.documParam.SettlementType, 0);
    // Changed between two requests: a request built once in advance would still carry supplier 8.
    AppParam.DefSupplier = 9;
    const ChildRequest supply = findCommand(QStringLiteral("acSupply"))->request();
    EXPECT_EQ(supply.documParam.PersonID, 9);
    EXPECT_EQ(supply.documParam.SettlementType, -1);
    const ChildRequest goods = findCommand(QStringLiteral("acGoods"))->request();
    EXPECT_EQ(goods.documParam.DocumType, dtCatalog);
    EXPECT_EQ(goods.documParam.DocumState, dsNone);
    EXPECT_EQ(findCommand(QStringLiteral("acWarranty"))->request().unitsType, utWarranty);
    EXPECT_EQ(findCommand(QStringLiteral("acMyOrg"))->request().personType, ptMyOrg);
    AppParam = TAppParam{};
}

} // namespace
