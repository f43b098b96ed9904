/*
 * Runs each store test against its own database and wraps the server's procedures in C++ calls
 * that return ids, rows or texts. Session pairs one connection with one reusable transaction;
 * exec() and select() both go through inTransaction(), which either commits per call or joins the
 * transaction begin() opened. In StoreTest, SetUp() prepares the database and the admin session,
 * addUser() opens further ones, and helpers taking a Session act under that login. addReferences()
 * fills the ids that addGoods() and supplyHundred() read, so it normally runs before them. The
 * direct table checks go through admin.
 */
#include "tests/db/store_support/StoreFixture.h"

#include "database/Query.h"
#include "tests/support/TestServer.h"

#include <QAtomicInt>
#include <QCoreApplication>

namespace velmar::test::store {

db::Money M(const char *text)
{
    const auto m = db::Money::parse(QString::fromLatin1(text));
    // Bad text throws here, so a typo in a test's amount ends that test instead of reading an
    // empty result in the return below.
    if (!m)
        throw std::invalid_argument(text);
    return *m;
}

// Only db::DbError is caught; any other exception passes through to the test. The text runs from
// the first "[[" to the first "]]" after it, so "[[]]" gives an empty reason without a failure.
QString reasonOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const db::DbError &e) {
        const QString message = e.message();
        const int start = message.indexOf(QStringLiteral("[["));
        // The search starts past the opening brackets. For "x [[ABC]]" start is 2, the search
        // begins at 4 and end is 7, so the mid() below takes 7 - 2 - 2 = 3 characters from index
        // 4: "ABC". Without "[[" end is set to -1 and no second search is made.
        const int end = start < 0 ? -1 : message.indexOf(QStringLiteral("]]"), start + 2);
        if (start < 0 || end < 0) {
            ADD_FAILURE() << "refused without a reason: " << message.toStdString();
            return {};
        }
        return message.mid(start + 2, end - start - 2);
    }
    // ADD_FAILURE marks the test as failed but lets it run on; the fatal FAIL() cannot be used in
    // a function that returns a value. The caller therefore gets an empty string and goes on.
    ADD_FAILURE() << "the call was not refused";
    return {};
}

// Unlike reasonOf() this takes the whole message, so it also suits errors that carry no bracketed
// reason.
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const db::DbError &e) {
        return e.message();
    }
    ADD_FAILURE() << "the call did not fail";
    return {};
}

// ---- Session

Session::Session(std::unique_ptr<db::Database> db)
    : db_(std::move(db)), tr_(std::make_unique<db::Transaction>(*db_))
{
    // The same transaction object is started again for every call, so these parameters, set once,
    // serve the calls made without begin().
    tr_->setParams(
        db::writingParams());
}

// Ends a transaction the test left open, dropping its changes. The members are then destroyed in
// reverse order of declaration, tr_ before db_, which the transaction needs because it was built
// on *db_.
Session::~Session()
{
    if (tr_->active())
        tr_->rollback();
}

// Runs the work for exec() and select() and hands its result back. The template is defined here
// and not in the header, which is enough because its only callers are in this source file; a
// caller elsewhere would not link.
template <typename F>
auto Session::inTransaction(F &&work) -> decltype(work(std::declval<db::Transaction &>()))
{
    // Inside begin() nothing is committed or rolled back here, even when the work throws. The
    // transaction stays open after a refused call, and the test decides whether to go on, commit
    // or roll back.
    if (explicit_)
        return work(*tr_);
    tr_->start();
    try {
        // The result is complete before the commit, so it must own its data: the query inside the
        // lambda is already gone. Being stored in a variable, it also cannot be void.
        auto result = work(*tr_);
        tr_->commit();
        return result;
    } catch (...) {
        // The commit itself may be what threw, so the rollback depends on the transaction still
        // being active. The original exception is rethrown either way, which is what lets
        // reasonOf() and errorOf() see it.
        if (tr_->active())
            tr_->rollback();
        throw;
    }
}

// Returns the output values of a procedure as one row keyed by column name. A statement without
// output columns gives an empty row, which is why callers such as execDoc() can ignore the result.
Row Session::exec(const QStringList &sql, const Params &params)
{
    return inTransaction([&](db::Transaction &tr) {
        db::Query q(*db_, tr);
        q.setSql(sql);
        for (const auto &[name, value] : params)
            q.setParam(name, value);
        q.execute();
        Row row;
        for (int i = 0; i < q.columnCount(); ++i)
            row.insert(q.columnName(i), q.value(i));
        return row;
    });
}

