/*
 * Holds the names of the user rights in three lists and joins them into one complete list. Each
 * list is a function-local static, so it is built on the first call, and the reference handed out
 * stays valid for the life of the program. The complete list is put together from the three parts,
 * so a key added to a part shows up in it with no second edit here.
 */
#include "store/shared/RightsKeys.h"

namespace velmar::store {

const QStringList &mainToolBarRightKeys()
{
    static const QStringList keys{QStringLiteral("btnJournal"),        QStringLiteral("btnSale"),
                                  QStringLiteral("btnReturn"),         QStringLiteral("btnSupply"),
                                  QStringLiteral("btnReValuation"),    QStringLiteral("btnWriteOff"),
                                  QStringLiteral("btnPack"),           QStringLiteral("btnSample"),
                                  QStringLiteral("btnGoods"),          QStringLiteral("btnUnits"),
                                  QStringLiteral("btnWarranty"),       QStringLiteral("btnSuppliers"),
                                  QStringLiteral("btnBuyers"),         QStringLiteral("btnMyOrg"),
                                  QStringLiteral("btnPriceLabel"),     QStringLiteral("btnPriceList"),
                                  QStringLiteral("btnStoreAmount"),    QStringLiteral("btnReportSale"),
                                  QStringLiteral("btnReportNeed"),     QStringLiteral("btnReportMove"),
                                  QStringLiteral("btnReportCashdesk"), QStringLiteral("btnSettings"),
                                  QStringLiteral("btnBarCode")};
    return keys;
}

const QStringList &documentBarRightKeys()
{
    static const QStringList keys{
        QStringLiteral("btnMenu"),     QStringLiteral("btnNewGroup"), QStringLiteral("btnEditGroup"),
        QStringLiteral("btnDelGroup"), QStringLiteral("btnNewItem"),  QStringLiteral("btnNewService"),
        QStringLiteral("btnCopyItem"), QStringLiteral("btnEditItem"), QStringLiteral("btnDelItem"),
        QStringLiteral("btnCopyText"), QStringLiteral("btnFindItem")};
    return keys;
}

const QStringList &otherRightKeys()
{
    // edDiscount holds a percentage, such as the 10 or 100 the seeds write, while they give the
    // other keys 0 or 1.
    static const QStringList keys{QStringLiteral("chkGiveNonCash"), QStringLiteral("chkGiveCredit"),
                                  QStringLiteral("chkGiveDebt"),    QStringLiteral("chkViewPurch"),
                                  QStringLiteral("edDiscount"),     QStringLiteral("chkViewOtherUser"),
                                  QStringLiteral("chkPayNonCash")};
    return keys;
}

const QStringList &rightKeys()
{
    // The operands' order is the order of the result: 23 keys, then 11, then 7, which makes 41.
    static const QStringList keys = mainToolBarRightKeys() + documentBarRightKeys() + otherRightKeys();
    return keys;
}

} // namespace velmar::store
