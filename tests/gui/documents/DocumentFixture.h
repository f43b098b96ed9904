#pragma once

// The document window on a fresh shop: a supplier, a buyer, the own
// organisation, a unit, a warranty term, a group with goods and a lot of
// them in stock, and a helper that answers the goods card when it opens.

#include "client/documents/DocumTypes.h"
#include "client/documents/Goods.h"
#include "client/documents/GoodsEditor.h"
#include "client/documents/PriceEditor.h"
#include "tests/gui/references/WindowFixture.h"
#include "widgets/DataGrid.h"
#include "widgets/ListModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace velmar::test {

class DocumentTest : public WindowTest {
protected:
    // Test programs running at the same time need accounts of their own.
    DocumentTest() { login = QStringLiteral("W_DOCUMENTS"); }
    void SetUp() override
    {
        WindowTest::SetUp();
        client::TDocumBar &bar = session->DBParam.DocumBar;
        bar = {true, true, true, true, true, true, true, true, true, true, true};
        fill([this](storedb::StoreCalls &calls) {
            unit = calls.addUnit(QStringLiteral("шт."));
            warranty = calls.addWarranty(QStringLiteral("1 год"));
            supplier = calls.addPerson(storedb::kSuppliers, {QStringLiteral("Поставщик")});
            buyer = calls.addPerson(storedb::kBuyers, {QStringLiteral("Андреев")});
            buyer2 = calls.addPerson(storedb::kBuyers, {QStringLiteral("Борисов")});
            myOrg = calls.addPerson(storedb::kMyOrg, {QStringLiteral("Магазин")});
            group = calls.addGroup(0, QStringLiteral("Молочные"));
            storedb::GoodsCard milk;
            milk.group = group;
            milk.name = QStringLiteral("Молоко");
            milk.unit = unit;
            milk.barcode = QStringLiteral("4600000000017");
            goods = calls.addGoods(milk);
            const qint64 supply = calls.newDocument(storedb::kSupply, userId);
            calls.addPosition(supply, storedb::kSupply, goods, 10, db::Money::fromWhole(50),
                              db::Money::fromWhole(25), db::Money::fromWhole(75), 0);
            calls.execDocument(supply, supplier, userId);
            lot = calls.lots(1, goods).at(0).id;
        });
    }
    void TearDown() override
    {
        window.reset();
        WindowTest::TearDown();
    }

    void open(client::TDocumType type, client::TDocumState state, int person, int settlement, qint64 id = 0)
    {
        window = newWindow(type, state, person, settlement, id);
    }
    // A document window of its own, beside the fixture's.
    std::unique_ptr<client::TfrmGoods> newWindow(client::TDocumType type, client::TDocumState state, int person,
                                                 int settlement, qint64 id = 0)
    {
        auto w = std::make_unique<client::TfrmGoods>(*session);
        client::TDocumParam p;
        p.DocumType = type;
        p.DocumID = id;
        p.DocumState = state;
        p.PersonID = person;
        p.DocumDate = QDate::currentDate();
        p.SettlementType = std::int8_t(settlement);
        w->SetDocumParam(p);
        return w;
    }
    // A position of the window's document, written as the content does.
    void addPosition(double amount, db::Money purch, db::Money retail, qint64 storeId = -1)
    {
        const auto &p = window->DocumParam();
        fill([&](storedb::StoreCalls &calls) {
            calls.addPosition(p.DocumID, client::DocumTypeCode(p.DocumType), goods, amount, purch, db::Money(),
                              retail, storeId < 0 ? lot : storeId);
        });
        ASSERT_TRUE(window->LoadContent());
    }
    int storedInt(const QString &sql)
    {
        const auto rs = sysdba(sql, {{QStringLiteral("ID"), window->DocumParam().DocumID}});
        return rs.rows.empty() || rs.rows[0][0].isNull() ? -1 : rs.rows[0][0].toInt();
    }
    int documState() { return storedInt(QStringLiteral("select FSTATE from TDOCUMTITLES where FID = :ID")); }
    void selectPerson(int id)
    {
        window->cboPerson->setCurrentIndex(window->cboPerson->findData(id));
        window->cboPersonChange();
    }
    QString messageTexts() const
    {
        QStringList texts;
        for (const auto &c : dialogs->calls())
            texts << c.caption + QLatin1Char('|') + c.text;
        return texts.join(QLatin1Char('\n'));
    }

    // Runs `drive` on the modal dialog of the class as soon as it shows.
    template <class Dialog>
    static void onModal(std::function<void(Dialog *)> drive, const char *what, int tries = 200)
    {
        QTimer::singleShot(10, [drive, what, tries] {
            if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget()))
                drive(dialog);
            else if (tries > 0)
                onModal<Dialog>(drive, what, tries - 1);
            else
                ADD_FAILURE() << what << " did not open";
        });
    }
    static void onCard(std::function<void(client::TfrmGoodsEditor *)> drive)
    {
        onModal<client::TfrmGoodsEditor>(std::move(drive), "the goods card");
    }

    // The price editor, driven as soon as it shows; `drive` must close it.
    static void onEditor(std::function<void(client::TfrmPriceEditor *)> drive)
    {
        onModal<client::TfrmPriceEditor>(std::move(drive), "the price editor");
    }
    static void cancelEditor()
    {
        onEditor([](client::TfrmPriceEditor *e) { e->btnCancel->click(); });
    }

    int unit = 0, warranty = 0, supplier = 0, buyer = 0, buyer2 = 0, myOrg = 0, group = 0, goods = 0;
    qint64 lot = 0;
    std::unique_ptr<client::TfrmGoods> window;
};

} // namespace velmar::test