Rows Session::select(const QStringList &sql, const Params &params)
{
    return inTransaction([&](db::Transaction &tr) {
        db::Query q(*db_, tr);
        q.setSql(sql);
        for (const auto &[name, value] : params)
            q.setParam(name, value);
        // All rows are read while the transaction is open and copied into maps, so they stay
        // usable after the commit. The rows keep the server's order, but within a Row the columns
        // are sorted by name, and a repeated column name would keep only its last value.
        const db::ResultSet rs = q.fetchAll();
        Rows rows;
        for (const auto &values : rs.rows) {
            Row row;
            for (int i = 0; i < rs.columns.size(); ++i)
                row.insert(rs.columns[i], values[size_t(i)]);
            rows.push_back(row);
        }
        return rows;
    });
}

void Session::begin(const QStringList &trParams)
{
    tr_->setParams(trParams);
    tr_->start();
    // Set only after start() has succeeded. If start() throws, the session stays in the mode where
    // each call has its own transaction.
    explicit_ = true;
}

void Session::commit()
{
    tr_->commit();
    // Reached only when the commit succeeded. After a failed one the flag stays set, and later
    // calls still use tr_ without starting it.
    explicit_ = false;
}

void Session::rollback()
{
    tr_->rollback();
    explicit_ = false;
}

// ---- StoreTest

void StoreTest::SetUp()
{
    path = freshStoreDatabase();
    // Needs the path from the line above, and every later connect() and addUser() uses that path
    // as well.
    admin = std::make_unique<Session>(connectTo(path, sysdbaParams()));
}

// Joins stem, process id and a counter: in process 4321 the first two calls with "T" give
// "T4321_0" and "T4321_1". The process id keeps test programs running side by side apart, the
// static counter the tests within one program.
QString StoreTest::uniqueLogin(const QString &stem)
{
    static QAtomicInt counter;
    return QStringLiteral("%1%2_%3")
        .arg(stem)
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1));
}

std::unique_ptr<Session> StoreTest::connect(const QString &login, const QString &password,
                                            const QString &role)
{
    return std::make_unique<Session>(connectAsUser(path, login, password, role));
}

// Creates the shop user first and connects second, since the login must exist before it can be
// used. The session gets the default role of connect(). User owns its session through a
// unique_ptr, so it can be moved but not copied, and the connection closes with it.
User StoreTest::addUser(const Rights &rights, int cashdesk, const QString &lastName)
{
    User u;
    u.login = uniqueLogin(QStringLiteral("T"));
    u.password = QStringLiteral("pw_") + u.login;
    ShopUser card;
    card.login = u.login;
    card.password = u.password;
    card.lastName = lastName;
    card.name = QStringLiteral("Иван");
    card.cashdesk = cashdesk;
    card.rights = rights;
    u.id = createShopUser(path, card);
    u.session = connect(u.login, u.password);
    return u;
}

// Fills the id members that tests and other helpers read; until then they are 0. The own
// organisation is the one person sent with new type 0, while the others take the default -1.
void StoreTest::addReferences()
{
    unit = addUnit(*admin, QStringLiteral("шт."));
    myOrg = addPerson(*admin, 0, QStringLiteral("Моя организация"), 0);
    supplier = addPerson(*admin, 1, QStringLiteral("ООО «Поставщик»"));
    buyer = addPerson(*admin, 2, QStringLiteral("Частное лицо"));
    desk = addCashdesk(*admin, QStringLiteral("Касса №1"));
}

// The new id comes back in VOUT_ID here, while the other add helpers read VID or, for documents,
// VNEWID.
int StoreTest::addUnit(Session &s, const QString &name)
{
    return s
        .exec({"execute procedure PUNITS_EDITUNITS", "(:VIN_ID,:VIN_NAME,:VIN_ACTION)"},
              {{"VIN_ID", -1}, {"VIN_NAME", name}, {"VIN_ACTION", 1}})
        .value("VOUT_ID")
        .toInt();
}

int StoreTest::addPerson(Session &s, int group, const QString &shortName, int newType)
{
    Params p{{"VIN_ID", -1}, {"VIN_NEWTYPE", newType}, {"VIN_GROUP", group}, {"VIN_SHORTNAME", shortName}};
    // The statement names 21 parameters. Four are set above and these 17 are sent as empty
    // strings, so a parameter added to the SQL must be added to one of the two lists too.
    for (const char *name :
         {"VIN_FULLNAME", "VIN_ACTUALADDR", "VIN_PHONE", "VIN_EMAIL", "VIN_LEGALADDR", "VIN_BOSSNAME",
          "VIN_BOSSPOS", "VIN_BOSSFACE", "VIN_BOSSBASIS", "VIN_BANKNAME", "VIN_BANKBIK", "VIN_BANKRAS",
          "VIN_BANKCOR", "VIN_INN", "VIN_KPP", "VIN_OKPO", "VIN_OGRN"})
        p.emplace_back(QString::fromLatin1(name), QString());
    return s
        .exec({"execute procedure PPERSON_EDITPERSON", "(:VIN_ID, :VIN_NEWTYPE, :VIN_GROUP, :VIN_SHORTNAME, ",
               ":VIN_FULLNAME, :VIN_ACTUALADDR, :VIN_PHONE, :VIN_EMAIL, ",
               ":VIN_LEGALADDR, :VIN_BOSSNAME, :VIN_BOSSPOS, :VIN_BOSSFACE, ",
               ":VIN_BOSSBASIS, :VIN_BANKNAME, :VIN_BANKBIK, :VIN_BANKRAS, ",
               ":VIN_BANKCOR, :VIN_INN,  :VIN_KPP,  :VIN_OKPO, :VIN_OGRN)"},
              p)
        .value("VID")
        .toInt();
}

int StoreTest::addGroup(Session &s, int parent, const QString &name)
{
    return s
        .exec({"execute procedure PGOODSGROOP_EDITGROUP", "(:VIN_ACT,:VIN_ID,:VIN_IDPARENT,:VIN_GROUPNAME)"},
              {{"VIN_ACT", 0}, {"VIN_ID", -1}, {"VIN_IDPARENT", parent}, {"VIN_GROUPNAME", name}})
        .value("VID")
        .toInt();
}

// Takes the unit from the unit member and not from an argument, so addReferences() or the test
// itself has to set it first.
int StoreTest::addGoods(Session &s, const QString &name, int type, const QString &barcode,
                        const QString &article, int group)
{
    return s
        .exec({"execute procedure PGOODS_EDITGOODS", "(:VIN_ACT, :VIN_ID,:VIN_IDPARENT,:VIN_TYPE,:VIN_STATE,",
               ":VIN_GOODSNAME,:VIN_UNIT,:VIN_BARCODE,:VIN_WARRANTY,",
               ":VIN_PRINT,:VIN_ARTICLE,:VIN_COMMENT)"},
              {{"VIN_ACT", 0},
               {"VIN_ID", -1},
               {"VIN_IDPARENT", group},
               {"VIN_TYPE", type},
               {"VIN_STATE", 0},
               {"VIN_GOODSNAME", name},
               {"VIN_UNIT", unit},
               {"VIN_BARCODE", barcode},
               {"VIN_WARRANTY", 0},
               {"VIN_PRINT", 1},
               {"VIN_ARTICLE", article},
               {"VIN_COMMENT", QString()}})
        .value("VID")
        .toInt();
}

int StoreTest::addCashdesk(Session &s, const QString &name)
{
    return s
        .exec({"execute procedure PCASHDESK_EDIT", "(:VIN_ACT,:VIN_ID,:VIN_NAME, :VIN_COMMENT)"},
              {{"VIN_ACT", 0}, {"VIN_ID", 0}, {"VIN_NAME", name}, {"VIN_COMMENT", QString()}})
        .value("VID")
        .toInt();
}

qint64 StoreTest::newDoc(Session &s, int type, int userId)
{
    return s
        .exec({"execute procedure PDOCUMTITLES_NEWDOC", "(:VIN_TYPE,:VIN_USER)"},
              {{"VIN_TYPE", type}, {"VIN_USER", userId}})
        .value("VNEWID")
        .toInt64();
}

void StoreTest::editTitle(Session &s, int act, qint64 docId, const QDate &date, int person,
                          const QString &comment, int state, int settlement)
{
    s.exec({"execute procedure PDOCUMTITLES_EDITTITLE",
            "(:VIN_ACT,:VIN_ID,:VIN_DATE,:VIN_PERSON,:VIN_COMMENT,", ":VIN_STATE, :VIN_SETTLEMENT)"},
           {{"VIN_ACT", act},
            {"VIN_ID", docId},
            {"VIN_DATE", date},
            {"VIN_PERSON", person},
            {"VIN_COMMENT", comment},
            {"VIN_STATE", state},
            {"VIN_SETTLEMENT", settlement}});
}

// Shared by three helpers that differ in VIN_ID and VIN_DOCTYPE: addPosition() sends id -1 with
// the real document type, changePosition() an existing id with type -1, and removePosition() an
// existing id with type -2. The other values of a removal are zeros.
static const QStringList kEditContent{"execute procedure PDOCUMCONTENT_EDITCONTENT",
                                      "(:VIN_ID,:VIN_DOCID,:VIN_DOCTYPE,:VIN_GOODSID,:VIN_AMOUNT,",
                                      ":VIN_PURCH,:VIN_DIFF,:VIN_RETAIL,:VIN_STOREID)"};

qint64 StoreTest::addPosition(Session &s, qint64 docId, int docType, int goodsId, double amount,
                              db::Money purch, db::Money diff, db::Money retail, qint64 storeId)
{
    return s
        .exec(kEditContent, {{"VIN_ID", qint64(-1)},
                             {"VIN_DOCID", docId},
                             {"VIN_DOCTYPE", docType},
                             {"VIN_GOODSID", goodsId},
                             {"VIN_AMOUNT", amount},
                             {"VIN_PURCH", purch},
                             {"VIN_DIFF", diff},
                             {"VIN_RETAIL", retail},
                             {"VIN_STOREID", storeId}})
        .value("VID")
        .toInt64();
}

void StoreTest::changePosition(Session &s, qint64 posId, qint64 docId, int goodsId, double amount,
                               db::Money purch, db::Money diff, db::Money retail, qint64 storeId)
{
    s.exec(kEditContent, {{"VIN_ID", posId},
                          {"VIN_DOCID", docId},
                          {"VIN_DOCTYPE", -1},
                          {"VIN_GOODSID", goodsId},
                          {"VIN_AMOUNT", amount},
                          {"VIN_PURCH", purch},
                          {"VIN_DIFF", diff},
                          {"VIN_RETAIL", retail},
                          {"VIN_STOREID", storeId}});
}

void StoreTest::removePosition(Session &s, qint64 posId, qint64 docId)
{
    s.exec(kEditContent, {{"VIN_ID", posId},
                          {"VIN_DOCID", docId},
                          {"VIN_DOCTYPE", -2},
                          {"VIN_GOODSID", 0},
                          {"VIN_AMOUNT", 0.0},
                          {"VIN_PURCH", db::Money()},
                          {"VIN_DIFF", db::Money()},
                          {"VIN_RETAIL", db::Money()},
                          {"VIN_STOREID", qint64(0)}});
}

void StoreTest::execDoc(Session &s, qint64 docId, int person, int userId)
{
    s.exec({"execute procedure PEXECDOCUM", "(:VIN_DOCID,:VIN_PERSON,:VIN_USER)"},
           {{"VIN_DOCID", docId}, {"VIN_PERSON", person}, {"VIN_USER", userId}});
}

// Goes the whole way of a supply: a document of type 0, one position, execution, then a look at
// the resulting lot. The prices fit together as 10 + 5 = 15. The supplier member must be set
// beforehand.
qint64 StoreTest::supplyHundred(Session &s, int userId, int goodsId)
{
    const qint64 d = newDoc(s, 0, userId);
    addPosition(s, d, 0, goodsId, 100, M("10"), M("5"), M("15"), 0);
    execDoc(s, d, supplier, userId);
    // Takes the first lot listed, so the result is sure to be the new lot only when the item had
    // no others. With no lot at all, at() throws std::out_of_range and the test fails here.
    return lots(s, 1, goodsId).at(0).id;
}

std::vector<Lot> StoreTest::lots(Session &s, int act, int goodsId)
{
    std::vector<Lot> result;
    // The braces below fill Lot by position, so their order must follow the order of its fields:
    // id, amount, purch, retail.
    for (const Row &r : s.select({"SELECT * FROM PSTORE_GETRETAIL(:VIN_ACT,:VIN_GOODSID)"},
                                 {{"VIN_ACT", act}, {"VIN_GOODSID", goodsId}}))
        result.push_back({r.value("VID").toInt64(), r.value("VAMOUNT").toString(),
                          r.value("VPURCH").toMoney(), r.value("VRETAIL").toMoney()});
    return result;
}

Rows StoreTest::content(Session &s, qint64 docId)
{
    return s.select({"SELECT * FROM PDOCUMCONTENT_GETCONTENT(:VIN_DOCID)"}, {{"VIN_DOCID", docId}});
}

Rows StoreTest::goodsList(Session &s, int currId, const QString &findText, int available, int showDel)
{
    // the list comes in name order without an ORDER BY, as the client reads it
    return s.select({"SELECT * FROM PGOODS_GETGOODS (:VIN_SHOWDEL,:VIN_CURRID,",
                     ":VIN_AVAILABLE,:VIN_FINDTEXT) "},
                    {{"VIN_SHOWDEL", showDel},
                     {"VIN_CURRID", currId},
                     {"VIN_AVAILABLE", available},
                     {"VIN_FINDTEXT", findText}});
}

// The arguments are in a different order from the procedure's parameters, which does no harm
// because values are bound by name.
Rows StoreTest::titles(Session &s, const QDate &from, const QDate &to, int method, int value, int userId,
                       int showDel)
{
    return s.select({"SELECT * FROM PDOCUMTITLES_GETTITLES", "(:VIN_SHOWDEL, :VIN_STARTDATE, :VIN_ENDDATE,",
                     ":VIN_METHOD, :VIN_VALUE, ", ":VIN_USERID) "},
                    {{"VIN_SHOWDEL", showDel},
                     {"VIN_STARTDATE", from},
                     {"VIN_ENDDATE", to},
                     {"VIN_METHOD", method},
                     {"VIN_VALUE", value},
                     {"VIN_USERID", userId}});
}

// Both ends of the range are today's date on the test machine, so a document that editTitle()
// moved to another day may not be found.
Row StoreTest::journalRow(Session &s, int userId, qint64 docId)
{
    for (const Row &r : titles(s, QDate::currentDate(), QDate::currentDate(), 0, 0, userId))
        if (r.value("VID").toInt64() == docId)
            return r;
    ADD_FAILURE() << "document " << docId << " is not in the journal";
    return {};
}

static const QStringList kEditPayment{"execute procedure PPAYMENTS_EDITPAYMENT",
                                      "(:VIN_ACT,:VIN_ID,:VIN_TYPE,:VIN_DOCID,",
                                      ":VIN_DATE,:VIN_SUMM,:VIN_COMMENT,:VIN_USER)"};

qint64 StoreTest::addPayment(Session &s, int type, qint64 docId, const QDate &date, db::Money summ,
                             const QString &comment, int userId)
{
    return s
        .exec(kEditPayment, {{"VIN_ACT", 1},
                             {"VIN_ID", qint64(0)},
                             {"VIN_TYPE", type},
                             {"VIN_DOCID", docId},
                             {"VIN_DATE", date},
                             {"VIN_SUMM", summ},
                             {"VIN_COMMENT", comment},
                             {"VIN_USER", userId}})
        .value("VID")
        .toInt64();
}

// Uses the statement of addPayment() with action -1. Type, date and comment are fixed fillers,
// whatever the payment was added with; the caller gives its id, document, sum and user.
void StoreTest::removePayment(Session &s, qint64 paymentId, qint64 docId, db::Money summ, int userId)
{
    s.exec(kEditPayment, {{"VIN_ACT", -1},
                          {"VIN_ID", paymentId},
                          {"VIN_TYPE", 0},
                          {"VIN_DOCID", docId},
                          {"VIN_DATE", QDate(1899, 12, 30)},
                          {"VIN_SUMM", summ},
                          {"VIN_COMMENT", QString()},
                          {"VIN_USER", userId}});
}

// Reads through the admin connection, so changes another session made inside begin() do not count
// until it commits. The same holds for the three checks below.
QString StoreTest::stockOf(int goodsId)
{
    // SUM over no rows is NULL, and COALESCE turns that into 0. The query thus returns exactly one
    // row, which makes the at(0) below valid for an item without lots.
    const Rows r = admin->select({"SELECT COALESCE(SUM(FAMOUNT), 0) AS S FROM TSTORE WHERE FGOODSID = :G"},
                                 {{"G", goodsId}});
    return r.at(0).value("S").toDecimal(-3).toString();
}

QString StoreTest::lotAmount(qint64 lotId)
{
    const Rows r = admin->select({"SELECT FAMOUNT FROM TSTORE WHERE FID = :L"}, {{"L", lotId}});
    // A lot that is gone gives an empty string, which a test can tell from a lot still there with
    // a zero amount.
    return r.empty() ? QString() : r.at(0).value("FAMOUNT").toString();
}

std::vector<qint64> StoreTest::lotIds(int goodsId)
{
    std::vector<qint64> ids;
    for (const Row &r :
         admin->select({"SELECT FID FROM TSTORE WHERE FGOODSID = :G ORDER BY FID"}, {{"G", goodsId}}))
        ids.push_back(r.value("FID").toInt64());
    return ids;
}

// Expects the document to exist: for an unknown id the result is empty and at(0) throws
// std::out_of_range.
int StoreTest::docState(qint64 docId)
{
    return admin->select({"SELECT FSTATE FROM TDOCUMTITLES WHERE FID = :D"}, {{"D", docId}})
        .at(0)
        .value("FSTATE")
        .toInt();
}

} // namespace velmar::test::store
